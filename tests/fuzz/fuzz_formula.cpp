// Fuzz target: the host's formula calculator, as the library uses it on contents and formulas
// typed by users. Any text is analysed; when it compiles, every variable gets a value and the
// formula is calculated twice (the second time with other values), as a modify command does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frond/formula.h"
#include "standin/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    frond::parallel::CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(text.c_str())) {
        (void)calc.GetLastError();
        return 0;
    }
    CVxList<CStringW> variables;
    calc.GetVariableList(variables);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < variables.GetCount(); ++i)
            calc.SetVariableValue(variables[i], round == 0 ? 1.5 : -0.0 + i);
        double result = 0;
        if (!calc.CalculateAnalyse(result)) (void)calc.GetLastError();
    }
    return 0;
}
