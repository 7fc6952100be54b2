#include "CVxPwModifyItemLayerCmdNotify.h"

#include <utility>
#include <vector>

#include "../commands/sub_prj_amount_text.h"
#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "../frame/object_creator.h"
#include "../frame/service_locator.h"
#include "added_item_defaults.h"
#include "domain/batch_model.h"
#include "domain/pw_toolkits.h"
#include "frond/convert.h"
#include "frond/node_views.h"
#include "frond/object.h"
#include "services/pc_model.h"

VXPW_REGISTER_CLASS(CVxPwModifyItemLayerCmdNotify, L"solvane.ui.CmdNotify.ModifyItemLayerCmd");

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

// Stores amounts in a bill's value table as one undoable command: each amount is written at once,
// as the batch model writes, and the value it replaces is kept; undo gives those back newest
// first, removing a value that was not there. Redo writes the amounts again.
class CSubPrjAmountsCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    struct Amount {
        CStringW subPrjId;
        double value;
    };

    CSubPrjAmountsCmd(IParallelNode* bill, CStringW projectId, std::vector<Amount> amounts)
        : m_pBill(bill), m_strProjectId(std::move(projectId)), m_amounts(std::move(amounts)) {}

    void ExecuteCommand() override {
        model::pc::IValueTable* table = Table();
        if (!table) return;
        const CStringW& key = FieldKey(FieldNo::Amount);
        m_saved.clear();
        for (const Amount& amount : m_amounts) {
            CObject* old = table->GetValue(amount.subPrjId, key);
            m_saved.push_back({amount.subPrjId, old != nullptr, old ? *old : CObject()});
            table->SetValue(amount.subPrjId, key, CObject(amount.value));
        }
    }

    void ExecuteUndo() override {
        model::pc::IValueTable* table = Table();
        const CStringW& key = FieldKey(FieldNo::Amount);
        for (auto it = m_saved.rbegin(); table && it != m_saved.rend(); ++it) {
            if (it->had)
                table->SetValue(it->subPrjId, key, it->value);
            else
                table->RemoveValue(it->subPrjId, key);
        }
        // What was saved stays: an undo that a failure later in the run rolls back is undone
        // again from it. The next execution saves anew.
    }

private:
    struct Saved {
        CStringW subPrjId;
        bool had;
        CObject value;
    };

    model::pc::IValueTable* Table() {
        model::pc::IPcModel* model = PcModelOf(m_strProjectId);
        return model ? model->GetValueTable(m_pBill) : nullptr;
    }

    IParallelNode* m_pBill;
    CStringW m_strProjectId;
    std::vector<Amount> m_amounts;
    std::vector<Saved> m_saved;
};

}  // namespace

CVxPwModifyItemLayerCmdNotify::CVxPwModifyItemLayerCmdNotify() = default;

// The nested managers go with the observer, and with them the writes they keep.
CVxPwModifyItemLayerCmdNotify::~CVxPwModifyItemLayerCmdNotify() = default;

CommandManager* CVxPwModifyItemLayerCmdNotify::NestedManager(CommandBase* cmd) const {
    auto it = m_nestedManagers.find(cmd);
    return it == m_nestedManagers.end() ? nullptr : it->second.get();
}

void CVxPwModifyItemLayerCmdNotify::CommandExecuteComplate(CommandBase* cmd) {
    if (!cmd) return;
    // A command run again, or a new one at a freed command's address, starts with nothing kept.
    m_nestedManagers.erase(cmd);
    if (NoProject()) return;
    if (!frond::commkit::DataConvert::StringEqual(cmd->GetCommandId(), kModifyProjectItemCmdId))
        return;
    IParallelNode* focus = vxpw::FocusNodeOf(cmd);
    if (!focus) return;
    auto nested = std::make_unique<CommandManager>(nullptr, -1);
    RestoreSubPrjAmounts(focus, *nested);
    // A command the host does not keep is never undone: what was written stays.
    if (nested->GetCount() > 0 && cmd->AllowUndo()) m_nestedManagers[cmd] = std::move(nested);
}

void CVxPwModifyItemLayerCmdNotify::CommandUndoComplate(CommandBase* cmd) {
    CommandManager* nested = NestedManager(cmd);
    if (!nested) return;
    // Kept for a redo of the command.
    while (nested->GetLastCommand()) nested->UndoLast(true);
}

void CVxPwModifyItemLayerCmdNotify::CommandRedoComplate(CommandBase* cmd) {
    CommandManager* nested = NestedManager(cmd);
    if (!nested) return;
    while (nested->RedoLast(true)) {
    }
}

void CVxPwModifyItemLayerCmdNotify::RestoreSubPrjAmounts(IParallelNode* node,
                                                         CommandManager& nested) {
    if (!CVxPwModelToolkit::IsHyPcBillPrj(m_strProjectId) ||
        node->GetType() != vxpw::NodeType::Bill)
        return;
    model::pc::IPcModel* model = PcModelOf(m_strProjectId);
    if (!model || !dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(node)) return;
    const CStringW text = vxpw::FieldText(node, kSubPrjAmountsKey);
    if (!model->GetValueTable(node)) return;
    // The text is split once; malformed entries are left out.
    std::vector<CSubPrjAmountsCmd::Amount> amounts;
    for (const vxpw::SubPrjAmountEntry& entry : vxpw::ReadSubPrjAmounts(text))
        amounts.push_back({entry.subPrjId, _wtof(entry.amount)});
    if (amounts.empty()) return;
    nested.Execute(new CSubPrjAmountsCmd(node, m_strProjectId, std::move(amounts)), true, false);
}
