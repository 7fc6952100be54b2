#include "frond/formula.h"
#include "standin/formula_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace {

enum class CharClass {
    kSpace,
    kDigit,
    kLetter,  // next to kDigit: one comparison tells a name's character
    kDot,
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
    // Value-initialisation leaves every entry at kSpace, the first enumerator. Without this fill,
    // characters such as '#' would be skipped as blanks instead of being reported.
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

[[gnu::always_inline]] inline CharClass Classify(wchar_t c) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) return kAsciiClasses[code];
    // Between the ideographic space and the full-width symbols: letters (CJK above all).
    if (code > 0x3000 && code < 0xFF08) return CharClass::kLetter;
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

// ASCII digits only. ParseNumber narrows scanned text to char and depends on this.
bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// End of the number starting at i (digits with an optional fraction and exponent), or i when
// no number starts there. An "e" not followed by exponent digits is left to the next token.
size_t ScanNumber(const wchar_t* s, size_t n, size_t i) {
    // Accepts "5", "5.", ".5" and "1.5e-3". For "2e+" the result is 1, just past the "2", because
    // no digit follows the sign; for a lone "." it is i, since digits is still false.
    size_t j = i;
    bool digits = false;
    while (j < n && IsDigit(s[j])) ++j, digits = true;
    if (j < n && s[j] == L'.') {
        ++j;
        while (j < n && IsDigit(s[j])) ++j, digits = true;
    }
    if (!digits) return i;
    if (j < n && (s[j] == L'e' || s[j] == L'E')) {
        // k looks ahead past the "e" and its sign, and j moves only once an exponent digit is
        // found. That is what gives the "e" back in "2e".
        size_t k = j + 1;
        if (k < n && (s[k] == L'+' || s[k] == L'-')) ++k;
        if (k < n && IsDigit(s[k])) {
            while (k < n && IsDigit(s[k])) ++k;
            j = k;
        }
    }
    return j;
}

bool InName(CharClass c) {
    return static_cast<unsigned>(c) - static_cast<unsigned>(CharClass::kDigit) < 2;
}

// End of the name starting with the letter at i.
size_t ScanIdentifier(const wchar_t* s, size_t n, size_t i) {
    size_t j = i + 1;
    while (j < n && InName(Classify(s[j]))) ++j;
    return j;
}

constexpr std::size_t kHashBasis = 14695981039346656037ull;

std::size_t HashStep(std::size_t h, wchar_t c) {
    return (h ^ static_cast<std::uint32_t>(c)) * 1099511628211ull;
}

// A decimal without exponent whose digits make an integer below 2^53, with at most 22 digits
// after the point, is that integer divided by a power of ten, both exact doubles: the one
// correctly rounded division gives what a full conversion gives.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool ExactDecimal(const wchar_t* s, size_t len, double& out) {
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
    out = static_cast<double>(digits) / kPowersOfTen[fraction < 0 ? 0 : fraction];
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

// Positions in messages count from 1, while the parser's indices count from 0.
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

// Formulas with at most this many variables compare names directly.
constexpr std::size_t kDirectVariables = 8;

}  // namespace

