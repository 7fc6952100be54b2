// Checks of the files the host program is given, before it reads them, and their names as the
// system takes them.
#pragma once

#include <filesystem>
#include <string>

namespace vxhost {

// Why path cannot be read as a file ("is a directory", "cannot read the file: ..."), or "" when
// it can. Standard input ("-") is not a path.
std::string CannotReadFile(const std::string& path);

// A file name given in UTF-8 (as the program keeps its arguments) as the system's path: wide on
// Windows, so that names outside the ANSI code page open.
std::filesystem::path FilePath(const std::string& utf8Path);

}  // namespace vxhost
