// The command manager: runs, keeps, undoes and redoes commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frond/command_base.h"
#include "frond/command_notify.h"

namespace frond::commkit {

// Runs, keeps and owns commands; undoes and redoes the newest. A command handed to Execute
// belongs to the manager from then on, whatever the run does.
class HOST_API CommandManager {
public:
    // The stream is kept (not owned); depth caps the undo list (oldest dropped), -1: no cap.
    explicit CommandManager(IStorageStream* stream = nullptr, int depth = -1);
    virtual ~CommandManager();
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    // Runs the command: kept (undo list, redo list cleared) or destroyed after the run. With
    // notify, attached observers hear Pre and Execute completion. An exception destroys the
    // command and propagates.
    bool Execute(CommandBase* command, bool keep = true, bool notify = false);
    // Undoes the newest command; it goes to the redo list (true) or is destroyed.
    bool UndoLast(bool keepForRedo = true);
    // Redoes the newest undone command; it goes back to the undo list (true) or is destroyed.
    bool RedoLast(bool keep = true);
    // The undo list's size.
    int GetCount() const { return static_cast<int>(undo_.size()); }
    // Entry i of the undo list, oldest first; null out of range.
    CommandBase* GetAt(int index) const;
    // The newest command of the undo list, or null.
    CommandBase* GetLastCommand() const { return undo_.empty() ? nullptr : undo_.back().get(); }
    // Destroys every kept and undone command.
    void Clear();

    // "" means every command, otherwise only that id.
    void AttachNotify(CommandCompleteNotify* observer, const wchar_t* idFilter = L"");
    void DetachNotify(CommandCompleteNotify* observer);
    // The stream and depth the manager was built with.
    IStorageStream* GetStorageStream() const { return stream_; }
    int GetDepth() const { return depth_; }

protected:
    enum class Event { Pre, Execute, Undo, Redo };
    void Notify(Event event, CommandBase* command);
    static void SetUndone(CommandBase* c, bool undone) { c->m_bUndone = undone; }
    std::vector<std::unique_ptr<CommandBase>> undo_;
    std::vector<std::unique_ptr<CommandBase>> redo_;

private:
    // Appends the command; answers the oldest one the depth cap took out (empty when none).
    std::shared_ptr<std::unique_ptr<CommandBase>> KeepForUndo(std::unique_ptr<CommandBase> command);
    // Hands the open change journal, if any, what gives the lists back on a rollback.
    template <typename F>
    void OnRollback(F&& restore);
    IStorageStream* stream_;
    int depth_;
    // Expires with the manager, so that a rollback leaves a manager that is gone alone.
    std::shared_ptr<int> alive_;
    struct Observer {
        CommandCompleteNotify* notify;
        std::wstring filter;
    };
    std::vector<Observer> observers_;
};

}  // namespace frond::commkit
