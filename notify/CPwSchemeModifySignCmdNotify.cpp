#include "CPwSchemeModifySignCmdNotify.h"

#include <utility>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "repair_writes.h"
#include "domain/editor_parts.h"
#include "domain/prj_param_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/tree_tools.h"
#include "domain/wastage_toolkit.h"
#include "frond/delete_cmd.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "frond/tree.h"
#include "frond/union_cmd.h"
#include "services/project_property.h"
#include "services/revise.h"
#include "services/scheme_manager.h"

namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

VXPW_REGISTER_CLASS(CPwSchemeModifySignCmdNotify, vxpw::keys::kSchemeModifySignNotify);

using common::filter::CFilterFun;
using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using vxpw::FieldInt;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::data::CObject;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

// The one module name used to analyse the event, fetch its records and refresh the editor; the
// three calls have to agree on it.
constexpr const wchar_t* kModule = L"配网工程量修订";
constexpr const wchar_t* kStandardLibrary = L"Velmar配网工程典型造价模块库";
constexpr const wchar_t* kKeepSignsEdition = L"Velmar版";
// These three integers live on each scheme, and SignScheme takes 0 in any of them to mean that no
// hash is held there.
constexpr const wchar_t* kHashKey = L"hashvalue";
constexpr const wchar_t* kAfterKey = L"aftstarhashvalue";
constexpr const wchar_t* kStatKey = L"stathashvalue";
constexpr const wchar_t* kTagKey = L"LastEditTag";
constexpr const wchar_t* kLibraryKey = L"资源库名称";
constexpr const wchar_t* kRevised = L"修";
constexpr const wchar_t* kConfirmed = L"标";

// Direct writes that leave a field alone when it already reads so: a field that is absent and
// would only be written empty stays absent, so that what an undo restores is not changed.
void WriteText(IParallelNode* node, const CStringW& key, const CStringW& text) {
    if (FieldText(node, key) != text) node->SetFieldValue(key, CObject(text));
}

void WriteInt(IParallelNode* node, const CStringW& key, int value) {
    CObject* present = node->GetFieldValue(key);
    // Only an integer field that already holds the value is skipped. An absent field, or one of
    // another kind, is written even when the value is 0.
    if (present && present->GetKind() == CObject::Kind::Int && present->ToInt() == value) return;
    node->SetFieldValue(key, CObject(value));
}

// A null node gives null, as does one without the extended interface, so callers cover both cases
// with one test.
IParallelNodeEx* AsEx(IParallelNode* node) {
    return dynamic_cast<IParallelNodeEx*>(node);
}

bool Contains(const CStringW& text, const wchar_t* part) {
    return text.Find(part) >= 0;
}

// The flag text of a touched node counts as set unless it is empty or "0".
bool IsFlagged(IParallelNode* node) {
    CStringW flag = FieldText(node, FieldKey(FieldNo::DeleteFlag));
    return !flag.IsEmpty() && flag != L"0";
}

bool ListHolds(CVxList<IParallelNode*>* list, IParallelNode* node) {
    return list && list->Find(node) >= 0;
}

IParallelNode* ParentOfType(IParallelNode* node, int type) {
    // The climb starts at the parent, so a node that is itself of the wanted type does not match.
    for (IParallelNode* n = node->GetParent(); n; n = n->GetParent())
        if (n->GetType() == type) return n;
    return nullptr;
}

IParallelNode* SchemeRoot(const CStringW& projectId) {
    ISchemeManagerService* service = vxpw::GetSchemeManagerService();
    return service ? service->GetSchemeRoot(projectId) : nullptr;
}

// The project's other-schemes node: the first child of the scheme root the filter accepts.
IParallelNode* OtherSchemesNode(const CStringW& projectId) {
    IParallelNode* root = SchemeRoot(projectId);
    for (int i = 0; root && i < root->GetChildCount(); ++i)
        if (CFilterFun::OtherSchemesFilter(root->GetChild(i), nullptr)) return root->GetChild(i);
    return nullptr;
}

