// Texts, lists, field values, number texts and key tables.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>
#include <string>
#include <cwchar>
#include <cstdint>

#include "frond/enums.h"
#include "standin/node_types.h"
#include "frond/object.h"
#include "frond/convert.h"
#include "standin/field_reads.h"
#include "tests/fixture.h"

using frond::commkit::CStringToolkit;
using frond::commkit::DataConvert;
using vxtest::U8;
using ZjFrondEx::data::CObject;

TEST(CStringW, PlatformOperations) {
    // Positions count characters: the first 含量 is at 0, 父级量 at 3 and the second 含量 at 7. Searching
    // from 1 therefore skips the first match. Replace returns the number of replacements.
    CStringW s(L"含量*父级量*含量");
    EXPECT_EQ(s.Find(L"父级量"), 3);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.Find(L"含量", 1), 7);
    EXPECT_EQ(s.Replace(L"含量", L"(2)"), 2);
    EXPECT_EQ(U8(s), "(2)*父级量*(2)");
    // Lengths and positions beyond the end are cut to the text: Left(5) of three characters gives
    // all three, and Mid(9) gives the empty text.
    EXPECT_EQ(U8(CStringW(L"abc").Left(5)), "abc");
    EXPECT_EQ(U8(CStringW(L"abc").Right(2)), "bc");
    EXPECT_EQ(U8(CStringW(L"abc").Mid(1)), "bc");
    EXPECT_EQ(U8(CStringW(L"abc").Mid(1, 1)), "b");
    EXPECT_EQ(U8(CStringW(L"abc").Mid(9)), "");
    CStringW up(L"aB1");
    EXPECT_EQ(U8(up.MakeUpper()), "AB1");
    CStringW f;
    // In this wide Format, %s takes a wide text, as on Windows; in standard wprintf it would stand
    // for a narrow one.
    f.Format(L"%s，请重新编辑！", L"错");
    EXPECT_EQ(U8(f), "错，请重新编辑！");
    EXPECT_TRUE(CStringW(L"a") == L"a");
    EXPECT_LT(CStringW(L"a").Compare(L"b"), 0);
}

TEST(CStringW, ReplaceIsLeftToRightAndNonOverlapping) {
    CStringW s(L"aaa");
    // The match at 0 uses up two characters and the search goes on behind it, where a single a is
    // left. The result is ba, not ab, and the inserted b is not searched again.
    EXPECT_EQ(s.Replace(L"aa", L"b"), 1);
    EXPECT_EQ(U8(s), "ba");
}

TEST(NumberReading, WtoiAndWtof) {
    struct Case {
        const wchar_t* text;
        int i;
        double d;
    } cases[] = {{L"1.9", 1, 1.9}, {L"", 0, 0},         {L"100m", 100, 100},
                 {L"m", 0, 0},     {L"-2.5", -2, -2.5}, {L" 7", 7, 7}};
    // Both functions skip leading blanks and read as far as the text fits a number: 100m gives
    // 100, and 1.9 read as an integer stops at the point. A text without leading digits gives 0,
    // so a result of 0 does not show whether there was a number.
    for (const auto& c : cases) {
        EXPECT_EQ(_wtoi(c.text), c.i) << U8(std::wstring(c.text));
        EXPECT_DOUBLE_EQ(_wtof(c.text), c.d) << U8(std::wstring(c.text));
    }
}

TEST(CVxList, AddFindAndBounds) {
    CVxList<int> list;
    list.Add(4);
    list.Add(7);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(7), 1);
    EXPECT_EQ(list.Find(9), -1);
    // With two entries the valid positions are 0 and 1. Anything outside them throws, negative
    // positions included.
    EXPECT_THROW(list.GetAt(2), std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
    const wchar_t* a = L"S1";
    std::wstring copy = L"S1";
    CVxList<const wchar_t*> ids;
    ids.Add(a);
    EXPECT_EQ(ids.Find(a), 0);
    EXPECT_EQ(ids.Find(copy.c_str()), -1);  // identity, not text
}

