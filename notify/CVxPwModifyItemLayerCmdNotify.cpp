#include "CVxPwModifyItemLayerCmdNotify.h"

#include <utility>
#include <vector>

#include "../commands/formula_errors.h"
#include "../commands/sub_prj_amount_text.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/plugin_api.h"
#include "../frame/service_locator.h"
#include "added_item_defaults.h"
#include "repair_writes.h"
#include "domain/batch_model.h"
#include "domain/pw_toolkits.h"
#include "frond/convert.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "services/pc_model.h"

VXPW_REGISTER_CLASS(CVxPwModifyItemLayerCmdNotify, vxpw::keys::kModifyItemLayerNotify);

using frond::commkit::CommandBase;
using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using vxpw::FieldKey;
using ZjFrondEx::data::CObject;
namespace FieldNo = vxpw::FieldNo;

namespace {

constexpr const wchar_t* kModifyProjectItemCmdId = L"comp.cmd.modifyprojectitem";
constexpr const wchar_t* kSubPrjAmountsKey = L"子工程数量";

model::pc::IPcModel* PcModelOf(const CStringW& projectId) {
    IPcModelService* service = vxpw::GetPcModelService();
    return service ? service->GetPcModel(projectId) : nullptr;
}

}  // namespace

CVxPwModifyItemLayerCmdNotify::CVxPwModifyItemLayerCmdNotify() = default;

// The nested managers go with the observer, and with them the writes they keep.
CVxPwModifyItemLayerCmdNotify::~CVxPwModifyItemLayerCmdNotify() = default;

CommandManager* CVxPwModifyItemLayerCmdNotify::TEST_NestedManager(CommandBase* cmd) const {
    return m_repairs.Kept(cmd);
}

void CVxPwModifyItemLayerCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (!cmd) return;
    // A command run again, or a new one at a freed command's address, starts with nothing kept.
    m_repairs.Forget(cmd);
    if (NoProject()) return;
    if (!frond::commkit::DataConvert::StringEqual(cmd->GetCommandId(), kModifyProjectItemCmdId))
        return;
    IParallelNode* focus = vxpw::FocusNodeOf(cmd);
    if (!focus) return;
    RestoreSubPrjAmounts(cmd, focus);
    m_repairs.Settle(cmd);
}

void CVxPwModifyItemLayerCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    m_repairs.UndoAll(cmd);
}

void CVxPwModifyItemLayerCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    m_repairs.RedoAll(cmd);
}

void CVxPwModifyItemLayerCmdNotify::RestoreSubPrjAmounts(CommandBase* cmd, IParallelNode* node) {
    if (!CVxPwModelToolkit::IsHyPcBillPrj(m_strProjectId) ||
        node->GetType() != vxpw::NodeType::Bill)
        return;
    model::pc::IPcModel* model = PcModelOf(m_strProjectId);
    if (!model || !dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return;
    const CStringW text = vxpw::FieldText(node, kSubPrjAmountsKey);
    if (!model->GetValueTable(node)) return;
    // The text is split once; malformed entries are left out.
    const CStringW& key = FieldKey(FieldNo::Amount);
    std::vector<vxpw::CBatchValuesCmd::Value> amounts;
    // An entry whose amount is no number ("abc", "100m", "") leaves the stored amount as it is:
    // reading it as 0 would lose the amount.
    for (const vxpw::SubPrjAmountEntry& entry : vxpw::ReadSubPrjAmounts(text))
        if (vxpw::IsAmountNumber(entry.amount))
            amounts.push_back({entry.subPrjId, key, CObject(_wtof(entry.amount))});
    if (amounts.empty()) return;
    // The table is looked up at each run, as the batch model may have made it anew.
    auto table = [node, projectId = m_strProjectId]() -> model::pc::IValueTable* {
        model::pc::IPcModel* model = PcModelOf(projectId);
        return model ? model->GetValueTable(node) : nullptr;
    };
    m_repairs.Run(cmd, new vxpw::CBatchValuesCmd(table, std::move(amounts)));
}
