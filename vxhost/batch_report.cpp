#include "vxhost/batch_report.h"

#include <algorithm>
#include <vector>

#include "frond/node_views.h"
#include "standin/batch_model.h"
#include "standin/node_types.h"
#include "vxhost/report.h"

namespace vxhost {

using frond::parallel::IParallelNode;
using ZjFrondEx::data::CObject;

namespace {

std::string Described(const CObject& value) {
    return ValueText(value) + " (" + KindName(value.GetKind()) + ")";
}

// Empty for a node that is no sub-project, null included, since dynamic_cast then yields null.
std::wstring SubIdOf(IParallelNode* node) {
    auto* sub = dynamic_cast<model::pc::ISubProject*>(node);
    return sub ? sub->GetSubProjectId() : L"";
}

// "数量 = 2.5 (double), 备注 = x (text)".
std::string ValuesLine(const std::map<std::wstring, CObject>& values) {
    std::string line;
    for (const auto& [key, value] : values)
        line += (line.empty() ? "" : ", ") + U8(key) + " = " + Described(value);
    return line;
}

// Rows come in the model's sub-project order first; rows whose id matched no sub-project follow
// with a note, so that a stray row still shows.
void PrintBillValues(std::ostream& out, host::PcModel& model, host::ValueTable& table) {
    const host::ValueTable::Rows& rows = table.Values();
    out << "    batch values:" << (rows.empty() ? " none" : "") << "\n";
    std::vector<std::wstring> shown;
    for (IParallelNode* sub : model.SubProjects()) {
        auto row = rows.find(SubIdOf(sub));
        if (row == rows.end()) continue;
        out << "      " << U8(row->first) << ": " << ValuesLine(row->second) << "\n";
        shown.push_back(row->first);
    }
    for (const auto& [id, values] : rows)
        if (std::find(shown.begin(), shown.end(), id) == shown.end())
            out << "      " << U8(id) << " (no such sub-project): " << ValuesLine(values) << "\n";
}

// A bill whose table has no row for the sub-project is left out.
void PrintSubProjectValues(std::ostream& out, host::PcModel& model, const std::wstring& subId) {
    out << "    batch values:\n";
    for (host::ValueTable* table : model.Tables()) {
        auto row = table->Values().find(subId);
        if (row != table->Values().end())
            out << "      " << U8(host::NodeName(table->Bill())) << ": " << ValuesLine(row->second)
                << "\n";
    }
}

}  // namespace

int PrintValueChanges(std::ostream& out, const std::vector<host::ValueChange>& changes) {
    int lines = 0;
    for (const host::ValueChange& c : changes) {
        out << "  " << U8(host::NodeName(c.values->Owner())) << "  [" << U8(c.row) << "] "
            << U8(c.key) << ": " << (c.hadOld ? ValueText(c.oldValue) : "(none)") << " → "
            << (c.hasNew ? ValueText(c.newValue) : "(none)") << "\n";
        ++lines;
    }
    return lines;
}

// The sub-project test comes before the table test because a sub-project has no table of its own
// to print: its values lie in the bills' tables.
void PrintBatchValues(std::ostream& out, host::HostNode* node) {
    host::PcModel* model = node ? host::FindBatchModel(node->GetProjectId()) : nullptr;
    if (!model) return;
    if (node->GetType() == eQuantityType::SubProject &&
        dynamic_cast<model::pc::ISubProject*>(node)) {
        PrintSubProjectValues(out, *model, SubIdOf(node));
        return;
    }
    if (model->GetValueTable(node)) PrintBillValues(out, *model, *model->TableOf(node));
}

// Each lookup runs only if the one before it found something; on false, text keeps what the caller
// had in it.
bool BatchValueText(host::HostNode* bill, const std::wstring& subPrjId, const std::wstring& key,
                    std::string& text) {
    host::PcModel* model = bill ? host::FindBatchModel(bill->GetProjectId()) : nullptr;
    model::pc::IValueTable* table = model ? model->GetValueTable(bill) : nullptr;
    CObject* value = table ? table->GetValue(subPrjId.c_str(), key.c_str()) : nullptr;
    if (!value) return false;
    text = U8(value->ToString());
    return true;
}

}  // namespace vxhost
