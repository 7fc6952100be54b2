// The repairs an observer makes after a command, kept per command so that the command's undo
// takes them back and its redo does them again. Each repair is a nested command on a manager of
// the observer's own, one manager per command it repaired after; the observer owns the managers
// and, through them, every repair. Internal to the library.
#pragma once

#include <memory>
#include <unordered_map>

#include "frond/command_base.h"
#include "frond/command_manager.h"

namespace vxpw {

class CommandRepairs {
public:
    CommandRepairs() = default;
    CommandRepairs(const CommandRepairs&) = delete;
    CommandRepairs& operator=(const CommandRepairs&) = delete;

    // Forgets what was kept for cmd, leaving what those repairs did as it is: a command run
    // again, or a new one at a freed command's address, starts with nothing kept.
    void Forget(frond::commkit::CommandBase* cmd);
    // Runs repair as a nested command kept for cmd; the manager is made at the first repair. The
    // repair belongs to the manager from then on; an exception from its run propagates.
    void Run(frond::commkit::CommandBase* cmd, frond::commkit::CommandBase* repair);
    // The manager that keeps cmd's repairs, made when there is none: for host routines that run
    // their nested commands on a manager they are handed.
    frond::commkit::CommandManager& ManagerFor(frond::commkit::CommandBase* cmd);
    // Keeps cmd's repairs only when there are some and the host keeps cmd for undo: a command
    // that is not kept is never undone, so what was repaired after it stays.
    void Settle(frond::commkit::CommandBase* cmd);
    // Takes back cmd's repairs, newest first; they stay kept for a redo of cmd.
    void UndoAll(frond::commkit::CommandBase* cmd);
    // Does cmd's undone repairs again, oldest first.
    void RedoAll(frond::commkit::CommandBase* cmd);

    // The manager that keeps cmd's repairs, or null: for an observer that looks at what it ran.
    frond::commkit::CommandManager* Kept(frond::commkit::CommandBase* cmd) const;

    // How many commands have repairs kept (tests only).
    int TEST_Count() const { return static_cast<int>(m_managers.size()); }

private:
    std::unordered_map<frond::commkit::CommandBase*,
                       std::unique_ptr<frond::commkit::CommandManager>>
        m_managers;
};

}  // namespace vxpw
