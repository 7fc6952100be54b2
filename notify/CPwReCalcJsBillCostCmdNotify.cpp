#include "CPwReCalcJsBillCostCmdNotify.h"

#include <utility>
#include <vector>

#include "../frame/object_creator.h"
#include "../frame/service_locator.h"
#include "os/message_box.h"
#include "solvane/display.h"
#include "frond/enums.h"
#include "domain/delete_detail_cmd.h"
#include "domain/settlement.h"
#include "domain/pw_toolkits.h"
#include "frond/tree.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_proxy.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"
#include "frond/revise_event.h"
#include "services/project_items.h"
#include "../frame/node_types.h"
#include "../frame/fields.h"

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

VXPW_REGISTER_CLASS(CPwReCalcJsBillCostCmdNotify, L"solvane.ui.PwReCalcJsBillCostCmdNotify");

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using vxpw::FieldInt;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

constexpr const wchar_t* kUnlockKey = L"解锁重算";
constexpr const wchar_t* kOwnerSuppliedQuestion =
    L"甲供材料发生变化，是否重算结算综合单价。若甲供材未计入取费，请选择“否”；若甲供材计入了取费，"
    L"请选择“是”";

const CStringW& ResidueSpeciality() {
    static const CStringW text = ZjFrondEx::Enum::ePrjSpeType2Text(3);
    return text;
}

const CStringW& OwnerSuppliedText() {
    static const CStringW text = ZjFrondEx::Enum::eOfferType2Text(0);
    return text;
}

CRecalcJsBillCost* Settlement() {
    return CRecalcJsBillCost::GetInstance();
}

bool IsLockedJsBill(IParallelNode* node) {
    return node && node->GetType() == NodeType::Bill &&
           FieldInt(node, FieldKey(FieldNo::FixedUnitPrice)) == 1 &&
           ZjFrondEx::Enum::Text2EBillStatus(FieldText(node, FieldKey(FieldNo::BillStatus))) == 2 &&
           FieldInt(node, kUnlockKey) == 0;
}

bool IsOwnerSupplied(IParallelNode* node) {
    return FieldText(node, FieldKey(FieldNo::OfferType)) == OwnerSuppliedText();
}

bool IsSplitItem(IParallelNode* node) {
    return node->GetType() == NodeType::Wastage &&
           FieldInt(node, FieldKey(FieldNo::SplitFlag)) == 1;
}

unsigned long BillHash(IParallelNode* bill) {
    return CVxPwCommToolkit::Hash(FieldText(bill, FieldKey(FieldNo::Feature)));
}

// The consumption filter of the cost children: a consumption item outside the residue-clearing
// speciality, or a mix-proportion material.
bool IsCostWastage(IParallelNode* node) {
    if (node->GetType() != NodeType::Wastage || !dynamic_cast<model::quantity::IWastage*>(node))
        return false;
    return Settlement()->GetWastSpceArr(node) != ResidueSpeciality() ||
           Settlement()->IsPhbRcjMat(node);
}

bool IsCostType(IParallelNode* node) {
    int t = node->GetType();
    return t == NodeType::OtherCost || t == NodeType::Labour || t == NodeType::Material ||
           t == NodeType::Machine;
}

// One walk of a subtree that sorts the nodes into what the walk is after; the filter itself
// accepts nothing, so the host's enumerator descends everywhere and appends nothing.
struct CostChildren {
    std::vector<IParallelNode*> rations;
    std::vector<IParallelNode*> wastages;
    std::vector<IParallelNode*> others;

    static bool Sort(IParallelNode* node, void* p) {
        auto* self = static_cast<CostChildren*>(p);
        // A bill is no cost child (the walk still goes below it).
        if (node->GetType() == NodeType::Bill) return false;
        if (common::filter::CFilterFun::RationFilter(node, nullptr))
            self->rations.push_back(node);
        else if (IsCostWastage(node))
            self->wastages.push_back(node);
        else if (IsCostType(node))
            self->others.push_back(node);
        return false;
    }
};

