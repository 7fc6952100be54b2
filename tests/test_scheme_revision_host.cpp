// The host pieces the scheme observer relies on: the scheme hash, sign editing, the
// re-confirmation test, the revision analysis and records, and the nested events of commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "domain/prj_param_toolkit.h"
#include "domain/pw_toolkits.h"
#include "domain/wastage_toolkit.h"
#include "services/names.h"
#include "services/revise.h"
#include "standin/host_commands.h"
#include "standin/revisions.h"
#include "standin/service_registry.h"
#include "tests/fixture.h"

namespace {

using bll::reviseAnalyse::IReviseEvent;
using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// The module name under which a project's revision records are kept and looked up.
constexpr const wchar_t* kModule = L"配网工程量修订";

// With stat false the hash covers the scheme's content, with stat true only the quantity fields of
// the nodes below it.
int Hash(IParallelNode* scheme, bool stat = false) {
    return CVxPwModelToolkit::GetSchemeHashVal(scheme, stat);
}

// Null when what the registry finds does not offer this interface.
IAnalysisReviseManagerService* Analysis() {
    return dynamic_cast<IAnalysisReviseManagerService*>(
        host::ServiceRegistry::Get().Find(kAnalysisReviseMgrServiceName));
}

IReviseManagerService* Revisions() {
    return dynamic_cast<IReviseManagerService*>(
        host::ServiceRegistry::Get().Find(kReviseMgrServiceName));
}

// The texts in list order. A missing list gives an empty result, but the entries themselves must
// not be null.
std::vector<std::wstring> Descriptions(CVxList<IReviseRecord*>* records) {
    std::vector<std::wstring> out;
    if (!records) return out;
    for (IReviseRecord* r : *records) {
        CStringW text;
        r->GetDescription(text);
        out.push_back(text.str());
    }
    return out;
}

// P1.schemes ─ S1(512) ─ SI1(514) ─ W1(5)
//                               └ X1(513 → B1W, an item-tree consumption item)
class SchemeHostTest : public vxtest::HostTest {
protected:
    // B1W lies in the item tree and belongs to the scheme only through X1, so the tests can tell
    // the proxy's own fields from those of the node it stands for.
    void SetUp() override {
        HostTest::SetUp();
        host::HostProject& p = Project();
        s1 = Add(p.schemeRoot, 512, L"S1", {{L"名称", CObject(L"典型")}});
        si1 = Add(s1, 514, L"SI1", {{L"名称", CObject(L"接地")}, {L"编码", CObject(L"FX1")}});
        w1 = Add(si1, 5, L"W1", {{L"名称", CObject(L"角钢")}, {L"数量", CObject(2.0)}});
        b1w = Add(p.itemRoot, 5, L"B1W", {{L"数量", CObject(3.0)}});
        x1 = AddProxy(si1, 513, b1w, L"X1", {{L"计算式", CObject(L"含量")}});
    }
    HostNode *s1, *si1, *w1, *b1w, *x1;
};

}  // namespace

// The marks and stored hashes are written to the scheme by the sign observer. If they counted,
// storing a hash would already make the scheme look changed.
TEST_F(SchemeHostTest, SchemeHashFollowsContentAndLeavesOutHashesMarksAndTags) {
    int before = Hash(s1);
    for (const wchar_t* key :
         {L"hashvalue", L"aftstarhashvalue", L"stathashvalue", L"标记", L"LastEditTag"}) {
        SCOPED_TRACE(vxtest::U8(std::wstring(key)));
        s1->SetFieldValue(key, CObject(7));
        w1->SetFieldValue(key, CObject(L"修"));
        EXPECT_EQ(Hash(s1), before);
    }
    w1->SetFieldValue(L"数量", CObject(2.5));
    EXPECT_NE(Hash(s1), before);
    // Setting the old value back gives the old hash: it depends on the present content, not on the
    // number of edits.
    w1->SetFieldValue(L"数量", CObject(2.0));
    EXPECT_EQ(Hash(s1), before);

    // A proxy counts with what it stands for, not its own fields.
    x1->SetFieldValue(L"计算式", CObject(L"含量*父级量"));
    EXPECT_EQ(Hash(s1), before);
    b1w->SetFieldValue(L"数量", CObject(4.0));
    EXPECT_NE(Hash(s1), before);
}

