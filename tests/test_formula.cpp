/*
 * Drives CFormulaCalculator2 through its cycle: AnalyseFormula reads the text and finds the
 * variables, values come by name, by slot or through a bound pointer, and CalculateAnalyse writes
 * the result. These calls answer 1 or 0, and the message of a failure is then read from
 * GetLastError. Order matters: values are taken for names of the analysed formula, and a new
 * analysis forgets them. Table tests make a fresh calculator for each case, so that no value or
 * error passes from one to the next. The bracket helpers of host::formula are tested last and work
 * on text alone.
 */
#include "standin/list_iteration.h"
#include "frond/formula.h"
#include "standin/formula_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "standin/utf8.h"

using frond::parallel::CFormulaCalculator2;

namespace {

// One row of the table: the formula, the values to set by name (none for a formula of constants)
// and the result.
struct Values {
    const wchar_t* formula;
    std::vector<std::pair<const wchar_t*, double>> variables;
    double expected;
};

TEST(FormulaCalculator, CalculatesFormulas) {
    // The rows fix precedence and grouping: 10-4-3 groups from the left and gives 3, 2^3^2 from
    // the right as 2^9 = 512, and -2^2 negates the power and gives -4. Full-width brackets,
    // operators and blanks count like the ASCII ones.
    const Values cases[] = {
        {L"3", {}, 3},
        {L"3.5", {}, 3.5},
        {L".5", {}, 0.5},
        {L"1e-3", {}, 0.001},
        {L"1+2*3", {}, 7},
        {L"(1+2)*3", {}, 9},
        {L"10-4-3", {}, 3},
        {L"12/4/3", {}, 1},
        {L"2^3^2", {}, 512},
        {L"2*3^2", {}, 18},
        {L"-2^2", {}, -4},
        {L"2^-1", {}, 0.5},
        {L"-3+5", {}, 2},
        {L"2*-3", {}, -6},
        {L"-(-3)", {}, 3},
        {L"+4--1", {}, 5},
        {L"((1+2)*(3-1))/4", {}, 1.5},
        {L"（1+2）*（3+(4-1)）", {}, 18},
        {L"2＊3＋1", {}, 7},
        {L" 1 +\t2 *\u30003 ", {}, 7},
        {L"1*(2.5)*父级量+3/4", {{L"父级量", 2}}, 5.75},
        {L"含量*父级量-含量", {{L"含量", 1.5}, {L"父级量", 4}}, 4.5},
        {L"x_1*2+_y", {{L"x_1", 3}, {L"_y", 1}}, 7},
    };
    for (const Values& c : cases) {
        SCOPED_TRACE(ToUtf8(c.formula));
        CFormulaCalculator2 calc;
        ASSERT_EQ(calc.AnalyseFormula(c.formula), 1) << ToUtf8(calc.GetLastError().str());
        for (const auto& [name, value] : c.variables)
            EXPECT_EQ(calc.SetVariableValue(name, value), 1);
        // No row expects -1, so a calculation that answers 1 without writing its result is
        // noticed.
        double result = -1;
        ASSERT_EQ(calc.CalculateAnalyse(result), 1) << ToUtf8(calc.GetLastError().str());
        // Allows a few units in the last place; the folding test further down compares exactly.
        EXPECT_DOUBLE_EQ(result, c.expected);
    }
}

TEST(FormulaCalculator, ListsEachVariableOnceInOrder) {
    CFormulaCalculator2 calc;
    ASSERT_EQ(calc.AnalyseFormula(L"b*含量+a-b/含量+父级量"), 1);
    // The list starts with an entry to show that names are appended: the call answers 4, the names
    // it added, while the list then holds 5. Repeated names such as b keep the place of their
    // first appearance.
    CVxList<CStringW> names{L"kept"};
    EXPECT_EQ(calc.GetVariableList(names), 4);
    const std::vector<CStringW> expected{L"kept", L"b", L"含量", L"a", L"父级量"};
    EXPECT_EQ(host::ToVector(names), expected);
}

TEST(FormulaCalculator, RefusesMalformedFormulas) {
    // Positions count characters from 1, a full-width bracket being one. In "1.2.3" the number 1.2
    // is read first, so the fault is ".3" at position 4. In "（1+(2）" the closing bracket pairs
    // with the inner one, which leaves the bracket at position 1 open.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L"计算式为空"},
        {L" \t\u3000", L"计算式为空"},
        {L"1+#", L"计算式格式错误：位置3有意外的字符“#”"},
        {L"2*.", L"计算式格式错误：位置3有意外的字符“.”"},
        {L"(1+2", L"计算式格式错误：位置1的左括号缺少右括号"},
        {L"（1+(2）", L"计算式格式错误：位置1的左括号缺少右括号"},
        {L"1+2)", L"计算式格式错误：位置4有多余的右括号"},
        {L")", L"计算式格式错误：位置1有多余的右括号"},
        {L"1+", L"计算式格式错误：位置2的“+”之后缺少运算数"},
        {L"2*-", L"计算式格式错误：位置3的“-”之后缺少运算数"},
        {L"1*/2", L"计算式格式错误：位置2的“*”之后缺少运算数"},
        {L"()", L"计算式格式错误：位置1的“(”之后缺少运算数"},
        {L"*2", L"计算式格式错误：位置1的“*”之前缺少运算数"},
        {L"2 含量", L"计算式格式错误：位置3的“含量”之前缺少运算符"},
        {L"3x", L"计算式格式错误：位置2的“x”之前缺少运算符"},
        {L"1.2.3", L"计算式格式错误：位置4的“.3”之前缺少运算符"},
        {L"2(1)", L"计算式格式错误：位置2的“(”之前缺少运算符"},
        {L"1e999", L"计算式格式错误：位置1的数值“1e999”超出范围"},
    };
    for (const auto& [formula, error] : cases) {
        SCOPED_TRACE(ToUtf8(formula));
        CFormulaCalculator2 calc;
        EXPECT_EQ(calc.AnalyseFormula(formula), 0);
        EXPECT_EQ(calc.GetLastError().str(), error);
        // A refused formula leaves no variables behind, not even those read before the fault, as
        // in "2 含量".
        CVxList<CStringW> names;
        EXPECT_EQ(calc.GetVariableList(names), 0);
    }
}

