/*
 * Makes one object through the factory for each registration key and prints the key, the object's
 * demangled dynamic class and the role found by casting. A key that yields no object sets the
 * status to 2, but the listing goes on to the last key.
 */
#include "vxhost/classes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <iomanip>
#include <memory>
#include <typeinfo>

#include "frond/command_base.h"
#include "frond/command_notify.h"
#include "solvane/bundle.h"
#include "standin/utf8.h"

namespace vxhost {

std::string ClassName(const sof::framework::IObject& object) {
    const char* mangled = typeid(object).name();
    int status = 0;
    // The demangler returns a buffer from malloc, so the pointer releases it with std::free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

const char* RoleOf(sof::framework::IObject& object) {
    // The first cast that succeeds decides: an object that is both an observer and a command is
    // listed as "observer".
    if (dynamic_cast<frond::commkit::CommandCompleteNotify*>(&object)) return "observer";
    if (dynamic_cast<frond::commkit::CommandBase*>(&object)) return "command";
    if (dynamic_cast<sof::framework::IBundleActivator*>(&object)) return "bundle activator";
    return "object";
}

int ListClasses(vxpw::CreateObjectFn create, std::ostream& out) {
    int status = 0;
    for (const wchar_t* key : vxpw::kRegistrationKeys) {
        std::unique_ptr<sof::framework::IObject> object(create(key));
        out << std::left << std::setw(58) << ToUtf8(key) << " ";
        if (!object) {
            out << "(null)\n";
            status = 2;
            continue;
        }
        out << std::setw(32) << ClassName(*object) << " " << RoleOf(*object) << "\n";
    }
    return status;
}

}  // namespace vxhost
