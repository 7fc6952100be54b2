// Formula-text tests and bracketing behind the host's formula toolkits.
#pragma once

#include "frond/text.h"

namespace host::formula {

// True when text has a binary + or - outside brackets, so that using it as an operand of * / ^
// or after - would change its meaning. Leading signs, signs after "(" or another operator and
// exponent signs ("1e-3") do not count.
HOST_API bool NeedsBrackets(const CStringW& text);

// Wraps text in brackets unless it already stands as one operand: "", a signed number, a single
// variable name or a text wholly enclosed in one matching pair of brackets.
HOST_API CStringW AddParenthesis(const CStringW& text);

}  // namespace host::formula
