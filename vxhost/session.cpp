#include "vxhost/session.h"

#include <utility>

#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "notify/CPwUpdateWastViewNotify.h"
#include "vxhost/lineedit.h"
#include "vxhost/progress.h"
#include "vxhost/report.h"
#include "standin/journal.h"
#include "standin/model.h"
#include "standin/quantity_editor.h"
#include "standin/utf8.h"

namespace vxhost {

namespace {

// The plug-in's observers, in the order they are attached. A filter limits an observer to one
// command id; the precision observer hears only the host's precision command, the bill code
// observer only the host's project-item modify command.
struct ObserverEntry {
    const wchar_t* key;
    const wchar_t* filter;
    bool servesView;  // given the consumption-item view as its target
};

const ObserverEntry kObservers[] = {
    {L"solvane.ui.PwAfterPasteCmdNotify", L"", false},
    {L"solvane.ui.PwReCalcJsBillCostCmdNotify", L"", false},
    {L"solvane.ui.PwSchemeModifySignCmdNotify", L"", false},
    {L"solvane.ui.CmdNotify.PwAddSelfQuantity", L"", false},
    {L"solvane.ui.CmdNotify.PwAddUserDefineWast", L"", false},
    {L"solvane.ui.PwPrecisionCmdNotify", L"solvane.ui.cmd.SetPrecisionCmd", false},
    {L"solvane.ui.PwAddProjectItemCmdNotify", L"", false},
    {L"solvane.ui.CmdNotify.ModifyItemLayerCmd", L"", false},
    // The bill codes are signed after the item layer's edits of bills, and after the other
    // observers: the signing reads the batch values the item layer observer writes, and the full
    // codes it signs must not change after it.
    {L"solvane.ui.CmdNotify.PwSignBillCode", L"comp.cmd.modifyprojectitem", false},
    {L"solvane.ui.CmdNotify.UpdateTfEditorNotify", L"", true},
};

// Blank lines and comments hold no step; an unreadable line does.
bool HoldsNoStep(const std::string& line) {
    try {
        return SplitWords(line).empty();
    } catch (const SessionError&) {
        return false;
    }
}

std::string Trimmed(const std::string& line) {
    size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

}  // namespace

TeeBuffer::int_type TeeBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (copy_) copy_->push_back(traits_type::to_char_type(c));
    return to_->sputc(traits_type::to_char_type(c));
}

std::streamsize TeeBuffer::xsputn(const char* s, std::streamsize n) {
    if (copy_) copy_->append(s, static_cast<size_t>(n));
    return to_->sputn(s, n);
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) throw SessionError("unterminated quote");
            if (i < line.size() && !blank(line[i]))
                throw SessionError("a quoted word must be followed by a blank");
        } else {
            while (i < line.size() && !blank(line[i])) word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

const Verb* FindVerb(const std::string& name) {
    for (const Verb& v : Verbs())
        if (name == v.name) return &v;
    return nullptr;
}

Session::Session(host::HostProject& project, CreateObjectFn create, std::ostream& out,
                 std::ostream& err)
    : project_(project), create_(create), teeBuffer_(out.rdbuf()), tee_(&teeBuffer_), err_(err) {
    host::DialogService::Get().Clear();
    host::DialogService::Get().SetInteractive(nullptr);
    for (const ObserverEntry& entry : kObservers) {
        sof::framework::IObject* object = create_ ? create_(entry.key) : nullptr;
        if (!object) continue;
        auto* notify = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object);
        if (!notify) {
            delete object;
            continue;
        }
        if (auto* param = dynamic_cast<ZjFrondEx::cmd::ICommandNotifyParam*>(object))
            param->SetNotifyParam({L"工程ID", CStringW(project_.id)});
        if (entry.servesView) {
            auto* proxy = dynamic_cast<ICommandNotifyProxy*>(object);
            if (proxy && !view_) OpenView();
            if (proxy && view_) proxy->SetTarget(view_->AsTarget());
        }
        manager_.AttachNotify(notify, entry.filter);
        observers_.push_back(object);
        observerKeys_.push_back(U8(std::wstring(entry.key)));
        observerFilters_.push_back(entry.filter);
    }
    // The application shows the project's quantities in its quantity editor.
    host::OpenQuantityEditor(project_.id);
}

