// Field key texts and number texts as the host's own toolkits write them.
#pragma once

#include "frond/text.h"
#include "frond/list.h"
#include "standin/utf8.h"
#include "standin/list_iteration.h"

namespace host {

// The key text of eQuantityFieldType n, made once per number (keys are read on every node an
// update visits).
HOST_API const CStringW& FieldKey(int n);
// A number written into a text field: Float2TextEx(v, -1, false).
HOST_API CStringW NumberText(double v);

}  // namespace host
