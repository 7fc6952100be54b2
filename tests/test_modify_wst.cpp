// The consumption-item modify commands of distribution-network and industry-batch estimates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frond/convert.h"
#include "commands/CModifyWstCmd_HYPC.h"
#include "commands/CModifyWstCmd_PW.h"
#include "domain/quantity.h"
#include "standin/batch_model.h"
#include "standin/quantity_seams.h"
#include "tests/fixture.h"
#include "standin/model.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Fields;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// Exercises two consumption-item modify commands, PW and HYPC, on small trees of bills and items.
// Build makes the tree, RelationCommand the command, and a HostCommandManager runs, undoes and
// redoes it; ExpectDerived and snapshots then compare the fields. A changed relation code
// re-derives the item's content, formula, amount and multi-formula, and nested commands carry the
// new amount down to the items below. PW converts the content between total and per-unit form,
// while HYPC keeps its text except for a trailing parent factor. Operations that a full undo would
// hide are called directly through the Open classes.
constexpr const wchar_t* kSpeciality = L"架空线路工程";

// Opens the protected operations to the tests.
class OpenPW : public CModifyWstCmd_PW {
public:
    // The record names 名称, neither the relation code nor a price, because these objects are not
    // executed: the tests call single operations on them.
    explicit OpenPW(IParallelNode* node)
        : CModifyWstCmd_PW(node, ModifyDataValue(3, L"", L"名称"), kSpeciality) {}
    using CModifyWstCmd_PW::CalclatorInnerAmount;
    using CModifyWstCmd_PW::ExecuteUndoComplate;
    using CModifyWstCmd_PW::GetParentItem;
    using CModifyWstCmd_PW::UnDoUpdateParentRelation;
    using CModifyWstCmd_PW::UpadateItemAmount;
};

// Only the undo's relation operation is opened, the one step of this command that a test calls on
// its own.
class OpenHYPC : public CModifyWstCmd_HYPC {
public:
    explicit OpenHYPC(IParallelNode* node) : CModifyWstCmd_HYPC(node, Records(), kSpeciality) {}
    using CModifyWstCmd_HYPC::UnDoUpdateParentRelation;

private:
    // Static because it supplies an argument to the base constructor, when no finished object
    // exists yet.
    static CSimpleArray<ModifyDataValue> Records() {
        CSimpleArray<ModifyDataValue> r;
        r.Add(ModifyDataValue(3, L"", L"名称"));
        return r;
    }
};

CSimpleArray<ModifyDataValue> RelationRecord(const wchar_t* code) {
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(1, code, Key(131)));
    return records;
}

// Only "1" means per unit; "0", "2" and an empty code all count as total form. The wstring makes
// this a comparison of text, where == on two pointers would compare addresses.
bool IsPerUnit(const wchar_t* code) {
    return std::wstring(code) == L"1";
}

enum class Kind { PW, HYPC };

// Returns a new command that the caller must hand to a manager or hold in a smart pointer. PW gets
// a single record and HYPC a list of one.
frond::commkit::CommandBase* RelationCommand(Kind kind, IParallelNode* node, const wchar_t* code) {
    if (kind == Kind::PW)
        return new CModifyWstCmd_PW(node, ModifyDataValue(1, code, Key(131)), kSpeciality);
    return new CModifyWstCmd_HYPC(node, RelationRecord(code), kSpeciality);
}

// The item's derived fields after a relation operation.
struct Derived {
    // Field 8, 含量: the expression as the user sees it, not its value.
    const char* content;
    const char* formula;
    // Field 6, 数量: the result of the formula, so in per-unit form the content's value times the
    // parent amount.
    const char* amount;
    // Field 64: the content, "=" and the value of the content alone. For "6/3" under a parent
    // amount of 3 it reads "6/3=2" although the amount is 6.
    const char* multi;
};

// project item ─ bill (amount t) ─ item ─ child (formula 含量*父级量, content 2)
class ModifyWstTest : public vxtest::HostTest {
protected:
    // Resets the whole model, so nodes from an earlier Build must not be used afterwards. The item
    // starts without formula, amount and multi-formula and the child without amount; a text found
    // there later was written by the command.
    void Build(double t, const wchar_t* code, const wchar_t* content) {
        host::HostModel::Reset();
        Dialogs().Clear();
        auto& p = Project();
        pi = Add(p.itemRoot, 2, L"pi", {{L"专业类型", CObject(kSpeciality)}});
        bill = Add(pi, 3, L"bill", {{L"数量", CObject(t)}});
        item = Add(bill, 5, L"item",
                   {{L"单位", CObject(L"m")},
                    {L"关联父级量", CObject(code)},
                    {L"含量", CObject(content)}});
        child = Add(item, 5, L"child",
                    {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"2")}});
    }

    // Compares texts, where "" also stands for a field that was never set.
    void ExpectDerived(IParallelNode* node, const Derived& d) {
        EXPECT_EQ(Text(node, 8), d.content);
        EXPECT_EQ(Text(node, 7), d.formula);
        EXPECT_EQ(Text(node, 6), d.amount);
        EXPECT_EQ(Text(node, 64), d.multi);
    }

    HostNode* pi = nullptr;
    HostNode* bill = nullptr;
    HostNode* item = nullptr;
    HostNode* child = nullptr;
};

struct ExecutionCase {
    // The code the command sets; the item is built with the opposite form.
    const wchar_t* code;
    const wchar_t* content;
    // The bill's amount, which is the parent amount of the item.
    double t;
    Derived expected;
};

}  // namespace

