// The settlement recalculation notify: after each command on a settlement project it unlocks
// ("解锁重算" 1) the locked settlement bills whose cost the command changed, through nested
// commands that follow the command's undo and redo.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NotifyFrame.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/object.h"

class CPwReCalcJsBillCostCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    CPwReCalcJsBillCostCmdNotify();
    ~CPwReCalcJsBillCostCmdNotify() override;

    // Marks the changed locked settlement bills for recalculation.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Undoes the unlocks the command caused, newest first.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // Redoes the unlocks that the undo took back, so a redone change is recalculated again.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;
    // Takes the snapshot of the locked settlement bills and their cost children.
    void CommandPreComplate(frond::commkit::CommandBase* cmd) override;

    // A bill's unlock field ("解锁重算") at one moment: whether it was there, and its value.
    struct UnlockField {
        bool had = false;
        ZjFrondEx::data::CObject value;
        bool operator==(const UnlockField& o) const {
            return had == o.had && (!had || value == o.value);
        }
    };

    // The manager that ran the nested commands of a command, or null (diagnostics and tests).
    frond::commkit::CommandManager* NestedManager(frond::commkit::CommandBase* cmd) const;
    int NestedManagerCount() const { return static_cast<int>(m_nestedManagers.size()); }

protected:
    // Re-reads whether the project is a settlement project.
    void OnProjectIdSet() override;

private:
    using Node = frond::parallel::IParallelNode;
    using Manager = frond::commkit::CommandManager;

    bool Guard() const { return NoProject() || !m_bJsPrj; }
    void Compare(Manager* manager);
    // Whether a cost child changed or went away, and whether every changed one is
    // owner-supplied-related.
    void CompareChildren(Node* bill, bool& changed, bool& allOwnerSupplied);
    void AddedItemRule(frond::commkit::CommandBase* cmd, Manager* manager);
    void RemovedItemsRule(frond::commkit::CommandBase* cmd, const CStringW& id, Manager* manager);
    void DeletedDetailRule(frond::commkit::CommandBase* cmd, Manager* manager);
    void DecideForNode(Node* node, Manager* manager);
    void AskOwnerSupplied(Node* bill, Manager* manager);
    void Unlock(Node* bill, Manager* manager);
    long Snapshot(Node* node) const;

    bool m_bJsPrj = false;
    std::unordered_map<frond::commkit::CommandBase*, std::unique_ptr<Manager>> m_nestedManagers;
    // Snapshot before the command.
    std::unordered_map<Node*, unsigned long> m_billHashes;
    std::unordered_set<Node*> m_bidLockedBills;
    std::unordered_map<Node*, long> m_fingerprints;
    std::unordered_set<Node*> m_ownerSuppliedBefore;
    // The cost children of each locked settlement bill, so that one that is no longer under the
    // bill after the command counts as changed.
    std::unordered_map<Node*, std::vector<Node*>> m_costChildren;
    // The unlock field of every bill before the command: an unlock of a bill whose field the
    // command wrote leaves that field to the command's undo.
    std::unordered_map<Node*, UnlockField> m_unlocksBefore;
};
