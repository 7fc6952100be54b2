// A recorded step's parts as the pages (the report and the editor) read them in JSON.
#pragma once

#include <nlohmann/json.hpp>

#include "vxhost/record.h"

namespace vxhost {

// [text, kind], or null for a value that is not there.
nlohmann::ordered_json ValueJson(const RecordedValue& value);
// The nodes the step put into or took out of the tree: node, parent, added.
nlohmann::ordered_json MovesJson(const RecordedStep& step);
// The message boxes the step showed: caption, text, buttons, answer and how it was given.
nlohmann::ordered_json BoxesJson(const RecordedStep& step);

}  // namespace vxhost
