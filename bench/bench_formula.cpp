#include "frond/formula.h"
#include "standin/formula_text.h"

#include <benchmark/benchmark.h>

using frond::parallel::CFormulaCalculator2;

namespace {

// A typical consumption formula: 20 characters, two variables.
constexpr const wchar_t* kFormula = L"(1.5*父级量+含量)/4-0.125";

// Every amount update re-analyses the item's formula with a calculator kept by the caller.
void BM_FormulaAnalyseAndCalculate(benchmark::State& state) {
    CFormulaCalculator2 calc;
    double amount = 2;
    for (auto _ : state) {
        calc.AnalyseFormula(kFormula);
        calc.SetVariableValue(L"父级量", amount);
        calc.SetVariableValue(L"含量", 0.5);
        double result = 0;
        calc.CalculateAnalyse(result);
        benchmark::DoNotOptimize(result);
        amount += 1;
    }
}
BENCHMARK(BM_FormulaAnalyseAndCalculate);

// The same with a fresh calculator per item, which pays for its buffers each time.
void BM_FormulaFreshCalculator(benchmark::State& state) {
    double amount = 2;
    for (auto _ : state) {
        CFormulaCalculator2 calc;
        calc.AnalyseFormula(kFormula);
        calc.SetVariableValue(L"父级量", amount);
        calc.SetVariableValue(L"含量", 0.5);
        double result = 0;
        calc.CalculateAnalyse(result);
        benchmark::DoNotOptimize(result);
        amount += 1;
    }
}
BENCHMARK(BM_FormulaFreshCalculator);

// Only a new value and the evaluation, the formula analysed once.
void BM_FormulaCalculateOnly(benchmark::State& state) {
    CFormulaCalculator2 calc;
    calc.AnalyseFormula(kFormula);
    calc.SetVariableValue(L"含量", 0.5);
    double amount = 2;
    for (auto _ : state) {
        calc.SetVariableValue(L"父级量", amount);
        double result = 0;
        calc.CalculateAnalyse(result);
        benchmark::DoNotOptimize(result);
        amount += 1;
    }
}
BENCHMARK(BM_FormulaCalculateOnly);

}  // namespace