bool Lists(IParallelNode* parent, IParallelNode* child) {
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == child) return true;
    return false;
}

// The entries the removals took out of the other-schemes node, in the order removed.
std::vector<IParallelNode*> RemovedEntries(const CommandManager& removals) {
    std::vector<IParallelNode*> entries;
    for (int i = 0; i < removals.GetCount(); ++i) {
        auto* removal = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(removals.GetAt(i));
        CVxList<IParallelNode*>* dealt = removal ? removal->GetDealNodeList() : nullptr;
        if (dealt && dealt->GetCount() > 0) entries.push_back(dealt->GetAt(0));
    }
    return entries;
}

// Whether the other-schemes node lists again a child that one of the removals took out of it.
bool ListsARemovedEntry(IParallelNode* other, const CommandManager& removals) {
    if (!other) return false;
    for (IParallelNode* entry : RemovedEntries(removals))
        if (Lists(other, entry)) return true;
    return false;
}

bool RevisionsOn(const CStringW& projectId) {
    // A project without a property page counts as having revisions off, as does any value other
    // than "1".
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(projectId);
    if (!page) return false;
    CStringW value;
    page->GetPropertyValue(L"启用修订", value);
    return value == L"1";
}

// The touched nodes, depth-first: the nested events' nodes first, then the event's own.
void CollectTouched(bll::reviseAnalyse::IReviseEvent* event, std::vector<IParallelNode*>& out) {
    CVxList<bll::reviseAnalyse::IReviseEvent*> nested;
    event->GetChildEvent(nested);
    // The order matters to PrepareTouchedNodes, which walks the result backwards: an event with
    // own node A and nested node B gives B, A, so A is handled first. A node touched by several
    // events appears several times.
    for (int i = 0; i < nested.GetCount(); ++i)
        if (nested[i]) CollectTouched(nested[i], out);
    if (CVxList<IParallelNode*>* own = event->GetDealNodeList())
        for (int i = 0; i < own->GetCount(); ++i) out.push_back(own->GetAt(i));
}

CStringW TagOf(const CStringW& description) {
    // The tests run in this order, so a description holding both "新增" and "被删除" yields "增". A text
    // with none of the three yields an empty tag, which clears the node's.
    if (Contains(description, L"新增")) return L"增";
    if (Contains(description, L"更改为")) return L"改";
    if (Contains(description, L"被删除")) return L"删";
    return CStringW();
}

// A "被删除" record stays while the node's parent still lists the node as a dependent; the
// node's own list (which never holds the node itself) would drop every such record.
bool DeletionStillListed(IParallelNode* node) {
    // A node without a parent is not listed anywhere, so its "被删除" record is dropped.
    IParallelNodeEx* parent = AsEx(node->GetParent());
    return parent && ListHolds(parent->GetChildList(false), node);
}

}  // namespace

void CPwSchemeModifySignCmdNotify::ForeignNodes::Add(Node* node) {
    // The insert succeeds only the first time, so the list keeps first-seen order without repeats
    // while the set answers lookups.
    if (members.insert(node).second) list.push_back(node);
}

CPwSchemeModifySignCmdNotify::CPwSchemeModifySignCmdNotify() = default;

// The nested managers go with the observer, and with them the removal commands they keep.
CPwSchemeModifySignCmdNotify::~CPwSchemeModifySignCmdNotify() = default;

CommandManager* CPwSchemeModifySignCmdNotify::TEST_NestedManager(CommandBase* cmd) const {
    return m_repairs.Kept(cmd);
}

void CPwSchemeModifySignCmdNotify::CommandPreComplate(CommandBase* cmd) {
    m_listedBefore.command = cmd;
    m_listedBefore.entries.clear();
    if (NoProject()) return;
    if (IParallelNode* other = OtherSchemesNode(m_strProjectId))
        for (int i = 0; i < other->GetChildCount(); ++i)
            m_listedBefore.entries.insert(other->GetChild(i));
}

void CPwSchemeModifySignCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    // What an earlier run of this command, or a command that lived here before, removed stays
    // as it is.
    m_repairs.Forget(cmd);
    m_dependentRemovals.Forget(cmd);
    const bool executed = m_listedBefore.command == cmd;  // not a redo
    if (executed) m_addedAndRemoved.erase(cmd);
    if (!NoProject()) Evaluate(cmd, true);
    if (executed) m_listedBefore = {};
}

void CPwSchemeModifySignCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    if (const CommandManager* removals = m_repairs.Kept(cmd)) {
        // The command's own undo may have given the other-schemes node its entries back already
        // (the delete command restores the node's whole list as it was before it): the removals
        // are then dropped, not undone, so that no entry comes back twice.
        if (!ListsARemovedEntry(OtherSchemesNode(m_strProjectId), *removals)) {
            m_repairs.UndoAll(cmd);
            TakeOutAddedEntries(cmd);
        }
    }
    // The dependents go back to their lists, newest first, after the other-schemes entries that
    // were taken out after them.
    m_dependentRemovals.UndoAll(cmd);
    // A redo removes anew.
    m_repairs.Forget(cmd);
    m_dependentRemovals.Forget(cmd);
    if (NoProject()) return;
    Evaluate(cmd, false);
}

void CPwSchemeModifySignCmdNotify::TakeOutAddedEntries(CommandBase* cmd) {
    IParallelNode* other = OtherSchemesNode(m_strProjectId);
    auto added = m_addedAndRemoved.find(cmd);
    if (!other || added == m_addedAndRemoved.end()) return;
    for (IParallelNode* entry : added->second)
        for (int at = other->GetChildCount() - 1; at >= 0; --at)
            if (other->GetChild(at) == entry) {
                other->RemoveChild(at);
                break;
            }
}

void CPwSchemeModifySignCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    // The removals are not replayed from the old manager, which the undo has dropped. They are
    // worked out afresh from the flags as they stand after the redo.
    CommandExecuteComplate(cmd);
}

void CPwSchemeModifySignCmdNotify::Evaluate(CommandBase* cmd, bool removals) {
    CStringW stage;
    bool reconfirmMarked = CPrjParamToolkit::IsGzBillJjPrj(m_strProjectId, stage);
    CStringW edition;
    CVxPwModelToolkit::GetAreaPluginType(edition);
    bool keepOtherSigns = edition == kKeepSignsEdition;

    // Goes first so that the scheme scan and its hashes see the tree after the flagged entries
    // have left it.
    MarkRevisions(cmd, removals);

    IParallelNode* root = SchemeRoot(m_strProjectId);
    if (!root) return;
    CVxList<IParallelNode*> schemes;
    ZjFrondEx::commkit::CDataTree::GetEnumerator(schemes, root, &CFilterFun::SchemeFilter, nullptr,
                                                 true);
    for (int i = 0; i < schemes.GetCount(); ++i)
        SignScheme(schemes[i], reconfirmMarked, keepOtherSigns);
}

// Chooses a scheme's mark. Without a pending after-hash, the stored hash is the baseline: stored
// 10 and current 12 give "修", and once the current hash is back at 10 the mark is empty again.
// With both other hashes set, they are compared instead: 7 and 7 accept the current hash as the
// new baseline with no mark, while 7 and 5 give "修" and leave the baseline alone. An after-hash
// without a stat hash gives no mark and stays in place.
void CPwSchemeModifySignCmdNotify::SignScheme(Node* scheme, bool reconfirmMarked,
                                              bool keepOtherSigns) {
    int hash = FieldInt(scheme, kHashKey);
    if (hash == 0) return;  // not tracked
    int after = FieldInt(scheme, kAfterKey);
    int stat = FieldInt(scheme, kStatKey);
    int current = CVxPwModelToolkit::GetSchemeHashVal(scheme, false);
    CStringW mark;
    if (after != 0 && stat != 0) {
        if (stat != after)
            mark = kRevised;
        else
            WriteInt(scheme, kHashKey, current);
        // Clearing the after-hash makes the pair count once; the next evaluation falls back to
        // comparing the stored hash with the current one.
        WriteInt(scheme, kAfterKey, 0);
    } else if (after == 0 && current != hash) {
        mark = kRevised;
    }

    const CStringW& markKey = FieldKey(FieldNo::Mark);
    CStringW text = FieldText(scheme, markKey);
    // Applies only when the text is exactly "标". The scheme keeps that text, the mark worked out
    // above is discarded, and both baselines move to the present state, so later changes are
    // measured from here.
    if (text == kConfirmed && reconfirmMarked) {
        WriteInt(scheme, kHashKey, current);
        WriteInt(scheme, kStatKey, CVxPwModelToolkit::GetSchemeHashVal(scheme, true));
        return;
    }
    // In this edition only the "修" part is touched and other signs in the text stay. Otherwise the
    // mark replaces the whole text, so an unchanged scheme ends up with an empty one.
    if (keepOtherSigns) {
        if (mark.IsEmpty() && Contains(text, kRevised))
            CWastageToolkit::ModifyFieldToSign(text, kRevised, false);
        else if (!mark.IsEmpty())
            CWastageToolkit::ModifyFieldToSign(text, mark, true);
    } else {
        text = mark;
    }
    WriteText(scheme, markKey, text);
}

