/*
 * Turns a quantity modify event into a modify command: the constructor takes the node and the
 * records out of the event, and execution journals them before the base class writes them.
 */
#include "standin/quantity_item_modify_cmd.h"

#include <string>
#include <vector>

#include "domain/quantity_item_modify_event.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;

namespace host {

namespace {

// A null event and an event of another class both give null, so the callers test one result.
const pw::cmd::CQuantityItemModifyEventLayout* Layout(ZjFrondEx::cmd::ICommandEvent* event) {
    return dynamic_cast<const pw::cmd::CQuantityItemModifyEventLayout*>(event);
}

IParallelNode* NodeOf(ZjFrondEx::cmd::ICommandEvent* event) {
    const auto* layout = Layout(event);
    return layout ? layout->m_pNode : nullptr;
}

// Records count only together with a node; without one the command gets an empty array.
CSimpleArray<ModifyDataValue> RecordsOf(ZjFrondEx::cmd::ICommandEvent* event) {
    const auto* layout = Layout(event);
    return layout && layout->m_pNode && layout->m_pRecords ? *layout->m_pRecords
                                                           : CSimpleArray<ModifyDataValue>();
}

}  // namespace

CQuantityItemModifyCmd::CQuantityItemModifyCmd(ZjFrondEx::cmd::ICommandEvent* event)
    : CModifyCmd(NodeOf(event), RecordsOf(event)) {
    m_strCommandId = L"pw.cmd.CQuantityItemModifyCmd";
}

void CQuantityItemModifyCmd::ExecuteCommand() {
    // Keys and new values alternate: two records give four entries, key, value, key, value.
    std::vector<std::wstring> args;
    for (int i = 0; i < m_arrModify.GetSize(); ++i) {
        args.push_back(m_arrModify[i].key.str());
        args.push_back(m_arrModify[i].newValue.str());
    }
    HostModel::Get().Record(L"CQuantityItemModifyCmd", std::move(args), {m_pNode});
    CModifyCmd::ExecuteCommand();
}

}  // namespace host
