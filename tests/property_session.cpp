#include "tests/property_session.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "frame/object_creator.h"
#include "standin/host_command_manager.h"
#include "standin/model.h"
#include "standin/precision.h"
#include "standin/utf8.h"
#include "vxhost/session.h"

namespace vxtest {

namespace {

std::map<std::string, StepTally> tally;
std::string sessionEstimate;

// Runs a drawn line; a step that cannot run as written (a name of a node that the session took
// out, an empty clipboard) is a step the user gets an error for, nothing more.
void RunStep(vxhost::Session& session, const StepKind& kind, const std::string& line) {
    RC_LOG() << line << "\n";
    StepTally& counted = tally[kind.name];
    ++counted.run;
    try {
        kind.run(session, line);
    } catch (const vxhost::SessionError&) {
        ++counted.refused;
    }
}

// With VXPW_PROPERTY_DUMP=FILE a failing session writes its estimate there, so that its shrunk
// form can become a regular test.
void Fail(const std::string& what) {
    if (const char* file = std::getenv("VXPW_PROPERTY_DUMP"))
        std::ofstream(file) << sessionEstimate;
    RC_FAIL(what);
}

void RequireNoOther(const ProjectState& expected, const ProjectState& actual,
                    const std::vector<ProjectState>& passed, const std::vector<KeptWrite>& kept,
                    const std::string& what) {
    std::vector<std::string> used;
    const auto left = Unaccounted({expected, actual, passed}, kept, &used);
    for (const std::string& name : used) RC_TAG(name);
    if (!left.empty()) Fail(what + ":" + Describe(left));
}

// The precision settings of every project: undo and redo give them back as they were.
std::string PrecisionOfAll() {
    std::string out;
    for (const auto& p : host::HostModel::Get().Projects())
        out += ToUtf8(host::DescribePrecision(*p));
    return out;
}

void RequireSamePrecision(const std::string& expected, const std::string& what) {
    const std::string actual = PrecisionOfAll();
    if (actual != expected)
        Fail(what + ": precision settings \"" + actual + "\", expected \"" + expected + "\"");
}

void RedoEverything(host::HostCommandManager& manager) {
    while (manager.RedoCount() > 0)
        if (!manager.RedoLast()) Fail("a redo failed: " + ToUtf8(manager.LastError()));
}

}  // namespace

PropertyEstimate SomePropertyEstimate() {
    PropertyEstimate e;
    vxhost::GenerateOptions& o = e.generate;
    o.seed = Uniform<std::uint64_t>(1, 1000000);
    o.items = Uniform(1, 3);
    o.bills = Uniform(1, 4);
    o.wastes = Uniform(1, 4);
    o.depth = Uniform(1, 4);
    o.proxies = Uniform(0, 4);
    o.schemes = Uniform(0, 3);
    o.subProjects = Uniform(0, 3);
    static const char* const batchModes[] = {"行业批次清单", "框招批次清单", "批次清单"};
    o.batchMode = batchModes[Uniform(0, 3)];
    o.compact = true;
    e.seed = Uniform<std::uint64_t>(1, 1000000);
    return e;
}

void SessionUndoesAndRedoesExactly(host::HostProject& project, const std::vector<StepKind>& steps,
                                   SessionLength length, const std::vector<StepKind>& direct,
                                   const std::vector<KeptWrite>& kept) {
    std::ostringstream out, err;
    vxhost::Session session(project, &createObject, out, err);
    EveryObserver observers(session);
    host::HostCommandManager& manager = session.Manager();
    NewIds ids;
    const StepKind* kind = nullptr;

    // Writes kept across undo come first: undoing everything then comes back to the state after
    // them, which differs from the loaded one by what they wrote alone.
    const ProjectState loaded = StateOfAll(true);
    for (int i = direct.empty() ? 0 : Uniform(0, 3); i > 0; --i) {
        const std::string line = DrawStep(direct, TargetsOf(project), ids, &kind);
        if (kind) RunStep(session, *kind, line);
    }
    // Nodes out of the tree count too: a proxy's item taken out keeps its fields, which undo
    // must give back as well.
    const ProjectState start = StateOfAll(true);
    const std::string precision = PrecisionOfAll();
    const int directCommands = manager.GetCount();
    std::vector<ProjectState> passed{start};
    RequireNoOther(loaded, start, passed, DirectWrites(), "the direct writes");

    const int count = Uniform(length.leastSteps, length.mostSteps + 1);
    for (int i = 0; i < count; ++i) {
        const std::string line = DrawStep(steps, TargetsOf(project), ids, &kind);
        // The session starts after the direct steps: an undo there would take one back.
        const bool belowTheStart =
            kind && std::string(kind->name) == "undo" && manager.GetCount() <= directCommands;
        if (kind && !belowTheStart) RunStep(session, *kind, line);
        passed.push_back(StateOfAll(true));
    }
    // The furthest state the session reached: what redoing everything gives back. Undoing
    // everything stops at the direct steps' commands.
    RedoEverything(manager);
    const ProjectState end = StateOfAll(true);
    const std::string endPrecision = PrecisionOfAll();
    while (manager.GetCount() > directCommands)
        if (!manager.UndoLast()) Fail("an undo failed: " + ToUtf8(manager.LastError()));
    RequireNoOther(start, WithoutNewOutOfTree(StateOfAll(true), start), passed, kept,
                   "undo to the start");
    RequireSamePrecision(precision, "undo to the start");
    RedoEverything(manager);
    RequireNoOther(end, WithoutNewOutOfTree(StateOfAll(true), end), passed, kept,
                   "redo to the end");
    RequireSamePrecision(endPrecision, "redo to the end");
}

void NoteSessionEstimate(const std::string& text) {
    sessionEstimate = text;
}

const std::map<std::string, StepTally>& StepsRun() {
    return tally;
}

void ExpectEveryStepRan(const std::vector<StepKind>& kinds) {
    int steps = 0, refused = 0;
    for (const StepKind& kind : kinds) {
        auto counted = tally.find(kind.name);
        EXPECT_TRUE(counted != tally.end() && counted->second.run > counted->second.refused)
            << kind.name << " never ran";
    }
    for (const auto& [name, counted] : tally) {
        steps += counted.run;
        refused += counted.refused;
        std::cout << "  " << name << ": " << counted.run << " steps, " << counted.refused
                  << " refused\n";
    }
    std::cout << steps << " steps, " << refused << " refused\n";
    EXPECT_LT(refused * 2, steps);
}

void CheckFixedProperty(const std::string& id, void (*property)(), int sessionsInCi,
                        std::uint64_t seedInCi) {
    tally.clear();
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    const char* given = std::getenv("RC_PARAMS");
    if (!given || !std::strstr(given, "max_success")) params.maxSuccess = sessionsInCi;
    if (!given || !std::strstr(given, "seed")) params.seed = seedInCi;
    rc::detail::TestMetadata metadata;
    metadata.id = id;
    metadata.description = id;
    const auto result =
        rc::detail::checkProperty(rc::detail::toProperty(property), metadata, params);
    if (!result.is<rc::detail::SuccessResult>()) {
        std::ostringstream message;
        rc::detail::printResultMessage(result, message);
        ADD_FAILURE() << message.str();
    }
}

}  // namespace vxtest
