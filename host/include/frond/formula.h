// The host's formula calculator.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "frond/api.h"
#include "frond/list.h"
#include "frond/text.h"

namespace frond::parallel {

// Calculates an amount formula such as "1*(2.5)*父级量+3/4".
//
// Usage: AnalyseFormula, then SetVariableValue for each name from GetVariableList, then
// CalculateAnalyse as often as the values change. Calls answer 1 on success and 0 on failure;
// GetLastError says why the latest call failed.
//
// A formula holds decimal numbers ("3", "3.5", ".5", "1e-3"), the binary operators + - * / ^
// (^ binds tightest and groups right to left), unary + and -, brackets ( ) or （ ） (either form
// closes either), the full-width operators ＋ － ＊ ／ ＾ and whitespace, the ideographic space
// included. A variable is a run of letters, digits and underscores that does not start with a
// digit; every character from U+0080 up other than the full-width symbols above counts as a
// letter, so Chinese names work. Positions in error texts count characters from 1.
//
// AnalyseFormula compiles the text into postfix operations with variable slots, reusing its
// buffers, so CalculateAnalyse never allocates and re-analysing allocates only when a formula
// outgrows every earlier one. Sub-expressions of constants alone are computed once there, with
// the same operations in the same order, so results do not change; a division by a constant zero
// is left to CalculateAnalyse, which reports it. A caller that evaluates one formula for many
// values looks each name up once (VariableSlot) and then sets values by slot.
class HOST_API CFormulaCalculator2 {
public:
    CFormulaCalculator2();
    // A copy calculates alike: same formula, values and bindings.
    CFormulaCalculator2(const CFormulaCalculator2& other);
    CFormulaCalculator2& operator=(const CFormulaCalculator2& other);

    // Replaces the formula and forgets all variable values, also when the text is refused.
    int AnalyseFormula(const wchar_t* formula);
    // Appends the variables of the analysed formula, each once, in order of first appearance;
    // answers their count.
    int GetVariableList(CVxList<CStringW>& out);
    // Keeps the value until the next AnalyseFormula; refuses names the formula does not use.
    // Callers mostly set the variables in GetVariableList's order, so the name is first compared
    // with the variable after the one set last (inline: no lookup, no hash), then looked up.
    int SetVariableValue(const wchar_t* name, double value) {
        const std::size_t count = variables_.size();
        if (next_ < count) {
            Variable& v = variables_[next_];
            if (NameIs(v, name)) {
                v.value = value;
                if (++next_ == count) next_ = 0;
                if (v.state != VariableState::kOwnValue) TakeOwnValue(v);
                return 1;
            }
        }
        return SetByLookup(name, value);
    }
    // The slot of a variable of the analysed formula (its index in GetVariableList's order), or
    // -1 when the formula does not use the name. Valid until the next AnalyseFormula.
    int VariableSlot(const wchar_t* name) const;
    // SetVariableValue by slot; refuses a slot the formula does not have. Inline: setting a
    // value costs a store.
    int SetSlotValue(int slot, double value) {
        if (slot < 0 || static_cast<std::size_t>(slot) >= variables_.size()) return NoSlot(slot);
        Variable& v = variables_[static_cast<std::size_t>(slot)];
        v.value = value;
        if (v.state != VariableState::kOwnValue) TakeOwnValue(v);
        return 1;
    }
    // Binds the variable to the caller's double: every CalculateAnalyse reads *value, until the
    // next AnalyseFormula or a SetVariableValue/SetSlotValue of the same variable. The double
    // must outlive the binding. Refuses names the formula does not use, and a null value.
    int BindVariable(const wchar_t* name, const double* value);
    // Leaves result untouched on failure: no formula, a variable without value, division by
    // zero, or a result that is not a finite number (e.g. "(-8)^0.5").
    // A formula of one operand, or of one operand and one +, -, * or / with a constant or a
    // variable (such as "1*(2.5)*父级量", folded at analysis), is calculated inline; whatever it
    // cannot answer at once (a zero divisor, a result that is no finite number, an error to
    // clear, a variable without value) the full calculation answers.
    int CalculateAnalyse(double& result) {
        if (quick_ && unassigned_ == 0 && lastError_.IsEmpty()) {
            const Op* op = ops_.data();
            double top = op[0].kind == OpKind::kNumber ? op[0].number : *op[0].source;
            if (ops_.size() == 2) {
                const bool variable = op[1].kind >= OpKind::kAddVariable;
                const double b = variable ? *op[1].source : op[1].number;
                switch (op[1].kind) {
                    case OpKind::kAddNumber:
                    case OpKind::kAddVariable:
                        top += b;
                        break;
                    case OpKind::kSubtractNumber:
                    case OpKind::kSubtractVariable:
                        top -= b;
                        break;
                    case OpKind::kMultiplyNumber:
                    case OpKind::kMultiplyVariable:
                        top *= b;
                        break;
                    default:  // a division; by a constant never by zero
                        if (b == 0) return Calculate(result);
                        top /= b;
                        break;
                }
            }
            if (std::isfinite(top)) {
                result = top;
                return 1;
            }
        }
        return Calculate(result);
    }
    // "" after a successful AnalyseFormula or CalculateAnalyse.
    CStringW GetLastError() const;

private:
    enum class OpKind : std::uint8_t {
        kNumber,
        kVariable,
        kNegate,
        kAdd,
        kSubtract,
        kMultiply,
        kDivide,
        kPower,
        // Binary operations whose right operand is a constant (number) or a variable (slot).
        kAddNumber,
        kSubtractNumber,
        kMultiplyNumber,
        kDivideNumber,  // never by zero: such a division stays a kDivide
        kPowerNumber,
        kAddVariable,
        kSubtractVariable,
        kMultiplyVariable,
        kDivideVariable,
        kPowerVariable,
        // A power of 2 of an operand that is no constant: the product of the operand with
        // itself, the correctly rounded square (pow may be off by one unit in the last place).
        kSquare,
        kOpen,  // only on the operator stack while parsing
        kEnd,   // after the last operation
    };
    struct Op {
        union {
            double number;
            const double* source;  // variable operations: where the value is read
        };
        std::uint32_t slot;
        OpKind kind;
    };
    // An operator or open bracket waiting for its right operand or closing bracket.
    struct Pending {
        std::uint32_t pos;
        OpKind kind;
    };
    enum class VariableState : std::uint8_t {
        kUnassigned,
        kOwnValue,
        kBound,  // its operations read a caller's double
    };
    // A variable: its name as a range of text_, the name's hash and its own value.
    struct Variable {
        std::size_t hash;
        double value;
        std::uint32_t offset;
        std::uint32_t length;
        VariableState state;
    };

