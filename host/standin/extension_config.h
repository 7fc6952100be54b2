// The stand-in's host class table behind the platform's extension configuration
// (rcp::core::ExtensionConfiguration::CreateClassObject). It starts with the host's own classes
// ("solvane.cmd.pc.BillDetailedModifyCmd"); tests may add classes (throwing ones, ones of
// another kind) or switch the configuration off. Every HostModel::Reset() puts it back as it
// started.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "solvane/object.h"

namespace host {

// Makes a new object of a host class; the caller owns it. May throw.
using ClassFactory = std::function<sof::framework::IObject*()>;

class HOST_API ExtensionClasses {
public:
    static ExtensionClasses& Get();
    // Registers (or replaces) the class of the key.
    void Register(const std::wstring& key, ClassFactory factory);
    void Unregister(const std::wstring& key);
    // The factory of the key, or null.
    const ClassFactory* Find(const std::wstring& key) const;
    // Whether the platform has an extension configuration (true at start).
    bool Present() const { return present_; }
    void SetPresent(bool present) { present_ = present; }
    // The host's own classes only, configuration present.
    void Restore();

private:
    ExtensionClasses();
    std::map<std::wstring, ClassFactory> classes_;
    bool present_ = true;
};

}  // namespace host
