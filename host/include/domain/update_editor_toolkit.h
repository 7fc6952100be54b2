// The editor toolkit: what the application's views show selected.
#pragma once

#include "frond/node.h"

class HOST_API CUpdateEditorToolkit {
public:
    // The node selected in the project list (a project item, the batch root or a sub-project of
    // a batch project, ...), or null when nothing is selected. The node is the host's. Recorded.
    static frond::parallel::IParallelNode* GetPrjListSelcetedNode();
};
