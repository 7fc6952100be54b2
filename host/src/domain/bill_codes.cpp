/*
 * Gives a bill its full code in field 63: a base cut from field 3 plus a numeric suffix that no
 * other bill of the project has with that base. The codes in use are gathered afresh from the item
 * tree on each call, so nothing is cached between calls. The bill's present suffix is tried first,
 * then the numbers from 1 up.
 */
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

namespace {

// True for an empty text as well; the caller passes a suffix of at least one character.
bool AllDigits(const std::wstring& s) {
    for (wchar_t c : s)
        if (c < L'0' || c > L'9') return false;
    return true;
}

// Pads but never cuts: 7 at width 3 gives "007", 1234 stays "1234".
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
        // The bill itself is left out, otherwise its own present code would count as taken and its
        // number would change on every update.
        if (n != bill && dynamic_cast<model::quantity::IBillNode*>(n))
            used.insert(host::FieldText(n, key).str());
        return true;
    });
    return used;
}

}  // namespace

void CVxPwModelToolkit::UpdateBillFullCode(ZjFrondEx::data::IParallelNodeEx* node) {
    host::HostModel& model = host::HostModel::Get();
    model.Record(L"UpdateBillFullCode", {}, {node});
    if (!node || node->GetType() != 3) return;
    host::HostProject* project = model.FindProject(node->GetProjectId());
    int a = 3;
    int b = -1;
    const int fullLength = host::ReadBillCodeRule(node->GetProjectId(), a, b);
    std::wstring base = host::FieldText(node, host::FieldKey(3)).Left(fullLength - a).str();
    std::wstring present = host::FieldText(node, host::FieldKey(63)).str();
    std::unordered_set<std::wstring> used = OtherFullCodes(project, node);
    std::wstring full;
    // Keeps the number when only the base changes: with a = 3, base "010101002" and present
    // "010101001005" give "010101002005" if that is free. The size test keeps the substr start
    // from wrapping below zero.
    if (a > 0 && present.size() >= static_cast<size_t>(a)) {
        std::wstring suffix = present.substr(present.size() - static_cast<size_t>(a));
        if (AllDigits(suffix) && !used.count(base + suffix)) full = base + suffix;
    }
    const int max = host::MaxFullCodeNumber(a);
    // Skipped when the suffix was kept; otherwise the lowest free number wins, so gaps are filled.
    for (int n = 1; full.empty() && n <= max; ++n)
        if (!used.count(base + Padded(n, a))) full = base + Padded(n, a);
    if (full.empty()) {
        // Every number is taken: the bill keeps a full code of the rule's length that no other
        // bill has, else it has none, and the user is told.
        if (present.size() != static_cast<size_t>(fullLength) || used.count(present))
            node->SetFieldValue(host::FieldKey(63), ZjFrondEx::data::CObject(CStringW()));
        host::ReportFullCodesUsedUp(CStringW(base), a);
        return;
    }
    node->SetFieldValue(host::FieldKey(63), ZjFrondEx::data::CObject(CStringW(full)));
}
