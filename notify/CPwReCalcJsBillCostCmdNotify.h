// The settlement recalculation notify: after each command on a settlement project it unlocks
// ("解锁重算" 1) the locked settlement bills whose cost the command changed, through nested
// commands that follow the command's undo and redo.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NotifyFrame.h"
#include "command_repairs.h"
#include "node_table.h"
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
        // The same presence and value (a NaN the same as itself).
        bool operator==(const UnlockField& o) const;
    };

    // The manager that ran the nested commands of a command, or null (tests only).
    frond::commkit::CommandManager* TEST_NestedManager(frond::commkit::CommandBase* cmd) const;
    int TEST_NestedManagerCount() const { return m_repairs.TEST_Count(); }

protected:
    // Re-reads whether the project is a settlement project.
    void OnProjectIdSet() override;

private:
    using Node = frond::parallel::IParallelNode;

    bool Guard() const { return NoProject() || !m_bJsPrj; }
    void TakeSnapshot();
    // The snapshot of these bills only.
    void TakeSnapshotOf(const std::vector<Node*>& bills);
    // Keeps a locked bill's hash and its cost children with their fingerprints.
    void KeepBill(Node* bill, const std::vector<Node*>& costChildren);
    void Compare(frond::commkit::CommandBase* cmd);
    // The locked settlement bills to compare after cmd, in the scan's order: every one, or, after
    // a command whose writes are known (whose snapshot held only the bills its writes could
    // reach), the ones whose comparison what it wrote can change: the others compare unchanged.
    CVxList<Node*> BillsToCompare(frond::commkit::CommandBase* cmd);
    // After a command that only added a node: the locked settlement bills above it, outermost
    // first, kept as they are without the new node and what is below it (nothing else of them
    // changed).
    std::vector<Node*> BillsAboveNew(Node* added);
    // Whether a cost child changed or went away, and whether every changed one is
    // owner-supplied-related.
    void CompareChildren(Node* bill, bool& changed, bool& allOwnerSupplied);
    // The rules: each unlocks through a repair kept for cmd.
    void AddedItemRule(frond::commkit::CommandBase* cmd);
    void RemovedItemsRule(frond::commkit::CommandBase* cmd, const CStringW& id);
    void DeletedDetailRule(frond::commkit::CommandBase* cmd);
    void DecideForNode(Node* node, frond::commkit::CommandBase* cmd);
    void AskOwnerSupplied(Node* bill, frond::commkit::CommandBase* cmd);
    void Unlock(Node* bill, frond::commkit::CommandBase* cmd);

    // What the snapshot keeps of a cost child of a locked bill.
    struct Kept {
        Node* node = nullptr;
        long fingerprint = 0;
        bool ownerSupplied = false;
    };
    // What the snapshot keeps of a node: first among the bill's own cost children (at index, the
    // usual place, else anywhere), then among every bill's; null when it kept nothing of it.
    const Kept* KeptOf(Node* node, const std::vector<Kept>* own, size_t index);

    bool m_bJsPrj = false;
    vxpw::CommandRepairs m_repairs;
    // Snapshot before the command.
    std::unordered_map<Node*, unsigned long> m_billHashes;
    std::unordered_set<Node*> m_bidLockedBills;
    // The cost children of each locked settlement bill with their fingerprints, in the order
    // the bill lists them (so that one that is no longer under the bill after the command counts
    // as changed), and an index of all of them, made when a node is not found with its own bill.
    std::unordered_map<Node*, std::vector<Kept>> m_costChildren;
    vxpw::NodeTable<const Kept*> m_keptIndex;
    bool m_keptIndexed = false;
    // The command the snapshot was taken before (null: none, or one that takes none), and, when
    // it held only the bills that command could reach, the nodes it could write.
    frond::commkit::CommandBase* m_snapshotBefore = nullptr;
    bool m_reachOnly = false;
    // Whether that command only adds a node: nothing was kept before it.
    bool m_newNodeOnly = false;
    std::vector<Node*> m_reach;
    // Whether what it can write changes what the nodes below those read.
    bool m_reachBelow = true;
    // The command heard executed last, until it is undone.
    frond::commkit::CommandBase* m_lastExecuted = nullptr;
    // The unlock field of every bill the snapshot saw before the command: an unlock of a bill whose
    // field the command wrote leaves that field to the command's undo.
    std::unordered_map<Node*, UnlockField> m_unlocksBefore;
};
