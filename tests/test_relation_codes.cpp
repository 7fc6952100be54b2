// Relation codes of consumption items: "1" means a content per unit of the parent's amount, any
// other code a total. The relation is followed when the code changes its meaning only, and a code
// is an integer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "commands/CModifyWstCmd_HYPC.h"
#include "commands/CModifyWstCmd_PW.h"
#include "domain/modify_wst_cmd.h"
#include "tests/fixture.h"
#include "tests/session_case_test.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

constexpr const wchar_t* kSpeciality = L"架空线路工程";

size_t CallsOf(const wchar_t* op) {
    size_t n = 0;
    for (const host::Call& call : host::HostModel::Get().Calls())
        if (call.op == op) ++n;
    return n;
}

enum class Kind { Base, PW, HYPC };

frond::commkit::CommandBase* RelationCommand(Kind kind, IParallelNode* node, const wchar_t* code) {
    CSimpleArray<ModifyDataValue> records;
    records.Add(ModifyDataValue(1, code, Key(131)));
    if (kind == Kind::Base) return new common::cmd::CModifyWstCmd(node, records, kSpeciality);
    if (kind == Kind::PW) return new CModifyWstCmd_PW(node, records, kSpeciality);
    return new CModifyWstCmd_HYPC(node, records, kSpeciality);
}

// pi ─ B1 (amount 2) ─ W1 (content 1 per unit, amount 2) ─ C (content 3 per unit, amount 6)
class RelationCodeTest : public vxtest::HostTest {
protected:
    void Build(const wchar_t* code) {
        host::HostModel::Reset();
        Dialogs().Clear();
        HostNode* pi = Add(Project().itemRoot, 2, L"pi", {{L"专业类型", CObject(kSpeciality)}});
        HostNode* b1 = Add(pi, 3, L"B1", {{L"数量", CObject(2.0)}});
        w1 = Add(b1, 5, L"W1",
                 {{L"含量", CObject(L"1")},
                  {L"计算式", CObject(L"含量*父级量")},
                  {L"数量", CObject(2.0)}});
        if (code) w1->SetFieldValue(Key(131), CObject(code));
        child = Add(w1, 5, L"C",
                    {{L"含量", CObject(L"3")},
                     {L"计算式", CObject(L"含量*父级量")},
                     {L"关联父级量", CObject(L"1")},
                     {L"数量", CObject(6.0)}});
    }
    HostNode* w1 = nullptr;
    HostNode* child = nullptr;
};

}  // namespace

// The base command calls the relation operations when a code of one meaning gives way to one of
// the other, and only then; the undo calls its operation for what the execution followed.
TEST_F(RelationCodeTest, TheBaseFollowsTheRelationOnlyWhenTheCodeChangesItsMeaning) {
    const struct {
        const wchar_t* from;  // null: no code
        const wchar_t* to;
        bool followed;
    } cases[] = {
        {L"0", L"2", false}, {L"2", L"0", false}, {L"", L"2", false}, {nullptr, L"0", false},
        {L"1", L"1", false}, {L"1", L"0", true},  {L"0", L"1", true}, {nullptr, L"1", true},
        {L"1", L"", true},   {L"1", L"2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from ? "\"" + U8(CStringW(c.from)) + "\"" : std::string("none")) +
                     " -> \"" + U8(CStringW(c.to)) + "\"");
        Build(c.from);
        const std::string before = vxtest::SnapshotAll();
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(RelationCommand(Kind::Base, w1, c.to)));
        EXPECT_EQ(CallsOf(L"CModifyWstCmd::UpdateParentRelation"), c.followed ? 1u : 0u);
        EXPECT_EQ(Text(w1, 131), U8(CStringW(c.to)));
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(CallsOf(L"CModifyWstCmd::UnDoUpdateParentRelation"), c.followed ? 1u : 0u);
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

