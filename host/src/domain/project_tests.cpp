#include "domain/pw_toolkits.h"

#include <string>

#include "standin/model.h"

namespace {

// A property of the project; "" when there is no project.
std::wstring Property(const host::HostProject* project, const wchar_t* key) {
    return project ? project->page.Get(key) : std::wstring();
}

}  // namespace

bool CVxPwModelToolkit::IsGzNewQuanBill(const wchar_t* projectId) {
    host::HostModel& model = host::HostModel::Get();
    model.Record(L"IsGzNewQuanBill", {projectId ? projectId : L""});
    return Property(model.FindProject(projectId), L"新清单规则") == L"是";
}

bool CVxPwModelToolkit::IsHyJsPrj(const wchar_t* projectId) {
    host::HostModel& model = host::HostModel::Get();
    model.Record(L"IsHyJsPrj", {projectId ? projectId : L""});
    const host::HostProject* project = model.FindProject(projectId);
    return Property(project, L"工程阶段") == L"竣工结算" &&
           Property(project, L"地区插件").find(L"行业") != std::wstring::npos;
}
