// Interned field keys: every key text has one small id, nodes store ids.
#pragma once

#include <string>

#include "frond/api.h"

namespace host {

// Field keys are interned once; nodes store key ids.
HOST_API int InternKey(const std::wstring& key);
// The id of an already interned key, or -1 (no allocation).
HOST_API int FindKey(const std::wstring& key);
HOST_API const std::wstring& KeyText(int id);

}  // namespace host
