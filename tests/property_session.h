// One random editing session of the property tests on a loaded project, with every observer of
// the plug-in attached: a few direct steps, then the undoable steps; redo everything, undo
// everything and compare with the start, redo everything and compare with the end, the writes
// kept across undo on purpose allowed (none allowed: the states must be equal). A failure is a
// rapidcheck failure (RC_FAIL), so the caller runs it inside a property.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/property_estimate.h"
#include "tests/property_steps.h"

namespace host {
struct HostProject;
}

namespace vxtest {

// A property estimate drawn by rapidcheck: sizes, batch mode and seeds.
PropertyEstimate SomePropertyEstimate();

struct SessionLength {
    int leastSteps = 50;
    int mostSteps = 80;
};

void SessionUndoesAndRedoesExactly(host::HostProject& project, const std::vector<StepKind>& steps,
                                   SessionLength length = {},
                                   const std::vector<StepKind>& direct = DirectSteps(),
                                   const std::vector<KeptWrite>& kept = KeptWrites());

// The estimate text of the session about to run, for VXPW_PROPERTY_DUMP=FILE: a failing session
// writes it there (what a test damages in the model after loading is not in it).
void NoteSessionEstimate(const std::string& text);

// The steps run by kind over the sessions of the last fixed property check, and how many of them
// the user got an error for.
struct StepTally {
    int run = 0;
    int refused = 0;
};
const std::map<std::string, StepTally>& StepsRun();

// Every kind of step got to run its command at least once, and most steps did: a kind whose lines
// always fail would leave its command out of the sessions unnoticed. Prints the steps by kind.
void ExpectEveryStepRan(const std::vector<StepKind>& kinds);

// Checks the property with a fixed count of sessions and seed, so that CI runs the same sessions
// every time; RC_PARAMS ("max_success=N seed=S") asks for more and for others. A failure is a
// GoogleTest failure with rapidcheck's report (the shrunk counterexample among it).
void CheckFixedProperty(const std::string& id, void (*property)(), int sessionsInCi,
                        std::uint64_t seedInCi);

}  // namespace vxtest
