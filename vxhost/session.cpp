/*
 * Runs editing steps, read from a script or a prompt, through a command manager that has the
 * plug-in's observers attached, and prints what each step changed. A line is split into words and
 * checked, and then a verb from the table runs it; verbs that change the project come back through
 * RunCommand, Undo or Redo. These take a mark of boxes and view events before the manager works,
 * and ReportStep prints only what came after it. Output passes through one tee, which also feeds
 * the record while a step runs. Failures travel as exceptions up to RunStep, which turns them into
 * outcomes.
 */
#include "vxhost/session.h"
#include "vxhost/save_verbs.h"

#include <cstdio>
#include <utility>

#include "domain/settlement.h"
#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "notify/CPwUpdateWastViewNotify.h"
#include "vxhost/lineedit.h"
#include "vxhost/printable.h"
#include "vxhost/progress.h"
#include "vxhost/report.h"
#include "vxhost/suggest.h"
#include "vxhost/step_check.h"
#include "vxhost/terminal.h"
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
    // The precision observer's amounts come before the scheme signs, which read them: on undo
    // the amounts are given back before the schemes are signed again.
    {L"solvane.ui.PwPrecisionCmdNotify", L"solvane.ui.cmd.SetPrecisionCmd", false},
    {L"solvane.ui.PwSchemeModifySignCmdNotify", L"", false},
    {L"solvane.ui.CmdNotify.PwAddSelfQuantity", L"", false},
    {L"solvane.ui.CmdNotify.PwAddUserDefineWast", L"", false},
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
        // Answering false sends the line on to the check, where the same quoting error is thrown
        // again and reported with its line number.
        return false;
    }
}

// Only leading blanks go; blanks at the end stay. A line of nothing but blanks gives an empty
// string.
std::string Trimmed(const std::string& line) {
    size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : line.substr(first);
}

// A comment that opens a section of the session: "# 1. ..." (a number, a dot and a blank).
bool IsSectionHeading(const std::string& line) {
    const std::string text = Trimmed(line);
    // With "# 12. Prices", at is 2 and digits stops at 4, on the dot, and the blank at 5 makes it
    // a heading. "#1.5" fails because a digit follows the dot. Without a # or any text after it,
    // at is npos, the digit loop does not start and the answer is false.
    size_t at = text.rfind('#', 0) == 0 ? text.find_first_not_of(" \t", 1) : std::string::npos;
    size_t digits = at;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    return at != std::string::npos && digits > at && digits < text.size() && text[digits] == '.' &&
           (digits + 1 == text.size() || text[digits + 1] == ' ');
}

// The heading of a section comment: its first line up to the end of its first clause.
std::string Heading(const std::string& line) {
    std::string text = Trimmed(line);
    size_t number = text.find(". ");
    // The search starts behind the number's own dot, which would otherwise end the heading at
    // once. In "# 1. Set up: two nodes" the number's dot is at 3, the search starts at 5 and finds
    // the colon at 11, leaving "# 1. Set up".
    size_t end = text.find_first_of(".:;", number + 2);
    if (end != std::string::npos) text.resize(end);
    return text;
}

// The last part of an observer's registration key ("PwSignBillCode").
std::string ShortName(const std::string& key) {
    size_t dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(dot + 1);
}

// An empty string counts as no answer remembered. Here keeps this value before a command and
// ReportStep reads it again afterwards to see whether the command changed it.
std::wstring RememberedAnswer(const std::wstring& projectId) {
    return CRecalcJsBillCost::GetInstance()->GetJgMatCalcSign(projectId.c_str()).str();
}

// Only exactly 1 takes the singular, so zero reads "0 undos".
std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A signal handler may interrupt the program at any instruction, and volatile sig_atomic_t is the
// type the language lets it write. Zero means no request, and a second signal replaces one not yet
// heard.
volatile std::sig_atomic_t stopSignal = 0;

// Attached before and after an observer: tells the session who writes into the journal.
class WriterMarker : public frond::commkit::CommandCompleteNotify {
public:
    WriterMarker(Session& session, int writer) : session_(session), writer_(writer) {}
    void CommandExecuteComplate(frond::commkit::CommandBase*) override { Mark(); }
    void CommandUndoComplate(frond::commkit::CommandBase*) override { Mark(); }
    void CommandRedoComplate(frond::commkit::CommandBase*) override { Mark(); }
    void CommandPreComplate(frond::commkit::CommandBase*) override { Mark(); }

private:
    // All four notifications do the same, so a writer is marked whether the command is being
    // prepared, executed, undone or redone.
    void Mark() { session_.MarkWriter(writer_); }
    Session& session_;
    int writer_;
};

}  // namespace

