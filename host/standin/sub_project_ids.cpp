/*
 * Tests a sub-project id for the two separator characters; an empty id passes.
 */
#include "standin/sub_project_ids.h"

namespace host {

std::wstring SubProjectIdFault(const std::wstring& subId) {
    if (subId.find_first_of(L"_,") == std::wstring::npos) return std::wstring();
    return L"子工程编号“" + subId + L"”含有“_”或“,”，子工程数量无法区分";
}

}  // namespace host
