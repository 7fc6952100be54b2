#include "domain/bill_sign.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "standin/bill_code_rule.h"
#include "standin/field_reads.h"
#include "standin/key_text.h"
#include "standin/model.h"
#include "standin/node_types.h"

using frond::parallel::IParallelNode;

namespace pw::quantity {

void SignBillNode(CVxList<IParallelNode*>& bills) {
    std::vector<IParallelNode*> listed;
    for (int i = 0; i < bills.GetCount(); ++i) listed.push_back(bills.GetAt(i));
    host::HostModel::Get().Record(L"SignBillNode", {}, listed);
    // Bills listed earlier with the same prefix, per prefix.
    std::map<std::wstring, int> earlier;
    // Bills numbered past what the suffix holds, with their rule's length and base.
    struct Left {
        IParallelNode* bill;
        int length;
        int a;
        CStringW base;
    };
    std::vector<Left> left;
    std::set<std::wstring> signedCodes;
    for (IParallelNode* bill : listed) {
        if (!bill || bill->GetType() != eQuantityType::Bill) continue;
        int a = 3;
        int b = -1;
        const int length = host::ReadBillCodeRule(bill->GetProjectId(), a, b);
        CStringW base = host::FieldText(bill, host::FieldKey(3)).Left(length - a);
        int n = ++earlier[base.str()];
        if (n > host::MaxFullCodeNumber(a)) {
            left.push_back({bill, length, a, base});
            continue;
        }
        CStringW full = host::FullCodeText(base, n, a);
        signedCodes.insert(full.str());
        bill->SetFieldValue(host::FieldKey(63), ZjFrondEx::data::CObject(full));
    }
    // A bill past the last number keeps a full code of its rule's length that no signed bill
    // has; one whose code another bill holds loses it, and the user is told once per base.
    std::set<std::wstring> told;
    for (const Left& l : left) {
        CStringW present = host::FieldText(l.bill, host::FieldKey(63));
        if (present.IsEmpty()) continue;
        if (present.GetLength() == l.length && signedCodes.insert(present.str()).second) continue;
        l.bill->SetFieldValue(host::FieldKey(63), ZjFrondEx::data::CObject(CStringW()));
        if (told.insert(l.base.str()).second) host::ReportFullCodesUsedUp(l.base, l.a);
    }
}

}  // namespace pw::quantity