namespace frond::parallel {

CFormulaCalculator2::CFormulaCalculator2() = default;

CFormulaCalculator2::CFormulaCalculator2(const CFormulaCalculator2& other) {
    *this = other;
}

// Copies the block and the runs' places in it; the operations of the variables with their own
// value (or none yet) then read the copy's values, bound ones the same caller's doubles.
CFormulaCalculator2& CFormulaCalculator2::operator=(const CFormulaCalculator2& other) {
    if (this == &other) return *this;
    block_.reset(other.blockDoubles_ ? new double[other.blockDoubles_] : nullptr);
    blockDoubles_ = other.blockDoubles_;
    if (blockDoubles_)
        std::memcpy(block_.get(), other.block_.get(), blockDoubles_ * sizeof(double));
    const auto* from = reinterpret_cast<const unsigned char*>(other.block_.get());
    auto* to = reinterpret_cast<unsigned char*>(block_.get());
    auto rebase = [&](auto& mine, const auto& theirs) {
        using T = std::remove_reference_t<decltype(*theirs.data())>;
        if (!theirs.data()) {
            mine = theirs;
            return;
        }
        mine.Place(reinterpret_cast<T*>(
            to + (reinterpret_cast<const unsigned char*>(theirs.data()) - from)));
        mine.resize(theirs.size());
    };
    rebase(text_, other.text_);
    rebase(ops_, other.ops_);
    rebase(pending_, other.pending_);
    rebase(variables_, other.variables_);
    rebase(index_, other.index_);
    rebase(stack_, other.stack_);
    indexRoom_ = other.indexRoom_;
    unassigned_ = other.unassigned_;
    next_ = other.next_;
    quick_ = other.quick_;
    depth_ = other.depth_;
    maxDepth_ = other.maxDepth_;
    analysed_ = other.analysed_;
    lastError_ = other.lastError_;
    for (Op& op : ops_) {
        const bool variable = op.kind == OpKind::kVariable || (op.kind >= OpKind::kAddVariable &&
                                                               op.kind <= OpKind::kPowerVariable);
        if (variable && variables_[op.slot].state != VariableState::kBound)
            op.source = &variables_[op.slot].value;
    }
    return *this;
}

namespace {

constexpr std::size_t Rounded(std::size_t bytes) {
    return (bytes + sizeof(double) - 1) / sizeof(double) * sizeof(double);
}

}  // namespace

void CFormulaCalculator2::PlaceRuns(std::size_t n) {
    // Every token adds at most one operation, one waiting operator and one stack entry; names
    // are separated by operators: at most one for every two characters.
    const std::size_t tokens = n + 2;
    const std::size_t names = n / 2 + 1;
    indexRoom_ = names > kDirectVariables ? std::max<std::size_t>(32, std::bit_ceil(names * 2)) : 0;
    const std::size_t opsAt = 0;
    const std::size_t stackAt = opsAt + Rounded(tokens * sizeof(Op));
    const std::size_t variablesAt = stackAt + Rounded(tokens * sizeof(double));
    const std::size_t pendingAt = variablesAt + Rounded(names * sizeof(Variable));
    const std::size_t indexAt = pendingAt + Rounded(tokens * sizeof(Pending));
    const std::size_t textAt = indexAt + Rounded(indexRoom_ * sizeof(std::uint32_t));
    const std::size_t bytes = textAt + Rounded((n + 1) * sizeof(wchar_t));
    const std::size_t doubles = bytes / sizeof(double);
    if (doubles > blockDoubles_) {
        block_.reset(new double[doubles]);
        blockDoubles_ = doubles;
    }
    auto* base = reinterpret_cast<unsigned char*>(block_.get());
    ops_.Place(reinterpret_cast<Op*>(base + opsAt));
    stack_.Place(reinterpret_cast<double*>(base + stackAt));
    variables_.Place(reinterpret_cast<Variable*>(base + variablesAt));
    pending_.Place(reinterpret_cast<Pending*>(base + pendingAt));
    index_.Place(reinterpret_cast<std::uint32_t*>(base + indexAt));
    text_.Place(reinterpret_cast<wchar_t*>(base + textAt));
}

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

// Drops the half-built operations before storing the message, so that a formula rejected midway
// leaves no variables or operations behind. Returns 0 so that the parser can return the call
// directly.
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

// Folds two constants. The kind is the distance from OpKind::kAdd, so these cases must follow the
// order add, subtract, multiply, divide, power in that enum.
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
    // Binding strength by operation kind (a lookup: the kinds come in no order a branch could
    // learn); 0 for an open bracket, never output here.
    static constexpr auto kPrecedence = [] {
        std::array<std::uint8_t, static_cast<std::size_t>(OpKind::kOpen) + 1> t{};
        t[static_cast<std::size_t>(OpKind::kAdd)] = 1;
        t[static_cast<std::size_t>(OpKind::kSubtract)] = 1;
        t[static_cast<std::size_t>(OpKind::kMultiply)] = 2;
        t[static_cast<std::size_t>(OpKind::kDivide)] = 2;
        t[static_cast<std::size_t>(OpKind::kNegate)] = 3;
        t[static_cast<std::size_t>(OpKind::kPower)] = 4;
        return t;
    }();
    auto precedence = [](OpKind k) { return kPrecedence[static_cast<std::size_t>(k)]; };
    // ^ groups to the right: it outputs only what binds strictly tighter.
    const int mine = precedence(kind) + (kind == OpKind::kPower);
    while (!pending_.empty()) {
        const int top = precedence(pending_.back().kind);
        if (top == 0 || top < mine) break;
        Emit(pending_.back().kind);
        pending_.pop_back();
    }
    pending_.push_back(Pending{static_cast<std::uint32_t>(pos), kind});
}

