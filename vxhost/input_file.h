// Checks of the files the host program is given, before it reads them.
#pragma once

#include <string>

namespace vxhost {

// Why path cannot be read as a file ("is a directory", "cannot read the file: ..."), or "" when
// it can. Standard input ("-") is not a path.
std::string CannotReadFile(const std::string& path);

}  // namespace vxhost