TEST(FormulaCalculator, RefusesToCalculateWithoutValidInput) {
    struct Case {
        const wchar_t* formula;  // nullptr: nothing analysed
        const wchar_t* error;
    };
    // The invalid results come from the arithmetic itself: a root of -8 is no real number, and
    // 10^200*10^200 would be 1e400, beyond the range of a double.
    const Case cases[] = {
        {nullptr, L"计算式为空"},
        {L"1/(2-2)", L"除数为零"},
        {L"a*b+1", L"变量“b”未赋值"},
        {L"(-8)^0.5", L"计算结果无效"},
        {L"10^200*10^200", L"计算结果无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.formula ? c.formula : L"(none)"));
        CFormulaCalculator2 calc;
        if (c.formula) {
            ASSERT_EQ(calc.AnalyseFormula(c.formula), 1);
        }
        // The answer is not checked, since only one of the formulas has an a. There it makes b the
        // one variable left without a value, which the message must name.
        calc.SetVariableValue(L"a", 1);
        // A failed calculation must leave the caller's variable alone, so 42 has to survive.
        double result = 42;
        EXPECT_EQ(calc.CalculateAnalyse(result), 0);
        EXPECT_EQ(result, 42);
        EXPECT_EQ(calc.GetLastError().str(), c.error);
    }
}

TEST(FormulaCalculator, RefusesValuesForUnknownNames) {
    CFormulaCalculator2 calc;
    ASSERT_EQ(calc.AnalyseFormula(L"含量+1"), 1);
    // Names match whole: 含 is only the start of 含量, and 含量量 runs past it. Neither may set 含量,
    // which is therefore still without a value when the calculation is tried.
    EXPECT_EQ(calc.SetVariableValue(L"含", 5), 0);
    EXPECT_EQ(calc.SetVariableValue(L"含量量", 5), 0);
    EXPECT_EQ(calc.GetLastError().str(), L"计算式中没有变量“含量量”");
    double result = 0;
    EXPECT_EQ(calc.CalculateAnalyse(result), 0);
    EXPECT_EQ(calc.GetLastError().str(), L"变量“含量”未赋值");
}

TEST(FormulaCalculator, SuccessClearsLastErrorAndAnalysisForgetsValues) {
    CFormulaCalculator2 calc;
    // Leaves an error on purpose, so that the empty text after the next analysis shows that
    // success clears it.
    EXPECT_EQ(calc.AnalyseFormula(L"1+"), 0);
    ASSERT_EQ(calc.AnalyseFormula(L"10/x"), 1);
    EXPECT_EQ(calc.GetLastError().str(), L"");

    double result = 0;
    // Zero is a value like others: x counts as set, and the calculation fails at the division
    // instead. Setting 4 afterwards is enough to get 10/4 = 2.5, with no new analysis.
    ASSERT_EQ(calc.SetVariableValue(L"x", 0), 1);
    EXPECT_EQ(calc.CalculateAnalyse(result), 0);
    ASSERT_EQ(calc.SetVariableValue(L"x", 4), 1);
    EXPECT_EQ(calc.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 2.5);
    EXPECT_EQ(calc.GetLastError().str(), L"");

    // The new formula uses the same name, yet the 4 set for the earlier x must not carry over.
    ASSERT_EQ(calc.AnalyseFormula(L"x*2"), 1);
    EXPECT_EQ(calc.CalculateAnalyse(result), 0);
    EXPECT_EQ(calc.GetLastError().str(), L"变量“x”未赋值");

    // A failed analysis also drops the formula before it: calculating now reports an empty formula
    // and does not go back to x*2.
    EXPECT_EQ(calc.AnalyseFormula(L"("), 0);
    EXPECT_EQ(calc.CalculateAnalyse(result), 0);
    EXPECT_EQ(calc.GetLastError().str(), L"计算式为空");
}

// Constant parts are computed once at analysis, with the operations in the formula's order: the
// results are those of the unfolded evaluation to the last bit, and errors stay where they were.
TEST(FormulaCalculator, FoldedConstantsGiveTheUnfoldedResults) {
    struct Case {
        const wchar_t* formula;
        double x;
        double expected;  // the formula's operations in C++, in its order
    };
    // Chosen so that regrouping shows: (x + 0.1) + 0.2 is exactly 0.2, while x + (0.1 + 0.2) gives
    // 0.20000000000000004. Folding 0.1+0.2 where x comes first would thus change the result.
    const double x = -0.1;
    // The calculator's powers come from the C library at run time; a power folded by the
    // compiler may differ from it in the last place (mingw's pow(10, -4)).
    auto RunTimePow = [](double base, double exponent) {
        // Reading the base through a volatile keeps the compiler from knowing it, so the power has
        // to be computed when the test runs.
        volatile double b = base;
        return std::pow(b, exponent);
    };
    // In 10^-2^2 the sign covers the whole power after it, so the exponent is -(2^2) = -4. In
    // -2^2+x the constant part is -4, not 4.
    const Case cases[] = {
        {L"0.1+0.2+x", x, (0.1 + 0.2) + x},
        {L"x+0.1+0.2", x, (x + 0.1) + 0.2},  // not x+(0.1+0.2)
        {L"x*3*0.1", 7, (7 * 3) * 0.1},
        {L"3*0.1*x", 7, (3 * 0.1) * 7},
        {L"1*(2.5)*x+3/4", 2, 1 * 2.5 * 2 + 3.0 / 4},
        {L"-2^2+x", 0, -4},
        {L"2^-1*x", 3, 1.5},
        {L"-(0.3-0.1)*x", 3, -(0.3 - 0.1) * 3},
        {L"x/(0.3-0.1)", 1, 1 / (0.3 - 0.1)},
        {L"x-(-x)", 2, 4},
        {L"10^-2^2*x", 1, RunTimePow(10, -4.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.formula));
        CFormulaCalculator2 calc;
        ASSERT_EQ(calc.AnalyseFormula(c.formula), 1);
        ASSERT_EQ(calc.SetVariableValue(L"x", c.x), 1);
        double result = 0;
        ASSERT_EQ(calc.CalculateAnalyse(result), 1) << ToUtf8(calc.GetLastError().str());
        // Compared with ==, not EXPECT_DOUBLE_EQ, since a difference in the last bit is just what
        // a wrong folding order would leave.
        EXPECT_EQ(result, c.expected);
    }
}

TEST(FormulaCalculator, ConstantFaultsAreReportedWhenCalculating) {
    // Analysis accepts all of these although the faulty part is constant; the fault shows only on
    // calculating. 0/0*x must report the zero divisor, not an invalid result, so the divisor is
    // looked at before the quotient.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"1/0", L"除数为零"},
        {L"x+1/(2-2)", L"除数为零"},
        {L"x/0", L"除数为零"},
        {L"0/0*x", L"除数为零"},
        {L"x*(-8)^0.5", L"计算结果无效"},
        {L"x+10^200*10^200", L"计算结果无效"},
    };
    for (const auto& [formula, error] : cases) {
        SCOPED_TRACE(ToUtf8(formula));
        CFormulaCalculator2 calc;
        ASSERT_EQ(calc.AnalyseFormula(formula), 1);
        calc.SetVariableValue(L"x", 1);
        double result = 42;
        EXPECT_EQ(calc.CalculateAnalyse(result), 0);
        EXPECT_EQ(result, 42);
        EXPECT_EQ(calc.GetLastError().str(), error);
    }
}

