// The sub-project amount texts of batch bills: entries "id_amount" joined by commas, for example
// "S1_12.5,S2_3" (a bill's field "子工程数量", the saved text of the bill amount command).
// Internal to the library.
//
// The texts read back unambiguously because sub-project ids hold neither "_" nor ",": the host
// refuses such ids where sub-projects are made.
#pragma once

#include <vector>

#include "frond/text.h"

namespace vxpw {

// One entry: the sub-project id and the amount as written.
struct SubPrjAmountEntry {
    CStringW subPrjId;
    CStringW amount;
};

// The entries of the text, which is split once at its commas (empty entries count, as the host's
// word reader counts them). An entry that does not split into exactly two parts at "_" is
// malformed and left out; the others keep their order.
std::vector<SubPrjAmountEntry> ReadSubPrjAmounts(const CStringW& text);

// Appends the entry "id_amount" (the amount as a number text), after a comma unless the text is
// empty.
void AppendSubPrjAmount(CStringW& text, const wchar_t* subPrjId, double amount);

}  // namespace vxpw
