// What the stand-in's quantity routines keep for tests, and where they find sub-project amounts.
#pragma once

#include <functional>

#include "domain/quantity.h"

namespace host {

// The last FormulaRelate passed to UpdateRootNodeFormula (a default one before any call).
HOST_API const FormulaRelate& LastFormulaRelate();

// Where GetParentNodeAmount finds the sub-project amounts: the batch model answers true and sets
// amount when it keeps a value of that bill for that sub-project id. None is set until a batch
// model exists; an empty function removes it.
using SubProjectAmountSource = std::function<bool(
    const wchar_t* subProjectId, frond::parallel::IParallelNode* bill, double& amount)>;
HOST_API void SetSubProjectAmountSource(SubProjectAmountSource source);

}  // namespace host
