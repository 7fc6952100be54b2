// The session report: one self-contained HTML page (style and script inline, nothing fetched)
// with the estimate tree as a grid, the steps to move through, and for each step its line, its
// changes marked in the grid and listed, the message boxes with the answers taken and the
// expectations with their results.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "vxhost/record.h"

namespace vxhost {

class Progress;

struct PageInfo {
    std::string estimate;  // the estimate file as named
    std::string session;   // the session file, "(stdin)" or "(interactive)"; "" for none
    size_t nodes = 0;      // nodes the estimate holds
    int status = 0;        // the run's exit status
};

// Trees with at most this many places go into the page whole; a larger one is cut down to the
// places the session touched (at most kPageTouchedRowLimit of them, the first in the trees'
// order), the rows above them and the first level below each root.
inline constexpr size_t kPageRowLimit = 20000;
inline constexpr size_t kPageTouchedRowLimit = 150000;
// Every change of a node in the grid goes into the page; of the changes of other nodes (added by
// the session, or beyond the touched-row limit) a step keeps this many, and counts the rest.
inline constexpr size_t kPageOutsideChangeLimit = 20000;
// What a step printed goes into the page up to this many bytes (cut at a line's end).
inline constexpr size_t kPageOutputLimit = 64 * 1024;

// Writes the page. The grid starts from the trees as the session found them (the present values
// with the recorded changes taken back) and the page's script replays the steps on it.
void WriteReportPage(std::ostream& out, const SessionRecord& record, const PageInfo& info,
                     Progress* progress = nullptr);

}  // namespace vxhost