// Nothing but the store happens here, as it may run inside a signal handler. The run loops call it
// with 0 to take a request back once they have heard it.
void RequestStop(int signal) {
    stopSignal = signal;
}

int StopRequested() {
    return stopSignal;
}

// No put area is ever set, so single characters arrive here one by one and nothing is held back in
// this buffer. An eof argument carries no character to write; not_eof reports success for it,
// since returning eof would mean failure.
TeeBuffer::int_type TeeBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (copy_) copy_->push_back(traits_type::to_char_type(c));
    return to_->sputc(traits_type::to_char_type(c));
}

// Whole runs of characters come this way and do not pass through overflow, so the copy has to be
// made here as well.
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
        // This is tested only where a word begins: "a#b" stays one word, while "a #b" gives "a"
        // and drops the rest.
        if (line[i] == '#') break;
        std::string word;
        // A quote opens a quoted word only at its start; inside a bare word it is an ordinary
        // character. Two quotes with nothing between them give an empty word, which is the one way
        // to write an empty argument.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash escapes only a quote or another backslash. Before any other
                // character it is kept as it stands, so "a\b" in quotes keeps all three
                // characters.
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
            // Text glued to a closing quote, as in "a"b, is refused because it could be read as
            // one word or as two.
            if (i < line.size() && !blank(line[i]))
                throw SessionError("a quoted word must be followed by a blank");
        } else {
            while (i < line.size() && !blank(line[i])) word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The match is exact, case included. The pointer leads into the verb table itself, so the caller
// must not delete it; null means there is no such verb.
const Verb* FindVerb(const std::string& name) {
    for (const Verb& v : Verbs())
        if (name == v.name) return &v;
    return nullptr;
}

Session::Session(host::HostProject& project, CreateObjectFn create, std::ostream& out,
                 std::ostream& err)
    : project_(project), create_(create), teeBuffer_(out.rdbuf()), tee_(&teeBuffer_), err_(err) {
    // The dialog service is shared by the whole process, so boxes, answers or a handler from
    // earlier use must not reach into this session.
    host::DialogService::Get().Clear();
    host::DialogService::Get().SetInteractive(nullptr);
    for (const ObserverEntry& entry : kObservers) {
        // The factory may be null or may not know a key. Such an observer is left out and the
        // session runs with the others.
        sof::framework::IObject* object = create_ ? create_(entry.key) : nullptr;
        if (!object) continue;
        // The object has to be a command observer as well. One that is not can never be attached,
        // and since the session owns what the factory made, it is deleted here.
        auto* notify = dynamic_cast<frond::commkit::CommandCompleteNotify*>(object);
        if (!notify) {
            delete object;
            continue;
        }
        if (auto* param = dynamic_cast<ZjFrondEx::cmd::ICommandNotifyParam*>(object))
            param->SetNotifyParam({L"工程ID", CStringW(project_.id)});
        if (entry.servesView) {
            auto* proxy = dynamic_cast<ICommandNotifyProxy*>(object);
            // The view is opened only when an observer can take it as its target. It stays null if
            // the workbench has no page, so every later use of view_ tests it first.
            if (proxy && !view_) OpenView();
            if (proxy && view_) proxy->SetTarget(view_->AsTarget());
        }
        // The index is the place the observer is about to take in observers_ and observerKeys_;
        // JournalParts uses it to find the name. Entries skipped above take no number, so it can
        // differ from the position in kObservers.
        const int index = static_cast<int>(observers_.size());
        markers_.push_back(std::make_unique<WriterMarker>(*this, index));
        // The marker before, the observer and the marker after must be attached in this order and
        // with the same filter. The first says that the observer writes from now on; the second,
        // with -1, hands the journal back to the command. Another order would credit entries to
        // the wrong writer.
        manager_.AttachNotify(markers_.back().get(), entry.filter);
        manager_.AttachNotify(notify, entry.filter);
        markers_.push_back(std::make_unique<WriterMarker>(*this, -1));
        manager_.AttachNotify(markers_.back().get(), entry.filter);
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
        // Detaching comes before the delete, so the manager never holds a pointer to a deleted
        // observer.
        manager_.DetachNotify(dynamic_cast<frond::commkit::CommandCompleteNotify*>(object));
        delete object;
    }
    // The markers are owned by markers_, which is declared after manager_ and so is destroyed
    // before it. Without this the manager would be left with dangling pointers for a moment.
    for (auto& marker : markers_) manager_.DetachNotify(marker.get());
    host::DialogService::Get().SetInteractive(nullptr);
    host::CloseQuantityEditor();
    // The editor goes last because the view observer, deleted above, had the view in it as its
    // target. The page is asked for again, as it may be gone by now.
    if (editor_ && host::Workbench::Get().Page()) host::Workbench::Get().Page()->Close(editor_);
}

// Without a page nothing is opened and both editor_ and view_ stay null.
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
    if (!verb)
        throw SessionError("unknown verb \"" + step.Verb() + "\"" +
                           DidYouMean(step.Verb(), VerbNames()) + " (help lists the verbs)");
    // The verb itself is not counted. With minArgs 1 and maxArgs 2, "verb a b c" has a count of 3
    // and is refused with the usage; a negative maxArgs switches the upper limit off.
    int count = static_cast<int>(step.ArgCount());
    if (count < verb->minArgs || (verb->maxArgs >= 0 && count > verb->maxArgs))
        throw SessionError("usage: " + std::string(verb->name) +
                           (*verb->args ? " " + std::string(verb->args) : std::string()));
    // This is set before the verb runs, because a verb may leave by an exception. RunStep and
    // RunInteractive read it afterwards to know whether a finished step was an expectation.
    expectStep_ = step.Verb() == "expect";
    verb->run(*this, step);
}

