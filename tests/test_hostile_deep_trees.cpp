// Hostile trees: an estimate whose consumption items nest 100,000 levels deep below a bill, and
// one whose bill holds 200,000 children (100,000 items, each followed by a proxy of it; a norm
// item under another bill lists every item). Every step kind of the editing sessions and the
// precision command, with every observer attached, runs on nodes at the top, the middle and the
// bottom of the chain (or the first, middle and last item of the wide bill): each step ends, its
// undo gives back the whole state as it was (the writes the library keeps across undo allowed by
// name), and its redo the state after it. Nothing on the way may follow the tree or a dependent
// list on the call stack, nor do work that grows with the square of the depth or of the sibling
// count: such work does not end within the test's time.
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <streambuf>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/hostile_trees.h"
#include "tests/project_state.h"
#include "tests/property_steps.h"
#include "vxhost/estimate.h"
#include "vxhost/report.h"
#include "vxhost/session.h"

namespace {

using vxtest::ProjectState;

// The sanitizer builds, many times slower, look for faults of memory and arithmetic on a tenth of
// the sizes; the plain build runs the full sizes, where work that grows faster than the tree or a
// walk that follows the tree on the call stack shows.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kDepth = kSanitized ? 10000 : 100000;
constexpr int kLeafEvery = vxtest::kDeepLeafEvery;
constexpr int kWidth = kSanitized ? 20000 : 200000;

std::string Id(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// The items the steps name: the top, middle and bottom of the chain, the first, middle and last
// item of the wide bill. Under the sanitizers the bottom and the last alone.

const std::vector<int>& DeepLevels() {
    static const std::vector<int> levels =
        kSanitized ? std::vector<int>{kDepth} : std::vector<int>{1, kDepth / 2, kDepth};
    return levels;
}

const std::vector<int>& WideChildren() {
    static const std::vector<int> children =
        kSanitized ? std::vector<int>{kWidth / 2} : std::vector<int>{1, kWidth / 4, kWidth / 2};
    return children;
}

// The step kinds of the sessions, the precision command with a fixed change (on the wide
// estimate as well).
std::vector<vxtest::StepKind> StepKinds() {
    std::vector<vxtest::StepKind> kinds = vxtest::SessionSteps();
    for (vxtest::StepKind& kind : kinds)
        if (std::string(kind.name) == "precision")
            kind = {"precision", 1,
                    [](const vxtest::Targets&, vxtest::NewIds&) {
                        return std::string("precision 消耗量 kg 3");
                    },
                    [](vxhost::Session& s, const std::string& line) { s.RunLine(line, 0); }};
    return kinds;
}

const vxtest::StepKind& KindNamed(const std::string& name) {
    static const std::vector<vxtest::StepKind> kinds = StepKinds();
    for (const vxtest::StepKind& k : kinds)
        if (name == k.name) return k;
    for (const vxtest::StepKind& k : vxtest::DirectSteps())
        if (name == k.name) return k;
    throw std::logic_error("no step kind " + name);
}

std::vector<std::string> KindNames() {
    std::vector<std::string> names;
    for (const vxtest::StepKind& k : StepKinds()) names.push_back(k.name);
    return names;
}

// The targets a step may name, narrowed to the chosen nodes: a list without one keeps its first
// entry (a bill, a project item), so that every step kind still has something to work on.
vxtest::Targets Narrowed(const vxtest::Targets& all, const std::set<std::string>& chosen) {
    auto narrow = [&](const std::vector<std::string>& ids) {
        std::vector<std::string> kept;
        for (const std::string& id : ids)
            if (chosen.count(id)) kept.push_back(id);
        if (kept.empty() && !ids.empty()) kept.push_back(ids.front());
        return kept;
    };
    vxtest::Targets t;
    t.itemRoot = all.itemRoot;
    t.holders = narrow(all.holders);
    t.bills = narrow(all.bills);
    t.wastages = narrow(all.wastages);
    t.items = narrow(all.items);
    t.deletable = narrow(all.deletable);
    t.norms = narrow(all.norms);
    t.nodes = narrow(all.nodes);
    t.schemeNodes = narrow(all.schemeNodes);
    t.schemeParents = narrow(all.schemeParents);
    t.subIds = all.subIds;
    return t;
}

bool Names(const std::string& line, const std::set<std::string>& chosen) {
    std::istringstream words(line);
    for (std::string word; words >> word;)
        if (chosen.count(word)) return true;
    return false;
}

// A line of the kind drawn with the kind's own generators, preferring one that names a chosen
// node (a kind that names none, such as undo, gives its first line).
std::string LineFor(const vxtest::StepKind& kind, const vxtest::Targets& targets,
                    const std::set<std::string>& chosen, vxtest::NewIds& ids) {
    std::string first, found;
    for (std::uint64_t seed = 1; seed <= 12 && found.empty(); ++seed) {
        rc::detail::TestParams params;
        params.maxSuccess = 1;
        params.seed = seed;
        params.disableShrinking = true;
        std::string line;
        rc::detail::checkProperty(rc::detail::toProperty([&] { line = kind.draw(targets, ids); }),
                                  {}, params);
        if (first.empty()) first = line;
        if (Names(line, chosen)) found = line;
    }
    return found.empty() ? first : found;
}

// The places of the nodes in the trees: the state without the nodes out of them.
ProjectState InTrees(const ProjectState& state) {
    std::set<std::string> out;
    for (const auto& [place, value] : state)
        if (vxtest::WhatOfPlace(place) == "@" && value.rfind("(out)", 0) == 0)
            out.insert(vxtest::NodeOfPlace(place));
    ProjectState in;
    for (const auto& entry : state)
        if (!out.count(vxtest::NodeOfPlace(entry.first))) in.insert(in.end(), entry);
    return in;
}

std::string Unaccounted(const ProjectState& expected, const ProjectState& actual,
                        const std::vector<ProjectState>& passed,
                        const std::vector<vxtest::KeptWrite>& kept) {
    return vxtest::Describe(vxtest::Unaccounted({expected, actual, passed}, kept));
}

// One loaded estimate with a session and every observer, shared by the tests of a suite.
struct Loaded {
    std::ostringstream out, err;
    std::unique_ptr<vxhost::Session> session;
    std::unique_ptr<vxtest::EveryObserver> observers;
    ProjectState state;
    std::uint64_t digest = 0;
    vxtest::NewIds ids;

    explicit Loaded(const std::string& text) {
        host::HostModel::Reset();
        host::DialogService::Get().Clear();
        host::HostProject& project = *vxhost::LoadEstimate(text, "hostile.json").project;
        session = std::make_unique<vxhost::Session>(project, &createObject, out, err);
        observers = std::make_unique<vxtest::EveryObserver>(*session);
        Keep(vxtest::StateOfAll());
        // The shortcut of the steps: the digest of the state built equals the digest made
        // without building it.
        EXPECT_EQ(vxtest::DigestOfAll(), digest);
    }
    ~Loaded() {
        observers.reset();
        session.reset();
        host::HostModel::Reset();
    }

    // Runs the step on the chosen nodes; undo gives back the state before it, redo the state
    // after it, and a last undo leaves the state before it for the next step. Digests of the
    // states come first; only when one differs are the states built and compared place by place.
    void RunAndTakeBack(const vxtest::StepKind& kind, const std::set<std::string>& chosen) {
        host::HostCommandManager& manager = session->Manager();
        const vxtest::Targets targets = Narrowed(vxtest::TargetsOf(session->Project()), chosen);
        const std::string line = LineFor(kind, targets, chosen, ids);
        SCOPED_TRACE(line);
        if (line.empty()) return;
        const int done = manager.GetCount();
        out.str("");
        try {
            kind.run(*session, line);
        } catch (const vxhost::SessionError&) {
        }
        // Only what the step kept is undone and redone: the redo list may still hold the
        // commands of the step before, which a step that keeps none leaves there.
        const int kept = manager.GetCount() - done;
        const std::uint64_t after = vxtest::DigestOfAll(true);
        ASSERT_TRUE(Undo(kept));
        const bool sameBack = vxtest::DigestOfAll() == digest;
        ASSERT_TRUE(Redo(kept));
        const bool sameAfter = vxtest::DigestOfAll(true) == after;
        ASSERT_TRUE(Undo(kept));
        if (!sameBack || !sameAfter) CompareStates(kept);
    }

    bool Undo(int count) {
        for (int i = 0; i < count; ++i)
            if (!session->Manager().UndoLast()) return false;
        return true;
    }
    bool Redo(int count) {
        for (int i = 0; i < count; ++i)
            if (!session->Manager().RedoLast()) return false;
        return true;
    }

    // With the step's commands undone: redo, undo and redo again, the states compared.
    void CompareStates(int kept) {
        ASSERT_TRUE(Redo(kept));
        const ProjectState after = vxtest::StateOfAll(true);
        const std::vector<ProjectState> passed{state, after};
        ASSERT_TRUE(Undo(kept));
        const ProjectState back = vxtest::StateOfAll();
        EXPECT_EQ(Unaccounted(state, back, passed, vxtest::KeptWrites()), "") << "undo";
        ASSERT_TRUE(Redo(kept));
        EXPECT_EQ(Unaccounted(InTrees(after), vxtest::StateOfAll(), passed, vxtest::KeptWrites()),
                  "")
            << "redo";
        ASSERT_TRUE(Undo(kept));
        Keep(back);
    }

    void Keep(ProjectState now) {
        state = std::move(now);
        digest = vxtest::Digest(state);
    }

    // A step whose writes stay: only the writes allowed may differ.
    void RunDirect(const vxtest::StepKind& kind, const std::set<std::string>& chosen,
                   const std::vector<vxtest::KeptWrite>& kept) {
        const vxtest::Targets targets = Narrowed(vxtest::TargetsOf(session->Project()), chosen);
        const std::string line = LineFor(kind, targets, chosen, ids);
        SCOPED_TRACE(line);
        try {
            kind.run(*session, line);
        } catch (const vxhost::SessionError&) {
        }
        const ProjectState after = vxtest::StateOfAll();
        EXPECT_EQ(Unaccounted(state, after, {state, after}, kept), "");
        Keep(after);
    }
};

// Runs a step kind on the chosen nodes of the estimate as its writes require.
void RunOn(Loaded& loaded, const vxtest::StepKind& kind, const std::set<std::string>& chosen) {
    loaded.RunAndTakeBack(kind, chosen);
}

std::unique_ptr<Loaded>& DeepTree() {
    static std::unique_ptr<Loaded> loaded;
    return loaded;
}

std::unique_ptr<Loaded>& WideBill() {
    static std::unique_ptr<Loaded> loaded;
    return loaded;
}

// The item of a level and its proxy.
std::set<std::string> AtLevel(int level) {
    return {Id("W", level), Id("X", level)};
}

class HostileDeepTree : public ::testing::TestWithParam<std::string> {
public:
    static void SetUpTestSuite() {
        DeepTree() = std::make_unique<Loaded>(vxtest::DeepEstimate(kDepth, DeepLevels()));
    }
    static void TearDownTestSuite() { DeepTree().reset(); }
};

class HostileWideBill : public ::testing::TestWithParam<std::string> {
public:
    static void SetUpTestSuite() {
        WideBill() = std::make_unique<Loaded>(vxtest::WideEstimate(kWidth, WideChildren()));
    }
    static void TearDownTestSuite() { WideBill().reset(); }
};

TEST_P(HostileDeepTree, StepEndsAndUndoRedoAreExact) {
    const vxtest::StepKind& kind = KindNamed(GetParam());
    for (int level : DeepLevels()) {
        SCOPED_TRACE("level " + std::to_string(level));
        RunOn(*DeepTree(), kind, AtLevel(level));
    }
}

TEST_P(HostileWideBill, StepEndsAndUndoRedoAreExact) {
    const vxtest::StepKind& kind = KindNamed(GetParam());
    for (int child : WideChildren()) {
        SCOPED_TRACE("child " + std::to_string(child));
        RunOn(*WideBill(), kind, AtLevel(child));
    }
}

std::string KindName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, HostileDeepTree, ::testing::ValuesIn(KindNames()), KindName);
INSTANTIATE_TEST_SUITE_P(EveryStep, HostileWideBill, ::testing::ValuesIn(KindNames()), KindName);

// What a printed text amounts to, without keeping it: its size, its lines, the widest run of
// leading blanks, and the lines that hold a given text.
class TextMeasure : public std::streambuf {
public:
    explicit TextMeasure(std::string watched) : watched_(std::move(watched)) {}
    size_t size = 0;
    size_t lines = 0;
    size_t widestIndent = 0;
    std::vector<std::string> watchedLines;

protected:
    int overflow(int c) override {
        if (c == EOF) return c;
        ++size;
        if (c == '\n') {
            ++lines;
            if (line_.find(watched_) != std::string::npos) watchedLines.push_back(line_);
            line_.clear();
            indent_ = 0;
            leading_ = true;
            return c;
        }
        leading_ = leading_ && c == ' ';
        if (leading_) widestIndent = std::max(widestIndent, ++indent_);
        if (!leading_ && line_.size() < 200) line_ += static_cast<char>(c);
        return c;
    }

private:
    std::string watched_;
    std::string line_;
    size_t indent_ = 0;
    bool leading_ = true;
};

class HostileDeepTreeOnce : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        DeepTree() = std::make_unique<Loaded>(vxtest::DeepEstimate(kDepth, DeepLevels()));
    }
    static void TearDownTestSuite() { DeepTree().reset(); }
};

