/*
 * Translates enumeration numbers to their display texts and back. Each enumeration has one
 * EnumTable, a static built on first use, and the exported function pairs choose the table and
 * what an unknown text yields. Both directions are filled from the same rows, so they cannot drift
 * apart. A table with a prefix can also carry unnamed numbers through text and back: quantity type
 * 900 becomes 类型900 and reads back as 900.
 */
#include "frond/enums.h"
#include "standin/node_types.h"

#include <cwctype>
#include <string>
#include <unordered_map>

namespace {

// One enumeration: number <-> text, with a prefix for unnamed numbers.
class EnumTable {
public:
    EnumTable(std::initializer_list<std::pair<int, const wchar_t*>> rows, const wchar_t* prefix)
        : prefix_(prefix ? prefix : L"") {
        // Numbers and texts must each be unique within the rows, since a repeated one overwrites
        // the earlier entry in its map and the way back no longer matches.
        for (auto& [n, t] : rows) {
            toText_[n] = t;
            toNum_[t] = n;
        }
    }
    CStringW Text(int n) const {
        auto it = toText_.find(n);
        if (it != toText_.end()) return CStringW(it->second);
        // Without a prefix an unknown number gives empty text, which in some tables is also the
        // text of number 0.
        if (prefix_.empty()) return CStringW();
        return CStringW(prefix_ + std::to_wstring(n));
    }
    // The number of a named text, or of prefix + digits; else `missing`.
    int Number(const wchar_t* text, int missing, bool allowDigits) const {
        // A null text is looked up as an empty one, which is a real entry (0) in the speciality
        // and project type tables.
        std::wstring s = text ? text : L"";
        auto it = toNum_.find(s);
        if (it != toNum_.end()) return it->second;
        if (!prefix_.empty() && s.size() > prefix_.size() &&
            s.compare(0, prefix_.size(), prefix_) == 0) {
            int v = 0;
            // A number that has a name is refused in prefix form: 类型3 is not accepted for 清单, so a
            // number keeps one prefixed or named text, not both.
            if (Digits(s.substr(prefix_.size()), v) && toText_.find(v) == toText_.end()) return v;
        }
        int v = 0;
        // Bare digits are taken as they are, whether or not the number has a row.
        if (allowDigits && Digits(s, v)) return v;
        return missing;
    }

private:
    static bool Digits(const std::wstring& s, int& v) {
        // Nine digits at most keep stoi within int, as 999999999 still fits. Signs and blanks are
        // refused.
        if (s.empty() || s.size() > 9) return false;
        for (wchar_t c : s)
            if (c < L'0' || c > L'9') return false;
        v = std::stoi(s);
        return true;
    }
    std::unordered_map<int, std::wstring> toText_;
    std::unordered_map<std::wstring, int> toNum_;
    std::wstring prefix_;
};

// Numbers 6, 7, 8 and 64 are the amount, formula, content and multi-formula fields that the amount
// follow-up reads and writes. A number without a row shows as the prefix and its digits, such as
// 字段4.
const EnumTable& QuantityFields() {
    static const EnumTable t({{2, L"标记"},           {3, L"编码"},         {5, L"单位"},
                              {6, L"数量"},           {7, L"计算式"},       {8, L"含量"},
                              {32, L"单重"},          {34, L"供货方"},      {35, L"损耗率"},
                              {39, L"运输类别"},      {41, L"单价"},        {48, L"拆分"},
                              {56, L"结算标志"},      {59, L"工程内容量"},  {60, L"工程内容"},
                              {63, L"完整编码"},      {64, L"多算式"},      {68, L"项目特征"},
                              {78, L"线路类型"},      {85, L"计取比例"},    {86, L"包装系数"},
                              {89, L"预算价"},        {90, L"市场价"},      {97, L"固定综合单价"},
                              {112, L"标准调整"},     {119, L"删除标志"},   {124, L"清单状态"},
                              {125, L"送审市场价"},   {126, L"送审预算价"}, {127, L"审定市场价"},
                              {128, L"审定预算价"},   {131, L"关联父级量"}, {132, L"计税调整系数"},
                              {133, L"定额调整系数"}, {307, L"结算市场价"}, {308, L"结算预算价"}},
                             L"字段");
    return t;
}

// The same text can have another number elsewhere: 拆分 is 10 here but 48 among the quantity fields,
// so a text must be read back with the table it came from.
const EnumTable& RcjFields() {
    static const EnumTable t({{10, L"拆分"}}, L"RF");
    return t;
}

const EnumTable& QuantityTypes() {
    static const EnumTable t({{1, L"工程"},         {2, L"项目划分"},
                              {3, L"清单"},         {4, L"定额"},
                              {5, L"消耗量"},       {6, L"主材"},
                              {7, L"人工"},         {8, L"材料"},
                              {9, L"机械"},         {10, L"其他费用"},
                              {11, L"组合件"},      {13, L"设备"},
                              {512, L"方案"},       {513, L"方案消耗量代理"},
                              {514, L"方案项"},     {515, L"其他方案"},
                              {516, L"消耗量代理"}, {517, L"清单代理"},
                              {769, L"批次根"},     {770, L"子工程"}},
                             L"类型");
    return t;
}

// With no prefix, an unknown number and number 0 both give empty text, and empty text reads back
// as 0.
const EnumTable& Specialities() {
    static const EnumTable t({{0, L""},
                              {1, L"架空线路工程"},
                              {2, L"架空线路拆除工程"},
                              {3, L"架空线路余物清理"},
                              {4, L"电缆线路工程"},
                              {5, L"电缆线路拆除工程"},
                              {6, L"电缆线路余物清理"},
                              {7, L"配电站房工程"},
                              {8, L"配电站房拆除工程"},
                              {9, L"配电站房余物清理"},
                              {10, L"通信工程"},
                              {11, L"通信拆除工程"},
                              {12, L"通信余物清理"},
                              {13, L"人材机"}},
                             nullptr);
    return t;
}

const EnumTable& ProjectTypes() {
    static const EnumTable t(
        {{0, L""}, {1, L"概算"}, {2, L"预算"}, {3, L"清单预算"}, {4, L"结算"}, {5, L"清单结算"}},
        nullptr);
    return t;
}

const EnumTable& BillStatuses() {
    static const EnumTable t({{0, L"新增"}, {1, L"变更"}, {2, L"合同内"}}, nullptr);
    return t;
}

const EnumTable& OfferTypes() {
    static const EnumTable t({{0, L"甲供"}, {1, L"乙供"}}, nullptr);
    return t;
}

const EnumTable& PropTypes() {
    static const EnumTable t({{0, L"工程属性"}, {1, L"计算设置"}, {2, L"取费设置"}}, nullptr);
    return t;
}

}  // namespace

