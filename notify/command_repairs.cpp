/*
 * Nested managers are stored under the command's address. While a command executes, an observer
 * calls Forget, then Run or ManagerFor, then Settle; UndoAll and RedoAll later replay what was
 * kept.
 */
#include "command_repairs.h"

namespace vxpw {

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;

void CommandRepairs::Forget(CommandBase* cmd) {
    m_managers.erase(cmd);
}

void CommandRepairs::Run(CommandBase* cmd, CommandBase* repair) {
    // Kept for undo, run without telling the observers: a repair is part of the command's run.
    ManagerFor(cmd).Execute(repair, true, false);
}

CommandManager& CommandRepairs::ManagerFor(CommandBase* cmd) {
    std::unique_ptr<CommandManager>& slot = m_managers[cmd];
    if (!slot) slot = std::make_unique<CommandManager>(nullptr, -1);
    return *slot;
}

void CommandRepairs::Settle(CommandBase* cmd) {
    auto it = m_managers.find(cmd);
    if (it == m_managers.end()) return;
    // ManagerFor can leave a manager on which nothing ran; it is dropped here as well.
    if (it->second->GetCount() == 0 || !cmd || !cmd->AllowUndo()) m_managers.erase(it);
}

void CommandRepairs::UndoAll(CommandBase* cmd) {
    CommandManager* manager = Kept(cmd);
    if (!manager) return;
    while (manager->GetLastCommand()) manager->UndoLast(true);
}

void CommandRepairs::RedoAll(CommandBase* cmd) {
    CommandManager* manager = Kept(cmd);
    if (!manager) return;
    // The call does the work; its false result ends the loop.
    while (manager->RedoLast(true)) {
    }
}

// Looks up without inserting, so undoing a command without repairs adds no entry.
CommandManager* CommandRepairs::Kept(CommandBase* cmd) const {
    auto it = m_managers.find(cmd);
    return it == m_managers.end() ? nullptr : it->second.get();
}

}  // namespace vxpw
