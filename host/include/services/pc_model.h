// The batch model service ("service_pcmodelservice").
#pragma once

#include "domain/batch_model.h"
#include "frond/node.h"
#include "solvane/bundle.h"

// The batch projects' models and batch trees. What it answers is the host's, never freed by the
// caller.
class HOST_API IPcModelService : public sof::framework::IService {
public:
    // The project's batch model; null for a project that is not a batch project, "" or an
    // unknown id.
    virtual model::pc::IPcModel* GetPcModel(const wchar_t* projectId) = 0;
    // The root of the project's batch tree (type 769); below it the sub-projects (type 770,
    // model::pc::ISubProject) in the batch model's order, each holding batch proxies of the item
    // tree. Null when the project has no batch tree.
    virtual frond::parallel::IParallelNode* GetPcRoot(const wchar_t* projectId) = 0;
};
