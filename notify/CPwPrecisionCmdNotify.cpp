#include "CPwPrecisionCmdNotify.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "../commands/CPwSetPrecisionCmd.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "repair_writes.h"
#include "domain/quantity.h"
#include "domain/quantity_amount_toolkit.h"
#include "frond/convert.h"
#include "frond/enums.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "frond/tree.h"
#include "services/pc_model.h"
#include "services/precision.h"
#include "services/project_items.h"
#include "services/project_property.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"

VXPW_REGISTER_CLASS(CPwPrecisionCmdNotify, vxpw::keys::kPrecisionNotify);

using common::filter::CFilterFun;
using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::commkit::DataConvert;
using frond::parallel::IParallelNode;
using vxpw::FieldInt;
using vxpw::FieldKey;
using vxpw::FieldText;
using ZjFrondEx::commkit::CDataTree;
using ZjFrondEx::data::CObject;
namespace NodeType = vxpw::NodeType;
namespace FieldNo = vxpw::FieldNo;

namespace {

constexpr const wchar_t* kPluginTypeProperty = L"插件类型";
constexpr const wchar_t* kBatchCostValue = L"批次造价";
// The speciality of the resource summary.
constexpr int kResourceSpeciality = 13;
// The decimal places of a consumption item nested in another whatever the precision manager says.
constexpr int kNestedWastageDecimals = 4;

// Clears the update-all request once a full update has met it. Its undo gives back the request
// as it stood before the command heard (the command's own undo, which runs first, may have set
// it otherwise), or as the clearing found it when that is not known; a redo clears it again.
class CUpdateAllMetCmd : public frond::commkit::CommandBase {
public:
    CUpdateAllMetCmd(const CStringW& projectId, std::optional<bool> before)
        : m_strProjectId(projectId), m_before(before) {}
    void ExecuteCommand() override {
        IPrjPrecision* settings = Settings();
        if (!settings) return;
        if (!m_before) m_before = settings->NeedUpdateAll();
        settings->SetNeedUpdateAll(false);
    }
    void ExecuteUndo() override {
        IPrjPrecision* settings = Settings();
        if (settings && m_before) settings->SetNeedUpdateAll(*m_before);
    }

private:
    IPrjPrecision* Settings() const {
        IPrecisionMgrService* precision = vxpw::GetPrecisionMgrService();
        return precision ? precision->GetPrjPrecision(m_strProjectId) : nullptr;
    }

