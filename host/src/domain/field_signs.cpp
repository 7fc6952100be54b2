/*
 * Adds a sign to a text unless it already occurs anywhere in it, or removes every occurrence; the
 * result tells whether the text changed.
 */
#include "domain/field_signs.h"

#include "standin/model.h"

bool CWastageToolkit::ModifyFieldToSign(CStringW& text, const CStringW& sign, bool add) {
    host::HostModel::Get().Record(L"ModifyFieldToSign",
                                  {text.str(), sign.str(), add ? L"true" : L"false"});
    if (sign.IsEmpty()) return false;
    if (add) {
        if (text.Find(sign) >= 0) return false;
        text += sign;
        return true;
    }
    return text.Replace(sign, L"") > 0;
}