// The host program's tree of the deep estimate: one line per node, indented down to the cap and
// naming the level below it, the cap said once.
TEST_F(HostileDeepTreeOnce, TreePrintsOneShortLinePerNode) {
    TextMeasure measure("W" + std::to_string(kDepth) + " ");
    std::ostream out(&measure);
    vxhost::PrintTree(out, host::HostModel::Get().FindNode(L"B1"));
    const size_t nodes = 1 + kDepth + (kDepth - 1) / kLeafEvery;
    const size_t noteLines = 1;
    EXPECT_EQ(measure.lines, nodes + noteLines);
    EXPECT_EQ(measure.widestIndent, 2 + 2 * static_cast<size_t>(vxhost::kTreeIndentLevels));
    EXPECT_LT(measure.size, nodes * 400);
    ASSERT_EQ(measure.watchedLines.size(), 1u);
    EXPECT_EQ(measure.watchedLines[0].rfind("[" + std::to_string(kDepth) + "] W", 0), 0u)
        << measure.watchedLines[0];
}

TEST_F(HostileDeepTreeOnce, DirectStepsEndAndWriteOnlyWhatTheyKeep) {
    for (const vxtest::StepKind& kind : vxtest::DirectSteps())
        for (int level : DeepLevels())
            DeepTree()->RunDirect(kind, AtLevel(level), vxtest::DirectWrites());
}

}  // namespace
