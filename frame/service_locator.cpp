/*
 * Finds the host's services by name and remembers them at two levels. The typed getters at the end
 * each keep a pointer of their own and turn to the locator only while it is null. The locator
 * searches its cache of names first, then asks the system service manager, or the bundle context
 * when there is no manager.
 */
#include "service_locator.h"

#include "solvane/plugin.h"
#include "frond/node_views.h"
#include "services/command_service.h"
#include "services/line_param.h"
#include "services/pc_model.h"
#include "services/precision.h"
#include "services/project_access.h"
#include "services/project_items.h"
#include "services/project_property.h"
#include "services/quantity_editor.h"
#include "services/revise.h"
#include "services/scheme_manager.h"
#include "solvane/bundle.h"

#include "export.h"

namespace vxpw {

namespace {

// Holds the lock for one step.
class Guard {
public:
    explicit Guard(frond::commkit::CCriticalSectionHandle& lock) : lock_(lock) { lock_.Lock(); }
    // Unlocking in the destructor also covers the early return in FindCached and an emplace_back
    // that throws in Lookup.
    ~Guard() { lock_.Unlock(); }

private:
    frond::commkit::CCriticalSectionHandle& lock_;
};

sof::framework::IBundleContext* Context() {
    return rcp::application::WorkbenchPlugin::getDefault()->GetBundleContext();
}

// Constructed among the library's static objects, before the entry point; destroyed at unload.
ServiceLocator gLocator VXPW_STATIC_INIT;

}  // namespace

ServiceLocator& ServiceLocator::Instance() {
    return gLocator;
}

// Null means the name is not cached, since Lookup stores no null answers.
sof::framework::IService* ServiceLocator::FindCached(const std::wstring& name) {
    Guard guard(lock_);
    for (auto& [key, service] : cache_)
        if (key == name) return service;
    return nullptr;
}

int ServiceLocator::TEST_CachedCount() {
    Guard guard(lock_);
    return static_cast<int>(cache_.size());
}

// The lock is held for the cache search and for the insertion, but not while the host is being
// asked.
sof::framework::IService* ServiceLocator::Lookup(const std::wstring& name) {
    if (sof::framework::IService* cached = FindCached(name)) return cached;
    if (!manager_ && !managerLookedUp_) {
        // Set before the call, so the manager is looked up once at most, even when that attempt
        // finds nothing or throws.
        managerLookedUp_ = true;
        std::shared_ptr<sof::framework::IService> m =
            Context()->GetServiceByName(L"SystemServiceManager");
        // The cast gives null both for a missing service and for one of another type; either way
        // this and later lookups go to the bundle context.
        manager_ = dynamic_cast<sof::framework::ISystemServiceManager*>(m.get());
    }
    sof::framework::IService* answer = nullptr;
    if (manager_)
        answer = manager_->GetServiceByName(name.c_str());
    else
        answer = Context()->GetServiceByName(name.c_str()).get();
    // A null answer is not remembered, so a service the host registers later can still be found by
    // asking again.
    if (answer) {
        try {
            Guard guard(lock_);
            cache_.emplace_back(name, answer);
        } catch (const std::bad_alloc&) {
            // The cache stays as it was; the answer is still returned.
        }
    }
    return answer;
}

namespace {

template <typename T>
T* Slot(T*& slot, const wchar_t* name) {
    // The name counts only while the slot is empty. Once GetCommandService has filled gCommand, a
    // call with a different name returns the same pointer.
    if (!slot) ServiceLocator::Instance().GetService(&slot, name);
    return slot;
}

// One slot for each service type. Null is a constant initialiser, so the slots are ready before
// any static object's constructor runs.
IQuantityEditorService* gQuantityEditor = nullptr;
ISchemeManagerService* gSchemeManager = nullptr;
IProjectItemsMgrService* gProjectItems = nullptr;
IPrecisionMgrService* gPrecision = nullptr;
IPcModelService* gPcModel = nullptr;
IProjectjPropertyMgrService* gProjectProperty = nullptr;
IPwProjectAccessService* gProjectAccess = nullptr;
ICommandService* gCommand = nullptr;
IAnalysisReviseManagerService* gAnalysisRevise = nullptr;
IReviseManagerService* gRevise = nullptr;
pw::model::ILineParamModelService* gLineParam = nullptr;

}  // namespace

// This getter and those below return their slot as it stands, so a caller gets null while the slot
// has not been filled.
IQuantityEditorService* GetQuantityEditorService(const wchar_t* name) {
    return Slot(gQuantityEditor, name);
}
ISchemeManagerService* GetSchemeManagerService(const wchar_t* name) {
    return Slot(gSchemeManager, name);
}
IProjectItemsMgrService* GetProjectItemsMgrService(const wchar_t* name) {
    return Slot(gProjectItems, name);
}
IPrecisionMgrService* GetPrecisionMgrService(const wchar_t* name) {
    return Slot(gPrecision, name);
}
IPcModelService* GetPcModelService(const wchar_t* name) {
    return Slot(gPcModel, name);
}
IProjectjPropertyMgrService* GetProjectPropertyMgrService(const wchar_t* name) {
    return Slot(gProjectProperty, name);
}
IPwProjectAccessService* GetPwProjectAccessService(const wchar_t* name) {
    return Slot(gProjectAccess, name);
}
ICommandService* GetCommandService(const wchar_t* name) {
    return Slot(gCommand, name);
}
IAnalysisReviseManagerService* GetAnalysisReviseManagerService(const wchar_t* name) {
    return Slot(gAnalysisRevise, name);
}
IReviseManagerService* GetReviseManagerService(const wchar_t* name) {
    return Slot(gRevise, name);
}
pw::model::ILineParamModelService* GetLineParamModelService(const wchar_t* name) {
    return Slot(gLineParam, name);
}

}  // namespace vxpw
