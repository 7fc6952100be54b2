// Random editing sessions over every command and host command the library serves or observes,
// on generated estimates (batch projects, schemes, proxies, split items, norm items with
// dependent lists, locked settlement bills), with every observer of the plug-in attached: undoing
// every command gives back the whole project and the batch model as they were, and redoing every
// command gives back the state after the last one. The differences the library keeps across undo on
// purpose are allowed by name, and only those (tests/property_steps.h). The count of sessions and
// the seed are fixed for CI; RC_PARAMS="max_success=N seed=S" runs more and others (README).
#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/project_state.h"
#include "tests/property_estimate.h"
#include "tests/property_steps.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

using vxtest::ProjectState;
using vxtest::Uniform;

// CI runs the same sessions every time; RC_PARAMS can ask for more and for other seeds.
constexpr int kSessionsInCi = 150;
constexpr std::uint64_t kSeedInCi = 20250117;
constexpr int kLeastSteps = 50;
constexpr int kMostSteps = 80;

vxtest::PropertyEstimate SomeEstimate() {
    vxtest::PropertyEstimate e;
    vxhost::GenerateOptions& o = e.generate;
    o.seed = Uniform<std::uint64_t>(1, 1000000);
    o.items = Uniform(1, 3);
    o.bills = Uniform(1, 4);
    o.wastes = Uniform(1, 4);
    o.depth = Uniform(1, 4);
    o.proxies = Uniform(0, 4);
    o.schemes = Uniform(0, 3);
    o.subProjects = Uniform(0, 3);
    o.batchMode = Uniform(0, 2) == 0 ? "行业批次清单" : "批次清单";
    o.compact = true;
    e.seed = Uniform<std::uint64_t>(1, 1000000);
    return e;
}

// Runs a drawn line; a step that cannot run as written (a name of a node that the session took
// out, an empty clipboard) is a step the user gets an error for, nothing more.
// The steps run by kind over all sessions, and how many of them the user got an error for.
struct StepTally {
    int run = 0;
    int refused = 0;
};
std::map<std::string, StepTally> tally;

void RunStep(vxhost::Session& session, const vxtest::StepKind& kind, const std::string& line) {
    RC_LOG() << line << "\n";
    StepTally& counted = tally[kind.name];
    ++counted.run;
    try {
        kind.run(session, line);
    } catch (const vxhost::SessionError&) {
        ++counted.refused;
    }
}

// The estimate of the session running; with VXPW_PROPERTY_DUMP=FILE a failing session writes it
// there, so that its shrunk form can become a regular test.
std::string runningEstimate;

void Fail(const std::string& what) {
    if (const char* file = std::getenv("VXPW_PROPERTY_DUMP"))
        std::ofstream(file) << runningEstimate;
    RC_FAIL(what);
}

void RequireNoOther(const ProjectState& expected, const ProjectState& actual,
                    const std::vector<ProjectState>& passed,
                    const std::vector<vxtest::KeptWrite>& kept, const std::string& what) {
    std::vector<std::string> used;
    const auto left = vxtest::Unaccounted({expected, actual, passed}, kept, &used);
    for (const std::string& name : used) RC_TAG(name);
    if (!left.empty()) Fail(what + ":" + vxtest::Describe(left));
}

