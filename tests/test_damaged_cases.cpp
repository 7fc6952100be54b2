// Damaged content, case by case: fields that hold no number where one is read, values of the
// wrong kind, dependent lists that hold their own node or an ancestor, proxies whose item is
// gone, sub-project ids the batch model does not know. Each command or observer given such
// content either works as it does on a missing field (which reads 0, 0.0 or "") or fails leaving
// the tree as it was; undo gives back the project as it was. Among them the sessions the random
// sessions of test_damaged_property.cpp found wrong, shrunk to their core.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/project_state.h"
#include "tests/session_case_test.h"

namespace {

using vxtest::CObject;

class DamagedCaseTest : public vxtest::SessionCaseTest {};

// The bill code observer signs every bill's full code after a command and gives back, on undo,
// the codes it changed. B1's full code is a number that is no number (NaN): it equals nothing,
// itself included, and must still count as unchanged by the command, so that undo gives it back.
TEST_F(DamagedCaseTest, UndoGivesBackAFullCodeThatIsNoNumber) {
    Load(R"({"id": "P1",
      "items": [{"id": "I1", "type": 2, "children": [
        {"id": "B1", "type": 3, "fields": {"编码": "010101000001"}}]}]})");
    Node("B1")->SetFieldValue(L"完整编码", CObject(std::numeric_limits<double>::quiet_NaN()));
    const vxtest::ProjectState before = vxtest::StateOfAll();
    Run("modifyitem I1 名称 新项目\n");
    ASSERT_NE(Changed(before), "");  // signed
    Run("undo\n");
    EXPECT_EQ(Changed(before), "");
    const CObject* code = Node("B1")->GetFieldValue(L"完整编码");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->GetKind(), CObject::Kind::Double);
    EXPECT_TRUE(std::isnan(code->ToDouble()));
}

}  // namespace
