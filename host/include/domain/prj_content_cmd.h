// The host's project-content command: writes one entry of a bill's project-content list.
#pragma once

#include "frond/command_base.h"
#include "frond/object.h"
#include "frond/revise_event.h"

namespace common::cmd {

// Sets the entry `content` of the bill's field `key` (a list "名称=数量;…") to the text of `sum`,
// appending the entry when it is missing; undo restores the field exactly as it was (or removes
// it when the command created it). Id "common.cmd.ModifyPrjContentCmd". Recorded at execution as
// "CModifyPrjContentCmd" {key, content, text(sum)} with the bill.
class HOST_API CModifyPrjContentCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                      public ZjFrondEx::cmd::ReviseEventBase {
public:
    CModifyPrjContentCmd(frond::parallel::IParallelNode* bill, const wchar_t* key, CStringW content,
                         double sum);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    frond::parallel::IParallelNode* GetFocusNode() override { return m_pBill; }

private:
    frond::parallel::IParallelNode* m_pBill;
    CStringW m_strKey;
    CStringW m_strContent;
    double m_dSum;
    bool m_bHadField = false;
    ZjFrondEx::data::CObject m_oldValue;
};

}  // namespace common::cmd