TEST(FormulaCalculator, SlotsAndBindingsSetTheSameVariables) {
    CFormulaCalculator2 calc;
    ASSERT_EQ(calc.AnalyseFormula(L"含量*父级量+含量/父级量"), 1);
    // Slots follow the order of first appearance from 0, so this formula has slots 0 and 1, and
    // both 2 and -1 are refused.
    EXPECT_EQ(calc.VariableSlot(L"含量"), 0);
    EXPECT_EQ(calc.VariableSlot(L"父级量"), 1);
    EXPECT_EQ(calc.VariableSlot(L"含"), -1);
    EXPECT_EQ(calc.SetSlotValue(2, 1), 0);
    EXPECT_EQ(calc.SetSlotValue(-1, 1), 0);

    // The calculator holds the address and not the value, so a bound variable has to outlive the
    // calculations that read it.
    double parent = 4;
    ASSERT_EQ(calc.SetSlotValue(0, 2), 1);
    ASSERT_EQ(calc.BindVariable(L"父级量", &parent), 1);
    EXPECT_EQ(calc.BindVariable(L"x", &parent), 0);
    // A refused null binding must leave the 2 set through slot 0 in force: the next result is 2*4
    // + 2/4 = 8.5.
    EXPECT_EQ(calc.BindVariable(L"含量", nullptr), 0);
    double result = 0;
    ASSERT_EQ(calc.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 8.5);
    // Changed with no call to the calculator; the result becomes 2*0.5 + 2/0.5 = 5.
    parent = 0.5;  // read at every calculation
    ASSERT_EQ(calc.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 5);
    parent = 0;
    EXPECT_EQ(calc.CalculateAnalyse(result), 0);
    EXPECT_EQ(calc.GetLastError().str(), L"除数为零");

    // A value set afterwards replaces the binding; a new analysis forgets both.
    ASSERT_EQ(calc.SetVariableValue(L"父级量", 2), 1);
    // Must have no effect any more: with the set value 2 the result is 2*2 + 2/2 = 5, whereas a
    // live binding would give 200.02.
    parent = 100;
    ASSERT_EQ(calc.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 5);
    ASSERT_EQ(calc.AnalyseFormula(L"父级量"), 1);
    EXPECT_EQ(calc.CalculateAnalyse(result), 0);
    EXPECT_EQ(calc.GetLastError().str(), L"变量“父级量”未赋值");
}