TEST(CObject, ConversionsKeepTheKind) {
    CObject text(L"2.5x"), integer(3), real(-2.75), empty;
    EXPECT_EQ(U8(text.ToString()), "2.5x");
    // A text is converted by its leading number, so the x behind 2.5 does no harm; the integer
    // read stops at the point.
    EXPECT_EQ(text.ToInt(), 2);
    EXPECT_DOUBLE_EQ(text.ToDouble(), 2.5);
    EXPECT_EQ(U8(integer.ToString()), "3");
    EXPECT_DOUBLE_EQ(integer.ToDouble(), 3.0);
    EXPECT_EQ(U8(real.ToString()), "-2.75");
    EXPECT_EQ(real.ToInt(), -2);  // toward zero
    EXPECT_EQ(U8(std::wstring(real.ToChar())), "-2.75");
    EXPECT_EQ(empty.ToInt(), 0);
    EXPECT_EQ(U8(empty.ToString()), "");
    // The value has been read as text and as integer by now and must still be a floating-point
    // number: reading does not convert what is stored.
    EXPECT_EQ(real.GetKind(), CObject::Kind::Double);
}

// An integer read of a number or a text beyond the integers gives the nearest end of their range;
// one of a number that is no number, or infinite, gives 0.
TEST(CObject, IntegerReadsBeyondTheIntegersKeepToTheirRange) {
    // The text 1e999 gives 1 because an integer read of a text stops at the e and knows no
    // exponent. -2147483647.5 loses its fraction toward zero and so still lies within the range,
    // while 2147483648.5 is past the upper end, 2147483647.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        CObject value;
        int expected;
    } cases[] = {
        {CObject(1e300), INT_MAX},
        {CObject(-1e300), INT_MIN},
        {CObject(2147483648.5), INT_MAX},
        {CObject(-2147483647.5), -2147483647},
        {CObject(inf), 0},
        {CObject(std::numeric_limits<double>::quiet_NaN()), 0},
        {CObject(L"99999999999"), INT_MAX},
        {CObject(L"-123456789012345678901234567890"), INT_MIN},
        {CObject(L"1e999"), 1},
        {CObject(L"--1"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.value.ToString()));
        EXPECT_EQ(c.value.ToInt(), c.expected);
    }
}

// Copies share a text; values compare by kind and content as before, whatever they share.
TEST(CObject, CopiesMovesAndEquality) {
    CObject text(L"含量*父级量");
    // ToChar returning the same address for both proves that the characters were not copied.
    CObject copy = text;
    EXPECT_EQ(copy.ToChar(), text.ToChar());  // one text
    EXPECT_TRUE(copy == text);
    EXPECT_TRUE(CObject(L"含量*父级量") == text);
    EXPECT_FALSE(CObject(L"含量") == text);
    EXPECT_FALSE(CObject(3) == CObject(3.0));  // the kind counts
    EXPECT_TRUE(CObject(3) == CObject(3));
    // The two zeros are equal, and a NaN is not equal even to another NaN, as in ordinary
    // floating-point comparison.
    EXPECT_TRUE(CObject(-0.0) == CObject(0.0));
    EXPECT_FALSE(CObject(std::nan("")) == CObject(std::nan("")));
    // A value made without an argument is the empty text, not a kind of its own.
    EXPECT_TRUE(CObject(L"") == CObject());
    // The length 3 keeps the zero character inside the text. Comparison covers the full length;
    // stopping at the zero would make the value equal to a plain a.
    EXPECT_TRUE(CObject(CStringW(std::wstring(L"a\0b", 3))) ==
                CObject(CStringW(std::wstring(L"a\0b", 3))));
    EXPECT_FALSE(CObject(CStringW(std::wstring(L"a\0b", 3))) == CObject(L"a"));

    CObject moved = std::move(copy);
    EXPECT_EQ(U8(moved.ToString()), "含量*父级量");
    EXPECT_EQ(copy.GetKind(), CObject::Kind::Text);  // NOLINT: a moved-from value is the empty text
    EXPECT_EQ(U8(copy.ToString()), "");
    // copy and moved share one text from here on. Assigning 7 to moved may give up only its own
    // share, so copy must still read the old text.
    copy = moved;
    moved = CObject(7);
    EXPECT_EQ(U8(copy.ToString()), "含量*父级量");
    EXPECT_EQ(moved.ToInt(), 7);
    moved = moved;  // NOLINT: self-assignment keeps the value
    EXPECT_EQ(moved.ToInt(), 7);

    // A number's text stays where ToChar put it while the value lives unchanged.
    CObject number(2.5);
    const wchar_t* shown = number.ToChar();
    EXPECT_EQ(number.ToChar(), shown);
    EXPECT_EQ(U8(std::wstring(shown)), "2.5");
    // The copy is made after the number's text has been built, and must read the same.
    CObject numberCopy = number;
    EXPECT_EQ(U8(numberCopy.ToString()), "2.5");
    EXPECT_EQ(U8(CObject(-12).ToString()), "-12");
}