TEST_F(ModifyWstTest, PWConvertsTheContentOnExecution) {
    const ExecutionCase cases[] = {
        // Per-unit form wanted: the total is divided by the parent amount.
        {L"1", L"2*3.5", 3.5, {"2", "含量*父级量", "7", "2=2"}},
        {L"1", L"(1+2)*3", 3, {"(1+2)", "含量*父级量", "9", "(1+2)=3"}},
        {L"1", L"6", 3, {"6/3", "含量*父级量", "6", "6/3=2"}},
        {L"1", L"2*3", 3.5, {"(2*3)/3.5", "含量*父级量", "6", "(2*3)/3.5=1.7142857143"}},
        {L"1", L"6", -2, {"6/(-2)", "含量*父级量", "6", "6/(-2)=-3"}},
        // A remainder of more than one term keeps the factor: 1+2*3 is 7, not (1+2)*3.
        {L"1", L"1+2*3", 3, {"(1+2*3)/3", "含量*父级量", "7", "(1+2*3)/3=2.3333333333"}},
        {L"1", L"5*0", 0, {"5", "含量*父级量", "0", "5=5"}},
        {L"1", L"6", 0, {"6", "含量*父级量", "0", "6=6"}},
        {L"1", L"6", 1, {"6", "含量*父级量", "6", "6=6"}},
        {L"1", L"", 3, {"0", "含量*父级量", "0", "0=0"}},
        // Total form wanted: the per-unit content is multiplied by the parent amount.
        {L"0", L"2", 1, {"2", "含量", "2", "2=2"}},
        {L"0", L"2", 0, {"2*0", "含量", "0", "2*0=0"}},
        {L"0", L"1+2", 3, {"(1+2)*3", "含量", "9", "(1+2)*3=9"}},
        {L"0", L"2", -2, {"2*(-2)", "含量", "-4", "2*(-2)=-4"}},
        {L"0", L"", 3, {"0*3", "含量", "0", "0*3=0"}},
        {L"2", L"2.5", 2, {"2.5*2", "含量", "5", "2.5*2=5"}},
    };
    for (const ExecutionCase& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.code)) + " / " + U8(CStringW(c.content)) + " / " +
                     std::to_string(c.t));
        // The starting code is the other form, so that every case is a real change of relation.
        Build(c.t, IsPerUnit(c.code) ? L"0" : L"1", c.content);
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::PW, item, c.code))) << U8(mgr.LastError());
        ExpectDerived(item, c.expected);
        // The code is stored as given: "2" behaves like "0" but is not turned into it.
        EXPECT_EQ(Text(item, 131), U8(CStringW(c.code)));
        EXPECT_TRUE(Dialogs().Shown().empty());
        // The child follows the item's new amount: 2 per unit.
        EXPECT_EQ(Text(child, 6), U8(frond::commkit::DataConvert::Float2TextEx(
                                      2 * std::stod(c.expected.amount), -1, false)));
    }
}

// Here the content stays and the amount moves: "6" under 3 gives 18 per unit, where PW would write
// "6/3" and keep 6. Only a last factor equal to the parent amount is dropped, and only from a
// plain product: "1+2*3" stays whole and gives 7*3=21. An empty content becomes "0" per unit, but
// in total form content and formula both end up empty.
TEST_F(ModifyWstTest, HYPCKeepsTheContentOnExecution) {
    const ExecutionCase cases[] = {
        {L"1", L"2*3.5", 3.5, {"2", "含量*父级量", "7", "2=2"}},
        {L"1", L"6", 3, {"6", "含量*父级量", "18", "6=6"}},
        {L"1", L"1+2*3", 3, {"1+2*3", "含量*父级量", "21", "1+2*3=7"}},
        {L"1", L"5*0", 0, {"5", "含量*父级量", "0", "5=5"}},
        {L"1", L"", 3, {"0", "含量*父级量", "0", "0=0"}},
        {L"0", L"6", 3, {"6", "含量", "6", "6=6"}},
        {L"0", L"1+2", 3, {"1+2", "含量", "3", "1+2=3"}},
        {L"0", L"", 3, {"", "", "0", "=0"}},
    };
    for (const ExecutionCase& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.code)) + " / " + U8(CStringW(c.content)));
        // Starts from the other form, as in the PW test, so the relation really changes.
        Build(c.t, IsPerUnit(c.code) ? L"0" : L"1", c.content);
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::HYPC, item, c.code))) << U8(mgr.LastError());
        ExpectDerived(item, c.expected);
    }
}

struct UndoCase {
    // The code to go back to. The item is built with it already, so only the content decides the
    // result.
    const wchar_t* previous;
    const wchar_t* content;
    double t;
    Derived expected;
};

// Called on its own, the undo's relation operation re-derives the item from its content under
// the previous code: nothing else has given the item back.
TEST_F(ModifyWstTest, PWRederivesTheContentUnderThePreviousCode) {
    const UndoCase cases[] = {
        // A restored per-unit content keeps its value: 2*3 under 3 stays 6 per unit.
        {L"1", L"2*3", 3, {"(2*3)", "含量*父级量", "18", "(2*3)=6"}},
        {L"1", L"6", 0, {"6", "含量*父级量", "0", "6=6"}},
        {L"1", L"-2", 3, {"-2", "含量*父级量", "-6", "-2=-2"}},
        {L"1", L"", 3, {"0", "含量*父级量", "0", "0=0"}},
        {L"0", L"1+2", 3, {"(1+2)", "含量", "3", "(1+2)=3"}},
        {L"0", L"", 3, {"0", "含量", "0", "0=0"}},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.previous)) + " / " + U8(CStringW(c.content)));
        // The bill's amount is the one the operation sees as parent amount; the child has none
        // yet.
        Build(c.t, c.previous, c.content);
        OpenPW cmd(item);
        // Unlike execution, this drops no factor: "2*3" under 3 is taken as 6 per unit and gives
        // 18, where execution would make it "2" and 6. A product or sum gets brackets, a lone
        // number such as "-2" does not.
        cmd.UnDoUpdateParentRelation(item, c.previous);
        ExpectDerived(item, c.expected);
        EXPECT_EQ(Text(child, 6), "");  // the children's amounts are not recomputed
    }
}

