// Tab completion of the words that name what the project has: node type names after the add
// verbs, sub-project ids after bill and expect's "@", a bill's keys, the units of a quantity type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session_test.h"
#include "vxhost/complete.h"

namespace {

const char* const kEstimate = R"({"id": "P1", "items": [
  {"id": "I1", "type": 2, "children": [
    {"id": "B7", "type": 3, "fields": {"单位": "m", "数量": 150.0}, "children": [
      {"id": "W1", "type": 5, "fields": {"单位": "kg", "含量": "2"}},
      {"id": "W2", "type": 5, "fields": {"单位": "t", "含量": "3"}},
      {"id": "W3", "type": 5, "fields": {"单位": "kg"}}]}]}],
 "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"},
                           {"id": "SP2", "type": 770, "subId": "S2"},
                           {"id": "SP3", "type": 770, "subId": "T9"}]},
 "precision": {"places": {"消耗量": {"m3": 3}, "清单": {"km": 1}}}})";

class VxhostCompleteTest : public vxtest::SessionTest {};

TEST_F(VxhostCompleteTest, OffersWhatTheProjectHasAtEachPlace) {
    Load(kEstimate);
    struct Case {
        const char* before;
        std::vector<std::string> candidates;
    };
    using V = std::vector<std::string>;
    for (const Case& c : std::vector<Case>{
             // The node types each add verb takes, by name and number.
             {"addwast B7 W9 ", V{"10", "5", "其他费用", "消耗量"}},
             {"addwast B7 W9 消", V{"消耗量"}},
             {"addself I1 B9 ", V{"3", "4", "5", "定额", "消耗量", "清单"}},
             {"addscheme S1 SI9 5", V{"5", "514"}},
             {"addself I1 ", V{}},  // the new id names no node yet
             {"addwast B7 W9 5 --v", V{"--via"}},
             // Sub-project ids, also after the commas of a list, and after expect's "@".
             {"bill B7 ", V{"S1", "S2", "T9"}},
             {"bill B7 S", V{"S1", "S2"}},
             {"bill B7 S1,", V{"S1,S1", "S1,S2", "S1,T9"}},
             {"bill B7 S1,T", V{"S1,T9"}},
             {"expect B7 @", V{"@S1", "@S2", "@T9"}},
             {"expect B7 @T", V{"@T9"}},
             // The keys the bill command takes, then its option.
             {"bill B7 S1 ", V{"单位", "计算式"}},
             {"bill B7 S1 计算式 5 ", V{"--keep-formula"}},
             // The units of the quantity type: its nodes' and the settings', and "" for others.
             {"precision 消耗量 ", V{"\"\"", "kg", "m3", "t"}},
             {"precision 消耗量 k", V{"kg"}},
             {"precision 清单 ", V{"\"\"", "km", "m"}},
             {"precision 消耗量 kg 3 清单 ", V{"\"\"", "km", "m"}},
             {"precision 没有 ", V{}},  // no such quantity type
         }) {
        vxhost::Completion got = vxhost::Complete(*project_, c.before);
        EXPECT_EQ(got.candidates, c.candidates) << c.before;
    }
}

// Without a batch model there are no sub-projects to offer.
TEST_F(VxhostCompleteTest, NoSubProjectsOutsideABatchProject) {
    Load(R"({"id": "P1", "items": [{"id": "B7", "type": 3}]})");
    EXPECT_EQ(vxhost::Complete(*project_, "bill B7 ").candidates, std::vector<std::string>{});
    EXPECT_EQ(vxhost::Complete(*project_, "expect B7 @").candidates, std::vector<std::string>{});
}

}  // namespace