TEST(CObject, MissingNodeOrFieldReadsZeroOrEmpty) {
    // A null node is a valid argument for these reads, which answer with the empty text or zero.
    EXPECT_EQ(U8(host::FieldText(nullptr, L"数量")), "");
    EXPECT_EQ(host::FieldInt(nullptr, L"数量"), 0);
    EXPECT_EQ(host::FieldDouble(nullptr, L"数量"), 0.0);
}

TEST(DataConvert, NumberTexts) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{3, "3"},
                 {3.5, "3.5"},
                 {-2, "-2"},
                 {1.0 / 3, "0.3333333333"},
                 {-0.0, "0"},
                 {1e-12, "0"},
                 {-1e-12, "0"},
                 {123456789.25, "123456789.25"},
                 {1e20, "100000000000000000000"}};
    for (const auto& c : cases) {
        // Without a number of places (-1), up to ten decimals are written: 1/3 stops after ten
        // digits, and 1e-12 in either sign becomes 0 without a minus. Large amounts are written
        // out without an exponent. The three ways of writing a number must agree.
        EXPECT_EQ(U8(DataConvert::Float2TextEx(c.v, -1, false)), c.text) << c.v;
        EXPECT_EQ(U8(CObject(c.v).ToString()), c.text) << c.v;
        EXPECT_EQ(U8(DataConvert::Float2Text(c.v)), c.text) << c.v;
    }
    // The last argument decides about trailing zeros: true keeps 2.50, false shortens 2.00 to 2.
    EXPECT_EQ(U8(DataConvert::Float2TextEx(2.675, 2, false)), "2.68");
    EXPECT_EQ(U8(DataConvert::Float2TextEx(2.5, 2, true)), "2.50");
    EXPECT_EQ(U8(DataConvert::Float2TextEx(2.0, 2, false)), "2");
}

// Numbers are written with ten decimals as printf's "%.10f" writes them, trailing zeros dropped:
// ties at the tenth decimal (exact binary fractions) included.
TEST(DataConvert, NumberTextsAreWhatPrintfWrites) {
    auto reference = [](double v) {
        wchar_t buf[512];
        // 512 characters are needed because 1e300 is written out with 301 digits before the point.
        std::swprintf(buf, 512, L"%.10f", v);
        std::wstring s = buf;
        while (s.back() == L'0') s.pop_back();
        // The zeros are dropped first, up to the point at the latest, since ten decimals are
        // always written: 100.0000000000 becomes 100. and then 100. The zeros before the point
        // stay.
        if (s.back() == L'.') s.pop_back();
        return s == L"-0" ? std::wstring(L"0") : s;
    };
    // The first three values have eleven decimals, the last a 5, and are exact in binary, so they
    // lie precisely halfway at the tenth place. There the expected digit is whatever swprintf
    // gives.
    std::vector<double> values = {0.00048828125, 3.00146484375, -7.00048828125,     1e300, -1e-300,
                                  2.675,         1e15 + 0.5,    987654321.123456789};
    std::uint64_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        // The fixed start value and the defined wrap-around of unsigned arithmetic give the same
        // numbers in each run, so a failure can be repeated.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 44 bits, which a double holds exactly, and ldexp only moves the binary
        // point by 0 to 59 places. This yields amounts from tiny fractions up to about 2 to the
        // power of 44.
        values.push_back(std::ldexp(static_cast<double>(x >> 20), -static_cast<int>(x % 60)));
        values.push_back(-static_cast<double>(x % 10000000) / 1000.0);
    }
    for (double v : values)
        EXPECT_EQ(DataConvert::Float2TextEx(v, -1, false).str(), reference(v)) << v;
}

