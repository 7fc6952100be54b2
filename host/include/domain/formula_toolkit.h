// The domain's formula-text toolkit.
#pragma once

#include "frond/text.h"

namespace ZjFrondEx::commkit {

// Formula texts for composition.
class HOST_API CRelAmountToolkit {
public:
    // The text bracketed unless it is "", a number, one identifier or wholly bracketed.
    static CStringW FormulaAddParenthesis(const CStringW& text);
};

}  // namespace ZjFrondEx::commkit
