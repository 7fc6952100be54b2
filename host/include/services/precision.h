// The precision manager service.
#pragma once

#include "solvane/bundle.h"

// The projects' precision settings.
class HOST_API IPrecisionMgrService : public sof::framework::IService {};
