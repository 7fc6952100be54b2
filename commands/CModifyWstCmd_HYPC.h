// The consumption-item modify command of industry-batch projects.
#pragma once

#include "CModifyWstCmd_PW.h"
#include "../frame/export.h"
#include "frond/command_base.h"
#include "frond/modify_record.h"

// Behaves as CModifyWstCmd_PW except when the item's relation to its parent changes: it works on
// the node it is given (no proxy is looked for) and never divides or multiplies the content by
// the parent's amount; only the formula and the derived fields follow.
class VXPW_API CModifyWstCmd_HYPC : public CModifyWstCmd_PW {
public:
    CModifyWstCmd_HYPC(frond::parallel::IParallelNode* node,
                       const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records,
                       const wchar_t* speType, ZjFrondEx::cmd::IShowDialogEvent* event = nullptr);
    ~CModifyWstCmd_HYPC() override;

protected:
    // Keeps the content (a trailing "*" + text(parent amount) dropped for the per-unit form) and
    // rebuilds the item's derived fields; a formula error shows "公式编辑错误" and abandons the
    // command.
    void UpdateParentRelation(frond::parallel::IParallelNode* node, CStringW code) override;
    // Re-derives the item's fields from the restored content under the previous relation code.
    void UnDoUpdateParentRelation(frond::parallel::IParallelNode* node, CStringW code) override;
};
