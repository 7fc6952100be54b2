#include "CPwReCalcJsBillCostCmdNotify.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "command_writes.h"

#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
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
#include "../frame/ancestor_memo.h"
#include "../frame/node_types.h"
#include "../frame/fields.h"
#include "../frame/node_cast.h"

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

VXPW_REGISTER_CLASS(CPwReCalcJsBillCostCmdNotify, vxpw::keys::kReCalcJsBillCostNotify);

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using vxpw::FieldInt;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::IParallelNodeEx;

bool CPwReCalcJsBillCostCmdNotify::UnlockField::operator==(const UnlockField& o) const {
    return had == o.had && (!had || vxpw::SameValue(value, o.value));
}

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
    return vxpw::FieldTextIs(node, FieldKey(FieldNo::OfferType), OwnerSuppliedText());
}

bool IsSplitItem(IParallelNode* node) {
    return node->GetType() == NodeType::Wastage &&
           FieldInt(node, FieldKey(FieldNo::SplitFlag)) == 1;
}

unsigned long BillHash(IParallelNode* bill) {
    return CVxPwCommToolkit::Hash(FieldText(bill, FieldKey(FieldNo::Feature)));
}

// The consumption filter of the cost children: a consumption item outside the residue-clearing
// speciality, or a mix-proportion material. The speciality is asked from the node below the
// project item, which the memo finds without climbing every node's way up again.
bool IsCostWastage(IParallelNode* node, vxpw::AncestorMemo& projectItems) {
    if (node->GetType() != NodeType::Wastage || !vxpw::NodeCast<model::quantity::IWastage>(node))
        return false;
    return Settlement()->GetWastSpceArr(projectItems.Below(node)) != ResidueSpeciality() ||
           Settlement()->IsPhbRcjMat(node);
}

bool IsCostType(int t) {
    return t == NodeType::OtherCost || t == NodeType::Labour || t == NodeType::Material ||
           t == NodeType::Machine;
}

// The cost children of a bill as a walk below it meets them, sorted into the three groups.
struct CostChildren {
    std::vector<IParallelNode*> rations;
    std::vector<IParallelNode*> wastages;
    std::vector<IParallelNode*> others;
    vxpw::AncestorMemo projectItems{NodeType::ProjectItem};

    enum class Group { None, Ration, Wastage, Other };

    static Group Classify(IParallelNode* node, int type, vxpw::AncestorMemo& projectItems) {
        // A bill is no cost child (the walk still goes below it).
        if (type == NodeType::Bill) return Group::None;
        if (common::filter::CFilterFun::RationFilter(node, nullptr)) return Group::Ration;
        if (type == NodeType::Wastage && IsCostWastage(node, projectItems)) return Group::Wastage;
        if (IsCostType(type)) return Group::Other;
        return Group::None;
    }

    void Add(IParallelNode* node, Group group) {
        if (group == Group::Ration) rations.push_back(node);
        if (group == Group::Wastage) wastages.push_back(node);
        if (group == Group::Other) others.push_back(node);
    }

    void Sort(IParallelNode* node) { Add(node, Classify(node, node->GetType(), projectItems)); }

    // Its norm items, then its consumption items, then its nodes of types 10, 7, 8 and 9, each
    // group in pre-order (as three filtered walks would give them).
    std::vector<IParallelNode*> InOrder() && {
        std::vector<IParallelNode*> out = std::move(rations);
        out.insert(out.end(), wastages.begin(), wastages.end());
        out.insert(out.end(), others.begin(), others.end());
        return out;
    }

    // A filter for the host's enumerator: it accepts nothing, so the walk descends everywhere.
    static bool SortInto(IParallelNode* node, void* p) {
        static_cast<CostChildren*>(p)->Sort(node);
        return false;
    }
};