void CPwSchemeModifySignCmdNotify::MarkRevisions(CommandBase* cmd, bool removals) {
    if (!RevisionsOn(m_strProjectId)) return;
    auto* event = dynamic_cast<Event*>(cmd);
    if (!event) return;
    if (auto* unionCmd = dynamic_cast<ZjFrondEx::cmd::CUnionCmd*>(cmd))
        unionCmd->SetChildCmdNotify(false);

    // Has to precede the analysis: it blanks the old tags and takes flagged nodes out, and the set
    // it returns is needed afterwards to prune the records.
    ForeignNodes foreign = PrepareTouchedNodes(event, cmd, removals);

    IAnalysisReviseManagerService* analysis = vxpw::GetAnalysisReviseManagerService();
    if (!analysis) return;
    IReviseAnalyser* analyser = analysis->FindAnalyser(m_strProjectId);
    if (!analyser) analyser = analysis->CreateAnalyser(m_strProjectId);
    if (analyser) analyser->AnalyseEvent(event, kModule);

    IReviseManagerService* revisions = vxpw::GetReviseManagerService();
    IReviseManager* manager = revisions ? revisions->GetReviseManager(m_strProjectId) : nullptr;
    if (!manager) return;
    CVxList<IReviseRecord*>* records = manager->GetReviseRecords(kModule);

    // With no records there is nothing to derive tags from, so the event's own nodes are blanked
    // and the editor is still refreshed.
    if (!records || records->IsEmpty()) {
        if (CVxList<IParallelNode*>* own = event->GetDealNodeList())
            for (int i = 0; i < own->GetCount(); ++i)
                if (IParallelNodeEx* node = AsEx(own->GetAt(i))) WriteText(node, kTagKey, L"");
        RefreshModule();
        return;
    }

    // Pruning in one stable pass: the kept records move forward over the dropped ones, then the
    // tail goes, newest entry first, so that no removal shifts the list.
    int kept = 0;
    for (int i = 0; i < records->GetCount(); ++i) {
        IReviseRecord* record = records->GetAt(i);
        bool keep = true;
        // A null entry is kept, and so is a record whose node lacks the extended interface, unless
        // that node is foreign. A record without a node is dropped.
        if (record) {
            IParallelNode* node = record->GetNode();
            if (!node || foreign.Holds(node)) {
                keep = false;
            } else if (AsEx(node)) {
                CStringW description;
                record->GetDescription(description);
                keep = !Contains(description, L"被删除") || DeletionStillListed(node);
            }
        }
        // The write position never passes the read position. With A, B, C and B dropped, A stays
        // at 0, C moves to 1, kept ends at 2 and the loop below removes index 2.
        if (keep) records->GetAt(kept++) = record;
    }
    for (int i = records->GetCount() - 1; i >= kept; --i) records->RemoveAt(i);

    // Covers every surviving record of the module, not just those of this command. Where a node
    // has several, the last in the list decides its tag.
    for (int i = 0; i < records->GetCount(); ++i) {
        IReviseRecord* record = records->GetAt(i);
        IParallelNodeEx* node = record ? AsEx(record->GetNode()) : nullptr;
        if (!node) continue;
        CStringW description;
        record->GetDescription(description);
        WriteText(node, kTagKey, TagOf(description));
    }
    RefreshModule();
}

