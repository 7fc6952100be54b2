// The user-interface platform's extension configuration: classes that the host's plug-ins
// contribute, created by class key.
#pragma once

#include "frond/share_ptr.h"
#include "solvane/object.h"

namespace rcp::core {

// The classes registered with the platform, by class key.
class HOST_API ExtensionConfiguration {
public:
    // A new object of the class registered under the key, shared with the caller (a sole owner
    // may take it with release()); empty when no class has that key. Throws frond::ExpParam for
    // an empty or null key; a class's own construction may throw frond::Exception.
    frond::share_ptr<sof::framework::IObject> CreateClassObject(const wchar_t* key);
};

// The running platform.
class HOST_API InternalPlatform {
public:
    // The one platform of the process; never null.
    static InternalPlatform* getDefault();
    // The platform's extension configuration; null when the platform has none.
    ExtensionConfiguration* getExtensionConfiguration();
};

}  // namespace rcp::core
