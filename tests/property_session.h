// One random editing session of the property tests on a loaded project, with every observer of
// the plug-in attached: a few direct steps, then the undoable steps; redo everything, undo
// everything and compare with the start, redo everything and compare with the end. A failure is
// a rapidcheck failure (RC_FAIL), so the caller runs it inside a property.
#pragma once

#include <cstdint>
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
                                   SessionLength length = {});

// Checks the property with a fixed count of sessions and seed, so that CI runs the same sessions
// every time; RC_PARAMS ("max_success=N seed=S") asks for more and for others. A failure is a
// GoogleTest failure with rapidcheck's report (the shrunk counterexample among it).
void CheckFixedProperty(const std::string& id, void (*property)(), int sessionsInCi,
                        std::uint64_t seedInCi);

}  // namespace vxtest
