/*
 * Recognises a finished paste or cover paste, gathers its nodes into a Run and passes the same
 * list through the repair steps, recomputing norm and split costs last. The Run lives on the stack
 * of CommandExecuteComplate and m_pRun points to it only during that call, so the write helpers,
 * which ask it what was pasted, work only from inside a step. Depending on the answer a helper
 * changes the node at once or files the change in m_repairs under the paste. Undo and redo need no
 * Run: they go by the command pointer alone.
 */
#include "CPwAfterPasteCmdNotify.h"

#include "repair_writes.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "domain/cost_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/tree_tools.h"
#include "frond/convert.h"
#include "frond/delete_cmd.h"
#include "frond/enums.h"
#include "frond/modify_cmd.h"
#include "frond/modify_record.h"
#include "frond/paste_cmd.h"
#include "frond/revise_event.h"
#include "frond/tree.h"
#include "services/project_items.h"
#include "services/project_property.h"

VXPW_REGISTER_CLASS(CPwAfterPasteCmdNotify, vxpw::keys::kAfterPasteNotify);

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using vxpw::FieldDouble;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

constexpr const wchar_t* kCoverPasteId = L"solvane.pw.itemLayercmd.coverpaste";
// The literal key cleared on pasted project items (item codes).
constexpr const wchar_t* kCodeLiteral = L"编码";
constexpr const wchar_t* kSpecialityKey = L"专业类型";

// False for null as well, so the steps also rely on it to pass over empty list entries.
bool IsTyped(IParallelNode* node) {
    return dynamic_cast<IParallelNodeEx*>(node) != nullptr;
}

// Without a property page the result is empty and so matches none of the texts the steps compare
// it with.
CStringW Property(const CStringW& projectId, const wchar_t* key) {
    CStringW value;
    if (auto* page = common::tool::GetPropPageBase(projectId)) page->GetPropertyValue(key, value);
    return value;
}

// Whole texts are compared: "Quorin行业版", which ClearItemCodes asks for, is not matched by "行业版".
// Of the bill-code step and the item-code step, at most one therefore acts in a project.
bool IsEditionWithCodes(const CStringW& edition) {
    return edition == L"行业版" || edition == L"Ulvaro版" || edition == L"Keshar行业清单版";
}

bool IsRatioSpeciality(int speciality) {
    return speciality == 2 || speciality == 1 || speciality == 7 || speciality == 8;
}

}  // namespace

CPwAfterPasteCmdNotify::CPwAfterPasteCmdNotify() = default;

// The nested managers go with the observer, and with them the commands they keep.
CPwAfterPasteCmdNotify::~CPwAfterPasteCmdNotify() = default;

CommandManager* CPwAfterPasteCmdNotify::TEST_NestedManager(CommandBase* cmd) const {
    return m_repairs.Kept(cmd);
}

// The enumerator takes a plain function, so the walk itself travels through p. If a list holds a
// bill and later a material below it, the walk from the bill records both the material and what
// lies under it, and the later walk from the material collects nothing there again.
bool CPwAfterPasteCmdNotify::OnceWalk::Visit(Node* node, void* p) {
    auto* walk = static_cast<OnceWalk*>(p);
    if (!walk->seen.insert(node).second) return true;
    if (walk->wanted(node, nullptr)) walk->found.push_back(node);
    // Refusing the node, even a wanted one, keeps the enumerator descending, so wanted nodes
    // nested in wanted nodes are found too.
    return false;
}

// seen is kept from call to call, which is what makes the walks share their memory; found is
// emptied first because the previous call moved it out. metAgain only receives the repeated nodes
// and is dropped.
std::vector<IParallelNode*> CPwAfterPasteCmdNotify::OnceWalk::Below(Node* root) {
    found.clear();
    CVxList<IParallelNode*> metAgain;
    CDataTree::GetEnumerator(metAgain, root, &OnceWalk::Visit, this, false);
    return std::move(found);
}

void CPwAfterPasteCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (!cmd) return;
    // A command run again, or a new one at a freed command's address, starts with nothing kept.
    m_repairs.Forget(cmd);
    if (NoProject()) return;

    auto* paste = dynamic_cast<ZjFrondEx::cmd::CPasteCmd*>(cmd);
    NodeList* list = paste ? paste->GetDealNodeList() : nullptr;
    bll::reviseAnalyse::IReviseEvent* cover = nullptr;
    // For a cover paste the list of the IReviseEvent interface replaces the one a CPasteCmd may
    // have given. If the command lacks that interface, the earlier list, or none, stays in force.
    if (cmd->GetCommandId() == kCoverPasteId) {
        cover = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(cmd);
        if (cover) list = cover->GetDealNodeList();
    }
    // The steps count on at least one node: MarkDemolitionMaterials reads list[0] unchecked.
    if (!list || list->GetCount() == 0) return;

    Run run;
    run.command = cmd;
    run.plainPaste = paste && !cover;
    run.notUndo = (paste && !paste->isUndo()) || (cover && !cover->isUndo());
    // Must be filled before the first step, since every Write looks its node up here to choose
    // between a direct write and a kept command.
    for (int i = 0; i < list->GetCount(); ++i) run.pasted.insert(list->GetAt(i));
    m_bLastPasteWasUndo = !run.notUndo;
    m_pRun = &run;
    // The run ends with this call, however it ends.
    struct RunScope {
        Run*& current;
        ~RunScope() { current = nullptr; }
    } scope{m_pRun};

    RepairSettleFields(*list);
    RepairBidStandard(*list);
    CopyHyJsFields(*list);
    if (run.notUndo) ResetFrameBatchBills(*list);
    // The result is needed by RebuildPastedFullCodes below, which would otherwise rebuild full
    // codes this step has just settled.
    bool codesDone = RepairEditionBillCodes(*list);
    ClearItemCodes(*list);
    ResetSpeItemValue(*list);
    RebuildPastedFullCodes(*list, codesDone);
    if (run.notUndo) SetHyPcBillAmount(*list);
    MarkDemolitionMaterials(*list);
    RecalcRationCost(*list);
    RecalcSplitCost(*list);

    // A paste whose repairs changed nothing outside its nodes keeps nothing.
    m_repairs.Settle(cmd);
}

void CPwAfterPasteCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    m_repairs.UndoAll(cmd);
}

void CPwAfterPasteCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    m_repairs.RedoAll(cmd);
}

// ---- writes ----

bool CPwAfterPasteCmdNotify::IsPasted(Node* node) const {
    // Outside a run no node counts as pasted.
    return m_pRun && m_pRun->pasted.count(node) > 0;
}

// In a cover paste of target T with new child C, C's parent T is on the list, so C counts as
// created; T's parent is not, so T does not. IsPasted comes first and thereby also guards the use
// of m_pRun.
bool CPwAfterPasteCmdNotify::IsCreated(Node* node) const {
    return IsPasted(node) && (m_pRun->plainPaste || IsPasted(node->GetParent()));
}

// Callable only during a run, as m_pRun is used unchecked. The change must be in effect on return:
// RepairEditionBillCodes reads the full code back straight after a rebuild.
void CPwAfterPasteCmdNotify::Repair(CommandBase* repair) {
    m_repairs.Run(m_pRun->command, repair);
}

void CPwAfterPasteCmdNotify::Write(Node* node, const CStringW& key, const CObject& value) {
    if (!node) return;
    if (IsPasted(node))
        node->SetFieldValue(key, value);
    else
        Repair(new vxpw::CFieldValueCmd(node, key, value));
}

void CPwAfterPasteCmdNotify::RemoveFromParent(Node* node, Node* parent) {
    // A node already moved or taken out is left alone, so a second call for the same pair does
    // nothing.
    if (!node || !parent || node->GetParent() != parent) return;
    int index = CDataTree::IndexOf(node);
    if (index < 0) return;
    // Being on the list is not enough here: a cover-paste target is on it but stood in the project
    // before, so its removal has to be a kept command.
    if (IsCreated(node))
        parent->RemoveChild(index);
    else
        Repair(new ZjFrondEx::cmd::CRemoveChildCmd(node, parent));
}

void CPwAfterPasteCmdNotify::RebuildFullCode(IParallelNodeEx* bill) {
    if (!bill) return;
    if (IsPasted(bill)) {
        CVxPwModelToolkit::UpdateBillFullCode(bill);
        return;
    }
    // The toolkit computes and writes the code itself, so there is no value to give a
    // CFieldValueCmd; the command gets the call and the key of the field it changes.
    Repair(new vxpw::CHostWriteCmd(bill, {FieldKey(FieldNo::FullCode)},
                                   [bill] { CVxPwModelToolkit::UpdateBillFullCode(bill); }));
}

void CPwAfterPasteCmdNotify::SetMaterialKind(IParallelNodeEx* node, const CStringW& kind) {
    if (!node) return;
    if (IsPasted(node)) {
        node->SetMaterialKind(kind);
        return;
    }
    Repair(new vxpw::CHostWriteCmd(node, {L"材料类别", L"设备性材料"},
                                   [node, kind] { node->SetMaterialKind(kind); }));
}

void CPwAfterPasteCmdNotify::UpdateSplitCost(Node* node) {
    // Outside the pasted nodes the toolkit is given this paste's manager, so that its changes are
    // filed with the other repairs.
    if (IsPasted(node))
        CToolKit::UpdateSplitCost(node);
    else
        CToolKit::UpdateSplitCost(node, &m_repairs.ManagerFor(m_pRun->command),
                                  GetItemSpeciality(node));
}

