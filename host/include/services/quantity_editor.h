// The quantity editor service.
#pragma once

#include "solvane/bundle.h"

// The editor of bill and consumption-item quantities.
class HOST_API IQuantityEditorService : public sof::framework::IService {};
