/*
 * Answers the application's service interfaces from the host model and enters the implementations
 * in the registry. The project services defined here look the project up by id on each call and
 * hold no state of their own, so a model reset needs no work from them. For an id the model does
 * not know they answer null or leave the output as it was.
 */
#include "standin/services.h"
#include "services/line_param.h"
#include "services/revise.h"
#include "services/command_service.h"
#include "services/pc_model.h"
#include "services/precision.h"
#include "services/quantity_editor.h"

#include "services/names.h"
#include "services/project_access.h"
#include "services/project_items.h"
#include "services/project_property.h"
#include "services/scheme_manager.h"
#include "standin/field_reads.h"
#include "standin/batch_model.h"
#include "standin/line_params.h"
#include "standin/precision.h"
#include "standin/quantity_editor.h"
#include "standin/model.h"
#include "standin/service_registry.h"
#include "standin/node_types.h"
#include "standin/revisions.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

HostProject* Project(const wchar_t* id) {
    return HostModel::Get().FindProject(id);
}

class SchemeManagerService : public ISchemeManagerService {
public:
    ZjFrondEx::data::IParallelNodeEx* GetSchemeRoot(const wchar_t* projectId) override {
        HostProject* p = Project(projectId);
        // The cast gives null both for a project without a scheme root and for a root that lacks
        // the extended interface.
        return p ? dynamic_cast<ZjFrondEx::data::IParallelNodeEx*>(p->schemeRoot) : nullptr;
    }
};

class ProjectItemsMgrService : public IProjectItemsMgrService {
public:
    IParallelNode* GetItemRoot(const wchar_t* projectId) override {
        HostProject* p = Project(projectId);
        return p ? p->itemRoot : nullptr;
    }
    // Appends the matches to the list in pre-order and does not clear it first, so a caller's
    // earlier entries remain.
    void GetSpeItemList(const wchar_t* projectId, const wchar_t* speText,
                        CVxList<IParallelNode*>& out) override {
        HostProject* p = Project(projectId);
        if (!p) return;
        // A null text is compared as an empty one, which matches items whose field reads as empty.
        std::wstring spe = speText ? speText : L"";
        WalkPreOrder(p->itemRoot, [&](IParallelNode* n) {
            if (n->GetType() == eQuantityType::ProjectItem &&
                host::FieldText(n, L"专业类型") == spe.c_str())
                out.Add(n);
            // Descends below matches too, so project items nested in others are found.
            return true;
        });
    }
};

class ProjectPropertyMgrService : public IProjectjPropertyMgrService {
public:
    model::property::IPropertyMgr* GetPropertyMgr(const wchar_t* projectId) override {
        HostProject* p = Project(projectId);
        // The page is part of the project object, so the pointer is good no longer than the
        // project.
        return p ? &p->page : nullptr;
    }
};

class PwProjectAccessService : public IPwProjectAccessService {
public:
    void RefreshNode(IParallelNode* node) override {
        // Journaled first, so calls with a null node or a node of an unknown project show up too.
        HostModel::Get().Record(L"RefreshNode", {}, {node});
        if (!node) return;
        if (HostProject* p = Project(node->GetProjectId()))
            p->refreshed.emplace_back(node, host::FieldText(node, L"项目特征").str());
    }
};

class CommandService : public ICommandService {};

template <typename T>
void RegisterOnce(ServiceRegistry& registry, const wchar_t* name) {
    // One instance per service type, so registering again enters the same object.
    static T service;
    registry.Register(name, &service);
}

}  // namespace

// Runs inside the registry's constructor and must therefore use the reference it is given. A later
// call points these names back to the defaults, replacing what a fixture registered under them.
void RegisterDefaultServices(ServiceRegistry& registry) {
    registry.Register(kQuantityEditorServiceName, &QuantityEditorServiceImpl());
    RegisterOnce<SchemeManagerService>(registry, kSchemeManagerServiceName);
    RegisterOnce<ProjectItemsMgrService>(registry, kProjectItemsMgrServiceName);
    registry.Register(kPrecisionMgrServiceName, &PrecisionService());
    registry.Register(kPcModelServiceName, &BatchModelService());
    RegisterOnce<ProjectPropertyMgrService>(registry, kProjectPropertyMgrServiceName);
    RegisterOnce<PwProjectAccessService>(registry, kPwProjectAccessServiceName);
    RegisterOnce<CommandService>(registry, kCommandServiceName);
    RegisterRevisionServices(registry);
    registry.Register(kLineParamServiceName, &LineParamService());
}

}  // namespace host