// The cost children of a bill: its norm items, then its consumption items, then its nodes of
// types 10, 7, 8 and 9, each group in pre-order (as three filtered walks would give them).
std::vector<IParallelNode*> CollectCostChildren(IParallelNode* bill) {
    CostChildren sorted;
    CVxList<IParallelNode*> none;
    CDataTree::GetEnumerator(none, bill, &CostChildren::Sort, &sorted, true);
    std::vector<IParallelNode*> out = std::move(sorted.rations);
    out.insert(out.end(), sorted.wastages.begin(), sorted.wastages.end());
    out.insert(out.end(), sorted.others.begin(), sorted.others.end());
    return out;
}

IParallelNode* ItemRoot(const CStringW& projectId) {
    IProjectItemsMgrService* service = vxpw::GetProjectItemsMgrService();
    return service ? service->GetItemRoot(projectId) : nullptr;
}

using UnlockField = CPwReCalcJsBillCostCmdNotify::UnlockField;

UnlockField UnlockFieldOf(IParallelNode* bill) {
    UnlockField field;
    if (ZjFrondEx::data::CObject* value = bill->GetFieldValue(kUnlockKey)) {
        field.had = true;
        field.value = *value;
    }
    return field;
}

// The unlock: the host's modify command writing 1 into "解锁重算". The observers hear an undo or
// a redo after the command's own, which may give the field back itself: when the command that
// made the bill locked wrote the unlock field, its undo restores that field and this undo leaves
// it so; when the command's redo brings the unlock back with everything else it wrote, this redo
// leaves the field and keeps what it saved at the execution for its next undo.
class CUnlockCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CUnlockCmd(IParallelNode* bill, bool restoreOnUndo)
        : CModifyCmd(bill, ZjFrondEx::cmd::ModifyDataValue(1, L"1", kUnlockKey)),
          m_restoreOnUndo(restoreOnUndo) {}
    void ExecuteUndo() override {
        if (m_restoreOnUndo) CModifyCmd::ExecuteUndo();
    }
    void ExecuteRedo() override {
        UnlockField now = UnlockFieldOf(m_pNode);
        if (now.had && now.value == ZjFrondEx::data::CObject(1)) return;
        CModifyCmd::ExecuteRedo();
    }

private:
    bool m_restoreOnUndo;
};

// One walk of the project's item tree for the locked settlement bills, the bid-locked bills and
// the unlock field of every bill.
struct BillScan {
    CVxList<IParallelNode*>* locked = nullptr;
    std::unordered_set<IParallelNode*>* bidLocked = nullptr;
    std::unordered_map<IParallelNode*, UnlockField>* unlocks = nullptr;

    static bool Sort(IParallelNode* node, void* p) {
        auto* self = static_cast<BillScan*>(p);
        if (self->unlocks && node->GetType() == NodeType::Bill)
            self->unlocks->emplace(node, UnlockFieldOf(node));
        if (self->locked && IsLockedJsBill(node)) self->locked->Add(node);
        if (self->bidLocked && common::filter::CFilterFun::BidLockBillFilter(node, nullptr))
            self->bidLocked->insert(node);
        return false;
    }
};

void ScanProject(const CStringW& projectId, BillScan scan) {
    IParallelNode* root = ItemRoot(projectId);
    if (!root) return;
    CVxList<IParallelNode*> none;
    CDataTree::GetEnumerator(none, root, &BillScan::Sort, &scan, true);
}

bool IsAddedItemCommand(const CStringW& id) {
    return id == L"solvane.cmd.addselfdefinewastagecmd" || id == L"solvane.cmd.addwastcmdproxy";
}

bool IsDeleteCommand(const CStringW& id) {
    return id == L"qty.cmd.deletewstcmdproxy" || id == L"qty.cmd.compositedeletecmd";
}

bool IsClearCommand(const CStringW& id) {
    return id == L"qty.cmd.clearquantity" || id == L"qty.cmd.clearration" ||
           id == L"qty.cmd.clearmaterial" || id == L"qty.cmd.clearequipment";
}

