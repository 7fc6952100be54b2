#include "CDeleteWstCmd_PW.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "../frame/service_locator.h"
#include "domain/prj_content_cmd.h"
#include "services/scheme_manager.h"
#include "services/project_property.h"
#include "domain/cost_toolkit.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "frond/command_base.h"
#include "frond/enums.h"
#include "frond/exception.h"
#include "frond/node_views.h"
#include "services/property.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"

using common::filter::CFilterFun;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

// The project type of a command without a property page: none, so UpdateJdfs stays inactive.
constexpr eProjectType kNoProjectType = 0;

constexpr const wchar_t* kProjectTypeProperty = L"工程类型";
constexpr const wchar_t* kSpecialityValue = L"专业类型";
constexpr const wchar_t* kSplitField = L"拆分";

bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool IsListedByParent(IParallelNode* node) {
    IParallelNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return false;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node) return true;
    return false;
}

// Listed by its parent, and so on up to a node without a parent.
bool IsInTree(IParallelNode* node) {
    if (!node) return false;
    for (IParallelNode* n = node; n->GetParent(); n = n->GetParent())
        if (!IsListedByParent(n)) return false;
    return true;
}

// An entry with what it takes out of the tree along with itself: the item of a proxy, a composite's
// children.
void AppendTakenAlong(IParallelNode* node, std::vector<IParallelNode*>& out) {
    out.push_back(node);
    if (CFilterFun::WastageProxyFilter(node, nullptr)) {
        if (IParallelNode* real = pw::quantity::GetRealNode(node)) out.push_back(real);
    } else if (CFilterFun::CompositeFilter(node, nullptr)) {
        for (int i = 0; i < node->GetChildCount(); ++i) out.push_back(node->GetChild(i));
    }
}

// Whether the node or one of its ancestors is among the roots.
template <typename Roots>
bool IsWithin(IParallelNode* node, const Roots& roots) {
    for (IParallelNode* n = node; n; n = n->GetParent())
        if (roots.count(n)) return true;
    return false;
}

// What the sibling filter compares a focus candidate with.
struct SiblingQuery {
    IParallelNode* parentItem;
    const std::unordered_set<IParallelNode*>* beingDeleted;
};

// A consumption item or bill item under the same parent consumption item, a proxy judged by what
// it stands for; nothing that this command takes out of the tree. The search for a focus shows
// this filter every node of the tree after (or before) the deleted one: the parent item, which
// a consumption item's own parent usually is, rules out nearly all of them before the climb to
// the top, so that a chain 100,000 deep is not climbed once per node.
bool SiblingWastageOrBillFilter(IParallelNode* candidate, void* p) {
    const auto* query = static_cast<const SiblingQuery*>(p);
    IParallelNode* real = pw::quantity::GetRealNode(candidate);
    if (!real || !CFilterFun::WastageOrBillFilter(real, nullptr)) return false;
    if (pw::CDataTreeEx::GetParentWst(real->GetProjectId(), real) != query->parentItem)
        return false;
    return !IsWithin(real, *query->beingDeleted);
}

}  // namespace

// ---- construction and set-up ----

CDeleteWstCmd_PW::CDeleteWstCmd_PW() : m_subCmdMgr(nullptr, -1), m_eProjectType(kNoProjectType) {}

CDeleteWstCmd_PW::CDeleteWstCmd_PW(IParallelNode* node, model::property::IPropertyPageBase* page,
                                   ePrjSpeType speType, bool deleteProxies)
    : m_subCmdMgr(nullptr, -1), m_eSpeType(speType), m_eProjectType(kNoProjectType) {
    AddNode(node);
    if (page) ReadProjectType(page);
    m_bDelProxy = deleteProxies;
    m_bNeedReCal = true;
    m_pPropertyPage = page;
}

