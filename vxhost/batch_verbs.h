// The session verbs of scheme items and batch projects.
#pragma once

#include "vxhost/session.h"

namespace vxhost {

// scheme <id> <key> <value> [<key> <value>...]: the plug-in's CSchemeItemModifyCmd.
void SchemeItem(Session& session, const Step& step);
// bill <id> <sub-ids> <key> <value> [--keep-formula]: the plug-in's CBillAmountModifyCmd for the
// sub-projects named (comma-separated, "" for none); the bill's formula follows the sub-project
// sum unless --keep-formula.
void BillAmount(Session& session, const Step& step);
// expect <id> @<sub-id> <key> <value>: stops unless the batch value reads the value ("" when
// there is none).
void ExpectBatchValue(Session& session, const Step& step);

}  // namespace vxhost