// Rounding goes by the number as it reads, half away from zero, and moves no digit before the
// place it rounds at, whatever the size of the amount.
TEST(DataConvert, RoundingKeepsTheDigitsBeforeItsPlace) {
    struct Case {
        double value;
        int places;
        double rounded;
    } cases[] = {
        {2147483648.0, 2, 2147483648.0},
        {-2147483648.0, 2, -2147483648.0},
        {1e308, 2, 1e308},
        {123456789012.345, 2, 123456789012.35},
        {1.005, 2, 1.01},
        {0.125, 2, 0.13},
        {9.995, 2, 10.0},
        {-9.995, 2, -10.0},
        {0.5, 0, 1.0},
        {0.49999999999999994, 0, 0.0},
        {123.456, 1, 123.5},
        {7.0, 3, 7.0},
        {1e-20, 2, 0.0},
        {0.045, 1, 0.0},
    };
    // Scaling by 100 would make 1e308 infinite, and adding 0.5 to 0.49999999999999994 would round
    // up to 1. 1.005 is stored slightly below its decimal value but must still become 1.01. The
    // comparison is exact, without tolerance.
    for (const Case& c : cases)
        EXPECT_EQ(DataConvert::FloatRound2(c.value, c.places), c.rounded)
            << c.value << " at " << c.places;
}

