/*
 * Looks services up by name for callers that come through the plug-in's bundle context or the
 * system service manager, and keeps the log lines. Both routes end in the same registry map but
 * are counted apart. Fetching "SystemServiceManager" from the context and then a service from that
 * manager leaves one context count for the first name and one manager count for the second.
 */
#include "standin/service_registry.h"
#include "standin/services.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "solvane/plugin.h"
#include "standin/log_journal.h"
#include "standin/utf8.h"

namespace host {

namespace {

class BundleContext : public sof::framework::IBundleContext {
public:
    std::shared_ptr<sof::framework::IService> GetServiceByName(const wchar_t* name) override {
        std::wstring key = name ? name : L"";
        ServiceRegistry& r = ServiceRegistry::Get();
        // Counted before the search, so a name that isn't registered counts too; a null name
        // counts as the empty one.
        r.CountContext(key);
        sof::framework::IService* s = r.Find(key);
        if (!s) return nullptr;
        // Services live for the process: the pointer is shared without ownership.
        return std::shared_ptr<sof::framework::IService>(s, [](sof::framework::IService*) {});
    }
};

class SystemServiceManager : public sof::framework::ISystemServiceManager {
public:
    sof::framework::IService* GetServiceByName(const wchar_t* name) override {
        std::wstring key = name ? name : L"";
        ServiceRegistry& r = ServiceRegistry::Get();
        r.CountManager(key);
        return r.Find(key);
    }
};

SystemServiceManager& TheSystemServiceManager() {
    // Never deleted, so the pointer kept in the registry stays valid even while other statics are
    // destroyed at exit.
    static auto* m = new SystemServiceManager();
    return *m;
}

}  // namespace

LogJournal& LogJournal::Get() {
    static auto* j = new LogJournal();
    return *j;
}

void LogJournal::Add(const std::wstring& logger, int level, const std::wstring& text) {
    // Held through the file write as well, so lines from several threads reach the journal and the
    // file whole and in the same order.
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({logger, level, text});
    if (std::getenv("VX_STANDIN_LOG"))
        std::fprintf(stderr, "[%s:%d] %s\n", ToUtf8(logger).c_str(), level, ToUtf8(text).c_str());
    if (const char* file = std::getenv("VX_STANDIN_LOG_FILE")) {
        // Opened and closed for each line, so the text is handed to the system before Add returns.
        std::ofstream out(file, std::ios::app);
        out << "[" << ToUtf8(logger) << ":" << level << "] " << ToUtf8(text) << "\n";
    }
}

int LogJournal::LoggerRequests(const std::wstring& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requests_.find(name);
    return it == requests_.end() ? 0 : it->second;
}

ServiceRegistry& ServiceRegistry::Get() {
    static auto* r = new ServiceRegistry();
    return *r;
}

ServiceRegistry::ServiceRegistry() {
    SetSystemServiceManagerPresent(true);
    // Takes the registry as an argument because calling Get() from here would re-enter the
    // initialisation of its own static.
    RegisterDefaultServices(*this);
}

void ServiceRegistry::Register(const std::wstring& name, sof::framework::IService* service) {
    // Replaces an earlier entry of that name; the registry doesn't own the service and deletes
    // neither.
    services_[name] = service;
}

void ServiceRegistry::Unregister(const std::wstring& name) {
    services_.erase(name);
}

sof::framework::IService* ServiceRegistry::Find(const std::wstring& name) const {
    auto it = services_.find(name);
    return it == services_.end() ? nullptr : it->second;
}

int ServiceRegistry::ContextLookups(const std::wstring& name) const {
    auto it = context_.find(name);
    return it == context_.end() ? 0 : it->second;
}

int ServiceRegistry::ManagerLookups(const std::wstring& name) const {
    auto it = manager_.find(name);
    return it == manager_.end() ? 0 : it->second;
}

void ServiceRegistry::ResetCounts() {
    context_.clear();
    manager_.clear();
}

// The manager is an ordinary entry, so removing it hides it from both lookup routes, while putting
// it back overwrites whatever was registered under that name.
void ServiceRegistry::SetSystemServiceManagerPresent(bool present) {
    if (present)
        services_[L"SystemServiceManager"] = &TheSystemServiceManager();
    else
        services_.erase(L"SystemServiceManager");
}

}  // namespace host

namespace rcp::core {

sof::framework::IBundleContext* AbstractUIPlugin::GetBundleContext() {
    static auto* context = new host::BundleContext();
    return context;
}

}  // namespace rcp::core

namespace rcp::application {

std::shared_ptr<WorkbenchPlugin> WorkbenchPlugin::getDefault() {
    static auto plugin = std::make_shared<WorkbenchPlugin>();
    return plugin;
}

}  // namespace rcp::application
