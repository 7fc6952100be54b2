// UTF-8 <-> wide conversions for files, terminals and tests.
#pragma once

#include <string>
#include <string_view>

#include "frond/api.h"

HOST_API std::string ToUtf8(std::wstring_view w);
HOST_API std::wstring FromUtf8(std::string_view s);
