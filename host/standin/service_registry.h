// The stand-in's registry of services by name.
#pragma once

#include <string>
#include <unordered_map>

#include "solvane/bundle.h"

namespace host {

// The process-wide service registry behind the bundle context and the system service manager.
// Services live for the process; a name can be re-pointed by a fixture.
class HOST_API ServiceRegistry {
public:
    static ServiceRegistry& Get();
    void Register(const std::wstring& name, sof::framework::IService* service);
    void Unregister(const std::wstring& name);
    sof::framework::IService* Find(const std::wstring& name) const;
    // Lookups through the bundle context and through the system service manager, per name.
    int ContextLookups(const std::wstring& name) const;
    int ManagerLookups(const std::wstring& name) const;
    void CountContext(const std::wstring& name) { ++context_[name]; }
    void CountManager(const std::wstring& name) { ++manager_[name]; }
    void ResetCounts();
    // Leaves "SystemServiceManager" out of (or puts it back into) the registry.
    void SetSystemServiceManagerPresent(bool present);

private:
    ServiceRegistry();
    std::unordered_map<std::wstring, sof::framework::IService*> services_;
    std::unordered_map<std::wstring, int> context_;
    std::unordered_map<std::wstring, int> manager_;
};

}  // namespace host
