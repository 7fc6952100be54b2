// The session steps that copy nodes to the host's clipboard and paste them.
#pragma once

#include "vxhost/session.h"

namespace vxhost {

// copy <id>...: the host's copy command; prints what the clipboard holds then.
void CopyStep(Session& session, const Step& step);
// paste <target-id>: the host's paste command, appending under the target.
void PasteStep(Session& session, const Step& step);
// coverpaste <target-id>...: the host's cover paste onto the targets.
void CoverPasteStep(Session& session, const Step& step);
// select [<id>]: the node selected in the host's project list (none without an id), which a paste
// into an industry-batch project reads.
void SelectStep(Session& session, const Step& step);

}  // namespace vxhost
