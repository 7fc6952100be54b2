// The host command "pw.cmd.CQuantityItemModifyCmd".
#pragma once

#include "frond/command_base.h"
#include "frond/modify_cmd.h"

namespace host {

// Writes the records of its event into the event's node as the framework's modify command does
// (each of its kind, the previous value kept; undo restores exactly, removing fields it made).
// Made from a pw::cmd::CQuantityItemModifyEventLayout, whose node and records it copies when it
// is made; another event, or none, leaves it without a node: it then writes nothing. Each
// execution is recorded as "CQuantityItemModifyCmd" with {key, new value} per record and the
// node.
class HOST_API CQuantityItemModifyCmd : public ZjFrondEx::cmd::CModifyCmd {
public:
    explicit CQuantityItemModifyCmd(ZjFrondEx::cmd::ICommandEvent* event);
    void ExecuteCommand() override;
};

}  // namespace host