constexpr const wchar_t* kDeleteDetailId = L"Cmd_DeleteDetailItemInfo";

void AppendDealt(bll::reviseAnalyse::IReviseEvent* event, std::vector<IParallelNode*>& out) {
    if (!event) return;
    if (CVxList<IParallelNode*>* list = event->GetDealNodeList())
        for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetAt(i));
}

}  // namespace

CPwReCalcJsBillCostCmdNotify::CPwReCalcJsBillCostCmdNotify() = default;

// The nested managers go with the observer, and with them the commands they keep.
CPwReCalcJsBillCostCmdNotify::~CPwReCalcJsBillCostCmdNotify() = default;

void CPwReCalcJsBillCostCmdNotify::OnProjectIdSet() {
    m_bJsPrj = Settlement()->IsJsPrj(m_strProjectId);
}

CommandManager* CPwReCalcJsBillCostCmdNotify::NestedManager(CommandBase* cmd) const {
    auto it = m_nestedManagers.find(cmd);
    return it == m_nestedManagers.end() ? nullptr : it->second.get();
}

long CPwReCalcJsBillCostCmdNotify::Snapshot(Node* node) const {
    auto it = m_fingerprints.find(node);
    return it == m_fingerprints.end() ? 0 : it->second;
}

void CPwReCalcJsBillCostCmdNotify::CommandPreComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    m_billHashes.clear();
    m_bidLockedBills.clear();
    m_fingerprints.clear();
    m_ownerSuppliedBefore.clear();
    m_costChildren.clear();
    m_unlocksBefore.clear();
    CStringW id = cmd->GetCommandId();
    if (IsAddedItemCommand(id) || id == L"qty.cmd.deletewstcmdproxy" || id == kDeleteDetailId) {
        ScanProject(m_strProjectId, {nullptr, nullptr, &m_unlocksBefore});
        return;
    }

    CVxList<IParallelNode*> locked;
    ScanProject(m_strProjectId, {&locked, &m_bidLockedBills, &m_unlocksBefore});
    for (int i = 0; i < locked.GetCount(); ++i) {
        IParallelNode* bill = locked[i];
        if (!dynamic_cast<IParallelNodeEx*>(bill)) continue;
        std::vector<IParallelNode*>& children = m_costChildren[bill];
        for (IParallelNode* child : CollectCostChildren(bill)) {
            if (!child || !dynamic_cast<IParallelNodeEx*>(child)) continue;
            children.push_back(child);
            m_fingerprints[child] = Settlement()->GetWastFieldValStr(child);
            if (child->GetType() == NodeType::Wastage && IsOwnerSupplied(child))
                m_ownerSuppliedBefore.insert(child);
        }
        m_billHashes[bill] = BillHash(bill);
    }
}

void CPwReCalcJsBillCostCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    // A command seen again gets a fresh manager; the one it replaces is freed with what it kept.
    std::unique_ptr<Manager>& slot = m_nestedManagers[cmd];
    slot = std::make_unique<Manager>(nullptr, -1);
    Manager* manager = slot.get();

    CStringW id = cmd->GetCommandId();
    if (IsAddedItemCommand(id)) {
        AddedItemRule(cmd, manager);
    } else if (IsDeleteCommand(id) || IsClearCommand(id)) {
        RemovedItemsRule(cmd, id, manager);
    } else if (id == kDeleteDetailId) {
        DeletedDetailRule(cmd, manager);
    } else {
        Compare(manager);
    }
}

void CPwReCalcJsBillCostCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    Manager* manager = NestedManager(cmd);
    if (!manager) return;
    // Kept for a redo of the command.
    while (manager->GetLastCommand()) manager->UndoLast(true);
}

void CPwReCalcJsBillCostCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    Manager* manager = NestedManager(cmd);
    if (!manager) return;
    while (manager->RedoLast(true)) {
    }
}

