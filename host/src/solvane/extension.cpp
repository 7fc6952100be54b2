/*
 * Creates objects by class key through the registered factories. Callers go from the shared
 * platform object to its configuration, which is null while the class registry reports itself not
 * present, and from there to CreateClassObject.
 */
#include "solvane/extension.h"

#include <string>

#include "frond/exception.h"
#include "standin/extension_config.h"
#include "standin/model.h"

namespace rcp::core {

frond::share_ptr<sof::framework::IObject> ExtensionConfiguration::CreateClassObject(
    const wchar_t* key) {
    std::wstring k = key ? key : L"";
    // Recorded before any check, so requests that throw or find nothing are recorded too.
    host::HostModel::Get().Record(L"CreateClassObject", {k});
    if (k.empty()) throw frond::ExpParam(L"类键为空", L"");
    const host::ClassFactory* factory = host::ExtensionClasses::Get().Find(k);
    // An unknown key gives an empty pointer, whereas an empty key throws.
    if (!factory) return {};
    return frond::share_ptr<sof::framework::IObject>((*factory)());
}

InternalPlatform* InternalPlatform::getDefault() {
    static InternalPlatform platform;
    return &platform;
}

ExtensionConfiguration* InternalPlatform::getExtensionConfiguration() {
    static ExtensionConfiguration configuration;
    return host::ExtensionClasses::Get().Present() ? &configuration : nullptr;
}

}  // namespace rcp::core
