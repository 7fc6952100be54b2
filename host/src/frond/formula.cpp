#include "frond/formula.h"
#include "standin/formula_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cwchar>
#include <string_view>

namespace {

enum class CharClass {
    kSpace,
    kDigit,
    kDot,
    kLetter,
    kOpen,
    kClose,
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kPower,
    kOther,
};

// Classes of the ASCII characters, looked up for speed; the parser meets little else.
constexpr auto kAsciiClasses = [] {
    std::array<CharClass, 0x80> t{};
    t.fill(CharClass::kOther);
    for (char c : {' ', '\t', '\n', '\r', '\v', '\f'})
        t[static_cast<size_t>(c)] = CharClass::kSpace;
    for (char c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = CharClass::kDigit;
    for (char c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = CharClass::kLetter;
    for (char c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = CharClass::kLetter;
    t['_'] = CharClass::kLetter;
    t['.'] = CharClass::kDot;
    t['('] = CharClass::kOpen;
    t[')'] = CharClass::kClose;
    t['+'] = CharClass::kAdd;
    t['-'] = CharClass::kSubtract;
    t['*'] = CharClass::kMultiply;
    t['/'] = CharClass::kDivide;
    t['^'] = CharClass::kPower;
    return t;
}();

CharClass Classify(wchar_t c) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) return kAsciiClasses[code];
    switch (code) {
        case 0x00A0:  // no-break space
        case 0x3000:  // ideographic space
            return CharClass::kSpace;
        case 0xFF08:
            return CharClass::kOpen;
        case 0xFF09:
            return CharClass::kClose;
        case 0xFF0B:
            return CharClass::kAdd;
        case 0xFF0D:
            return CharClass::kSubtract;
        case 0xFF0A:
            return CharClass::kMultiply;
        case 0xFF0F:
            return CharClass::kDivide;
        case 0xFF3E:
            return CharClass::kPower;
        default:
            // Letters of every script; a negative wchar_t is no character at all.
            return code > 0x7FFFFFFF ? CharClass::kOther : CharClass::kLetter;
    }
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// End of the number starting at i (digits with an optional fraction and exponent), or i when
// no number starts there. An "e" not followed by exponent digits is left to the next token.
size_t ScanNumber(const wchar_t* s, size_t n, size_t i) {
    size_t j = i;
    bool digits = false;
    while (j < n && IsDigit(s[j])) ++j, digits = true;
    if (j < n && s[j] == L'.') {
        ++j;
        while (j < n && IsDigit(s[j])) ++j, digits = true;
    }
    if (!digits) return i;
    if (j < n && (s[j] == L'e' || s[j] == L'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == L'+' || s[k] == L'-')) ++k;
        if (k < n && IsDigit(s[k])) {
            while (k < n && IsDigit(s[k])) ++k;
            j = k;
        }
    }
    return j;
}

// End of the name starting with the letter at i.
size_t ScanIdentifier(const wchar_t* s, size_t n, size_t i) {
    size_t j = i + 1;
    while (j < n) {
        CharClass c = Classify(s[j]);
        if (c != CharClass::kLetter && c != CharClass::kDigit) break;
        ++j;
    }
    return j;
}

// A decimal without exponent whose digits make an integer below 2^53, with at most 22 digits
// after the point, is that integer divided by a power of ten, both exact doubles: the one
// correctly rounded division gives what a full conversion gives.
bool ExactDecimal(const wchar_t* s, size_t len, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t digits = 0;
    int fraction = -1;  // digits after the point, once it is met
    for (size_t i = 0; i < len; ++i) {
        const wchar_t c = s[i];
        if (c == L'.') {
            fraction = 0;
            continue;
        }
        if (!IsDigit(c) || digits >= (std::uint64_t{1} << 49)) return false;
        digits = digits * 10 + static_cast<std::uint64_t>(c - L'0');
        if (fraction >= 0) ++fraction;
    }
    if (fraction > 22) return false;
    out = static_cast<double>(digits) / kPowers[fraction < 0 ? 0 : fraction];
    return true;
}

// Converts a scanned number; false when it does not fit a double.
bool ParseNumber(const wchar_t* s, size_t len, double& out) {
    if (ExactDecimal(s, len, out)) return true;
    char small[64];
    std::string large;
    char* p = small;
    if (len > sizeof small) {
        large.resize(len);
        p = large.data();
    }
    for (size_t k = 0; k < len; ++k) p[k] = static_cast<char>(s[k]);  // scanned text is ASCII
    auto [end, ec] = std::from_chars(p, p + len, out);
    return ec == std::errc() && end == p + len;
}

std::wstring Position(size_t i) {
    return L"位置" + std::to_wstring(i + 1);
}

// The character as shown in messages; control characters by code.
std::wstring Shown(wchar_t c) {
    if (c < 0x20 || c == 0x7F) {
        wchar_t buf[16];
        std::swprintf(buf, 16, L"U+%04X", static_cast<unsigned>(c));
        return buf;
    }
    return std::wstring(1, c);
}

std::wstring Quoted(std::wstring_view text) {
    return L"“" + std::wstring(text) + L"”";
}

}  // namespace

namespace frond::parallel {

CFormulaCalculator2::CFormulaCalculator2() = default;

void CFormulaCalculator2::Clear() {
    ops_.clear();
    pending_.clear();
    quick_ = false;
    variables_.clear();
    index_.clear();
    unassigned_ = 0;
    next_ = 0;
    depth_ = 0;
    maxDepth_ = 0;
    analysed_ = false;
}

int CFormulaCalculator2::Fail(const std::wstring& detail) {
    Clear();
    lastError_ = CStringW(L"计算式格式错误：" + detail);
    return 0;
}

void CFormulaCalculator2::Emit(OpKind kind, double number, std::uint32_t slot) {
    if (kind == OpKind::kNegate && !ops_.empty() && ops_.back().kind == OpKind::kNumber) {
        ops_.back().number = -ops_.back().number;
        return;
    }
    if (kind != OpKind::kNumber && kind != OpKind::kVariable && kind != OpKind::kNegate) {
        EmitBinary(kind);
        return;
    }
    ops_.push_back(Op{{number}, slot, kind});
    if (kind != OpKind::kNegate && ++depth_ > maxDepth_) maxDepth_ = depth_;
}

namespace {

double Apply(std::uint8_t kind, double a, double b) {
    switch (kind) {
        case 0:
            return a + b;
        case 1:
            return a - b;
        case 2:
            return a * b;
        case 3:
            return a / b;
        default:
            return std::pow(a, b);
    }
}

}  // namespace

// A binary operation. A right operand that is one constant or one variable goes into the
// operation; when the left operand is a constant too, the result replaces both. A constant
// operand is a single number push: any longer operand ends with an operation.
void CFormulaCalculator2::EmitBinary(OpKind kind) {
    const auto offset =
        static_cast<std::uint8_t>(static_cast<int>(kind) - static_cast<int>(OpKind::kAdd));
    --depth_;
    const std::size_t n = ops_.size();
    Op& right = ops_[n - 1];
    const bool zeroDivisor =
        kind == OpKind::kDivide && right.kind == OpKind::kNumber && right.number == 0;
    if (right.kind == OpKind::kNumber && !zeroDivisor) {
        if (n >= 2 && ops_[n - 2].kind == OpKind::kNumber) {
            ops_[n - 2].number = Apply(offset, ops_[n - 2].number, right.number);
            ops_.pop_back();
            return;
        }
        if (kind == OpKind::kPower && right.number == 2) {
            right.kind = OpKind::kSquare;
            return;
        }
        right.kind = static_cast<OpKind>(static_cast<int>(OpKind::kAddNumber) + offset);
        return;
    }
    if (right.kind == OpKind::kVariable) {
        right.kind = static_cast<OpKind>(static_cast<int>(OpKind::kAddVariable) + offset);
        return;
    }
    ops_.push_back(Op{{0}, 0, kind});
}

// Shunting step: before a binary operator goes onto the stack, the waiting operators that bind
// at least as tightly (strictly tighter for the right-grouping ^) are output.
void CFormulaCalculator2::PushBinary(OpKind kind, std::size_t pos) {
    auto precedence = [](OpKind k) {
        switch (k) {
            case OpKind::kAdd:
            case OpKind::kSubtract:
                return 1;
            case OpKind::kMultiply:
            case OpKind::kDivide:
                return 2;
            case OpKind::kNegate:
                return 3;
            case OpKind::kPower:
                return 4;
            default:
                return 0;  // open bracket: never output here
        }
    };
    const int mine = precedence(kind);
    const bool rightGrouping = kind == OpKind::kPower;
    while (!pending_.empty()) {
        const int top = precedence(pending_.back().kind);
        if (top == 0 || top < mine || (top == mine && rightGrouping)) break;
        Emit(pending_.back().kind);
        pending_.pop_back();
    }
    pending_.push_back(Pending{kind, pos});
}

namespace {

std::size_t NameHash(const wchar_t* name, std::size_t length) {
    std::size_t h = 14695981039346656037ull;
    for (std::size_t k = 0; k < length; ++k) {
        h ^= static_cast<std::uint32_t>(name[k]);
        h *= 1099511628211ull;
    }
    return h;
}

// Formulas with at most this many variables compare names directly.
constexpr std::size_t kDirectVariables = 8;

}  // namespace

int CFormulaCalculator2::FindVariable(const wchar_t* name, std::size_t length,
                                      std::size_t hash) const {
    auto matches = [&](const Variable& v) {
        return v.hash == hash && v.length == length &&
               std::wmemcmp(text_.data() + v.offset, name, length) == 0;
    };
    if (index_.empty()) {
        for (std::size_t k = 0; k < variables_.size(); ++k)
            if (matches(variables_[k])) return static_cast<int>(k);
        return -1;
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = hash & mask; index_[i] != 0; i = (i + 1) & mask)
        if (matches(variables_[index_[i] - 1])) return static_cast<int>(index_[i] - 1);
    return -1;
}

// Enters a new variable into the index, building or doubling the index when it fills up.
void CFormulaCalculator2::IndexVariable(std::size_t slot) {
    if (variables_.size() <= kDirectVariables) return;
    auto insert = [this](std::size_t k) {
        const std::size_t mask = index_.size() - 1;
        std::size_t i = variables_[k].hash & mask;
        while (index_[i] != 0) i = (i + 1) & mask;
        index_[i] = static_cast<std::uint32_t>(k + 1);
    };
    if (variables_.size() * 2 > index_.size()) {
        index_.assign(std::max<std::size_t>(32, index_.size() * 2), 0);
        for (std::size_t k = 0; k < slot; ++k) insert(k);
    }
    insert(slot);
}

std::uint32_t CFormulaCalculator2::SlotOf(std::size_t offset, std::size_t length) {
    const wchar_t* name = text_.data() + offset;
    const std::size_t hash = NameHash(name, length);
    const int found = FindVariable(name, length, hash);
    if (found >= 0) return static_cast<std::uint32_t>(found);
    variables_.push_back(Variable{hash, 0, static_cast<std::uint32_t>(offset),
                                  static_cast<std::uint32_t>(length), VariableState::kUnassigned});
    IndexVariable(variables_.size() - 1);
    return static_cast<std::uint32_t>(variables_.size() - 1);
}

CStringW CFormulaCalculator2::NameAt(std::size_t slot) const {
    return CStringW(
        std::wstring_view(text_).substr(variables_[slot].offset, variables_[slot].length));
}

// Reads a formula for AnalyseFormula one token at a time: where an operand is expected, a number,
// a name, or a sign or open bracket before one; after an operand, a binary operator or a closing
// bracket. Operands go to the calculator's operations, operators through its operator stack.
class CFormulaCalculator2::Parser {
public:
    Parser(CFormulaCalculator2& calc, const wchar_t* s, std::size_t n)
        : calc_(calc), s_(s), n_(n) {}

    // Reads the whole text and outputs the operators still waiting; false when the text is
    // refused, the reason already recorded in the calculator.
    bool Read() {
        while (i_ < n_) {
            const CharClass cls = Classify(s_[i_]);
            if (cls == CharClass::kSpace) {
                ++i_;
                continue;
            }
            blank_ = false;
            if (!(expectOperand_ ? ReadOperand(cls) : ReadOperator(cls))) return false;
        }
        return Finish();
    }

private:
    bool ReadOperand(CharClass cls) {
        switch (cls) {
            case CharClass::kDigit:
            case CharClass::kDot:
                return ReadNumber();
            case CharClass::kLetter:
                return ReadName();
            case CharClass::kOpen:
            case CharClass::kAdd:
            case CharClass::kSubtract:
                return ReadPrefix(cls);
            case CharClass::kClose:
                if (AtStart()) return Refuse(Position(i_) + L"有多余的右括号");
                return MissingOperandAfterLast();
            case CharClass::kMultiply:
            case CharClass::kDivide:
            case CharClass::kPower:
                if (AtStart())
                    return Refuse(Position(i_) + L"的" + Quoted(Shown(s_[i_])) + L"之前缺少运算数");
                return MissingOperandAfterLast();
            default:
                return UnexpectedCharacter();
        }
    }

    bool ReadOperator(CharClass cls) {
        switch (cls) {
            case CharClass::kAdd:
                return ReadBinary(OpKind::kAdd);
            case CharClass::kSubtract:
                return ReadBinary(OpKind::kSubtract);
            case CharClass::kMultiply:
                return ReadBinary(OpKind::kMultiply);
            case CharClass::kDivide:
                return ReadBinary(OpKind::kDivide);
            case CharClass::kPower:
                return ReadBinary(OpKind::kPower);
            case CharClass::kClose:
                return ReadClose();
            case CharClass::kDigit:
            case CharClass::kDot:
            case CharClass::kLetter:
            case CharClass::kOpen:
                return MissingOperator(cls);
            default:
                return UnexpectedCharacter();
        }
    }

    bool ReadNumber() {
        const std::size_t end = ScanNumber(s_, n_, i_);
        if (end == i_) return UnexpectedCharacter();  // a lone "."
        double value;
        if (!ParseNumber(s_ + i_, end - i_, value))
            return Refuse(Position(i_) + L"的数值" + Quoted(Token(end)) + L"超出范围");
        calc_.Emit(OpKind::kNumber, value);
        return PassOperand(end);
    }

    bool ReadName() {
        const std::size_t end = ScanIdentifier(s_, n_, i_);
        calc_.Emit(OpKind::kVariable, 0, calc_.SlotOf(i_, end - i_));
        return PassOperand(end);
    }

    // A unary + changes nothing and is not kept.
    bool ReadPrefix(CharClass cls) {
        if (cls == CharClass::kOpen) calc_.pending_.push_back(Pending{OpKind::kOpen, i_});
        if (cls == CharClass::kSubtract) calc_.pending_.push_back(Pending{OpKind::kNegate, i_});
        PassSymbol();
        return true;
    }

    bool ReadBinary(OpKind kind) {
        calc_.PushBinary(kind, i_);
        PassSymbol();
        expectOperand_ = true;
        return true;
    }

    bool ReadClose() {
        OutputUntilOpen();
        if (calc_.pending_.empty()) return Refuse(Position(i_) + L"有多余的右括号");
        calc_.pending_.pop_back();
        ++i_;
        return true;
    }

    // An operand or open bracket right after an operand.
    bool MissingOperator(CharClass cls) {
        std::size_t end = i_ + 1;
        if (cls == CharClass::kLetter) end = ScanIdentifier(s_, n_, i_);
        if (cls == CharClass::kDigit || cls == CharClass::kDot) end = ScanNumber(s_, n_, i_);
        if (end == i_) return UnexpectedCharacter();  // a lone "."
        return Refuse(Position(i_) + L"的" + Quoted(Token(end)) + L"之前缺少运算符");
    }

    bool Finish() {
        if (blank_) {
            calc_.Clear();
            calc_.lastError_ = L"计算式为空";
            return false;
        }
        if (expectOperand_) return MissingOperandAfterLast();
        OutputUntilOpen();
        if (!calc_.pending_.empty())
            return Refuse(Position(calc_.pending_.back().pos) + L"的左括号缺少右括号");
        return true;
    }

    // Outputs the waiting operators down to the innermost open bracket, which stays.
    void OutputUntilOpen() {
        auto& pending = calc_.pending_;
        while (!pending.empty() && pending.back().kind != OpKind::kOpen) {
            calc_.Emit(pending.back().kind);
            pending.pop_back();
        }
    }

    bool PassOperand(std::size_t end) {
        i_ = end;
        expectOperand_ = false;
        return true;
    }

    // Passes an operator or open bracket, kept as the one to name when its operand is missing.
    void PassSymbol() {
        lastPos_ = i_;
        lastChar_ = s_[i_];
        ++i_;
    }

    // No operator or bracket read yet: only spaces come before i.
    bool AtStart() const { return lastChar_ == 0; }

    std::wstring_view Token(std::size_t end) const { return std::wstring_view(s_ + i_, end - i_); }

    bool Refuse(const std::wstring& detail) {
        calc_.Fail(detail);
        return false;
    }

    bool MissingOperandAfterLast() {
        return Refuse(Position(lastPos_) + L"的" + Quoted(Shown(lastChar_)) + L"之后缺少运算数");
    }

    bool UnexpectedCharacter() {
        return Refuse(Position(i_) + L"有意外的字符" + Quoted(Shown(s_[i_])));
    }

    CFormulaCalculator2& calc_;
    const wchar_t* const s_;
    const std::size_t n_;
    std::size_t i_ = 0;
    bool blank_ = true;
    bool expectOperand_ = true;
    // The latest operator or open bracket.
    std::size_t lastPos_ = 0;
    wchar_t lastChar_ = 0;
};

int CFormulaCalculator2::AnalyseFormula(const wchar_t* formula) {
    Clear();
    const std::size_t n = formula ? std::wcslen(formula) : 0;
    text_.assign(formula ? formula : L"", n);
    // Every token adds at most one operation and one waiting operator: no growth while parsing.
    ops_.reserve(n + 1);
    pending_.reserve(n + 1);
    // Names are separated by operators: at most one for every two characters.
    variables_.reserve(n / 2 + 1);
    if (!Parser(*this, text_.data(), n).Read()) return 0;
    // One entry more than the deepest stack: the first push saves the empty top below it.
    stack_.resize(static_cast<std::size_t>(maxDepth_) + 1);
    unassigned_ = variables_.size();
    PointOperations(static_cast<std::size_t>(-1), nullptr);
    quick_ = IsQuick();
    analysed_ = true;
    lastError_.Empty();
    return 1;
}

// One push, and at most one fused +, -, * or / (no power): what CalculateAnalyse does inline.
bool CFormulaCalculator2::IsQuick() const {
    if (ops_.size() > 2 || (ops_[0].kind != OpKind::kNumber && ops_[0].kind != OpKind::kVariable))
        return false;
    if (ops_.size() == 1) return true;
    const OpKind k = ops_[1].kind;
    return (k >= OpKind::kAddNumber && k <= OpKind::kDivideNumber) ||
           (k >= OpKind::kAddVariable && k <= OpKind::kDivideVariable);
}

int CFormulaCalculator2::GetVariableList(CVxList<CStringW>& out) {
    for (std::size_t k = 0; k < variables_.size(); ++k) out.Add(NameAt(k));
    return static_cast<int>(variables_.size());
}

int CFormulaCalculator2::SetByLookup(const wchar_t* name, double value) {
    const int slot = VariableSlot(name);
    if (slot >= 0) {
        next_ = static_cast<std::size_t>(slot) + 1 == variables_.size()
                    ? 0
                    : static_cast<std::size_t>(slot) + 1;
        return SetSlotValue(slot, value);
    }
    lastError_ = L"计算式中没有变量" + CStringW(Quoted(name ? name : L""));
    return 0;
}

int CFormulaCalculator2::VariableSlot(const wchar_t* name) const {
    const std::size_t length = name ? std::wcslen(name) : 0;
    return FindVariable(name, length, NameHash(name, length));
}

void CFormulaCalculator2::TakeOwnValue(Variable& v) {
    if (v.state == VariableState::kBound)
        PointOperations(static_cast<std::size_t>(&v - variables_.data()), &v.value);
    else
        --unassigned_;
    v.state = VariableState::kOwnValue;
}

void CFormulaCalculator2::PointOperations(std::size_t slot, const double* source) {
    constexpr std::size_t kAll = static_cast<std::size_t>(-1);
    for (Op& op : ops_) {
        const bool variable = op.kind == OpKind::kVariable || (op.kind >= OpKind::kAddVariable &&
                                                               op.kind <= OpKind::kPowerVariable);
        if (!variable) continue;
        if (slot == kAll)
            op.source = &variables_[op.slot].value;
        else if (op.slot == slot)
            op.source = source;
    }
}

int CFormulaCalculator2::BindVariable(const wchar_t* name, const double* value) {
    const int slot = VariableSlot(name);
    if (slot < 0 || !value) {
        lastError_ = L"计算式中没有变量" + CStringW(Quoted(name ? name : L""));
        return 0;
    }
    Variable& v = variables_[static_cast<std::size_t>(slot)];
    if (v.state == VariableState::kUnassigned) --unassigned_;
    v.state = VariableState::kBound;
    PointOperations(static_cast<std::size_t>(slot), value);
    return 1;
}

int CFormulaCalculator2::NoSlot(int slot) {
    lastError_ = L"计算式中没有变量槽" + CStringW(std::to_wstring(slot));
    return 0;
}

int CFormulaCalculator2::DivisionByZero() {
    lastError_ = L"除数为零";
    return 0;
}

int CFormulaCalculator2::NotReady() {
    if (!analysed_) {
        lastError_ = L"计算式为空";
        return 0;
    }
    std::size_t k = 0;
    while (variables_[k].state != VariableState::kUnassigned) ++k;
    lastError_ = L"变量“" + NameAt(k) + L"”未赋值";
    return 0;
}

int CFormulaCalculator2::Calculate(double& result) {
    if (!analysed_ || unassigned_ != 0) return NotReady();
    // The analysis proved the operations well formed and sized the stack for them. The top of
    // the stack stays in `top`; `below` points at the entry under it. Every formula starts with
    // a push, made here onto the empty stack.
    const Op* op = ops_.data();
    const Op* const end = op + ops_.size();
    double top = op->kind == OpKind::kNumber ? op->number : *op->source;
    double* below = stack_.data();
    while (++op != end) {
        switch (op->kind) {
            case OpKind::kNumber:
                *++below = top;
                top = op->number;
                break;
            case OpKind::kVariable:
                *++below = top;
                top = *op->source;
                break;
            case OpKind::kNegate:
                top = -top;
                break;
            case OpKind::kAdd:
                top = *below-- + top;
                break;
            case OpKind::kSubtract:
                top = *below-- - top;
                break;
            case OpKind::kMultiply:
                top = *below-- * top;
                break;
            case OpKind::kDivide:
                if (top == 0) return DivisionByZero();
                top = *below-- / top;
                break;
            case OpKind::kPower:
                top = std::pow(*below--, top);
                break;
            case OpKind::kAddNumber:
                top += op->number;
                break;
            case OpKind::kSubtractNumber:
                top -= op->number;
                break;
            case OpKind::kMultiplyNumber:
                top *= op->number;
                break;
            case OpKind::kDivideNumber:
                top /= op->number;
                break;
            case OpKind::kPowerNumber:
                top = std::pow(top, op->number);
                break;
            case OpKind::kAddVariable:
                top += *op->source;
                break;
            case OpKind::kSubtractVariable:
                top -= *op->source;
                break;
            case OpKind::kMultiplyVariable:
                top *= *op->source;
                break;
            case OpKind::kDivideVariable:
                if (*op->source == 0) return DivisionByZero();
                top /= *op->source;
                break;
            case OpKind::kPowerVariable:
                top = std::pow(top, *op->source);
                break;
            case OpKind::kSquare:
                top *= top;
                break;
            case OpKind::kOpen:
                break;
        }
    }
    if (!std::isfinite(top)) {
        lastError_ = L"计算结果无效";
        return 0;
    }
    result = top;
    if (!lastError_.IsEmpty()) lastError_.Empty();
    return 1;
}

CStringW CFormulaCalculator2::GetLastError() const {
    return lastError_;
}

}  // namespace frond::parallel

namespace host::formula {

namespace {

// Trimmed view of the text.
std::wstring_view Core(const CStringW& text) {
    std::wstring_view v = text.str();
    while (!v.empty() && Classify(v.front()) == CharClass::kSpace) v.remove_prefix(1);
    while (!v.empty() && Classify(v.back()) == CharClass::kSpace) v.remove_suffix(1);
    return v;
}

bool IsSignedNumber(std::wstring_view v) {
    size_t i = 0;
    if (!v.empty()) {
        CharClass c = Classify(v[0]);
        if (c == CharClass::kAdd || c == CharClass::kSubtract) i = 1;
    }
    return i < v.size() && ScanNumber(v.data(), v.size(), i) == v.size();
}

bool IsIdentifier(std::wstring_view v) {
    return !v.empty() && Classify(v[0]) == CharClass::kLetter &&
           ScanIdentifier(v.data(), v.size(), 0) == v.size();
}

// True when the first bracket closes at the last character.
bool IsWhollyBracketed(std::wstring_view v) {
    if (v.empty() || Classify(v[0]) != CharClass::kOpen) return false;
    int depth = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        CharClass c = Classify(v[i]);
        if (c == CharClass::kOpen) ++depth;
        if (c == CharClass::kClose && --depth == 0) return i + 1 == v.size();
    }
    return false;
}

}  // namespace

bool NeedsBrackets(const CStringW& text) {
    const std::wstring_view v = text.str();
    const wchar_t* s = v.data();
    const size_t n = v.size();
    // Whether the previous token ends an operand, which makes a following sign binary.
    bool afterOperand = false;
    int depth = 0;
    size_t i = 0;
    while (i < n) {
        const CharClass c = Classify(s[i]);
        size_t end = i + 1;
        switch (c) {
            case CharClass::kSpace:
                break;
            case CharClass::kDigit:
            case CharClass::kDot:
                end = std::max(ScanNumber(s, n, i), i + 1);
                afterOperand = true;
                break;
            case CharClass::kLetter:
                end = ScanIdentifier(s, n, i);
                afterOperand = true;
                break;
            case CharClass::kOpen:
                ++depth;
                afterOperand = false;
                break;
            case CharClass::kClose:
                --depth;
                afterOperand = true;
                break;
            case CharClass::kAdd:
            case CharClass::kSubtract:
                if (afterOperand && depth <= 0) return true;
                afterOperand = false;
                break;
            case CharClass::kMultiply:
            case CharClass::kDivide:
            case CharClass::kPower:
                afterOperand = false;
                break;
            case CharClass::kOther:
                afterOperand = true;  // unknown text: rather bracket too often than too rarely
                break;
        }
        i = end;
    }
    return false;
}

CStringW AddParenthesis(const CStringW& text) {
    const std::wstring_view v = Core(text);
    if (v.empty() || IsSignedNumber(v) || IsIdentifier(v) || IsWhollyBracketed(v)) return text;
    return L"(" + text + L")";
}

}  // namespace host::formula
