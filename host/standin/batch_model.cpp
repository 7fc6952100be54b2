/*
 * Keeps one batch model per project id, each holding a value table for every enrolled bill; a
 * table maps a sub-project id to a row of keyed values. MakeBatchModel builds a model and enrols
 * the project's bills, and FindBatchModel is the lookup the other functions go through. SetValue
 * and RemoveValue report the old value to the journal before changing it, while Put and Restore
 * write directly. Withdrawing a bill only hides its table, so enrolling it again brings the values
 * back.
 */
#include "standin/batch_model.h"

#include <algorithm>

#include "frond/node_views.h"
#include "frond/tree.h"
#include "standin/key_text.h"
#include "standin/node_types.h"
#include "standin/tree_walk.h"

using frond::parallel::IParallelNode;
using ZjFrondEx::data::CObject;

namespace host {

namespace {

// Null and the empty string become the same key.
std::wstring Text(const wchar_t* s) {
    return s ? s : L"";
}

using Models = std::unordered_map<std::wstring, std::unique_ptr<PcModel>>;

Models& TheModels() {
    static Models models;
    return models;
}

// The models go with the host model they belong to.
const bool kResetWithModel = (HostModel::OnReset([] { TheModels().clear(); }), true);

// Must run before the change, because it reads the value still held. A null there means that there
// was no value, which Restore answers by erasing.
void Journaled(ValueTable* table, const std::wstring& row, const std::wstring& key) {
    if (Journal* j = HostModel::Get().ActiveJournal())
        j->OnValueWrite(table, row, key, table->Held(row, key));
}

class PcModelService : public IPcModelService {
public:
    model::pc::IPcModel* GetPcModel(const wchar_t* projectId) override {
        return FindBatchModel(projectId);
    }
    // Reads the root from the project, so it works even when no batch model has been built.
    IParallelNode* GetPcRoot(const wchar_t* projectId) override {
        HostProject* p = HostModel::Get().FindProject(projectId);
        return p ? p->batchRoot : nullptr;
    }
};

}  // namespace

// ---- ValueTable ----

CObject* ValueTable::GetValue(const wchar_t* subPrjId, const wchar_t* key) {
    // The pointer leads into the table itself, so a change made through it bypasses the journal
    // and the record that SetValue keeps.
    return const_cast<CObject*>(Held(Text(subPrjId), Text(key)));
}

void ValueTable::SetValue(const wchar_t* subPrjId, const wchar_t* key, const CObject& value) {
    const std::wstring row = Text(subPrjId), k = Text(key);
    Journaled(this, row, k);
    rows_[row][k] = value;
    HostModel::Get().Record(L"SetValue", {row, k, value.ToString().str()}, {bill_});
}

void ValueTable::RemoveValue(const wchar_t* subPrjId, const wchar_t* key) {
    const std::wstring row = Text(subPrjId), k = Text(key);
    // Removing a value that isn't there leaves no trace in the journal or the record.
    if (!Held(row, k)) return;
    Journaled(this, row, k);
    Restore(row, k, nullptr);
    HostModel::Get().Record(L"RemoveValue", {row, k}, {bill_});
}

int ValueTable::GetOnlySubPrjId(const wchar_t* key, CStringW& out) {
    const std::wstring k = Text(key);
    int count = 0;
    const std::wstring* only = nullptr;
    for (const auto& [row, values] : rows_) {
        if (!values.count(k)) continue;
        ++count;
        only = &row;
    }
    // out is written only when exactly one row has the key. If rows S1 and S2 both have it, the
    // answer is 2 and out keeps its old content.
    if (count == 1) out = only->c_str();
    return count;
}

const CObject* ValueTable::Held(const std::wstring& row, const std::wstring& key) const {
    // Uses find instead of the index operator so that a lookup never creates an empty row.
    auto r = rows_.find(row);
    if (r == rows_.end()) return nullptr;
    auto v = r->second.find(key);
    return v == r->second.end() ? nullptr : &v->second;
}

void ValueTable::Restore(const std::wstring& row, const std::wstring& key, const CObject* value) {
    if (value) {
        rows_[row][key] = *value;
        return;
    }
    auto r = rows_.find(row);
    if (r == rows_.end()) return;
    r->second.erase(key);
    // A row goes away with its last value, so a table restored to its earlier state shows no
    // leftover empty row.
    if (r->second.empty()) rows_.erase(r);
}

// Writes without journal or record, so a rollback does not know of it.
void ValueTable::Put(const std::wstring& subPrjId, const std::wstring& key, const CObject& value) {
    rows_[subPrjId][key] = value;
}

// ---- PcModel ----

model::pc::IValueTable* PcModel::GetValueTable(IParallelNode* bill) {
    auto it = slots_.find(bill);
    // A withdrawn bill looks like one that was never enrolled; TableOf below still finds its
    // table.
    return it == slots_.end() || it->second.withdrawn ? nullptr : it->second.table.get();
}

ValueTable* PcModel::Enrol(IParallelNode* bill) {
    auto* node = dynamic_cast<HostNode*>(bill);
    // Checked before the slots are touched, so a rejected node leaves no empty slot behind.
    if (!node || !dynamic_cast<model::quantity::IBillNode*>(bill)) return nullptr;
    Slot& slot = slots_[bill];
    // Only the first enrolment makes a table and a place in order_. A later one just clears the
    // flag, so values and position survive a withdrawal.
    if (!slot.table) {
        slot.table = std::make_unique<ValueTable>(node);
        order_.push_back(bill);
    }
    slot.withdrawn = false;
    return slot.table.get();
}

void PcModel::Withdraw(IParallelNode* bill) {
    auto it = slots_.find(bill);
    if (it != slots_.end()) it->second.withdrawn = true;
}

ValueTable* PcModel::TableOf(IParallelNode* bill) const {
    auto it = slots_.find(bill);
    return it == slots_.end() ? nullptr : it->second.table.get();
}

std::vector<ValueTable*> PcModel::Tables() const {
    std::vector<ValueTable*> out;
    for (IParallelNode* bill : order_) {
        // at() finds its slot because Enrol adds a bill to order_ only after creating that slot.
        const Slot& slot = slots_.at(bill);
        if (!slot.withdrawn) out.push_back(slot.table.get());
    }
    return out;
}

std::vector<IParallelNode*> PcModel::SubProjects() const {
    std::vector<IParallelNode*> out;
    WalkPreOrder(project_.batchRoot, [&](IParallelNode* n) {
        // Both type and interface must match; SubProject and DescribeBatchValues rely on this when
        // they use the cast result without a null check.
        if (n->GetType() == eQuantityType::SubProject && dynamic_cast<model::pc::ISubProject*>(n))
            out.push_back(n);
        return true;
    });
    return out;
}

IParallelNode* PcModel::SubProject(const std::wstring& subPrjId) const {
    for (IParallelNode* n : SubProjects())
        if (subPrjId == dynamic_cast<model::pc::ISubProject*>(n)->GetSubProjectId()) return n;
    return nullptr;
}

// ---- set-up and lookups ----

PcModel& MakeBatchModel(HostProject& project) {
    std::unique_ptr<PcModel>& slot = TheModels()[project.id];
    // A second call returns the existing model as it is and does not enrol bills added to the tree
    // since.
    if (slot) return *slot;
    HostModel& model = HostModel::Get();
    // An existing batch root is kept; a new one gets the project id with ".batch" appended as its
    // id.
    if (!project.batchRoot) {
        project.batchRoot = model.NewNode(eQuantityType::BatchRoot, project.id + L".batch");
        project.batchRoot->SetRoot(&project.id);
    }
    slot = std::make_unique<PcModel>(project);
    WalkPreOrder(project.itemRoot, [&](IParallelNode* n) {
        if (common::filter::CFilterFun::BillNodeFilter(n, nullptr)) slot->Enrol(n);
        return true;
    });
    return *slot;
}

PcModel* FindBatchModel(const wchar_t* projectId) {
    auto it = TheModels().find(Text(projectId));
    return it == TheModels().end() ? nullptr : it->second.get();
}

IPcModelService& BatchModelService() {
    static PcModelService service;
    return service;
}

bool SubProjectAmount(const wchar_t* subPrjId, IParallelNode* bill, double& amount) {
    PcModel* model = bill ? FindBatchModel(bill->GetProjectId()) : nullptr;
    // The sub-project must still be in the batch tree, so a value left behind for one that is gone
    // is not reported. On every false return, amount stays untouched.
    if (!model || !model->SubProject(Text(subPrjId))) return false;
    model::pc::IValueTable* table = model->GetValueTable(bill);
    CObject* value = table ? table->GetValue(subPrjId, FieldKey(6)) : nullptr;
    if (!value) return false;
    amount = value->ToDouble();
    return true;
}

std::wstring DescribeBatchValues(const HostProject& project) {
    PcModel* model = FindBatchModel(project.id.c_str());
    if (!model) return L"";
    std::vector<std::wstring> order;
    for (IParallelNode* n : model->SubProjects())
        order.emplace_back(dynamic_cast<model::pc::ISubProject*>(n)->GetSubProjectId());
    std::wstring out;
    for (ValueTable* table : model->Tables()) {
        const ValueTable::Rows& rows = table->Values();
        // Rows follow the sub-projects' tree order; rows whose id is not in the tree come after
        // them, so leftover values still show.
        std::vector<std::wstring> ids = order;
        for (const auto& [row, values] : rows)
            if (std::find(order.begin(), order.end(), row) == order.end()) ids.push_back(row);
        out += NodeName(table->Bill());
        for (const std::wstring& id : ids) {
            auto r = rows.find(id);
            if (r == rows.end()) continue;
            // A bill B1 with value 5 of kind 2 under key k in row S1 gives the line "B1 S1 k=5#2".
            // The kind number keeps values apart that print alike.
            for (const auto& [key, value] : r->second)
                out += L" " + id + L" " + key + L"=" + value.ToString().str() + L"#" +
                       std::to_wstring(static_cast<int>(value.GetKind()));
        }
        out += L"\n";
    }
    return out;
}

}  // namespace host