    CStringW m_strProjectId;
    std::optional<bool> m_before;
};

// The batch amounts of the project's bills, by bill and sub-project id (the ids of the batch
// model's sub-projects, and the one id of a table that holds a single amount); null for none.
using BatchAmounts = std::map<std::pair<IParallelNode*, std::wstring>, std::optional<CObject>>;

BatchAmounts ReadBatchAmounts(const CStringW& projectId) {
    BatchAmounts amounts;
    IPcModelService* batch = vxpw::GetPcModelService();
    IProjectItemsMgrService* items = vxpw::GetProjectItemsMgrService();
    model::pc::IPcModel* model = batch ? batch->GetPcModel(projectId) : nullptr;
    IParallelNode* root = items ? items->GetItemRoot(projectId) : nullptr;
    if (!model || !root) return amounts;
    CVxList<IParallelNode*> bills;
    CDataTree::GetEnumerator(bills, root, CFilterFun::BillNodeFilter, nullptr, true);
    CVxList<const wchar_t*> ids;
    CQuantityAmountToolkit::GetAllPcSubPrjIdList(ids, projectId);
    const CStringW& key = FieldKey(FieldNo::Amount);
    for (int i = 0; i < bills.GetCount(); ++i) {
        model::pc::IValueTable* table = model->GetValueTable(bills[i]);
        if (!table) continue;
        auto read = [&](const wchar_t* id) {
            CObject* value = table->GetValue(id, key);
            amounts[{bills[i], id}] = value ? std::optional<CObject>(*value) : std::nullopt;
        };
        for (int j = 0; j < ids.GetCount(); ++j) read(ids[j]);
        CStringW only;
        if (table->GetOnlySubPrjId(key, only) == 1) read(only);
    }
    return amounts;
}

// The precision command run after the command heard, on the batch amounts. The command heard
// may have changed some of the same amounts (the host's precision command runs one itself,
// before the observer's amounts it reads changed), and its undo runs first: so the undo gives
// each amount this run changed the value it had before the command heard when that is known,
// else the value this run found.
class CBatchRoundingCmd : public frond::commkit::CommandBase {
public:
    CBatchRoundingCmd(const CStringW& projectId, std::optional<BatchAmounts> beforeCommand)
        : m_strProjectId(projectId), m_beforeCommand(std::move(beforeCommand)) {}
    void ExecuteCommand() override {
        m_changed.clear();
        const BatchAmounts found = ReadBatchAmounts(m_strProjectId);
        m_rounding = std::make_unique<CPwSetPrecisionCmd>();
        m_rounding->SetProjectID(m_strProjectId);
        m_rounding->ExecuteCommand();
        for (const auto& [at, now] : ReadBatchAmounts(m_strProjectId)) {
            auto was = found.find(at);
            const std::optional<CObject> before = was == found.end() ? std::nullopt : was->second;
            if (before.has_value() == now.has_value() && (!now || vxpw::SameValue(*before, *now)))
                continue;
            std::optional<CObject> back = before;
            if (m_beforeCommand) {
                auto first = m_beforeCommand->find(at);
                back = first == m_beforeCommand->end() ? std::nullopt : first->second;
            }
            m_changed.push_back({at, back});
        }
    }
    void ExecuteUndo() override {
        if (m_rounding) m_rounding->ExecuteUndo();
        IPcModelService* batch = vxpw::GetPcModelService();
        model::pc::IPcModel* model = batch ? batch->GetPcModel(m_strProjectId) : nullptr;
        if (!model) return;
        const CStringW& key = FieldKey(FieldNo::Amount);
        for (const auto& [at, back] : m_changed) {
            model::pc::IValueTable* table = model->GetValueTable(at.first);
            if (!table) continue;
            if (back)
                table->SetValue(at.second.c_str(), key, *back);
            else
                table->RemoveValue(at.second.c_str(), key);
        }
    }

private:
    CStringW m_strProjectId;
    std::optional<BatchAmounts> m_beforeCommand;
    std::unique_ptr<CPwSetPrecisionCmd> m_rounding;
    std::vector<std::pair<BatchAmounts::key_type, std::optional<CObject>>> m_changed;
};

// The command whose update runs, for the repairs, while the scope lasts.
class RunningUpdate {
public:
    RunningUpdate(CommandBase*& running, CommandBase* cmd) : m_running(running) { m_running = cmd; }
    ~RunningUpdate() { m_running = nullptr; }
    RunningUpdate(const RunningUpdate&) = delete;
    RunningUpdate& operator=(const RunningUpdate&) = delete;

private:
    CommandBase*& m_running;
};

}  // namespace

bool CPwPrecisionCmdNotify::IsBatchCost(const CStringW& projectId) {
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(projectId);
    if (!page) return false;
    CStringW pluginType;
    page->GetPropertyValue(kPluginTypeProperty, pluginType);
    return DataConvert::StringEqual(pluginType, kBatchCostValue);
}

// Without an open editor no node passes, so the editor list stays empty and only scheme nodes and
// resources are recomputed.
bool QuantityEditorFilter(IParallelNode* node, void*) {
    IQuantityEditorService* service = vxpw::GetQuantityEditorService();
    IQuantityEditor* editor = service ? service->GetEditor() : nullptr;
    return editor && editor->AcceptNode(node);
}

CPwPrecisionCmdNotify::CPwPrecisionCmdNotify() = default;

CPwPrecisionCmdNotify::~CPwPrecisionCmdNotify() = default;

CommandManager* CPwPrecisionCmdNotify::TEST_NestedManager(CommandBase* cmd) const {
    return m_repairs.Kept(cmd);
}

