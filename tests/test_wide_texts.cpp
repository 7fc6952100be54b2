// Texts outside the basic plane: one wchar_t a character where wchar_t has 32 bits (Linux), a
// surrogate pair where it has 16 (Windows). The same UTF-8, the same texts and the same scheme
// hashes on both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/pw_toolkits.h"
#include "frond/node.h"
#include "standin/model.h"
#include "standin/utf8.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/estimate_fast.h"

namespace {

using ZjFrondEx::data::CObject;

struct WideCase {
    const char* utf8;
    std::wstring wide;
    size_t characters;  // code points
};

const std::vector<WideCase>& Cases() {
    static const std::vector<WideCase> cases = {
        {"\xF0\xA0\x80\x80\xF0\x9F\x98\x80"
         "A",
         L"\U00020000\U0001F600A", 3},
        {"\xE4\xB8\x99\xF0\xA0\xAE\xB7", L"\u4E19\U00020BB7", 2},
        {"\xF0\x9F\x98\x80", L"\U0001F600", 1},
        {"a\xF0\x9F\x98\x80"
         "b\xF4\x8F\xBF\xBF"
         "c",
         L"a\U0001F600b\U0010FFFFc", 5},
        {"\xF0\x90\x80\x80\xE4\xB8\xAD", L"\U00010000\u4E2D", 2},
    };
    return cases;
}

TEST(WideTexts, UtfEightAndWideTextsConvertBothWays) {
    for (const WideCase& c : Cases()) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(FromUtf8(c.utf8), c.wide);
        EXPECT_EQ(ToUtf8(c.wide), c.utf8);
        std::string bytes;
        ForEachUtf8Byte(c.wide, [&bytes](unsigned char b) { bytes += static_cast<char>(b); });
        EXPECT_EQ(bytes, c.utf8);
        // Units: one a character, or two for each one outside the basic plane on UTF-16.
        size_t outside = 0;
        for (const char* p = c.utf8; *p; ++p)
            if ((static_cast<unsigned char>(*p) & 0xF8) == 0xF0) ++outside;
        EXPECT_EQ(c.wide.size(), c.characters + (kWideIsUtf16 ? outside : 0));
    }
}

// A lone surrogate is written as the unit it is; a code point beyond U+10FFFF, which UTF-16
// cannot hold, reads as U+FFFD there and stays one unit elsewhere.
TEST(WideTexts, LoneSurrogatesAndCodePointsBeyondUnicodeStayOneUnit) {
    EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD83D))), "\xED\xA0\xBD");
    const std::wstring beyond = FromUtf8("\xF7\xBF\xBF\xBF");
    ASSERT_EQ(beyond.size(), 1u);
    if (kWideIsUtf16) {
        EXPECT_EQ(beyond, L"\uFFFD");
    }
}

class WideTextLoadTest : public vxtest::HostTest {};

// Both estimate readers keep the names whole.
TEST_F(WideTextLoadTest, BothReadersKeepTextsOutsideTheBasicPlane) {
    for (const WideCase& c : Cases()) {
        SCOPED_TRACE(c.utf8);
        const std::string text = std::string(R"({"version": 1, "id": "P1", "items": [)") +
                                 R"({"id": "I1", "type": 2, "fields": {"名称": ")" + c.utf8 +
                                 R"("}}]})";
        for (bool fast : {true, false}) {
            TearDown();
            SetUp();
            if (fast) {
                vxhost::LoadSummary loaded;
                ASSERT_TRUE(vxhost::TryLoadEstimateFast(text, loaded));
            } else {
                vxhost::LoadEstimatePrecise(text, "e.json");
            }
            auto* node = host::HostModel::Get().FindNode(L"I1");
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(std::wstring(node->GetFieldValue(L"名称")->ToString().str()), c.wide)
                << (fast ? "fast" : "precise");
        }
    }
}

// The hash as Linux has always given it, on every system.
TEST_F(WideTextLoadTest, SchemeHashOfTextsOutsideTheBasicPlaneIsTheSameEverywhere) {
    host::HostNode* scheme =
        Add(Project().schemeRoot, 512, L"S1", {{L"名称", CObject(L"方案\U0001F600")}});
    Add(scheme, 514, L"SI1",
        {{L"编码", CObject(L"\U00020000\U0001F600A")}, {L"名称", CObject(L"\u4E19\U00020BB7")}});
    EXPECT_EQ(CVxPwModelToolkit::GetSchemeHashVal(scheme, false), -1711432688);
}

}  // namespace
