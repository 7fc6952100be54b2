/*
 * Numbers the listed bills by their order in the list and writes the full codes to field 63. Bills
 * with the same base share one counter, and codes of bills outside the list are not looked at.
 */
#include "domain/bill_sign.h"

#include <map>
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
    for (IParallelNode* bill : listed) {
        if (!bill || bill->GetType() != eQuantityType::Bill) continue;
        int a = 3;
        int b = -1;
        const int length = host::ReadBillCodeRule(bill->GetProjectId(), a, b);
        CStringW base = host::FieldText(bill, host::FieldKey(3)).Left(length - a);
        // A new base starts at 0, so its first bill gets 1: bases X, Y, X get 1, 1, 2. Skipped
        // entries use up no number.
        int n = ++earlier[base.str()];
        bill->SetFieldValue(host::FieldKey(63),
                            ZjFrondEx::data::CObject(host::FullCodeText(base, n, a)));
    }
}

}  // namespace pw::quantity
