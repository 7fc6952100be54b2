// A project's property page in the stand-in.
#pragma once

#include <map>
#include <string>

#include "services/property.h"

namespace host {

// A project's property page ("工程属性"): key -> text.
class HOST_API PropertyPage : public model::property::IPropertyPageBase,
                              public model::property::IPropertyMgr {
public:
    bool GetPropertyValue(const wchar_t* key, CStringW& out) override;
    model::property::IPropertyPageBase* GetPropertyPage(const wchar_t* typeText) override;
    void Set(const std::wstring& key, const std::wstring& value) { values_[key] = value; }
    void Unset(const std::wstring& key) { values_.erase(key); }
    std::wstring Get(const std::wstring& key) const;
    const std::map<std::wstring, std::wstring>& Values() const { return values_; }

private:
    std::map<std::wstring, std::wstring> values_;
};

}  // namespace host
