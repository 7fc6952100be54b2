// The scheme manager service.
#pragma once

#include "frond/node_views.h"
#include "solvane/bundle.h"

// The projects' scheme trees.
class HOST_API ISchemeManagerService : public sof::framework::IService {
public:
    // The scheme-tree root of exactly that project, or null.
    virtual ZjFrondEx::data::IParallelNodeEx* GetSchemeRoot(const wchar_t* projectId) = 0;
};
