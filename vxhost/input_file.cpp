/*
 * Asks stat about the path and turns a failure, or a directory, into a reason text; otherwise the
 * text is empty.
 */
#include "vxhost/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vxhost {

std::string CannotReadFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::string("cannot read the file: ") + std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "is a directory, not a file";
    return "";
}

}  // namespace vxhost
