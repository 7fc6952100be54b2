// Tab completion of the session language: verbs, node ids, field keys, node type names,
// sub-project ids, units and the words a verb takes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "standin/model.h"
#include "standin/list_iteration.h"

namespace vxhost {

struct Completion {
    size_t start = 0;                     // where the word being completed starts
    std::vector<std::string> candidates;  // sorted, each once
};

// The candidates for the word that ends the text (the line up to the cursor): verbs first, then
// what the verb takes at that place (node ids, the node's field keys, answers, property keys,
// the node types an add verb takes, sub-project ids, a bill's keys, the units of a quantity type).
// No candidates inside a quoted word or a comment.
Completion Complete(host::HostProject& project, const std::string& beforeCursor);

// The longest common start of the candidates, not cut inside a UTF-8 character.
std::string CommonPrefix(const std::vector<std::string>& candidates);

}  // namespace vxhost