// The bytes are tested before the line is split, so a bad byte is reported even inside a comment.
// The column counts bytes from 1, not characters: bad at 0 is column 1. The same checker is handed
// in for all lines of a run.
void Session::CheckLine(const std::string& line, int lineNumber, StepCheck& check) {
    size_t bad = InvalidUtf8At(line);
    if (bad != std::string::npos)
        throw SessionError("the byte " + Printable(line.substr(bad, 1)) + " at column " +
                           std::to_string(bad + 1) +
                           " is no UTF-8 (a session is written in UTF-8)");
    Step step{lineNumber, SplitWords(line)};
    if (step.words.empty()) return;
    check.Check(step);
}

// Only the first run starts the clock. The tally is not reset between runs either, so Summary's
// time and its counts cover the same span.
void Session::BeginRun() {
    if (began_) return;
    began_ = true;
    start_ = std::chrono::steady_clock::now();
}

void Session::SetProgress(Progress* progress, std::uint64_t totalLines) {
    progress_ = progress;
    totalLines_ = totalLines;
}

// No standard exception leaves this method; each becomes an outcome with a message. Callers pass
// only lines that hold a step and have gone through CheckLine.
Session::StepResult Session::RunStep(const std::string& line, int lineNumber) {
    if (record_) {
        record_->BeginStep(lineNumber, Trimmed(line));
        captured_.clear();
        teeBuffer_.Capture(&captured_);
    }
    ++tally_.steps;
    // RunLine can throw before it sets the flag, and a value left from the step before would then
    // be taken for this one.
    expectStep_ = false;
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
    // An expectation that could not run as written ends as Error and counts neither as passed nor
    // as failed.
    if (expectStep_ && result.outcome == StepOutcome::Done) ++tally_.passed;
    if (result.outcome == StepOutcome::ExpectationFailed) ++tally_.failed;
    if (record_) {
        // Capturing stops before the text is handed over, so what is printed between steps, such
        // as headings and line numbers, stays out of the record.
        teeBuffer_.Capture(nullptr);
        record_->Output(captured_);
        record_->EndStep(result.outcome, result.message);
    }
    return result;
}

void Session::RecordUnreadable(int lineNumber, const std::string& line,
                               const std::string& message) {
    if (!record_) return;
    // The line may have been refused for its bytes, so it is made printable first. RunStep can
    // record its line as it is because the check came before.
    record_->BeginStep(lineNumber, Printable(Trimmed(line)));
    record_->EndStep(StepOutcome::Error, message);
}

