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
    // True when the text has a binary + or - outside brackets.
    static bool FormalNeedBrackets(const CStringW& text);

    // Bill codes. The project's bill code rule gives the prefix count b and the suffix count a:
    // a bill's code is b prefix characters and 9 more, its full code (eQuantityFieldType 63) the
    // code and a suffix of a digits. Answers the full length b + 9 + a and sets b (and a) from the
    // rule; without a rule (or with a malformed one, or no project) both are left and the answer
    // is 9 + a. Recorded as "GetBillCodeMaxCount" {id, a, b, answer} with the values it leaves.
    static int GetBillCodeMaxCount(const wchar_t* projectId, int& a, int& b);
    // Rebuilds a bill item's full code from its code: the first L - a characters of the code
    // (the rule of the bill's project, a = 3 by default) and the suffix of its present full code
    // when that is a digits and no other bill of the project has the result, else the smallest
    // free a-digit number from 1. Other nodes are left. Recorded as "UpdateBillFullCode".
    static void UpdateBillFullCode(ZjFrondEx::data::IParallelNodeEx* node);

    // Project tests, each recorded under its name with the id.
    // The project follows the new regional bill rules.
    static bool IsGzNewQuanBill(const wchar_t* projectId);
    // An industry settlement project: completion settlement in an industry edition.
    static bool IsHyJsPrj(const wchar_t* projectId);

    // The hash of a scheme node's subtree (stat false) or its statistics hash (stat true, which
    // covers only the code, unit, amount and content of the nodes below it); never 0. The hash
    // fields themselves, the mark (eQuantityFieldType 2) and "LastEditTag" do not count; a proxy
    // counts with the fields of what it stands for. Recorded as "GetSchemeHashVal" {stat}.
    static int GetSchemeHashVal(frond::parallel::IParallelNode* node, bool stat);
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
