#include "domain/pw_toolkits.h"

#include <unordered_set>

#include "services/project_items.h"
#include "standin/bill_code_rule.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;

namespace {

// The full codes of the bills of the project's item tree other than the one given.
std::unordered_set<std::wstring> OtherFullCodes(const host::HostProject* project,
                                                IParallelNode* self) {
    std::unordered_set<std::wstring> codes;
    if (!project) return codes;
    host::WalkPreOrder(project->itemRoot, [&](IParallelNode* node) {
        if (node != self && dynamic_cast<model::quantity::IBillNode*>(node))
            codes.insert(host::FieldText(node, host::FieldKey(63)).str());
        return true;
    });
    return codes;
}

}  // namespace

void CVxPwModelToolkit::SetFullCode(model::quantity::IBillNode* bill, const wchar_t* projectId) {
    host::HostModel& model = host::HostModel::Get();
    model.Record(L"SetFullCode", {projectId ? projectId : L""}, {bill});
    if (!bill) return;
    int a = 3;
    int b = -1;
    int length = host::ReadBillCodeRule(projectId, a, b);
    CStringW base = host::FieldText(bill, host::FieldKey(3)).Left(length - a);
    std::unordered_set<std::wstring> used = OtherFullCodes(model.FindProject(projectId), bill);
    const int max = host::MaxFullCodeNumber(a);
    int n = 1;
    while (n <= max && used.count(host::FullCodeText(base, n, a).str())) ++n;
    if (n > max) {
        // Every number is taken: the bill keeps a full code of the rule's length that no other
        // bill has, else it has none, and the user is told.
        CStringW present = host::FieldText(bill, host::FieldKey(63));
        if (present.GetLength() != length || used.count(present.str()))
            bill->SetFieldValue(host::FieldKey(63), ZjFrondEx::data::CObject(CStringW()));
        host::ReportFullCodesUsedUp(base, a);
        return;
    }
    bill->SetFieldValue(host::FieldKey(63),
                        ZjFrondEx::data::CObject(host::FullCodeText(base, n, a)));
}
