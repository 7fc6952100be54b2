// The host program and precision: the estimate file's precision settings and the session step
// that changes a precision through the host's precision command, which the plug-in's precision
// observer hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "standin/precision.h"
#include "standin/quantity_editor.h"
#include "tests/session_test.h"
#include "vxhost/complete.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

using vxhost::EstimateError;
using vxhost::LoadEstimate;

// Loads estimates with precision settings and drives the precision step, checking the stored
// settings, the rounded quantities and the messages for bad input. The first group of tests calls
// LoadEstimate directly and looks the settings up by project id. The second runs scripts in a
// session over a small estimate, where a step changes settings and quantities and undo is then
// compared with both. The session has to end before the base fixture is torn down.
class VxhostPrecisionTest : public vxtest::HostTest {};

TEST_F(VxhostPrecisionTest, EstimateGivesThePrecisionSettings) {
    LoadEstimate(R"({"id": "P1", "precision": {"default": 4, "updateAll": true,
        "places": {"消耗量": {"kg": 1, "": 3}, "3": {"m": 0}, "类型600": {"": 5}}}})",
                 "e.json");
    // Settings are found by project id, here the P1 of the text just loaded. The null check is an
    // ASSERT because the next lines dereference the pointer.
    host::PrecisionSettings* s = host::FindPrecisionSettings(L"P1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Default(), 4);
    EXPECT_TRUE(s->NeedUpdateAll());
    // A type may be given by name or by number: the key "3" comes back as 清单. An empty unit prints
    // as nothing after the slash, and it comes before kg although the text gives it second.
    EXPECT_EQ(vxtest::U8(host::DescribePrecision(Project())),
              "precision default=4 update-all=on 消耗量/=3 消耗量/kg=1 清单/m=0 类型600/=5\n");
    // Without the key a project still has settings: 2 places for everything, no request.
    LoadEstimate(R"({"id": "P2"})", "f.json");
    EXPECT_EQ(vxtest::U8(host::DescribePrecision(Project(L"P2"))),
              "precision default=2 update-all=off\n");
}

TEST_F(VxhostPrecisionTest, MalformedPrecisionSettingsNameTheirPlace) {
    // Columns count characters from 1 and point at the offending value, not its key. In the first
    // case the key "digits" fills columns 28 to 35, and its value 2 stands at 38. Chinese
    // characters count as one each, which is why the second case gives 45.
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
            // A load that succeeds reaches ADD_FAILURE, so a case cannot pass by raising nothing.
            LoadEstimate(c.text, "bad.json");
            ADD_FAILURE() << "no error";
        } catch (const EstimateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // A failed load leaves neither a project nor settings behind, even where the bad value
        // comes after a good one, as in the case with the repeated type.
        EXPECT_TRUE(Model().Projects().empty());
        EXPECT_EQ(host::FindPrecisionSettings(L"P1"), nullptr);
    }
}

// The consumption items W1 (kg, 0.333 per unit of B1's 2) and W2 (m), the precision kg 3.
const char* const kEstimate = R"({"id": "P1",
  "items": [
    {"id": "B1", "type": 3, "fields": {"计算式": "2", "数量": 2.0}, "children": [
      {"id": "W1", "type": 5, "fields": {"单位": "kg", "含量": "0.333", "关联父级量": "1",
                                         "计算式": "含量*父级量", "数量": 0.666}},
      {"id": "W2", "type": 5, "fields": {"单位": "m", "含量": "1.23456", "关联父级量": "0",
                                         "计算式": "含量", "数量": 1.23456}}
    ]}],
  "precision": {"places": {"消耗量": {"kg": 3}}}})";

class VxhostPrecisionSession : public vxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate);
    }
};

