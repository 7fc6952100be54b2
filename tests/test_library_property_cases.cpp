// Sessions the random sessions of test_library_property.cpp once found wrong, shrunk to their
// core: each runs on a small estimate with every observer attached and states what undo (or the
// step itself) must leave.
#include <gtest/gtest.h>

#include <string>

#include "tests/project_state.h"
#include "tests/session_case_test.h"

namespace {

using PropertyCaseTest = vxtest::SessionCaseTest;

// The other-schemes node lists W1, flagged for removal, and W2. Deleting a resource of the norm
// item lets the scheme observer remove W1 from it; the delete command's undo gives the node its
// whole list back, and the observer's own undo must not put W1 back a second time.
TEST_F(PropertyCaseTest, UndoingADeleteGivesTheOtherSchemesNodeEachEntryOnce) {
    Load(R"({"id": "P1", "properties": {"启用修订": "1"},
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [
          {"id": "W1", "type": 5, "fields": {"含量": "1", "数量": 2.0, "删除标志": "1"}},
          {"id": "W2", "type": 5, "fields": {"含量": "1", "数量": 2.0}},
          {"id": "N1", "type": 4, "children": [{"id": "N1R1", "type": 7}]}]}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W1"}, {"ref": "W2"}]}]})");
    const vxtest::ProjectState before = vxtest::StateOfAll();
    Run("delete N1R1\n"
        "expect N1R1 detached\n");
    EXPECT_EQ(project_->schemeRoot->GetChild(0)->GetChildCount(), 1);  // W1 removed
    Run("undo\n");
    EXPECT_EQ(Changed(before), "");
}

// Copying is no edit: in the Velmar edition the observer that signs supplementary scheme items
// must not hear it, since nothing could take the sign back.
TEST_F(PropertyCaseTest, CopyingASchemeItemLeavesItsMarkAlone) {
    Load(R"({"id": "P1", "edition": {"plugin": "Velmar插件"},
      "schemes": [{"id": "S1", "type": 512, "children": [
        {"id": "SI1", "type": 514, "fields": {"编码": "FX01"}}]}]})");
    const vxtest::ProjectState before = vxtest::StateOfAll();
    Run("copy SI1\n"
        "expect SI1 标记 \"\"\n");
    EXPECT_EQ(Changed(before), "");
}

// The other-schemes node lists W1 by a reference entry. Its copy, pasted below W1 or its item
// W2 or covering either, would list W1 below itself, and every walk of the tree would go on for
// ever: each is refused and leaves the project as it was.
TEST_F(PropertyCaseTest, APasteThatWouldListANodeBelowItselfIsRefused) {
    Load(R"({"id": "P1",
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "children": [{"id": "W1", "type": 5, "fields": {"含量": "1"},
          "children": [{"id": "W2", "type": 5, "fields": {"含量": "1"}}]}]}]}],
      "schemes": [{"id": "O1", "type": 515, "children": [{"ref": "W1"}]}]})");
    const vxtest::ProjectState before = vxtest::StateOfAll();
    for (const char* step : {"paste W1\n", "paste W2\n", "coverpaste W1\n", "coverpaste W2\n"}) {
        SCOPED_TRACE(step);
        out_.str("");
        Run(std::string("copy O1\n") + step);
        EXPECT_NE(out_.str().find("failed: 粘贴会使节点列在它自己的下级"), std::string::npos)
            << out_.str();
        EXPECT_EQ(Changed(before), "");
    }
}

// A settlement project: B1 is a locked settlement bill with a consumption item, B2 one that is
// unlocked, B3 a bill of no settlement kind. A command that itself writes B2's or B3's unlock field
// ("解锁重算") and leaves the bill locked gets the bill unlocked by the settlement observer; undo
// must give the field back as the command found it, not as the observer did (its undo comes after
// the command's).
TEST_F(PropertyCaseTest, UndoGivesBackTheUnlockFieldAsTheCommandFoundIt) {
    const char* estimate = R"({"id": "P1", "properties": {"工程阶段": "竣工结算"},
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "fields": {"项目特征": "a", "固定综合单价": 1, "清单状态": "合同内",
                                           "解锁重算": 0},
         "children": [{"id": "W1", "type": 5, "fields": {"含量": "1"}}]},
        {"id": "B2", "type": 3, "fields": {"项目特征": "b", "固定综合单价": 1, "清单状态": "合同内",
                                           "解锁重算": 1}},
        {"id": "B3", "type": 3, "fields": {"项目特征": "c"}}]}]})";
    const char* const cases[] = {
        "set B2 解锁重算:flag 0\n",  // locks the bill: the observer unlocks it at once
        "copy B1\ncoverpaste B3\n",  // B3 takes B1's fields, its unlock field among them
        "copy B1\ncoverpaste B2\n",
        // I1 covers B1, which stays locked but loses W1: unlocked; undone, redone (the cover
        // brings the unlock back itself) and undone again.
        "copy I1\ncoverpaste B1\nundo\nredo\n",
    };
    for (const char* steps : cases) {
        SCOPED_TRACE(steps);
        TearDown();
        SetUp();
        Load(estimate);
        const vxtest::ProjectState before = vxtest::StateOfAll();
        Run(steps);
        Run("undo\n");
        EXPECT_EQ(Changed(before), "");
    }
}

}  // namespace
