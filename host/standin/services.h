// The stand-in's services.
#pragma once

#include "frond/api.h"

namespace host {

class ServiceRegistry;
// Registers the stand-in's services under their names (idempotent).
HOST_API void RegisterDefaultServices(ServiceRegistry& registry);

}  // namespace host
