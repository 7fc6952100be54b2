// One entry of a bill's project-content list ("名称=数量;…").
#pragma once

#include "frond/text.h"

namespace host {

// The list text with the entry `name` set to `value` (appended when missing); other entries,
// separators and empty entries stay as they are.
HOST_API CStringW SetPrjContentEntry(const CStringW& list, const CStringW& name,
                                     const CStringW& value);

}  // namespace host