// ---- edition bill codes, item codes, speciality ratios, full codes ----

void CPwAfterPasteCmdNotify::FullCodeIndex::Move(Node* bill, const CStringW& code) {
    // A bill missing from the index is ignored, which keeps the counts in step with codeOf. Moving
    // a bill from X to Y takes X from 1 to 0 and Y from 0 to 1; an unchanged code ends with the
    // same count.
    auto it = codeOf.find(bill);
    if (it == codeOf.end()) return;
    --counts[it->second];
    ++counts[code];
    it->second = code;
}

// The bill's own entry is discounted: with two bills on one code the count 2 becomes 1 and the
// code is taken, while a sole holder gets 0 and may keep it.
bool CPwAfterPasteCmdNotify::FullCodeIndex::UsedByOther(const CStringW& code, Node* bill) const {
    auto count = counts.find(code);
    int n = count == counts.end() ? 0 : count->second;
    auto own = codeOf.find(bill);
    if (own != codeOf.end() && own->second == code) --n;
    return n > 0;
}

bool CPwAfterPasteCmdNotify::IsFullCodeUsed(const CStringW& code, Node* bill) {
    if (!m_pRun->fullCodes) {
        // One enumeration of the project's bills for the whole step.
        m_pRun->fullCodes = std::make_unique<FullCodeIndex>();
        IProjectItemsMgrService* service = vxpw::GetProjectItemsMgrService();
        IParallelNode* root = service ? service->GetItemRoot(m_strProjectId) : nullptr;
        // The empty index stays in place, so later calls in this step also answer false without
        // looking for the root again.
        if (!root) return false;
        CVxList<IParallelNode*> bills;
        CDataTree::GetEnumerator(bills, root, &common::filter::CFilterFun::BillNodeFilter, nullptr,
                                 true);
        for (int i = 0; i < bills.GetCount(); ++i) {
            IParallelNode* other = bills[i];
            if (!dynamic_cast<model::quantity::IBillNode*>(other)) continue;
            // Bills repaired earlier in the loop are read with their new codes; from here on Move
            // has to report each further change.
            CStringW full = FieldText(other, FieldKey(FieldNo::FullCode));
            ++m_pRun->fullCodes->counts[full];
            m_pRun->fullCodes->codeOf[other] = full;
        }
    }
    return m_pRun->fullCodes->UsedByOther(code, bill);
}

// True means the edition's rules were applied, even if no bill on the list needed a change; false
// leaves the full codes to RebuildPastedFullCodes.
bool CPwAfterPasteCmdNotify::RepairEditionBillCodes(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return false;
    if (!IsEditionWithCodes(Property(m_strProjectId, L"地区插件"))) return false;
    int a = 3;
    int b = -1;
    int fullLength = CVxPwModelToolkit::GetBillCodeMaxCount(m_strProjectId, a, b);
    const CStringW& codeKey = FieldKey(FieldNo::Code);
    const CStringW& fullKey = FieldKey(FieldNo::FullCode);
    auto rebuild = [&](IParallelNodeEx* bill) {
        RebuildFullCode(bill);
        if (m_pRun->fullCodes) m_pRun->fullCodes->Move(bill, FieldText(bill, fullKey));
    };
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (!IsTyped(node)) continue;
        if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(
                common::tool::GetProxy(m_strProjectId, node)))
            node = proxy->GetRealWastage();
        // The real item behind a proxy may be null, or lie outside the paste, in which case the
        // writes below become kept commands.
        if (!node || node->GetType() != NodeType::Bill) continue;
        IParallelNode* parent = node->GetParent();
        if (!dynamic_cast<model::quantity::IProjectItem*>(parent)) continue;
        auto* bill = dynamic_cast<IParallelNodeEx*>(node);
        if (!bill) continue;
        CStringW full = FieldText(node, fullKey);
        CStringW code = FieldText(node, codeKey);
        // Without a prefix in the edition's layout the code is the bill's own wherever it goes;
        // only the full code follows the rule's length.
        if (b <= 0) {
            rebuild(bill);
            continue;
        }
        // The parent's code, never longer than the layout's prefix, so that no paste makes the
        // code grow.
        CStringW prefix = FieldText(parent, codeKey).Left(b);
        if (full.GetLength() != fullLength - b) {
            // A full-length full code, or none of a layout without prefix: the bill's own code
            // after the new prefix, its old prefix dropped when it has the layout's length.
            CStringW own =
                code.GetLength() >= fullLength - a ? code.Right(code.GetLength() - b) : code;
            // With full length 12, a = 3, b = 2 and parent code "0588", the prefix is "05". Code
            // "010101001" has 9 characters, so its first two are dropped and it becomes
            // "050101001"; the shorter "0101" is kept whole and becomes "050101".
            Write(node, codeKey, CObject(prefix + own));
            rebuild(bill);
            continue;
        }
        // A full code of a layout without prefix: it follows the new prefix. Every candidate is
        // checked, so two pastes of one bill never share a full code.
        CStringW joined = prefix + full;
        Write(node, codeKey, CObject(joined.Left(fullLength - a)));
        CStringW candidate = joined.Left(fullLength);
        // With the same lengths, a 10-character full code normally joins to 12. A parent code of
        // one character gives only 11, and then, as with a code in use, the toolkit builds the
        // full code instead.
        if (candidate.GetLength() != fullLength || IsFullCodeUsed(candidate, node)) {
            rebuild(bill);
        } else {
            Write(node, fullKey, CObject(candidate));
            if (m_pRun->fullCodes) m_pRun->fullCodes->Move(node, candidate);
        }
    }
    // Later steps do not report to the index, so it would go stale.
    m_pRun->fullCodes.reset();
    return true;
}

