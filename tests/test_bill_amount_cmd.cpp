// The bill amount modify command of batch projects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CBillAmountModifyCmd.h"
#include "standin/batch_model.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// Opens the protected operations and state to the tests.
class OpenBillCmd : public CBillAmountModifyCmd {
public:
    // The change passed on is just a filler that satisfies the base constructor. The test using
    // this class calls the opened operations one by one and does not execute the command.
    OpenBillCmd(IParallelNode* bill, const CVxList<const wchar_t*>& ids)
        : CBillAmountModifyCmd(bill, ids, ModifyDataValue(3, L"", L"名称"), false) {}
    using CBillAmountModifyCmd::m_strSaved;
    using CBillAmountModifyCmd::ReSetBillPrjAmount;
    using CBillAmountModifyCmd::RestoreValues;
    using CBillAmountModifyCmd::SetPcSubPrjBillAmount;
};

// A batch project: pi ─ B (unit m, 5, content 5, formula 含量) ─ W (content 2 per unit, 10).
// Sub-projects S1, S2, S3; B holds S1 3.0 and S2 2 (an integer), nothing for S3.
class BillAmountTest : public vxtest::HostTest {
protected:
    // The bill has to be in the tree before the batch model is made, otherwise TableOf would find
    // no table for it below.
    void SetUp() override {
        HostTest::SetUp();
        auto& p = Project();
        p.page.Set(L"批次工程模式", L"行业批次清单");
        HostNode* pi = Add(p.itemRoot, 2, L"pi", {{L"专业类型", CObject(L"电缆线路工程")}});
        bill = Add(pi, 3, L"B",
                   {{L"单位", CObject(L"m")},
                    {L"数量", CObject(5.0)},
                    {L"含量", CObject(L"5")},
                    {L"计算式", CObject(L"含量")}});
        // The amount fits the formula: content 2 times the parent's amount 5 gives 10, so a later
        // change of the bill's amount shows up here.
        w = Add(bill, 5, L"W",
                {{L"含量", CObject(L"2")},
                 {L"关联父级量", CObject(L"1")},
                 {L"计算式", CObject(L"含量*父级量")},
                 {L"数量", CObject(10.0)}});
        host::PcModel& batch = host::MakeBatchModel(p);
        for (const wchar_t* id : {L"S1", L"S2", L"S3"}) {
            HostNode* sub = Model().NewSubProject(id, std::wstring(L"sp") + id);
            p.batchRoot->InsertChild(p.batchRoot->GetChildCount(), sub);
        }
        table = batch.TableOf(bill);
        table->Put(L"S1", L"数量", CObject(3.0));
        // An integer on purpose, next to the double of S1: a command that rewrites or restores
        // this value by way of a number or a text would change its kind.
        table->Put(L"S2", L"数量", CObject(2));
    }
    // The id text of a sub-project, owned by its node.
    const wchar_t* Id(const wchar_t* sub) {
        // The argument must be one of the sub-projects made in SetUp, because the result of the
        // cast is used without a check.
        return dynamic_cast<model::pc::ISubProject*>(Node(std::wstring(L"sp") + sub))
            ->GetSubProjectId();
    }
    // Collects the pointers owned by the nodes, not the literals of the caller, which is how the
    // ids come out of the batch tree as well.
    CVxList<const wchar_t*> Ids(std::initializer_list<const wchar_t*> subs) {
        CVxList<const wchar_t*> ids;
        for (const wchar_t* s : subs) ids.Add(Id(s));
        return ids;
    }
    // The value travels as a record of kind 3, a text, whatever the field is. An empty list of
    // sub-projects is allowed and is what the unit changes use.
    bool Run(std::initializer_list<const wchar_t*> subs, int field, const wchar_t* value,
             bool updateFormula = true) {
        return mgr.Execute(new CBillAmountModifyCmd(
            bill, Ids(subs), ModifyDataValue(3, value, Key(field)), updateFormula));
    }
    // Keeps a missing value apart from a stored zero, which shows as 0.
    std::string Value(const wchar_t* sub) {
        CObject* v = table->GetValue(sub, L"数量");
        return v ? U8(v->ToString()) : "(none)";
    }
    std::vector<std::string> Values() { return {Value(L"S1"), Value(L"S2"), Value(L"S3")}; }
    // Execute, undo (exactly the start), redo (exactly the execution), undo again.
    void ExpectExactUndoAndRedo(std::initializer_list<const wchar_t*> subs, int field,
                                const wchar_t* value, bool updateFormula = true) {
        // Ends with an undo, so the project is back at its start and the helper can be called
        // several times in one test. A failed ASSERT leaves this helper but not the calling test.
        const std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(Run(subs, field, value, updateFormula));
        const std::string executed = vxtest::SnapshotAll();
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        ASSERT_TRUE(mgr.RedoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), executed);
        ASSERT_TRUE(mgr.UndoLast());
    }

    host::HostCommandManager mgr;
    HostNode* bill = nullptr;
    HostNode* w = nullptr;
    host::ValueTable* table = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(BillAmountTest, AnAmountIsStoredForTheOneEditedSubProject) {
    ASSERT_TRUE(Run({L"S1"}, 7, L"12.5", false));
    EXPECT_EQ(Values(), (Strings{"12.5", "2", "(none)"}));
    // The amount of S2 is still an integer, so the command wrote to the edited sub-project and
    // left its neighbours untouched.
    EXPECT_EQ(table->GetValue(L"S2", L"数量")->GetKind(), CObject::Kind::Int);
    // The base does not run: the bill's fields stay.
    EXPECT_EQ(Text(bill, 7), "含量");
    EXPECT_EQ(Text(bill, 6), "5");
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(Values(), (Strings{"3", "2", "(none)"}));
}

