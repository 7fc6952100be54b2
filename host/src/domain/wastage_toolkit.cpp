/*
 * Adds a sign to a text once, or strips every occurrence, and answers whether the text changed.
 */
#include "domain/wastage_toolkit.h"

bool CWastageToolkit::ModifyFieldToSign(CStringW& text, const CStringW& sign, bool add) {
    if (sign.IsEmpty()) return false;
    if (!add) return text.Replace(sign, L"") > 0;
    if (text.Find(sign) >= 0) return false;
    text += sign;
    return true;
}
