/*
 * These commands keep what their run overwrites, so that undo can restore it. Two build on the
 * modify command, handing it records at construction and adding their own write to its run. The
 * other two save state in ExecuteCommand for ExecuteUndo to read, and look up their table or list
 * afresh in each call, changing nothing when there is none.
 */
#include "repair_writes.h"

#include <algorithm>
#include <utility>

#include "../frame/fields.h"
#include "frond/node_views.h"

namespace vxpw {

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;
using ZjFrondEx::data::IParallelNodeEx;

namespace {

// The record kind of a value: 1 whole numbers, 2 numbers, 3 texts.
int RecordKind(const CObject& value) {
    switch (value.GetKind()) {
        case CObject::Kind::Int:
            return 1;
        case CObject::Kind::Double:
            return 2;
        case CObject::Kind::Text:
            break;
    }
    return 3;
}

CSimpleArray<ModifyDataValue> KeptFields(IParallelNode* node,
                                         std::initializer_list<CStringW> keys) {
    CSimpleArray<ModifyDataValue> records;
    for (const CStringW& key : keys) records.Add({3, FieldText(node, key), key});
    return records;
}

}  // namespace

CFieldValueCmd::CFieldValueCmd(IParallelNode* node, const CStringW& key, const CObject& value)
    : CModifyCmd(node, ModifyDataValue(RecordKind(value), value.ToString(), key)), m_value(value) {}

void CFieldValueCmd::SetFieldValue(IParallelNodeEx* node, ModifyDataValue& record) {
    // The base writes the record first and the typed value goes over it, so the field ends with
    // m_value's own kind, not the record's text.
    CModifyCmd::SetFieldValue(node, record);
    if (node) node->SetFieldValue(record.key, m_value);
}

CHostWriteCmd::CHostWriteCmd(IParallelNode* node, std::initializer_list<CStringW> keys,
                             std::function<void()> write)
    : CModifyCmd(node, KeptFields(node, keys)), m_write(std::move(write)) {}

void CHostWriteCmd::ExecuteCommand() {
    // The base run has to come first: it keeps the old fields, which m_write then overwrites.
    CModifyCmd::ExecuteCommand();
    if (m_pNodeEx && m_write) m_write();
}

CBatchValuesCmd::CBatchValuesCmd(Table table, std::vector<Value> values)
    : m_table(std::move(table)), m_values(std::move(values)) {}

CBatchValuesCmd::CBatchValuesCmd(model::pc::IValueTable* table, const wchar_t* subPrjId,
                                 const CStringW& key, const CObject& value)
    : CBatchValuesCmd([table] { return table; }, {{subPrjId, key, value}}) {}

void CBatchValuesCmd::ExecuteCommand() {
    model::pc::IValueTable* table = m_table();
    if (!table) return;
    m_saved.clear();
    for (const Value& v : m_values) {
        CObject* held = table->GetValue(v.subPrjId, v.key);
        // The held value is copied before SetValue replaces it. If a key holding 1 is listed
        // twice, with 2 and then 3, the saved values are 1 and 2, and undo walks back through 2 to
        // 1.
        m_saved.push_back({v.subPrjId, v.key, held != nullptr, held ? *held : CObject()});
        table->SetValue(v.subPrjId, v.key, v.value);
    }
}

void CBatchValuesCmd::ExecuteUndo() {
    model::pc::IValueTable* table = m_table();
    for (auto it = m_saved.rbegin(); table && it != m_saved.rend(); ++it) {
        if (it->had)
            table->SetValue(it->subPrjId, it->key, it->value);
        else
            table->RemoveValue(it->subPrjId, it->key);
    }
    // What was saved stays: an undo that a failure later in the run rolls back is undone again
    // from it. The next execution saves anew.
}

CVxList<IParallelNode*>* CDependentRemoveCmd::List() const {
    return m_pOwner ? m_pOwner->GetChildList(false) : nullptr;
}

void CDependentRemoveCmd::ExecuteCommand() {
    CVxList<IParallelNode*>* list = List();
    // An index of -1 records that nothing was taken out, which makes the undo a no-op.
    m_nIndex = list ? list->Find(m_pEntry) : -1;
    if (m_nIndex >= 0) list->RemoveAt(m_nIndex);
}

void CDependentRemoveCmd::ExecuteUndo() {
    CVxList<IParallelNode*>* list = List();
    if (!list || m_nIndex < 0 || list->Find(m_pEntry) >= 0) return;
    // The list may be shorter by now: an entry taken from index 4 goes in at 2, the end, when two
    // are left.
    list->InsertAt(std::min(m_nIndex, list->GetCount()), m_pEntry);
}

}  // namespace vxpw
