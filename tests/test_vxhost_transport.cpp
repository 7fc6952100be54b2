// The host program's line parameters and its transport step: estimate tables, the command form
// with undo, the direct form.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "standin/line_params.h"
#include "tests/session_test.h"
#include "vxhost/complete.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

using vxhost::EstimateError;
using vxhost::LoadEstimate;
using ZjFrondEx::data::CObject;

// Checks how an estimate's line parameters are loaded and how the transport step uses them.
// Loading puts the rows into one table per line type, or refuses the estimate with an error that
// names the place. The step picks a row by the node's 线路类型 and 运输类别, then writes the row's 损耗率 and
// 包装系数 to the node, either as a command that undo can reverse or directly. The tests go through a
// Session and compare its printed changes with the fields.
const char* const kEstimate = R"({"id": "P1",
  "items": [{"id": "I1", "type": 2, "fields": {"线路类型": "架空线路", "专业类型": "架空线路工程"},
    "children": [{"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [
      {"id": "W1", "type": 5, "fields": {"含量": "1", "运输类别": "钢材", "线路类型": "架空线路"}}
    ]}]}],
  "lineParams": {
    "架空线路": [{"运输类型": "钢材", "材料类型": "角钢", "损耗率": "架空线路*0.5+运距*0.1",
                  "包装系数": 1.05},
                 {"运输类型": "木材", "人力运输": 3}],
    "电缆线路": []
  },
  "properties": {"运距": "10"}})";

class VxhostTransportTest : public vxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate, nullptr);
    }
};

