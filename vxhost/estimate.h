// Estimate files: one project per JSON file, loaded into the host model.
//
// {
//   "version": 1,                                   optional; 1 when given
//   "id": "P1",                                     the project id
//   "properties": {"工程阶段": "竣工结算", ...},       the property page, texts
//   "edition": {"plugin": "Velmar插件", "area": "Velmar版"},
//   "items":   [node, ...],                         below the item-tree root "<id>.items"
//   "schemes": [node, ...],                         below the scheme-tree root "<id>.schemes"
//   "batch": {"subProjects": [node, ...],           below the batch root "<id>.batch"
//             "values": {"B1": {"S1": {"数量": 2.5}}}}  per bill, sub-project id and key
//   "lineParams": {"架空线路": [row, ...], ...}        line parameters (vxhost/line_params_file.h)
//   "precision": {"default": 2, "updateAll": false, "places": {"消耗量": {"kg": 3, "": 2}}}
// }
//
// node: {"id": "W1", "type": 5 or "消耗量", "kind": 1, "fields": {"含量": "2", "数量": 8.0},
//        "proxyOf": "W0", "list": ["W2", ...], "children": [node or {"ref": "W3"}, ...]}
// Field values keep their kind: a JSON text is a text, an integer an integer, a number with a
// fraction or exponent a double. "proxyOf" names the node a proxy (513, 516, 517) stands for; in
// the batch tree a node with "proxyOf" and no type is a batch proxy. "subId" gives a sub-project
// (770) its id. {"ref": id} lists a node defined elsewhere once more (a reference entry, as the
// other-schemes node holds them). "list" fills the node's dependent-node list. A file with "batch"
// is a batch project: every bill of its item tree has a value table, and "values" fills them
// (bills of the item tree, sub-project ids that a sub-project of the file has; kinds as fields).
// "precision" gives the project's precision settings (every project has them; without the key
// every quantity takes 2 decimal places): the decimal places (0 to 15) per quantity type (a type
// name or number) and unit ("" for the type's other units), the default for the rest, and
// whether every node of the quantity editor waits to be updated.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/model.h"
#include "standin/list_iteration.h"

namespace vxhost {

class Progress;

// A malformed or unreadable estimate. The message names the file, the line and column where
// known, the JSON path of the fault and what is wrong.
class EstimateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadSummary {
    host::HostProject* project = nullptr;
    size_t nodes = 0;  // nodes made from the file (the three roots not counted)
};

// Validates the whole text first and only then builds the project into the host model, so that
// after an EstimateError the model is exactly as before. Node and project ids must be new to the
// model. fileName is the name messages give. A progress, when given, hears each phase.
// The fast reader first (vxhost/estimate_fast.h), and the precise reader for whatever it gives
// up on; both build the same model from a file both read.
LoadSummary LoadEstimate(std::string_view text, const std::string& fileName,
                         Progress* progress = nullptr);
LoadSummary LoadEstimateFile(const std::string& path, Progress* progress = nullptr);
// The precise reader alone.
LoadSummary LoadEstimatePrecise(std::string_view text, const std::string& fileName,
                                Progress* progress = nullptr);

// The keys the reader accepts, by the object that holds them ("estimate", "node", "edition",
// "batch", "precision", "lineParams" for the line types, "lineParams row" for the columns), in
// the reader's order: what the file format's reference page names.
std::vector<std::pair<std::string, std::vector<std::string>>> EstimateFileKeys();

}  // namespace vxhost
