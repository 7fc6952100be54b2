// The event record of the host command "pw.cmd.CQuantityItemModifyCmd".
//
// The record is made by its caller (a plug-in derives its own record class from this one, adding
// no data); the host command reads it through this declaration. So that both sides agree on one
// layout, the layout is declared here, with the platform, rather than by each caller.
#pragma once

#include "frond/command_base.h"
#include "frond/list.h"
#include "frond/modify_record.h"
#include "frond/node.h"

namespace pw::cmd {

// A node and the modifications to apply to it, in this order. Neither is owned: the caller keeps
// both alive while the command is made from the record (common::cmd::GetNewCmdById).
// "pw.cmd.CQuantityItemModifyCmd" writes each record into the field named by its key, of the
// record's kind, as ZjFrondEx::cmd::CModifyCmd does, keeping what was there for its undo; an
// event of another kind, or one without a node, makes it write nothing.
class HOST_API CQuantityItemModifyEventLayout : public ZjFrondEx::cmd::ICommandEvent {
public:
    CQuantityItemModifyEventLayout(frond::parallel::IParallelNode* node,
                                   CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* records)
        : m_pNode(node), m_pRecords(records) {}
    ~CQuantityItemModifyEventLayout() override;

    frond::parallel::IParallelNode* m_pNode;
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* m_pRecords;
};

}  // namespace pw::cmd