void SessionUndoesAndRedoesExactly() {
    host::HostModel::Reset();
    host::DialogService::Get().Clear();
    const vxtest::PropertyEstimate estimate = SomeEstimate();
    runningEstimate = vxtest::PropertyEstimateText(estimate);
    host::HostProject& project = *vxhost::LoadEstimate(runningEstimate, "gen.json").project;
    vxtest::ConfirmSchemes(project, estimate.seed);
    std::ostringstream out, err;
    {
        vxhost::Session session(project, &createObject, out, err);
        vxtest::EveryObserver observers(session);
        host::HostCommandManager& manager = session.Manager();
        vxtest::NewIds ids;
        const vxtest::StepKind* kind = nullptr;

        // Writes kept across undo come first: undoing everything then comes back to the state
        // after them, which differs from the loaded one by what they wrote alone.
        const ProjectState loaded = vxtest::StateOfAll();
        for (int i = Uniform(0, 3); i > 0; --i) {
            const std::string line =
                vxtest::DrawStep(vxtest::DirectSteps(), vxtest::TargetsOf(project), ids, &kind);
            if (kind) RunStep(session, *kind, line);
        }
        const ProjectState start = vxtest::StateOfAll();
        const int directCommands = manager.GetCount();
        std::vector<ProjectState> passed{start};
        RequireNoOther(loaded, start, passed, vxtest::DirectWrites(), "the direct writes");

        const int steps = Uniform(kLeastSteps, kMostSteps + 1);
        for (int i = 0; i < steps; ++i) {
            const std::string line =
                vxtest::DrawStep(vxtest::SessionSteps(), vxtest::TargetsOf(project), ids, &kind);
            // The session starts after the direct steps: an undo there would take one back.
            const bool belowTheStart =
                kind && std::string(kind->name) == "undo" && manager.GetCount() <= directCommands;
            if (kind && !belowTheStart) RunStep(session, *kind, line);
            passed.push_back(vxtest::StateOfAll(true));
        }
        // The furthest state the session reached: what redoing everything gives back. Undoing
        // everything stops at the direct steps' commands (the precision command's among them).
        while (manager.RedoCount() > 0)
            if (!manager.RedoLast()) Fail("a redo failed: " + ToUtf8(manager.LastError()));
        const ProjectState end = vxtest::StateOfAll();
        while (manager.GetCount() > directCommands)
            if (!manager.UndoLast()) Fail("an undo failed: " + ToUtf8(manager.LastError()));
        RequireNoOther(start, vxtest::StateOfAll(), passed, vxtest::KeptWrites(),
                       "undo to the start");
        while (manager.RedoCount() > 0)
            if (!manager.RedoLast()) Fail("a redo failed: " + ToUtf8(manager.LastError()));
        RequireNoOther(end, vxtest::StateOfAll(), passed, vxtest::KeptWrites(), "redo to the end");
    }
    host::HostModel::Reset();
}

}  // namespace

TEST(LibraryProperty, EveryObserverTheFactoryMakesIsAttached) {
    host::HostModel::Reset();
    host::HostProject& project =
        *vxhost::LoadEstimate(vxtest::PropertyEstimateText(vxtest::PropertyEstimate{}), "gen.json")
             .project;
    std::ostringstream out, err;
    {
        vxhost::Session session(project, &createObject, out, err);
        vxtest::EveryObserver observers(session);
        for (const std::wstring& key : vxtest::RegistrationKeys()) {
            sof::framework::IObject* object = createObject(key.c_str());
            const bool observes = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object);
            delete object;
            const auto& attached = observers.Keys();
            EXPECT_EQ(std::find(attached.begin(), attached.end(), ToUtf8(key)) != attached.end(),
                      observes)
                << ToUtf8(key);
        }
    }
    host::HostModel::Reset();
}

TEST(LibraryProperty, RandomSessionsOverEveryCommandUndoAndRedoExactly) {
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    const char* given = std::getenv("RC_PARAMS");
    if (!given || !std::strstr(given, "max_success")) params.maxSuccess = kSessionsInCi;
    if (!given || !std::strstr(given, "seed")) params.seed = kSeedInCi;
    rc::detail::TestMetadata metadata;
    metadata.id = "LibraryProperty/RandomSessionsOverEveryCommandUndoAndRedoExactly";
    metadata.description = "random sessions over every command undo and redo exactly";
    const auto result = rc::detail::checkProperty(
        rc::detail::toProperty(&SessionUndoesAndRedoesExactly), metadata, params);
    if (!result.is<rc::detail::SuccessResult>()) {
        std::ostringstream message;
        rc::detail::printResultMessage(result, message);
        FAIL() << message.str();
    }
    // Every kind of step got to run its command at least once, and most steps did: a kind whose
    // lines always fail would leave its command out of the sessions unnoticed.
    int steps = 0, refused = 0;
    for (const vxtest::StepKind& kind : vxtest::SessionSteps()) {
        const StepTally& counted = tally[kind.name];
        EXPECT_GT(counted.run - counted.refused, 0) << kind.name << " never ran";
    }
    for (const auto& [name, counted] : tally) {
        steps += counted.run;
        refused += counted.refused;
        std::cout << "  " << name << ": " << counted.run << " steps, " << counted.refused
                  << " refused\n";
    }
    std::cout << params.maxSuccess << " sessions, " << steps << " steps, " << refused
              << " refused\n";
    EXPECT_LT(refused * 2, steps);
}
