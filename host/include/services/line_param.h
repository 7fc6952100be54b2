// The line parameter service.
#pragma once

#include "solvane/bundle.h"

namespace pw::model {

// The line-parameter tables of the projects.
class HOST_API ILineParamModelService : public sof::framework::IService {};

}  // namespace pw::model
