#include "domain/pw_toolkits.h"

#include <string>
#include <unordered_set>

#include "frond/node_views.h"
#include "standin/bill_code_rule.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;

namespace host {

namespace {

bool ReadCount(const std::wstring& text, int& out) {
    if (text.empty() || text.size() > 4) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    out = std::stoi(text);
    return true;
}

}  // namespace

BillCodeRule ReadBillCodeRule(const HostProject* project, int a, int b) {
    BillCodeRule rule{a, b, 9 + a};
    if (!project) return rule;
    std::wstring text = project->page.Get(L"清单编码规则");
    size_t comma = text.find(L',');
    int newB = 0;
    int newA = a;
    if (!ReadCount(text.substr(0, comma), newB)) return rule;
    if (comma != std::wstring::npos && !ReadCount(text.substr(comma + 1), newA)) return rule;
    return {newA, newB, newB + 9 + newA};
}

}  // namespace host

namespace {

bool AllDigits(const std::wstring& s) {
    for (wchar_t c : s)
        if (c < L'0' || c > L'9') return false;
    return true;
}

std::wstring Padded(int n, int width) {
    std::wstring digits = std::to_wstring(n);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), L'0');
    return digits;
}

// The full codes of the project's other bills.
std::unordered_set<std::wstring> OtherFullCodes(host::HostProject* project, IParallelNode* bill) {
    std::unordered_set<std::wstring> used;
    if (!project) return used;
    const CStringW& key = host::FieldKey(63);
    host::WalkPreOrder(project->itemRoot, [&](IParallelNode* n) {
        if (n != bill && dynamic_cast<model::quantity::IBillNode*>(n))
            used.insert(host::FieldText(n, key).str());
        return true;
    });
    return used;
}

}  // namespace

int CVxPwModelToolkit::GetBillCodeMaxCount(const wchar_t* projectId, int& a, int& b) {
    host::HostModel& model = host::HostModel::Get();
    host::BillCodeRule rule = host::ReadBillCodeRule(model.FindProject(projectId), a, b);
    a = rule.a;
    b = rule.b;
    model.Record(L"GetBillCodeMaxCount", {projectId ? projectId : L"", std::to_wstring(a),
                                          std::to_wstring(b), std::to_wstring(rule.fullLength)});
    return rule.fullLength;
}

void CVxPwModelToolkit::UpdateBillFullCode(ZjFrondEx::data::IParallelNodeEx* node) {
    host::HostModel& model = host::HostModel::Get();
    model.Record(L"UpdateBillFullCode", {}, {node});
    if (!node || node->GetType() != 3) return;
    host::HostProject* project = model.FindProject(node->GetProjectId());
    host::BillCodeRule rule = host::ReadBillCodeRule(project, 3, -1);
    std::wstring base =
        host::FieldText(node, host::FieldKey(3)).Left(rule.fullLength - rule.a).str();
    std::wstring present = host::FieldText(node, host::FieldKey(63)).str();
    std::unordered_set<std::wstring> used = OtherFullCodes(project, node);
    std::wstring full;
    if (rule.a > 0 && present.size() >= static_cast<size_t>(rule.a)) {
        std::wstring suffix = present.substr(present.size() - static_cast<size_t>(rule.a));
        if (AllDigits(suffix) && !used.count(base + suffix)) full = base + suffix;
    }
    if (full.empty()) {
        for (int n = 1; full.empty() || used.count(full); ++n) full = base + Padded(n, rule.a);
    }
    node->SetFieldValue(host::FieldKey(63), ZjFrondEx::data::CObject(CStringW(full)));
}