CPwSchemeModifySignCmdNotify::ForeignNodes CPwSchemeModifySignCmdNotify::PrepareTouchedNodes(
    Event* event, CommandBase* cmd, bool removals) {
    ForeignNodes foreign;
    std::vector<IParallelNode*> touched;
    CollectTouched(event, touched);
    if (touched.empty()) return foreign;

    bool standardFound = false;
    for (IParallelNode* node : touched) {
        if (!AsEx(node)) continue;
        if (node->GetFieldValue(kTagKey)) WriteText(node, kTagKey, L"");
        if (FieldText(SourceNode(node), kLibraryKey) == kStandardLibrary)
            standardFound = true;
        else
            foreign.Add(node);
    }
    if (standardFound || !removals) return foreign;

    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        IParallelNode* node = *it;
        if (!AsEx(node) || !IsFlagged(node)) continue;
        IParallelNodeEx* parent = AsEx(node->GetParent());
        CVxList<IParallelNode*>* list = parent ? parent->GetChildList(false) : nullptr;
        if (list && list->Find(node) >= 0)
            m_dependentRemovals.Run(cmd, new vxpw::CDependentRemoveCmd(parent, node));
    }
    RemoveFlaggedOtherSchemes(cmd);
    return foreign;
}

void CPwSchemeModifySignCmdNotify::RemoveFlaggedOtherSchemes(CommandBase* cmd) {
    IParallelNode* other = OtherSchemesNode(m_strProjectId);
    if (!other) return;
    std::vector<Node*> added;
    for (int i = other->GetChildCount() - 1; i >= 0; --i) {
        IParallelNode* child = other->GetChild(i);
        if (!AsEx(child) || FieldText(child, FieldKey(FieldNo::DeleteFlag)) != L"1") continue;
        // A command that removes nothing keeps nothing.
        m_repairs.Run(cmd, new ZjFrondEx::cmd::CRemoveChildCmd(child, other));
        // Known after an execution; a redo, which the host does not announce beforehand, keeps
        // what the execution found.
        if (m_listedBefore.command == cmd && !m_listedBefore.entries.count(child))
            added.push_back(child);
    }
    if (m_listedBefore.command == cmd) m_addedAndRemoved[cmd] = std::move(added);
}

// Finds the node whose library name decides whether a touched node is standard. A wastage climbs
// to its enclosing bill and takes the parent of that bill's proxy, a bill node takes the parent of
// its own proxy, and a scheme item answers for itself. Any other kind, or a missing bill or proxy,
// gives null.
IParallelNode* CPwSchemeModifySignCmdNotify::SourceNode(Node* node) const {
    if (dynamic_cast<model::quantity::IWastage*>(node)) {
        IParallelNode* bill = ParentOfType(node, NodeType::Bill);
        IParallelNode* proxy = bill ? common::tool::GetProxy(m_strProjectId, bill) : nullptr;
        return proxy ? proxy->GetParent() : nullptr;
    }
    if (dynamic_cast<model::quantity::IBillNode*>(node)) {
        IParallelNode* proxy = common::tool::GetProxy(m_strProjectId, node);
        return proxy ? proxy->GetParent() : nullptr;
    }
    if (dynamic_cast<model::quantity::ISchemeItem*>(node)) return node;
    return nullptr;
}

void CPwSchemeModifySignCmdNotify::RefreshModule() const {
    // Without an active editor there is nothing to redraw, and the fields written so far stand
    // regardless.
    frond::share_ptr<IVxMultiPartEditor> editor = vxpw::GetActiveMultiPartEditor();
    if (editor) editor->RefreshModule(kModule, m_strProjectId);
}
