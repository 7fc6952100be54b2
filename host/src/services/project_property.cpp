/*
 * Finds a project's property page by project id; the pointer leads into the project itself, and an
 * unknown id gives null.
 */
#include "services/project_property.h"

#include "standin/model.h"

namespace common::tool {

model::property::IPropertyPageBase* GetPropPageBase(const wchar_t* projectId) {
    host::HostProject* p = host::HostModel::Get().FindProject(projectId);
    return p ? &p->page : nullptr;
}

}  // namespace common::tool
