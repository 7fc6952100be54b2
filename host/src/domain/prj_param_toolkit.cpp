/*
 * Tells whether a project has list pricing switched on and is at the 招标控制价 stage; out receives the
 * stage even when the answer is false.
 */
#include "domain/prj_param_toolkit.h"

#include "services/project_property.h"

bool CPrjParamToolkit::IsGzBillJjPrj(const wchar_t* projectId, CStringW& out) {
    out.Empty();
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(projectId);
    if (!page) return false;
    page->GetPropertyValue(L"工程阶段", out);
    CStringW pricing;
    page->GetPropertyValue(L"Dravik清单计价", pricing);
    return pricing == L"是" && out == L"招标控制价";
}