// HYPC puts the brackets into the formula, "(含量)*父级量", and leaves the content as typed. An empty
// content turns into "0" per unit but stays empty in total form, where the formula is still
// written as "含量".
TEST_F(ModifyWstTest, HYPCRederivesTheContentUnderThePreviousCode) {
    const UndoCase cases[] = {
        {L"1", L"2*3", 3, {"2*3", "(含量)*父级量", "18", "2*3=6"}},
        {L"1", L"", 3, {"0", "(含量)*父级量", "0", "0=0"}},
        {L"0", L"1+2", 3, {"1+2", "含量", "3", "1+2=3"}},
        {L"0", L"", 3, {"", "含量", "0", "=0"}},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.previous)) + " / " + U8(CStringW(c.content)));
        Build(c.t, c.previous, c.content);
        OpenHYPC cmd(item);
        cmd.UnDoUpdateParentRelation(item, c.previous);
        ExpectDerived(item, c.expected);
    }
}

// Undone through the host, a relation change gives back every field as it was, whatever the
// stored state: not derived from the code, a code on a proxy, a missing formula or
// multi-formula, a parent amount the undo would see differently.
TEST_F(ModifyWstTest, UndoOfARelationChangeGivesBackExactlyWhatWasThere) {
    // t is both the bill's amount and the amount stored on the item. In the first case 3 is stored
    // although "2*3" per unit under 3 would give 18, so an undo that recomputed the amount could
    // not pass.
    const struct {
        const wchar_t* previous;
        const wchar_t* content;
        double t;
    } cases[] = {{L"1", L"2*3", 3}, {L"1", L"", 3},  {L"0", L"1+2", 3},
                 {L"0", L"", 0},    {L"", L"6", -2}, {L"1", L"6", 0}};
    // The same states run under both commands: their results differ, but the undo must be exact
    // for each.
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == Kind::PW ? "PW " : "HYPC ") +
                         U8(CStringW(c.previous)) + " / " + U8(CStringW(c.content)));
            Build(c.t, c.previous, c.content);
            item->SetFieldValue(Key(6), CObject(c.t));  // an amount no formula gave
            const std::string before = vxtest::SnapshotAll();
            host::HostCommandManager mgr;
            ASSERT_TRUE(
                mgr.Execute(RelationCommand(kind, item, IsPerUnit(c.previous) ? L"0" : L"1")));
            // Kept to check the redo, which must reach the same state from what the undo left
            // behind.
            const std::string executed = vxtest::SnapshotAll();
            ASSERT_TRUE(mgr.UndoLast());
            EXPECT_EQ(vxtest::SnapshotAll(), before);
            ASSERT_TRUE(mgr.RedoLast());
            EXPECT_EQ(vxtest::SnapshotAll(), executed);
            EXPECT_TRUE(Dialogs().Shown().empty());
        }
    }
}

TEST_F(ModifyWstTest, UndoAfterExecutionGivesBackTheItemAndRedoRepeatsIt) {
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        SCOPED_TRACE(kind == Kind::PW ? "PW" : "HYPC");
        // A consistent total-form item: content, formula, amount and multi-formula agree.
        Build(3, L"0", L"(1+2)");
        // Fills the fields Build leaves empty so that they agree: 1+2 is 3 in total form, and the
        // child's 2 per unit gives 6.
        item->SetFieldValue(Key(7), CObject(L"含量"));
        item->SetFieldValue(Key(6), CObject(3.0));
        item->SetFieldValue(Key(64), CObject(L"(1+2)=3"));
        child->SetFieldValue(Key(6), CObject(6.0));
        const std::string before = vxtest::SnapshotAll();

        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(RelationCommand(kind, item, L"1")));
        const std::string executed = vxtest::SnapshotAll();
        // Makes sure that the command changed something; otherwise the comparisons after undo
        // would prove nothing.
        EXPECT_NE(executed, before);
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        ASSERT_TRUE(mgr.RedoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), executed);
        // The second undo relies on what the redo recorded, not on the first execution.
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

TEST_F(ModifyWstTest, PWCountsAParentAmountOfOneUnderAProjectItemOnExecutionOnly) {
    Build(3, L"1", L"2*3");
    HostNode* top =
        Add(pi, 5, L"top", {{L"关联父级量", CObject(L"1")}, {L"含量", CObject(L"2*3")}});
    // With 0 stored on the project item, a command that took it as parent amount would write
    // "2*3*0".
    pi->SetFieldValue(Key(6), CObject(0.0));
    host::HostCommandManager mgr;
    const std::string before = vxtest::Snapshot(top);
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::PW, top, L"0")));
    ExpectDerived(top, {"2*3", "含量", "6", "2*3=6"});  // t = 1, not 0: no "*0"
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::Snapshot(top), before);
    // The undo's own re-derivation takes t as the project item's 0: the content is left
    // unbracketed.
    OpenPW undo(top);
    // Called directly, because the undo through the manager above has already given the fields
    // back.
    undo.UnDoUpdateParentRelation(top, L"1");
    ExpectDerived(top, {"2*3", "含量*父级量", "6", "2*3=6"});

    // The same item under HYPC is never given t = 1: "*0" is stripped as the parent factor.
    HostNode* batch =
        Add(pi, 5, L"batch", {{L"关联父级量", CObject(L"0")}, {L"含量", CObject(L"5*0")}});
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::HYPC, batch, L"1")));
    // The "*0" goes only because the parent amount is 0; with 1 the text would stay "5*0".
    EXPECT_EQ(Text(batch, 8), "5");
}

