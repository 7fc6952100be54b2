// The host's commands made by command id.
#pragma once

#include "frond/command_base.h"

namespace common::cmd {

// A new command of the id, bound to the event (not owned; read while the command is made, so it
// need live only until then), or null for an id the host makes no command for or a null event.
// The command stays the host's: the caller may execute it but never frees it. Known id:
// "pw.cmd.CQuantityItemModifyCmd" (domain/quantity_item_modify_event.h). Recorded.
HOST_API frond::commkit::CommandBase* GetNewCmdById(const wchar_t* id,
                                                    ZjFrondEx::cmd::ICommandEvent* event);

}  // namespace common::cmd
