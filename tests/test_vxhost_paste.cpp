// The host program's copy, paste and cover-paste steps, with the plug-in's observers attached.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/session_test.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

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
    EXPECT_EQ(Script("paste I1\n"), 2);
    EXPECT_NE(err_.str().find("the clipboard is empty"), std::string::npos) << err_.str();
}

}  // namespace
