#include "tests/property_session.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "frame/object_creator.h"
#include "standin/host_command_manager.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "vxhost/session.h"

namespace vxtest {

namespace {

// Runs a drawn line; a step that cannot run as written (a name of a node that the session took
// out, an empty clipboard) is a step the user gets an error for, nothing more.
void RunStep(vxhost::Session& session, const StepKind& kind, const std::string& line) {
    RC_LOG() << line << "\n";
    try {
        kind.run(session, line);
    } catch (const vxhost::SessionError&) {
    }
}

void RequireNoOther(const ProjectState& expected, const ProjectState& actual,
                    const std::vector<ProjectState>& passed, const std::vector<KeptWrite>& kept,
                    const std::string& what) {
    std::vector<std::string> used;
    const auto left = Unaccounted({expected, actual, passed}, kept, &used);
    for (const std::string& name : used) RC_TAG(name);
    if (!left.empty()) RC_FAIL(what + ":" + Describe(left));
}

void RedoEverything(host::HostCommandManager& manager) {
    while (manager.RedoCount() > 0)
        if (!manager.RedoLast()) RC_FAIL("a redo failed: " + ToUtf8(manager.LastError()));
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
    o.batchMode = Uniform(0, 2) == 0 ? "行业批次清单" : "批次清单";
    o.compact = true;
    e.seed = Uniform<std::uint64_t>(1, 1000000);
    return e;
}

void SessionUndoesAndRedoesExactly(host::HostProject& project, const std::vector<StepKind>& steps,
                                   SessionLength length) {
    std::ostringstream out, err;
    vxhost::Session session(project, &createObject, out, err);
    EveryObserver observers(session);
    host::HostCommandManager& manager = session.Manager();
    NewIds ids;
    const StepKind* kind = nullptr;

    // Writes kept across undo come first: undoing everything then comes back to the state after
    // them, which differs from the loaded one by what they wrote alone.
    const ProjectState loaded = StateOfAll(true);
    for (int i = Uniform(0, 3); i > 0; --i) {
        const std::string line = DrawStep(DirectSteps(), TargetsOf(project), ids, &kind);
        if (kind) RunStep(session, *kind, line);
    }
    // Nodes out of the tree count too: a proxy's item taken out keeps its fields, which undo
    // must give back as well.
    const ProjectState start = StateOfAll(true);
    std::vector<ProjectState> passed{start};
    RequireNoOther(loaded, start, passed, DirectWrites(), "the direct writes");

    const int count = Uniform(length.leastSteps, length.mostSteps + 1);
    for (int i = 0; i < count; ++i) {
        const std::string line = DrawStep(steps, TargetsOf(project), ids, &kind);
        if (kind) RunStep(session, *kind, line);
        passed.push_back(StateOfAll(true));
    }
    // The furthest state the session reached: what redoing everything gives back.
    RedoEverything(manager);
    const ProjectState end = StateOfAll(true);
    while (manager.GetCount() > 0)
        if (!manager.UndoLast()) RC_FAIL("an undo failed: " + ToUtf8(manager.LastError()));
    RequireNoOther(start, WithoutNewOutOfTree(StateOfAll(true), start), passed, KeptWrites(),
                   "undo to the start");
    RedoEverything(manager);
    RequireNoOther(end, WithoutNewOutOfTree(StateOfAll(true), end), passed, KeptWrites(),
                   "redo to the end");
}

void CheckFixedProperty(const std::string& id, void (*property)(), int sessionsInCi,
                        std::uint64_t seedInCi) {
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