// A copy keeps the formula, the names, the values and the bindings, and reads its own values.
TEST(FormulaCalculator, CopiesCalculateAlike) {
    CFormulaCalculator2 calc;
    ASSERT_EQ(calc.AnalyseFormula(L"含量*父级量+(含量-1)/父级量"), 1);
    double parent = 4;
    ASSERT_EQ(calc.SetVariableValue(L"含量", 3), 1);
    ASSERT_EQ(calc.BindVariable(L"父级量", &parent), 1);
    CFormulaCalculator2 copy(calc);
    // Changes the original after the copy was made. The copy must still give 3*4 + (3-1)/4 = 12.5,
    // and 3*2 + (3-1)/2 = 7 once parent is 2.
    ASSERT_EQ(calc.SetVariableValue(L"含量", 5), 1);  // the copy keeps 3
    double result = 0;
    ASSERT_EQ(copy.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 12.5);
    parent = 2;  // still bound in the copy
    ASSERT_EQ(copy.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 7);
    CVxList<CStringW> names;
    EXPECT_EQ(copy.GetVariableList(names), 2);
    EXPECT_EQ(host::ToVector(names), (std::vector<CStringW>{L"含量", L"父级量"}));

    CFormulaCalculator2 other;
    // The target of the assignment holds a failed analysis and its error; both must give way to
    // the state of calc, which yields 5*2 + (5-1)/2 = 12.
    ASSERT_EQ(other.AnalyseFormula(L"1+"), 0);
    other = calc;
    ASSERT_EQ(other.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 12);
    // Analysing anew in the assigned copy must not touch calc, which is calculated again below and
    // still gives 12.
    ASSERT_EQ(other.AnalyseFormula(L"x/2"), 1);  // the copy's own block, reused
    ASSERT_EQ(other.SetVariableValue(L"x", 3), 1);
    ASSERT_EQ(other.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 1.5);
    ASSERT_EQ(calc.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, 12);
    other = CFormulaCalculator2();  // nothing analysed
    EXPECT_EQ(other.CalculateAnalyse(result), 0);
    EXPECT_EQ(other.GetLastError().str(), L"计算式为空");
}

