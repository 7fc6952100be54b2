/*
 * Turns a sub-project amount text into entries and builds such a text one entry at a time; amounts
 * stay text when read.
 */
#include "sub_prj_amount_text.h"

#include "../frame/fields.h"
#include "frond/convert.h"
#include "frond/list.h"

namespace vxpw {

namespace {

constexpr const wchar_t* kEntrySeparator = L",";
constexpr const wchar_t* kPartSeparator = L"_";

}  // namespace

std::vector<SubPrjAmountEntry> ReadSubPrjAmounts(const CStringW& text) {
    std::vector<SubPrjAmountEntry> read;
    CVxList<CStringW> entries;
    ZjFrondEx::commkit::CStringFunctor::Split(text, kEntrySeparator, entries);
    for (int i = 0; i < entries.GetCount(); ++i) {
        CVxList<CStringW> parts;
        ZjFrondEx::commkit::CStringFunctor::Split(entries[i], kPartSeparator, parts);
        // "S1_12.5" gives the parts "S1" and "12.5"; "S1" gives one part and "S1_2_3" three, so
        // both are dropped.
        if (parts.GetCount() == 2) read.push_back({parts[0], parts[1]});
    }
    return read;
}

// Adding S2 with 3 to "S1_12.5" gives "S1_12.5,S2_3".
void AppendSubPrjAmount(CStringW& text, const wchar_t* subPrjId, double amount) {
    if (!text.IsEmpty()) text += kEntrySeparator;
    text += subPrjId;
    text += kPartSeparator;
    text += NumberText(amount);
}

}  // namespace vxpw
