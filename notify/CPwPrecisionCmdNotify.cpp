#include "CPwPrecisionCmdNotify.h"

#include <unordered_set>
#include <vector>

#include "../commands/CPwSetPrecisionCmd.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "domain/quantity.h"
#include "frond/convert.h"
#include "frond/enums.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "frond/tree.h"
#include "services/precision.h"
#include "services/project_items.h"
#include "services/project_property.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"

VXPW_REGISTER_CLASS(CPwPrecisionCmdNotify, vxpw::keys::kPrecisionNotify);

using common::filter::CFilterFun;
using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using vxpw::FieldInt;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

namespace {

constexpr const wchar_t* kPluginTypeProperty = L"插件类型";
constexpr const wchar_t* kBatchCostValue = L"批次造价";
// The speciality of the resource summary.
constexpr int kResourceSpeciality = 13;
// The decimal places of a consumption item nested in another whatever the precision manager says.
constexpr int kNestedWastageDecimals = 4;

}  // namespace

bool QuantityEditorFilter(IParallelNode* node, void*) {
    IQuantityEditorService* service = vxpw::GetQuantityEditorService();
    IQuantityEditor* editor = service ? service->GetEditor() : nullptr;
    return editor && editor->AcceptNode(node);
}

void CPwPrecisionCmdNotify::CommandExecuteComplate(frond::commkit::CommandBase*) {
    if (NoProject()) return;
    IPrecisionMgrService* precision = vxpw::GetPrecisionMgrService();
    IProjectItemsMgrService* items = vxpw::GetProjectItemsMgrService();
    if (!precision || !items) return;
    IParallelNode* root = items->GetItemRoot(m_strProjectId);
    if (!root || root->GetChildCount() == 0) return;
    IPrjPrecision* settings = precision->GetPrjPrecision(m_strProjectId);
    if (!settings) return;

    NodeList schemes;
    ISchemeManagerService* schemeManager = vxpw::GetSchemeManagerService();
    if (IParallelNode* schemeRoot =
            schemeManager ? schemeManager->GetSchemeRoot(m_strProjectId) : nullptr)
        CDataTree::GetEnumerator(schemes, schemeRoot, CFilterFun::SchemeFilter, nullptr, true);
    NodeList resources;
    GetRcjNodes(resources, m_strProjectId);
    NodeList editorNodes;
    const bool updateAll = settings->NeedUpdateAll();
    if (updateAll)
        CDataTree::GetEnumerator(editorNodes, root, QuantityEditorFilter, nullptr, true);
    else
        GetKindNodes(root, editorNodes);
    ReCalcPrecision(&schemes, m_strProjectId);
    ReCalcPrecision(&editorNodes, m_strProjectId);
    ReCalcPrecision(&resources, m_strProjectId);
    ReCalcPcPrecision(&editorNodes, m_strProjectId);
    // The request is met only by a full update.
    if (updateAll) settings->SetNeedUpdateAll(false);
}

void CPwPrecisionCmdNotify::GetRcjNodes(NodeList& list, const CStringW& projectId) {
    IProjectItemsMgrService* items = vxpw::GetProjectItemsMgrService();
    if (!items) return;
    NodeList summaries;
    items->GetSpeItemList(projectId, ZjFrondEx::Enum::ePrjSpeType2Text(kResourceSpeciality),
                          summaries);
    if (summaries.GetCount() == 0 || !summaries.GetAt(0)) return;
    IParallelNode* container = summaries.GetAt(0)->GetChild(0);
    if (!container) return;
    CDataTree::GetEnumerator(list, container, CFilterFun::RcjFilter, nullptr, true);
}

void CPwPrecisionCmdNotify::GetKindNodes(Node* node, NodeList& list) {
    if (!node) return;
    // An explicit stack instead of recursion: trees may be deep.
    struct Level {
        Node* node;
        int next;
    };
    std::vector<Level> levels{{node, 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.node->GetChildCount()) {
            levels.pop_back();
            continue;
        }
        Node* child = level.node->GetChild(level.next++);
        if (!child || child->GetKind() != 1) continue;
        if (QuantityEditorFilter(child, nullptr)) list.Add(child);
        levels.push_back({child, 0});
    }
}

void CPwPrecisionCmdNotify::ReCalcPrecision(NodeList* list, const CStringW& projectId) {
    if (!vxpw::GetPrecisionMgrService() || !list) return;
    // The lists being walked, and the type-4 nodes whose lists were entered: each is entered once.
    // A list that holds its own node, an ancestor or another list that lists it back ends the
    // walk, and so do lists shared along many paths (a norm item listed twice by each of a chain
    // of others would be reached along exponentially many).
    struct Level {
        NodeList* list;
        int next;
    };
    std::vector<Level> path{{list, 0}};
    std::unordered_set<Node*> entered;
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next >= level.list->GetCount()) {
            path.pop_back();
            continue;
        }
        Node* node = level.list->GetAt(level.next++);
        if (!RecalcNode(node, projectId) || node->GetType() != NodeType::Ration) continue;
        NodeList* dependents = node->GetChildList(false);
        if (!dependents || !entered.insert(node).second) continue;
        path.push_back({dependents, 0});
    }
}

bool CPwPrecisionCmdNotify::RecalcNode(Node* node, const CStringW& projectId) {
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return false;
    double amount = 0.0;
    common::tool::CalcWastageAmount(FieldText(node, FieldKey(FieldNo::Formula)),
                                    FieldText(node, FieldKey(FieldNo::Content)), node, amount);
    int decimals = vxpw::GetPrecisionMgrService()->GetPrecision(
        projectId, ZjFrondEx::Enum::eQuantityType2Text(node->GetType()),
        FieldText(node, FieldKey(FieldNo::Unit)));
    if (IsNestedWastage(node)) decimals = kNestedWastageDecimals;
    node->SetFieldValue(FieldKey(FieldNo::Amount),
                        ZjFrondEx::data::CObject(DataConvert::FloatRound2(amount, decimals)));
    return true;
}

bool CPwPrecisionCmdNotify::IsNestedWastage(Node* node) {
    if (!node || node->GetType() != NodeType::Wastage) return false;
    IParallelNode* parent = node->GetParent();
    if (!parent) return false;
    if (FieldInt(node, FieldKey(FieldNo::Relation)) == 1) return false;
    return parent->GetType() == NodeType::Wastage;
}

bool CPwPrecisionCmdNotify::ReCalcPcPrecision(NodeList*, const CStringW& projectId) {
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(projectId);
    if (!page) return false;
    CStringW pluginType;
    page->GetPropertyValue(kPluginTypeProperty, pluginType);
    if (!DataConvert::StringEqual(pluginType, kBatchCostValue)) return false;
    CPwSetPrecisionCmd command;
    command.SetProjectID(projectId);
    // A nested command that throws leaves the observer: the host abandons the command heard and
    // takes back all of it, rather than keep half a recalculation that nothing could undo.
    command.ExecuteCommand();
    return true;
}