int Session::RunScript(std::istream& in, const std::string& name) {
    BeginRun();
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // getline leaves the carriage return of a Windows line ending in place; it would otherwise
        // show up in the echoed line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // Every step is checked before the first one runs: a fault anywhere changes nothing.
    StepCheck check(project_);
    for (size_t i = 0; i < lines.size(); ++i) {
        try {
            CheckLine(lines[i], static_cast<int>(i + 1), check);
        } catch (const SessionError& e) {
            RecordUnreadable(static_cast<int>(i + 1), lines[i], e.what());
            // The two streams may end in the same terminal. Flushing the output first keeps the
            // message behind the text it belongs to.
            tee_.flush();
            err_ << Printable(name) << ":" << i + 1 << ": " << e.what() << "\n";
            return 2;
        }
    }
    if (progress_) progress_->Phase("running " + name, totalLines_, "lines");
    const char* const passed = colour_ ? "\x1b[32m ✓\x1b[0m" : " ✓";
    const char* const failed = colour_ ? "\x1b[31m ✗\x1b[0m" : " ✗";
    // The quit request made through Stop ends the loop between steps, and the run then still
    // answers 0.
    for (size_t i = 0; i < lines.size() && !stopped_; ++i) {
        const int number = static_cast<int>(i + 1);
        if (int signal = StopRequested()) {
            // The request is taken back once heard, or it would stop the next run in this process
            // too.
            RequestStop(0);
            if (progress_) progress_->Finish();
            tee_.flush();
            err_ << Printable(name) << ":" << number << ": stopped before this step ("
                 << (signal == SIGINT ? "interrupted" : "signal " + std::to_string(signal))
                 << ")\n";
            // SIGINT, which is 2 on POSIX systems, gives 130, as shells report it.
            return 128 + signal;
        }
        if (progress_) progress_->Update(static_cast<std::uint64_t>(number));
        const std::string& line = lines[i];
        // This cannot throw here: the first loop has already split every line through CheckLine.
        std::vector<std::string> words = SplitWords(line);
        if (words.empty()) {
            if (IsSectionHeading(line))
                tee_ << "\n"
                     << (colour_ ? sgr::kNode : "") << Heading(line) << (colour_ ? sgr::kReset : "")
                     << "\n";
            continue;
        }
        const bool expectation = words.front() == "expect";
        // An expectation's line is left open so that its mark can follow on the same line. Other
        // steps end the line at once, as their changes are printed below it.
        tee_ << "[" << number << "] " << Trimmed(line) << (expectation ? "" : "\n");
        StepResult result = RunStep(line, number);
        if (expectation)
            tee_ << (result.outcome == StepOutcome::Done                ? passed
                     : result.outcome == StepOutcome::ExpectationFailed ? failed
                                                                        : "")
                 << "\n";
        if (result.outcome == StepOutcome::Done) continue;
        if (progress_) progress_->Finish();  // the message starts on a clean line
        tee_.flush();
        err_ << Printable(name) << ":" << number << ": " << result.message << "\n";
        return result.outcome == StepOutcome::ExpectationFailed ? 1 : 2;
    }
    // Answers still queued here were given for boxes that did not appear, which often means that a
    // step took another course than the script expected.
    if (pendingAnswers_ > 0)
        tee_ << "note: " << pendingAnswers_ << " given answer(s) found no message box\n";
    return 0;
}

int Session::RunInteractive(std::istream& in, bool prompts) {
    // A stream without a buffer discards everything written to it, so the line source needs no
    // special case for running without prompts.
    std::ostream none(nullptr);
    StreamLineSource source(in, prompts ? static_cast<std::ostream&>(tee_) : none);
    prompts_ = prompts;
    int status = RunInteractive(source);
    // The other overload relies on the default of true when it is called directly, so the setting
    // must not outlive this call.
    prompts_ = true;
    return status;
}

