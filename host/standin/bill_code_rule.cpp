#include "standin/bill_code_rule.h"

#include <cwchar>
#include <string>

#include "os/message_box.h"
#include "services/project_property.h"
#include "standin/dialog_service.h"
#include "standin/host_command_manager.h"

namespace host {

namespace {

constexpr const wchar_t* kRuleProperty = L"清单编码规则";

// A whole number in [low, high] spelt with digits only.
bool ReadWhole(const std::wstring& text, int low, int high, int& out) {
    // At most four digits, so std::stoi cannot overflow.
    if (text.empty() || text.size() > 4) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    int v = std::stoi(text);
    if (v < low || v > high) return false;
    out = v;
    return true;
}

}  // namespace

int ReadBillCodeRule(const wchar_t* projectId, int& a, int& b) {
    model::property::IPropertyPageBase* page = common::tool::GetPropPageBase(projectId);
    CStringW rule;
    if (page) page->GetPropertyValue(kRuleProperty, rule);
    const std::wstring& text = rule.str();
    size_t comma = text.find(L',');
    int newB = 0;
    int newA = a;
    // Both parts go into temporaries first, so a bad second part cannot leave b changed alone.
    // With a = 3, "2,4" gives b = 2, a = 4 and returns 15, while "2" keeps a and returns 14.
    bool ok = ReadWhole(text.substr(0, comma), 0, 99, newB) &&
              (comma == std::wstring::npos || ReadWhole(text.substr(comma + 1), 1, 9, newA));
    if (!ok) return 9 + a;
    b = newB;
    a = newA;
    return b + 9 + a;
}

CStringW FullCodeText(const CStringW& base, int n, int a) {
    std::wstring digits = std::to_wstring(n);
    // With a = 3, 7 becomes "007" and 1234 keeps its four digits.
    if (digits.size() < static_cast<size_t>(a))
        digits.insert(0, static_cast<size_t>(a) - digits.size(), L'0');
    return base + CStringW(digits);
}

int MaxFullCodeNumber(int a) {
    int max = 1;
    for (int i = 0; i < a && max <= 100000000; ++i) max *= 10;
    return max - 1;
}

void ReportFullCodesUsedUp(const CStringW& base, int a) {
    CStringW caption;
    if (frond::commkit::CommandBase* running = HostCommandManager::RunningTopLevel())
        caption = running->CommandTitle();
    if (caption.IsEmpty()) caption = L"提示";
    const std::wstring max = std::to_wstring(MaxFullCodeNumber(a));
    CStringW text = L"编码“" + base + L"”的清单已用完" + CStringW(max) +
                    L"个完整编码，该清单未得到新的完整编码";
    MessageBoxW(kMainWindow, text, caption, MB_ICONINFORMATION | MB_OK);
}

}  // namespace host
