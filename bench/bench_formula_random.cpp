// The host's formula calculator beside muparser on a random set of formulas with 1 to 64
// variables, whose values are set by name before each evaluation, as the library does (it takes
// the names from GetVariableList and calls SetVariableValue). Both sides are timed in the same
// iterations: parse and evaluate with a fresh calculator against a fresh mu::Parser with its
// variables defined, and evaluation alone of formulas parsed once. The counter "ratio" is
// muparser's time over the calculator's: above 1 the calculator is faster.
//
// Rows by argument: 0 the whole set, 1 the formulas with one variable, 64 those with 64.
//
// Where both accept a formula (muparser gives a finite result, the calculator answers 1), the
// results must agree to 1e-12 relative, or the benchmark stops with an error; "identical" counts
// the formulas whose results agree to the bit (muparser reorders some constant factors and turns
// small integer powers into products).
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frond/formula.h"
#include "standin/utf8.h"

using frond::parallel::CFormulaCalculator2;

namespace {

struct RandomFormula {
    std::wstring text;
    std::vector<std::wstring> names;  // in order of first appearance, as GetVariableList gives
};

// Names as estimates and line parameters use them: Chinese words and letters with digits.
std::wstring NameOf(size_t k) {
    static const wchar_t* const kWords[] = {L"父级量", L"含量", L"损耗率", L"长度", L"宽度",
                                            L"高度",   L"单价", L"运费",   L"数量", L"系数",
                                            L"档距",   L"根数", L"杆高",   L"埋深"};
    constexpr size_t kWordCount = std::size(kWords);
    if (k < kWordCount) return kWords[k];
    static const wchar_t kLetters[] = L"abcdxyzuvw";
    return std::wstring(1, kLetters[k % 10]) + std::to_wstring(k);
}

// Numbers as amount formulas hold them: integers, decimals, a few with exponents.
std::wstring NumberText(std::mt19937& rng) {
    static const wchar_t* const kNumbers[] = {L"1",    L"2",    L"3",    L"4",  L"10",    L"100",
                                              L"0.5",  L"2.5",  L"1.05", L"12", L"0.125", L"3.6",
                                              L"1000", L"1e-3", L"7.25", L"0.8"};
    return kNumbers[rng() % std::size(kNumbers)];
}

class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    RandomFormula Make(size_t variables) {
        // Each variable once or twice, and about one number per two variables.
        std::vector<std::wstring> operands;
        for (size_t k = 0; k < variables; ++k) {
            operands.push_back(NameOf(k));
            if (rng_() % 4 == 0) operands.push_back(NameOf(k));
        }
        for (size_t k = 0; k <= variables / 2; ++k) operands.push_back(NumberText(rng_));
        std::shuffle(operands.begin(), operands.end(), rng_);
        RandomFormula f;
        f.text = Join(operands, 0, operands.size());
        if (rng_() % 4 == 0) f.text = L"1*(" + NumberText(rng_) + L")*" + Bracketed(f.text);
        // The names in order of first appearance in the text.
        for (const std::wstring& o : operands) {
            if (o.empty() || (o[0] >= L'0' && o[0] <= L'9')) continue;
            const bool known = std::find(f.names.begin(), f.names.end(), o) != f.names.end();
            if (!known) f.names.push_back(o);
        }
        std::sort(f.names.begin(), f.names.end(),
                  [&](const std::wstring& a, const std::wstring& b) {
                      return FirstAt(f.text, a) < FirstAt(f.text, b);
                  });
        return f;
    }

private:
    static std::wstring Bracketed(const std::wstring& s) { return L"(" + s + L")"; }

    // Where the name first stands as a whole name.
    static size_t FirstAt(const std::wstring& text, const std::wstring& name) {
        auto isNameChar = [](wchar_t c) {
            return c >= 0x80 || c == L'_' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') ||
                   (c >= L'A' && c <= L'Z');
        };
        for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + 1)) {
            const bool before = at > 0 && isNameChar(text[at - 1]);
            const bool after = at + name.size() < text.size() && isNameChar(text[at + name.size()]);
            if (!before && !after) return at;
        }
        return std::wstring::npos;
    }

    // The operands [lo, hi) joined by random operators, some parts bracketed, some negated, some
    // raised to a small power.
    std::wstring Join(const std::vector<std::wstring>& operands, size_t lo, size_t hi) {
        if (hi - lo == 1) {
            std::wstring atom = operands[lo];
            const unsigned r = rng_() % 16;
            if (r == 0) return atom + L"^2";
            if (r == 1) return atom + L"^0.5";
            if (r == 2) return L"-" + atom;
            return atom;
        }
        const size_t mid = lo + 1 + rng_() % (hi - lo - 1);
        std::wstring left = Join(operands, lo, mid), right = Join(operands, mid, hi);
        static const wchar_t kOps[] = L"+-**/+*-";
        const wchar_t op = kOps[rng_() % 8];
        if (mid - lo > 1 && rng_() % 2 == 0) left = Bracketed(left);
        if (hi - mid > 1 && (op != L'+' || rng_() % 2 == 0)) right = Bracketed(right);
        if (hi - mid == 1 && right[0] == L'-') right = Bracketed(right);  // no "a*-b"
        return left + op + right;
    }

    std::mt19937 rng_;
};

