/*
 * Decides whether an amount text may be stored and, when it may not, shows the reason in a modal
 * box and throws, so control does not return to the caller. The list check picks out the amount
 * records and passes their new values on in order, the first bad one ending the loop. The
 * single-text check returns quietly for a plain finite number; for other texts the formula
 * calculator serves just to find the wording of the refusal.
 */
#include "formula_errors.h"

#include <cerrno>
#include <cmath>
#include <cwchar>

#include "../frame/fields.h"
#include "../frame/node_types.h"
#include "frond/exception.h"
#include "frond/formula.h"
#include "os/message_box.h"
#include "solvane/display.h"

namespace vxpw {

void AbandonWithBox(const CStringW& text, const wchar_t* caption) {
    MessageBoxW(rcp::swt::widgets::Display::getDefault()->getModalShellHandle(), text, caption,
                MB_ICONINFORMATION | MB_OK);
    throw frond::Exception(text, nullptr);
}

void AbandonWithBox(const wchar_t* format, const wchar_t* argument) {
    CStringW text;
    text.Format(format, argument);
    AbandonWithBox(text);
}

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Sign, digits with an optional fraction (at least one digit), an optional exponent: the shape
// of a decimal number, nothing before or after it.
bool HasNumberShape(const CStringW& text) {
    const int n = text.GetLength();
    int i = 0;
    if (i < n && (text[i] == L'-' || text[i] == L'+')) ++i;
    bool digits = false;
    while (i < n && IsDigit(text[i])) ++i, digits = true;
    if (i < n && text[i] == L'.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, digits = true;
    }
    if (!digits) return false;
    if (i < n && (text[i] == L'e' || text[i] == L'E')) {
        ++i;
        if (i < n && (text[i] == L'-' || text[i] == L'+')) ++i;
        // An exponent mark needs a digit after it: "1e" and "1e+" are refused here, while "-.5e3"
        // passes.
        if (i >= n || !IsDigit(text[i])) return false;
        while (i < n && IsDigit(text[i])) ++i;
    }
    return i == n;
}

}  // namespace

bool IsAmountNumber(const CStringW& text) {
    // The shape is tested first because wcstod by itself also takes leading blanks, "inf", "nan"
    // and hexadecimal.
    if (!HasNumberShape(text)) return false;
    // wcstod sets errno on a range error but does not clear it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    wchar_t* end = nullptr;
    const double value = std::wcstod(text.GetString(), &end);
    return errno != ERANGE && std::isfinite(value) && end && *end == 0;
}

void RefuseUnlessAmountNumber(const CStringW& text) {
    if (IsAmountNumber(text)) return;
    // Past this point every path throws. "2+3" parses, has no variable and computes, so it reaches
    // the last refusal.
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text)) AbandonWithBox(L"%s，请重新编辑！", calc.GetLastError());
    CVxList<CStringW> variables;
    if (calc.GetVariableList(variables) > 0)
        AbandonWithBox(L"变量“%s”无法识别，请重新编辑！", variables[0]);
    double value = 0;
    if (!calc.CalculateAnalyse(value)) AbandonWithBox(L"%s，请重新编辑！", calc.GetLastError());
    AbandonWithBox(L"“%s”不是数值，请重新编辑！", text);
}

void RefuseAmountTexts(const CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>& records) {
    const CStringW& amountKey = FieldKey(FieldNo::Amount);
    for (int i = 0; i < records.GetSize(); ++i)
        if (records[i].key == amountKey) RefuseUnlessAmountNumber(records[i].newValue);
}

}  // namespace vxpw
