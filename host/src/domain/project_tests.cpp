/*
 * Answers yes-or-no questions about a project by comparing texts on its property page, and records
 * each question in the host model. An unknown project reads as empty text, which matches none of
 * the expected values, so both tests return false.
 */
#include "domain/pw_toolkits.h"

#include <string>

#include "standin/model.h"

namespace {

std::wstring Property(const wchar_t* projectId, const wchar_t* key) {
    host::HostProject* project = host::HostModel::Get().FindProject(projectId);
    return project ? project->page.Get(key) : std::wstring();
}

}  // namespace

bool CVxPwModelToolkit::IsGzNewQuanBill(const wchar_t* projectId) {
    host::HostModel::Get().Record(L"IsGzNewQuanBill", {projectId ? projectId : L""});
    return Property(projectId, L"新清单规则") == L"是";
}

bool CVxPwModelToolkit::IsHyJsPrj(const wchar_t* projectId) {
    host::HostModel::Get().Record(L"IsHyJsPrj", {projectId ? projectId : L""});
    return Property(projectId, L"工程阶段") == L"竣工结算" &&
           Property(projectId, L"地区插件").find(L"行业") != std::wstring::npos;
}
