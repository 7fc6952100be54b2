// Field modification records from session arguments.
#pragma once

#include <string>

#include "frond/exception.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_notify.h"
#include "frond/command_proxy.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "frond/modify_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "standin/host_command_manager.h"
#include "vxhost/session.h"
#include "standin/model.h"

namespace vxhost {

// A record for one field: the kind follows the field's present value (integer 1, double 2,
// text 3; 3 when the field is absent) unless the key ends in ":flag", ":number" or ":text".
// SessionError for another kind after the colon, and for a value that is no valid value of the
// kind the key names (a number that is no finite number, a flag that is no whole number).
ZjFrondEx::cmd::ModifyDataValue FieldRecord(host::HostNode* node, const std::string& key,
                                            const std::string& value);
// The records of the <key> <value> pairs from argument first on; SessionError for a key
// without a value.
CSimpleArray<ZjFrondEx::cmd::ModifyDataValue> FieldRecords(host::HostNode* node, const Step& step,
                                                           size_t first);

// The speciality ("专业类型") of the project item above the node, "" when there is none.
CStringW SpecialityOf(frond::parallel::IParallelNode* node);

}  // namespace vxhost
