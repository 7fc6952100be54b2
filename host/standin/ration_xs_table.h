// The stand-in's table behind CRationXsConfig (empty at start and after every model reset).
#pragma once

#include <string>

#include "frond/api.h"

namespace host {

// Sets the coefficients (eQuantityFieldType 133 and 132) configured for a norm code.
HOST_API void SetRationXs(const std::wstring& code, double x133, double x132);

}  // namespace host