TEST_F(ModifyWstTest, ParentAmountPassesThroughTheHostsSubProjectAmount) {
    Build(3, L"0", L"12");
    // The batch model keeps 4 for the bill in sub-project S1; the command asks with the
    // project's own id, for which the host substitutes nothing.
    HostNode* sub = Model().NewSubProject(L"S1", L"sp1");
    host::PcModel& batch = host::MakeBatchModel(Project());
    Project().batchRoot->InsertChild(0, sub);
    // If the host put in the amount of S1, the content would become "12/4" instead of "12/3".
    batch.TableOf(bill)->Put(L"S1", L"数量", CObject(4.0));
    host::HostCommandManager mgr;
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::PW, item, L"1")));
    EXPECT_EQ(Text(item, 8), "12/3");
    const host::Call* call = nullptr;
    // Keeps the first matching call. The pointer leads into the model's own list, so it is read
    // before anything else runs.
    for (const host::Call& c : Model().Calls())
        if (c.op == L"GetParentNodeAmount" && !call) call = &c;
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<std::wstring>{L"P1", L"3", L"3"}));
    EXPECT_EQ(call->nodes, std::vector<IParallelNode*>{item});
}

// bill (2) ─ real (content 8) ─ below (formula 含量*父级量, content 1)
// other (4) ─ proxy → real
TEST_F(ModifyWstTest, PWEditsTheItemOfAProxyAgainstTheProxysParent) {
    // Both ways must end alike: the change starts at the proxy, or at the real item whose proxy is
    // then found.
    for (bool editProxy : {true, false}) {
        SCOPED_TRACE(editProxy ? "proxy edited" : "proxy found");
        Build(2, L"0", L"");
        HostNode* real =
            Add(bill, 5, L"real", {{L"关联父级量", CObject(L"0")}, {L"含量", CObject(L"8")}});
        HostNode* below = Add(real, 5, L"below",
                              {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"1")}});
        HostNode* other = Add(pi, 3, L"other", {{L"数量", CObject(4.0)}});
        HostNode* proxy = AddProxy(other, 516, real, L"proxy");
        // The node handed to the command; the derived fields land on real in both cases.
        HostNode* edited = real;
        if (editProxy) edited = proxy;
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::PW, edited, L"1")));
        // The parent amount is 4 from the proxy's bill, not 2 from the bill that real lies under,
        // so the content is "8/4".
        ExpectDerived(real, {"8/4", "含量*父级量", "8", "8/4=2"});
        EXPECT_EQ(Text(below, 6), "8");
        EXPECT_EQ(Text(proxy, 8), "");
        // The relation code stays on the node that was edited, so for the proxy it is the one
        // field written there.
        EXPECT_EQ(Text(edited, 131), "1");
    }
}

TEST_F(ModifyWstTest, NodesThatDoNotAnswerAsProxiesAreEditedThemselves) {
    Build(2, L"0", L"");
    // A 516 without the proxy view, and a proxy that stands for nothing.
    HostNode* bare = Model().NewNode(516, L"bare");
    bill->InsertChild(bill->GetChildCount(), bare);
    bare->SetFieldValue(L"含量", CObject(L"8"));
    // The null target means that there is no item to go on to, so the proxy's own content has to
    // be used.
    HostNode* empty = AddProxy(bill, 516, nullptr, L"empty", {{L"含量", CObject(L"6")}});
    host::HostCommandManager mgr;
    // Content 8 under the bill's amount 2 gives "8/2", written to the node itself.
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::PW, bare, L"1")));
    EXPECT_EQ(Text(bare, 8), "8/2");
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::PW, empty, L"1")));
    EXPECT_EQ(Text(empty, 8), "6/2");
}

TEST_F(ModifyWstTest, HYPCEditsAProxyAsAnOrdinaryNode) {
    Build(2, L"0", L"");
    HostNode* real = Add(bill, 5, L"real", {{L"含量", CObject(L"8")}});
    HostNode* other = Add(pi, 3, L"other", {{L"数量", CObject(4.0)}});
    HostNode* proxy = AddProxy(other, 516, real, L"proxy", {{L"含量", CObject(L"3*4")}});
    host::HostCommandManager mgr;
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::HYPC, proxy, L"1")));
    // The proxy's own "3*4" loses the factor 4, the amount of other, and 3 per unit gives 12.
    ExpectDerived(proxy, {"3", "含量*父级量", "12", "3=3"});
    EXPECT_EQ(Text(real, 8), "8");
    // An item with a proxy elsewhere keeps its content against its own parent (amount 2, no
    // "*2" to strip); the host's amount counts the proxy's parent (4).
    real->SetFieldValue(Key(8), CObject(L"8*4"));
    ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::HYPC, real, L"1")));
    ExpectDerived(real, {"8*4", "含量*父级量", "128", "8*4=32"});
}

