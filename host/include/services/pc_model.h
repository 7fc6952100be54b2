// The batch model service.
#pragma once

#include "solvane/bundle.h"

// The batch projects' per-sub-project values.
class HOST_API IPcModelService : public sof::framework::IService {};