TEST_F(BillAmountTest, TheBillsFormulaFollowsTheSumOfAllSubProjects) {
    ASSERT_TRUE(Run({L"S1"}, 7, L"12.5"));
    // The sum is 12.5 from S1 plus 2 from S2. S3 has no value and adds nothing. With the unit m
    // the content equals the amount.
    EXPECT_EQ(Text(bill, 6), "14.5");
    EXPECT_EQ(Text(bill, 8), "14.5");
    EXPECT_EQ(Text(bill, 7), "含量");
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(Text(bill, 6), "5");
    EXPECT_EQ(Text(bill, 8), "5");
}

TEST_F(BillAmountTest, UndoOfAnAmountGivesBackExactlyWhatWasThere) {
    // A value no text reproduces, a value of another kind, and none at all.
    table->Put(L"S1", L"数量", CObject(0.1 + 0.2));
    // S1 now holds 0.30000000000000004, which a shortened text would turn into 0.3. The undo has
    // to return the stored object itself.
    ExpectExactUndoAndRedo({L"S1"}, 7, L"7");
    ExpectExactUndoAndRedo({L"S2"}, 7, L"7");
    ExpectExactUndoAndRedo({L"S3"}, 7, L"7");
    // A missing value must be missing again after the undo. A stored 0 would make S3 a holder of
    // an amount.
    EXPECT_EQ(table->GetValue(L"S3", L"数量"), nullptr);
}

TEST_F(BillAmountTest, AnAmountTextIsEvaluatedOrRefusedWithABox) {
    const struct {
        const wchar_t* text;
        const char* stored;  // nullptr: refused
        const char* box;
    } cases[] = {{L"2*3", "6", ""},
                 {L"(1+2)/4", "0.75", ""},
                 {L"", "0", ""},
                 {L"abc", nullptr, "变量“abc”无法识别，请重新编辑！"},
                 {L"2*", nullptr, "计算式格式错误"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.text)));
        Dialogs().Clear();
        const std::string before = vxtest::SnapshotAll();
        if (c.stored) {
            ASSERT_TRUE(Run({L"S1"}, 7, c.text));
            EXPECT_EQ(Value(L"S1"), c.stored);
            EXPECT_TRUE(Dialogs().Shown().empty());
            ASSERT_TRUE(mgr.UndoLast());
        } else {
            // Refused: the command is abandoned, nothing is kept to undo.
            const int kept = mgr.GetCount();
            ASSERT_FALSE(Run({L"S1"}, 7, c.text));
            EXPECT_EQ(mgr.GetCount(), kept);
            ASSERT_EQ(Dialogs().Shown().size(), 1u);
            EXPECT_EQ(U8(Dialogs().Shown()[0].caption), "公式编辑错误");
            EXPECT_EQ(U8(Dialogs().Shown()[0].text).rfind(c.box, 0), 0u);
            EXPECT_EQ(U8(mgr.LastError()), U8(Dialogs().Shown()[0].text));
        }
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

