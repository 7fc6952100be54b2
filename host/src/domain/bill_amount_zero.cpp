/*
 * Logs the call, then writes one amount to the bill twice, as a number in field 6 and as text in
 * field 7; a null bill is only logged.
 */
#include "domain/quantity_amount.h"

#include "standin/key_text.h"
#include "standin/model.h"

void CQuantityAmountToolkit::SetBillAmountZero(frond::parallel::IParallelNode* bill, double v) {
    host::HostModel::Get().Record(L"SetBillAmountZero", {host::NumberText(v).str()}, {bill});
    if (!bill) return;
    bill->SetFieldValue(host::FieldKey(6), ZjFrondEx::data::CObject(v));
    bill->SetFieldValue(host::FieldKey(7), ZjFrondEx::data::CObject(host::NumberText(v)));
}
