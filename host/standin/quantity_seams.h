// What the stand-in's quantity routines keep for tests.
#pragma once

#include "domain/quantity.h"

namespace host {

// The last FormulaRelate passed to UpdateRootNodeFormula (a default one before any call).
HOST_API const FormulaRelate& LastFormulaRelate();

}  // namespace host
