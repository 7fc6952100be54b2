/*
 * Judges a path by its file status alone, without opening it, and turns UTF-8 names into system
 * paths, which the check itself uses too.
 */
#include "vxhost/input_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "standin/utf8.h"

namespace vxhost {

std::string CannotReadFile(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(FilePath(path), error);
    if (error) return "cannot read the file: " + error.message();
    // Reached when a missing file set no error code.
    if (!std::filesystem::exists(status))
        return std::string("cannot read the file: ") + std::strerror(ENOENT);
    if (std::filesystem::is_directory(status)) return "is a directory, not a file";
    return "";
}

std::filesystem::path FilePath(const std::string& utf8Path) {
#if defined(_WIN32)
    // Windows paths are wide, so the name is converted first.
    return std::filesystem::path(FromUtf8(utf8Path));
#else
    return std::filesystem::path(utf8Path);
#endif
}

}  // namespace vxhost
