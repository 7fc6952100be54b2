// The steps of the random editing sessions: one entry per command or host command the library
// serves or observes (and undo, redo and message-box answers), each with how its arguments are
// drawn and how it runs; the writes the library keeps across undo on purpose; and every observer
// the plug-in's factory makes, attached to a session.
#pragma once

#include <rapidcheck.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/project_state.h"
#include "vxhost/session.h"

namespace vxtest {

// A whole number drawn evenly from [least, bound) whatever the test's size (rapidcheck's inRange
// keeps to the low end of its range while the size is small); it shrinks towards least.
template <typename T>
T Uniform(T least, T bound) {
    return *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(least, bound));
}

// The ids a step can name, read from the model before each step.
struct Targets {
    std::string itemRoot;
    std::vector<std::string> holders;        // the item root and the project items
    std::vector<std::string> bills;          // bill items (3)
    std::vector<std::string> wastages;       // consumption items (5, 10) of the item tree
    std::vector<std::string> items;          // consumption items and their proxies, both trees
    std::vector<std::string> deletable;      // items, proxies, composites, norm resources
    std::vector<std::string> norms;          // norm items (4)
    std::vector<std::string> nodes;          // every node of the item tree below its root
    std::vector<std::string> schemeNodes;    // every node of the scheme tree below its root
    std::vector<std::string> schemeParents;  // schemes (512) and scheme items (514)
    std::vector<std::string> detached;       // nodes of the project out of the tree
    std::vector<std::string> otherListed;    // the nodes the other-schemes node (515) lists
    std::vector<std::string> nesting;        // proxies and composites, both trees
    std::vector<std::string> splitParents;   // nodes (5, 8, 13) of the item tree with children
    std::vector<std::string> subIds;         // the batch model's sub-project ids
};

Targets TargetsOf(host::HostProject& project);

// Ids for the nodes that add steps create, new to the model.
class NewIds {
public:
    std::string Next();

private:
    int next_ = 0;
};

// One kind of step. draw makes its session line with rapidcheck's generators ("" when the
// estimate holds nothing it applies to); run runs the line (by default as the host program's
// session step).
struct StepKind {
    const char* name;
    int weight;
    std::function<std::string(const Targets&, NewIds&)> draw;
    std::function<void(vxhost::Session&, const std::string&)> run;
};

// The steps of a session, undoable (their commands keep what undo needs).
const std::vector<StepKind>& SessionSteps();
// The session steps and more of them, with texts that are no numbers where numbers are read,
// values of the wrong kind and sub-project ids the batch model does not know: for damaged
// estimates.
const std::vector<StepKind>& DamagedSessionSteps();
// Texts that are no plain numbers, as a damaged field or a user may give where a number is read.
const std::vector<std::string>& GarbageNumberTexts();
// Steps that write straight into the tree, kept across undo on purpose; a session runs them
// before its undoable steps, so that undoing everything comes back to the state after them.
const std::vector<StepKind>& DirectSteps();

// Draws one session step by weight; an entry with nothing to apply to gives way to another.
std::string DrawStep(const std::vector<StepKind>& kinds, const Targets& targets, NewIds& ids,
                     const StepKind** kind);

// What a difference is judged against: the state expected, the state found and every state the
// session passed through on its way (after each step, nodes out of the tree included).
struct Comparison {
    const ProjectState& expected;
    const ProjectState& actual;
    const std::vector<ProjectState>& passed;
};

// A write that the library keeps across undo on purpose: the differences from the expected state it
// accounts for. Each has a name the failure messages and the test's tags use.
struct KeptWrite {
    const char* name;
    std::function<bool(const Difference&, const Comparison&)> accounts;
};

// The writes kept across undo during a session's undoable steps.
const std::vector<KeptWrite>& KeptWrites();
// The writes of the direct steps, and what the observers do when they hear them.
const std::vector<KeptWrite>& DirectWrites();

// The differences none of the kept writes accounts for; the names of those used go to used.
std::vector<Difference> Unaccounted(const Comparison& comparison,
                                    const std::vector<KeptWrite>& kept,
                                    std::vector<std::string>* used = nullptr);

// Every observer the plug-in's factory makes under any of its keys, attached to the session's
// command manager: the session attaches those the host program knows; the others are made and
// attached here (with the project id), so that an observer added to the plug-in joins without
// more ado. Detaches and destroys its own when it goes, after the session's kept commands.
class EveryObserver {
public:
    explicit EveryObserver(vxhost::Session& session);
    ~EveryObserver();
    EveryObserver(const EveryObserver&) = delete;
    EveryObserver& operator=(const EveryObserver&) = delete;

    // The registration keys of the observers attached, by the session or here.
    const std::vector<std::string>& Keys() const { return keys_; }

private:
    vxhost::Session& session_;
    std::vector<sof::framework::IObject*> own_;
    std::vector<std::string> keys_;
};

// Every registration key of the plug-in's class registry.
std::vector<std::wstring> RegistrationKeys();

}  // namespace vxtest