namespace {

std::size_t NameHash(const wchar_t* name, std::size_t length) {
    std::size_t h = kHashBasis;
    for (std::size_t k = 0; k < length; ++k) h = HashStep(h, name[k]);
    return h;
}

}  // namespace

int CFormulaCalculator2::FindVariable(const wchar_t* name, std::size_t length,
                                      std::size_t hash) const {
    auto matches = [&](const Variable& v) {
        if (v.hash != hash || v.length != length) return false;
        const wchar_t* own = text_.data() + v.offset;
        for (std::size_t k = 0; k < length; ++k)
            if (own[k] != name[k]) return false;
        return true;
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
        index_.resize(std::max<std::size_t>(32, index_.size() * 2));  // within indexRoom_
        std::fill(index_.begin(), index_.end(), 0u);
        for (std::size_t k = 0; k < slot; ++k) insert(k);
    }
    insert(slot);
}

std::uint32_t CFormulaCalculator2::SlotOf(std::size_t offset, std::size_t length,
                                          std::size_t hash) {
    const wchar_t* name = text_.data() + offset;
    const int found = FindVariable(name, length, hash);
    if (found >= 0) return static_cast<std::uint32_t>(found);
    variables_.push_back(Variable{hash, 0, static_cast<std::uint32_t>(offset),
                                  static_cast<std::uint32_t>(length), VariableState::kUnassigned});
    IndexVariable(variables_.size() - 1);
    return static_cast<std::uint32_t>(variables_.size() - 1);
}

