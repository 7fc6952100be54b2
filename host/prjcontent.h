// The host's project-content command: writes one entry of a bill's project-content list.
#pragma once

#include "host/command.h"

namespace common::cmd {

using frond::parallel::IParallelNode;

// Sets the entry `content` of the bill's field `key` (a list "名称=数量;…") to the text of `sum`,
// appending the entry when it is missing; undo restores the field exactly as it was (or removes
// it when the command created it). Id "common.cmd.ModifyPrjContentCmd". Recorded at execution as
// "CModifyPrjContentCmd" {key, content, text(sum)} with the bill.
class HOST_API CModifyPrjContentCmd : public ZjFrondEx::cmd::CommandBaseEx,
                                      public ZjFrondEx::cmd::ReviseEventBase {
public:
    CModifyPrjContentCmd(IParallelNode* bill, const wchar_t* key, CStringW content, double sum);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    IParallelNode* GetFocusNode() override { return m_pBill; }

private:
    IParallelNode* m_pBill;
    CStringW m_strKey;
    CStringW m_strContent;
    double m_dSum;
    bool m_bHadField = false;
    ZjFrondEx::data::CObject m_oldValue;
};

}  // namespace common::cmd

namespace host {

// The list text with the entry `name` set to `value` (appended when missing); other entries,
// separators and empty entries stay as they are.
HOST_API CStringW SetPrjContentEntry(const CStringW& list, const CStringW& name,
                                     const CStringW& value);

}  // namespace host
