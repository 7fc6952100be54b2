/*
 * Helpers for files, processes and printed output; an unreadable file, a browser not found or a
 * step not echoed gives an empty result, not an error.
 */
#include "tests/browser_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace vxtest {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FindChromium() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty part of PATH means the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/chromium";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

int Status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::set<Cell> PrintedChanges(const std::string& out, int line) {
    std::set<Cell> cells;
    std::string echo = "[" + std::to_string(line) + "] ";
    // The leading newline ties the echo to the start of a line, so the same text in mid-line is
    // passed over.
    size_t from = out.find("\n" + echo);
    if (from == std::string::npos) return cells;
    std::istringstream lines(out.substr(from + 1));
    std::string text;
    std::getline(lines, text);  // the echo
    static const std::regex change(R"(^  (\S+)  (\S+): .* → .*$)");
    // The step ends at the next line that starts with a bracket. A line "  W2  含量: 12 → 20" gives
    // the cell W2, 含量.
    while (std::getline(lines, text) && text.rfind("[", 0) != 0) {
        std::smatch m;
        if (std::regex_match(text, m, change) && m[1] != "box") cells.insert({m[1], m[2]});
    }
    return cells;
}

}  // namespace vxtest
