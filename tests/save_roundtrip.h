// The round trip of saving: the project saved, the model started afresh and the text loaded
// again. What is compared is the property tests' state of every project (tests/project_state.h)
// and what that state does not hold: the exact bits of every double, what each proxy stands for,
// the project's properties, the edition labels, the line parameters and the precision settings.
#pragma once

#include <string>
#include <vector>

#include "tests/project_state.h"
#include "vxhost/estimate_save.h"

namespace host {
struct HostProject;
}

namespace vxtest {

// StateOfAll() with the places it does not hold ("<id>\t.<key> bits", "<id>\tstands for",
// "(project)\tproperty <key>", "(project)\tedition", "(project)\tline <type> <row>",
// "(project)\tprecision").
ProjectState SavedState();

struct RoundTrip {
    std::string text;                // the project saved
    std::string again;               // what loading the text and saving it again gives
    ProjectState before;             // SavedState() of the project saved
    ProjectState after;              // SavedState() after loading the text into a fresh model
    std::vector<std::string> notes;  // what the writer could not keep as it was
    bool fast = false;               // whether the fast reader took the text whole
};

// Saves the project, resets the host model and loads the text; the project loaded is the one
// the model then holds.
RoundTrip SaveAndLoad(const host::HostProject& project, const vxhost::SaveOptions& options = {});

}  // namespace vxtest
