/*
 * Looks up a project's property texts in one map; the same object acts as property manager and as
 * page, so asking for the page answers the object itself.
 */
#include "services/property.h"
#include "standin/property_page.h"

namespace host {

bool PropertyPage::GetPropertyValue(const wchar_t* key, CStringW& out) {
    // A null key is looked up as the empty key.
    auto it = values_.find(key ? key : L"");
    if (it == values_.end()) {
        out = L"";
        return false;
    }
    out = it->second.c_str();
    return true;
}

model::property::IPropertyPageBase* PropertyPage::GetPropertyPage(const wchar_t* typeText) {
    if (typeText && std::wstring(typeText) == L"工程属性") return this;
    return nullptr;
}

std::wstring PropertyPage::Get(const std::wstring& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::wstring() : it->second;
}

}  // namespace host