Session::~Session() {
    // The kept commands go first, while the observers that heard them still exist; then the
    // observers, which the host created and owns.
    manager_.Clear();
    for (sof::framework::IObject* object : observers_) {
        manager_.DetachNotify(dynamic_cast<frond::commkit::CommandCompleteNotify*>(object));
        delete object;
    }
    host::DialogService::Get().SetInteractive(nullptr);
    host::CloseQuantityEditor();
    if (editor_ && host::Workbench::Get().Page()) host::Workbench::Get().Page()->Close(editor_);
}

void Session::OpenView() {
    host::WorkbenchPage* page = host::Workbench::Get().Page();
    if (!page) return;
    editor_ = page->OpenMultiPartEditor(L"消耗量");
    view_ = editor_->AddWastPart();
    view_->SetRoot(project_.itemRoot);
}

void Session::RunLine(const std::string& line, int lineNumber) {
    Step step{lineNumber, SplitWords(line)};
    if (step.words.empty()) return;
    const Verb* verb = FindVerb(step.Verb());
    if (!verb) throw SessionError("unknown verb \"" + step.Verb() + "\" (help lists the verbs)");
    int count = static_cast<int>(step.ArgCount());
    if (count < verb->minArgs || (verb->maxArgs >= 0 && count > verb->maxArgs))
        throw SessionError("usage: " + std::string(verb->name) +
                           (*verb->args ? " " + std::string(verb->args) : std::string()));
    verb->run(*this, step);
}

void Session::SetProgress(Progress* progress, std::uint64_t totalLines) {
    progress_ = progress;
    totalLines_ = totalLines;
}

Session::StepResult Session::RunStep(const std::string& line, int lineNumber) {
    if (record_) {
        record_->BeginStep(lineNumber, Trimmed(line));
        captured_.clear();
        teeBuffer_.Capture(&captured_);
    }
    StepResult result{StepOutcome::Done, std::string()};
    try {
        RunLine(line, lineNumber);
    } catch (const ExpectationFailed& e) {
        result = {StepOutcome::ExpectationFailed, e.what()};
    } catch (const SessionError& e) {
        result = {StepOutcome::Error, e.what()};
    } catch (const std::exception& e) {
        // Anything else a step let through (the host's command manager catches what commands
        // throw): reported as the host would.
        result = {StepOutcome::Error, std::string("the step failed: ") + e.what()};
    }
    if (record_) {
        teeBuffer_.Capture(nullptr);
        record_->Output(captured_);
        record_->EndStep(result.outcome, result.message);
    }
    return result;
}

void Session::RecordUnreadable(int lineNumber, const std::string& line,
                               const std::string& message) {
    if (!record_) return;
    record_->BeginStep(lineNumber, Trimmed(line));
    record_->EndStep(StepOutcome::Error, message);
}

int Session::RunScript(std::istream& in, const std::string& name) {
    if (progress_) progress_->Phase("running " + name, totalLines_, "lines");
    std::string line;
    int number = 0;
    while (!stopped_ && std::getline(in, line)) {
        ++number;
        if (progress_) progress_->Update(static_cast<std::uint64_t>(number));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> words;
        try {
            words = SplitWords(line);
        } catch (const SessionError& e) {
            RecordUnreadable(number, line, e.what());
            if (progress_) progress_->Finish();
            tee_.flush();
            err_ << name << ":" << number << ": " << e.what() << "\n";
            return 2;
        }
        if (words.empty()) continue;
        tee_ << "[" << number << "] " << Trimmed(line) << "\n";
        StepResult result = RunStep(line, number);
        if (result.outcome == StepOutcome::Done) continue;
        if (progress_) progress_->Finish();  // the message starts on a clean line
        tee_.flush();
        err_ << name << ":" << number << ": " << result.message << "\n";
        return result.outcome == StepOutcome::ExpectationFailed ? 1 : 2;
    }
    if (pendingAnswers_ > 0)
        tee_ << "note: " << pendingAnswers_ << " given answer(s) found no message box\n";
    return 0;
}

int Session::RunInteractive(std::istream& in) {
    StreamLineSource source(in, tee_);
    return RunInteractive(source);
}