// Fields 3, 5, 6 and 8 of a node below the scheme count, while its name does not.
TEST_F(SchemeHostTest, StatHashCountsOnlyTheQuantitiesBelowTheScheme) {
    int stat = Hash(s1, true);
    s1->SetFieldValue(L"数量", CObject(9.0));  // the scheme's own fields do not count
    w1->SetFieldValue(L"名称", CObject(L"扁钢"));
    EXPECT_EQ(Hash(s1, true), stat);
    EXPECT_NE(Hash(s1, false), Hash(s1, true));
    for (int field : {3, 5, 6, 8}) {
        SCOPED_TRACE(field);
        w1->SetFieldValue(Key(field), CObject(L"新"));
        EXPECT_NE(Hash(s1, true), stat);
        // The new hash becomes the reference, so each field has to change it on its own and cannot
        // pass on the effect of the one before.
        stat = Hash(s1, true);
    }
}

// The numbers are pinned because confirmed hashes are stored in the schemes. With another function
// or another order of the input, stored values would no longer match unchanged schemes.
TEST_F(SchemeHostTest, SchemeHashIsFnv1aOverTypesAndFields) {
    HostNode* lone = Add(Project().schemeRoot, 512, L"S2");
    EXPECT_EQ(Hash(lone), 2128249994);  // "512" U+001D
    lone->SetFieldValue(L"名称", CObject(L"典型"));
    // Negative because the 32-bit hash is held in a signed int.
    EXPECT_EQ(Hash(lone), -656026021);  // then 名称 U+001F 典型 U+001E
    // The scheme's own name is left out of the quantity hash, so the result equals that of the
    // bare scheme.
    EXPECT_EQ(Hash(lone, true), 2128249994);
}

// The answer tells whether the text was changed. Adding 修 to 补修 gives false, removing it from 修补修
// takes out both and leaves 补, and an empty sign changes nothing either way.
TEST(SignEditing, AddsOnceAndRemovesEveryOccurrence) {
    struct Case {
        const wchar_t* text;
        const wchar_t* sign;
        bool add;
        bool answer;
        const wchar_t* after;
    } cases[] = {
        {L"", L"修", true, true, L"修"},        {L"补", L"修", true, true, L"补修"},
        {L"补修", L"修", true, false, L"补修"}, {L"修补修", L"修", false, true, L"补"},
        {L"补", L"修", false, false, L"补"},    {L"补", L"", true, false, L"补"},
        {L"补", L"", false, false, L"补"},
    };
    for (const Case& c : cases) {
        CStringW text = c.text;
        EXPECT_EQ(CWastageToolkit::ModifyFieldToSign(text, c.sign, c.add), c.answer)
            << vxtest::U8(std::wstring(c.text));
        EXPECT_EQ(text, c.after) << vxtest::U8(std::wstring(c.text));
    }
}

// Both conditions are needed: the pricing setting must be 是 and the stage 招标控制价. A setting that
// was never made counts as no.
TEST_F(SchemeHostTest, ReconfirmationNeedsDravikPricingAtTheTenderStage) {
    struct Case {
        const wchar_t* pricing;
        const wchar_t* stage;
        bool answer;
    } cases[] = {
        {L"是", L"招标控制价", true},
        {L"否", L"招标控制价", false},
        {L"是", L"投标报价", false},
        {nullptr, L"招标控制价", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(c.stage)));
        host::PropertyPage& page = Project().page;
        // The page keeps its values between the cases, so the case without a setting has to remove
        // the 是 left by the one before it.
        if (c.pricing)
            page.Set(L"Dravik清单计价", c.pricing);
        else
            page.Unset(L"Dravik清单计价");
        page.Set(L"工程阶段", c.stage);
        CStringW stage = L"old";
        EXPECT_EQ(CPrjParamToolkit::IsGzBillJjPrj(L"P1", stage), c.answer);
        // The stage is handed back whether or not the answer is true; callers can read it in both
        // cases.
        EXPECT_EQ(stage, c.stage);
    }
    CStringW stage = L"old";
    EXPECT_FALSE(CPrjParamToolkit::IsGzBillJjPrj(L"P9", stage));
    // For an unknown project the old text is cleared, not left standing.
    EXPECT_EQ(stage, L"");
}