CDeleteWstCmd_PW::CDeleteWstCmd_PW(ICommonActionExecute* action, CVxList<IParallelNode*>& nodes)
    : m_subCmdMgr(nullptr, -1), m_eProjectType(kNoProjectType) {
    m_bDelProxy = true;
    m_bNeedReCal = true;
    CVxList<IParallelNode*>* source = &nodes;
    if (nodes.GetCount() == 0 && action) source = action->GetSelectNodes(true);
    if (source)
        for (int i = 0; i < source->GetCount(); ++i) AddNode(source->GetAt(i));
    if (!action) return;
    CStringW projectId = action->GetProjectID();
    m_eSpeType = ZjFrondEx::Enum::Text2ePrjSpeType(action->GetValue(kSpecialityValue));
    model::property::IPropertyPageBase* page = nullptr;
    if (IProjectjPropertyMgrService* service = vxpw::GetProjectPropertyMgrService())
        if (model::property::IPropertyMgr* manager = service->GetPropertyMgr(projectId))
            page = manager->GetPropertyPage(ZjFrondEx::Enum::ePropType2Text(0));
    CStringW projectType;
    if (page) page->GetPropertyValue(kProjectTypeProperty, projectType);
    m_eProjectType = ZjFrondEx::Enum::Text2eProjectType(projectType);
}

CDeleteWstCmd_PW::~CDeleteWstCmd_PW() = default;

void CDeleteWstCmd_PW::AddNode(IParallelNode* node) {
    if (node) m_nodeList.Add(node);
}

void CDeleteWstCmd_PW::SetPropertyPage(model::property::IPropertyPageBase* page) {
    m_pPropertyPage = page;
    if (page) ReadProjectType(page);
}

void CDeleteWstCmd_PW::ReadProjectType(model::property::IPropertyPageBase* page) {
    CStringW projectType;
    page->GetPropertyValue(kProjectTypeProperty, projectType);
    m_eProjectType = ZjFrondEx::Enum::Text2eProjectType(projectType);
}

// ---- execution ----

void CDeleteWstCmd_PW::ExecuteCommand() {
    if (m_nodeList.GetCount() == 0) throw frond::Exception(L"没有选择节点", nullptr);
    m_pFirstNode = m_nodeList[0];
    m_pFocusNode = nullptr;
    m_pFocusSource = nullptr;
    m_deletedEntries.clear();
    m_savedFlags.clear();
    m_flagSaved.clear();

    CStringW projectId;
    bool bidding = false;
    TakeProjectOfFirstNode(projectId, bidding);
    m_pOtherQuanNode = GetOtherQuanNode(projectId);
    SaveOtherQuanChildren();
    CollectNodesBeingDeleted();
    m_nLastDeleted = LastEntryToDelete();

    std::unordered_set<IParallelNode*> earlier;
    for (int i = 0; i < m_nodeList.GetCount(); ++i) {
        if (!IsStillToDelete(i, earlier)) continue;
        DeleteEntry(projectId, bidding, i);
    }
    KeepFocusInTree(projectId);
}

void CDeleteWstCmd_PW::TakeProjectOfFirstNode(CStringW& projectId, bool& bidding) {
    projectId = CStringW();
    bidding = false;
    if (!dynamic_cast<IParallelNodeEx*>(m_pFirstNode)) return;
    projectId = m_pFirstNode->GetProjectId();
    bidding = CToolKit::IsEleToZtb(projectId);
}

void CDeleteWstCmd_PW::SaveOtherQuanChildren() {
    m_savedChildren.RemoveAll();
    m_savedChildSet.clear();
    if (!m_pOtherQuanNode) return;
    for (int i = 0; i < m_pOtherQuanNode->GetChildCount(); ++i) {
        m_savedChildren.Add(m_pOtherQuanNode->GetChild(i));
        m_savedChildSet.insert(m_pOtherQuanNode->GetChild(i));
    }
}

