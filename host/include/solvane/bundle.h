// The plug-in framework's services and bundles.
#pragma once

#include <memory>
#include "solvane/object.h"

namespace sof::framework {

class HOST_API IService : public virtual IObject {};

class HOST_API IBundleContext {
public:
    virtual ~IBundleContext() = default;
    // Empty when no such service is registered.
    virtual std::shared_ptr<IService> GetServiceByName(const wchar_t* name) = 0;
};

class HOST_API IBundleActivator : public virtual IObject {
public:
    virtual void start(IBundleContext* context) = 0;
    virtual void stop(IBundleContext* context) = 0;
};

class HOST_API ISystemServiceManager : public IService {
public:
    virtual IService* GetServiceByName(const wchar_t* name) = 0;
};

}  // namespace sof::framework