// A formula of one operand and one operation is calculated inline; what that path cannot answer
// (a zero divisor, a result that is no number, an error still shown) is answered as by the full
// calculation. Squares are products, as exact as a multiplication.
TEST(FormulaCalculator, ShortFormulasAnswerAsLongOnes) {
    struct Case {
        const wchar_t* formula;
        double x;
        const wchar_t* error;  // nullptr: x's expected result below
        double expected;
    };
    // x*1e300 with x = 1e10 would be 1e310, too large for a double, and an infinite x alone is
    // refused in the same way, so the short path has to check its result too.
    const Case cases[] = {
        {L"1*(2.5)*x", 4, nullptr, 10},
        {L"x/4", 2, nullptr, 0.5},
        {L"3-x", 5, nullptr, -2},
        {L"x", 0.25, nullptr, 0.25},
        {L"2/x", 0, L"除数为零", 0},
        {L"x/0", 1, L"除数为零", 0},
        {L"x*1e300", 1e10, L"计算结果无效", 0},
        {L"x", INFINITY, L"计算结果无效", 0},
        {L"x^2", 0.1, nullptr, 0.1 * 0.1},
        {L"(x+1)^2", 1e-9, nullptr, (1e-9 + 1) * (1e-9 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.formula));
        CFormulaCalculator2 calc;
        ASSERT_EQ(calc.AnalyseFormula(c.formula), 1);
        double result = -1;
        // This first failure leaves an error showing, so the calculation after it starts in that
        // state and must clear the message or replace it with its own.
        ASSERT_EQ(calc.CalculateAnalyse(result), 0);  // x has no value yet
        EXPECT_EQ(calc.GetLastError().str(), L"变量“x”未赋值");
        ASSERT_EQ(calc.SetVariableValue(L"x", c.x), 1);
        EXPECT_EQ(calc.CalculateAnalyse(result), c.error ? 0 : 1);
        EXPECT_EQ(calc.GetLastError().str(), c.error ? c.error : L"");
        EXPECT_EQ(result, c.error ? -1 : c.expected);
    }
}