// Without a parent there is no parent amount to convert against: the code is stored, the content
// stays "6" and no nested command is made.
TEST_F(ModifyWstTest, ARelationChangeWithoutParentChangesNothingElse) {
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        host::HostModel::Reset();
        HostNode* loose = Model().NewNode(5, L"loose");
        loose->SetFieldValue(L"含量", CObject(L"6"));
        host::HostCommandManager mgr;
        // The pointer is kept to look into the command afterwards; the manager holds the executed
        // command and keeps it alive.
        auto* cmd = RelationCommand(kind, loose, L"1");
        ASSERT_TRUE(mgr.Execute(cmd));
        EXPECT_EQ(Text(loose, 8), "6");
        EXPECT_EQ(Text(loose, 131), "1");
        EXPECT_EQ(static_cast<common::cmd::CModifyWstCmd*>(cmd)->GetSubCommandManager()->GetCount(),
                  0);
    }
}

// A content that does not evaluate makes Execute fail as a whole. The same message goes to the box
// and to the manager's last error, and the code already set is taken back.
TEST_F(ModifyWstTest, AnAmountThatCannotBeComputedShowsTheBoxAndChangesNothing) {
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        SCOPED_TRACE(kind == Kind::PW ? "PW" : "HYPC");
        Build(3, L"1", L"abc");
        const std::string before = vxtest::SnapshotAll();
        host::HostCommandManager mgr;
        EXPECT_FALSE(mgr.Execute(RelationCommand(kind, item, L"0")));
        EXPECT_EQ(vxtest::SnapshotAll(), before);  // the relation code 131 included
        // A failed command does not enter the history, so a later undo cannot reach it.
        EXPECT_EQ(mgr.GetCount(), 0);
        EXPECT_EQ(U8(mgr.LastError()), "变量“abc”无法识别");
        // Exactly one box, and a hard stop if there is none, because the next line takes the first
        // entry.
        ASSERT_EQ(Dialogs().Shown().size(), 1u);
        const host::ShownBox& box = Dialogs().Shown()[0];
        EXPECT_EQ(box.owner, host::kMainWindow);
        EXPECT_EQ(U8(box.text), "变量“abc”无法识别");
        EXPECT_EQ(U8(box.caption), "公式编辑错误");
        EXPECT_EQ(box.icon, MB_ICONINFORMATION);
        EXPECT_EQ(box.buttons, MB_OK);
    }
}

TEST_F(ModifyWstTest, AnUndoWhoseAmountCannotBeComputedShowsTheBoxAndWritesNothing) {
    Build(3, L"1", L"abc");
    const std::string before = vxtest::Snapshot(item);
    // Both commands work on the same item: the first must leave it unchanged for the second to
    // start from the same state.
    OpenPW pw(item);
    pw.UnDoUpdateParentRelation(item, L"1");
    OpenHYPC hypc(item);
    hypc.UnDoUpdateParentRelation(item, L"0");
    EXPECT_EQ(vxtest::Snapshot(item), before);
    EXPECT_EQ(pw.GetSubCommandManager()->GetCount(), 0);
    EXPECT_EQ(hypc.GetSubCommandManager()->GetCount(), 0);
    // One box for each operation, in the order called; the second belongs to HYPC.
    ASSERT_EQ(Dialogs().Shown().size(), 2u);
    EXPECT_EQ(U8(Dialogs().Shown()[1].caption), "公式编辑错误");
}

TEST_F(ModifyWstTest, AnItemWithoutContentAbandonsTheCommandAndTheTreeStaysAsItWas) {
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        Build(3, L"0", L"6");
        // The missing content lies two levels below the item, so the walk meets it only after
        // amounts further up have been dealt with. The snapshot therefore has to cover the whole
        // tree.
        Add(child, 5, L"grandchild", {{L"计算式", CObject(L"含量*父级量")}});  // no content
        const std::string before = vxtest::SnapshotAll();
        host::HostCommandManager mgr;
        // A missing content reaches the user only as the manager's last error; unlike a content
        // that does not evaluate, it shows no box.
        EXPECT_FALSE(mgr.Execute(RelationCommand(kind, item, L"1")));
        EXPECT_EQ(U8(mgr.LastError()), "消耗量含量丢失");
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        EXPECT_TRUE(Dialogs().Shown().empty());
    }
}

// --- recursive amount update ---

TEST_F(ModifyWstTest, AmountUpdateEvaluatesEachChildsFormulaAndDescends) {
    Build(3, L"0", L"");
    // The parent amount for all children below: "1/3" gives 1.333, stored with three decimals, and
    // 0.5+4*0.5 gives 2.5.
    item->SetFieldValue(Key(6), CObject(4.0));
    // An empty content counts as 0, and a formula without 含量 ignores the content, so the 7 of the
    // last case has no effect.
    const struct {
        const wchar_t* formula;
        const wchar_t* content;
        const char* amount;
    } cases[] = {
        {L"含量*父级量", L"2", "8"},       {L"含量*父级量", L"1+1", "8"},  // 1*(1+1)*4, not 1+1*4
        {L"含量*父级量", L"1/3", "1.333"}, {L"含量+父级量*含量", L"0.5", "2.5"},
        {L"含量*父级量", L"", "0"},        {L"父级量", L"7", "4"},
    };
    std::vector<HostNode*> children;
    for (const auto& c : cases)
        children.push_back(
            Add(item, 5, L"", {{L"计算式", CObject(c.formula)}, {L"含量", CObject(c.content)}}));
    // Its 0.5 has to meet the new 8 of the first child, which gives 4. An item's amount must
    // therefore be written before the items below it are computed.
    HostNode* grandchild = Add(children[0], 5, L"gc",
                               {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"0.5")}});

    OpenPW cmd(item);
    EXPECT_TRUE(cmd.UpadateItemAmount(item));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(children[i], 6), cases[i].amount);
    }
    EXPECT_EQ(Text(grandchild, 6), "4");
    EXPECT_EQ(Text(child, 6), "8");
    const host::Call* made = Model().LastCall(L"CModifyWstCmd");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->args, (std::vector<std::wstring>{kSpeciality, L"true", L"数量"}));
    // One nested modify command per child; undoing them gives the amounts back.
    EXPECT_EQ(cmd.GetSubCommandManager()->GetCount(), 8);
    // Undoes the nested commands from the last to the first, until UndoLast reports that none is
    // left.
    while (cmd.GetSubCommandManager()->UndoLast(false)) {
    }
    // Empty rather than "0": the undo removes an amount that was not there before.
    EXPECT_EQ(Text(grandchild, 6), "");
}