// Every node of the list, the item each proxy of the list stands for and each composite's
// children: what this execution takes out of the tree (with their descendants).
void CDeleteWstCmd_PW::CollectNodesBeingDeleted() {
    std::vector<IParallelNode*> taken;
    for (int i = 0; i < m_nodeList.GetCount(); ++i) AppendTakenAlong(m_nodeList[i], taken);
    m_nodesBeingDeleted = std::unordered_set<IParallelNode*>(taken.begin(), taken.end());
}

// The last entry that this execution deletes (not skipped as below): it chooses the focus.
int CDeleteWstCmd_PW::LastEntryToDelete() {
    // What the entries before j take out of the tree, counted, so that going down from the last
    // entry each one's share is taken back when j reaches it.
    std::unordered_map<IParallelNode*, int> earlier;
    std::vector<IParallelNode*> taken;
    auto count = [&](int entry, int by) {
        taken.clear();
        AppendTakenAlong(m_nodeList[entry], taken);
        for (IParallelNode* n : taken)
            if ((earlier[n] += by) == 0) earlier.erase(n);
    };
    const int entries = m_nodeList.GetCount();
    for (int i = 0; i + 1 < entries; ++i) count(i, 1);
    for (int j = entries - 1; j >= 0; --j) {
        if (j + 1 < entries) count(j, -1);
        IParallelNode* node = m_nodeList[j];
        if (!IsListedByParent(node) || !IsInTree(node)) continue;
        if (!IsWithin(node, earlier)) return j;
    }
    return -1;
}

// An entry is deleted once: not when it came earlier in the list, nor when an earlier deletion
// already took it out of its parent (the item of a proxy, a composite's child).
bool CDeleteWstCmd_PW::IsStillToDelete(int index, std::unordered_set<IParallelNode*>& earlier) {
    IParallelNode* node = m_nodeList[index];
    if (!earlier.insert(node).second) return false;
    // Gone with an ancestor that this execution deleted earlier counts as deleted too.
    return IsListedByParent(node) && IsInTree(node);
}

void CDeleteWstCmd_PW::DeleteEntry(const CStringW& projectId, bool bidding, int index) {
    IParallelNode* node = m_nodeList[index];
    if (CFilterFun::WastageProxyFilter(node, nullptr))
        DeleteRealItemOfProxy(node);
    else if (CFilterFun::CompositeFilter(node, nullptr))
        DeleteCompositeChildren(node);
    DeleteNodeItself(projectId, node, index == m_nLastDeleted);
    m_deletedEntries.push_back(node);
    RepairAfterDeletion(projectId, bidding, node);
}

// The item a proxy stands for goes first; its other proxies stay.
void CDeleteWstCmd_PW::DeleteRealItemOfProxy(IParallelNode* proxy) {
    IParallelNode* real = pw::quantity::GetRealNode(proxy);
    if (real) RunNestedDelete(NewNestedCommand(real, false));
}

// A composite's children go first, last child first, each with its own repairs.
void CDeleteWstCmd_PW::DeleteCompositeChildren(IParallelNode* composite) {
    for (int i = composite->GetChildCount() - 1; i >= 0; --i)
        RunNestedDelete(NewNestedCommand(composite->GetChild(i), m_bDelProxy));
}

void CDeleteWstCmd_PW::DeleteNodeItself(const CStringW& projectId, IParallelNode* node,
                                        bool isLast) {
    auto* deleteCmd = new ZjFrondEx::cmd::CDeleteCmd(node);
    CVxList<ZjFrondEx::cmd::CommandBaseEx*> commands;
    commands.Add(deleteCmd);
    std::unique_ptr<ZjFrondEx::cmd::CUnionCmd> unionCmd(
        new ZjFrondEx::cmd::CUnionCmd(commands, nullptr));
    // The focus is chosen while the last node is still in the tree.
    if (isLast) ChooseFocus(projectId, node, deleteCmd->GetFocusNode());
    RunNested(unionCmd.release());
    if (!m_pFocusNode) {
        m_pFocusNode = deleteCmd->GetFocusNode();
        m_pFocusSource = node;
    }
}

