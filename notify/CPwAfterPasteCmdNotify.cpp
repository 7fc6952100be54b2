/*
 * Repairs the nodes a paste or cover paste has just brought in, by running a fixed sequence of
 * steps over the command's node list. The steps share one Run, reached through m_pRun and alive
 * only during the execute call, which holds the set of pasted nodes. The write helpers consult
 * that set: a pasted node is changed directly, another one through a command in a manager kept for
 * that paste. Undo and redo replay that manager alone and need no Run.
 */
#include "CPwAfterPasteCmdNotify.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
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

VXPW_REGISTER_CLASS(CPwAfterPasteCmdNotify, L"solvane.ui.PwAfterPasteCmdNotify");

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
// The literal key cleared on project items in step 8.
constexpr const wchar_t* kCodeLiteral = L"编码";
constexpr const wchar_t* kSpecialityKey = L"专业类型";

// Text leaves the switch and shares the last return, so a kind not listed here is also recorded as
// text.
int RecordKind(const CObject& value) {
    switch (value.GetKind()) {
        case CObject::Kind::Int:
            return 1;
        case CObject::Kind::Double:
            return 2;
        case CObject::Kind::Text:
            break;
    }
    return 3;
}

// Writes one value of its exact kind, undoably: the host's modify command keeps what was there
// (and removes a field it created) for the undo; the value itself is written as it is, not
// through the record's text.
class CExactValueCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CExactValueCmd(IParallelNode* node, const CStringW& key, const CObject& value)
        : CModifyCmd(node,
                     ZjFrondEx::cmd::ModifyDataValue(RecordKind(value), value.ToString(), key)),
          m_value(value) {}
    void SetFieldValue(IParallelNodeEx* node, ZjFrondEx::cmd::ModifyDataValue& record) override {
        // The base write goes first so that the second one has the last word: the field ends up
        // holding m_value in its own kind, not a value rebuilt from text.
        CModifyCmd::SetFieldValue(node, record);
        if (node) node->SetFieldValue(record.key, m_value);
    }

private:
    CObject m_value;
};

// Runs a host operation that writes fields of the node directly, undoably: the named fields
// (those the operation writes) are kept first and given back on undo; a redo runs the operation
// again.
class CHostWriteCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    CHostWriteCmd(IParallelNode* node, std::initializer_list<CStringW> keys,
                  std::function<void()> write)
        : CModifyCmd(node, Records(node, keys)), m_write(std::move(write)) {}
    void ExecuteCommand() override {
        // The records hold the text the fields had when the command was made, so this call writes
        // the old text back. It must come before m_write, or it would overwrite what the operation
        // has just set.
        CModifyCmd::ExecuteCommand();
        if (m_pNodeEx && m_write) m_write();
    }

private:
    static CSimpleArray<ZjFrondEx::cmd::ModifyDataValue> Records(
        IParallelNode* node, std::initializer_list<CStringW> keys) {
        CSimpleArray<ZjFrondEx::cmd::ModifyDataValue> records;
        for (const CStringW& key : keys) records.Add({3, FieldText(node, key), key});
        return records;
    }
    std::function<void()> m_write;
};

bool IsTyped(IParallelNode* node) {
    return dynamic_cast<IParallelNodeEx*>(node) != nullptr;
}

// Without a property page the result is empty text, which fails the comparisons with a named
// edition or project type.
CStringW Property(const CStringW& projectId, const wchar_t* key) {
    CStringW value;
    if (auto* page = common::tool::GetPropPageBase(projectId)) page->GetPropertyValue(key, value);
    return value;
}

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

CommandManager* CPwAfterPasteCmdNotify::NestedManager(CommandBase* cmd) const {
    // Uses find rather than the index operator, so that asking about an unknown command does not
    // create an entry for it.
    auto it = m_nestedManagers.find(cmd);
    return it == m_nestedManagers.end() ? nullptr : it->second.get();
}

bool CPwAfterPasteCmdNotify::OnceWalk::Visit(Node* node, void* p) {
    auto* walk = static_cast<OnceWalk*>(p);
    // A failed insert means the node was met before; accepting it makes the enumerator go no
    // deeper there. A new node is refused, even a wanted one, so that the walk continues below it.
    if (!walk->seen.insert(node).second) return true;
    if (walk->wanted(node, nullptr)) walk->found.push_back(node);
    return false;
}

std::vector<IParallelNode*> CPwAfterPasteCmdNotify::OnceWalk::Below(Node* root) {
    // Only the results are reset; seen is kept from call to call, which is what makes a later root
    // skip nodes already visited. The previous call moved found away, so it needs clearing before
    // reuse.
    found.clear();
    CVxList<IParallelNode*> metAgain;
    CDataTree::GetEnumerator(metAgain, root, &OnceWalk::Visit, this, false);
    return std::move(found);
}

void CPwAfterPasteCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (!cmd) return;
    // A command run again, or a new one at a freed command's address, starts with nothing kept.
    m_nestedManagers.erase(cmd);
    // Placed after the erase, so that a leftover manager goes even when there is no project.
    if (NoProject()) return;

    auto* paste = dynamic_cast<ZjFrondEx::cmd::CPasteCmd*>(cmd);
    NodeList* list = paste ? paste->GetDealNodeList() : nullptr;
    bll::reviseAnalyse::IReviseEvent* cover = nullptr;
    // When the command can be read as a cover paste, its list replaces one taken from the plain
    // paste view, and plainPaste below becomes false.
    if (cmd->GetCommandId() == kCoverPasteId) {
        cover = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(cmd);
        if (cover) list = cover->GetDealNodeList();
    }
    if (!list || list->GetCount() == 0) return;

    Run run;
    run.command = cmd;
    run.plainPaste = paste && !cover;
    // One view reporting no undo is enough: a command readable as both kinds counts as an undo
    // only if both say so.
    run.notUndo = (paste && !paste->isUndo()) || (cover && !cover->isUndo());
    for (int i = 0; i < list->GetCount(); ++i) run.pasted.insert(list->GetAt(i));
    m_bLastPasteWasUndo = !run.notUndo;
    // The run is a local object, so the pointer must not outlive this call. The scope object is
    // declared after it and is therefore destroyed first, clearing the pointer while the run still
    // exists.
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
    // The result is handed to RebuildPastedFullCodes, which then leaves alone the full codes
    // already settled here.
    bool codesDone = RepairEditionBillCodes(*list);
    ClearItemCodes(*list);
    ResetSpeItemValue(*list);
    RebuildPastedFullCodes(*list, codesDone);
    if (run.notUndo) SetHyPcBillAmount(*list);
    MarkDemolitionMaterials(*list);
    RecalcRationCost(*list);
    RecalcSplitCost(*list);

    // A paste whose repairs changed nothing outside its nodes keeps no manager.
    auto it = m_nestedManagers.find(cmd);
    // Only an empty manager is dropped. Undo and redo then find none for this paste and return at
    // once.
    if (it != m_nestedManagers.end() && it->second->GetCount() == 0) m_nestedManagers.erase(it);
}

void CPwAfterPasteCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    CommandManager* manager = NestedManager(cmd);
    if (!manager) return;
    // Kept for a redo of the paste.
    while (manager->GetLastCommand()) manager->UndoLast(true);
}

void CPwAfterPasteCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    CommandManager* manager = NestedManager(cmd);
    // RedoLast does the work and reports whether a command was redone, so the loop needs no body
    // and ends when none is left.
    if (!manager) return;
    while (manager->RedoLast(true)) {
    }
}

// ---- writes ----

bool CPwAfterPasteCmdNotify::IsPasted(Node* node) const {
    // Outside a run nothing counts as pasted.
    return m_pRun && m_pRun->pasted.count(node) > 0;
}

bool CPwAfterPasteCmdNotify::IsCreated(Node* node) const {
    // In a cover paste a target is on the list but its parent is not, so it is not taken as
    // created; a child of that target has a listed parent and is. IsPasted being true also
    // guarantees that m_pRun is set.
    return IsPasted(node) && (m_pRun->plainPaste || IsPasted(node->GetParent()));
}

CommandManager* CPwAfterPasteCmdNotify::Nested() {
    // Needs a current run. The manager is made at the first outside change, so a paste that stays
    // within its own nodes normally never gets one.
    std::unique_ptr<CommandManager>& slot = m_nestedManagers[m_pRun->command];
    if (!slot) slot = std::make_unique<CommandManager>(nullptr, -1);
    return slot.get();
}

void CPwAfterPasteCmdNotify::Write(Node* node, const CStringW& key, const CObject& value) {
    if (!node) return;
    if (IsPasted(node))
        node->SetFieldValue(key, value);
    else
        Nested()->Execute(new CExactValueCmd(node, key, value), true, false);
}

void CPwAfterPasteCmdNotify::RemoveFromParent(Node* node, Node* parent) {
    // A node already taken out, or moved under another parent, is left alone, so a repeated call
    // does no harm.
    if (!node || !parent || node->GetParent() != parent) return;
    int index = CDataTree::IndexOf(node);
    if (index < 0) return;
    // Asks IsCreated, not IsPasted: a cover-paste target is on the list but stood in the tree
    // before, so its removal has to be undoable.
    if (IsCreated(node))
        parent->RemoveChild(index);
    else
        Nested()->Execute(new ZjFrondEx::cmd::CRemoveChildCmd(node, parent), true, false);
}

