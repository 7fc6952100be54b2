// The host program's paste into a batch project, with the plug-in's observers attached: the
// project-list selection step and the pasted bill's batch values.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "frame/object_creator.h"
#include "standin/project_list.h"
#include "tests/session_test.h"
#include "vxhost/estimate.h"
#include "vxhost/session.h"

namespace {

// Pastes copies of a bill into a batch project, with and without a sub-project selected in the
// project list, and checks where the amount goes. B1 holds 6, split as 2 and 4 both in its batch
// values and in the text of 子工程数量. The selection made by one step governs the pastes after it, so
// the order of the script lines matters.
const char* const kEstimate = R"({"id": "P1",
  "properties": {"批次工程模式": "行业批次清单"},
  "items": [{"id": "I1", "type": 2, "children": [
    {"id": "B1", "type": 3, "fields": {"数量": 6.0, "子工程数量": "S1:2;S2:4"}}]}],
  "batch": {"subProjects": [{"id": "SP1", "type": 770, "subId": "S1"},
                            {"id": "SP2", "type": 770, "subId": "S2"}],
            "values": {"B1": {"S1": {"数量": 2.0}, "S2": {"数量": 4.0}}}}})";

class VxhostBatchPasteTest : public vxtest::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        Load(kEstimate);
    }
};

TEST_F(VxhostBatchPasteTest, PastedBillTakesItsAmountInTheSelectedSubProject) {
    // With SP1 selected, the first copy gets the whole 6 in S1. A bare select clears the
    // selection, and the second copy keeps the split text. Two undos take back both pastes, newest
    // first, so B1~1 is detached only after the second.
    EXPECT_EQ(Script("select SP1\n"
                     "copy B1\n"
                     "paste I1\n"
                     "expect B1~1 @S1 数量 6\n"
                     "expect B1~1 子工程数量 \"\"\n"
                     "select\n"
                     "paste I1\n"
                     "expect B1~2 子工程数量 S1:2;S2:4\n"
                     "undo\n"
                     "undo\n"
                     "expect B1~1 detached\n"),
              0)
        << err_.str() << out_.str();
    // Undoing the pastes does not bring back the earlier selection of SP1.
    EXPECT_EQ(host::ProjectList::Get().Selected(), nullptr);
    for (const char* line :
         {"  project list: SP1 selected\n", "  project list: nothing selected\n",
          "  B1~1  [S1] 数量: (none) → 6\n", "  B1~1 enrolled in the batch model\n",
          "  B1~1 withdrawn from the batch model\n"})
        EXPECT_NE(out_.str().find(line), std::string::npos) << line << out_.str();
    // Nothing but S1 was written for the first copy, nothing at all for the second.
    EXPECT_EQ(out_.str().find("B1~1  [S2]"), std::string::npos) << out_.str();
    EXPECT_EQ(out_.str().find("B1~2  ["), std::string::npos) << out_.str();
}

TEST_F(VxhostBatchPasteTest, SelectOfAnUnknownNodeIsAMalformedStep) {
    // The result is 2, as for other malformed steps, and the message must name the id.
    EXPECT_EQ(Script("select X9\n"), 2);
    EXPECT_NE(err_.str().find("X9"), std::string::npos) << err_.str();
}

}  // namespace