TEST_F(ModifyWstTest, AmountUpdateStopsAtAFormulaThatDoesNotEvaluate) {
    // An unfinished expression, an unknown name, an empty formula, and a division by zero, since
    // the parent amount is 4.
    const struct {
        const wchar_t* formula;
    } cases[] = {{L"含量*"}, {L"含量*x"}, {L""}, {L"含量/(父级量-4)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(CStringW(c.formula)));
        Build(3, L"0", L"");
        item->SetFieldValue(Key(6), CObject(4.0));
        HostNode* bad =
            Add(item, 5, L"bad", {{L"计算式", CObject(c.formula)}, {L"含量", CObject(L"1")}});
        HostNode* after =
            Add(item, 5, L"after", {{L"计算式", CObject(L"含量")}, {L"含量", CObject(L"1")}});
        OpenPW cmd(item);
        // Children are taken in order and the first failure ends their level. The 2*4=8 already
        // written for child stays; this operation takes nothing back itself.
        EXPECT_FALSE(cmd.UpadateItemAmount(item));
        EXPECT_EQ(Text(child, 6), "8");  // handled before
        EXPECT_EQ(Text(bad, 6), "");
        EXPECT_EQ(Text(after, 6), "");  // not reached
    }
}

TEST_F(ModifyWstTest, AFailureBelowStopsOnlyThatLevel) {
    Build(3, L"0", L"");
    item->SetFieldValue(Key(6), CObject(1.0));
    Add(child, 5, L"bad", {{L"计算式", CObject(L"含量*")}, {L"含量", CObject(L"1")}});
    HostNode* skipped =
        Add(child, 5, L"skipped", {{L"计算式", CObject(L"含量")}, {L"含量", CObject(L"1")}});
    HostNode* sibling =
        Add(item, 5, L"sibling", {{L"计算式", CObject(L"含量")}, {L"含量", CObject(L"5")}});
    OpenPW cmd(item);
    // The result tells only about the level directly below the given node, so a failure below
    // child still returns true and the walk goes on to sibling.
    EXPECT_TRUE(cmd.UpadateItemAmount(item));
    EXPECT_EQ(Text(skipped, 6), "");
    EXPECT_EQ(Text(sibling, 6), "5");
}

TEST_F(ModifyWstTest, AmountUpdateWalksOnlyWhatItCan) {
    Build(3, L"0", L"");
    OpenPW cmd(item);
    // Each refusal returns false before anything is written, which the count of nested commands
    // confirms further down.
    EXPECT_FALSE(cmd.UpadateItemAmount(nullptr));
    EXPECT_FALSE(cmd.UpadateItemAmount(Model().NewPlainNode(5, L"bare")));  // no typed access
    EXPECT_FALSE(cmd.UpadateItemAmount(pi));                                // not an item or bill
    HostNode* loose = Add(Project().itemRoot, 5, L"loose");                 // no project item above
    Add(loose, 5, L"x", {{L"计算式", CObject(L"含量")}, {L"含量", CObject(L"1")}});
    EXPECT_FALSE(cmd.UpadateItemAmount(loose));
    // The method returns an interface pointer, so the node is cast to the same interface before
    // the two are compared.
    EXPECT_EQ(cmd.GetParentItem(item), dynamic_cast<model::quantity::IProjectItem*>(pi));
    EXPECT_EQ(cmd.GetParentItem(bill), dynamic_cast<model::quantity::IProjectItem*>(pi));
    // The search starts above the given node: a project item does not count as its own.
    EXPECT_EQ(cmd.GetParentItem(pi), nullptr);
    EXPECT_EQ(cmd.GetSubCommandManager()->GetCount(), 0);

    // Erased, not emptied: an empty content counts as 0, a missing one throws.
    item->EraseField(Key(8));
    child->EraseField(Key(8));
    // Caught by hand because message and detail are checked as well. Called directly, the
    // exception reaches the caller; under a manager it becomes the last error.
    try {
        cmd.UpadateItemAmount(item);
        ADD_FAILURE() << "no exception";
    } catch (const frond::Exception& e) {
        EXPECT_EQ(std::wstring(e.GetMessage()), L"消耗量含量丢失");
        EXPECT_EQ(std::wstring(e.GetDetail()), L"");
    }
}

TEST_F(ModifyWstTest, AmountUpdateFollowsProxiesToTheirItems) {
    Build(3, L"0", L"");
    HostNode* other = Add(pi, 3, L"other", {{L"数量", CObject(5.0)}});
    HostNode* real =
        Add(other, 5, L"real", {{L"计算式", CObject(L"含量")}, {L"含量", CObject(L"2")}});
    HostNode* below =
        Add(real, 5, L"below", {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"3")}});
    // The proxy's own formula counts, with the item's content.
    HostNode* proxy = AddProxy(bill, 516, real, L"proxy",
                               {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"9")}});
    // Starts at the bill, whose amount 3 is the parent amount for the proxy.
    OpenPW cmd(bill);
    EXPECT_TRUE(cmd.UpadateItemAmount(bill));
    // The proxy's formula with the real item's content, 2*3. The proxy's own content would give
    // 27, and the real item's own formula 2.
    EXPECT_EQ(Text(real, 6), "6");
    // The walk goes on below the real item with its new amount: 3*6.
    EXPECT_EQ(Text(below, 6), "18");
    EXPECT_EQ(Text(proxy, 6), "");
}

