// The framework's modify command: writes field records and restores them on undo.
#pragma once

#include <vector>
#include "frond/command_base.h"
#include "frond/modify_record.h"
#include "frond/node_views.h"
#include "frond/revise_event.h"

namespace ZjFrondEx::cmd {

// Writes each record into its field, keeping the previous value; undo restores it.
class HOST_API CModifyCmd : public CommandBaseEx, public ReviseEventBase {
public:
    CModifyCmd(frond::parallel::IParallelNode* node, const ModifyDataValue& record);
    CModifyCmd(frond::parallel::IParallelNode* node, const CSimpleArray<ModifyDataValue>& records);
    void ExecuteCommand() override;
    void ExecuteUndo() override;
    frond::parallel::IParallelNode* GetFocusNode() override { return m_pNode; }
    // Writes one record by the execute rules / fills oldValue from the field.
    virtual void SetFieldValue(ZjFrondEx::data::IParallelNodeEx* node, ModifyDataValue& record);
    virtual void GetFieldValue(ZjFrondEx::data::IParallelNodeEx* node, ModifyDataValue& record);

    CVxList<CStringW>* GetDealKeyList() override { return &m_keys; }
    CSimpleArray<ModifyDataValue>* GetModify() override { return &m_arrModify; }

protected:
    frond::parallel::IParallelNode* m_pNode;
    ZjFrondEx::data::IParallelNodeEx* m_pNodeEx;
    CSimpleArray<ModifyDataValue> m_arrModify;
    CSimpleArray<ModifyDataValue> m_arrOldValue;

private:
    struct Saved {
        int keyId;
        bool had;
        ZjFrondEx::data::CObject value;
    };
    std::vector<Saved> m_saved;
    CVxList<CStringW> m_keys;
};

}  // namespace ZjFrondEx::cmd
