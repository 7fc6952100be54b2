// The host program and precision: the estimate file's precision settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/precision.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"

namespace {

using vxhost::EstimateError;
using vxhost::LoadEstimate;

class VxhostPrecisionTest : public vxtest::HostTest {};

TEST_F(VxhostPrecisionTest, EstimateGivesThePrecisionSettings) {
    LoadEstimate(R"({"id": "P1", "precision": {"default": 4, "updateAll": true,
        "places": {"消耗量": {"kg": 1, "": 3}, "3": {"m": 0}, "类型600": {"": 5}}}})",
                 "e.json");
    host::PrecisionSettings* s = host::FindPrecisionSettings(L"P1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Default(), 4);
    EXPECT_TRUE(s->NeedUpdateAll());
    EXPECT_EQ(vxtest::U8(host::DescribePrecision(Project())),
              "precision default=4 update-all=on 消耗量/=3 消耗量/kg=1 清单/m=0 类型600/=5\n");
    // Without the key a project still has settings: 2 places for everything, no request.
    LoadEstimate(R"({"id": "P2"})", "f.json");
    EXPECT_EQ(vxtest::U8(host::DescribePrecision(Project(L"P2"))),
              "precision default=2 update-all=off\n");
}

TEST_F(VxhostPrecisionTest, MalformedPrecisionSettingsNameTheirPlace) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"id": "P1", "precision": {"digits": 2}})",
         "bad.json:1:38: precision.digits: unknown key; the precision settings have the keys "
         "default, updateAll, places"},
        {R"({"id": "P1", "precision": {"places": {"消耗": {"kg": 2}}}})",
         "bad.json:1:45: precision.places.消耗: unknown quantity type \"消耗\""},
        {R"({"id": "P1", "precision": {"places": {"消耗量": {"kg": 16}}}})",
         "bad.json:1:53: precision.places.消耗量.kg: decimal places go from 0 to 15"},
        {R"({"id": "P1", "precision": {"places": {"消耗量": {"kg": 1.5}}}})",
         "bad.json:1:53: precision.places.消耗量.kg: expected a number of decimal places (0 to "
         "15)"},
        {R"({"id": "P1", "precision": {"default": -1}})",
         "bad.json:1:39: precision.default: decimal places go from 0 to 15"},
        {R"({"id": "P1", "precision": {"updateAll": 1}})",
         "bad.json:1:41: precision.updateAll: expected true or false"},
        {R"({"id": "P1", "precision": {"places": {"消耗量": 2}}})",
         "bad.json:1:46: precision.places.消耗量: expected an object of units"},
        {R"({"id": "P1", "precision": {"places": {"消耗量": {"kg": 1}, "5": {"kg": 2}}}})",
         "bad.json:1:69: precision.places.5.kg: repeated quantity type and unit"},
        {R"({"id": "P1", "precision": [1]})", "bad.json:1:27: precision: expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            LoadEstimate(c.text, "bad.json");
            ADD_FAILURE() << "no error";
        } catch (const EstimateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(Model().Projects().empty());
        EXPECT_EQ(host::FindPrecisionSettings(L"P1"), nullptr);
    }
}

}  // namespace