void CPwPrecisionCmdNotify::CommandPreComplate(CommandBase* cmd) {
    m_pPreCommand = cmd;
    m_preRequest.reset();
    m_preBatchAmounts.reset();
    if (NoProject()) return;
    IPrecisionMgrService* precision = vxpw::GetPrecisionMgrService();
    if (IPrjPrecision* settings = precision ? precision->GetPrjPrecision(m_strProjectId) : nullptr)
        m_preRequest = settings->NeedUpdateAll();
    if (IsBatchCost(m_strProjectId)) m_preBatchAmounts = ReadBatchAmounts(m_strProjectId);
}

void CPwPrecisionCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    // A command run again, or a new one at a freed command's address, starts with nothing kept.
    m_repairs.Forget(cmd);
    const std::optional<bool> requestBefore =
        cmd && cmd == m_pPreCommand ? m_preRequest : std::nullopt;
    // What was noted before the command serves this update only.
    struct Noted {
        CPwPrecisionCmdNotify& notify;
        ~Noted() {
            notify.m_pPreCommand = nullptr;
            notify.m_preRequest.reset();
            notify.m_preBatchAmounts.reset();
        }
    } noted{*this};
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
    {
        RunningUpdate running(m_pCommand, cmd);
        ReCalcPrecision(&schemes, m_strProjectId);
        ReCalcPrecision(&editorNodes, m_strProjectId);
        ReCalcPrecision(&resources, m_strProjectId);
        ReCalcPcPrecision(&editorNodes, m_strProjectId);
        // The request is met only by a full update.
        if (updateAll) m_repairs.Run(cmd, new CUpdateAllMetCmd(m_strProjectId, requestBefore));
    }
    m_repairs.Settle(cmd);
}

void CPwPrecisionCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    m_repairs.UndoAll(cmd);
}

void CPwPrecisionCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    m_repairs.RedoAll(cmd);
}

void CPwPrecisionCmdNotify::GetRcjNodes(NodeList& list, const CStringW& projectId) {
    IProjectItemsMgrService* items = vxpw::GetProjectItemsMgrService();
    if (!items) return;
    NodeList summaries;
    items->GetSpeItemList(projectId, ZjFrondEx::Enum::ePrjSpeType2Text(kResourceSpeciality),
                          summaries);
    // Only the first summary and its first child are looked at. When either is absent the list
    // stays as it was given.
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
        // The index moves on before the child is pushed: push_back may relocate the levels, after
        // which the reference must not be used.
        Node* child = level.node->GetChild(level.next++);
        // A child of another kind hides its whole branch, even if nodes of kind 1 lie below it.
        if (!child || child->GetKind() != 1) continue;
        // A child that the editor rejects is still entered, so accepted nodes below it are found.
        if (QuantityEditorFilter(child, nullptr)) list.Add(child);
        levels.push_back({child, 0});
    }
}

void CPwPrecisionCmdNotify::ReCalcPrecision(NodeList* list, const CStringW& projectId) {
    if (!vxpw::GetPrecisionMgrService() || !list) return;
    // The nodes reached, in the order first reached, and for each the type-4 nodes that list it.
    // Each list is entered once, at the first reach of its node, so that lists shared along many
    // paths (a norm item listed by each of a chain of others) cost their entries once.
    std::vector<Node*> nodes;
    std::vector<std::vector<int>> listedBy;
    std::unordered_map<Node*, int> index;
    struct Level {
        NodeList* list;
        int owner;  // -1 for the list walked
        int next;
    };
    std::vector<Level> lists{{list, -1, 0}};
    while (!lists.empty()) {
        Level& level = lists.back();
        if (level.next >= level.list->GetCount()) {
            lists.pop_back();
            continue;
        }
        Node* node = level.list->GetAt(level.next++);
        const int owner = level.owner;
        if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) continue;
        const auto [it, first] = index.try_emplace(node, static_cast<int>(nodes.size()));
        if (first) {
            nodes.push_back(node);
            listedBy.emplace_back();
        }
        if (owner >= 0) listedBy[it->second].push_back(owner);
        if (!first || node->GetType() != NodeType::Ration) continue;
        if (NodeList* dependents = node->GetChildList(false))
            lists.push_back({dependents, it->second, 0});
    }

    // Each node is computed once, after its dependencies among the nodes reached: its parent
    // first, then the nodes that list it. A dependency still on the way is a loop: the way ends
    // at it, and it is computed when its own turn comes.
    enum : char { kWaiting, kOnTheWay, kComputed };
    std::vector<char> state(nodes.size(), kWaiting);
    struct Step {
        int node;
        size_t next;  // 0 the parent, then the listing nodes from 1
    };
    std::vector<Step> way;
    for (int start = 0; start < static_cast<int>(nodes.size()); ++start) {
        if (state[start] != kWaiting) continue;
        state[start] = kOnTheWay;
        way.push_back({start, 0});
        while (!way.empty()) {
            Step& step = way.back();
            const int at = step.node;
            int dependency = -1;
            if (step.next == 0) {
                ++step.next;
                auto parent = index.find(nodes[at]->GetParent());
                if (parent != index.end()) dependency = parent->second;
            } else if (step.next <= listedBy[at].size()) {
                dependency = listedBy[at][step.next++ - 1];
            } else {
                RecalcNode(nodes[at], projectId);
                state[at] = kComputed;
                way.pop_back();
                continue;
            }
            if (dependency < 0 || state[dependency] != kWaiting) continue;
            state[dependency] = kOnTheWay;
            way.push_back({dependency, 0});
        }
    }
}