TEST(DataConvert, RoundingAndEquality) {
    EXPECT_DOUBLE_EQ(DataConvert::FloatRound2(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(DataConvert::FloatRound2(-2.675, 2), -2.68);
    EXPECT_DOUBLE_EQ(DataConvert::FloatRound2(8.0004, 3), 8.0);
    // A negative number of places leaves the value unrounded.
    EXPECT_DOUBLE_EQ(DataConvert::FloatRound2(1.23456, -1), 1.23456);
    // With -1 a small tolerance applies: a difference of 0.0000005 counts as equal, one of 0.00001
    // does not. With two places, 1.004 matches 1.00 but 1.006 does not, as it rounds to 1.01.
    EXPECT_TRUE(DataConvert::FloatEqual(1.0, 1.0000005, -1));
    EXPECT_FALSE(DataConvert::FloatEqual(1.0, 1.00001, -1));
    EXPECT_TRUE(DataConvert::FloatEqual(1.004, 1.0, 2));
    EXPECT_FALSE(DataConvert::FloatEqual(1.006, 1.0, 2));
    // A null pointer counts as the empty text, and upper and lower case are told apart.
    EXPECT_TRUE(DataConvert::StringEqual(nullptr, L""));
    EXPECT_FALSE(DataConvert::StringEqual(L"a", L"A"));
}

TEST(StringToolkit, WordsAndSplits) {
    // The empty text has no words; otherwise there is one more than there are separators, so a
    // trailing comma adds an empty word.
    EXPECT_EQ(CStringToolkit::CountWord(L"", L','), 0);
    EXPECT_EQ(CStringToolkit::CountWord(L"a,,b", L','), 3);
    EXPECT_EQ(CStringToolkit::CountWord(L"a,", L','), 2);
    // Words are counted from 1. An empty word and a number past the end both read as the empty
    // text; only CountWord tells them apart.
    EXPECT_EQ(U8(CStringToolkit::ReadWord(L"a,,b", 3, L',')), "b");
    EXPECT_EQ(U8(CStringToolkit::ReadWord(L"a,,b", 2, L',')), "");
    EXPECT_EQ(U8(CStringToolkit::ReadWord(L"a,,b", 4, L',')), "");
    EXPECT_EQ(U8(CStringToolkit::DblToStr(12.5)), "12.5");
    // The sum is stored as slightly more than 0.3; rounding to ten decimals hides that.
    EXPECT_EQ(U8(CStringToolkit::DblToStr(0.1 + 0.2)), "0.3");
    EXPECT_EQ(U8(CStringToolkit::DblToStr(1e-7)), "0.0000001");
    CVxList<CStringW> parts;
    // The two underscores in a row produce an empty part between S1 and 5, so later parts keep
    // their positions.
    ZjFrondEx::commkit::CStringFunctor::Split(L"S1__5", L"_", parts);
    ASSERT_EQ(parts.GetCount(), 3);
    EXPECT_EQ(U8(parts[1]), "");
    CVxList<CStringW> none;
    ZjFrondEx::commkit::CStringFunctor::Split(L"", L"_", none);
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(KeyTables, BothWays) {
    using namespace ZjFrondEx::Enum;
    EXPECT_EQ(U8(eQuantityFieldType2Text(6)), "数量");
    EXPECT_EQ(U8(eQuantityFieldType2Text(8)), "含量");
    EXPECT_EQ(U8(eQuantityFieldType2Text(131)), "关联父级量");
    // A number without a name of its own is written as 字段 plus its digits and reads back the same
    // way, so unknown fields survive the round trip.
    EXPECT_EQ(U8(eQuantityFieldType2Text(999)), "字段999");
    for (int n : {2, 3, 5, 6, 7, 8, 48, 64, 68, 89, 90, 131, 132, 999})
        EXPECT_EQ(Text2eQuantityFieldType(eQuantityFieldType2Text(n)), n) << n;
    EXPECT_EQ(Text2eQuantityFieldType(L"字段6"), -1);  // 6 has its own name
    EXPECT_EQ(Text2eQuantityFieldType(L"nonsense"), -1);
    // Field 10 of one table and field 48 of the other have the same text, so a text must be read
    // back with the function of its own table.
    EXPECT_EQ(U8(eRcjFieldType2Text(10)), U8(eQuantityFieldType2Text(48)));
    EXPECT_EQ(Text2eRcjFieldType(L"拆分"), 10);
    for (int t : {1, 2, 3, 5, 516, 770, 4242})
        EXPECT_EQ(Text2eQuantityType(eQuantityType2Text(t)), t) << t;
    EXPECT_EQ(Text2eQuantityType(L"516"), 516);
    EXPECT_EQ(Text2ePrjSpeType(ePrjSpeType2Text(13)), 13);
    EXPECT_EQ(U8(ePrjSpeType2Text(13)), "人材机");
    // What an unknown text gives differs by table: 0 here and for project types, but -1 for
    // quantity fields and bill status. Callers have to test for the right one.
    EXPECT_EQ(Text2ePrjSpeType(L"未知"), 0);
    EXPECT_EQ(Text2ePrjSpeType(L""), 0);
    EXPECT_EQ(Text2eProjectType(L"清单预算"), 3);
    EXPECT_EQ(Text2eProjectType(L"4"), 4);
    EXPECT_EQ(Text2eProjectType(L"?"), 0);
    EXPECT_EQ(Text2EBillStatus(L"合同内"), 2);
    EXPECT_EQ(Text2EBillStatus(L""), -1);
    // 0 has a name in these two tables, so it is a real value there and cannot mean that nothing
    // was set. An unknown number such as 9 gives the empty text.
    EXPECT_EQ(U8(eOfferType2Text(0)), "甲供");
    EXPECT_EQ(U8(ePropType2Text(0)), "工程属性");
    EXPECT_EQ(U8(ePropType2Text(9)), "");
}
