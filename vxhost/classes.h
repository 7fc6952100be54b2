// What the plug-in's factory makes for each registration key: the class and what the host uses it
// as.
#pragma once

#include <ostream>
#include <string>

#include "frame/plugin_api.h"
#include "solvane/object.h"

namespace vxhost {

// The class of an object as its type information names it ("CPwPrecisionCmdNotify").
std::string ClassName(const sof::framework::IObject& object);
// What the host uses the object as: "observer", "command", "bundle activator" or "object".
const char* RoleOf(sof::framework::IObject& object);
// One line per registration key: the key, the class made and its role, or "(null)". Answers 0
// when every key makes an object, 2 otherwise.
int ListClasses(vxpw::CreateObjectFn create, std::ostream& out);

}  // namespace vxhost
