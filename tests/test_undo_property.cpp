// Random editing sessions on generated estimates, as a user runs them in the host program, with
// every observer of the plug-in attached (tests/property_session.h): undoing every command gives
// back the project exactly as it was loaded, nothing kept across undo allowed, and redoing every
// command gives back the state after the last one. The count of sessions and the seed are fixed
// for CI; RC_PARAMS="max_success=N seed=S" runs more and others (README).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdint>
#include <string>
#include <vector>

#include "standin/dialog_service.h"
#include "standin/model.h"
#include "tests/property_session.h"
#include "tests/property_steps.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/session.h"

namespace {

// CI runs the same sessions every time; RC_PARAMS can ask for more and for other seeds.
constexpr int kSessionsInCi = 300;
constexpr std::uint64_t kSeedInCi = 20240610;

// Picks by an index from a half-open range, so choices must not be empty. The result refers into
// the vector: callers that pass a temporary list have to copy the string within the same
// expression, as SomeStep does.
template <typename T>
const T& OneOf(const std::vector<T>& choices) {
    return choices[*rc::gen::inRange<size_t>(0, choices.size())];
}

vxhost::GenerateOptions SomeEstimate() {
    vxhost::GenerateOptions o;
    // The upper bound of inRange is excluded: items is 1 or 2, bills 1 to 3, proxies 0 to 3.
    // Items, bills and wastes start at 1 so that a session has something to edit.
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
    // Key and value are paired by hand here, mixing plain numbers, formulas, an empty value and
    // text that is no number. No entry contains a space, since the pair becomes two words of a
    // command line.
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

// Unlike FieldPair, key and value are drawn independently, so mismatches such as a number key with
// a text value come up too.
std::string SetPair() {
    static const std::vector<std::string> keys = {
        "含量",      "数量:number", "数量:text", "关联父级量", "关联父级量:flag", "计算式",
        "拆分:flag", "供货方",      "市场价",    "项目特征",   "新字段"};
    static const std::vector<std::string> values = {"1", "0", "2.5", "\"\"", "甲供", "含量", "x"};
    return OneOf(keys) + " " + OneOf(values);
}

// A consumption item or proxy of either tree, or now and then one taken out of the tree.
std::string SomeItem(const vxtest::Targets& t) {
    const std::vector<std::string> ids =
        t.detached.empty() || *rc::gen::inRange(0, 10) > 0 ? t.items : t.detached;
    return ids.empty() ? std::string() : OneOf(ids);
}

void AsSessionLine(vxhost::Session& session, const std::string& line) {
    session.RunLine(line, 0);
}

// Edits of consumption items and their proxies, writes into the nodes of the item tree, undo,
// redo and the answers to the message boxes.
const std::vector<vxtest::StepKind>& UndoSteps() {
    using vxtest::NewIds;
    using vxtest::Targets;
    static const std::vector<vxtest::StepKind> kinds = {
        {"modify", 25,
         [](const Targets& t, NewIds&) {
             const std::string item = SomeItem(t);
             if (item.empty()) return item;
             std::string line = "modify " + item + " " + FieldPair();
             if (*rc::gen::inRange(0, 4) == 0) line += " " + FieldPair();
             return line;
         },
         AsSessionLine},
        {"relation", 20,
         [](const Targets& t, NewIds&) {
             const std::string item = SomeItem(t);
             return item.empty() ? item
                                 : "relation " + item + " " + OneOf<std::string>({"0", "1", "2"});
         },
         AsSessionLine},
        {"delete", 10,
         [](const Targets& t, NewIds&) {
             const std::string item = SomeItem(t);
             return item.empty() ? item
                                 : "delete " + item +
                                       (*rc::gen::inRange(0, 3) == 0 ? " --keep-proxies" : "");
         },
         AsSessionLine},
        {"set", 15,
         [](const Targets& t, NewIds&) {
             return t.nodes.empty() ? std::string() : "set " + OneOf(t.nodes) + " " + SetPair();
         },
         AsSessionLine},
        {"undo", 18, [](const Targets&, NewIds&) { return std::string("undo"); }, AsSessionLine},
        {"redo", 9, [](const Targets&, NewIds&) { return std::string("redo"); }, AsSessionLine},
        {"answer", 3,
         [](const Targets&, NewIds&) {
             return OneOf<std::string>({"answer yes", "answer no"});
         },
         AsSessionLine},
    };
    return kinds;
}

// Nothing of the project may differ after undoing or redoing everything: the session runs no
// direct steps, and no write kept across undo is allowed.
void SessionUndoesAndRedoesExactly() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    const std::string text = vxhost::GenerateEstimate(SomeEstimate());
    vxtest::NoteSessionEstimate(text);
    host::HostProject& project = *vxhost::LoadEstimate(text, "gen.json").project;
    vxtest::SessionUndoesAndRedoesExactly(project, UndoSteps(), {1, 24}, {}, {});
    host::HostModel::Reset();
}

}  // namespace

TEST(UndoProperty, RandomSessionsUndoAndRedoExactly) {
    vxtest::CheckFixedProperty("UndoProperty/RandomSessionsUndoAndRedoExactly",
                               &SessionUndoesAndRedoesExactly, kSessionsInCi, kSeedInCi);
    vxtest::ExpectEveryStepRan(UndoSteps());
}
