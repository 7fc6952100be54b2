// The record of a session for its report page: the layout of the project's trees as the session
// started, and for each step its line, what it changed, the message boxes it showed with the
// answers taken, what the view heard, the expectations with their results and what it printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "standin/model.h"
#include "standin/list_iteration.h"

namespace vxhost {

enum class StepOutcome : std::uint8_t {
    Done,
    CommandFailed,      // the command manager abandoned the command
    ExpectationFailed,  // an expectation did not hold
    Error,              // the step could not run as written
};

// The outcome as the pages name it: "done", "command-failed", "expectation-failed", "error".
const char* OutcomeName(StepOutcome outcome);

struct RecordedValue {
    bool present = false;
    std::string text;
    const char* kind = "";  // "text", "integer", "double"
};

struct RecordedChange {
    std::string node;
    std::string key;
    RecordedValue before, after;
};

struct RecordedMove {
    std::string node;
    std::string parent;  // the parent it was taken from or put under
    bool added = false;
};

struct RecordedBox {
    std::string caption, text, buttons, answer, how;
};

struct RecordedExpectation {
    std::string node;
    std::string what;  // the field key, or "attached" / "detached"
    std::string expected, actual;
    bool passed = false;
};

struct RecordedProperty {
    std::string key;
    RecordedValue before, after;
};

struct RecordedStep {
    int line = 0;
    std::string text;
    StepOutcome outcome = StepOutcome::Done;
    std::string message;  // the error of the command or the step, the failed expectation
    bool reload = false;  // the command asked the views to reload
    std::vector<RecordedChange> changes;
    std::vector<RecordedMove> moves;
    std::vector<std::string> external;  // other host-side changes
    std::vector<RecordedBox> boxes;
    std::string view;  // what the consumption-item view heard
    std::vector<RecordedExpectation> expectations;
    std::vector<RecordedProperty> properties;
    std::string output;  // what the step printed, without colour
};

class SessionRecord {
public:
    // One place of the trees as the session started: the roots, then each subtree in order.
    struct Place {
        host::HostNode* node;
        int parent;  // index of the parent's place; -1 for a root
        int depth;
        bool reference;  // a reference entry: listed here, its place is elsewhere
    };

    // Takes the layout of the project's trees.
    explicit SessionRecord(host::HostProject& project);

    void BeginStep(int line, std::string text);
    void Command(const host::Journal& journal, bool ok, const std::string& error, bool reload);
    void Box(const host::ShownBox& box, const char* how);
    void View(std::string heard);
    void Expectation(RecordedExpectation expectation);
    void Property(RecordedProperty property);
    void Output(const std::string& text);
    void EndStep(StepOutcome outcome, std::string message);

    host::HostProject& Project() const { return project_; }
    const std::vector<Place>& Layout() const { return layout_; }
    const std::vector<RecordedStep>& Steps() const { return steps_; }

private:
    RecordedStep* Current();

    host::HostProject& project_;
    std::vector<Place> layout_;
    std::vector<RecordedStep> steps_;
    bool open_ = false;
};

RecordedValue Recorded(const ZjFrondEx::data::CObject* value);

}  // namespace vxhost
