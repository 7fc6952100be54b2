// The user-interface platform's plug-in objects: where a plug-in finds its bundle context.
#pragma once

#include <memory>
#include "solvane/bundle.h"

namespace rcp::core {

class HOST_API AbstractUIPlugin {
public:
    virtual ~AbstractUIPlugin() = default;
    sof::framework::IBundleContext* GetBundleContext();
};

}  // namespace rcp::core

namespace rcp::application {

class HOST_API WorkbenchPlugin : public rcp::core::AbstractUIPlugin {
public:
    // The process-wide plug-in object, never empty.
    static std::shared_ptr<WorkbenchPlugin> getDefault();
};

}  // namespace rcp::application