std::vector<IParallelNode*> CollectCostChildren(IParallelNode* bill) {
    CostChildren sorted;
    CVxList<IParallelNode*> none;
    CDataTree::GetEnumerator(none, bill, &CostChildren::SortInto, &sorted, true);
    return std::move(sorted).InOrder();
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

// A filter that accepts nothing and appends the locked settlement bills to its list.
bool NoteLockedBill(IParallelNode* node, void* locked) {
    if (IsLockedJsBill(node)) static_cast<CVxList<IParallelNode*>*>(locked)->Add(node);
    return false;
}

// The project's locked settlement bills in one walk of its item tree.
void ScanLockedBills(const CStringW& projectId, CVxList<IParallelNode*>& locked) {
    IParallelNode* root = ItemRoot(projectId);
    if (!root) return;
    CVxList<IParallelNode*> none;
    CDataTree::GetEnumerator(none, root, &NoteLockedBill, &locked, true);
}

bool IsAddedItemCommand(const CStringW& id) {
    return id == L"solvane.cmd.addselfdefinewastagecmd" || id == L"solvane.cmd.addwastcmdproxy";
}

// The host's commands that add one new node and write nothing else: a project item, an item of
// a scheme. Their revision event names the new node after the run.
bool IsNewNodeCommand(const CStringW& id) {
    return id == L"qty.cmd.addprjitem" || id == L"comp.cmd.addshemewast";
}

// Whether node is below (or is) top.
bool IsWithin(IParallelNode* node, IParallelNode* top) {
    for (IParallelNode* n = node; n; n = n->GetParent())
        if (n == top) return true;
    return false;
}

bool IsDeleteCommand(const CStringW& id) {
    return id == L"qty.cmd.deletewstcmdproxy" || id == L"qty.cmd.compositedeletecmd";
}

bool IsClearCommand(const CStringW& id) {
    return id == L"qty.cmd.clearquantity" || id == L"qty.cmd.clearration" ||
           id == L"qty.cmd.clearmaterial" || id == L"qty.cmd.clearequipment";
}

constexpr const wchar_t* kDeleteDetailId = L"Cmd_DeleteDetailItemInfo";

// The place of a node in the tree below root: the index of each node on the way down, or false
// when the node is not listed there (taken out of its parent, or in another tree).
bool PlaceBelow(IParallelNode* root, IParallelNode* node, std::vector<int>& place) {
    place.clear();
    for (IParallelNode* n = node; n != root; n = n->GetParent()) {
        IParallelNode* parent = n->GetParent();
        if (!parent) return false;
        int index = -1;
        for (int i = 0; i < parent->GetChildCount() && index < 0; ++i)
            if (parent->GetChild(i) == n) index = i;
        if (index < 0) return false;
        place.push_back(index);
    }
    std::reverse(place.begin(), place.end());
    return true;
}

// A filter that accepts nothing and notes the bills it is shown.
bool NoteBill(IParallelNode* node, void* bills) {
    if (node->GetType() == NodeType::Bill)
        static_cast<std::unordered_set<IParallelNode*>*>(bills)->insert(node);
    return false;
}

// The bills in the tree below root whose comparison a write to one of the nodes can change: a
// bill that is one of them, lies above one or (unless the writes change nothing the nodes below
// read) below one; in the tree's pre-order, as a scan finds them.
std::vector<IParallelNode*> BillsNear(const std::vector<IParallelNode*>& nodes, IParallelNode* root,
                                      bool below) {
    if (!root) return {};
    const std::unordered_set<IParallelNode*> written(nodes.begin(), nodes.end());
    std::unordered_set<IParallelNode*> bills;
    for (IParallelNode* node : written) {
        // A node whose parent is one of them is met below that parent, and so are the bills
        // above it.
        IParallelNode* parent = node->GetParent();
        if (parent && written.count(parent)) continue;
        for (IParallelNode* n = parent; n; n = n->GetParent()) NoteBill(n, &bills);
        CVxList<IParallelNode*> none;
        if (below)
            CDataTree::GetEnumerator(none, node, &NoteBill, &bills, true);
        else
            NoteBill(node, &bills);
    }
    std::vector<std::pair<std::vector<int>, IParallelNode*>> placed;
    std::vector<int> place;
    for (IParallelNode* bill : bills)
        if (PlaceBelow(root, bill, place)) placed.emplace_back(place, bill);
    std::sort(placed.begin(), placed.end());
    std::vector<IParallelNode*> out;
    for (auto& entry : placed) out.push_back(entry.second);
    return out;
}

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

CommandManager* CPwReCalcJsBillCostCmdNotify::TEST_NestedManager(CommandBase* cmd) const {
    return m_repairs.Kept(cmd);
}

const CPwReCalcJsBillCostCmdNotify::Kept* CPwReCalcJsBillCostCmdNotify::KeptOf(
    Node* node, const std::vector<Kept>* own, size_t index) {
    if (own && index < own->size() && (*own)[index].node == node) return &(*own)[index];
    if (!m_keptIndexed) {
        for (const auto& entry : m_costChildren)
            for (const Kept& kept : entry.second) m_keptIndex[kept.node] = &kept;
        m_keptIndexed = true;
    }
    const Kept* const* found = m_keptIndex.Find(node);
    return found ? *found : nullptr;
}

void CPwReCalcJsBillCostCmdNotify::CommandPreComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    m_billHashes.clear();
    m_bidLockedBills.clear();
    m_costChildren.clear();
    m_keptIndex.Clear();
    m_keptIndexed = false;
    m_snapshotBefore = nullptr;
    m_reachOnly = false;
    m_newNodeOnly = false;
    m_reachBelow = true;
    m_reach.clear();
    m_unlocksBefore.clear();
    CStringW id = cmd->GetCommandId();
    if (IsAddedItemCommand(id) || id == L"qty.cmd.deletewstcmdproxy" || id == kDeleteDetailId)
        return;
    // A bill that the command cannot reach compares unchanged after it: its snapshot would never
    // be looked at. A command heard executed just before is run again outside its manager's
    // usual run, so what its revision event tells need not be all that changes: it is compared
    // in full.
    // A command that only adds a node changes only the bills above it, which the comparison
    // takes as they are after the run without the new node: nothing else of them changed.
    m_newNodeOnly = cmd != m_lastExecuted && IsNewNodeCommand(id);
    if (m_newNodeOnly) {
        m_snapshotBefore = cmd;
        return;
    }
    m_reachOnly = cmd != m_lastExecuted && vxpw::ReachableNodes(cmd, m_reach, m_reachBelow);
    if (m_reachOnly)
        TakeSnapshotOf(BillsNear(m_reach, ItemRoot(m_strProjectId), m_reachBelow));
    else
        TakeSnapshot();
    m_snapshotBefore = cmd;
}