// From one total code to another the content is no total again: 1 per unit under an amount of 2
// becomes the total 1*2 (industry batch: the content stays), and stays so (not 1*2*2) whatever
// total code follows. Only the code changes, and undo gives back each state exactly.
TEST_F(RelationCodeTest, AChangeBetweenTwoTotalCodesChangesNoContentOrAmount) {
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        SCOPED_TRACE(kind == Kind::PW ? "PW" : "HYPC");
        Build(L"1");
        const std::string start = vxtest::SnapshotAll();
        host::HostCommandManager mgr;
        ASSERT_TRUE(mgr.Execute(RelationCommand(kind, w1, L"0"))) << U8(mgr.LastError());
        EXPECT_EQ(Text(w1, 8), kind == Kind::PW ? "1*2" : "1");
        EXPECT_EQ(Text(w1, 6), kind == Kind::PW ? "2" : "1");  // industry batch: content kept
        const std::string total = vxtest::SnapshotAll();
        const CObject firstCode = *w1->GetFieldValue(Key(131));
        for (const wchar_t* code : {L"2", L"-1", L"0"}) {
            SCOPED_TRACE(U8(CStringW(code)));
            ASSERT_TRUE(mgr.Execute(RelationCommand(kind, w1, code))) << U8(mgr.LastError());
            EXPECT_EQ(Text(w1, 131), U8(CStringW(code)));
            // The code aside, nothing changed.
            const CObject written = *w1->GetFieldValue(Key(131));
            w1->SetFieldValue(Key(131), firstCode);
            EXPECT_EQ(vxtest::SnapshotAll(), total);
            w1->SetFieldValue(Key(131), written);
        }
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), total);
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), start);
    }
}

// A code that is no integer as it is written is refused before anything is written, whether or
// not it would change the meaning; integers of any size an int holds are taken.
TEST_F(RelationCodeTest, ACodeThatIsNoIntegerIsRefusedWithAMessage) {
    const wchar_t* refused[] = {L"abc", L"",   L"1.0", L"01",         L"-0", L" 1",
                                L"1 ",  L"+1", L"1e2", L"2147483648", L"１", L"--1"};
    for (Kind kind : {Kind::PW, Kind::HYPC}) {
        for (const wchar_t* from : {L"1", L"0"}) {
            for (const wchar_t* code : refused) {
                SCOPED_TRACE(std::string(kind == Kind::PW ? "PW " : "HYPC ") + U8(CStringW(from)) +
                             " -> \"" + U8(CStringW(code)) + "\"");
                Build(from);
                const std::string before = vxtest::SnapshotAll();
                host::HostCommandManager mgr;
                EXPECT_FALSE(mgr.Execute(RelationCommand(kind, w1, code)));
                const std::string message =
                    "关联父级量“" + U8(CStringW(code)) + "”不是整数，请重新编辑！";
                ASSERT_EQ(Dialogs().Shown().size(), 1u);
                EXPECT_EQ(U8(Dialogs().Shown()[0].text), message);
                EXPECT_EQ(U8(Dialogs().Shown()[0].caption), "公式编辑错误");
                EXPECT_EQ(U8(mgr.LastError()), message);
                EXPECT_EQ(vxtest::SnapshotAll(), before);
            }
        }
        for (const wchar_t* code : {L"0", L"2", L"10", L"-1", L"2147483647", L"-2147483648"}) {
            SCOPED_TRACE(U8(CStringW(code)));
            Build(L"1");
            host::HostCommandManager mgr;
            EXPECT_TRUE(mgr.Execute(RelationCommand(kind, w1, code))) << U8(mgr.LastError());
            EXPECT_EQ(Text(w1, 131), U8(CStringW(code)));
            EXPECT_TRUE(Dialogs().Shown().empty());
        }
    }
}

namespace {

class RelationVerbTest : public vxtest::SessionCaseTest {};

constexpr const char* kEstimate = R"({"id": "P1", "items": [{"id": "I1", "type": 2, "children": [
  {"id": "B1", "type": 3, "fields": {"数量": 2.0}, "children": [
    {"id": "W1", "type": 5,
     "fields": {"含量": "1", "计算式": "含量*父级量", "关联父级量": "1", "数量": 2.0}}]}]}]})";

}  // namespace

// The host program refuses a relation code that is no integer with status 2, before any command
// runs.
TEST_F(RelationVerbTest, TheHostProgramRefusesACodeThatIsNoIntegerWithStatusTwo) {
    for (const char* code : {"abc", "\"\"", "1.5", "01", "+1", "99999999999"}) {
        SCOPED_TRACE(code);
        TearDown();
        SetUp();
        Load(kEstimate);
        const vxtest::ProjectState before = vxtest::StateOfAll(true);
        std::istringstream in(std::string("relation W1 ") + code + "\n");
        EXPECT_EQ(session_->RunScript(in, "s.txt"), 2);
        EXPECT_NE(err_.str().find("is no integer"), std::string::npos) << err_.str();
        EXPECT_EQ(session_->Manager().GetCount(), 0);
        EXPECT_EQ(Changed(before, true), "");
    }
    TearDown();
    SetUp();
    Load(kEstimate);
    Run("relation W1 -1\nexpect W1 关联父级量 -1\nexpect W1 含量 1*2\n");
}
