// The distribution-network toolkits: edition labels, project tests, hashes and formula texts.
#pragma once

#include "frond/text.h"
#include "services/property.h"

// Edition labels, project tests and formula-text tests.
class HOST_API CVxPwModelToolkit {
public:
    // The plug-in label of the running edition.
    static void GetPluginType(CStringW& out);
    // The area label of the running edition.
    static void GetAreaPluginType(CStringW& out);
    // "批次工程模式" = "行业批次清单"; false for a missing page.
    static bool IsHyPcBillPrj(model::property::IPropertyPageBase* page);
    static bool IsHyPcBillPrj(const wchar_t* projectId);
    // True when the text has a binary + or - outside brackets.
    static bool FormalNeedBrackets(const CStringW& text);
    // The value of a loss-rate formula for a line: every line-type name in it ("架空线路",
    // "10kV架空线路", ... matched as whole names, the longest first) counts 1 when it is the line
    // text and 0 otherwise, so does the line text itself; any other variable is a parameter of
    // the context: a field of the sub-project that contextId names, else a property of the
    // project it names (0 when absent). 0 for an empty formula or one that does not evaluate.
    // Recorded as "GetFormuResult" {contextId, formula, line}.
    static double GetFormuResult(const wchar_t* contextId, const CStringW& formula, CStringW line);
};

// Text hashes and multi-formula texts.
class HOST_API CVxPwCommToolkit {
public:
    // h = h*31 + code unit, mod 2^32.
    static unsigned long Hash(const CStringW& text);
    // "" when both are empty, else content + "=" + amount.
    static CStringW UpdateMultiFormula(CStringW content, CStringW amount);
};

namespace common::tool {

// The plug-in label of the running edition.
HOST_API void GetPluginType(CStringW& out);

}  // namespace common::tool
