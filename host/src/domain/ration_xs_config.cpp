/*
 * Looks up a pair of coefficients by code in a static table that SetRationXs fills and a host
 * model reset empties. The config object holds no data of its own here.
 */
#include "domain/ration_xs_config.h"

#include <map>
#include <string>
#include <utility>

#include "standin/model.h"
#include "standin/ration_xs_table.h"

namespace {

std::map<std::wstring, std::pair<double, double>>& Table() {
    static std::map<std::wstring, std::pair<double, double>> table;
    static const bool hooked = [] {
        host::HostModel::OnReset([] { table.clear(); });
        return true;
    }();
    (void)hooked;
    return table;
}

}  // namespace

CRationXsConfig* CRationXsConfig::GetInstance() {
    static CRationXsConfig instance;
    return &instance;
}

// On an unknown code both outputs keep the caller's values, so the return value must be checked
// first.
bool CRationXsConfig::GetRationXsByCode(const CStringW& code, double& x133, double& x132) {
    host::HostModel::Get().Record(L"GetRationXsByCode", {code.str()});
    auto& table = Table();
    auto it = table.find(code.str());
    if (it == table.end()) return false;
    x133 = it->second.first;
    x132 = it->second.second;
    return true;
}

namespace host {

void SetRationXs(const std::wstring& code, double x133, double x132) {
    // Setting a code again replaces its earlier pair.
    Table()[code] = {x133, x132};
}

}  // namespace host
