// The host program's copy, paste and cover-paste steps, with the plug-in's observers attached.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/session_test.h"
#include "standin/tree_walk.h"
#include "tests/fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

// Plays short session scripts against one estimate and checks the returned status together with
// the printed text. Each test gets a fresh session over the loaded project; Script turns a string
// into the step stream, and out_ and err_ gather what the steps print.
const char* const kEstimate = R"({"id": "P1",
  "properties": {"地区插件": "Ulvaro版", "清单编码规则": "2"},
  "items": [
  {"id": "I1", "type": 2, "fields": {"编码": "01", "专业类型": "架空线路工程"}, "children": [
    {"id": "B1", "type": 3, "fields": {"编码": "01010101001", "完整编码": "01010101001001"}}]},
  {"id": "I2", "type": 2, "fields": {"编码": "02", "计取比例": 0.0,
                                     "专业类型": "配电站房工程"}}]})";

class VxhostPasteTest : public vxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate);
    }
};

TEST_F(VxhostPasteTest, PasteRepairsTheCopyAndUndoTakesItOut) {
    // Under I2 the copy's leading 01 becomes I2's 02, so 01010101001 turns into 02010101001. The
    // last step needs no second copy: the clipboard still holds B1 after the undo.
    EXPECT_EQ(Script("copy B1\n"
                     "paste I2\n"
                     "expect B1~1 编码 02010101001\n"
                     "expect B1~1 完整编码 02010101001001\n"
                     "undo\n"
                     "expect B1~1 detached\n"
                     "coverpaste I2\n"),
              0)
        << err_.str();
    EXPECT_NE(out_.str().find("clipboard: B1 (1 node)"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("B1~1  编码: 01010101001 → 02010101001"), std::string::npos);
    EXPECT_NE(out_.str().find("I2  编码: 02 → 01010101001"), std::string::npos) << out_.str();
}

TEST_F(VxhostPasteTest, PasteWithAnEmptyClipboardIsAMalformedStep) {
    // Nothing was copied in this session, so the first step already fails.
    EXPECT_EQ(Script("paste I1\n"), 2);
    EXPECT_NE(err_.str().find("the clipboard is empty"), std::string::npos) << err_.str();
}

// A regression estimate of the test data, run with its session.
class VxhostRegressionTest : public vxtest::HostTest {
protected:
    void TearDown() override {
        session_.reset();
        HostTest::TearDown();
    }
    int Run(const std::string& name) {
        const std::string base = std::string(VXPW_TEST_DATA_DIR "/regressions/") + name;
        std::ifstream json(base + ".json", std::ios::binary);
        std::ostringstream text;
        text << json.rdbuf();
        project_ = vxhost::LoadEstimate(text.str(), base + ".json").project;
        session_ = std::make_unique<vxhost::Session>(*project_, &createObject, out_, err_);
        std::ifstream script(base + ".session", std::ios::binary);
        return session_->RunScript(script, base + ".session");
    }
    host::HostProject* project_ = nullptr;
    std::ostringstream out_, err_;
    std::unique_ptr<vxhost::Session> session_;
};

// Past 999 bills of one code (rule "0": full codes of 12): the paste, the self-defined bill and
// the signing after a later command never write a full code longer than the rule, no two bills
// share one, and the user is told with the caption of the command.
TEST_F(VxhostRegressionTest, NoFullCodeBreaksTheRulePastNineHundredNinetyNineBills) {
    ASSERT_EQ(Run("c3-codes-past-999"), 0) << err_.str();
    std::set<std::string> seen;
    int bills = 0;
    host::WalkPreOrder(project_->itemRoot, [&](frond::parallel::IParallelNode* node) {
        if (node->GetType() != 3) return true;
        ++bills;
        std::string full = Text(node, 63);
        EXPECT_LE(full.size(), 12u) << full;
        if (!full.empty()) {
            EXPECT_TRUE(seen.insert(full).second) << full;
        }
        return true;
    });
    EXPECT_EQ(bills, 1002);
    EXPECT_EQ(Text(Node(L"B5~1"), 63), "");
    EXPECT_EQ(Text(Node(L"B5~1"), 3), "010101001");
    EXPECT_NE(out_.str().find("box 粘贴: 编码“010101001”"), std::string::npos) << out_.str();
}

}  // namespace