void CPwAfterPasteCmdNotify::ClearItemCodes(NodeList& list) {
    if (!common::tool::GetPropPageBase(m_strProjectId)) return;
    if (Property(m_strProjectId, L"工程类型") != L"清单预算" ||
        Property(m_strProjectId, L"地区插件") != L"Quorin行业版")
        return;
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (IsTyped(node) && node->GetType() == NodeType::ProjectItem)
            Write(node, kCodeLiteral, CObject(L""));
    }
}

void CPwAfterPasteCmdNotify::ResetSpeItemValue(NodeList& list) {
    const CStringW& ratioKey = FieldKey(FieldNo::SpeRatio);
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* item = dynamic_cast<model::quantity::IProjectItem*>(list[i]);
        if (!item) continue;
        int speciality = ZjFrondEx::Enum::Text2ePrjSpeType(item->GetItemProperty(kSpecialityKey));
        // The comparison spares items already at 100 a write; a ratio of 85 becomes 100.
        if (IsRatioSpeciality(speciality) &&
            !DataConvert::FloatEqual(FieldDouble(item, ratioKey), 100.0, -1))
            Write(item, ratioKey, CObject(100.0));
    }
}

void CPwAfterPasteCmdNotify::RebuildPastedFullCodes(NodeList& list, bool codesDone) {
    int a = 3;
    int b = -1;
    CVxPwModelToolkit::GetBillCodeMaxCount(m_strProjectId, a, b);
    // b still at -1 means a layout without prefix, where nothing is rebuilt. The call above is
    // made for b alone; its returned length is not used.
    if (b == -1 || codesDone) return;
    for (int i = 0; i < list.GetCount(); ++i)
        if (auto* node = dynamic_cast<IParallelNodeEx*>(list[i])) RebuildFullCode(node);
}

// ---- demolition materials ----

CStringW CPwAfterPasteCmdNotify::GetItemSpeciality(Node* node) {
    // A project item answers for itself, any other node for the nearest project item above it. If
    // the climb reaches the top, the cast of null yields null and the result is empty.
    if (!node) return CStringW();
    if (node->GetType() != NodeType::ProjectItem) {
        IParallelNode* up = node->GetParent();
        while (up && up->GetType() != NodeType::ProjectItem) up = up->GetParent();
        node = up;
    }
    auto* item = dynamic_cast<model::quantity::IProjectItem*>(node);
    return item ? item->GetItemProperty(kSpecialityKey) : CStringW();
}

void CPwAfterPasteCmdNotify::MarkDemolitionMaterials(NodeList& list) {
    // The first node decides for the whole list. Find gives -1 for a missing word, so one of the
    // two words anywhere in the speciality is enough to go on.
    CStringW speciality = GetItemSpeciality(list[0]);
    if (speciality.Find(L"拆除") < 0 && speciality.Find(L"余物清理") < 0) return;
    // The pasted list holds the nodes below each pasted node already: each is visited once.
    OnceWalk walk{&common::filter::CFilterFun::MaterialOrPartsFilter, {}, {}};
    for (int i = 0; i < list.GetCount(); ++i) {
        for (IParallelNode* node : walk.Below(list[i])) {
            // The mark belongs on the source, not on the proxy. The source can lie outside the
            // paste, which SetMaterialKind handles by a kept command.
            if (auto* proxy = dynamic_cast<model::pc::IParallelProxy*>(node))
                node = proxy->GetSourceNode();
            if (node && node->GetType() == NodeType::Wastage)
                SetMaterialKind(dynamic_cast<IParallelNodeEx*>(node), L"设备性材料");
        }
    }
}
