#include "vxhost/record.h"

#include "vxhost/report.h"
#include "vxhost/terminal.h"
#include "standin/journal.h"
#include "standin/model.h"

namespace vxhost {

RecordedValue Recorded(const ZjFrondEx::data::CObject* value) {
    if (!value) return {};
    // The kind is kept as a bare pointer, so the name must outlive the record.
    return {true, U8(value->ToString()), KindName(value->GetKind())};
}

SessionRecord::SessionRecord(host::HostProject& project) : project_(project) {
    struct Visit {
        host::HostNode* node;
        int parent;
        int depth;
        bool reference;
    };
    for (host::HostNode* root : {project.itemRoot, project.schemeRoot, project.batchRoot}) {
        if (!root) continue;
        // An explicit stack instead of recursion, so a deep tree doesn't use up the call stack.
        std::vector<Visit> stack{{root, -1, 0, false}};
        while (!stack.empty()) {
            Visit v = stack.back();
            stack.pop_back();
            int here = static_cast<int>(layout_.size());
            layout_.push_back({v.node, v.parent, v.depth, v.reference});
            if (v.reference) continue;  // its subtree is listed where it stands
            // Pushed last to first, so the first child is popped next. A root R with A, holding
            // A1, and B is listed as R, A, A1, B, each parent before its children.
            for (int i = v.node->GetChildCount() - 1; i >= 0; --i) {
                auto* child = dynamic_cast<host::HostNode*>(v.node->GetChild(i));
                if (child)
                    stack.push_back({child, here, v.depth + 1, child->GetParent() != v.node});
            }
        }
    }
}

// The pointer goes into steps_ and holds only until the next BeginStep, which may move the steps.
RecordedStep* SessionRecord::Current() {
    return open_ ? &steps_.back() : nullptr;
}

void SessionRecord::BeginStep(int line, std::string text) {
    steps_.push_back(RecordedStep{});
    steps_.back().line = line;
    steps_.back().text = std::move(text);
    open_ = true;
}

void SessionRecord::Command(const host::Journal& journal, bool ok, const std::string& error,
                            bool reload) {
    RecordedStep* step = Current();
    if (!step) return;
    // A failed command leaves just its error; nothing is taken from the journal.
    if (!ok) {
        step->outcome = StepOutcome::CommandFailed;
        step->message = error;
        return;
    }
    // Once set it stays set, even if a later command in the same step needs no reload.
    step->reload = step->reload || reload;
    for (const host::FieldChange& c : journal.FieldChanges())
        step->changes.push_back({U8(host::NodeName(c.node)), U8(c.key),
                                 Recorded(c.hadOld ? &c.oldValue : nullptr),
                                 Recorded(c.hasNew ? &c.newValue : nullptr)});
    // The parent is asked of the node now, so this must run before the node is moved again.
    for (const host::StructureChange& c : journal.StructureChanges())
        step->moves.push_back(
            {U8(host::NodeName(c.node)), U8(host::NodeName(c.node->GetParent())), c.added});
    for (const std::wstring& text : journal.ExternalChanges()) step->external.push_back(U8(text));
}

void SessionRecord::Box(const host::ShownBox& box, const char* how) {
    if (RecordedStep* step = Current())
        step->boxes.push_back(
            {U8(box.caption), U8(box.text), ButtonsName(box.buttons), AnswerName(box.answer), how});
}

void SessionRecord::View(std::string heard) {
    // A second report in the same step replaces the first, whereas output is appended.
    if (RecordedStep* step = Current()) step->view = std::move(heard);
}

void SessionRecord::Expectation(RecordedExpectation expectation) {
    if (RecordedStep* step = Current()) step->expectations.push_back(std::move(expectation));
}

void SessionRecord::Property(RecordedProperty property) {
    if (RecordedStep* step = Current()) step->properties.push_back(std::move(property));
}

void SessionRecord::Output(const std::string& text) {
    if (RecordedStep* step = Current()) step->output += StripSgr(text);
}

// After a failed command, ending with Done keeps CommandFailed and its error, while ending with
// Error replaces both.
void SessionRecord::EndStep(StepOutcome outcome, std::string message) {
    RecordedStep* step = Current();
    if (!step) return;
    // A failed command keeps its mark unless the step itself failed beyond it.
    if (outcome != StepOutcome::Done || step->outcome == StepOutcome::Done) {
        step->outcome = outcome;
        if (outcome != StepOutcome::Done) step->message = std::move(message);
    }
    open_ = false;
}

const char* OutcomeName(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::Done:
            return "done";
        case StepOutcome::CommandFailed:
            return "command-failed";
        case StepOutcome::ExpectationFailed:
            return "expectation-failed";
        case StepOutcome::Error:
            return "error";
    }
    return "done";
}

}  // namespace vxhost
