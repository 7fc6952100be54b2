// The host's batch-amount command "solvane.cmd.pc.BillDetailedModifyCmd", a class of the
// extension configuration.
#pragma once

#include "domain/batch_model.h"
#include "domain/bill_detailed_modify.h"
#include "frond/command_base.h"
#include "frond/object.h"
#include "frond/revise_event.h"

namespace host {

inline constexpr const wchar_t* kBillDetailedModifyCmdKey = L"solvane.cmd.pc.BillDetailedModifyCmd";

// Sets the amount ("数量") of one sub-project of a bill item in the batch model. The parameter
// (CBillDetailedModifyCmdParam, made at construction) names the bill, the sub-project id and the
// new and previous amounts. Execute stores the number of the new value's text in the value table
// of the bill (the batch model of the bill's project); undo puts back exactly the value that was
// stored before (its kind too), or removes the value when there was none; redo executes again.
// Without a bill or a value table nothing is written. Recorded as "BillDetailedModifyCmd"
// {sub-project id, new value, old value} with the bill. Id: the class key.
class HOST_API CBillDetailedModifyCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                        public ZjFrondEx::cmd::ReviseEventBase {
public:
    CBillDetailedModifyCmd();
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    frond::parallel::IParallelNode* GetFocusNode() override;

private:
    CBillDetailedModifyCmdParam* Param();

    // What the execution overwrote; no table: nothing was written.
    model::pc::IValueTable* m_pTable = nullptr;
    CStringW m_strSubPrjId;
    bool m_bHadValue = false;
    ZjFrondEx::data::CObject m_oldValue;
};

}  // namespace host