void CDeleteWstCmd_PW::RepairAfterDeletion(const CStringW& projectId, bool bidding,
                                           IParallelNode* node) {
    SetWastageSplitField(node);
    UpdateJdfs(node);
    if (m_bDelProxy) UpdateProxy(projectId, node);
    UpdateOtherQuanNode(node);
    if (m_bNeedReCal) UpdateWastageCost(node);
    if (!bidding) UpdatePrjContent(node);
}

// The nearest following, else preceding, consumption or bill item under the same parent
// consumption item; else the parent item, else the parent. A deleted item related to its parent
// ("关联父级量" 1) hands the focus to the parent when the candidate is not so related.
void CDeleteWstCmd_PW::ChooseFocus(const CStringW& projectId, IParallelNode* node,
                                   IParallelNode* deleteFocus) {
    m_pFocusNode = deleteFocus;
    m_pFocusSource = node;
    IParallelNode* parent = node->GetParent();
    if (!CFilterFun::WastageOrBillFilter(node, nullptr) || !parent) return;

    IParallelNode* parentItem = pw::CDataTreeEx::GetParentWst(projectId, node);
    SiblingQuery query{parentItem, &m_nodesBeingDeleted};
    IParallelNode* candidate = CDataTree::GetNextNode(node, &SiblingWastageOrBillFilter, &query);
    if (!candidate) candidate = CDataTree::GetPrevNode(node, &SiblingWastageOrBillFilter, &query);
    if (!candidate) candidate = parentItem ? parentItem : parent;
    m_pFocusNode = candidate;

    const CStringW relationKey = FieldKey(FieldNo::Relation);
    if (vxpw::FieldInt(node, relationKey) == 1 && m_pFocusNode &&
        vxpw::FieldInt(m_pFocusNode, relationKey) == 0)
        m_pFocusNode = parent;
}

// A focus that the deletions or repairs took out of the tree moves to the parent item of the
// node that chose it, else its parent, else the nearest ancestor still in the tree.
void CDeleteWstCmd_PW::KeepFocusInTree(const CStringW& projectId) {
    if (!m_pFocusNode || IsInTree(m_pFocusNode) || !m_pFocusSource) return;
    IParallelNode* parentItem = pw::CDataTreeEx::GetParentWst(projectId, m_pFocusSource);
    IParallelNode* parent = m_pFocusSource->GetParent();
    IParallelNode* fallback = parentItem ? parentItem : parent;
    while (fallback && !IsInTree(fallback)) fallback = fallback->GetParent();
    m_pFocusNode = fallback;
}

// ---- repairs ----

void CDeleteWstCmd_PW::SetWastageSplitField(IParallelNode* node) {
    IParallelNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return;
    if (!IsOneOf(parent->GetType(), {NodeType::Material, NodeType::Wastage, NodeType::Equipment}))
        return;
    if (!dynamic_cast<IParallelNodeEx*>(parent)) return;
    const CStringW splitKey = ZjFrondEx::Enum::eRcjFieldType2Text(10);
    CObject* splitFlag = parent->GetFieldValue(splitKey);
    if (!splitFlag) return;
    CVxList<IParallelNode*> childWastages;
    pw::CDataTreeEx::GetChiWstLst(parent->GetProjectId(), parent, childWastages);
    int childCount = parent->GetChildCount();
    int split = childCount > 0 && childCount > childWastages.GetCount() ? 1 : 0;
    if (splitFlag->ToInt() == split) return;
    SaveSplitFlag(parent, *splitFlag);
    parent->SetFieldValue(splitKey, CObject(split));
}

void CDeleteWstCmd_PW::SaveSplitFlag(IParallelNode* parent, const CObject& flag) {
    if (m_flagSaved.insert(parent).second) m_savedFlags.push_back({parent, flag});
}

