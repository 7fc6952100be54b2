// Editing sessions: steps read line by line and run through the host's command manager with
// the plug-in's observers attached; each step prints what it changed.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "frond/exception.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_notify.h"
#include "frond/command_proxy.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "frond/modify_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "standin/host_command_manager.h"
#include "os/message_box.h"
#include "solvane/display.h"
#include "standin/dialog_service.h"
#include "solvane/object.h"
#include "solvane/logger.h"
#include "solvane/bundle.h"
#include "solvane/plugin.h"
#include "frond/share_ptr.h"
#include "standin/log_journal.h"
#include "standin/service_registry.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "solvane/workbench.h"
#include "domain/editor_parts.h"
#include "standin/workbench.h"
#include "vxhost/record.h"
#include "vxhost/report.h"

namespace vxhost {

class LineSource;
class Progress;
class StepCheck;

// Asks a running session to stop before its next step; safe to call from a signal handler
// (Ctrl-C while a step runs, the terminal closed). A script stops with status 128 + signal, an
// interactive session goes back to its prompt.
void RequestStop(int signal);
// The signal that asked for a stop and was not yet heard, 0 when none.
int StopRequested();
class Saving;

// The plug-in's exported factory, as dlsym finds it (or linked in directly).
using CreateObjectFn = sof::framework::IObject* (*)(const wchar_t*);

// A step that cannot run as written: unknown verb or node, wrong arguments.
class SessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An expectation that does not hold.
class ExpectationFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits a line into words. Blanks separate words; "..." quotes one (\" and \\ inside); a #
// at the start of a word starts a comment up to the end of the line. SessionError for an
// unterminated quote.
std::vector<std::string> SplitWords(const std::string& line);

// One step: the verb and its arguments, and the line it came from.
struct Step {
    int line = 0;
    std::vector<std::string> words;
    const std::string& Verb() const { return words.front(); }
    size_t ArgCount() const { return words.size() - 1; }
    const std::string& Arg(size_t i) const { return words.at(i + 1); }
};

class Session;

// A verb of the session language: one entry of the verb table.
struct Verb {
    const char* name;
    const char* args;  // usage of the arguments
    const char* help;  // one line
    int minArgs;
    int maxArgs;  // -1: no limit
    void (*run)(Session& session, const Step& step);
};

// The verb table, in the order help lists it.
const std::vector<Verb>& Verbs();
const Verb* FindVerb(const std::string& name);

// Passes what is written on to another stream buffer and, while capturing, keeps a copy.
class TeeBuffer : public std::streambuf {
public:
    explicit TeeBuffer(std::streambuf* to) : to_(to) {}
    void Capture(std::string* copy) { copy_ = copy; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
    std::string* copy_ = nullptr;
};

class Session {
public:
    // Creates the plug-in's observers by key, gives each the project id ("工程ID") and attaches
    // them to the session's command manager.
    Session(host::HostProject& project, CreateObjectFn create, std::ostream& out,
            std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The registration keys of the attached observers, in attachment order.
    const std::vector<std::string>& Observers() const { return observerKeys_; }
    // The attached observers themselves and the command id each one hears ("": every command),
    // in the same order (instruments that time them put stand-ins in their places).
    const std::vector<sof::framework::IObject*>& ObserverObjects() const { return observers_; }
    const std::vector<std::wstring>& ObserverFilters() const { return observerFilters_; }

    // Reads the whole session file and checks every step (UTF-8, verbs, arguments, numbers,
    // kinds, node ids) before the first one runs: 2 at a fault, nothing run. Then runs every
    // line: 0 when all steps ran, 1 at the first expectation that fails, 2 at the first step that
    // cannot run (the message goes to err, naming name and line), 128 + signal when asked to
    // stop. A section comment ("# 1. ...") is echoed as a heading, a step with its line number.
    int RunScript(std::istream& in, const std::string& name);
    // Reads steps from the source until its end or "quit": each line is checked as it comes,
    // each error is reported and the session goes on; message boxes without a given answer are
    // asked through the source. Answers 1 when an expectation failed, else 0.
    int RunInteractive(LineSource& source);
    // The same with plain lines from a stream, with the prompts on out when told to (a person
    // types them) and none otherwise.
    int RunInteractive(std::istream& in, bool prompts = false);
    // Runs one line (comments and blank lines do nothing). SessionError, ExpectationFailed.
    void RunLine(const std::string& line, int lineNumber);

    // Colours the change lines (for a terminal).
    void SetColour(bool on) { colour_ = on; }
    // Also prints what the consumption-item view heard after each command.
    void SetVerbose(bool on) { verbose_ = on; }
    // "session: 12 steps run, 8 commands, 2 undos, 0 redos, 5 expectations passed, 0 failed,
    // 1 message box, in 0.41 s": what ran since the first run began.
    std::string Summary() const;
    int StepsRun() const { return tally_.steps; }
    // From now on each step also goes into the record (null: none).
    void SetRecord(SessionRecord* record) { record_ = record; }
    // A progress that hears how many lines of a script ran, of total (0: unknown).
    void SetProgress(Progress* progress, std::uint64_t totalLines);
    // Where save writes, and what is asked when an interactive session ends (null: no saving).
    void SetSaving(Saving* saving) { saving_ = saving; }
    Saving* GetSaving() const { return saving_; }

    // For the verbs.
    host::HostProject& Project() { return project_; }
    host::HostCommandManager& Manager() { return manager_; }
    std::ostream& Out() { return tee_; }
    bool Interactive() const { return interactive_; }
    void Stop() { stopped_ = true; }
    // Made by the plug-in's factory; null when it has no such class.
    sof::framework::IObject* Create(const wchar_t* key) { return create_ ? create_(key) : nullptr; }
    // The node that argument i names; SessionError when there is none.
    host::HostNode* NodeArg(const Step& step, size_t i) const;
    // Runs a top-level command (taking it) and prints its changes, or its error when it was
    // abandoned, then the message boxes it showed.
    void RunCommand(frond::commkit::CommandBase* command);
    void Undo();
    void Redo();
    // The answer for the next message box.
    void QueueAnswer(int answer);
    // What expect and prop found and did, for the record.
    void NoteExpectation(RecordedExpectation expectation);
    void NoteProperty(RecordedProperty property);
    // From the markers around each observer: observer i (-1: none, the command) writes from now
    // on into the running command's journal.
    void MarkWriter(int observer);

private:
    struct StepResult {
        StepOutcome outcome;
        std::string message;
    };
    // The checks before a step runs: the line is UTF-8 and the step as the checker wants it;
    // SessionError otherwise.
    void CheckLine(const std::string& line, int lineNumber, StepCheck& check);
    void BeginRun();
    // The parts of the last command's journal by writer.
    std::vector<JournalPart> JournalParts() const;
    // Runs a step that has words, into the record when there is one.
    StepResult RunStep(const std::string& line, int lineNumber);
    void RecordUnreadable(int lineNumber, const std::string& line, const std::string& message);
    // Where a step starts: what was shown and heard so far.
    struct Mark {
        size_t boxes;
        size_t viewEvents;
        int viewRefreshes;
        std::wstring remembered;  // the owner-supplied answer the library keeps for the project
    };
    Mark Here() const;
    void ReportStep(bool ok, const Mark& before, bool reload = false);
    int AskAtTerminal(const host::ShownBox& box);
    void OpenView();

    host::HostProject& project_;
    CreateObjectFn create_;
    TeeBuffer teeBuffer_;
    std::ostream tee_;  // out, and into the record while a step runs
    std::ostream& err_;
    host::HostCommandManager manager_;
    std::vector<sof::framework::IObject*> observers_;
    std::vector<std::string> observerKeys_;
    std::vector<std::wstring> observerFilters_;
    // The consumption-item editor the view observer serves: a part on the workbench's page.
    host::MultiPartEditor* editor_ = nullptr;
    host::WastPartView* view_ = nullptr;
    size_t pendingAnswers_ = 0;
    bool interactive_ = false;
    bool stopped_ = false;
    bool colour_ = false;
    bool verbose_ = false;
    bool prompts_ = true;
    // Observers and the markers attached before and after each; the journal parts they marked.
    std::vector<std::unique_ptr<frond::commkit::CommandCompleteNotify>> markers_;
    struct Segment {
        int writer;
        size_t from;
    };
    std::vector<Segment> segments_;
    unsigned long segmentsJournal_ = 0;
    struct Tally {
        int steps = 0, commands = 0, undos = 0, redos = 0, passed = 0, failed = 0, boxes = 0;
    } tally_;
    bool expectStep_ = false;  // the step running now is an expectation
    bool began_ = false;
    std::chrono::steady_clock::time_point start_;
    LineSource* terminal_ = nullptr;
    SessionRecord* record_ = nullptr;
    Progress* progress_ = nullptr;
    Saving* saving_ = nullptr;
    std::uint64_t totalLines_ = 0;
    std::string captured_;
};

}  // namespace vxhost