int Session::RunInteractive(LineSource& source) {
    BeginRun();
    interactive_ = true;
    terminal_ = &source;
    // From here on a box without a given answer is asked at the source. The handler holds this
    // session, so it has to be removed before the method returns.
    host::DialogService::Get().SetInteractive(
        [this](const host::ShownBox& box) { return AskAtTerminal(box); });
    int status = 0;
    std::string line;
    int number = 0;
    StepCheck check(project_);
    while (true) {
        while (!stopped_ && source.Read("vxhost> ", line, true)) {
            // Blank lines and comments are counted too, so the numbers in messages match the lines
            // of the input.
            ++number;
            // A comment with broken bytes is not skipped; it goes on to CheckLine, which reports
            // it.
            if (HoldsNoStep(line) && InvalidUtf8At(line) == std::string::npos) continue;
            StepResult result;
            try {
                CheckLine(line, number, check);
                result = RunStep(line, number);
            } catch (const SessionError& e) {
                RecordUnreadable(number, line, e.what());
                result = {StepOutcome::Error, e.what()};
            }
            if (int signal = StopRequested()) {
                // A step is never cut short. The request is heard after the step, reported and
                // cleared, and the prompt returns.
                RequestStop(0);
                tee_ << "  ("
                     << (signal == SIGINT ? "interrupted" : "signal " + std::to_string(signal))
                     << ": the step ran to its end)\n";
            }
            if (result.outcome == StepOutcome::ExpectationFailed) {
                // Where a script's failed expectation goes, in the same form.
                tee_.flush();
                err_ << "(interactive):" << number << ": " << result.message << "\n";
                // The status stays 1 once an expectation has failed, whatever follows. Steps that
                // could not run are reported but do not change it.
                status = 1;
            } else if (result.outcome == StepOutcome::Error) {
                tee_ << "error: " << result.message << "\n";
            } else if (expectStep_) {
                tee_ << "  ✓\n";
            }
        }
        // Changes not saved are asked about at quit and at the end of input alike.
        if (!saving_ || saving_->MayEnd(*this, source)) break;
        // The end was refused, so reading goes on. Were the flag left set after a quit, the inner
        // loop would not start and the same question would come again at once.
        stopped_ = false;
    }
    if (prompts_) tee_ << "\n";
    tee_.flush();
    host::DialogService::Get().SetInteractive(nullptr);
    terminal_ = nullptr;
    interactive_ = false;
    return status;
}

// This runs while the command that raised the box is still waiting, so it must come back with an
// answer the box takes. An empty line, a comment or the end of input gives the default; anything
// else is asked again.
int Session::AskAtTerminal(const host::ShownBox& box) {
    if (terminal_) terminal_->Showing(box);
    const std::string takes = ButtonsName(box.buttons);
    if (prompts_) tee_ << "  box " << U8(box.caption) << ": " << U8(box.text) << "\n";
    const std::string prompt =
        "  answer (" + takes + ", empty for " + AnswerName(box.defaultAnswer) + ")? ";
    while (true) {
        tee_.flush();
        std::string line;
        if (!terminal_ || !terminal_->Read(prompt, line, false)) return box.defaultAnswer;
        std::vector<std::string> words;
        try {
            words = SplitWords(line);
        } catch (const SessionError&) {
            // An unterminated quote is judged as an answer like any other word. Letting the
            // exception out would throw it through the code that raised the box.
            words = {line};
        }
        if (words.empty()) return box.defaultAnswer;
        int answer = ParseAnswer(words.front());
        if (answer >= 0 && BoxTakes(box.buttons, answer)) return answer;
        tee_ << "  \"" << Printable(words.front()) << "\" is no answer to this box: it takes "
             << takes << " (empty for " << AnswerName(box.defaultAnswer) << ")\n";
    }
}

// Argument 0 is the word after the verb. A missing argument would make Arg throw out_of_range, so
// the verb's minArgs has to cover i.
host::HostNode* Session::NodeArg(const Step& step, size_t i) const {
    const std::string& id = step.Arg(i);
    host::HostNode* node = host::HostModel::Get().FindNode(FromUtf8(id));
    if (!node) throw SessionError("no node \"" + id + "\"");
    return node;
}

// The count goes along with the answers queued in the dialog service. ReportStep takes one off for
// each box shown, so both must be changed together.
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

// Taken before the manager is called. The sizes work as starting indexes: with 3 boxes shown so
// far, the step's own boxes begin at index 3.
Session::Mark Session::Here() const {
    return {host::DialogService::Get().Shown().size(), view_ ? view_->Events().size() : 0,
            view_ ? view_->UpdateCount() : 0, RememberedAnswer(project_.id)};
}

void Session::MarkWriter(int observer) {
    const host::Journal::Mark here = manager_.LastJournal().Here();
    // A new serial means that another command's journal has begun, and the positions marked in the
    // old one mean nothing in it.
    if (here.serial != segmentsJournal_) {
        segments_.clear();
        segmentsJournal_ = here.serial;
    }
    segments_.push_back({observer, here.entries});
}