void CPwReCalcJsBillCostCmdNotify::Compare(Manager* manager) {
    CVxList<IParallelNode*> locked;
    ScanProject(m_strProjectId, {&locked, nullptr});
    for (int i = 0; i < locked.GetCount(); ++i) {
        IParallelNode* bill = locked[i];
        if (!bill || m_bidLockedBills.count(bill) || bill->GetKind() != 1) continue;
        auto it = m_billHashes.find(bill);
        unsigned long before = it == m_billHashes.end() ? 0 : it->second;
        if (BillHash(bill) != before) {
            Unlock(bill, manager);
            continue;
        }
        bool changed = false;
        bool allOwnerSupplied = false;
        CompareChildren(bill, changed, allOwnerSupplied);
        if (!changed) continue;
        if (allOwnerSupplied)
            AskOwnerSupplied(bill, manager);
        else
            Unlock(bill, manager);
    }
}

void CPwReCalcJsBillCostCmdNotify::CompareChildren(Node* bill, bool& changed,
                                                   bool& allOwnerSupplied) {
    // First the children whose own fingerprint changed, and those that are no longer under the
    // bill (they still answer their fields and former parent while the command can be undone);
    // then the split items among them are judged by their parts: one whose changed or removed
    // part is counted by itself is not counted again.
    std::vector<IParallelNode*> candidates;
    std::unordered_set<IParallelNode*> changedSet;
    std::unordered_set<IParallelNode*> removedParents;
    auto counts = [](IParallelNode* child) {
        return child && dynamic_cast<IParallelNodeEx*>(child) && child->GetKind() == 1 &&
               !CPhbConfigToolKit::IsPhbRgOrJxType(child);
    };
    const std::vector<IParallelNode*> present = CollectCostChildren(bill);
    for (IParallelNode* child : present) {
        if (!counts(child)) continue;
        if (Settlement()->GetWastFieldValStr(child) == Snapshot(child)) continue;
        candidates.push_back(child);
        changedSet.insert(child);
    }
    auto before = m_costChildren.find(bill);
    if (before != m_costChildren.end()) {
        const std::unordered_set<IParallelNode*> stillThere(present.begin(), present.end());
        for (IParallelNode* child : before->second) {
            if (stillThere.count(child) || !counts(child)) continue;
            candidates.push_back(child);
            removedParents.insert(child->GetParent());
        }
    }
    int count = 0;
    int ownerSupplied = 0;
    for (IParallelNode* child : candidates) {
        if (IsSplitItem(child)) {
            bool partCounted = removedParents.count(child) > 0;
            for (int i = 0; i < child->GetChildCount() && !partCounted; ++i)
                partCounted = changedSet.count(child->GetChild(i)) > 0;
            if (partCounted) continue;
        }
        ++count;
        if (child->GetType() == NodeType::Wastage &&
            FieldInt(child, FieldKey(FieldNo::SplitFlag)) != 1 &&
            (m_ownerSuppliedBefore.count(child) ||
             (!m_fingerprints.count(child) && IsOwnerSupplied(child))))
            ++ownerSupplied;
    }
    changed = count > 0;
    allOwnerSupplied = changed && count == ownerSupplied;
}

void CPwReCalcJsBillCostCmdNotify::AddedItemRule(CommandBase* cmd, Manager* manager) {
    auto* command = dynamic_cast<ZjFrondEx::cmd::CommandBaseEx*>(cmd);
    IParallelNode* node = command ? command->GetFocusNode() : nullptr;
    if (!node) return;
    int t = node->GetType();
    if (t != NodeType::Wastage && t != NodeType::Ration && t != NodeType::OtherCost) return;
    DecideForNode(node, manager);
}

void CPwReCalcJsBillCostCmdNotify::DeletedDetailRule(CommandBase* cmd, Manager* manager) {
    auto* command = dynamic_cast<Cmd_DeleteDetailItemInfo*>(cmd);
    IParallelNode* node = command ? command->GetDelNode() : nullptr;
    if (node) DecideForNode(node, manager);
}

