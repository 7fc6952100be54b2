// The loss-rate formulas of site transport: CVxPwModelToolkit::GetFormuResult.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "domain/pw_toolkits.h"
#include "frond/formula.h"
#include "frond/node_views.h"
#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "standin/line_params.h"
#include "standin/model.h"

using frond::parallel::IParallelNode;

namespace {

// A character that continues a name in a formula: as the calculator reads names, letters of
// every script, digits and "_", but none of the full-width operators, brackets or spaces.
bool IsNameCharacter(wchar_t c) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80)
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
               c == L'_';
    switch (code) {
        case 0x00A0:
        case 0x3000:
        case 0xFF08:
        case 0xFF09:
        case 0xFF0A:
        case 0xFF0B:
        case 0xFF0D:
        case 0xFF0F:
        case 0xFF3E:
            return false;
        default:
            return code <= 0x7FFFFFFF;
    }
}

// The names that stand for lines, the longest first, so that "架空线路甲供" is not read as
// "架空线路" followed by "甲供".
std::vector<std::wstring> LineNames(const std::wstring& line) {
    std::vector<std::wstring> names = host::LineTypeNames();
    if (!line.empty()) names.push_back(line);
    std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return a.size() > b.size();
    });
    return names;
}

// The whole name of the list that starts at i, or null.
const std::wstring* NameAt(const std::wstring& text, size_t i,
                           const std::vector<std::wstring>& names) {
    if (i > 0 && IsNameCharacter(text[i - 1])) return nullptr;
    for (const std::wstring& name : names) {
        if (text.compare(i, name.size(), name) != 0) continue;
        size_t end = i + name.size();
        if (end == text.size() || !IsNameCharacter(text[end])) return &name;
    }
    return nullptr;
}

// The formula with each line name replaced by its value: 1 for the item's line, 0 for the
// others. Names that start with a digit ("10kV架空线路") could not be variables of the
// calculator; replaced, they need not be.
std::wstring WithLineValues(const std::wstring& formula, const std::wstring& line) {
    const std::vector<std::wstring> names = LineNames(line);
    std::wstring out;
    for (size_t i = 0; i < formula.size();) {
        const std::wstring* name = NameAt(formula, i, names);
        if (!name) {
            out += formula[i++];
            continue;
        }
        out += *name == line ? L"(1)" : L"(0)";
        i += name->size();
    }
    return out;
}

// The sub-project node of that id in any batch project of the model, or null.
IParallelNode* SubProjectNode(const host::HostModel& model, const std::wstring& subPrjId) {
    for (const auto& project : model.Projects())
        if (host::PcModel* batch = host::FindBatchModel(project->id.c_str()))
            if (IParallelNode* node = batch->SubProject(subPrjId)) return node;
    return nullptr;
}

// A parameter of the context: the project's property, or the sub-project's field; 0 when absent.
double ContextParameter(host::HostModel& model, const std::wstring& contextId,
                        const CStringW& name) {
    if (host::HostProject* project = model.FindProject(contextId.c_str())) {
        CStringW text;
        return project->page.GetPropertyValue(name, text) ? _wtof(text) : 0;
    }
    return host::FieldDouble(SubProjectNode(model, contextId), name);
}

}  // namespace

double CVxPwModelToolkit::GetFormuResult(const wchar_t* contextId, const CStringW& formula,
                                         CStringW line) {
    const std::wstring context = contextId ? contextId : L"";
    host::HostModel& model = host::HostModel::Get();
    model.Record(L"GetFormuResult", {context, formula.str(), line.str()});
    if (formula.IsEmpty()) return 0;
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(WithLineValues(formula.str(), line.str()).c_str())) return 0;
    CVxList<CStringW> variables;
    calc.GetVariableList(variables);
    for (int i = 0; i < variables.GetCount(); ++i)
        calc.SetVariableValue(variables[i], ContextParameter(model, context, variables[i]));
    double value = 0;
    return calc.CalculateAnalyse(value) ? value : 0;
}
