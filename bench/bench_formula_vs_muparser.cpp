// The host's formula calculator beside muparser on one formula set, timed side by side in each
// iteration: parse and evaluate with a fresh calculator (a fresh mu::Parser), and evaluation alone
// of formulas parsed once. The counter "ratio" is muparser's time over the calculator's: above 1
// the calculator is faster. Both must give the same results, or the benchmark stops with an error.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "frond/formula.h"
#include "standin/field_reads.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"

using frond::parallel::CFormulaCalculator2;

namespace {

struct Formula {
    const wchar_t* text;
    std::vector<const wchar_t*> names;
};

// Amount formulas as estimates hold them: a content times the parent's amount, constant factors
// written out, loss rates and dimensions.
const std::vector<Formula>& FormulaSet() {
    static const std::vector<Formula> set = {
        {L"含量*父级量", {L"含量", L"父级量"}},
        {L"(1.5*父级量+含量)/4-0.125", {L"父级量", L"含量"}},
        {L"1*(2.5)*父级量+3/4", {L"父级量"}},
        {L"含量*父级量*(1+损耗率/100)", {L"含量", L"父级量", L"损耗率"}},
        {L"(长度+2*0.5)*宽度*高度/1000", {L"长度", L"宽度", L"高度"}},
        {L"2^3*系数-(单价+运费)*数量/100", {L"系数", L"单价", L"运费", L"数量"}},
        {L"a1*b1+a2*b2+a3*b3+a4*b4-(a1+a2+a3+a4)*0.5",
         {L"a1", L"b1", L"a2", L"b2", L"a3", L"b3", L"a4", L"b4"}},
        {L"12.5*3.6/(4+0.5)*父级量", {L"父级量"}},
    };
    return set;
}

// Variable values for round r: distinct per variable and round, never a zero divisor.
double ValueOf(size_t variable, long round) {
    return 1.25 + static_cast<double>(variable) * 0.5 + static_cast<double>(round % 97) * 0.125;
}

std::unique_ptr<mu::Parser> NewMuParser(const Formula& f, std::vector<double>& values) {
    auto p = std::make_unique<mu::Parser>();
    // Names are UTF-8 bytes for the narrow-character muparser: allow every non-ASCII byte.
    std::string chars = "0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int b = 0x80; b <= 0xFF; ++b) chars += static_cast<char>(b);
    p->DefineNameChars(chars.c_str());
    for (size_t k = 0; k < f.names.size(); ++k) p->DefineVar(ToUtf8(f.names[k]), &values[k]);
    p->SetExpr(ToUtf8(f.text));
    return p;
}

double Calculate(const Formula& f, long round) {
    CFormulaCalculator2 calc;
    calc.AnalyseFormula(f.text);
    for (size_t k = 0; k < f.names.size(); ++k)
        calc.SetVariableValue(f.names[k], ValueOf(k, round));
    double result = NAN;
    calc.CalculateAnalyse(result);
    return result;
}

double MuCalculate(const Formula& f, long round) {
    std::vector<double> values(f.names.size());
    for (size_t k = 0; k < values.size(); ++k) values[k] = ValueOf(k, round);
    return NewMuParser(f, values)->Eval();
}

// Both give the same result for every formula of the set (to the last few bits: muparser folds
// and reorders some constant factors).
bool SameResults(benchmark::State& state) {
    for (const Formula& f : FormulaSet()) {
        for (long round = 0; round < 3; ++round) {
            double a = Calculate(f, round), b = MuCalculate(f, round);
            if (!(std::fabs(a - b) <= 1e-12 * std::fabs(b))) {
                state.SkipWithError(("results differ for " + ToUtf8(f.text)).c_str());
                return false;
            }
        }
    }
    return true;
}

using Clock = std::chrono::steady_clock;

struct SideBySide {
    double ours = 0, theirs = 0;
    void Report(benchmark::State& state) const {
        const double per = static_cast<double>(state.iterations() * FormulaSet().size());
        state.counters["calculator_ns"] = ours * 1e9 / per;
        state.counters["muparser_ns"] = theirs * 1e9 / per;
        state.counters["ratio"] = theirs / ours;
    }
};

template <class F>
double Seconds(F&& f) {
    auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Parse and evaluate: a fresh calculator per formula, as an amount update makes one per item,
// against a fresh mu::Parser with its variables defined.
void BM_FormulaParseEvaluateVsMuparser(benchmark::State& state) {
    if (!SameResults(state)) return;
    SideBySide t;
    long round = 0;
    for (auto _ : state) {
        ++round;
        t.ours += Seconds([&] {
            for (const Formula& f : FormulaSet()) benchmark::DoNotOptimize(Calculate(f, round));
        });
        t.theirs += Seconds([&] {
            for (const Formula& f : FormulaSet()) benchmark::DoNotOptimize(MuCalculate(f, round));
        });
    }
    t.Report(state);
}
BENCHMARK(BM_FormulaParseEvaluateVsMuparser);

// Evaluation alone: every formula parsed once with its variables bound to doubles of the caller
// (the calculator's BindVariable, muparser's DefineVar), then new values and an evaluation.
void BM_FormulaEvaluateVsMuparser(benchmark::State& state) {
    if (!SameResults(state)) return;
    const auto& set = FormulaSet();
    std::vector<std::unique_ptr<CFormulaCalculator2>> calcs;
    std::vector<std::vector<double>> values(set.size()), muValues(set.size());
    std::vector<std::unique_ptr<mu::Parser>> parsers;
    for (size_t i = 0; i < set.size(); ++i) {
        values[i].resize(set[i].names.size());
        muValues[i].resize(set[i].names.size());
        calcs.push_back(std::make_unique<CFormulaCalculator2>());
        calcs[i]->AnalyseFormula(set[i].text);
        for (size_t k = 0; k < set[i].names.size(); ++k)
            calcs[i]->BindVariable(set[i].names[k], &values[i][k]);
        parsers.push_back(NewMuParser(set[i], muValues[i]));
        parsers[i]->Eval();  // muparser compiles on its first evaluation
    }
    SideBySide t;
    long round = 0;
    double ours = 0, theirs = 0;
    constexpr int kRepeat = 64;  // evaluations per clock reading
    for (auto _ : state) {
        ++round;
        t.ours += Seconds([&] {
            for (int r = 0; r < kRepeat; ++r) {
                for (size_t i = 0; i < set.size(); ++i) {
                    for (size_t k = 0; k < values[i].size(); ++k)
                        values[i][k] = ValueOf(k, round + r);
                    double result = 0;
                    calcs[i]->CalculateAnalyse(result);
                    ours += result;
                }
            }
        });
        t.theirs += Seconds([&] {
            for (int r = 0; r < kRepeat; ++r) {
                for (size_t i = 0; i < set.size(); ++i) {
                    for (size_t k = 0; k < muValues[i].size(); ++k)
                        muValues[i][k] = ValueOf(k, round + r);
                    theirs += parsers[i]->Eval();
                }
            }
        });
    }
    if (!(std::fabs(ours - theirs) <= 1e-9 * std::fabs(theirs)))
        state.SkipWithError("bound evaluations differ");
    t.ours /= kRepeat;
    t.theirs /= kRepeat;
    t.Report(state);
}
BENCHMARK(BM_FormulaEvaluateVsMuparser);

// The amount formula of every consumption item and proxy of a generated estimate, with its
// content and its parent's amount, as the amount update evaluates them (a fresh calculator per
// item); about 10,000, 100,000 and (with VXPW_BENCH_LARGE=1) 1,000,000 nodes.
struct Item {
    std::wstring formula;
    double content, parent;
};

const std::vector<Item>& ItemsOf(int thousands) {
    static std::map<int, std::vector<Item>> made;
    auto it = made.find(thousands);
    if (it != made.end()) return it->second;
    vxhost::GenerateOptions o;
    o.items = thousands / 10;
    o.bills = 100;
    o.wastes = 10;
    o.depth = 10;
    o.proxies = 100;
    o.schemes = 20;
    o.compact = true;
    host::HostModel::Reset();
    vxhost::LoadEstimate(vxhost::GenerateEstimate(o), "bench.json");
    std::vector<Item>& items = made[thousands];
    for (const auto& node : host::HostModel::Get().Nodes()) {
        const CStringW formula = host::FieldText(node.get(), L"计算式");
        if (formula.IsEmpty() || !node->GetParent()) continue;
        items.push_back({formula.str(), host::FieldDouble(node.get(), L"含量"),
                         host::FieldDouble(node->GetParent(), L"数量")});
    }
    host::HostModel::Reset();
    return items;
}

void BM_EstimateFormulasVsMuparser(benchmark::State& state) {
    const std::vector<Item>& items = ItemsOf(static_cast<int>(state.range(0)));
    double ours = 0, theirs = 0, sumOurs = 0, sumTheirs = 0;
    for (auto _ : state) {
        ours += Seconds([&] {
            for (const Item& item : items) {
                CFormulaCalculator2 calc;
                calc.AnalyseFormula(item.formula.c_str());
                calc.SetVariableValue(L"含量", item.content);
                calc.SetVariableValue(L"父级量", item.parent);
                double result = 0;
                calc.CalculateAnalyse(result);
                sumOurs += result;
            }
        });
        theirs += Seconds([&] {
            for (const Item& item : items) {
                Formula f{item.formula.c_str(), {L"含量", L"父级量"}};
                std::vector<double> values{item.content, item.parent};
                sumTheirs += NewMuParser(f, values)->Eval();
            }
        });
    }
    if (!(std::fabs(sumOurs - sumTheirs) <= 1e-9 * std::fabs(sumTheirs)))
        state.SkipWithError("results differ");
    state.counters["formulas"] = static_cast<double>(items.size());
    state.counters["calculator_ns"] =
        ours * 1e9 / static_cast<double>(state.iterations() * items.size());
    state.counters["muparser_ns"] =
        theirs * 1e9 / static_cast<double>(state.iterations() * items.size());
    state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_EstimateFormulasVsMuparser)->Apply([](benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100);
    const char* large = std::getenv("VXPW_BENCH_LARGE");
    if (large && *large && *large != '0') b->Arg(1000);
    b->ArgName("knodes")->Unit(benchmark::kMillisecond);
});

}  // namespace
