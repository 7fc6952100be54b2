// The plug-in framework's objects: the virtual base of everything made by key, the class factory
// and the framework's exception.
#pragma once

#include <exception>
#include <string>
#include "frond/api.h"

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

}  // namespace sof::framework
