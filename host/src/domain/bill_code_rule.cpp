/*
 * Reads a project's bill-code rule into the caller's a and b and returns the resulting length,
 * logging the call.
 */
#include "domain/pw_toolkits.h"

#include <string>

#include "standin/bill_code_rule.h"
#include "standin/model.h"

int CVxPwModelToolkit::GetBillCodeMaxCount(const wchar_t* projectId, int& a, int& b) {
    // The inputs are turned to text first because the read may overwrite a and b, and the log
    // holds both states.
    std::wstring aIn = std::to_wstring(a);
    std::wstring bIn = std::to_wstring(b);
    int length = host::ReadBillCodeRule(projectId, a, b);
    host::HostModel::Get().Record(L"GetBillCodeMaxCount",
                                  {projectId ? projectId : L"", aIn, bIn, std::to_wstring(a),
                                   std::to_wstring(b), std::to_wstring(length)});
    return length;
}