namespace ZjFrondEx::Enum {

CStringW eQuantityFieldType2Text(int n) {
    return QuantityFields().Text(n);
}
// Bare digits are not accepted: 6 gives -1, while 数量 gives 6 and 字段4 gives 4.
int Text2eQuantityFieldType(const wchar_t* text) {
    return QuantityFields().Number(text, -1, false);
}
CStringW eRcjFieldType2Text(int n) {
    return RcjFields().Text(n);
}
int Text2eRcjFieldType(const wchar_t* text) {
    return RcjFields().Number(text, -1, false);
}
CStringW eQuantityType2Text(int n) {
    return QuantityTypes().Text(n);
}
// Bare digits work here as well as names, so 516 and 消耗量代理 both give 516.
int Text2eQuantityType(const wchar_t* text) {
    return QuantityTypes().Number(text, -1, true);
}
CStringW ePrjSpeType2Text(int n) {
    return Specialities().Text(n);
}
// Unknown text gives 0, the same answer as empty text, so a caller cannot tell the two apart.
int Text2ePrjSpeType(const wchar_t* text) {
    return Specialities().Number(text, 0, true);
}
CStringW eProjectType2Text(int n) {
    return ProjectTypes().Text(n);
}
// Both 预算 and 2 give 2; as with the specialities, unknown text falls back to 0.
int Text2eProjectType(const wchar_t* text) {
    return ProjectTypes().Number(text, 0, true);
}
CStringW EBillStatus2Text(int n) {
    return BillStatuses().Text(n);
}
// Failure is -1 and not 0, because 0 is the status 新增.
int Text2EBillStatus(const wchar_t* text) {
    if (!text || !*text) return -1;
    return BillStatuses().Number(text, -1, false);
}
CStringW eOfferType2Text(int n) {
    return OfferTypes().Text(n);
}
// 甲供 is 0, so a caller must test for -1 and not treat zero as a failure.
int Text2eOfferType(const wchar_t* text) {
    return OfferTypes().Number(text, -1, false);
}
CStringW ePropType2Text(int n) {
    return PropTypes().Text(n);
}
// Zero is a real answer here too, for 工程属性; unknown text and bare digits give -1.
int Text2ePropType(const wchar_t* text) {
    return PropTypes().Number(text, -1, false);
}

}  // namespace ZjFrondEx::Enum
