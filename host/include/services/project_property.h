// The project property service and the project's property page.
#pragma once

#include "services/property.h"
#include "solvane/bundle.h"

// The projects' property managers.
class HOST_API IProjectjPropertyMgrService : public sof::framework::IService {
public:
    // One manager per project; null when unknown.
    virtual model::property::IPropertyMgr* GetPropertyMgr(const wchar_t* projectId) = 0;
};

namespace common::tool {

// The project's "工程属性" page; null for "" or unknown ids.
HOST_API model::property::IPropertyPageBase* GetPropPageBase(const wchar_t* projectId);

}  // namespace common::tool