int Session::RunInteractive(LineSource& source) {
    interactive_ = true;
    terminal_ = &source;
    host::DialogService::Get().SetInteractive(
        [this](const host::ShownBox& box) { return AskAtTerminal(box); });
    int status = 0;
    std::string line;
    int number = 0;
    while (!stopped_ && source.Read("vxhost> ", line, true)) {
        ++number;
        if (HoldsNoStep(line)) continue;
        StepResult result = RunStep(line, number);
        if (result.outcome == StepOutcome::ExpectationFailed) {
            tee_ << "expectation failed: " << result.message << "\n";
            status = 1;
        } else if (result.outcome == StepOutcome::Error) {
            tee_ << "error: " << result.message << "\n";
        }
    }
    tee_ << "\n" << std::flush;
    host::DialogService::Get().SetInteractive(nullptr);
    terminal_ = nullptr;
    interactive_ = false;
    return status;
}

int Session::AskAtTerminal(const host::ShownBox& box) {
    if (terminal_) terminal_->Showing(box);
    tee_ << "  box " << U8(box.caption) << ": " << U8(box.text) << "\n";
    std::string prompt =
        "  answer (yes/no/ok/cancel, empty for " + AnswerName(box.defaultAnswer) + ")? ";
    while (true) {
        tee_.flush();
        std::string line;
        if (!terminal_ || !terminal_->Read(prompt, line, false)) return box.defaultAnswer;
        std::vector<std::string> words;
        try {
            words = SplitWords(line);
        } catch (const SessionError&) {
            continue;
        }
        if (words.empty()) return box.defaultAnswer;
        int answer = ParseAnswer(words.front());
        if (answer >= 0) return answer;
    }
}

host::HostNode* Session::NodeArg(const Step& step, size_t i) const {
    const std::string& id = step.Arg(i);
    host::HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
    if (!node) throw SessionError("no node \"" + id + "\"");
    return node;
}

void Session::QueueAnswer(int answer) {
    host::DialogService::Get().Script(answer);
    ++pendingAnswers_;
}

void Session::NoteExpectation(RecordedExpectation expectation) {
    if (record_) record_->Expectation(std::move(expectation));
}

void Session::NoteProperty(RecordedProperty property) {
    if (record_) record_->Property(std::move(property));
}

Session::Mark Session::Here() const {
    return {host::DialogService::Get().Shown().size(), view_ ? view_->Events().size() : 0,
            view_ ? view_->UpdateCount() : 0};
}

void Session::ReportStep(bool ok, const Mark& before, bool reload) {
    if (!ok) {
        tee_ << "  failed: " << U8(manager_.LastError()) << "\n";
    } else if (PrintChanges(tee_, manager_.LastJournal(), colour_) == 0) {
        tee_ << "  (no changes)\n";
    }
    if (reload) tee_ << "  (the command asks the views to reload)\n";
    if (record_) record_->Command(manager_.LastJournal(), ok, U8(manager_.LastError()), reload);
    if (view_) {
        static const char* const kinds[] = {"pre", "execute", "undo", "redo"};
        std::string heard;
        const auto& events = view_->Events();
        for (size_t i = before.viewEvents; i < events.size(); ++i)
            heard +=
                std::string(heard.empty() ? "" : ", ") + kinds[static_cast<int>(events[i].kind)];
        int refreshes = view_->UpdateCount() - before.viewRefreshes;
        if (!heard.empty() || refreshes > 0) {
            std::string text = (heard.empty() ? "nothing" : heard) + " forwarded" +
                               (refreshes > 0 ? ", display refreshed" : "");
            tee_ << "  view: " << text << "\n";
            if (record_) record_->View(text);
        }
    }
    const auto& shown = host::DialogService::Get().Shown();
    for (size_t i = before.boxes; i < shown.size(); ++i) {
        const char* how = "default";
        if (pendingAnswers_ > 0) {
            --pendingAnswers_;
            how = "given";
        } else if (interactive_) {
            how = "answered";
        }
        PrintBox(tee_, shown[i], how);
        if (record_) record_->Box(shown[i], how);
    }
}

void Session::RunCommand(frond::commkit::CommandBase* command) {
    Mark mark = Here();
    bool ok = manager_.Execute(command);
    ReportStep(ok, mark, ok && manager_.LastReloadRequested());
}

void Session::Undo() {
    if (manager_.GetCount() == 0) {
        tee_ << "  nothing to undo\n";
        return;
    }
    Mark mark = Here();
    bool ok = manager_.UndoLast();
    ReportStep(ok, mark);
}

void Session::Redo() {
    if (manager_.RedoCount() == 0) {
        tee_ << "  nothing to redo\n";
        return;
    }
    Mark mark = Here();
    bool ok = manager_.RedoLast();
    ReportStep(ok, mark);
}

}  // namespace vxhost
