// The names under which the host registers its services.
#pragma once

// Supplies the keys for looking up host services by name through GetServiceByName. The registry
// matches the whole text exactly, case included, so a changed letter makes the lookup find
// nothing. Being inline, each constant is one variable shared by every source file that includes
// it.
inline constexpr const wchar_t* kQuantityEditorServiceName = L"service_quantityeditorservice";
inline constexpr const wchar_t* kSchemeManagerServiceName = L"service_schememanagerservice";
inline constexpr const wchar_t* kProjectItemsMgrServiceName = L"service_quantitymanagerservice";
inline constexpr const wchar_t* kPrecisionMgrServiceName = L"service_PrecisionManager";
inline constexpr const wchar_t* kPcModelServiceName = L"service_pcmodelservice";
// The spelling is part of the key and must stay as registered.
inline constexpr const wchar_t* kProjectPropertyMgrServiceName = L"PROJECTPROPERTIYMGRSERVICE";
inline constexpr const wchar_t* kPwProjectAccessServiceName = L"service_pwprjaccessservicename";
inline constexpr const wchar_t* kCommandServiceName = L"service_commandservicename";
inline constexpr const wchar_t* kAnalysisReviseMgrServiceName = L"VxAnalysisReviseMgrService";
inline constexpr const wchar_t* kReviseMgrServiceName = L"VxReviseMgrService";
inline constexpr const wchar_t* kLineParamServiceName = L"service_lineparam";
