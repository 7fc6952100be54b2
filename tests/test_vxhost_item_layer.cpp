// The host program's project-item modify step on the bills of an industry-batch bill project:
// the item layer observer's batch values and the bill code observer's signing, as the program
// attaches them.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "tests/session_test.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

// Sets a bill's sub-project quantities through the session's modifyitem step and follows the
// result into the batch model and the bills' full codes, then back and forth with undo and redo.
// SetUp loads the estimate and opens a session with createObject; the test compares the printed
// lines and snapshots of the whole state. B1 starts with a value in S1, while B2 and B3 have none.
const char* const kEstimate = R"({"id": "P1",
  "properties": {"批次工程模式": "行业批次清单"},
  "items": [{"id": "I1", "type": 2, "children": [
    {"id": "B1", "type": 3, "fields": {"编码": "010101001001"}},
    {"id": "B2", "type": 3, "fields": {"编码": "010101001002"}},
    {"id": "B3", "type": 3, "fields": {"编码": "010101001003"}}]}],
  "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"},
                            {"id": "SP2", "type": 770, "subId": "S2"}],
            "values": {"B1": {"S1": {"数量": 5.0}}}}})";

class VxhostItemLayerTest : public vxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate);
    }
};

}  // namespace

TEST_F(VxhostItemLayerTest, QuantitiesGoIntoTheBatchModelAndTheBillsAreSignedPerSubProject) {
    std::string before = vxtest::SnapshotAll();
    session_->SetVerbose(true);
    EXPECT_EQ(Step("modifyitem B2 子工程数量 S2_7,S1"),
              "  B2  子工程数量: (none) → S2_7,S1\n"
              "  repaired by ModifyItemLayerCmd:\n"
              "  B2  [S2] 数量: (none) → 7\n"
              "  repaired by PwSignBillCode:\n"
              "  B1  完整编码: (none) → 010101001001\n"
              "  B2  完整编码: (none) → 010101001001\n"
              "  view: execute forwarded, display refreshed\n");
    std::string after = vxtest::SnapshotAll();
    EXPECT_EQ(Step("undo"),
              "  B2  子工程数量: S2_7,S1 → (none)\n"
              "  repaired by ModifyItemLayerCmd:\n"
              "  B2  [S2] 数量: 7 → (none)\n"
              "  repaired by PwSignBillCode:\n"
              "  B2  完整编码: 010101001001 → (none)\n"
              "  B1  完整编码: 010101001001 → (none)\n"
              "  view: undo forwarded, display refreshed\n");
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    Step("redo");
    EXPECT_EQ(vxtest::SnapshotAll(), after);
    EXPECT_EQ(err_.str(), "");
}
