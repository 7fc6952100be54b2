// The distribution-network toolkits: edition labels, project tests, hashes and formula texts.
#pragma once

#include "frond/node.h"
#include "frond/node_views.h"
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
    // The hash of a scheme's subtree, never 0 (a 0 reads as 1). FNV-1a 32 over the UTF-8 of the
    // subtree in pre-order: per node its type in decimal and U+001D, then per field in ordinal
    // key order key U+001F value text U+001E; a proxy hashes the fields of what it stands for.
    // Left out: "hashvalue", "aftstarhashvalue", "stathashvalue", the mark (2) and "LastEditTag".
    // stat: the quantities only, the fields 3, 5, 6 and 8 of the nodes below the scheme (the
    // scheme's own fields do not count). Recorded as "GetSchemeHashVal" {stat}.
    static int GetSchemeHashVal(frond::parallel::IParallelNode* scheme, bool stat);
    // True when the text has a binary + or - outside brackets.
    static bool FormalNeedBrackets(const CStringW& text);
    // The bill-code rule of the project ("清单编码规则" "b" or "b,a"): sets b (and a) and answers
    // the full-code length b + 9 + a. Unset, malformed or no page: leaves both and answers 9 + a.
    // Recorded.
    static int GetBillCodeMaxCount(const wchar_t* projectId, int& a, int& b);
    // Gives the bill a new full code (63): the first L - a characters of its code (3) followed by
    // the smallest a-digit number from 1 that no other bill of the project's item tree has as
    // full code, (L, a) by the project's rule. When every a-digit number is taken, the bill keeps
    // a full code of length L that no other bill has (else it gets the empty text) and a message
    // box, captioned with the title of the running command, tells the user. Recorded.
    static void SetFullCode(model::quantity::IBillNode* bill, const wchar_t* projectId);
    // Rebuilds a bill item's full code from its code: the first L - a characters of the code
    // (the rule of the bill's project, a = 3 by default) and the suffix of its present full code
    // when that is a digits and no other bill of the project has the result, else the smallest
    // free a-digit number from 1; when every number is taken, as SetFullCode. Other nodes are
    // left. Recorded as "UpdateBillFullCode".
    static void UpdateBillFullCode(ZjFrondEx::data::IParallelNodeEx* node);

    // Project tests, each recorded under its name with the id.
    // The project follows the new regional bill rules.
    static bool IsGzNewQuanBill(const wchar_t* projectId);
    // An industry settlement project: completion settlement in an industry edition.
    static bool IsHyJsPrj(const wchar_t* projectId);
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
