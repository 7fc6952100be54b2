// The event record through which the after-paste notify hands a bill item and its modifications
// to the host command "pw.cmd.CQuantityItemModifyCmd".
#pragma once

#include "domain/quantity_item_modify_event.h"
#include "frond/list.h"
#include "frond/modify_record.h"
#include "frond/node.h"

// Node, then records (neither owned), in the layout that the platform declares for the host
// command to read; the record adds nothing to it. Made on the stack around one command and
// destroyed after the command has executed; the records outlive it.
class CmdPwQuantityItemModifyEvent : public pw::cmd::CQuantityItemModifyEventLayout {
public:
    CmdPwQuantityItemModifyEvent(frond::parallel::IParallelNode* node,
                                 CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* records)
        : CQuantityItemModifyEventLayout(node, records) {}
};