// Each flag as it was before the execution: the value before the first write, whether this
// command or a nested delete made it (a proxy's item and the proxy may share their parent).
void CDeleteWstCmd_PW::RestoreSplitFlags() {
    const CStringW splitKey = ZjFrondEx::Enum::eRcjFieldType2Text(10);
    for (auto it = m_savedFlags.rbegin(); it != m_savedFlags.rend(); ++it)
        it->parent->SetFieldValue(splitKey, it->flag);
}

void CDeleteWstCmd_PW::UpdateJdfs(IParallelNode* node) {
    if (m_eSpeType == 0 || !CFilterFun::UnCalcMatFilter(node, nullptr)) return;
    if (!IsOneOf(m_eSpeType, {1, 4, 7, 10}) || !IsOneOf(m_eProjectType, {1, 2, 4})) return;
    IParallelNode* ration = node;
    while (ration && ration->GetType() != NodeType::Ration) ration = ration->GetParent();
    if (!ration) return;
    CVxList<IParallelNode*> rations;
    rations.Add(ration);
    CToolKit::UpdateCooperateScale(rations, &m_subCmdMgr,
                                   ZjFrondEx::Enum::ePrjSpeType2Text(m_eSpeType));
}

void CDeleteWstCmd_PW::UpdateProxy(const CStringW& projectId, IParallelNode* node) {
    if (!node) return;
    CVxList<IParallelNode*> items;
    if (node->GetType() == NodeType::ProjectItem) {
        CDataTree::GetEnumerator(items, node, &CFilterFun::WastageFilter, nullptr, true);
    } else if (IParallelNode* parent = node->GetParent();
               parent && parent->GetType() == NodeType::ProjectItem) {
        items.Add(node);
    }
    for (int i = 0; i < items.GetCount(); ++i) {
        IParallelNode* item = items[i];
        if (!item) continue;
        if (IParallelNode* proxy = common::tool::GetProxy(projectId, item))
            RunNested(new ZjFrondEx::cmd::CDeleteCmd(proxy));
    }
}

void CDeleteWstCmd_PW::UpdateOtherQuanNode(IParallelNode* node) {
    // Nothing is added to it while the command runs: a node it did not hold then is not there.
    if (!m_pOtherQuanNode || !m_savedChildSet.count(node)) return;
    for (int i = 0; i < m_pOtherQuanNode->GetChildCount(); ++i) {
        if (m_pOtherQuanNode->GetChild(i) != node) continue;
        m_pOtherQuanNode->RemoveChild(i);
        return;
    }
}

void CDeleteWstCmd_PW::UpdateWastageCost(IParallelNode* node) {
    const CStringW speText = ZjFrondEx::Enum::ePrjSpeType2Text(m_eSpeType);
    int type = node->GetType();
    if (IsOneOf(type, {7, 8, 9})) CToolKit::UpdateRationCostByRCJ(node, &m_subCmdMgr, speText);
    IParallelNode* parent = node->GetParent();
    if (parent &&
        (parent->GetType() == NodeType::Material ||
         (parent->GetType() == type && IsOneOf(type, {NodeType::Equipment, NodeType::Wastage}))))
        CToolKit::UpdateSplitCost(parent, &m_subCmdMgr, speText);
}

void CDeleteWstCmd_PW::UpdatePrjContent(IParallelNode* node) {
    IParallelNode* bill = CToolKit::GetParentBillNode(node);
    if (!bill || !dynamic_cast<IParallelNodeEx*>(node)) return;
    CObject* split = node->GetFieldValue(kSplitField);
    int childCount = node->GetChildCount();
    if (childCount > 0 && split && split->ToInt() == 1) {
        for (int i = 0; i < childCount; ++i) {
            IParallelNode* child = node->GetChild(i);
            if (dynamic_cast<IParallelNodeEx*>(child)) UpdatePrjContentOf(bill, child);
        }
    } else {
        UpdatePrjContentOf(bill, node);
    }
}