// Answers the message of a refused estimate, or "no error" when it loads, so a wrong acceptance
// shows as a plain text mismatch. Exceptions of another type pass through and fail the test.
std::string LoadError(const std::string& text) {
    try {
        LoadEstimate(text, "e.json");
    } catch (const EstimateError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST_F(VxhostTransportTest, EstimateTablesHoldTheirRowsInOrderWithTheirKinds) {
    host::LineParamModel& lines = host::LineParams(*project_);
    // The empty list for 电缆线路 makes a table as well. Tables are numbered by the place of their
    // line type, counting from 未知 as 0: 架空线路 is 1 and 电缆线路 is 2.
    ASSERT_EQ(lines.Tables().size(), 2u);
    host::LineParamTable& overhead = lines.Table(1);
    ASSERT_EQ(overhead.GetRowCount(), 2);
    EXPECT_EQ(vxtest::U8(overhead.Row(0).GetCellValue(L"损耗率")->ToString()),
              "架空线路*0.5+运距*0.1");
    EXPECT_EQ(overhead.Row(0).GetCellValue(L"包装系数")->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(overhead.Row(1).GetCellValue(L"人力运输")->GetKind(), CObject::Kind::Int);
    // The second row names two columns, 运输类型 and 人力运输, and gets two cells; columns that are left
    // out get none.
    EXPECT_EQ(overhead.Row(1).Cells().size(), 1u + 1u);
    EXPECT_EQ(lines.Table(2).GetRowCount(), 0);
}

TEST_F(VxhostTransportTest, MalformedLineParametersAreRefusedWithTheirPlace) {
    const struct {
        const char* lineParams;
        const char* error;
    } cases[] = {
        {R"([])", "e.json:1:28: lineParams: expected an object of line types"},
        {R"(3)", "e.json:1:28: lineParams: expected an object of line types"},
        {R"({"架空": []})",
         "e.json:1:35: lineParams.架空: unknown line type; the line types are 未知, 架空线路, "
         "电缆线路, 水超运, 10kV架空线路, 400V及以下架空线路, 架空线路甲供, 电缆线路甲供, "
         "10kV架空线路甲供, 400V及以下架空线路甲供, 架空线路乙供, 电缆线路乙供, 10kV架空线路乙供, "
         "400V及以下架空线路乙供"},
        {R"({"架空线路": {}})", "e.json:1:37: lineParams.架空线路: expected a list of rows"},
        {R"({"架空线路": [], "架空线路": []})", "e.json:1:49: lineParams.架空线路: repeated key"},
        {R"({"架空线路": [1]})",
         "e.json:1:38: lineParams.架空线路[0]: expected a row (an object of columns)"},
        {R"({"架空线路": [{"运输类别": "钢材"}]})",
         "e.json:1:47: lineParams.架空线路[0].运输类别: unknown column; a row has the columns "
         "运输类型, 材料类型, 损耗率, 包装系数, 人力运输, 汽车运输, 船舶运输, 拖拉机运输, "
         "往复式索道运输, 循环式索道运输, 人力运输ShowName, 汽车运输ShowName, 船舶运输ShowName, "
         "人力运输计取, 汽车运输计取, 船舶运输计取, 包装系数计取, 损耗率计取, 汽车装卸计取, "
         "船舶装卸计取, 拖拉机运输计取, 拖拉机装卸计取, 往复式索道运输计取, 往复式索道装卸计取, "
         "循环式索道运输计取, 循环式索道装卸计取"},
        {R"({"架空线路": [{"损耗率": true}]})",
         "e.json:1:46: lineParams.架空线路[0].损耗率: expected a text or a number"},
        {R"({"架空线路": [{"损耗率": ["1"]}]})",
         "e.json:1:46: lineParams.架空线路[0].损耗率: expected a text or a number"},
        {R"({"架空线路": [{"损耗率": "1", "损耗率": "2"}]})",
         "e.json:1:58: lineParams.架空线路[0].损耗率: repeated key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lineParams);
        // The text before the parameters is 27 characters long, so their value starts at column
        // 28. Columns count characters, not bytes: in the 架空 case the list after the key is at 35.
        // For a repeated key the place is that of the second value.
        const std::string text = std::string(R"({"id": "P2", "lineParams": )") + c.lineParams + "}";
        EXPECT_EQ(LoadError(text), c.error);
        // A refused estimate must leave no project behind in the model, which also lets the cases
        // share the id P2.
        EXPECT_EQ(Model().FindProject(L"P2"), nullptr);
    }
}

TEST_F(VxhostTransportTest, TheTransportStepIsUndoableInTheCommandForm) {
    // W1 matches the 钢材 row. With 运距 at 10, its 损耗率 formula gives 1*0.5 + 10*0.1 = 1.5, while 包装系数
    // is the plain number 1.05.
    EXPECT_EQ(Step("transport W1"),
              "  W1  损耗率: (none) → 1.5\n"
              "  W1  包装系数: (none) → 1.05\n");
    EXPECT_EQ(Step("undo"),
              "  W1  包装系数: 1.05 → (none)\n"
              "  W1  损耗率: 1.5 → (none)\n");
    EXPECT_EQ(Step("redo"),
              "  W1  损耗率: (none) → 1.5\n"
              "  W1  包装系数: (none) → 1.05\n");
    EXPECT_EQ(Text(Node(L"W1"), 86), "1.05");
}

TEST_F(VxhostTransportTest, TheDirectFormWritesAtOnceAndKeepsNothingForUndo) {
    EXPECT_EQ(Step("transport W1 --direct"),
              "  W1  损耗率: (none) → 1.5\n"
              "  W1  包装系数: (none) → 1.05\n"
              "  (written directly: not kept for undo)\n");
    // The direct write has changed the node, yet undo finds no step to take back.
    EXPECT_EQ(Step("undo"), "  nothing to undo\n");
    EXPECT_EQ(Text(Node(L"W1"), 35), "1.5");
    // No row has 铝材 as its 运输类型, so the step empties 运输类别 and leaves the two factors written
    // earlier alone. This value is set on the node itself, outside the undo list, so the undo
    // below reverses the transport step and brings 铝材 back.
    Node(L"W1")->SetFieldValue(vxtest::Key(39), CObject(L"铝材"));
    EXPECT_EQ(Step("transport W1"), "  W1  运输类别: 铝材 → \"\"\n");
    EXPECT_EQ(Step("undo"), "  W1  运输类别: \"\" → 铝材\n");
}

TEST_F(VxhostTransportTest, TheStepNamesOneNodeAndCompletesItsOption) {
    // In turn: an option without a node, two nodes, and an id that names no node.
    for (const char* bad : {"transport --direct", "transport W1 B1", "transport W9"})
        EXPECT_THROW(Step(bad), vxhost::SessionError) << bad;
    EXPECT_EQ(vxhost::Complete(*project_, "transport W1 --d").candidates,
              std::vector<std::string>{"--direct"});
    EXPECT_EQ(vxhost::Complete(*project_, "transport W").candidates,
              std::vector<std::string>{"W1"});
}
