// Project property pages.
#pragma once

#include "frond/text.h"

namespace model::property {

// A property page: key -> text.
class HOST_API IPropertyPageBase {
public:
    virtual ~IPropertyPageBase() = default;
    // out = the stored text or ""; answers whether the property is set.
    virtual bool GetPropertyValue(const wchar_t* key, CStringW& out) = 0;
};

// A project's property pages by type.
class HOST_API IPropertyMgr {
public:
    virtual ~IPropertyMgr() = default;
    // "工程属性" answers the project's page; other texts give null.
    virtual IPropertyPageBase* GetPropertyPage(const wchar_t* typeText) = 0;
};

}  // namespace model::property
