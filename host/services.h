// The host's services, found by name through the bundle context.
#pragma once

#include "host/framework.h"
#include "host/node.h"
#include "host/property.h"

using frond::parallel::IParallelNode;

// Service names.
inline constexpr const wchar_t* kQuantityEditorServiceName = L"service_quantityeditorservice";
inline constexpr const wchar_t* kSchemeManagerServiceName = L"service_schememanagerservice";
inline constexpr const wchar_t* kProjectItemsMgrServiceName = L"service_quantitymanagerservice";
inline constexpr const wchar_t* kPrecisionMgrServiceName = L"service_PrecisionManager";
inline constexpr const wchar_t* kPcModelServiceName = L"service_pcmodelservice";
inline constexpr const wchar_t* kProjectPropertyMgrServiceName = L"PROJECTPROPERTIYMGRSERVICE";
inline constexpr const wchar_t* kPwProjectAccessServiceName = L"service_pwprjaccessservicename";
inline constexpr const wchar_t* kCommandServiceName = L"service_commandservicename";
inline constexpr const wchar_t* kAnalysisReviseMgrServiceName = L"VxAnalysisReviseMgrService";
inline constexpr const wchar_t* kReviseMgrServiceName = L"VxReviseMgrService";
inline constexpr const wchar_t* kLineParamServiceName = L"service_lineparam";

class HOST_API IQuantityEditorService : public sof::framework::IService {};

class HOST_API ISchemeManagerService : public sof::framework::IService {
public:
    // The scheme-tree root of exactly that project, or null.
    virtual ZjFrondEx::data::IParallelNodeEx* GetSchemeRoot(const wchar_t* projectId) = 0;
};

class HOST_API IProjectItemsMgrService : public sof::framework::IService {
public:
    // The item-tree root; null for "" and unknown ids.
    virtual IParallelNode* GetItemRoot(const wchar_t* projectId) = 0;
    // Appends, in pre-order, the project items whose "专业类型" is the text.
    virtual void GetSpeItemList(const wchar_t* projectId, const wchar_t* speText,
                                CVxList<IParallelNode*>& out) = 0;
};

class HOST_API IPrecisionMgrService : public sof::framework::IService {};

class HOST_API IPcModelService : public sof::framework::IService {};

class HOST_API IProjectjPropertyMgrService : public sof::framework::IService {
public:
    // One manager per project; null when unknown.
    virtual model::property::IPropertyMgr* GetPropertyMgr(const wchar_t* projectId) = 0;
};

class HOST_API IPwProjectAccessService : public sof::framework::IService {
public:
    // Takes note that the node's 68 changed.
    virtual void RefreshNode(IParallelNode* node) = 0;
};

class HOST_API ICommandService : public sof::framework::IService {};

class HOST_API IAnalysisReviseManagerService : public sof::framework::IService {};

class HOST_API IReviseManagerService : public sof::framework::IService {};

namespace pw::model {
class HOST_API ILineParamModelService : public sof::framework::IService {};
}  // namespace pw::model

namespace host {

class ServiceRegistry;
// Registers the stand-in's services under their names (idempotent).
HOST_API void RegisterDefaultServices(ServiceRegistry& registry);

}  // namespace host

namespace common::tool {

// The project's "工程属性" page; null for "" or unknown ids.
HOST_API model::property::IPropertyPageBase* GetPropPageBase(const wchar_t* projectId);

}  // namespace common::tool
