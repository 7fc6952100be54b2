/*
 * Maps class keys to factories in a single shared table. The table fills itself on first use and
 * is refilled by a model reset hook registered during static initialization, which drops any class
 * registered since.
 */
#include "standin/extension_config.h"

#include "standin/bill_detailed_modify_cmd.h"
#include "standin/model.h"

namespace host {

namespace {

// The table goes back to the host's own classes with every fresh host model.
const bool kRestoredWithModel =
    (HostModel::OnReset([] { ExtensionClasses::Get().Restore(); }), true);

}  // namespace

ExtensionClasses& ExtensionClasses::Get() {
    // Created on first use and never deleted, so it does not depend on the order of static
    // initialization or destruction.
    static auto* classes = new ExtensionClasses();
    return *classes;
}

ExtensionClasses::ExtensionClasses() {
    Restore();
}

void ExtensionClasses::Register(const std::wstring& key, ClassFactory factory) {
    classes_[key] = std::move(factory);
}

void ExtensionClasses::Unregister(const std::wstring& key) {
    classes_.erase(key);
}

const ClassFactory* ExtensionClasses::Find(const std::wstring& key) const {
    auto it = classes_.find(key);
    // Points into the map: other registrations leave it valid, but Unregister of this key or
    // Restore ends it.
    return it == classes_.end() ? nullptr : &it->second;
}

void ExtensionClasses::Restore() {
    classes_.clear();
    present_ = true;
    Register(kBillDetailedModifyCmdKey, [] { return new CBillDetailedModifyCmd(); });
}

}  // namespace host