// With no sub-project or with two of them there is no single place to store the amount, so nothing
// is written. Both commands are still kept, and each takes one undo.
TEST_F(BillAmountTest, AnAmountChangeNeedsExactlyOneSubProject) {
    const std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(Run({}, 7, L"9"));
    ASSERT_TRUE(Run({L"S1", L"S2"}, 7, L"9"));
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(mgr.UndoLast());
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(BillAmountTest, AUnitChangeRescalesEverySubProjectBothWays) {
    ASSERT_TRUE(Run({}, 5, L"100m"));
    // The unit grows by 100, so the amounts shrink by 100: 3 / 100 = 0.03 and 2 / 100 = 0.02. S3
    // had no value and gets none.
    EXPECT_EQ(Values(), (Strings{"0.03", "0.02", "(none)"}));
    EXPECT_EQ(Text(bill, 5), "100m");
    EXPECT_EQ(Text(bill, 7), "含量/100");
    // The content stays 5 and the formula divides it by the unit's number: 5 / 100 = 0.05, which
    // is also the sum 0.03 + 0.02.
    EXPECT_EQ(Text(bill, 6), "0.05");
    EXPECT_EQ(Text(bill, 8), "5");
    // Content 2 per unit times the new parent amount 0.05.
    EXPECT_EQ(Text(w, 6), "0.1");  // the bill's new amount flowed down
    ASSERT_TRUE(Run({}, 5, L"m"));
    EXPECT_EQ(Values(), (Strings{"3", "2", "(none)"}));
    EXPECT_EQ(Text(bill, 7), "含量");
    EXPECT_EQ(Text(bill, 6), "5");
}

TEST_F(BillAmountTest, UnitsWithoutALeadingNumberLeaveTheAmounts) {
    // Neither m nor km starts with a number, so both count as 1 and the factor does not change.
    // The letters are not converted, and the integer of S2 is not even rewritten.
    ASSERT_TRUE(Run({}, 5, L"km"));
    EXPECT_EQ(Values(), (Strings{"3", "2", "(none)"}));
    EXPECT_EQ(table->GetValue(L"S2", L"数量")->GetKind(), CObject::Kind::Int);
    EXPECT_EQ(Text(bill, 5), "km");
}

// Sub-project amounts follow a unit change only between units that differ by their leading
// number alone (a unit without one counts once); between any other two units no factor is known
// and every amount stays as it is, of its kind.
TEST_F(BillAmountTest, AmountsAreRescaledOnlyBetweenUnitsThatDifferByTheirLeadingNumber) {
    const struct {
        const wchar_t* from;
        const wchar_t* to;
        Strings values;  // S1 (3.0 before), S2 (the integer 2 before), S3 (none)
    } cases[] = {
        {L"m", L"100m", {"0.03", "0.02", "(none)"}},
        {L"100m", L"m", {"300", "200", "(none)"}},
        {L"100m", L"10m", {"30", "20", "(none)"}},
        {L"10kg", L"kg", {"30", "20", "(none)"}},
        {L"kg", L"1000kg", {"0.003", "0.002", "(none)"}},
        {L"0.5t", L"t", {"1.5", "1", "(none)"}},
        {L"100 m", L"m", {"300", "200", "(none)"}},
        {L"100m", L"km", {"3", "2", "(none)"}},
        {L"km", L"100m", {"3", "2", "(none)"}},
        {L"100m", L"100km", {"3", "2", "(none)"}},
        {L"t", L"m", {"3", "2", "(none)"}},
        {L"m", L"km", {"3", "2", "(none)"}},
        {L"KG", L"10kg", {"3", "2", "(none)"}},
        {L"1e3m", L"m", {"3", "2", "(none)"}},
        {L"m", L"m", {"3", "2", "(none)"}},
        {L"100m", L"100m", {"3", "2", "(none)"}},
        {L"0m", L"m", {"3", "2", "(none)"}},
        {L"m", L"0m", {"3", "2", "(none)"}},
        {L"", L"m", {"3", "2", "(none)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.from)) + " -> " + U8(std::wstring(c.to)));
        bill->SetFieldValue(L"单位", CObject(c.from));
        const std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(Run({}, 5, c.to, false));
        EXPECT_EQ(Text(bill, 5), U8(std::wstring(c.to)));
        EXPECT_EQ(Values(), c.values);
        if (c.values[1] == "2") {  // left alone, not written again as a number of another kind
            EXPECT_EQ(table->GetValue(L"S2", L"数量")->GetKind(), CObject::Kind::Int);
        }
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

// No amount is rescaled to infinity or to 0: then every amount of the bill stays as it is.
TEST_F(BillAmountTest, ARescaleThatWouldOverflowOrVanishLeavesEveryAmount) {
    for (double extreme : {1e308, 5e-324}) {
        SCOPED_TRACE(extreme);
        table->Put(L"S1", L"数量", CObject(extreme));
        const std::string s1 = Value(L"S1");
        ASSERT_TRUE(Run({}, 5, extreme > 1 ? L"0.001m" : L"100m", false));
        EXPECT_EQ(Values(), (Strings{s1, "2", "(none)"}));
        ASSERT_TRUE(mgr.UndoLast());
    }
}

TEST_F(BillAmountTest, UndoOfAUnitChangeGivesBackExactlyWhatWasThere) {
    // A third does not survive a division and a multiplication by 100 reliably, so an undo that
    // calculated backwards could miss the old value.
    table->Put(L"S1", L"数量", CObject(1.0 / 3));
    ExpectExactUndoAndRedo({}, 5, L"100m");
    ExpectExactUndoAndRedo({}, 5, L"km", false);
    // Starts from a unit with a number and goes to one without, so the amounts are multiplied by
    // 1000 instead of divided.
    bill->SetFieldValue(L"单位", CObject(L"1000m"));
    ExpectExactUndoAndRedo({}, 5, L"m");
}

// The bill's amount cannot follow the new unit: the unit change is abandoned, the sub-project
// amounts are not rescaled.
TEST_F(BillAmountTest, AFormulaErrorAfterAUnitChangeAbandonsIt) {
    bill->SetFieldValue(L"含量", CObject(L"5*"));
    const std::string before = vxtest::SnapshotAll();
    ASSERT_FALSE(Run({}, 5, L"100m", false));
    ASSERT_EQ(Dialogs().Shown().size(), 1u);
    EXPECT_EQ(U8(Dialogs().Shown()[0].caption), "公式编辑错误");
    EXPECT_EQ(U8(mgr.LastError()), U8(Dialogs().Shown()[0].text));
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(Values(), (Strings{"3", "2", "(none)"}));
}

TEST_F(BillAmountTest, OtherKeysAndMissingPiecesChangeNothing) {
    const std::string before = vxtest::SnapshotAll();
    // Key 6 is the bill's amount field. The command acts on the formula key 7 and the unit key 5,
    // and ignores this one even with a sub-project given.
    ASSERT_TRUE(Run({L"S1"}, 6, L"9"));
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    host::FindBatchModel(L"P1")->Withdraw(bill);  // the bill has no table now
    // The withdrawal is done directly and not by a command, so the state to return to is recorded
    // again after it.
    const std::string withdrawn = vxtest::SnapshotAll();
    ASSERT_TRUE(Run({L"S1"}, 7, L"9"));
    ASSERT_TRUE(Run({}, 5, L"100m", false));  // the unit is written, nothing to rescale
    EXPECT_EQ(Text(bill, 5), "100m");
    ASSERT_TRUE(mgr.UndoLast());
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), withdrawn);
    // The table object outlives the withdrawal and still holds its values, so the pointer taken in
    // SetUp may be read.
    EXPECT_EQ(Value(L"S1"), "3");

    HostNode* plain = Model().NewPlainNode(3, L"plain");
    Project().itemRoot->InsertChild(0, plain);
    // The command must also cope with a bill that is a plain node and has no table, and must not
    // fall back to the table of the other bill.
    ASSERT_TRUE(mgr.Execute(
        new CBillAmountModifyCmd(plain, Ids({L"S1"}), ModifyDataValue(3, L"9", Key(7)), true)));
    EXPECT_EQ(Value(L"S1"), "3");
}

TEST_F(BillAmountTest, FocusIsTheBill) {
    CBillAmountModifyCmd cmd(bill, Ids({L"S1"}), ModifyDataValue(3, L"1", Key(7)), true);
    EXPECT_EQ(cmd.GetFocusNode(), bill);
    EXPECT_EQ(U8(cmd.GetCommandId()), "ZjFrondEx.cmd.ModifyCmd");
}

TEST_F(BillAmountTest, SavedAmountsAreWrittenAndReadAsIdAmountEntries) {
    OpenBillCmd cmd(bill, Ids({}));
    table->Put(L"S3", L"数量", CObject(0.125));
    cmd.SetPcSubPrjBillAmount(bill);
    // Entries are id, underscore and amount, joined by commas. The kind is not part of the text:
    // the integer 2 and a double 2 would look the same.
    EXPECT_EQ(U8(cmd.m_strSaved), "S1_3,S2_2,S3_0.125");

    const std::string before = vxtest::SnapshotAll();
    // Traces the reader: an entry without an underscore and an empty one are skipped, x counts as
    // 0, and an id outside the batch tree is stored too. Whatever S2__1 gives, the later S2_1.5
    // decides.
    cmd.ReSetBillPrjAmount(bill, L"S1_7,bad,S2__1,,S3_x,S2_1.5,S9_4");
    EXPECT_EQ(Values(), (Strings{"7", "1.5", "0"}));
    EXPECT_EQ(Value(L"S9"), "4");
    // Goes back to the values as they were before the text was read in, so S9 disappears and S2 is
    // an integer again, which the saved text alone could not provide.
    cmd.RestoreValues();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(BillAmountTest, AnAbandonedUnitChangeLeavesTheProjectAsItWas) {
    // The formula of this node needs a content it does not have. The recalculation that flows down
    // from the bill reaches it and throws, which abandons the whole unit change.
    Add(w, 5, L"lost", {{L"计算式", CObject(L"含量*父级量")}});  // no content field
    const std::string before = vxtest::SnapshotAll();
    EXPECT_FALSE(Run({}, 5, L"100m"));
    EXPECT_EQ(U8(mgr.LastError()), "消耗量含量丢失");
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}
