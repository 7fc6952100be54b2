// Finds the host's services by name, asks the host once per name and keeps what it found.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "services/names.h"
#include "services/quantity_editor.h"
#include "services/scheme_manager.h"
#include "services/project_items.h"
#include "services/precision.h"
#include "services/pc_model.h"
#include "services/project_property.h"
#include "services/project_access.h"
#include "services/command_service.h"
#include "services/revise.h"
#include "services/line_param.h"
#include "frond/sync.h"
#include "frond/node_views.h"
#include "solvane/bundle.h"

namespace vxpw {

class ServiceLocator {
public:
    ServiceLocator() = default;
    ~ServiceLocator() = default;
    ServiceLocator(const ServiceLocator&) = delete;
    ServiceLocator& operator=(const ServiceLocator&) = delete;

    // The library's one locator.
    static ServiceLocator& Instance();

    // Writes the typed service (or null) into out.
    template <typename T>
    void GetService(T** out, const wchar_t* name) {
        sof::framework::IService* service = Lookup(name ? name : L"");
        *out = service ? dynamic_cast<T*>(service) : nullptr;
    }

    // Untyped pointers cached so far (tests only).
    int TEST_CachedCount();

private:
    sof::framework::IService* Lookup(const std::wstring& name);
    sof::framework::IService* FindCached(const std::wstring& name);

    frond::commkit::CCriticalSectionHandle lock_;
    std::vector<std::pair<std::wstring, sof::framework::IService*>> cache_;
    sof::framework::ISystemServiceManager* manager_ = nullptr;
    bool managerLookedUp_ = false;
};

// One accessor per service kind: the kind's library-wide slot, filled by the first lookup that
// succeeds.
IQuantityEditorService* GetQuantityEditorService(const wchar_t* name = kQuantityEditorServiceName);
ISchemeManagerService* GetSchemeManagerService(const wchar_t* name = kSchemeManagerServiceName);
IProjectItemsMgrService* GetProjectItemsMgrService(
    const wchar_t* name = kProjectItemsMgrServiceName);
IPrecisionMgrService* GetPrecisionMgrService(const wchar_t* name = kPrecisionMgrServiceName);
IPcModelService* GetPcModelService(const wchar_t* name = kPcModelServiceName);
IProjectjPropertyMgrService* GetProjectPropertyMgrService(
    const wchar_t* name = kProjectPropertyMgrServiceName);
IPwProjectAccessService* GetPwProjectAccessService(
    const wchar_t* name = kPwProjectAccessServiceName);
ICommandService* GetCommandService(const wchar_t* name = kCommandServiceName);
IAnalysisReviseManagerService* GetAnalysisReviseManagerService(
    const wchar_t* name = kAnalysisReviseMgrServiceName);
IReviseManagerService* GetReviseManagerService(const wchar_t* name = kReviseMgrServiceName);
pw::model::ILineParamModelService* GetLineParamModelService(
    const wchar_t* name = kLineParamServiceName);

}  // namespace vxpw
