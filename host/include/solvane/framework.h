// The host's plug-in framework: objects, factories, loggers, services and the bundle context.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frond/text.h"
#include "frond/list.h"
#include "standin/utf8.h"
#include "standin/list_iteration.h"

namespace sof::framework {

// The virtual base of every object the host creates by key, every command and observer.
class HOST_API IObject {
public:
    virtual ~IObject() = default;
};

// Abstract factory of the class registry; implemented by the plug-in's Factory<IObject, T>.
template <typename TBase>
class BaseFactory : public virtual IObject {
public:
    virtual TBase* newInstance() = 0;
};

class HOST_API SOFException : public std::exception {
public:
    explicit SOFException(const wchar_t* message) : message_(message ? message : L"") {}
    const char* what() const noexcept override;
    const wchar_t* GetMessage() const { return message_.c_str(); }

private:
    std::wstring message_;
    mutable std::string utf8_;
};

class HOST_API Logger {
public:
    explicit Logger(std::wstring name) : name_(std::move(name)) {}
    void log(int level, const wchar_t* text);
    // "%1" and "%2" are replaced in one left-to-right pass, without rescanning.
    void log(int level, const wchar_t* format, const wchar_t* a1);
    void log(int level, const wchar_t* format, const wchar_t* a1, const wchar_t* a2);
    const std::wstring& name() const { return name_; }

private:
    std::wstring name_;
};

class HOST_API LoggerFactory {
public:
    // One logger per name, made on first request.
    static Logger& getLogger(const wchar_t* name);
};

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

namespace frond {

// A reference-counted pointer whose sole owner may take the object back with release().
template <typename T>
class share_ptr {
public:
    share_ptr() = default;
    // Takes ownership of p.
    explicit share_ptr(T* p) : released_(std::make_shared<bool>(false)) {
        auto flag = released_;
        ptr_ = std::shared_ptr<T>(p, [flag](T* q) {
            if (!*flag) delete q;
        });
    }
    // Shares ownership of an existing pointer (a null flag means it can never be released).
    share_ptr(std::shared_ptr<T> p, std::shared_ptr<bool> flag)
        : ptr_(std::move(p)), released_(std::move(flag)) {}

    T* get() const { return ptr_.get(); }
    T* operator->() const { return ptr_.get(); }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void reset() {
        ptr_.reset();
        released_.reset();
    }
    // Gives a solely owned object to the caller; null when shared or not releasable.
    T* release() {
        if (!ptr_ || !released_ || ptr_.use_count() != 1) return nullptr;
        *released_ = true;
        T* p = ptr_.get();
        reset();
        return p;
    }
    const std::shared_ptr<T>& shared() const { return ptr_; }
    const std::shared_ptr<bool>& flag() const { return released_; }

private:
    std::shared_ptr<T> ptr_;
    std::shared_ptr<bool> released_;
};

template <typename U, typename T>
share_ptr<U> dynamic_pointer_cast(const share_ptr<T>& p) {
    auto cast = std::dynamic_pointer_cast<U>(p.shared());
    if (!cast) return share_ptr<U>();
    return share_ptr<U>(cast, p.flag());
}

}  // namespace frond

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

namespace host {

struct HOST_API LogLine {
    std::wstring logger;
    int level;
    std::wstring text;
};

// Every logged line, all levels; also written to stderr when VX_STANDIN_LOG is set and to the
// file named by VX_STANDIN_LOG_FILE.
class HOST_API LogJournal {
public:
    static LogJournal& Get();
    void Add(const std::wstring& logger, int level, const std::wstring& text);
    const std::vector<LogLine>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }
    // How often getLogger was asked for a name.
    int LoggerRequests(const std::wstring& name) const;
    void CountRequest(const std::wstring& name) { ++requests_[name]; }

private:
    std::vector<LogLine> lines_;
    std::unordered_map<std::wstring, int> requests_;
};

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