void CPwReCalcJsBillCostCmdNotify::TakeSnapshotOf(const std::vector<Node*>& bills) {
    for (IParallelNode* bill : bills) {
        m_unlocksBefore.emplace(bill, UnlockFieldOf(bill));
        if (common::filter::CFilterFun::BidLockBillFilter(bill, nullptr))
            m_bidLockedBills.insert(bill);
        if (IsLockedJsBill(bill) && vxpw::NodeCast<IParallelNodeEx>(bill))
            KeepBill(bill, CollectCostChildren(bill));
    }
}

void CPwReCalcJsBillCostCmdNotify::TakeSnapshot() {
    // One walk of the item tree in pre-order finds what the scan and a walk below each locked
    // bill would find: every node is sorted once, for each locked bill above it.
    IParallelNode* root = ItemRoot(m_strProjectId);
    if (!root) return;
    struct Open {
        IParallelNode* bill;
        size_t depth;
        CostChildren children;
    };
    std::vector<Open> open;
    vxpw::AncestorMemo projectItems(NodeType::ProjectItem);
    std::vector<std::pair<IParallelNode*, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        for (; !open.empty() && open.back().depth >= depth; open.pop_back())
            KeepBill(open.back().bill, std::move(open.back().children).InOrder());
        const int type = node->GetType();
        // Only locked settlement bills are looked up among the bid-locked ones: other nodes need
        // not be asked.
        const bool bill = type == NodeType::Bill;
        if (bill) m_unlocksBefore.emplace(node, UnlockFieldOf(node));
        if (bill && common::filter::CFilterFun::BidLockBillFilter(node, nullptr))
            m_bidLockedBills.insert(node);
        if (!open.empty()) {
            const CostChildren::Group group = CostChildren::Classify(node, type, projectItems);
            for (Open& o : open) o.children.Add(node, group);
        }
        if (bill && IsLockedJsBill(node) && vxpw::NodeCast<IParallelNodeEx>(node))
            open.push_back({node, depth, {}});
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (IParallelNode* child = node->GetChild(i)) stack.emplace_back(child, depth + 1);
    }
    for (; !open.empty(); open.pop_back())
        KeepBill(open.back().bill, std::move(open.back().children).InOrder());
}

