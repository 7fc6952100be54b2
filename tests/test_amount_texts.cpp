// Amount texts that are no number, given to the commands that change a consumption item or a
// scheme item: refused with the formula box, the command abandoned and nothing changed.
#include <gtest/gtest.h>

#include <string>

#include "commands/CModifyWstCmd_HYPC.h"
#include "commands/CModifyWstCmd_PW.h"
#include "commands/CSchemeItemModifyCmd.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

constexpr const wchar_t* kSpeciality = L"架空线路工程";

enum class Command { Scheme, PW, HYPC };

const char* Name(Command c) {
    return c == Command::Scheme ? "CSchemeItemModifyCmd"
           : c == Command::PW   ? "CModifyWstCmd_PW"
                                : "CModifyWstCmd_HYPC";
}

frond::commkit::CommandBase* AmountCommand(Command c, IParallelNode* node, const wchar_t* text) {
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(2, text, Key(6)));
    if (c == Command::Scheme) return new CSchemeItemModifyCmd(node, records);
    if (c == Command::PW) return new CModifyWstCmd_PW(node, records, kSpeciality);
    return new CModifyWstCmd_HYPC(node, records, kSpeciality);
}

// pi ─ bill (10) ─ W (content 0.2 per unit, amount 2) ─ C1 (content 3 per unit, 6)
//                                                      ─ G1 (content 0.5 per unit, 3)
class AmountTextTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        HostNode* pi = Add(Project().itemRoot, 2, L"pi", {{L"专业类型", CObject(kSpeciality)}});
        HostNode* bill = Add(pi, 3, L"bill", {{L"数量", CObject(10.0)}});
        w = Item(bill, L"W", L"0.2", 2.0);
        c1 = Item(w, L"C1", L"3", 6.0);
        g1 = Item(c1, L"G1", L"0.5", 3.0);
    }
    HostNode* Item(IParallelNode* parent, const wchar_t* id, const wchar_t* content,
                   double amount) {
        return Add(parent, 5, id,
                   {{L"含量", CObject(content)},
                    {L"计算式", CObject(L"含量*父级量")},
                    {L"关联父级量", CObject(L"1")},
                    {L"数量", CObject(amount)}});
    }
    HostNode *w = nullptr, *c1 = nullptr, *g1 = nullptr;
};

constexpr Command kCommands[] = {Command::Scheme, Command::PW, Command::HYPC};

}  // namespace

// Names, blanks, expressions, numbers beyond a double's range (over and under) and the empty
// text: each refused with the box the bill amount command shows for a formula, its reason the
// calculator's where it has one; the stored amounts below stay.
TEST_F(AmountTextTest, ATextThatIsNoNumberIsRefusedWithTheFormulaBoxAndChangesNothing) {
    const struct {
        const wchar_t* text;
        const char* message;
    } cases[] = {
        {L"abc", "变量“abc”无法识别，请重新编辑！"},
        {L"nan", "变量“nan”无法识别，请重新编辑！"},
        {L"inf", "变量“inf”无法识别，请重新编辑！"},
        {L"-inf", "变量“inf”无法识别，请重新编辑！"},
        {L"1e999", "计算式格式错误：位置1的数值“1e999”超出范围，请重新编辑！"},
        {L"1e-999", "计算式格式错误：位置1的数值“1e-999”超出范围，请重新编辑！"},
        {L"", "计算式为空，请重新编辑！"},
        {L"1/0", "除数为零，请重新编辑！"},
        {L"2*3", "“2*3”不是数值，请重新编辑！"},
        {L" 2", "“ 2”不是数值，请重新编辑！"},
        {L"2 ", "“2 ”不是数值，请重新编辑！"},
    };
    for (Command command : kCommands) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(command)) + " \"" + U8(CStringW(c.text)) + "\"");
            Dialogs().Clear();
            const std::string before = vxtest::SnapshotAll();
            host::HostCommandManager mgr;
            EXPECT_FALSE(mgr.Execute(AmountCommand(command, w, c.text)));
            ASSERT_EQ(Dialogs().Shown().size(), 1u);
            EXPECT_EQ(U8(Dialogs().Shown()[0].caption), "公式编辑错误");
            EXPECT_EQ(U8(Dialogs().Shown()[0].text), c.message);
            EXPECT_EQ(U8(mgr.LastError()), c.message);
            EXPECT_EQ(vxtest::SnapshotAll(), before);
            EXPECT_EQ(mgr.GetCount(), 0);
        }
    }
}

// A number is written as a number, and the items below follow it.
TEST_F(AmountTextTest, ANumberIsWrittenAndTheItemsBelowFollowIt) {
    const struct {
        const wchar_t* text;
        double amount;
    } cases[] = {{L"7.5", 7.5}, {L"-2", -2}, {L"1e3", 1000}, {L"0", 0}, {L".5", 0.5}};
    for (Command command : kCommands) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Name(command)) + " \"" + U8(CStringW(c.text)) + "\"");
            host::HostCommandManager mgr;
            ASSERT_TRUE(mgr.Execute(AmountCommand(command, w, c.text))) << U8(mgr.LastError());
            const CObject* amount = w->GetFieldValue(Key(6));
            ASSERT_NE(amount, nullptr);
            EXPECT_EQ(amount->GetKind(), CObject::Kind::Double);
            EXPECT_DOUBLE_EQ(amount->ToDouble(), c.amount);
            EXPECT_DOUBLE_EQ(c1->GetFieldValue(Key(6))->ToDouble(), 3 * c.amount);
            EXPECT_DOUBLE_EQ(g1->GetFieldValue(Key(6))->ToDouble(), 1.5 * c.amount);
            EXPECT_TRUE(Dialogs().Shown().empty());
            ASSERT_TRUE(mgr.UndoLast());
        }
    }
}

// A refused amount among other records abandons them all: the content given with it is not kept.
TEST_F(AmountTextTest, ARefusedAmountTakesTheOtherRecordsOfTheCommandWithIt) {
    for (Command command : kCommands) {
        SCOPED_TRACE(Name(command));
        const std::string before = vxtest::SnapshotAll();
        CSimpleArray<ModifyDataValue> records;
        records.Add(ModifyDataValue(3, L"5", Key(8)));
        records.Add(ModifyDataValue(2, L"x", Key(6)));
        frond::commkit::CommandBase* cmd =
            command == Command::Scheme
                ? static_cast<frond::commkit::CommandBase*>(new CSchemeItemModifyCmd(w, records))
            : command == Command::PW ? new CModifyWstCmd_PW(w, records, kSpeciality)
                                     : new CModifyWstCmd_HYPC(w, records, kSpeciality);
        host::HostCommandManager mgr;
        EXPECT_FALSE(mgr.Execute(cmd));
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}
