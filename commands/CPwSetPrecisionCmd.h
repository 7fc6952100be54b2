// The precision command of batch-cost projects: brings the per-sub-project amounts that the batch
// model keeps for every bill item to the bill item's precision.
#pragma once

#include "../frame/export.h"
#include "domain/batch_model.h"
#include "domain/set_precision_ext.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/node.h"
#include "frond/text.h"
#include "services/property.h"

class IPrjPrecision;
class IPrecisionMgrService;

// Made by the class registry under "solvane.ui.cmd.SetPrecisionCmdExt" (the host's precision
// command runs it nested) or on the stack by the precision notify. In a project whose
// "插件类型" is "批次造价" it rounds, for each bill item, the amounts ("数量") of the sub-projects
// to the item's precision; each change is a nested "solvane.cmd.pc.BillDetailedModifyCmd" on the
// command's own sub-command manager, so that undo takes it back. In an industry-batch bill
// project the amount of an item held by a single sub-project, recomputed from the item's formula
// and content, is stored straight into the batch model, by a nested write that undo takes back
// too. Nothing is reported and nothing is thrown by the command itself.
class VXPW_API CPwSetPrecisionCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                    public ICmd_SetPrecisionExt {
public:
    CPwSetPrecisionCmd();
    // Destroys the project id, then the sub-command manager with the nested commands it holds
    // (their changes stay).
    ~CPwSetPrecisionCmd() override;
    CPwSetPrecisionCmd(const CPwSetPrecisionCmd&) = delete;
    CPwSetPrecisionCmd& operator=(const CPwSetPrecisionCmd&) = delete;

    void ExecuteCommand() override;
    // Undoes every nested change, newest first, the direct stores included.
    void ExecuteUndo() override;
    void SetProjectID(const CStringW& projectId) override { m_strProjectId = projectId; }

    // The nested commands it holds (tests only).
    int TEST_NestedCount() const { return m_subCmdMgr.GetCount(); }

private:
    using Node = frond::parallel::IParallelNode;

    // The project's property page when the project is a batch-cost one, else null.
    model::property::IPropertyPageBase* BatchCostPage() const;
    // One bill item: its decimal places from the precision manager, then the single-sub-project
    // rule or the rounding of every sub-project's amount.
    void RoundBill(Node* bill, IPrecisionMgrService* precision, model::pc::IPcModel* model,
                   const CVxList<const wchar_t*>& subPrjIds, bool hyPcBill);
    void RecomputeOnlySubProject(Node* bill, model::pc::IValueTable* table,
                                 const CStringW& subPrjId, int decimals, bool hyPcBill);
    void RoundSubProjects(Node* bill, model::pc::IValueTable* table,
                          const CVxList<const wchar_t*>& subPrjIds, int decimals);
    // Runs one "solvane.cmd.pc.BillDetailedModifyCmd" on the sub-command manager; skips the
    // change when the command cannot be made or configured.
    void ModifyAmount(Node* bill, const wchar_t* subPrjId, double newValue, double oldValue);

    frond::commkit::CommandManager m_subCmdMgr;
    CStringW m_strProjectId;
};
