// The host's project-content command and its action context.
#include <gtest/gtest.h>

#include <string>

#include "domain/action.h"
#include "standin/action_execute.h"
#include "domain/prj_content_cmd.h"
#include "standin/prj_content_entry.h"
#include "tests/fixture.h"
#include "standin/field_reads.h"
#include "standin/model.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

class PrjContentTest : public vxtest::HostTest {};

// An entry is found by its whole name, so 基础基 does not match 基础, while a bare name without "="
// does. Empty parts stay where they are, and a closing ";" is used as the separator instead of
// being doubled.
TEST(PrjContentEntry, SetsOrAppendsOneEntryAndKeepsTheRest) {
    struct Case {
        const wchar_t* list;
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"", L"基础", L"5", L"基础=5"},
        {L"基础=1;杆塔=3", L"基础", L"5", L"基础=5;杆塔=3"},
        {L"基础=1;杆塔=3", L"杆塔", L"0", L"基础=1;杆塔=0"},
        {L"基础=1", L"杆塔", L"2.5", L"基础=1;杆塔=2.5"},
        {L"基础=1;", L"杆塔", L"2", L"基础=1;杆塔=2"},
        {L"基础=1;;杆塔=3", L"杆塔", L"4", L"基础=1;;杆塔=4"},
        {L"基础基=1", L"基础", L"2", L"基础基=1;基础=2"},
        {L"基础", L"基础", L"2", L"基础=2"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(k.list)));
        EXPECT_EQ(host::SetPrjContentEntry(k.list, k.name, k.value), k.expected);
    }
}

// One node starts with a list and the other without the field, so undo has to restore a text in
// the first and remove the field from the second.
TEST_F(PrjContentTest, WritesTheAmountAndUndoesExactly) {
    HostNode* bill = Add(Project().itemRoot, 3, L"B", {{L"工程内容量", CObject(L"基础=1;杆塔=3")}});
    HostNode* fresh = Add(Project().itemRoot, 3, L"B2");
    std::string before = vxtest::Snapshot(Project().itemRoot);
    host::HostCommandManager manager;

    // The pointer is still used after Execute, which works because the manager keeps the command
    // for its undo.
    auto* command = new common::cmd::CModifyPrjContentCmd(bill, L"工程内容量", L"基础", 2.25);
    EXPECT_EQ(command->GetCommandId(), L"common.cmd.ModifyPrjContentCmd");
    ASSERT_TRUE(manager.Execute(command));
    EXPECT_EQ(Text(bill, L"工程内容量"), "基础=2.25;杆塔=3");
    const host::Call* call = Model().LastCall(L"CModifyPrjContentCmd");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<std::wstring>{L"工程内容量", L"基础", L"2.25"}));
    EXPECT_EQ(call->nodes, (std::vector<IParallelNode*>{bill}));
    // The revise event is a second interface of the command, reached by a cast across its bases
    // that gives null if the command does not have it.
    auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(command);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetReviseType(), 2);
    ASSERT_NE(event->GetDealNodeList(), nullptr);
    EXPECT_EQ(event->GetDealNodeList()->GetAt(0), bill);

    // An amount of 0 is written as an entry like any other and does not delete it.
    ASSERT_TRUE(
        manager.Execute(new common::cmd::CModifyPrjContentCmd(fresh, L"工程内容量", L"杆塔", 0)));
    EXPECT_EQ(Text(fresh, L"工程内容量"), "杆塔=0");

    ASSERT_TRUE(manager.UndoLast());
    ASSERT_TRUE(manager.UndoLast());
    EXPECT_EQ(vxtest::Snapshot(Project().itemRoot), before);
    EXPECT_FALSE(host::HasField(fresh, L"工程内容量"));
}

TEST_F(PrjContentTest, ActionAnswersItsSelectionProjectAndValues) {
    HostNode* a = Add(Project().itemRoot, 3, L"A");
    HostNode* b = Add(Project().itemRoot, 3, L"B");
    HostNode* loose = Model().NewNode(5, L"L");
    host::HostActionExecute action(L"P1");
    // Selected in the order L, B, A. Asked with true, the action answers in tree order with the
    // node outside the tree last (ABL); with false it keeps the order of selection.
    action.Select(loose);
    action.Select(b);
    action.Select(a);
    action.SetValue(L"专业类型", L"电缆线路工程");

    auto ids = [](CVxList<IParallelNode*>* nodes) {
        std::string out;
        for (IParallelNode* n : *nodes) out += vxtest::U8(host::NodeName(n));
        return out;
    };
    EXPECT_EQ(ids(action.GetSelectNodes(true)), "ABL");
    EXPECT_EQ(ids(action.GetSelectNodes(false)), "LBA");
    EXPECT_EQ(Model().CallCount(L"GetSelectNodes"), 2);
    EXPECT_STREQ(action.GetProjectID(), L"P1");
    EXPECT_EQ(action.GetValue(L"专业类型"), L"电缆线路工程");
    EXPECT_EQ(action.GetValue(L"其他"), L"");
    // A null name is answered like an unknown one, with an empty text.
    EXPECT_EQ(action.GetValue(nullptr), L"");
}

}  // namespace
