// Random editing sessions on generated estimates, as a user runs them in the host program:
// undoing every command gives back the project exactly as it was loaded, and redoing every
// command gives back the state after the last one. The count of sessions and the seed are fixed
// for CI; RC_PARAMS="max_success=N seed=S" runs more and others (README).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/utf8.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/session.h"

namespace {

// CI runs the same sessions every time; RC_PARAMS can ask for more and for other seeds.
constexpr int kSessionsInCi = 300;
constexpr std::uint64_t kSeedInCi = 20240610;

template <typename T>
const T& OneOf(const std::vector<T>& choices) {
    return choices[*rc::gen::inRange<size_t>(0, choices.size())];
}

// The ids a session can name, by what they are.
struct Targets {
    std::vector<std::string> items;  // consumption items and their proxies
    std::vector<std::string> nodes;  // every node of the item tree
};

Targets TargetsOf(host::HostProject& project) {
    Targets t;
    for (const auto& node : host::HostModel::Get().Nodes()) {
        if (node->Project() != &project.id || node->Id().find(L'.') != std::wstring::npos) continue;
        const int type = node->GetType();
        const std::string id = ToUtf8(node->Id());
        if (type == eQuantityType::Wastage || host::IsProxyType(type)) t.items.push_back(id);
        if (type != eQuantityType::SubProject && type < eQuantityType::Scheme)
            t.nodes.push_back(id);
    }
    return t;
}

vxhost::GenerateOptions SomeEstimate() {
    vxhost::GenerateOptions o;
    o.seed = *rc::gen::inRange<std::uint64_t>(1, 1000000);
    o.items = *rc::gen::inRange(1, 3);
    o.bills = *rc::gen::inRange(1, 4);
    o.wastes = *rc::gen::inRange(1, 4);
    o.depth = *rc::gen::inRange(1, 4);
    o.proxies = *rc::gen::inRange(0, 4);
    o.schemes = *rc::gen::inRange(0, 3);
    o.subProjects = *rc::gen::inRange(0, 3);  // a batch project: the industry-batch command
    o.compact = true;
    return o;
}

std::string FieldPair() {
    static const std::vector<std::vector<std::string>> pairs = {{"含量", "2"},
                                                                {"含量", "0.5"},
                                                                {"含量", "1+1"},
                                                                {"含量", "3*2"},
                                                                {"含量", "\"\""},
                                                                {"计算式", "含量"},
                                                                {"计算式", "含量*父级量"},
                                                                {"数量", "3"},
                                                                {"数量", "7.5"},
                                                                {"市场价", "12.5"},
                                                                {"预算价", "9"},
                                                                {"计税调整系数", "1.06"},
                                                                {"关联父级量", "0"},
                                                                {"关联父级量", "1"},
                                                                {"含量", "abc"}};
    const auto& p = OneOf(pairs);
    return p[0] + " " + p[1];
}

std::string SetPair() {
    static const std::vector<std::string> keys = {
        "含量",      "数量:number", "数量:text", "关联父级量", "关联父级量:flag", "计算式",
        "拆分:flag", "供货方",      "市场价",    "项目特征",   "新字段"};
    static const std::vector<std::string> values = {"1", "0", "2.5", "\"\"", "甲供", "含量", "x"};
    return OneOf(keys) + " " + OneOf(values);
}

std::string SomeStep(const Targets& t) {
    const int verb = *rc::gen::inRange(0, 100);
    if (verb < 25 && !t.items.empty()) {
        std::string line = "modify " + OneOf(t.items) + " " + FieldPair();
        if (*rc::gen::inRange(0, 4) == 0) line += " " + FieldPair();
        return line;
    }
    if (verb < 45 && !t.items.empty())
        return "relation " + OneOf(t.items) + " " + OneOf<std::string>({"0", "1", "2"});
    if (verb < 55 && !t.items.empty())
        return "delete " + OneOf(t.items) + (*rc::gen::inRange(0, 3) == 0 ? " --keep-proxies" : "");
    if (verb < 70) return "set " + OneOf(t.nodes) + " " + SetPair();
    if (verb < 88) return "undo";
    if (verb < 97) return "redo";
    return OneOf<std::string>({"answer yes", "answer no"});
}

// The first line where two snapshots differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    while (true) {
        const bool ha = static_cast<bool>(std::getline(a, la));
        const bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "(none)";
        if (!ha || !hb || la != lb)
            return "expected \"" + (ha ? la : "(end)") + "\", actual \"" + (hb ? lb : "(end)") +
                   "\"";
    }
}

void SessionUndoesAndRedoesExactly() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    const vxhost::GenerateOptions options = SomeEstimate();
    host::HostProject& project =
        *vxhost::LoadEstimate(vxhost::GenerateEstimate(options), "gen.json").project;
    const Targets targets = TargetsOf(project);
    std::ostringstream out, err;
    {
        vxhost::Session session(project, &createObject, out, err);
        host::HostCommandManager& manager = session.Manager();
        const std::string start = vxtest::SnapshotAll();
        const int steps = *rc::gen::inRange(1, 25);
        for (int i = 0; i < steps; ++i) {
            const std::string line = SomeStep(targets);
            RC_LOG() << line << "\n";
            session.RunLine(line, i + 1);
        }
        // The furthest state the session reached: what redoing everything gives back.
        while (manager.RedoCount() > 0) RC_ASSERT(manager.RedoLast());
        const std::string end = vxtest::SnapshotAll();
        while (manager.GetCount() > 0)
            if (!manager.UndoLast()) RC_FAIL("an undo failed: " + ToUtf8(manager.LastError()));
        const std::string undone = vxtest::SnapshotAll();
        if (undone != start) RC_FAIL("undo to the start: " + FirstDifference(start, undone));
        while (manager.RedoCount() > 0)
            if (!manager.RedoLast()) RC_FAIL("a redo failed: " + ToUtf8(manager.LastError()));
        const std::string redone = vxtest::SnapshotAll();
        if (redone != end) RC_FAIL("redo to the end: " + FirstDifference(end, redone));
    }
    host::HostModel::Reset();
}

}  // namespace

TEST(UndoProperty, RandomSessionsUndoAndRedoExactly) {
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    const char* given = std::getenv("RC_PARAMS");
    if (!given || !std::strstr(given, "max_success")) params.maxSuccess = kSessionsInCi;
    if (!given || !std::strstr(given, "seed")) params.seed = kSeedInCi;
    rc::detail::TestMetadata metadata;
    metadata.id = "UndoProperty/RandomSessionsUndoAndRedoExactly";
    metadata.description = "random sessions undo and redo exactly";
    const auto result = rc::detail::checkProperty(
        rc::detail::toProperty(&SessionUndoesAndRedoesExactly), metadata, params);
    if (!result.is<rc::detail::SuccessResult>()) {
        std::ostringstream message;
        rc::detail::printResultMessage(result, message);
        FAIL() << message.str();
    }
}
