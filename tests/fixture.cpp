/*
 * Gives every test a fresh host model, helpers to build trees in it and text snapshots to compare
 * them. A snapshot is a plain string, so a test can take one before a command and compare it with
 * another after undo. The model is reset both before and after a test, so nodes and projects must
 * not be kept from one test to the next.
 */
#include "tests/fixture.h"

#include <sstream>

#include "solvane/object.h"
#include "solvane/logger.h"
#include "solvane/bundle.h"
#include "solvane/plugin.h"
#include "frond/share_ptr.h"
#include "standin/log_journal.h"
#include "standin/service_registry.h"
#include "standin/field_reads.h"
#include "standin/batch_model.h"
#include "standin/precision.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;

namespace vxtest {

namespace {

// Writes one line per node, indented by two spaces per level: a node N of type 5 at depth 1 starts
// as "  N t5". Children follow in list order, and those of a reference entry are written again
// where it is listed.
void Dump(std::ostringstream& out, IParallelNode* node, IParallelNode* lister, int depth) {
    auto* h = dynamic_cast<HostNode*>(node);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << (h ? U8(h->Id()) : "?") << " t"
        << node->GetType();
    if (h && h->IsDetached()) out << " detached";
    // A reference entry: listed here, but its parent is another node.
    if (lister && node->GetParent() != lister) out << " ref";
    if (h) {
        // Sorted, so the order in which fields were set does not matter. The number after "#" is
        // the value's kind, which tells apart values that print alike, such as an integer and a
        // double.
        for (auto& [key, value] : h->SortedFields())
            out << " " << U8(key) << "=" << U8(value.ToString()) << "#"
                << static_cast<int>(value.GetKind());
    }
    out << "\n";
    for (int i = 0; i < node->GetChildCount(); ++i) Dump(out, node->GetChild(i), node, depth + 1);
}

}  // namespace

std::string Snapshot(IParallelNode* root) {
    std::ostringstream out;
    // The root has no lister and so is not marked as a reference; a null root gives an empty
    // string.
    if (root) Dump(out, root, nullptr, 0);
    return out.str();
}

std::string SnapshotAll() {
    std::string out;
    for (auto& p : host::HostModel::Get().Projects()) {
        out += Snapshot(p->itemRoot);
        out += Snapshot(p->schemeRoot);
        // The batch tree is optional, unlike the other two.
        if (p->batchRoot) out += Snapshot(p->batchRoot);
        out += U8(host::DescribeBatchValues(*p));
        out += U8(host::DescribePrecision(*p));
    }
    return out;
}

void HostTest::SetUp() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    // Drops any interactive handler that an earlier test may have set.
    host::DialogService::Get().SetInteractive(nullptr);
}

void HostTest::TearDown() {
    host::DialogService::Get().Clear();
    host::HostModel::Reset();
}

host::HostProject& HostTest::Project(const std::wstring& id) {
    return Model().AddProject(id);
}

HostNode* HostTest::Add(IParallelNode* parent, int type, const std::wstring& id, Fields fields) {
    HostNode* n = Model().NewNode(type, id);
    // Fields are set before the insertion, so the node enters the tree complete. With a null
    // parent it stays outside the tree.
    for (auto& [k, v] : fields) n->SetFieldValue(k, v);
    if (parent) parent->InsertChild(parent->GetChildCount(), n);
    return n;
}

HostNode* HostTest::AddProxy(IParallelNode* parent, int type, IParallelNode* target,
                             const std::wstring& id, Fields fields) {
    HostNode* n = Model().NewProxy(type, target, id);
    for (auto& [k, v] : fields) n->SetFieldValue(k, v);
    if (parent) parent->InsertChild(parent->GetChildCount(), n);
    return n;
}

HostNode* HostTest::Node(const std::wstring& id) {
    return Model().FindNode(id);
}

// Turns the field type into its key first, then reads like the overload below.
std::string HostTest::Text(IParallelNode* node, int fieldType) {
    return U8(host::FieldText(node, Key(fieldType)));
}

std::string HostTest::Text(IParallelNode* node, const wchar_t* key) {
    return U8(host::FieldText(node, key));
}

}  // namespace vxtest