TEST_F(ModifyWstTest, AmountUpdateSkipsAProxyOfAnItemOnThePath) {
    Build(3, L"0", L"");
    // With 2 on the item, child gets 2*2=4 and deep 1*4=4.
    item->SetFieldValue(Key(6), CObject(2.0));
    const Fields proxyFormula = {{L"计算式", CObject(L"含量*父级量")}};
    AddProxy(item, 516, item, L"own", proxyFormula);
    HostNode* deep =
        Add(child, 5, L"deep", {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"1")}});
    AddProxy(deep, 516, item, L"toItem", proxyFormula);

    // From the item: it is on the path, so neither of its proxies enters it again.
    OpenPW fromItem(item);
    EXPECT_TRUE(fromItem.UpadateItemAmount(item));
    EXPECT_EQ(Text(item, 6), "2");
    EXPECT_EQ(Text(child, 6), "4");
    EXPECT_EQ(Text(deep, 6), "4");
    // One command each for child and deep. Following a proxy back to the item would start the same
    // walk again and never end.
    EXPECT_EQ(fromItem.GetSubCommandManager()->GetCount(), 2);

    // From the bill, with a proxy of the bill far below it.
    AddProxy(deep, 516, bill, L"toBill", proxyFormula);
    OpenPW fromBill(bill);
    // Now the item is computed as well, and its 0 carries down to child and deep.
    EXPECT_TRUE(fromBill.UpadateItemAmount(bill));
    EXPECT_EQ(Text(item, 6), "0");  // the item's content is empty
    EXPECT_EQ(Text(deep, 6), "0");
    // One command each for item, child and deep; none comes from the three proxies.
    EXPECT_EQ(fromBill.GetSubCommandManager()->GetCount(), 3);
}

TEST_F(ModifyWstTest, AmountUpdateOfAVeryDeepBillDoesNotExhaustTheStack) {
    // Deep enough that a walk with one call inside another for each level could use up the stack,
    // so walk and undo have to manage without that.
    constexpr int kDepth = 30000;
    Build(2, L"0", L"2");
    // With 1 per unit all the way down, the item's amount of 2 must arrive unchanged at the leaf.
    child->SetFieldValue(Key(8), CObject(L"1"));
    HostNode* leaf = child;
    for (int i = 0; i < kDepth; ++i)
        leaf = Add(leaf, 5, L"", {{L"计算式", CObject(L"含量*父级量")}, {L"含量", CObject(L"1")}});
    host::HostCommandManager mgr;
    auto* cmd = new CModifyWstCmd_PW(item, ModifyDataValue(1, L"1", Key(131)), kSpeciality);
    ASSERT_TRUE(mgr.Execute(cmd));
    EXPECT_EQ(Text(item, 8), "2/2");
    EXPECT_EQ(Text(leaf, 6), "2");
    // The added items and child account for all but one of the nested commands.
    EXPECT_EQ(cmd->GetSubCommandManager()->GetCount(), kDepth + 2);
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(Text(leaf, 6), "");
}

TEST_F(ModifyWstTest, InnerAmountIsTheValueOfAConstantContent) {
    // No node is needed, because the content is evaluated without looking at the tree.
    OpenPW cmd(nullptr);
    EXPECT_DOUBLE_EQ(cmd.CalclatorInnerAmount(L"6/3"), 2);
    EXPECT_DOUBLE_EQ(cmd.CalclatorInnerAmount(L"(1+2)*3"), 9);
    EXPECT_DOUBLE_EQ(cmd.CalclatorInnerAmount(L"2*含量"), 0);
    // Anything that gives no finite constant yields 0, so a caller cannot tell a failure from a
    // content that is worth 0.
    EXPECT_DOUBLE_EQ(cmd.CalclatorInnerAmount(L"1/0"), 0);
    EXPECT_DOUBLE_EQ(cmd.CalclatorInnerAmount(L"1+"), 0);
    EXPECT_DOUBLE_EQ(cmd.CalclatorInnerAmount(L""), 0);
}

// --- follow-ups after execution and undo ---