void CPwReCalcJsBillCostCmdNotify::KeepBill(Node* bill, const std::vector<Node*>& costChildren) {
    std::vector<Kept>& children = m_costChildren[bill];
    children.reserve(costChildren.size());
    for (IParallelNode* child : costChildren) {
        if (!child || !vxpw::NodeCast<IParallelNodeEx>(child)) continue;
        children.push_back({child, Settlement()->GetWastFieldValStr(child),
                            child->GetType() == NodeType::Wastage && IsOwnerSupplied(child)});
    }
    m_billHashes[bill] = BillHash(bill);
}

void CPwReCalcJsBillCostCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    // A command seen again starts afresh; what was kept for it is freed.
    m_repairs.Forget(cmd);
    m_lastExecuted = cmd;
    CStringW id = cmd->GetCommandId();
    if (IsAddedItemCommand(id)) {
        AddedItemRule(cmd);
    } else if (IsDeleteCommand(id) || IsClearCommand(id)) {
        RemovedItemsRule(cmd, id);
    } else if (id == kDeleteDetailId) {
        DeletedDetailRule(cmd);
    } else {
        Compare(cmd);
    }
    m_repairs.Settle(cmd);
}

void CPwReCalcJsBillCostCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    if (cmd == m_lastExecuted) m_lastExecuted = nullptr;
    if (Guard() || !cmd) return;
    m_repairs.UndoAll(cmd);
}

void CPwReCalcJsBillCostCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    if (Guard() || !cmd) return;
    m_repairs.RedoAll(cmd);
}

void CPwReCalcJsBillCostCmdNotify::Compare(CommandBase* cmd) {
    CVxList<IParallelNode*> locked = BillsToCompare(cmd);
    for (int i = 0; i < locked.GetCount(); ++i) {
        IParallelNode* bill = locked[i];
        if (!bill || m_bidLockedBills.count(bill) || bill->GetKind() != 1) continue;
        auto it = m_billHashes.find(bill);
        unsigned long before = it == m_billHashes.end() ? 0 : it->second;
        if (BillHash(bill) != before) {
            Unlock(bill, cmd);
            continue;
        }
        bool changed = false;
        bool allOwnerSupplied = false;
        CompareChildren(bill, changed, allOwnerSupplied);
        if (!changed) continue;
        if (allOwnerSupplied)
            AskOwnerSupplied(bill, cmd);
        else
            Unlock(bill, cmd);
    }
}