// The random set, made once: four formulas for each count of variables from 1 to 64, and the
// amount formulas of the library's own kind.
const std::vector<RandomFormula>& RandomSet() {
    static const std::vector<RandomFormula> set = [] {
        std::vector<RandomFormula> out;
        Generator g(20240601);
        for (size_t v = 1; v <= 64; ++v)
            for (int k = 0; k < 4; ++k) out.push_back(g.Make(v));
        out.push_back({L"1*(2.5)*父级量", {L"父级量"}});
        out.push_back({L"含量*父级量", {L"含量", L"父级量"}});
        out.push_back({L"(1.5*父级量+含量)/4-0.125", {L"父级量", L"含量"}});
        out.push_back({L"12.5*3.6/(4+0.5)*父级量", {L"父级量"}});
        out.push_back({L"含量*父级量*(1+损耗率/100)", {L"含量", L"父级量", L"损耗率"}});
        return out;
    }();
    return set;
}

// The formulas of one row: 0 every formula, otherwise those with that many variables.
std::vector<const RandomFormula*> RowSet(long variables) {
    std::vector<const RandomFormula*> out;
    for (const RandomFormula& f : RandomSet())
        if (variables == 0 || f.names.size() == static_cast<size_t>(variables)) out.push_back(&f);
    return out;
}

// Distinct per variable and round, never zero.
double ValueOf(size_t variable, long round) {
    return 1.25 + static_cast<double>(variable % 13) * 0.5 +
           static_cast<double>(round % 97) * 0.125;
}

struct MuFormula {
    std::vector<double> values;
    std::unique_ptr<mu::Parser> parser;
};

std::unique_ptr<MuFormula> NewMu(const RandomFormula& f, long round) {
    auto m = std::make_unique<MuFormula>();
    m->values.resize(f.names.size());
    for (size_t k = 0; k < f.names.size(); ++k) m->values[k] = ValueOf(k, round);
    m->parser = std::make_unique<mu::Parser>();
    // Names are UTF-8 bytes for the narrow-character muparser: every non-ASCII byte is allowed.
    static const std::string chars = [] {
        std::string c = "0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (int b = 0x80; b <= 0xFF; ++b) c += static_cast<char>(b);
        return c;
    }();
    m->parser->DefineNameChars(chars.c_str());
    for (size_t k = 0; k < f.names.size(); ++k)
        m->parser->DefineVar(ToUtf8(f.names[k]), &m->values[k]);
    m->parser->SetExpr(ToUtf8(f.text));
    return m;
}

// The calculator's result, or NaN when it refuses.
double Calculate(const RandomFormula& f, long round) {
    CFormulaCalculator2 calc;
    if (!calc.AnalyseFormula(f.text.c_str())) return NAN;
    for (size_t k = 0; k < f.names.size(); ++k)
        calc.SetVariableValue(f.names[k].c_str(), ValueOf(k, round));
    double result = NAN;
    return calc.CalculateAnalyse(result) ? result : NAN;
}

// muparser's result, NaN when it refuses or gives no finite number.
double MuCalculate(const RandomFormula& f, long round) {
    try {
        const double v = NewMu(f, round)->parser->Eval();
        return std::isfinite(v) ? v : NAN;
    } catch (const mu::Parser::exception_type&) {
        return NAN;
    }
}

// Checks the row's formulas on both sides; false (the row stopped) when a result differs.
bool SameResults(benchmark::State& state, const std::vector<const RandomFormula*>& set) {
    size_t both = 0, identical = 0;
    for (const RandomFormula* f : set) {
        for (long round = 0; round < 3; ++round) {
            const double a = Calculate(*f, round), b = MuCalculate(*f, round);
            if (std::isnan(a) || std::isnan(b)) continue;
            ++both;
            if (a == b) ++identical;
            if (!(std::fabs(a - b) <= 1e-12 * std::fabs(b))) {
                state.SkipWithError(("results differ for " + ToUtf8(f->text)).c_str());
                return false;
            }
        }
    }
    state.counters["formulas"] = static_cast<double>(set.size());
    state.counters["both_accept"] = static_cast<double>(both) / 3;
    state.counters["identical"] = static_cast<double>(identical) / 3;
    return true;
}

