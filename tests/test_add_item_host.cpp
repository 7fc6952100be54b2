// The host pieces behind the add observers: mark signs, the bill-code rule and full codes, the
// bill amount toolkit, and the host's add commands' refusals.
#include <gtest/gtest.h>

#include <string>

#include "domain/wastage_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/quantity_amount_toolkit.h"
#include "standin/field_reads.h"
#include "standin/host_commands.h"
#include "standin/scheme_commands.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::data::CObject;

// The first three tests call the toolkit functions directly on nodes built for the purpose; the
// last runs add commands through a HostCommandManager with no observer attached, so what it sees
// is the commands' own work.
class AddItemHostTest : public vxtest::HostTest {};

// ModifyFieldToSign edits the text in place and answers whether it changed it. Adding appends the
// sign unless the text holds it already, at whatever position; removing takes out each occurrence,
// so "补修补" becomes "修". An empty sign changes nothing and answers false.
TEST_F(AddItemHostTest, SignsAreAddedOnceAndRemovedEverywhere) {
    struct Case {
        const wchar_t* text;
        const wchar_t* sign;
        bool add;
        bool answer;
        const wchar_t* after;
    } cases[] = {
        {L"", L"补", true, true, L"补"},
        {L"标修", L"补", true, true, L"标修补"},
        {L"修补标", L"补", true, false, L"修补标"},
        {L"补修补", L"补", false, true, L"修"},
        {L"标", L"补", false, false, L"标"},
        {L"标", L"", true, false, L"标"},
        {L"标", L"", false, false, L"标"},
    };
    for (const Case& c : cases) {
        CStringW text = c.text;
        EXPECT_EQ(CWastageToolkit::ModifyFieldToSign(text, c.sign, c.add), c.answer) << c.text;
        EXPECT_EQ(text.str(), c.after) << c.text;
    }
}

// The function returns the code length and hands back the two numbers through its reference
// arguments. In the well-formed rows the length is 9 + a + b: "2,4" sets b to 2 and a to 4, which
// gives 15, while "2" leaves a at 3 and gives 14.
TEST_F(AddItemHostTest, BillCodeRuleSetsItsNumbersOnlyWhenWellFormed) {
    struct Case {
        const wchar_t* rule;  // null: unset
        int length;
        int a;
        int b;
    } cases[] = {
        {nullptr, 12, 3, -1}, {L"0", 12, 3, 0},    {L"2", 14, 3, 2},   {L"2,4", 15, 4, 2},
        {L"", 12, 3, -1},     {L"x", 12, 3, -1},   {L"1,", 12, 3, -1}, {L",3", 12, 3, -1},
        {L"-1", 12, 3, -1},   {L"1,0", 12, 3, -1}, {L"1 ", 12, 3, -1},
    };
    host::HostProject& p = Project();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule ? vxtest::U8(std::wstring(c.rule)) : "unset");
        // Unset and empty are different states of the property, so both are tried; both count as
        // no rule.
        if (c.rule)
            p.page.Set(L"清单编码规则", c.rule);
        else
            p.page.Unset(L"清单编码规则");
        // Seeded afresh for each case: a malformed rule must leave both as they came in, so b
        // still at -1 tells a caller that no rule applies.
        int a = 3;
        int b = -1;
        EXPECT_EQ(CVxPwModelToolkit::GetBillCodeMaxCount(L"P1", a, b), c.length);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    int a = 3;
    int b = -1;
    // A project id this test never sets up gives the default length and leaves b at its seed.
    EXPECT_EQ(CVxPwModelToolkit::GetBillCodeMaxCount(L"P9", a, b), 12);
    EXPECT_EQ(b, -1);
}

TEST_F(AddItemHostTest, FullCodeIsTheSmallestNumberNoOtherBillHas) {
    host::HostProject& p = Project();
    host::HostProject& other = Project(L"P2");
    // Code and full code are passed separately because they may differ, as they do for B3 and B4.
    auto bill = [&](host::HostProject& in, const wchar_t* id, const wchar_t* code,
                    const wchar_t* full) {
        HostNode* b = Add(in.itemRoot, 3, id, {{L"编码", CObject(code)}});
        if (full) b->SetFieldValue(Key(63), CObject(full));
        return b;
    };
    bill(p, L"B1", L"010101001001", L"010101001001");
    bill(p, L"B2", L"010101001003", L"010101001003");
    // With the rule unset the number has three digits after the first nine characters, 010101001.
    // B1 and B2 take 001 and 003, so 002 is the smallest left, and B3 holding it already is no
    // clash.
    HostNode* self = bill(p, L"B3", L"010101001009", L"010101001002");
    bill(other, L"C1", L"010101001004", L"010101001004");
    // Its own full code and another project's do not count.
    CVxPwModelToolkit::SetFullCode(dynamic_cast<model::quantity::IBillNode*>(self), L"P1");
    EXPECT_EQ(Text(self, 63), "010101001002");
    // Emptied so that the next answer cannot be a leftover. B4 then takes 002 by its full code
    // alone, its code being "x"; with 003 held by B2, the next free number is 004, which C1 has
    // only in P2.
    self->SetFieldValue(Key(63), CObject(L""));
    bill(p, L"B4", L"x", L"010101001002");
    CVxPwModelToolkit::SetFullCode(dynamic_cast<model::quantity::IBillNode*>(self), L"P1");
    EXPECT_EQ(Text(self, 63), "010101001004");
    // A rule of one extra character and two digits: the first ten characters, two digits.
    p.page.Set(L"清单编码规则", L"1,2");
    // Twelve characters, of which the rule keeps ten: "KL" gives way to the number 01. The code
    // field itself must stay whole.
    self->SetFieldValue(Key(3), CObject(L"ABCDEFGHIJKL"));
    CVxPwModelToolkit::SetFullCode(dynamic_cast<model::quantity::IBillNode*>(self), L"P1");
    EXPECT_EQ(Text(self, 63), "ABCDEFGHIJ01");
    EXPECT_EQ(Text(self, 3), "ABCDEFGHIJKL");
}