    // Reads the text of AnalyseFormula into ops_ (defined with it).
    class Parser;

    // A run of T in the calculator's block, with room for what AnalyseFormula sized it for: it
    // never grows, so pushing is a store.
    template <class T>
    class Run {
    public:
        T* data() const { return data_; }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        T& operator[](std::size_t k) const { return data_[k]; }
        T& back() const { return data_[size_ - 1]; }
        T* begin() const { return data_; }
        T* end() const { return data_ + size_; }
        void push_back(const T& v) { data_[size_++] = v; }
        void pop_back() { --size_; }
        void clear() { size_ = 0; }
        void resize(std::size_t n) { size_ = n; }
        void Place(T* at) {
            data_ = at;
            size_ = 0;
        }

    private:
        T* data_ = nullptr;
        std::size_t size_ = 0;
    };

    // Whether the variable's name is the whole of name (a terminated text). The stored name has
    // no terminator inside it, so the comparison stops at name's end at the latest.
    bool NameIs(const Variable& v, const wchar_t* name) const {
        if (!name) return false;
        const wchar_t* own = text_.data() + v.offset;
        for (std::uint32_t k = 0; k < v.length; ++k)
            if (own[k] != name[k]) return false;
        return name[v.length] == 0;
    }
    int SetByLookup(const wchar_t* name, double value);
    void Clear();
    int Fail(const std::wstring& detail);
    void Emit(OpKind kind, double number = 0, std::uint32_t slot = 0);
    void EmitBinary(OpKind kind);
    void PushBinary(OpKind kind, std::size_t pos);
    std::uint32_t SlotOf(std::size_t offset, std::size_t length, std::size_t hash);
    int FindVariable(const wchar_t* name, std::size_t length, std::size_t hash) const;
    void IndexVariable(std::size_t slot);
    int DivisionByZero();
    int NotReady();
    // CalculateAnalyse for every formula.
    int Calculate(double& result);
    bool IsQuick() const;
    int NoSlot(int slot);
    // Counts a first value; a bound variable reads its own value again.
    void TakeOwnValue(Variable& v);
    // Points the operations of one variable at where they read.
    void PointOperations(std::size_t slot, const double* source);
    CStringW NameAt(std::size_t slot) const;
    // Gives every run its room in one block for a formula of n characters, reusing the block
    // when it is large enough.
    void PlaceRuns(std::size_t n);

    // One allocation holds the runs below (doubles: aligned for every run).
    std::unique_ptr<double[]> block_;
    std::size_t blockDoubles_ = 0;
    Run<wchar_t> text_;  // the formula, terminated
    Run<Op> ops_;
    Run<Pending> pending_;
    Run<Variable> variables_;
    // Open-addressing index of the variables by name hash (slot + 1, 0 empty), kept once a
    // formula has more than a few variables; fewer are compared directly.
    Run<std::uint32_t> index_;
    std::size_t indexRoom_ = 0;
    Run<double> stack_;
    std::size_t unassigned_ = 0;
    std::size_t next_ = 0;  // the variable SetVariableValue compares first
    bool quick_ = false;    // CalculateAnalyse answers inline
    int depth_ = 0;
    int maxDepth_ = 0;
    bool analysed_ = false;
    CStringW lastError_;
};

}  // namespace frond::parallel
