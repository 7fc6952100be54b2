// What the program knows of its terminal: whether a stream is one, whether to colour, and the
// escape sequences it colours with.
#pragma once

#include <string>
#include <string_view>

namespace vxhost {

bool IsTerminal(int fd);

enum class ColourMode { Auto, Always, Never };

// Auto colours a terminal unless NO_COLOR is set to a non-empty value.
bool UseColour(ColourMode mode, int fd);

// Select-graphic-rendition sequences of the change lines.
namespace sgr {
inline constexpr const char* kOld = "\x1b[31m";   // red: the value before
inline constexpr const char* kNew = "\x1b[32m";   // green: the value after
inline constexpr const char* kNode = "\x1b[1m";   // bold: the node id
inline constexpr const char* kFaint = "\x1b[2m";  // the arrow and "(none)"
inline constexpr const char* kReset = "\x1b[0m";
}  // namespace sgr

// The text without its select-graphic-rendition sequences (ESC [ ... m).
std::string StripSgr(std::string_view text);

}  // namespace vxhost
