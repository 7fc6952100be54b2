// The host program's steps that add items and modify project items through the host's own
// commands, with the plug-in's observers attached as the program attaches them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/session_test.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

using vxhost::Session;

// Runs scripts of add and modify steps against a small estimate and compares the resulting nodes,
// the printed change lines and the error text with what is expected. The fixture loads the
// estimate before each test. One test follows a script that succeeds and then undoes it
// completely; the other goes through steps that are refused. Script gives 2 for a step that cannot
// be run as written, but 0 when the host abandons a command, so the two kinds of refusal are told
// apart by result and by stream.
const char* const kEstimate = R"({"id": "P1",
  "properties": {"批次工程模式": "行业批次清单", "清单编码规则": "0"},
  "edition": {"plugin": "Velmar插件", "area": "Velmar版"},
  "items": [
    {"id": "A", "type": "项目划分", "fields": {"名称": "配电工程", "项目标志": 1}, "children": [
      {"id": "G", "type": "项目划分", "fields": {"名称": "拆除工程"}, "children": [
        {"id": "P", "type": "项目划分", "fields": {"名称": "站房"}, "children": [
          {"id": "B1", "type": "清单", "fields": {"编码": "010101001001", "完整编码": "010101001001"}}
        ]}]}]}],
  "schemes": [{"id": "S1", "type": "方案", "children": [{"id": "SI1", "type": "方案项",
                "fields": {"编码": "FX001"}}]}]})";

class VxhostAddStepsTest : public vxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate);
    }
};

// What is typed is not always what is kept: B2 asks for the code B1 already has and gets the next
// full code, 010101001002, and its 数量 of 3 ends as 0.
TEST_F(VxhostAddStepsTest, EachAddStepRunsTheHostCommandThatTheObserversHear) {
    std::string before = vxtest::SnapshotAll();
    ASSERT_EQ(Script("addself P B2 清单 编码 010101001001 数量:number 3\n"
                     "expect B2 完整编码 010101001002\n"
                     "expect B2 数量 0\n"
                     "addself B1 W1 消耗量 供货方 甲供\n"
                     "expect W1 卸车 1\n"
                     "addwast B1 W2 10 --via P X2 单位 t\n"
                     "expect W2 单位 元\n"
                     "expect X2 attached\n"
                     "addscheme SI1 W3 其他费用\n"
                     "expect W3 多算式 0=0\n"
                     "addscheme S1 SI2 514 编码 FX002\n"
                     "expect SI2 标记 补\n"
                     "additem P I1 --at 0 名称 新项\n"
                     "expect I1 线路类型 配电、开关站\n"
                     "modifyitem SI1 名称 接地\n"
                     "expect SI1 标记 补\n"),
              0)
        << err_.str() << out_.str();
    // P held B1 before the step, so --at 0 must put I1 in front of it rather than at the end.
    EXPECT_EQ(Node(L"P")->GetChild(0), Node(L"I1"));
    EXPECT_EQ(Node(L"X2")->GetParent(), Node(L"B1"));
    EXPECT_NE(out_.str().find("  B2  完整编码: (none) → 010101001002\n"), std::string::npos);
    // One undo for each of the seven editing steps; expect lines take none. The addwast step makes
    // both W2 and its proxy X2, yet counts once.
    for (int i = 0; i < 7; ++i) session_->RunLine("undo", 1);
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(VxhostAddStepsTest, StepsThatCannotRunSayWhy) {
    struct Case {
        const char* step;
        const char* error;  // at the step's line
    } cases[] = {
        {"addself P B1 清单", "s.txt:1: a node \"B1\" exists already\n"},
        {"addself P B2 木材", "s.txt:1: unknown node type \"木材\"\n"},
        {"addself Q B2 清单", "s.txt:1: no node \"Q\"\n"},
        {"addwast B1 W2 10 --via P W2", "s.txt:1: the item and its proxy need two ids\n"},
        {"addwast B1 W2 10 --via P", "s.txt:1: usage: --via <realParent> <proxyId>\n"},
        {"additem P I1 --at x", "s.txt:1: --at needs a whole number, not \"x\"\n"},
        {"additem P I1 --at 99999999999", "s.txt:1: --at 99999999999: out of range\n"},
        {"additem P I1 --at 2",
         "s.txt:1: --at 2: out of range (P has 1 children: a place goes from 0 to 1)\n"},
        {"additem P I1 --at -1",
         "s.txt:1: --at -1: out of range (P has 1 children: a place goes from 0 to 1)\n"},
        {"additem P I1 名称",
         "s.txt:1: each field key needs a value: <key> <value> [<key> "
         "<value>...]\n"},
    };
    for (const Case& c : cases) {
        // The buffer is emptied for each case because the whole error text is compared, not a part
        // of it.
        err_.str("");
        EXPECT_EQ(Script(std::string(c.step) + "\n"), 2) << c.step;
        EXPECT_EQ(err_.str(), c.error);
    }
    // A command the host abandons prints its message and the session goes on.
    out_.str("");
    // An abandoned command reports on the normal output, leaves the result at 0 and must leave no
    // W9 behind.
    EXPECT_EQ(Script("addscheme B1 W9 5\n"), 0);
    EXPECT_NE(out_.str().find("  failed: 方案下只能新增"), std::string::npos) << out_.str();
    EXPECT_EQ(host::HostModel::Get().FindNode(L"W9"), nullptr);
}

}  // namespace
