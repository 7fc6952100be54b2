// The stand-in's storage of a node's fields: entries in the order they came, found by key, with
// their values and kinds.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "standin/field_list.h"

namespace {

using host::FieldList;
using ZjFrondEx::data::CObject;

std::string Listed(const FieldList& fields) {
    std::string out;
    for (const auto& [key, value] : fields)
        out += std::to_string(key) + "=" + std::to_string(value.ToDouble()) + ";";
    return out;
}

// Keys are multiples of ten, so 5 is never among them, and k + 0.5 is exact in a double, so the
// values can be compared with ==. Numbered(3) holds 0=0.5, 10=1.5 and 20=2.5.
FieldList Numbered(int count) {
    FieldList fields;
    for (int k = 0; k < count; ++k) fields.Add(k * 10, CObject(k + 0.5));
    return fields;
}

TEST(FieldList, KeepsEntriesInOrderThroughGrowthAndErasure) {
    for (int count : {1, 2, 3, 9, 17}) {
        SCOPED_TRACE(count);
        FieldList fields = Numbered(count);
        ASSERT_EQ(fields.size(), static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            ASSERT_NE(fields.Find(k * 10), nullptr);
            EXPECT_EQ(fields.Find(k * 10)->ToDouble(), k + 0.5);
        }
        EXPECT_EQ(fields.Find(5), nullptr);
        std::vector<std::pair<int, CObject>> expected = Numbered(count).ToVector();
        // The first entry goes, so the rest must keep their order without it; with count 1 the
        // list ends empty.
        fields.Erase(0);
        expected.erase(expected.begin());
        EXPECT_EQ(fields.ToVector(), expected);
        fields.Erase(5);  // no such key
        EXPECT_EQ(fields.size(), expected.size());
    }
}

TEST(FieldList, CopiesAreSeparateAndValuesKeepTheirKind) {
    FieldList fields;
    fields.reserve(3);
    fields.Add(1, CObject(L"二"));
    fields.Add(2, CObject(7));
    fields.Add(3, CObject(7.0));
    // From here a write through Find or an erasure in the copy must not show in fields, which is
    // read again below.
    FieldList copy = fields;
    *copy.Find(1) = CObject(L"改");
    copy.Erase(2);
    EXPECT_EQ(fields.Find(1)->ToString(), L"二");
    EXPECT_EQ(fields.Find(2)->GetKind(), CObject::Kind::Int);
    EXPECT_EQ(fields.Find(3)->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(copy.size(), 2u);
    FieldList moved = std::move(copy);
    EXPECT_EQ(moved.Find(1)->ToString(), L"改");
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from list is empty
    fields = moved;
    EXPECT_EQ(Listed(fields), Listed(moved));
}

}  // namespace
