// The application's project list: the node the user has selected in it.
#pragma once

#include "frond/node.h"

namespace host {

// The project list's selection (a project item, the batch root or a sub-project of a batch
// project, ...): null at start and after every reset of the host model. Fixtures select.
class HOST_API ProjectList {
public:
    static ProjectList& Get();
    void Select(frond::parallel::IParallelNode* node) { selected_ = node; }
    frond::parallel::IParallelNode* Selected() const { return selected_; }

private:
    ProjectList() = default;
    frond::parallel::IParallelNode* selected_ = nullptr;
};

}  // namespace host