using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(benchmark::State& state, size_t perIteration, double ours, double theirs) {
    const double per = static_cast<double>(state.iterations()) * static_cast<double>(perIteration);
    state.counters["calculator_ns"] = ours * 1e9 / per;
    state.counters["muparser_ns"] = theirs * 1e9 / per;
    state.counters["ratio"] = theirs / ours;
}

// Parse and evaluate: a fresh calculator per formula, every value set by name; a fresh
// mu::Parser with its variables defined.
void BM_RandomFormulasParseEvaluateVsMuparser(benchmark::State& state) {
    const auto set = RowSet(state.range(0));
    if (!SameResults(state, set)) return;
    double ours = 0, theirs = 0, sum = 0;
    long round = 0;
    for (auto _ : state) {
        ++round;
        ours += Seconds([&] {
            for (const RandomFormula* f : set) {
                CFormulaCalculator2 calc;
                calc.AnalyseFormula(f->text.c_str());
                for (size_t k = 0; k < f->names.size(); ++k)
                    calc.SetVariableValue(f->names[k].c_str(), ValueOf(k, round));
                double result = 0;
                calc.CalculateAnalyse(result);
                sum += result;
            }
        });
        theirs += Seconds([&] {
            for (const RandomFormula* f : set) sum += NewMu(*f, round)->parser->Eval();
        });
    }
    benchmark::DoNotOptimize(sum);
    Report(state, set.size(), ours, theirs);
}
BENCHMARK(BM_RandomFormulasParseEvaluateVsMuparser)->Arg(0)->Arg(1)->Arg(64)->ArgName("vars");

// Evaluation alone: every formula parsed once; before each evaluation every value is set, by
// name on the calculator (the names of GetVariableList), into the defined double for muparser.
void BM_RandomFormulasEvaluateVsMuparser(benchmark::State& state) {
    const auto set = RowSet(state.range(0));
    if (!SameResults(state, set)) return;
    std::vector<std::unique_ptr<CFormulaCalculator2>> calcs;
    std::vector<std::vector<CStringW>> names(set.size());
    std::vector<std::unique_ptr<MuFormula>> mus;
    for (size_t i = 0; i < set.size(); ++i) {
        calcs.push_back(std::make_unique<CFormulaCalculator2>());
        calcs[i]->AnalyseFormula(set[i]->text.c_str());
        CVxList<CStringW> list;
        calcs[i]->GetVariableList(list);
        for (int k = 0; k < list.GetCount(); ++k) names[i].push_back(list[k]);
        if (names[i].size() != set[i]->names.size() ||
            !std::equal(names[i].begin(), names[i].end(), set[i]->names.begin(),
                        [](const CStringW& a, const std::wstring& b) { return a.str() == b; })) {
            state.SkipWithError(("names out of order in " + ToUtf8(set[i]->text)).c_str());
            return;
        }
        mus.push_back(NewMu(*set[i], 0));
        mus[i]->parser->Eval();  // muparser compiles on its first evaluation
    }
    double ours = 0, theirs = 0, sumOurs = 0, sumTheirs = 0;
    long round = 0;
    constexpr int kRepeat = 16;  // evaluations per clock reading
    for (auto _ : state) {
        ++round;
        // Sums are local to each timed part, so that neither waits on the other's stores.
        ours += Seconds([&] {
            double sum = 0;
            for (int r = 0; r < kRepeat; ++r) {
                for (size_t i = 0; i < set.size(); ++i) {
                    CFormulaCalculator2& calc = *calcs[i];
                    const std::vector<CStringW>& n = names[i];
                    for (size_t k = 0; k < n.size(); ++k)
                        calc.SetVariableValue(n[k], ValueOf(k, round + r));
                    double result = 0;
                    if (calc.CalculateAnalyse(result)) sum += result;
                }
            }
            sumOurs += sum;
        });
        theirs += Seconds([&] {
            double sum = 0;
            for (int r = 0; r < kRepeat; ++r) {
                for (size_t i = 0; i < set.size(); ++i) {
                    MuFormula& m = *mus[i];
                    for (size_t k = 0; k < m.values.size(); ++k)
                        m.values[k] = ValueOf(k, round + r);
                    const double v = m.parser->Eval();
                    if (std::isfinite(v)) sum += v;
                }
            }
            sumTheirs += sum;
        });
    }
    if (!(std::fabs(sumOurs - sumTheirs) <= 1e-9 * std::fabs(sumTheirs)))
        state.SkipWithError("evaluations differ");
    Report(state, set.size() * kRepeat, ours, theirs);
}
BENCHMARK(BM_RandomFormulasEvaluateVsMuparser)->Arg(0)->Arg(1)->Arg(64)->ArgName("vars");

}  // namespace