TEST_F(AddItemHostTest, BillAmountZeroWritesTheAmountAndItsFormula) {
    HostNode* bill =
        Add(Project().itemRoot, 3, L"B1", {{L"数量", CObject(4.0)}, {L"计算式", CObject(L"2*2")}});
    // The amount is stored as a double and the formula as the text of the same number, replacing
    // "2*2".
    CQuantityAmountToolkit::SetBillAmountZero(bill, 0.0);
    EXPECT_EQ(bill->GetFieldValue(Key(6))->GetKind(), CObject::Kind::Double);
    EXPECT_EQ(Text(bill, 6), "0");
    EXPECT_EQ(Text(bill, 7), "0");
    // Despite the name, the value written is the one passed in.
    CQuantityAmountToolkit::SetBillAmountZero(bill, 2.5);
    EXPECT_EQ(Text(bill, 7), "2.5");
    EXPECT_EQ(Model().CallCount(L"SetBillAmountZero"), 2);
}

// A command that cannot add what it is asked for is abandoned and leaves the project as it was.
TEST_F(AddItemHostTest, AddCommandsRefuseWhatDoesNotBelongWhereTheyAdd) {
    host::HostProject& p = Project();
    HostNode* bill = Add(p.itemRoot, 3, L"B1");
    HostNode* scheme = Add(p.schemeRoot, 512, L"S1");
    HostNode* item = Add(scheme, 514, L"SI1");
    // The commands are all built here, before the first one runs. That works because a refused
    // command changes nothing and an accepted one is undone at once, so each finds the tree it was
    // built for.
    struct Case {
        const char* name;
        frond::commkit::CommandBase* command;
        const wchar_t* error;  // null: it runs
    } cases[] = {
        {"item in a scheme", new host::CAddSchemeWastCmd(scheme, 5, {}), nullptr},
        {"money item in a scheme item", new host::CAddSchemeWastCmd(item, 10, {}), nullptr},
        {"scheme item in a scheme", new host::CAddSchemeWastCmd(scheme, 514, {}), nullptr},
        {"scheme item in a scheme item", new host::CAddSchemeWastCmd(item, 514, {}),
         L"方案下只能新增方案项、消耗量或其他费用，方案项下只能新增消耗量或其他费用"},
        {"scheme item under a bill", new host::CAddSchemeWastCmd(bill, 5, {}),
         L"方案下只能新增方案项、消耗量或其他费用，方案项下只能新增消耗量或其他费用"},
        {"norm item in a scheme", new host::CAddSchemeWastCmd(scheme, 4, {}),
         L"方案下只能新增方案项、消耗量或其他费用，方案项下只能新增消耗量或其他费用"},
        {"self-defined of another type", new host::CAddSelfDefineWastageCmd(bill, 10, {}),
         L"自定义项只能是清单、定额或消耗量"},
        {"self-defined without a place", new host::CAddSelfDefineWastageCmd(nullptr, 5, {}),
         L"没有选择新增位置"},
        {"equipment item", new host::CAddWastCmdProxy(bill, 13, {}),
         L"新增的消耗量只能是消耗量或其他费用"},
        {"item without a place", new host::CAddWastCmdProxy(nullptr, 5, {}), L"没有选择新增位置"},
    };
    host::HostCommandManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers the whole state, so a refusal that left a half-made node behind would show, as
        // would an undo that missed something.
        std::string before = vxtest::SnapshotAll();
        bool ran = manager.Execute(c.command);
        EXPECT_EQ(ran, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(manager.LastError(), c.error);
            EXPECT_EQ(vxtest::SnapshotAll(), before);
            continue;
        }
        // The command is also the revise event that listeners read, hence the cast across to the
        // other interface. Its first deal node has to be the node the command reports as its
        // focus.
        auto* event = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(manager.GetLastCommand());
        IParallelNode* added = manager.GetLastCommand()->GetFocusNode();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(event->GetDealNodeList()->GetAt(0), added);
        EXPECT_EQ(event->GetReviseType(), 1);
        EXPECT_FALSE(event->isUndo());
        ASSERT_TRUE(manager.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
    // Built as the undo of another command, the scheme add says so.
    ASSERT_TRUE(manager.Execute(new host::CAddSchemeWastCmd(scheme, 5, {}, L"W9", true)));
    EXPECT_TRUE(
        dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(manager.GetLastCommand())->isUndo());
    // The undo flag changes what the command reports, not what it does: the node is still added,
    // under the id given.
    EXPECT_EQ(Node(L"W9")->GetParent(), scheme);
}

}  // namespace
