// The session report: one self-contained HTML page (style and script inline, nothing fetched)
// with the estimate tree as a grid, the steps to move through, and for each step its line, its
// changes marked in the grid and listed, the message boxes with the answers taken and the
// expectations with their results.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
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
// places the session touched, the rows above them and the first level below each root.
inline constexpr size_t kPageRowLimit = 20000;

// Writes the page. The grid starts from the trees as the session found them (the present values
// with the recorded changes taken back) and the page's script replays the steps on it.
void WriteReportPage(std::ostream& out, const SessionRecord& record, const PageInfo& info,
                     Progress* progress = nullptr);

// One step as the page's script reads it: its line, outcome and message, changes (values as
// [text, kind], null for none), moves, boxes, view, expectations, properties and output.
nlohmann::ordered_json StepJson(const RecordedStep& step);

}  // namespace vxhost