CVxList<IParallelNode*> CPwReCalcJsBillCostCmdNotify::BillsToCompare(CommandBase* cmd) {
    CVxList<IParallelNode*> locked;
    if (cmd && cmd == m_snapshotBefore && m_newNodeOnly) {
        if (auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(cmd))
            if (CVxList<IParallelNode*>* dealt = event->GetDealNodeList())
                if (dealt->GetCount() == 1 && dealt->GetAt(0))
                    for (IParallelNode* bill : BillsAboveNew(dealt->GetAt(0))) locked.Add(bill);
    } else if (cmd && cmd == m_snapshotBefore && m_reachOnly) {
        // What it wrote is known after the run; should a nested command of another kind have
        // run, the nodes it could write stand in. A bill that the snapshot did not hold counts as
        // one missing from it.
        std::vector<IParallelNode*> written;
        bool below = true;
        if (!vxpw::WrittenNodes(cmd, written, below)) {
            written = m_reach;
            below = m_reachBelow;
        }
        for (IParallelNode* bill : BillsNear(written, ItemRoot(m_strProjectId), below))
            if (IsLockedJsBill(bill)) locked.Add(bill);
    } else {
        ScanLockedBills(m_strProjectId, locked);
    }
    return locked;
}

std::vector<IParallelNode*> CPwReCalcJsBillCostCmdNotify::BillsAboveNew(Node* added) {
    std::vector<IParallelNode*> bills;
    for (IParallelNode* n = added->GetParent(); n; n = n->GetParent())
        if (n->GetType() == NodeType::Bill) bills.push_back(n);
    // In the scan's order: the outermost first.
    std::reverse(bills.begin(), bills.end());
    std::vector<IParallelNode*> locked;
    for (IParallelNode* bill : bills) {
        m_unlocksBefore.emplace(bill, UnlockFieldOf(bill));
        if (common::filter::CFilterFun::BidLockBillFilter(bill, nullptr))
            m_bidLockedBills.insert(bill);
        if (!IsLockedJsBill(bill)) continue;
        locked.push_back(bill);
        if (!vxpw::NodeCast<IParallelNodeEx>(bill)) continue;
        std::vector<IParallelNode*> before = CollectCostChildren(bill);
        before.erase(std::remove_if(before.begin(), before.end(),
                                    [added](IParallelNode* n) { return IsWithin(n, added); }),
                     before.end());
        KeepBill(bill, before);
    }
    return locked;
}

void CPwReCalcJsBillCostCmdNotify::CompareChildren(Node* bill, bool& changed,
                                                   bool& allOwnerSupplied) {
    // First the children whose own fingerprint changed, and those that are no longer under the
    // bill (they still answer their fields and former parent while the command can be undone);
    // then the split items among them are judged by their parts: one whose changed or removed
    // part is counted by itself is not counted again.
    auto keptEntry = m_costChildren.find(bill);
    const std::vector<Kept>* kept =
        keptEntry == m_costChildren.end() ? nullptr : &keptEntry->second;
    struct Candidate {
        IParallelNode* node;
        const Kept* before;
    };
    std::vector<Candidate> candidates;
    std::unordered_set<IParallelNode*> changedSet;
    std::unordered_set<IParallelNode*> removedParents;
    auto counts = [](IParallelNode* child) {
        return child && vxpw::NodeCast<IParallelNodeEx>(child) && child->GetKind() == 1 &&
               !CPhbConfigToolKit::IsPhbRgOrJxType(child);
    };
    const std::vector<IParallelNode*> present = CollectCostChildren(bill);
    // Unless the bill lists exactly the children it listed before, in the same order, some may
    // have gone.
    bool same = kept && kept->size() == present.size();
    for (size_t i = 0; i < present.size(); ++i) {
        IParallelNode* child = present[i];
        const Kept* before = KeptOf(child, kept, i);
        same = same && before == &(*kept)[i];
        if (!counts(child)) continue;
        if (Settlement()->GetWastFieldValStr(child) == (before ? before->fingerprint : 0)) continue;
        candidates.push_back({child, before});
        changedSet.insert(child);
    }
    if (kept && !same) {
        const std::unordered_set<IParallelNode*> stillThere(present.begin(), present.end());
        for (const Kept& child : *kept) {
            if (stillThere.count(child.node) || !counts(child.node)) continue;
            candidates.push_back({child.node, &child});
            removedParents.insert(child.node->GetParent());
        }
    }
    int count = 0;
    int ownerSupplied = 0;
    for (const Candidate& candidate : candidates) {
        IParallelNode* child = candidate.node;
        if (IsSplitItem(child)) {
            bool partCounted = removedParents.count(child) > 0;
            for (int i = 0; i < child->GetChildCount() && !partCounted; ++i)
                partCounted = changedSet.count(child->GetChild(i)) > 0;
            if (partCounted) continue;
        }
        ++count;
        if (child->GetType() == NodeType::Wastage &&
            FieldInt(child, FieldKey(FieldNo::SplitFlag)) != 1 &&
            (candidate.before ? candidate.before->ownerSupplied : IsOwnerSupplied(child)))
            ++ownerSupplied;
    }
    changed = count > 0;
    allOwnerSupplied = changed && count == ownerSupplied;
}

