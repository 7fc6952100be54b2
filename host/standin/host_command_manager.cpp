/*
 * Runs top-level commands so that each one either completes or is taken back. Execute, UndoLast
 * and RedoLast pass their work, observer calls included, to Journaled, which starts a fresh
 * journal, turns exceptions into a false result and rolls back. The three touch the undo and redo
 * lists only after a successful step, so a failed undo or redo leaves its command where it was.
 */
#include "standin/host_command_manager.h"

#include <memory>

#include "frond/exception.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "standin/journal.h"

namespace host {

namespace {

thread_local frond::commkit::CommandBase* t_running = nullptr;

// Marks the command as the running top-level one for its scope.
class RunningScope {
public:
    // The outer command is kept, so that when one run starts inside another, RunningTopLevel names
    // the outer command again once the inner scope ends.
    explicit RunningScope(frond::commkit::CommandBase* command) : previous_(t_running) {
        t_running = command;
    }
    ~RunningScope() { t_running = previous_; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    frond::commkit::CommandBase* previous_;
};

}  // namespace

frond::commkit::CommandBase* HostCommandManager::RunningTopLevel() {
    return t_running;
}

template <typename F>
bool HostCommandManager::Journaled(frond::commkit::CommandBase* command, F&& step) {
    journal_ = Journal();
    lastError_.clear();
    JournalScope scope(journal_);
    RunningScope running(command);
    try {
        step();
        journal_.ReleaseRollback();
        return true;
    } catch (const frond::Exception& e) {
        lastError_ = e.GetMessage();
    } catch (const std::exception& e) {
        lastError_ = FromUtf8(e.what());
    }
    // Both scopes are still alive here, so RunningTopLevel keeps answering this command during the
    // rollback.
    journal_.Rollback();
    return false;
}

bool HostCommandManager::Execute(frond::commkit::CommandBase* command) {
    if (!command) return false;
    // Ownership starts before the run: a command that fails or does not allow undo is destroyed on
    // return.
    std::unique_ptr<frond::commkit::CommandBase> owned(command);
    reload_ = false;
    bool ok = Journaled(command, [&] {
        Notify(Event::Pre, command);
        SetUndone(command, false);
        command->ExecuteCommand();
        Notify(Event::Execute, command);
    });
    if (!ok) return false;
    reload_ = command->DataReLoad();
    if (command->AllowUndo()) {
        undo_.push_back(std::move(owned));
        redo_.clear();
    }
    return true;
}

bool HostCommandManager::UndoLast() {
    if (undo_.empty()) return false;
    frond::commkit::CommandBase* command = undo_.back().get();
    bool ok = Journaled(command, [&] {
        command->ExecuteUndo();
        SetUndone(command, true);
        Notify(Event::Undo, command);
    });
    if (!ok) {
        // The step may have marked the command undone before an observer threw. The command stays
        // on the undo list, so the mark is set back to match.
        SetUndone(command, false);
        return false;
    }
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return true;
}

bool HostCommandManager::RedoLast() {
    if (redo_.empty()) return false;
    frond::commkit::CommandBase* command = redo_.back().get();
    bool ok = Journaled(command, [&] {
        command->ExecuteRedo();
        SetUndone(command, false);
        Notify(Event::Redo, command);
    });
    if (!ok) {
        SetUndone(command, true);
        return false;
    }
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return true;
}

}  // namespace host
