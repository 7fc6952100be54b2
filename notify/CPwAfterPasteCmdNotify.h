// The after-paste notify: right after the host's paste or cover paste it repairs, in a fixed
// order of steps, what the pasted nodes brought from where they were copied: settlement fields,
// standard marks of the bid stages, industry settlement prices, the frame-batch reset of bill
// items, edition bill codes, item codes, speciality ratios, full codes, the industry-batch amount
// of bill items, demolition materials, norm and split costs.
//
// The pasted nodes are repaired directly: the paste's own undo and redo give them back as the
// repairs left them. What a repair changes outside them (the paste target's scheme hashes, the
// items that pasted proxies stand for, the nodes behind batch proxies, a cover-paste target
// taken out of its parent, the batch values of a cover-paste target) runs as nested commands kept
// per paste, undone when the paste is undone and redone when it is redone, so that undo gives
// the project back exactly. The batch values of a bill the paste made live in the value table
// that the paste enrolled for it, withdrawn by the paste's undo and enrolled again by its redo.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NotifyFrame.h"
#include "command_repairs.h"
#include "domain/batch_model.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/list.h"
#include "frond/node.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "frond/tree.h"

class CPwAfterPasteCmdNotify : public vxpw::CPwCmdNotifyBase {
public:
    using Node = frond::parallel::IParallelNode;
    using NodeList = CVxList<frond::parallel::IParallelNode*>;

    CPwAfterPasteCmdNotify();
    ~CPwAfterPasteCmdNotify() override;

    // Repairs the nodes of a paste ("qty.cmd.paste", recognised by class) or a cover paste
    // ("solvane.pw.itemLayercmd.coverpaste"); other commands are ignored.
    void CommandExecuteComplate(frond::commkit::CommandBase* cmd) override;
    // Takes back, newest first, what the repairs of that paste changed outside the pasted nodes.
    void CommandUndoComplate(frond::commkit::CommandBase* cmd) override;
    // Does it again, oldest first.
    void CommandRedoComplate(frond::commkit::CommandBase* cmd) override;

    // The manager holding a paste's changes outside the pasted nodes, or null (tests
    // only).
    frond::commkit::CommandManager* TEST_NestedManager(frond::commkit::CommandBase* cmd) const;
    // Whether the last paste repaired ran as an undo (the batch steps skip such a paste); false
    // before the first (tests only).
    bool TEST_LastPasteWasUndo() const { return m_bLastPasteWasUndo; }

private:
    // The bills' full codes by text, counted once per edition-code repair and kept up to date as
    // it writes them.
    struct FullCodeIndex {
        std::unordered_map<CStringW, int> counts;
        std::unordered_map<Node*, CStringW> codeOf;
        void Move(Node* bill, const CStringW& code);
        bool UsedByOther(const CStringW& code, Node* bill) const;
    };
    // One walk over several subtrees that visits each node once: a node met again (and so
    // everything below it) is not visited again. The host's enumerator stops below accepted
    // nodes, so the filter accepts exactly the nodes already seen and collects the wanted ones.
    struct OnceWalk {
        common::filter::FilterFunc wanted;
        std::unordered_set<Node*> seen;
        std::vector<Node*> found;
        static bool Visit(Node* node, void* p);
        // The wanted nodes under root that no earlier walk met, in pre-order.
        std::vector<Node*> Below(Node* root);
    };
    // One run of the repairs over one paste.
    struct Run {
        frond::commkit::CommandBase* command = nullptr;
        // A plain paste: every node on its list is new. A cover paste lists its targets too.
        bool plainPaste = false;
        // Not run as an undo: the batch steps apply.
        bool notUndo = false;
        std::unordered_set<Node*> pasted;
        // The nodes the paste made, found before any repair: every pasted node of a plain
        // paste; of a cover paste those its parent, pasted too, holds. A target below another
        // target is not among them: the other's cover took it out of its parent.
        std::unordered_set<Node*> created;
        std::optional<bool> clipboardSettleValues;
        std::unique_ptr<FullCodeIndex> fullCodes;
    };

    // The steps, in the order of CommandExecuteComplate.
    void RepairSettleFields(NodeList& list);
    void RepairBidStandard(NodeList& list);
    void CopyHyJsFields(NodeList& list);
    void ResetFrameBatchBills(NodeList& list);
    bool RepairEditionBillCodes(NodeList& list);
    void ClearItemCodes(NodeList& list);
    void ResetSpeItemValue(NodeList& list);
    void RebuildPastedFullCodes(NodeList& list, bool codesDone);
    void SetHyPcBillAmount(NodeList& list);
    void MarkDemolitionMaterials(NodeList& list);
    void RecalcRationCost(NodeList& list);
    void RecalcSplitCost(NodeList& list);

    // Pieces of the steps.
    void ResetSettleFlag(Node* node);
    void InitSettleValues(Node* node);
    void CopySettleValues(Node* node);
    bool ClipboardHasSettleValues();
    void ClearStandardMark(Node* node);
    void RemoveUnlistedStandardProxy(Node* proxy, Node* parent, bool newBillRules);
    void RecalcNorm(Node* norm, bool simplifiedTax);
    bool IsFullCodeUsed(const CStringW& code, Node* bill);
    CStringW GetItemSpeciality(Node* node);
    // Appends the ids of the project's sub-projects (the 770 nodes below its batch root), in
    // order; nothing without a batch root.
    void GetPcSubPrjIds(const wchar_t* projectId, CVxList<const wchar_t*>& ids);
    // Empties the bill's content and multi-formula through the host command
    // "pw.cmd.CQuantityItemModifyCmd", executed directly.
    void ResetQuantityItem(Node* bill);

    // Writes of the steps: straight into a pasted node, through a nested command elsewhere.
    bool IsPasted(Node* node) const;
    // A node the paste made (a cover paste's targets it did not).
    bool IsCreated(Node* node) const;
    void Write(Node* node, const CStringW& key, const ZjFrondEx::data::CObject& value);
    void RemoveFromParent(Node* node, Node* parent);
    void RebuildFullCode(ZjFrondEx::data::IParallelNodeEx* bill);
    void SetMaterialKind(ZjFrondEx::data::IParallelNodeEx* node, const CStringW& kind);
    void UpdateSplitCost(Node* node);
    // The bill's amount (eQuantityFieldType 6) for the sub-project in its value table.
    void SetBatchAmount(model::pc::IValueTable* table, Node* bill, const wchar_t* subPrjId,
                        const ZjFrondEx::data::CObject& value);
    // Runs a repair kept for the paste being repaired.
    void Repair(frond::commkit::CommandBase* repair);

    Run* m_pRun = nullptr;
    bool m_bLastPasteWasUndo = false;
    vxpw::CommandRepairs m_repairs;
};

// A split item: a consumption item (5) or equipment (13) with children whose split flag
// (eRcjFieldType 10) reads 1. The parameter is not used.
bool SplitItemFilter(frond::parallel::IParallelNode* node, void* param);
// The text of a tax method number ("一般计税" 0, "简易计税" 1), or null.
const wchar_t* GetTaxTypeText(int number);