// Names are compared first with the variable after the one set last; any order is taken.
TEST(FormulaCalculator, SetsValuesByNameInAnyOrder) {
    CFormulaCalculator2 calc;
    ASSERT_EQ(calc.AnalyseFormula(L"a-含量*b+含"), 1);
    // The slots are a, 含量, b, 含, and the calls take them in another order, so the first guess
    // often misses. The refused names in between must disturb no value: the rounds give 1 - 2*3 +
    // 100 = 95 and 1 - 3*3 + 100 = 92.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(calc.SetVariableValue(L"含", 100), 1);
        ASSERT_EQ(calc.SetVariableValue(L"b", 3), 1);
        ASSERT_EQ(calc.SetVariableValue(L"a", 1), 1);
        EXPECT_EQ(calc.SetVariableValue(L"含量量", 9), 0);
        EXPECT_EQ(calc.SetVariableValue(L"", 9), 0);
        EXPECT_EQ(calc.SetVariableValue(nullptr, 9), 0);
        ASSERT_EQ(calc.SetVariableValue(L"含量", 2 + round), 1);
        double result = 0;
        ASSERT_EQ(calc.CalculateAnalyse(result), 1);
        EXPECT_EQ(result, 1 - (2 + round) * 3 + 100);
    }
}

// Formulas with many variables look names up through an index: each name once, in order.
TEST(FormulaCalculator, ManyVariables) {
    std::wstring formula;
    double expected = 0;
    // Forty terms over thirty names: v0 to v9 come twice but must be listed once. The sum is
    // 2*(435 + 45) = 960, exact in a double.
    for (int k = 0; k < 40; ++k) {
        formula += (k ? L"+" : L"") + std::wstring(L"v") + std::to_wstring(k % 30) + L"*2";
        expected += (k % 30) * 2.0;
    }
    CFormulaCalculator2 calc;
    ASSERT_EQ(calc.AnalyseFormula(formula.c_str()), 1);
    CVxList<CStringW> names;
    ASSERT_EQ(calc.GetVariableList(names), 30);
    for (int k = 0; k < 30; ++k) {
        const std::wstring name = L"v" + std::to_wstring(k);
        EXPECT_EQ(host::ToVector(names)[static_cast<size_t>(k)].str(), name);
        EXPECT_EQ(calc.VariableSlot(name.c_str()), k);
        ASSERT_EQ(calc.SetVariableValue(name.c_str(), k), 1);
    }
    EXPECT_EQ(calc.VariableSlot(L"v30"), -1);
    double result = 0;
    ASSERT_EQ(calc.CalculateAnalyse(result), 1);
    EXPECT_EQ(result, expected);
}

TEST(FormulaToolkit, NeedsBrackets) {
    // True is expected where a plus or minus joins two terms outside brackets. A leading sign, a
    // sign after an operator and the minus of 1e-3 do not count; in x1e-3 the minus does, because
    // x1e is a name.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"", false},       {L"3.5", false},    {L"-2", false},        {L"2*3", false},
        {L"a/b^c", false},  {L"(1+2)", false},  {L"1e-3*2", false},    {L"2*-3", false},
        {L"2^-1", false},   {L"-(a-b)", false}, {L"（1+2）*3", false}, {L"1+2", true},
        {L"a - b", true},   {L"(1)+(2)", true}, {L"2*3-1", true},      {L"x1e-3", true},
        {L"含量－1", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(host::formula::NeedsBrackets(text), expected) << ToUtf8(text);
}

TEST(FormulaToolkit, AddParenthesis) {
    // A single operand, a signed number or a text within one pair of brackets stays as it is.
    // (1)+(2) begins and ends with brackets that are not a pair, so it is wrapped, and so is -x,
    // though -2 is not.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},
        {L"-2", L"-2"},
        {L"3.5", L"3.5"},
        {L"含量", L"含量"},
        {L"x_1", L"x_1"},
        {L"(1+2)", L"(1+2)"},
        {L"（a*b）", L"（a*b）"},
        {L"(1)+(2)", L"((1)+(2))"},
        {L"2*3.5", L"(2*3.5)"},
        {L"1+2", L"(1+2)"},
        {L"-x", L"(-x)"},
        {L"--2", L"(--2)"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(host::formula::AddParenthesis(text).str(), expected) << ToUtf8(text);
}

}  // namespace
