// The batch values as the host program prints and checks them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "standin/journal.h"
#include "standin/model.h"

namespace vxhost {

// One line per batch value the journal saw change, "  B1  [S1] 数量: 3 → 12.5" ("(none)" for an
// absent value). Answers the number of lines.
int PrintValueChanges(std::ostream& out, const std::vector<host::ValueChange>& changes);

// The batch values of a bill (per sub-project) or of a sub-project (per bill), under
// "    batch values"; nothing for other nodes and outside batch projects.
void PrintBatchValues(std::ostream& out, host::HostNode* node);

// The text of the value the batch model keeps for the bill, sub-project and key; false when
// there is none (no batch model, no table or no such value).
bool BatchValueText(host::HostNode* bill, const std::wstring& subPrjId, const std::wstring& key,
                    std::string& text);

}  // namespace vxhost