// Re-sums the bill's amount of the item's project content, when the item names one.
void CDeleteWstCmd_PW::UpdatePrjContentOf(IParallelNode* bill, IParallelNode* item) {
    CObject* contentField = item->GetFieldValue(FieldKey(FieldNo::PrjContent));
    if (!contentField) return;
    CStringW content = contentField->ToString();
    if (content.IsEmpty()) return;
    double sum = 0.0;
    CToolKit::GetPrjContentSumAmount(bill, content, sum);
    RunNested(new common::cmd::CModifyPrjContentCmd(bill, FieldKey(FieldNo::PrjContentList),
                                                    content, sum));
}

IParallelNodeEx* CDeleteWstCmd_PW::GetOtherQuanNode(const CStringW& projectId) {
    ISchemeManagerService* service = vxpw::GetSchemeManagerService();
    if (!service) return nullptr;
    IParallelNodeEx* root = service->GetSchemeRoot(projectId);
    if (!root) return nullptr;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        IParallelNode* child = root->GetChild(i);
        if (CFilterFun::OtherSchemesFilter(child, nullptr))
            return dynamic_cast<IParallelNodeEx*>(child);
    }
    return nullptr;
}

// ---- undo ----

// Nested commands first, so that each nested delete's own restore of the other-schemes node is
// overwritten by this command's snapshot, and every node is back under its parent before it is
// listed there again; the split flags last, so that a flag a nested delete gave back as it was
// before its own run comes back as it was before this one.
void CDeleteWstCmd_PW::ExecuteUndo() {
    m_pFocusNode = m_pFirstNode;
    UndoNestedCommands();
    ResumeOtherQuanNode();
    RestoreSplitFlags();
    for (IParallelNode* node : m_deletedEntries) node->MarkNode(true);
}

void CDeleteWstCmd_PW::UndoNestedCommands() {
    while (m_subCmdMgr.GetCount() != 0) m_subCmdMgr.UndoLast(false);
}

void CDeleteWstCmd_PW::ResumeOtherQuanNode() {
    if (!m_pOtherQuanNode) return;
    m_pOtherQuanNode->RemoveAllChildren(false);
    for (int i = 0; i < m_savedChildren.GetCount(); ++i)
        m_pOtherQuanNode->InsertChild(m_pOtherQuanNode->GetChildCount(), m_savedChildren[i]);
}

// ---- nested commands ----

// A nested delete takes this command's page, speciality and recalculate flag; without a page it
// also takes this command's project type (read from the project's properties by the action
// constructor).
CDeleteWstCmd_PW* CDeleteWstCmd_PW::NewNestedCommand(IParallelNode* node, bool deleteProxies) {
    auto* nested = new CDeleteWstCmd_PW(node, m_pPropertyPage, m_eSpeType, deleteProxies);
    nested->SetNeedReCal(m_bNeedReCal);
    if (!m_pPropertyPage) nested->m_eProjectType = m_eProjectType;
    return nested;
}

void CDeleteWstCmd_PW::RunNested(frond::commkit::CommandBase* command) {
    m_subCmdMgr.Execute(command, true, false);
}

// The flags the nested delete wrote join this command's, after those it wrote earlier: kept by
// the sub-command manager, the nested command outlives its run.
void CDeleteWstCmd_PW::RunNestedDelete(CDeleteWstCmd_PW* command) {
    RunNested(command);
    for (const SavedFlag& saved : command->m_savedFlags) SaveSplitFlag(saved.parent, saved.flag);
}

VXPW_REGISTER_CLASS(CDeleteWstCmd_PW, vxpw::keys::kDeleteWstCmd);

// ---- free functions ----

namespace pw {

void DeleteWastageRelation(IParallelNode* node) {
    CDeleteWstCmd_PW command(node, nullptr, 0, true);
    command.SetNeedReCal(false);
    command.SetDelProxy(false);
    command.ExecuteCommand();
}

void DeleteWastageRelationAndProxy(IParallelNode* node) {
    CDeleteWstCmd_PW command(node, nullptr, 0, true);
    command.SetDelProxy(true);
    command.ExecuteCommand();
}

}  // namespace pw