void CPwReCalcJsBillCostCmdNotify::RemovedItemsRule(CommandBase* cmd, const CStringW& id,
                                                    Manager* manager) {
    std::vector<IParallelNode*> dealt;
    if (IsDeleteCommand(id)) {
        auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(cmd);
        if (!event || !event->GetDealNodeList()) return;
        AppendDealt(event, dealt);
    } else {
        auto* proxy = dynamic_cast<CommandBaseProxyEx*>(cmd);
        CommandManager* nested = proxy ? proxy->GetSubCommandManager() : nullptr;
        if (!nested) return;
        for (int i = 0; i < nested->GetCount(); ++i)
            AppendDealt(dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(nested->GetAt(i)), dealt);
    }

    // Grouped by bill, the groups in the order of their first node.
    std::vector<std::pair<IParallelNode*, std::vector<IParallelNode*>>> groups;
    std::unordered_map<IParallelNode*, size_t> groupOf;
    for (IParallelNode* node : dealt) {
        if (!node) continue;
        int t = node->GetType();
        if (t != NodeType::Ration && t != NodeType::Wastage && t != NodeType::OtherCost) continue;
        IParallelNode* bill = Settlement()->GetParentByType(node, NodeType::Bill);
        if (!bill || !IsLockedJsBill(bill)) continue;
        auto [it, added] = groupOf.emplace(bill, groups.size());
        if (added) groups.push_back({bill, {}});
        groups[it->second].second.push_back(node);
    }

    for (auto& [bill, nodes] : groups) {
        size_t ownerSupplied = 0;
        size_t equipmentLike = 0;
        for (IParallelNode* node : nodes) {
            if (node->GetType() != NodeType::Wastage) continue;
            // Removed nodes still answer their fields while the command can be undone.
            auto* ex = dynamic_cast<IParallelNodeEx*>(node);
            bool equipment = ex && Settlement()->IsSbMatInJxDlSpec(ex);
            if (equipment) ++equipmentLike;
            if (ex && !equipment && IsOwnerSupplied(node)) ++ownerSupplied;
        }
        size_t c = nodes.size();
        if (c == 0) continue;
        if (ownerSupplied == c)
            AskOwnerSupplied(bill, manager);
        else if (equipmentLike == c)
            continue;
        else
            Unlock(bill, manager);
    }
}

void CPwReCalcJsBillCostCmdNotify::DecideForNode(Node* node, Manager* manager) {
    IParallelNode* bill = Settlement()->GetParentByType(node, NodeType::Bill);
    if (!bill || !IsLockedJsBill(bill)) return;
    if (node->GetType() == NodeType::Wastage &&
        Settlement()->GetWastSpceArr(node) == ResidueSpeciality())
        return;
    if (!dynamic_cast<IParallelNodeEx*>(node)) return;
    if (IsOwnerSupplied(node))
        AskOwnerSupplied(bill, manager);
    else
        Unlock(bill, manager);
}

void CPwReCalcJsBillCostCmdNotify::AskOwnerSupplied(Node* bill, Manager* manager) {
    CStringW answer = Settlement()->GetJgMatCalcSign(m_strProjectId);
    if (answer.IsEmpty()) {
        HWND owner = rcp::swt::widgets::Display::getDefault()->getModalShellHandle();
        int result = MessageBoxW(owner, kOwnerSuppliedQuestion, L"提示",
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (result == IDYES) {
            Settlement()->SetJgMatCalcSign(m_strProjectId, L"是");
            Unlock(bill, manager);
        } else {
            Settlement()->SetJgMatCalcSign(m_strProjectId, L"否");
        }
    } else if (answer == L"是") {
        Unlock(bill, manager);
    }
}

void CPwReCalcJsBillCostCmdNotify::Unlock(Node* bill, Manager* manager) {
    auto before = m_unlocksBefore.find(bill);
    const bool writtenByCommand =
        before != m_unlocksBefore.end() && !(before->second == UnlockFieldOf(bill));
    manager->Execute(new CUnlockCmd(bill, !writtenByCommand), true, false);
}