// Finding never creates: P1 has no analyser until CreateAnalyser is called, and a second call
// returns the same one. For the unknown P9 both services answer null.
TEST_F(SchemeHostTest, AnalysersAndManagersExistPerKnownProject) {
    ASSERT_NE(Analysis(), nullptr);
    ASSERT_NE(Revisions(), nullptr);
    EXPECT_EQ(Analysis()->FindAnalyser(L"P1"), nullptr);
    IReviseAnalyser* analyser = Analysis()->CreateAnalyser(L"P1");
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(Analysis()->CreateAnalyser(L"P1"), analyser);
    EXPECT_EQ(Analysis()->FindAnalyser(L"P1"), analyser);
    EXPECT_EQ(Analysis()->CreateAnalyser(L"P9"), nullptr);
    EXPECT_EQ(Revisions()->GetReviseManager(L"P9"), nullptr);
    IReviseManager* manager = Revisions()->GetReviseManager(L"P1");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Revisions()->GetReviseManager(L"P1"), manager);
    // A module without records has no list at all, so callers must expect null and not an empty
    // list.
    EXPECT_EQ(manager->GetReviseRecords(kModule), nullptr);

    host::HostModel::Reset();
    // P1 is made again after the reset, so the null answers below mean that its analyser and
    // records are gone, not that the project is unknown.
    Project();
    EXPECT_EQ(Analysis()->FindAnalyser(L"P1"), nullptr);
    EXPECT_EQ(host::ReviseRecordsOf(L"P1", kModule), nullptr);
}

// The commands are executed directly, without a manager, so the test decides when the analyser
// hears of each one. One record results per event, in the order reported.
TEST_F(SchemeHostTest, AnalysisDescribesAddsChangesAndDeletesAndInvertsThemOnUndo) {
    IReviseAnalyser* analyser = Analysis()->CreateAnalyser(L"P1");
    host::CAddSelfDefineWastageCmd add(si1, 5, {{L"名称", CObject(L"螺栓")}});
    CModifyCmd modify(w1, ModifyDataValue(2, L"3", L"数量"));
    ZjFrondEx::cmd::CDeleteCmd remove(si1);
    for (frond::commkit::CommandBase* c :
         std::vector<frond::commkit::CommandBase*>{&add, &modify, &remove}) {
        c->ExecuteCommand();
        analyser->AnalyseEvent(dynamic_cast<IReviseEvent*>(c), kModule);
    }
    // Brings the quantity back to 2, so that the next command again records a change from 2 to 3.
    modify.ExecuteUndo();
    // An undo as the managers report it.
    struct UndoneModify : CModifyCmd {
        using CModifyCmd::CModifyCmd;
        // This answer makes the analyser swap old and new value: the command goes from 2 to 3, the
        // record reads from 3 to 2.
        bool isUndo() override { return true; }
    } undone(w1, ModifyDataValue(2, L"3", L"数量"));
    undone.ExecuteCommand();
    analyser->AnalyseEvent(&undone, kModule);
    EXPECT_EQ(Descriptions(host::ReviseRecordsOf(L"P1", kModule)),
              (std::vector<std::wstring>{L"新增螺栓", L"角钢的数量由“2”更改为“3”", L"接地被删除",
                                         L"角钢的数量由“3”更改为“2”"}));
    // The log holds the module name first and the project id second.
    const host::Call* call = Model().LastCall(L"AnalyseEvent");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->args, (std::vector<std::wstring>{kModule, L"P1"}));
}