TEST_F(VxhostPrecisionSession, PrecisionStepRunsTheHostsCommandThatTheObserverHears) {
    const auto& observers = session_->Observers();
    EXPECT_NE(std::find(observers.begin(), observers.end(), "solvane.ui.PwPrecisionCmdNotify"),
              observers.end());
    EXPECT_EQ(Script("precision 消耗量 kg 1 消耗量 m 2\n"
                     "expect W1 数量 0.7\nexpect W2 数量 1.23\n"
                     "undo\nexpect W1 数量 0.666\nexpect W2 数量 1.23456\n"
                     "redo\nexpect W1 数量 0.7\nexpect W2 数量 1.23\n"),
              0)
        << err_.str() << out_.str();
    const std::string out = out_.str();
    for (const char* seen :
         {"[1] precision 消耗量 kg 1 消耗量 m 2\n  precision 消耗量 \"kg\": 3 → 1\n  precision "
          "消耗量 \"m\": (none) → 2\n  precision update-all: off → on\n  precision update-all: "
          "on → off\n  repaired by PwPrecisionCmdNotify:\n  W1  数量: 0.666 → 0.7\n  W2  数量: "
          "1.23456 → 1.23\n",
          "[4] undo\n  precision 消耗量 \"m\": 2 → (none)\n  precision 消耗量 \"kg\": 1 → 3\n"})
        EXPECT_NE(out.find(seen), std::string::npos) << seen << "\n" << out;
    EXPECT_EQ(host::FindPrecisionSettings(L"P1")->Decimals(L"消耗量", L"kg"), 1) << "redone";
}

TEST_F(VxhostPrecisionSession, WithoutTheRequestOnlyTheKindOneNodesAreUpdated) {
    // W2 is the telling node: its 1.23456 has five decimals, and it must keep them once its kind
    // is 0. W1's 0.666 already fits the three places set for kg.
    Node(L"W2")->SetKind(0);
    EXPECT_EQ(Script("precision 清单 \"\" 0 --no-update-all\nexpect W1 数量 0.666\n"
                     "expect W2 数量 1.23456\n"),
              0)
        << err_.str() << out_.str();
    EXPECT_FALSE(host::FindPrecisionSettings(L"P1")->NeedUpdateAll());
}

TEST_F(VxhostPrecisionSession, MalformedPrecisionStepsChangeNothing) {
    // Taken once, before the loop: each case is compared with the untouched state, so a change
    // made by an earlier case would show up in the later ones too.
    const std::string before = vxtest::SnapshotAll();
    const struct {
        const char* step;
        const char* error;
    } cases[] = {
        {"precision 消耗量 kg", "usage: precision <type> <unit> <places> [...] [--no-update-all]"},
        {"precision 消耗量 kg 1 清单",
         "usage: precision <type> <unit> <places> [...] [--no-update-all]"},
        {"precision 消耗 kg 1", "unknown quantity type \"消耗\""},
        {"precision 消耗量 kg 16", "decimal places go from 0 to 15, not \"16\""},
        {"precision 消耗量 kg 1x", "decimal places go from 0 to 15, not \"1x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        err_.str("");
        EXPECT_EQ(Script(std::string(c.step) + "\n"), 2);
        EXPECT_EQ(err_.str(), std::string("s.txt:1: ") + c.error + "\n");
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

TEST_F(VxhostPrecisionSession, TabCompletesQuantityTypesAndTheOption) {
    EXPECT_EQ(vxhost::Complete(*project_, "precision 消").candidates,
              std::vector<std::string>{"消耗量"});
    EXPECT_EQ(vxhost::Complete(*project_, "precision 消耗量 kg 1 --").candidates,
              std::vector<std::string>{"--no-update-all"});
    // A unit: those of the type's nodes and settings, and "" for its other units.
    EXPECT_EQ(vxhost::Complete(*project_, "precision 消耗量 ").candidates,
              (std::vector<std::string>{"\"\"", "kg", "m"}));
}

TEST_F(VxhostPrecisionSession, TheSessionKeepsTheQuantityEditorOpenOnItsProject) {
    ASSERT_NE(host::QuantityEditorServiceImpl().GetEditor(), nullptr);
    EXPECT_TRUE(host::QuantityEditorServiceImpl().GetEditor()->AcceptNode(Node(L"W1")));
    // Ending the session closes the editor. TearDown resets the pointer again, which does nothing
    // on an empty unique_ptr.
    session_.reset();
    EXPECT_EQ(host::QuantityEditorServiceImpl().GetEditor(), nullptr);
}

}  // namespace
