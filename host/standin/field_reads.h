// Field reads of the stand-in's own code: a missing node or field reads "", 0 or 0.0.
#pragma once

#include "frond/node.h"

namespace host {

HOST_API CStringW FieldText(frond::parallel::IParallelNode* node, const CStringW& key);
HOST_API int FieldInt(frond::parallel::IParallelNode* node, const CStringW& key);
HOST_API double FieldDouble(frond::parallel::IParallelNode* node, const CStringW& key);
HOST_API bool HasField(frond::parallel::IParallelNode* node, const CStringW& key);

}  // namespace host
