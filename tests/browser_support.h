// What the browser tests share: finding Chromium, reading files, exit statuses and the change
// lines the host program prints.
#pragma once

#include <set>
#include <string>
#include <utility>

namespace vxtest {

std::string Slurp(const std::string& path);

// chromium on PATH, or "".
std::string FindChromium();

// The exit status of a system() result; -1 when the command did not exit.
int Status(int raw);

using Cell = std::pair<std::string, std::string>;  // node id, field key

// The field change lines "  W2  含量: 12 → 20" that the program printed for the step echoed
// as "[line] ...".
std::set<Cell> PrintedChanges(const std::string& out, int line);

}  // namespace vxtest
