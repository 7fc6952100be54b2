// The command service.
#pragma once

#include "solvane/bundle.h"

// The host's commands and clipboard.
class HOST_API ICommandService : public sof::framework::IService {};
