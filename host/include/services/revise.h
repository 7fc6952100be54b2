// The revision services.
#pragma once

#include "solvane/bundle.h"

// The analysis of what commands revised.
class HOST_API IAnalysisReviseManagerService : public sof::framework::IService {};

// The projects' revision records.
class HOST_API IReviseManagerService : public sof::framework::IService {};