bool CPwPrecisionCmdNotify::RecalcNode(Node* node, const CStringW& projectId) {
    if (!dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return false;
    int decimals = vxpw::GetPrecisionMgrService()->GetPrecision(
        projectId, ZjFrondEx::Enum::eQuantityType2Text(node->GetType()),
        FieldText(node, FieldKey(FieldNo::Unit)));
    if (IsNestedWastage(node)) decimals = kNestedWastageDecimals;
    double amount = 0.0;
    const CStringW failure =
        common::tool::CalcWastageAmount(FieldText(node, FieldKey(FieldNo::Formula)),
                                        FieldText(node, FieldKey(FieldNo::Content)), node, amount);
    if (failure.IsEmpty()) {
        WriteAmount(node, DataConvert::FloatRound2(amount, decimals));
        return true;
    }
    // A formula that gives nothing (none, one that cannot be read, an unknown name) leaves the
    // amount the user stored: a number is brought to the precision as stored batch amounts are,
    // unless that would make it 0; a text, or no amount at all, stays as it is.
    CObject* stored = node->GetFieldValue(FieldKey(FieldNo::Amount));
    if (!stored || stored->GetKind() == CObject::Kind::Text) return true;
    const double value = stored->ToDouble();
    const double rounded = DataConvert::FloatRound2(value, decimals);
    if (DataConvert::FloatEqual(rounded, 0.0, -1) || DataConvert::FloatEqual(rounded, value, -1))
        return true;
    WriteAmount(node, rounded);
    return true;
}

void CPwPrecisionCmdNotify::WriteAmount(Node* node, double amount) {
    const CObject value(amount);
    const CStringW& key = FieldKey(FieldNo::Amount);
    if (CObject* stored = node->GetFieldValue(key); stored && vxpw::SameValue(*stored, value))
        return;
    m_repairs.Run(m_pCommand, new vxpw::CFieldValueCmd(node, key, value));
}

bool CPwPrecisionCmdNotify::IsNestedWastage(Node* node) {
    if (!node || node->GetType() != NodeType::Wastage) return false;
    IParallelNode* parent = node->GetParent();
    if (!parent) return false;
    // A relation flag of 1 leaves the item with the manager's precision, even under another
    // consumption item.
    if (FieldInt(node, FieldKey(FieldNo::Relation)) == 1) return false;
    return parent->GetType() == NodeType::Wastage;
}

bool CPwPrecisionCmdNotify::ReCalcPcPrecision(NodeList*, const CStringW& projectId) {
    if (!IsBatchCost(projectId)) return false;
    // Kept with the other repairs, so that the undo of the command heard takes its changes back.
    // A nested command that throws leaves the observer: the host abandons the command heard and
    // takes back all of it.
    std::optional<BatchAmounts> beforeCommand;
    if (m_pCommand && m_pCommand == m_pPreCommand) beforeCommand = m_preBatchAmounts;
    m_repairs.Run(m_pCommand, new CBatchRoundingCmd(projectId, std::move(beforeCommand)));
    return true;
}
