/*
 * Decides whether output to a file descriptor is coloured: an explicit mode wins over NO_COLOR,
 * and NO_COLOR over the terminal test. Also strips colour sequences from text.
 */
#include "vxhost/terminal.h"

#include <unistd.h>

#include <cstdlib>

namespace vxhost {

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

bool UseColour(ColourMode mode, int fd) {
    if (mode != ColourMode::Auto) return mode == ColourMode::Always;
    const char* noColour = std::getenv("NO_COLOR");
    if (noColour && *noColour) return false;
    return IsTerminal(fd);
}

std::string StripSgr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = text.find_first_not_of("0123456789;", i + 2);
            // Only digits and semicolons closed by 'm' are dropped; a cut-off or different
            // sequence is copied through unchanged.
            if (end != std::string_view::npos && text[end] == 'm') {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace vxhost