void CPwAfterPasteCmdNotify::RebuildFullCode(IParallelNodeEx* bill) {
    if (!bill) return;
    if (IsPasted(bill)) {
        CVxPwModelToolkit::UpdateBillFullCode(bill);
        return;
    }
    // The full code is the field the host call writes, so it is the one kept for undo. The stored
    // function holds the bill's pointer, and the bill must live as long as the manager keeps this
    // command.
    Nested()->Execute(new CHostWriteCmd(bill, {FieldKey(FieldNo::FullCode)},
                                        [bill] { CVxPwModelToolkit::UpdateBillFullCode(bill); }),
                      true, false);
}

void CPwAfterPasteCmdNotify::SetMaterialKind(IParallelNodeEx* node, const CStringW& kind) {
    if (!node) return;
    if (IsPasted(node)) {
        node->SetMaterialKind(kind);
        return;
    }
    // Both fields are named because the host call writes both; one left out would not be given
    // back on undo. The kind is captured by value, since a redo runs long after the caller's
    // string is gone.
    Nested()->Execute(new CHostWriteCmd(node, {L"材料类别", L"设备性材料"},
                                        [node, kind] { node->SetMaterialKind(kind); }),
                      true, false);
}

void CPwAfterPasteCmdNotify::UpdateSplitCost(Node* node) {
    if (IsPasted(node))
        CToolKit::UpdateSplitCost(node);
    else
        CToolKit::UpdateSplitCost(node, Nested(), GetItemSpeciality(node));
}

// ---- edition bill codes, item codes, speciality ratios, full codes (steps 7 to 10) ----

void CPwAfterPasteCmdNotify::FullCodeIndex::Move(Node* bill, const CStringW& code) {
    // A bill that was not counted is ignored. Otherwise one count moves from the old text to the
    // new: with "A" held twice and "B" by none, moving one bill leaves one each. The old text is
    // read before it is overwritten.
    auto it = codeOf.find(bill);
    if (it == codeOf.end()) return;
    --counts[it->second];
    ++counts[code];
    it->second = code;
}

bool CPwAfterPasteCmdNotify::FullCodeIndex::UsedByOther(const CStringW& code, Node* bill) const {
    auto count = counts.find(code);
    int n = count == counts.end() ? 0 : count->second;
    auto own = codeOf.find(bill);
    // The bill's own entry is taken off first: a code held by two bills, this one included, gives
    // 2 - 1 = 1 and is in use, while a code held by this bill alone gives 0 and is free.
    if (own != codeOf.end() && own->second == code) --n;
    return n > 0;
}

bool CPwAfterPasteCmdNotify::IsFullCodeUsed(const CStringW& code, Node* bill) {
    // Built at the first question, so it already contains the codes written earlier in this step;
    // later writes are followed through Move. Without an item root the index stays empty and every
    // code counts as unused.
    if (!m_pRun->fullCodes) {
        // One enumeration of the project's bills for the whole step.
        m_pRun->fullCodes = std::make_unique<FullCodeIndex>();
        IProjectItemsMgrService* service = vxpw::GetProjectItemsMgrService();
        IParallelNode* root = service ? service->GetItemRoot(m_strProjectId) : nullptr;
        if (!root) return false;
        CVxList<IParallelNode*> bills;
        CDataTree::GetEnumerator(bills, root, &common::filter::CFilterFun::BillNodeFilter, nullptr,
                                 true);
        for (int i = 0; i < bills.GetCount(); ++i) {
            IParallelNode* other = bills[i];
            if (!dynamic_cast<model::quantity::IBillNode*>(other)) continue;
            CStringW full = FieldText(other, FieldKey(FieldNo::FullCode));
            ++m_pRun->fullCodes->counts[full];
            m_pRun->fullCodes->codeOf[other] = full;
        }
    }
    return m_pRun->fullCodes->UsedByOther(code, bill);
}

