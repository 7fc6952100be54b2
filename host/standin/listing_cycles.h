// Listing cycles: a node listed below itself, which would make every walk of the tree endless.
// The host's paste commands refuse what would make one.
#pragma once

#include "frond/node.h"

namespace host {

// Whether node is from itself or listed somewhere below from, following every entry (reference
// entries too); a node already seen is not entered again, so a tree that holds a cycle already
// is walked to its end as well.
HOST_API bool ListedBelow(frond::parallel::IParallelNode* from,
                          frond::parallel::IParallelNode* node);

// The message of a paste refused because it would list a node below itself.
inline constexpr const wchar_t* kListingCycleMessage = L"粘贴会使节点列在它自己的下级";

}  // namespace host