std::vector<JournalPart> Session::JournalParts() const {
    const host::Journal& journal = manager_.LastJournal();
    std::vector<JournalPart> parts;
    int writer = -1;
    size_t from = 0;
    // If no marker was heard for this journal, the segments belong to an earlier one. They are
    // ignored and the whole journal becomes one part without a name.
    const bool marked = journal.Here().serial == segmentsJournal_;
    // Say the marks are observer 0 at 3 and -1 at 5, in a journal of 6. The first closes 0 to 3
    // for the command, the second closes 3 to 5 for the observer, and 5 to 6 is added after the
    // loop for the command. An observer that wrote nothing has two marks at the same position and
    // gives no part.
    for (const Segment& segment : marked ? segments_ : std::vector<Segment>{}) {
        if (segment.from > from)
            parts.push_back({writer < 0 ? std::string() : ShortName(observerKeys_[writer]), from,
                             segment.from});
        from = std::max(from, segment.from);
        writer = segment.writer;
    }
    parts.push_back(
        {writer < 0 ? std::string() : ShortName(observerKeys_[writer]), from, journal.Size()});
    return parts;
}

// Call it directly after the manager has worked, since it reads the manager's last journal and
// last error. The mark must come from before that call.
void Session::ReportStep(bool ok, const Mark& before, bool reload) {
    if (!ok) {
        tee_ << "  failed: " << U8(manager_.LastError()) << "\n";
    } else if (PrintChanges(tee_, manager_.LastJournal(), JournalParts(), colour_) == 0) {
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
        // The view keeps a running total, so the refreshes of this step are the difference from
        // the mark.
        int refreshes = view_->UpdateCount() - before.viewRefreshes;
        if (!heard.empty() || refreshes > 0) {
            std::string text = (heard.empty() ? "nothing" : heard) + " forwarded" +
                               (refreshes > 0 ? ", display refreshed" : "");
            if (verbose_) tee_ << "  view: " << text << "\n";
            if (record_) record_->View(text);
        }
    }
    const auto& shown = host::DialogService::Get().Shown();
    for (size_t i = before.boxes; i < shown.size(); ++i) {
        const char* how = "default";
        // Given answers are used up first. With one pending and two boxes shown, the first is
        // "given" and the second "answered" in an interactive session, or "default" in a script.
        if (pendingAnswers_ > 0) {
            --pendingAnswers_;
            how = "given";
        } else if (interactive_) {
            how = "answered";
        }
        PrintBox(tee_, shown[i], how);
        ++tally_.boxes;
        if (record_) record_->Box(shown[i], how);
    }
    const std::wstring remembered = RememberedAnswer(project_.id);
    // The note appears only when the step changed the remembered answer, not again after each
    // later command.
    if (remembered != before.remembered && !remembered.empty())
        tee_ << "  (the answer " << (remembered == L"是" ? "yes" : "no")
             << " is remembered for the project: the question is not asked again)\n";
}

void Session::RunCommand(frond::commkit::CommandBase* command) {
    // The mark has to be taken before Execute, or the boxes and view events of this command would
    // count as old ones.
    Mark mark = Here();
    ++tally_.commands;
    bool ok = manager_.Execute(command);
    ReportStep(ok, mark, ok && manager_.LastReloadRequested());
}

void Session::Undo() {
    // With nothing to undo, no step reaches the manager and neither the tally nor the last journal
    // is touched.
    if (manager_.GetCount() == 0) {
        tee_ << "  nothing to undo\n";
        return;
    }
    Mark mark = Here();
    ++tally_.undos;
    bool ok = manager_.UndoLast();
    ReportStep(ok, mark);
}

void Session::Redo() {
    if (manager_.RedoCount() == 0) {
        tee_ << "  nothing to redo\n";
        return;
    }
    Mark mark = Here();
    ++tally_.redos;
    bool ok = manager_.RedoLast();
    ReportStep(ok, mark);
}

std::string Session::Summary() const {
    const double seconds =
        began_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()
               : 0.0;
    char time[32];
    // Below ten seconds two decimals are shown, as in "0.41 s", and from ten on one, as in "12.3
    // s". The choice is made on the unrounded value.
    std::snprintf(time, sizeof time, seconds < 10 ? "%.2f s" : "%.1f s", seconds);
    return "session: " + Counted(tally_.steps, "step", "steps") + " run, " +
           Counted(tally_.commands, "command", "commands") + ", " +
           Counted(tally_.undos, "undo", "undos") + ", " + Counted(tally_.redos, "redo", "redos") +
           ", " + Counted(tally_.passed, "expectation", "expectations") + " passed, " +
           std::to_string(tally_.failed) + " failed, " +
           Counted(tally_.boxes, "message box", "message boxes") + ", in " + time;
}

}  // namespace vxhost
