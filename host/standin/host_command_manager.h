// The application's top-level command manager.
#pragma once

#include <string>

#include "frond/command_manager.h"
#include "standin/journal.h"

namespace host {

// Runs every command inside a change journal and tells the attached observers; a command that
// throws is rolled back, dropped and its message kept. The nested-manager operations of its base
// (which skip the journal and the observers) are not reachable from outside. A command handed to
// Execute belongs to the manager from then on.
class HOST_API HostCommandManager : private frond::commkit::CommandManager {
public:
    // Runs a top-level command; false when it was abandoned (see LastError). Kept for undo when
    // the command allows it.
    bool Execute(frond::commkit::CommandBase* command);
    // Undoes the newest kept command (it goes to the redo list); false when there is none or the
    // undo was abandoned.
    bool UndoLast();
    // Redoes the newest undone command (it goes back to the undo list); false when there is none
    // or the redo was abandoned.
    bool RedoLast();

    using CommandManager::AttachNotify;
    using CommandManager::Clear;
    using CommandManager::DetachNotify;
    using CommandManager::GetAt;
    using CommandManager::GetCount;
    using CommandManager::GetLastCommand;
    // The redo list's size.
    int RedoCount() const { return static_cast<int>(redo_.size()); }

    // Changes of the last Execute, UndoLast or RedoLast.
    const Journal& LastJournal() const { return journal_; }
    // The message of the last abandoned run, "" after a successful one.
    const std::wstring& LastError() const { return lastError_; }
    // Whether the last executed command asked the views to reload.
    bool LastReloadRequested() const { return reload_; }

    // The command a top-level manager is executing, undoing or redoing now, or null; nested
    // commands it runs are not it.
    static frond::commkit::CommandBase* RunningTopLevel();

private:
    template <typename F>
    bool Journaled(frond::commkit::CommandBase* command, F&& step);
    Journal journal_;
    std::wstring lastError_;
    bool reload_ = false;
};

}  // namespace host
