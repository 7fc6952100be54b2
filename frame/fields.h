// Field reads and texts of the library, written over the platform's node and conversion
// operations.
#pragma once

#include "frond/node.h"
#include "frond/object.h"
#include "frond/text.h"

namespace vxpw {

// The field as text, integer or number; a missing node or field reads "", 0 or 0.0.
CStringW FieldText(frond::parallel::IParallelNode* node, const CStringW& key);
int FieldInt(frond::parallel::IParallelNode* node, const CStringW& key);
double FieldDouble(frond::parallel::IParallelNode* node, const CStringW& key);
// Whether the field reads as text (missing: ""); a stored text is compared as it is, without a
// copy.
bool FieldTextIs(frond::parallel::IParallelNode* node, const CStringW& key, const CStringW& text);
// Whether the node has the field.
bool HasField(frond::parallel::IParallelNode* node, const CStringW& key);

// Whether two field values are the same: same kind and value, a number that is no number (NaN)
// the same as itself. Deciding whether a field changed must not take a NaN for a change.
bool SameValue(const ZjFrondEx::data::CObject& a, const ZjFrondEx::data::CObject& b);

// The amount brought to the decimal places as the platform rounds. An amount whose rounding
// gives no finite number (one so large that scaling it by the places overflows) has no decimals
// left to lose and comes back as it is; so does an amount that is no finite number itself.
double RoundedAmount(double amount, int decimals);

// The key text of eQuantityFieldType n, made once per number (keys are read on every node an
// update visits).
const CStringW& FieldKey(int n);
// A number as it is written into a text field.
CStringW NumberText(double v);

}  // namespace vxpw
