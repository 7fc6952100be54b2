// The project access service.
#pragma once

#include "frond/node.h"
#include "solvane/bundle.h"

// What the host keeps in step with the project's nodes.
class HOST_API IPwProjectAccessService : public sof::framework::IService {
public:
    // Takes note that the node's 68 changed.
    virtual void RefreshNode(frond::parallel::IParallelNode* node) = 0;
};
