// The nodes a run of commands took out of the trees, named from the change journal.
#pragma once

#include <vector>

#include "standin/journal.h"

namespace host {

// The nodes that the structural changes recorded since the mark left detached from their
// parents, in the order in which a pre-order walk of the trees below the roots (in the roots'
// order), as they stood at the mark, meets them: once per entry it meets. A node that stood in
// one place is placed by its recorded position; the trees as they stood are walked only when
// one of them may have stood in several. False when the journal was made afresh since the mark.
HOST_API bool TakenOutSince(const Journal& journal, Journal::Mark mark,
                            const std::vector<HostNode*>& roots, std::vector<HostNode*>& out);

}  // namespace host