// A union is described through its children, in their order. After the undo the same command
// yields the opposite texts: 3 back to 2, and the added node as deleted.
TEST_F(SchemeHostTest, NestedEventsComeFirstAndAnUndoneUnionInvertsItsChildren) {
    HostNode* bill = Add(Project().itemRoot, 3, L"B1", {{L"编码", CObject(L"0101")}});
    Add(bill, 5, L"C1", {{L"名称", CObject(L"导线")}});
    host::HostCommandManager manager;
    CVxList<ZjFrondEx::cmd::CommandBaseEx*> list;
    list.Add(new CModifyCmd(w1, ModifyDataValue(2, L"3", L"数量")));
    // This node has a code but no name, so the records fall back on C9.
    list.Add(new host::CAddSelfDefineWastageCmd(si1, 5, {{L"编码", CObject(L"C9")}}));
    auto* both = new ZjFrondEx::cmd::CUnionCmd(list, nullptr);
    ASSERT_TRUE(manager.Execute(both));
    ASSERT_TRUE(manager.Execute(new host::CClearCmd(bill, host::ClearKind::Quantity)));
    CVxList<IReviseEvent*> nested;
    dynamic_cast<IReviseEvent*>(manager.GetLastCommand())->GetChildEvent(nested);
    // Clearing the bill is reported as one nested event about the deleted child C1, not about the
    // bill.
    ASSERT_EQ(nested.GetCount(), 1);
    EXPECT_EQ(nested[0]->GetDealNodeList()->GetAt(0), Node(L"C1"));
    CVxList<IReviseEvent*> none;
    CModifyCmd plain(w1, ModifyDataValue(2, L"3", L"数量"));
    plain.GetChildEvent(none);
    EXPECT_EQ(none.GetCount(), 0);

    IReviseAnalyser* analyser = Analysis()->CreateAnalyser(L"P1");
    analyser->AnalyseEvent(both, kModule);
    analyser->AnalyseEvent(dynamic_cast<IReviseEvent*>(manager.GetLastCommand()), kModule);
    // The clear command is undone first, then the union, which is the one analysed again below.
    ASSERT_TRUE(manager.UndoLast());
    ASSERT_TRUE(manager.UndoLast());
    analyser->AnalyseEvent(both, kModule);
    EXPECT_EQ(Descriptions(host::ReviseRecordsOf(L"P1", kModule)),
              (std::vector<std::wstring>{L"角钢的数量由“2”更改为“3”", L"新增C9", L"导线被删除",
                                         L"角钢的数量由“3”更改为“2”", L"C9被删除"}));
}

// Taking a record off the list removes the pointer and not the record, so a can still be read
// afterwards. For the unknown P9 no record is made. A record may have no node, as b shows.
TEST_F(SchemeHostTest, RecordsStayOwnedByTheManagerWhenTheListDropsThem) {
    IReviseRecord* a = host::AddReviseRecord(L"P1", kModule, w1, L"角钢被删除");
    IReviseRecord* b = host::AddReviseRecord(L"P1", kModule, nullptr, L"新增");
    EXPECT_EQ(host::AddReviseRecord(L"P9", kModule, w1, L"x"), nullptr);
    CVxList<IReviseRecord*>* records =
        Revisions()->GetReviseManager(L"P1")->GetReviseRecords(kModule);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->GetCount(), 2);
    records->RemoveAt(0);
    EXPECT_EQ(records->GetAt(0), b);
    EXPECT_EQ(a->GetNode(), w1);
    EXPECT_EQ(b->GetNode(), nullptr);
    CStringW text;
    a->GetDescription(text);
    EXPECT_EQ(text, L"角钢被删除");
}
