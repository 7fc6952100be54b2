// The host's rule for sub-project ids: they hold neither "_" nor ",", which separate the entries
// of the sub-project amount texts ("S1_12.5,S2_3"), so that such a text always reads back as it
// was written. Where sub-projects are made (the model, the estimate loader) such ids are refused.
#pragma once

#include <string>

#include "frond/api.h"

namespace host {

// Why the id cannot be a sub-project id, or "" when it can.
HOST_API std::wstring SubProjectIdFault(const std::wstring& subId);

}  // namespace host