// bill ─ split (5, split flag 1, 132 = 2) ─ part (5, content 3, prices 10 / 8)
TEST_F(ModifyWstTest, SplitCostsAndFeatureChangesFollowExecutionAndUndo) {
    const struct {
        // Prices 89 and 90 count when they change on a part, 132 when it changes on the split
        // item. Amount 6 has no influence on the costs.
        int key;
        const wchar_t* value;
        bool onPart;
        // With 0 the parent is no split item, and the same edits recompute nothing.
        int splitFlag;
        std::vector<std::string> onExecute;  // nodes whose split cost is recomputed
        // Empty in all cases: the undo gives the old costs back from what was recorded and does
        // not compute them again.
        std::vector<std::string> onUndo;
    } cases[] = {
        {90, L"20", true, 1, {"split"}, {}}, {89, L"20", true, 1, {"split"}, {}},
        {90, L"20", true, 0, {}, {}},        {132, L"3", false, 1, {"split"}, {}},
        {132, L"3", false, 0, {}, {}},       {6, L"3", true, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.onPart ? " on the part" : " on the split item"));
        Build(1, L"0", L"");
        HostNode* split = Add(bill, 5, L"split",
                              {{L"拆分", CObject(c.splitFlag)}, {L"计税调整系数", CObject(2.0)}});
        HostNode* part =
            Add(split, 5, L"part",
                {{L"含量", CObject(L"3")}, {L"市场价", CObject(10.0)}, {L"预算价", CObject(8.0)}});
        // Costs that do not agree with the parts: the undo must give them back as they were.
        split->SetFieldValue(Key(90), CObject(1.5));
        // One cost is stored as a number and the other as a text, and both have to come back as
        // they were.
        split->SetFieldValue(Key(89), CObject(L"1.25"));
        const std::string before = vxtest::SnapshotAll();
        host::HostCommandManager mgr;
        HostNode* node = c.onPart ? part : split;
        ASSERT_TRUE(mgr.Execute(
            new CModifyWstCmd_PW(node, ModifyDataValue(2, c.value, Key(c.key)), kSpeciality)));
        // Lists the nodes whose cost was recomputed, whether with or without a manager, and clears
        // the recorded calls, so each use reports only what happened since the last one.
        auto costed = [&] {
            std::vector<std::string> out;
            for (const host::Call& call : Model().Calls())
                if (call.op == L"UpdateSplitCost" || call.op == L"UpdateSplitCost(mgr)")
                    out.push_back(U8(host::NodeName(call.nodes[0])));
            Model().ClearCalls();
            return out;
        };
        EXPECT_EQ(costed(), c.onExecute);
        if (!c.onExecute.empty()) {
            // Price times content times factor. Factor 3 gives 10*3*3=90; a new price of 20 with
            // factor 2 gives 20*3*2=120.
            const double price = c.key == 132 ? 10 * 3 * 3 : 20 * 3 * 2;
            EXPECT_EQ(Text(split, c.key == 89 ? 89 : 90),
                      U8(frond::commkit::DataConvert::Float2TextEx(price, -1, false)));
        }
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(costed(), c.onUndo);
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

// A recomputed cost the execution did not write (the split flag was set when the change was
// made, but the cost update was not part of it) is recomputed on undo.
TEST_F(ModifyWstTest, AnUndoRecomputesASplitCostNothingGaveBack) {
    Build(1, L"0", L"");
    HostNode* split =
        Add(bill, 5, L"split", {{L"拆分", CObject(1)}, {L"计税调整系数", CObject(2.0)}});
    Add(split, 5, L"part", {{L"含量", CObject(L"3")}, {L"市场价", CObject(10.0)}});
    // This command is about 名称, so its follow-up finds no reason to touch the cost.
    OpenPW cmd(split);
    cmd.ExecuteUndoComplate();  // nothing recorded for 132: no recomputation
    EXPECT_EQ(Text(split, 90), "");
    CModifyWstCmd_PW tax(split, ModifyDataValue(2, L"2", Key(132)), kSpeciality);
    // The undo is called without any execution before it, so no recorded cost exists to give back,
    // and 10*3*2=60 has to be computed.
    static_cast<frond::commkit::CommandBase&>(tax).ExecuteUndo();
    EXPECT_EQ(Text(split, 90), "60");
}

TEST_F(ModifyWstTest, AFeatureChangeIsReportedAfterExecutionAndUndo) {
    Build(1, L"0", L"");
    HostNode* b = Add(pi, 3, L"b", {{L"项目特征", CObject(L"old")}});
    host::HostCommandManager mgr;
    ASSERT_TRUE(
        mgr.Execute(new CModifyWstCmd_PW(b, ModifyDataValue(3, L"new", Key(68)), kSpeciality)));
    ASSERT_TRUE(mgr.UndoLast());
    const auto& refreshed = Project().refreshed;
    // One report for the execution and one for the undo. The second carries "old", so it is made
    // after the field has been given back.
    ASSERT_EQ(refreshed.size(), 2u);
    EXPECT_EQ(refreshed[0].first, b);
    EXPECT_EQ(refreshed[0].second, L"new");
    EXPECT_EQ(refreshed[1].second, L"old");
    // The base's own follow-up runs first.
    EXPECT_EQ(Model().CallCount(L"CModifyWstCmd::ExecuteComplate"), 1);
}

TEST_F(ModifyWstTest, CommandsAnswerTheHostsModifyWstId) {
    Build(1, L"0", L"");
    // Held in smart pointers because these commands are never executed, so no manager takes them
    // over.
    std::unique_ptr<frond::commkit::CommandBase> pw(RelationCommand(Kind::PW, item, L"1"));
    std::unique_ptr<frond::commkit::CommandBase> hypc(RelationCommand(Kind::HYPC, item, L"1"));
    std::unique_ptr<frond::commkit::CommandBase> list(
        new CModifyWstCmd_PW(item, RelationRecord(L"1"), kSpeciality));
    // Both classes and both ways of building PW answer the same id, so code that goes by the id
    // alone cannot tell them apart.
    EXPECT_EQ(U8(pw->GetCommandId()), "common.cmd.ModifyWstCmd");
    EXPECT_EQ(U8(list->GetCommandId()), "common.cmd.ModifyWstCmd");
    EXPECT_EQ(U8(hypc->GetCommandId()), "common.cmd.ModifyWstCmd");
    auto* base = dynamic_cast<common::cmd::CModifyWstCmd*>(hypc.get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(U8(base->GetSpeType()), U8(CStringW(kSpeciality)));
    EXPECT_TRUE(base->GetFollow());
}