// True means the step applied to this edition, even if no bill on the list qualified; false means
// it was left out and the general rebuild may still run.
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
        // The full code is read back from the bill because the host call decides it. Without this
        // move a later candidate would be compared with a code the bill no longer has.
        if (m_pRun->fullCodes) m_pRun->fullCodes->Move(bill, FieldText(bill, fullKey));
    };
    for (int i = 0; i < list.GetCount(); ++i) {
        IParallelNode* node = list[i];
        if (!IsTyped(node)) continue;
        // A proxy is replaced by the real item, which may lie outside the pasted set; the write
        // helpers below then decide by that item whether a nested command is needed.
        if (auto* proxy = dynamic_cast<model::quantity::IWastageProxy*>(
                common::tool::GetProxy(m_strProjectId, node)))
            node = proxy->GetRealWastage();
        if (!node || node->GetType() != NodeType::Bill) continue;
        IParallelNode* parent = node->GetParent();
        // Only a bill directly under a project item is renumbered, because the prefix is that
        // parent's code.
        if (!dynamic_cast<model::quantity::IProjectItem*>(parent)) continue;
        auto* bill = dynamic_cast<IParallelNodeEx*>(node);
        if (!bill) continue;
        CStringW prefix = FieldText(parent, codeKey);
        CStringW full = FieldText(node, fullKey);
        if (full.GetLength() == fullLength) {
            // A full-length full code: the bill keeps its own code after the old prefix.
            CStringW code = FieldText(node, codeKey);
            // The first b characters give way to the new prefix: with b = 2, code "AA0102" and
            // prefix "BB", the last four characters are kept and the result is "BB0102".
            Write(node, codeKey, CObject(prefix + code.Right(code.GetLength() - b)));
            rebuild(bill);
            continue;
        }
        // A short full code: it follows the new prefix. Every candidate is checked, so two
        // pastes of one bill never share a full code.
        CStringW joined = prefix + full;
        // With prefix "01", full code "02003", fullLength 7 and a = 3, the joined text is
        // "0102003": the code becomes its first four characters, "0102", and the candidate is all
        // seven.
        Write(node, codeKey, CObject(joined.Left(fullLength - a)));
        CStringW candidate = joined.Left(fullLength);
        // A taken candidate is not written; the host builds the full code instead, with the new
        // code already in place on the bill.
        if (IsFullCodeUsed(candidate, node)) {
            rebuild(bill);
        } else {
            Write(node, fullKey, CObject(candidate));
            if (m_pRun->fullCodes) m_pRun->fullCodes->Move(node, candidate);
        }
    }
    // The index is right only while each change of a full code goes through Move, so it is not
    // kept beyond this step.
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
        // Other nodes on the list, bills included, keep their codes; both project properties must
        // match before any item is touched.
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
        // A ratio that already equals 100 is not written again, so an item outside the pasted set
        // gets no needless nested command.
        if (IsRatioSpeciality(speciality) &&
            !DataConvert::FloatEqual(FieldDouble(item, ratioKey), 100.0, -1))
            Write(item, ratioKey, CObject(100.0));
    }
}

void CPwAfterPasteCmdNotify::RebuildPastedFullCodes(NodeList& list, bool codesDone) {
    int a = 3;
    int b = -1;
    CVxPwModelToolkit::GetBillCodeMaxCount(m_strProjectId, a, b);
    // If b still holds its starting value of -1 after the call, no full code is rebuilt. The same
    // goes when the edition step has done the work.
    if (b == -1 || codesDone) return;
    // Every node that passes the cast is handed on, whatever its type; null entries are skipped by
    // the cast.
    for (int i = 0; i < list.GetCount(); ++i)
        if (auto* node = dynamic_cast<IParallelNodeEx*>(list[i])) RebuildFullCode(node);
}

// ---- demolition materials (step 12) ----

CStringW CPwAfterPasteCmdNotify::GetItemSpeciality(Node* node) {
    if (!node) return CStringW();
    // The search starts at the node itself and climbs to the nearest project item. If the top is
    // reached first, node becomes null, the cast below fails and the result is empty text.
    if (node->GetType() != NodeType::ProjectItem) {
        IParallelNode* up = node->GetParent();
        while (up && up->GetType() != NodeType::ProjectItem) up = up->GetParent();
        node = up;
    }
    auto* item = dynamic_cast<model::quantity::IProjectItem*>(node);
    return item ? item->GetItemProperty(kSpecialityKey) : CStringW();
}

void CPwAfterPasteCmdNotify::MarkDemolitionMaterials(NodeList& list) {
    // The first node decides for the whole list. Reading it needs a list that is not empty, which
    // CommandExecuteComplate checks before the steps start.
    CStringW speciality = GetItemSpeciality(list[0]);
    // Either word anywhere in the speciality text is enough to go on.
    if (speciality.Find(L"拆除") < 0 && speciality.Find(L"余物清理") < 0) return;
    // The pasted list holds the nodes below each pasted node already: each is visited once.
    OnceWalk walk{&common::filter::CFilterFun::MaterialOrPartsFilter, {}, {}};
    for (int i = 0; i < list.GetCount(); ++i) {
        for (IParallelNode* node : walk.Below(list[i])) {
            // The type is tested after the swap, so it is the source that must be a consumption
            // item. That source may not be among the pasted nodes, in which case SetMaterialKind
            // goes through a nested command.
            if (auto* proxy = dynamic_cast<model::pc::IParallelProxy*>(node))
                node = proxy->GetSourceNode();
            if (node && node->GetType() == NodeType::Wastage)
                SetMaterialKind(dynamic_cast<IParallelNodeEx*>(node), L"设备性材料");
        }
    }
}
