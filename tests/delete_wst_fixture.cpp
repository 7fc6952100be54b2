/*
 * Builds delete commands, runs them through the fixture's own manager and turns the outcome into
 * short strings that a test can compare. Set-up takes the project and its two roots from a fresh
 * host model, so these pointers are valid only until the next reset. Structure changes are read
 * from the manager's last journal, while calls are read from the host model.
 */
#include "tests/delete_wst_fixture.h"
#include "standin/journal.h"
#include "standin/model.h"
#include "standin/node_types.h"

using frond::parallel::IParallelNode;

namespace vxtest {

namespace {

// The parts "a" and "b" with "," give "a,b"; no parts give an empty string.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

}  // namespace

void DeleteWstTest::SetUp() {
    // The base resets the host model, so the project has to be made after it.
    HostTest::SetUp();
    project = &Project();
    items = project->itemRoot;
    schemes = project->schemeRoot;
}

void DeleteWstTest::TearDown() {
    // Goes first, so that the commands are dropped while the nodes they point to still exist.
    manager.Clear();
    HostTest::TearDown();
}

// The command belongs to the caller until it is passed to Run. Nodes are added in the order given.
CDeleteWstCmd_PW* DeleteWstTest::Command(std::initializer_list<IParallelNode*> nodes,
                                         ePrjSpeType speType, bool deleteProxies) {
    auto* command = new CDeleteWstCmd_PW(nullptr, &project->page, speType, deleteProxies);
    for (IParallelNode* n : nodes) command->AddNode(n);
    return command;
}

CDeleteWstCmd_PW* DeleteWstTest::Run(CDeleteWstCmd_PW* command) {
    EXPECT_TRUE(manager.Execute(command)) << U8(manager.LastError());
    return command;
}

// Each call adds another node with the id "OS"; the references keep their order.
HostNode* DeleteWstTest::OtherSchemes(std::initializer_list<IParallelNode*> references) {
    HostNode* other = Add(schemes, eQuantityType::OtherSchemes, L"OS");
    for (IParallelNode* r : references) other->InsertChild(other->GetChildCount(), r);
    return other;
}

HostNode* DeleteWstTest::Scheme(const std::wstring& id) {
    return Add(schemes, eQuantityType::Scheme, id);
}

std::string DeleteWstTest::Children(IParallelNode* node) {
    std::vector<std::string> ids;
    for (int i = 0; i < node->GetChildCount(); ++i)
        ids.push_back(U8(host::NodeName(node->GetChild(i))));
    return Join(ids, ",");
}

std::string DeleteWstTest::Removed() const {
    std::vector<std::string> ids;
    for (const host::StructureChange& c : manager.LastJournal().StructureChanges())
        if (!c.added) ids.push_back(U8(c.node->Id()));
    return Join(ids, ",");
}

std::string DeleteWstTest::CalledWith(const std::wstring& op) const {
    std::vector<std::string> ids;
    // A call without nodes shows as "-", so it still counts: first nodes A, none and B give
    // "A,-,B".
    for (const host::Call& c : host::HostModel::Get().Calls())
        if (c.op == op) ids.push_back(c.nodes.empty() ? "-" : U8(host::NodeName(c.nodes.front())));
    return Join(ids, ",");
}

// A call with x and y followed by one with z gives "x,y|z".
std::string DeleteWstTest::ArgumentsOf(const std::wstring& op) const {
    std::vector<std::string> calls;
    for (const host::Call& c : host::HostModel::Get().Calls()) {
        if (c.op != op) continue;
        std::vector<std::string> args;
        for (const std::wstring& a : c.args) args.push_back(U8(a));
        calls.push_back(Join(args, ","));
    }
    return Join(calls, "|");
}

// False as well for null or a node that is not a HostNode.
bool DeleteWstTest::Attached(IParallelNode* node) {
    auto* h = dynamic_cast<HostNode*>(node);
    return h && h->IsAttached();
}

}  // namespace vxtest