void CPwReCalcJsBillCostCmdNotify::AddedItemRule(CommandBase* cmd) {
    auto* command = dynamic_cast<ZjFrondEx::cmd::CommandBaseEx*>(cmd);
    IParallelNode* node = command ? command->GetFocusNode() : nullptr;
    if (!node) return;
    int t = node->GetType();
    if (t != NodeType::Wastage && t != NodeType::Ration && t != NodeType::OtherCost) return;
    DecideForNode(node, cmd);
}

void CPwReCalcJsBillCostCmdNotify::DeletedDetailRule(CommandBase* cmd) {
    auto* command = dynamic_cast<Cmd_DeleteDetailItemInfo*>(cmd);
    IParallelNode* node = command ? command->GetDelNode() : nullptr;
    if (node) DecideForNode(node, cmd);
}

void CPwReCalcJsBillCostCmdNotify::RemovedItemsRule(CommandBase* cmd, const CStringW& id) {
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
            AskOwnerSupplied(bill, cmd);
        else if (equipmentLike == c)
            continue;
        else
            Unlock(bill, cmd);
    }
}

void CPwReCalcJsBillCostCmdNotify::DecideForNode(Node* node, CommandBase* cmd) {
    IParallelNode* bill = Settlement()->GetParentByType(node, NodeType::Bill);
    if (!bill || !IsLockedJsBill(bill)) return;
    if (node->GetType() == NodeType::Wastage &&
        Settlement()->GetWastSpceArr(node) == ResidueSpeciality())
        return;
    if (!dynamic_cast<IParallelNodeEx*>(node)) return;
    if (IsOwnerSupplied(node))
        AskOwnerSupplied(bill, cmd);
    else
        Unlock(bill, cmd);
}

void CPwReCalcJsBillCostCmdNotify::AskOwnerSupplied(Node* bill, CommandBase* cmd) {
    CStringW answer = Settlement()->GetJgMatCalcSign(m_strProjectId);
    if (answer.IsEmpty()) {
        HWND owner = rcp::swt::widgets::Display::getDefault()->getModalShellHandle();
        int result = MessageBoxW(owner, kOwnerSuppliedQuestion, L"提示",
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (result == IDYES) {
            Settlement()->SetJgMatCalcSign(m_strProjectId, L"是");
            Unlock(bill, cmd);
        } else {
            Settlement()->SetJgMatCalcSign(m_strProjectId, L"否");
        }
    } else if (answer == L"是") {
        Unlock(bill, cmd);
    }
}

void CPwReCalcJsBillCostCmdNotify::Unlock(Node* bill, CommandBase* cmd) {
    auto before = m_unlocksBefore.find(bill);
    const bool writtenByCommand =
        before != m_unlocksBefore.end() && !(before->second == UnlockFieldOf(bill));
    m_repairs.Run(cmd, new CUnlockCmd(bill, !writtenByCommand));
}