CStringW CFormulaCalculator2::NameAt(std::size_t slot) const {
    return CStringW(
        std::wstring_view(text_.data() + variables_[slot].offset, variables_[slot].length));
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
        if (cls == CharClass::kLetter) return ReadName();
        if (cls == CharClass::kDigit) return ReadNumber();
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
        // The binary operators by class (kOpen where the class is none): a lookup, not a jump.
        static constexpr OpKind kBinary[] = {
            OpKind::kOpen,     OpKind::kOpen,   OpKind::kOpen,  OpKind::kOpen,
            OpKind::kOpen,     OpKind::kOpen,   OpKind::kAdd,   OpKind::kSubtract,
            OpKind::kMultiply, OpKind::kDivide, OpKind::kPower, OpKind::kOpen,
        };
        static_assert(static_cast<int>(CharClass::kAdd) == 6 &&
                      static_cast<int>(CharClass::kOther) == 11);
        const OpKind binary = kBinary[static_cast<int>(cls)];
        static_assert(static_cast<int>(CharClass::kDot) == 3);
        if (binary != OpKind::kOpen) return ReadBinary(binary);
        switch (cls) {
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
        // Most numbers are short decimals without exponent: scanned and converted in one pass,
        // with ExactDecimal's limits and result; anything else takes the full path.
        std::uint64_t digits = 0;
        std::size_t j = i_;
        bool fits = true;
        for (; j < n_ && IsDigit(s_[j]); ++j) {
            fits = fits && digits < (std::uint64_t{1} << 49);
            digits = digits * 10 + static_cast<std::uint64_t>(s_[j] - L'0');
        }
        std::size_t fraction = 0;
        if (j < n_ && s_[j] == L'.') {
            const std::size_t point = ++j;
            for (; j < n_ && IsDigit(s_[j]); ++j) {
                fits = fits && digits < (std::uint64_t{1} << 49);
                digits = digits * 10 + static_cast<std::uint64_t>(s_[j] - L'0');
            }
            fraction = j - point;
        }
        const bool exponent = j < n_ && (s_[j] == L'e' || s_[j] == L'E');
        const bool any = fraction > 0 || IsDigit(s_[i_]);  // not a lone "."
        if (any && fits && !exponent && fraction <= 22) {
            calc_.Emit(OpKind::kNumber, static_cast<double>(digits) / kPowersOfTen[fraction]);
            return PassOperand(j);
        }
        return ReadAnyNumber();
    }

    bool ReadAnyNumber() {
        const std::size_t end = ScanNumber(s_, n_, i_);
        if (end == i_) return UnexpectedCharacter();  // a lone "."
        double value;
        if (!ParseNumber(s_ + i_, end - i_, value))
            return Refuse(Position(i_) + L"的数值" + Quoted(Token(end)) + L"超出范围");
        calc_.Emit(OpKind::kNumber, value);
        return PassOperand(end);
    }

    bool ReadName() {
        // Scanned and hashed (as NameHash does) in one pass.
        std::size_t hash = HashStep(kHashBasis, s_[i_]);
        std::size_t end = i_ + 1;
        for (; end < n_ && InName(Classify(s_[end])); ++end) hash = HashStep(hash, s_[end]);
        const std::uint32_t slot = calc_.SlotOf(i_, end - i_, hash);
        calc_.Emit(OpKind::kVariable, 0, slot);
        // The variables never move: the operation reads the variable's own value from now on.
        calc_.ops_.back().source = &calc_.variables_[slot].value;
        return PassOperand(end);
    }

    // A unary + changes nothing and is not kept.
    bool ReadPrefix(CharClass cls) {
        if (cls == CharClass::kOpen)
            calc_.pending_.push_back(Pending{static_cast<std::uint32_t>(i_), OpKind::kOpen});
        if (cls == CharClass::kSubtract)
            calc_.pending_.push_back(Pending{static_cast<std::uint32_t>(i_), OpKind::kNegate});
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
    PlaceRuns(n);
    if (n) std::memcpy(text_.data(), formula, n * sizeof(wchar_t));
    text_[n] = 0;
    text_.resize(n);
    if (!Parser(*this, text_.data(), n).Read()) return 0;
    // One entry more than the deepest stack: the first push saves the empty top below it.
    stack_.resize(static_cast<std::size_t>(maxDepth_) + 1);
    // The end mark of Calculate, in the room of the token that never came.
    ops_.data()[ops_.size()] = Op{{0}, 0, OpKind::kEnd};
    unassigned_ = variables_.size();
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

// Names come in slot order, that is, by first appearance, each once. Names already in out are not
// removed, and after a failed analysis nothing is added.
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

// Slots are numbered anew by each AnalyseFormula, so a slot kept from an earlier formula must not
// be used afterwards.
int CFormulaCalculator2::VariableSlot(const wchar_t* name) const {
    const std::size_t length = name ? std::wcslen(name) : 0;
    return FindVariable(name, length, NameHash(name, length));
}

// Switches a variable to its own stored value. A bound one has its operations pointed back from
// the caller's double; an unassigned one already reads its own value and only leaves the count. It
// must not be called for a variable already in kOwnValue, or unassigned_ would be lowered twice.
void CFormulaCalculator2::TakeOwnValue(Variable& v) {
    if (v.state == VariableState::kBound)
        PointOperations(static_cast<std::size_t>(&v - variables_.data()), &v.value);
    else
        --unassigned_;
    v.state = VariableState::kOwnValue;
}

void CFormulaCalculator2::PointOperations(std::size_t slot, const double* source) {
    for (Op& op : ops_) {
        const bool variable = op.kind == OpKind::kVariable || (op.kind >= OpKind::kAddVariable &&
                                                               op.kind <= OpKind::kPowerVariable);
        if (variable && op.slot == slot) op.source = source;
    }
}

// Stores the address, not the number: each calculation reads the caller's double afresh, so it
// must outlive the binding. Binding again just replaces the address, and unassigned_ drops only on
// the first assignment.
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
    // The analysis proved the operations well formed, sized the stack for them and ended them
    // with kEnd. The top of the stack stays in `top`; `below` points at the entry under it.
    // Every formula starts with a push, made here onto the empty stack. Each operation jumps to
    // the next one's code from its own end (a jump the processor predicts per operation kind,
    // where one shared dispatch would mispredict whenever the kinds change).
    static void* const kCode[] = {
        &&number,
        &&variable,
        &&negate,
        &&add,
        &&subtract,
        &&multiply,
        &&divide,
        &&power,
        &&addNumber,
        &&subtractNumber,
        &&multiplyNumber,
        &&divideNumber,
        &&powerNumber,
        &&addVariable,
        &&subtractVariable,
        &&multiplyVariable,
        &&divideVariable,
        &&powerVariable,
        &&square,
        &&end,
        &&end,
    };
    static_assert(std::size(kCode) == static_cast<std::size_t>(OpKind::kEnd) + 1);
    const Op* op = ops_.data();
    double top = op->kind == OpKind::kNumber ? op->number : *op->source;
    double* below = stack_.data();
#define FROND_NEXT() goto* kCode[static_cast<std::size_t>((++op)->kind)]
    FROND_NEXT();
number:
    *++below = top;
    top = op->number;
    FROND_NEXT();
variable:
    *++below = top;
    top = *op->source;
    FROND_NEXT();
negate:
    top = -top;
    FROND_NEXT();
add:
    top = *below-- + top;
    FROND_NEXT();
subtract:
    top = *below-- - top;
    FROND_NEXT();
multiply:
    top = *below-- * top;
    FROND_NEXT();
divide:
    if (top == 0) return DivisionByZero();
    top = *below-- / top;
    FROND_NEXT();
power:
    top = std::pow(*below--, top);
    FROND_NEXT();
addNumber:
    top += op->number;
    FROND_NEXT();
subtractNumber:
    top -= op->number;
    FROND_NEXT();
multiplyNumber:
    top *= op->number;
    FROND_NEXT();
divideNumber:
    top /= op->number;
    FROND_NEXT();
powerNumber:
    top = std::pow(top, op->number);
    FROND_NEXT();
addVariable:
    top += *op->source;
    FROND_NEXT();
subtractVariable:
    top -= *op->source;
    FROND_NEXT();
multiplyVariable:
    top *= *op->source;
    FROND_NEXT();
divideVariable:
    if (*op->source == 0) return DivisionByZero();
    top /= *op->source;
    FROND_NEXT();
powerVariable:
    top = std::pow(top, *op->source);
    FROND_NEXT();
square:
    top *= top;
    FROND_NEXT();
#undef FROND_NEXT
end:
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

// A sign must touch its number: "-5" qualifies, "- 5" does not. The i < v.size() test rejects
// empty text and a bare sign, for which ScanNumber would return the full length as if it had
// matched.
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

// Looks for a binary + or - outside brackets: true for "a-b", false for "(a-b)*c", "-a*b" and
// "a*-b". The text is only scanned, not checked for correct syntax.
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
                // Taking a number as a whole keeps the sign in "1e-5" from being seen as a
                // subtraction. The max moves past a lone ".", for which ScanNumber returns i and
                // the loop would never advance.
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

// Brackets everything that is not plainly one operand, products included: "a*b" becomes "(a*b)",
// while "-5", "x1" and "(a+b)" come back unchanged. Trimming serves only the tests; surrounding
// blanks stay in the result.
CStringW AddParenthesis(const CStringW& text) {
    const std::wstring_view v = Core(text);
    if (v.empty() || IsSignedNumber(v) || IsIdentifier(v) || IsWhollyBracketed(v)) return text;
    return L"(" + text + L")";
}

}  // namespace host::formula
