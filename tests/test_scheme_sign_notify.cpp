// The scheme modify sign notify: scheme signs, revision tags and the removal of flagged
// other-schemes entries.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "domain/pw_toolkits.h"
#include "frame/object_creator.h"
#include "notify/CPwSchemeModifySignCmdNotify.h"
#include "notify/CPwUpdateWastViewNotify.h"
#include "standin/field_reads.h"
#include "standin/revisions.h"
#include "standin/workbench.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// The revision records are kept and refreshed under this module name: Records() looks them up by
// it, and RefreshModule gets it together with the project id.
constexpr const wchar_t* kModule = L"配网工程量修订";
constexpr const wchar_t* kStandard = L"Velmar配网工程典型造价模块库";

// The record takes the value before the key, the reverse of this helper's parameters. Both are
// wide strings, so a swap would still compile.
CModifyCmd* Modify(IParallelNode* node, const wchar_t* key, const wchar_t* value) {
    return new CModifyCmd(node, ModifyDataValue(3, value, key));
}

// Joins several edits into one command, so the observer is told once for all of their nodes and a
// single UndoLast takes every edit back.
CommandBase* Union(std::initializer_list<CModifyCmd*> commands) {
    CVxList<ZjFrondEx::cmd::CommandBaseEx*> list;
    for (CModifyCmd* c : commands) list.Add(c);
    return new ZjFrondEx::cmd::CUnionCmd(list, nullptr);
}

// The node's own fields with their kinds.
std::string OwnFields(HostNode* node) {
    std::string out;
    // The kind goes into the text so that a value that reads the same but changes type, such as
    // the number 5 turning into the string "5", still counts as a difference.
    for (auto& [key, value] : node->SortedFields())
        out += vxtest::U8(key) + "=" + vxtest::U8(value.ToString()) + "#" +
               std::to_string(static_cast<int>(value.GetKind())) + " ";
    return out;
}

// Gives the children in tree order, for example "OC1,OC2", so comparing the result checks position
// as well as presence. No children give an empty string.
std::string Ids(IParallelNode* parent) {
    std::string out;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        out += (out.empty() ? "" : ",") + vxtest::U8(host::NodeName(parent->GetChild(i)));
    return out;
}

// P1.items ─ I1(2) ─ B1(3) ─ W1(5)                    (B1's dependent list: W1)
// P1.schemes ─ S1(512, tracked) ─ SI1(514) ─ SW1(5)
//                                          └ X1(513 → W1)
//            ─ S2(512, untracked) ─ SW2(5)
//            ─ O1(515) ─ OC1 (删除标志 1), OC2 (0), OC3 (2), OC4 (1)
// Revision tracking on, the Velmar edition, an editor open on the workbench.
class SchemeSignTest : public vxtest::HostTest {
public:
    using HostTest::Add;
    using HostTest::Model;
    using HostTest::Node;
    using HostTest::Project;
    using HostTest::Text;

    void SetUp() override {
        HostTest::SetUp();
        manager = std::make_unique<host::HostCommandManager>();
        host::HostProject& p = Project();
        p.page.Set(L"启用修订", L"1");
        Model().SetAreaLabel(L"Velmar版");
        i1 = Add(p.itemRoot, 2, L"I1");
        b1 = Add(i1, 3, L"B1", {{L"名称", CObject(L"导线架设")}});
        w1 = Add(b1, 5, L"W1", {{L"名称", CObject(L"导线")}, {L"数量", CObject(8.0)}});
        // Adding a node to the tree does not enter it in its parent's dependent list; the two are
        // separate, as D3 in the pruning test shows. W1 is therefore listed by hand.
        b1->GetChildList(true)->Add(w1);
        s1 = Add(p.schemeRoot, 512, L"S1", {{L"名称", CObject(L"典型方案")}});
        si1 = Add(s1, 514, L"SI1", {{L"名称", CObject(L"接地")}});
        sw1 = Add(si1, 5, L"SW1", {{L"名称", CObject(L"角钢")}, {L"数量", CObject(2.0)}});
        x1 = AddProxy(si1, 513, w1, L"X1");
        s2 = Add(p.schemeRoot, 512, L"S2");
        sw2 = Add(s2, 5, L"SW2", {{L"数量", CObject(1.0)}});
        o1 = Add(p.schemeRoot, 515, L"O1");
        const wchar_t* flags[] = {L"1", L"0", L"2", L"1"};
        for (int i = 0; i < 4; ++i)
            Add(o1, 5, L"OC" + std::to_wstring(i + 1), {{L"删除标志", CObject(flags[i])}});
        // Must follow the building of S1's whole subtree, because the hash depends on its
        // contents. Each test then starts with the confirmed hash equal to the current one. S2 and
        // its missing hash are what make it untracked.
        Confirm(s1);
        editor = host::Workbench::Get().Page()->OpenMultiPartEditor(L"P1");
        Attach();
    }
    // The manager goes first because the commands it keeps must be destroyed before the observer
    // that heard them. Resetting it again is harmless when a test has already done so.
    void TearDown() override {
        manager.reset();
        object.reset();
        HostTest::TearDown();
    }

    // The object owns the observer and notify is a plain pointer to it, valid as long as the
    // object is kept. A null id gives an observer without a project.
    void Attach(const wchar_t* projectId = L"P1") {
        notify = vxtest::AttachObserver<CPwSchemeModifySignCmdNotify>(
            object, L"solvane.ui.PwSchemeModifySignCmdNotify", *manager, projectId);
    }

    // The scheme's confirmed hash becomes its current hash.
    void Confirm(HostNode* scheme) {
        // The flag selects the hash: false gives the one kept in hashvalue, true the one kept in
        // stathashvalue.
        scheme->SetFieldValue(L"hashvalue",
                              CObject(CVxPwModelToolkit::GetSchemeHashVal(scheme, false)));
    }
    // Nodes without this field, such as W1, count as foreign: a command that touches them alone
    // lets flagged other-schemes entries go, and their revision records are dropped.
    void FromStandardLibrary(HostNode* node) { node->SetFieldValue(L"资源库名称", kStandard); }

    bool Run(CommandBase* command) { return manager->Execute(command); }
    // SW1 lies below S1, so raising its amount from 2 to 3 moves S1's current hash away from the
    // confirmed one. Undo brings the two together again.
    bool ChangeScheme() { return Run(Modify(sw1, L"数量", L"3")); }
    std::string Mark(IParallelNode* scheme) { return Text(scheme, 2); }
    std::string Tag(IParallelNode* node) { return Text(node, L"LastEditTag"); }
    int Int(IParallelNode* node, const wchar_t* key) { return host::FieldInt(node, key); }
    // Null when the module keeps no list, which differs from an empty list.
    CVxList<IReviseRecord*>* Records() { return host::ReviseRecordsOf(L"P1", kModule); }

    std::unique_ptr<host::HostCommandManager> manager;
    std::unique_ptr<sof::framework::IObject> object;
    CPwSchemeModifySignCmdNotify* notify = nullptr;
    host::MultiPartEditor* editor = nullptr;
    HostNode *i1, *b1, *w1, *s1, *si1, *sw1, *x1, *s2, *sw2, *o1;
};

}  // namespace

// S2 has no confirmed hash, so neither recorded hashes nor an existing mark may lead to a sign.
// The cases share one S2 and its fields are not cleared between them, so the last case also
// carries the equal hashes set by the first.
TEST_F(SchemeSignTest, UntrackedSchemesAndObserversWithoutAProjectChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(SchemeSignTest&)> setUp;
    } cases[] = {
        {"untracked scheme, equal after and stat",
         [](SchemeSignTest& t) {
             t.s2->SetFieldValue(L"aftstarhashvalue", CObject(5));
             t.s2->SetFieldValue(L"stathashvalue", CObject(5));
         }},
        {"untracked scheme marked 修",
         [](SchemeSignTest& t) { t.s2->SetFieldValue(Key(2), CObject(L"修")); }},
        {"untracked scheme marked 标 in a re-confirming project",
         [](SchemeSignTest& t) {
             // On a tracked scheme this mark and the two project settings below lead to a new
             // confirmation instead of a sign; here they must not create a hash.
             t.s2->SetFieldValue(Key(2), CObject(L"标"));
             t.Project().page.Set(L"Dravik清单计价", L"是");
             t.Project().page.Set(L"工程阶段", L"招标控制价");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        // Taken after the case's own preparation. It covers S2's fields and not its children,
        // since SW2's amount is meant to change.
        std::string before = OwnFields(s2);
        ASSERT_TRUE(Run(Modify(sw2, L"数量", L"4")));
        EXPECT_EQ(OwnFields(s2), before);
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(OwnFields(s2), before);
    }

    // From here on the observer has no project, so the same scheme change that otherwise signs S1
    // must leave no mark.
    Attach(nullptr);
    Model().ClearCalls();
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(ChangeScheme());
    ASSERT_TRUE(Run(Modify(w1, L"数量", L"9")));
    EXPECT_EQ(Mark(s1), "");
    EXPECT_EQ(Ids(o1), "OC1,OC2,OC3,OC4");
    EXPECT_EQ(Model().CallCount(L"AnalyseEvent"), 0);
    // Two commands ran, so two undos are needed before the whole model can equal the snapshot.
    ASSERT_TRUE(manager->UndoLast());
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(SchemeSignTest, RevisedSignIsAddedAndTakenAwayAndUndoSignsAgain) {
    struct Case {
        const wchar_t* edition;
        const wchar_t* mark;
        bool change;
        const char* afterRun;
        const char* afterUndo;
    } cases[] = {
        // The Velmar edition keeps the other signs.
        {L"Velmar版", nullptr, true, "修", ""},
        {L"Velmar版", L"补", true, "补修", "补"},
        {L"Velmar版", L"补修", false, "补", "补"},
        {L"Velmar版", L"修", true, "修", ""},
        // Other editions write the sign alone.
        {L"", L"补", true, "修", ""},
        {L"", L"补", false, "", ""},
        {L"Ulvaro版", L"补修", false, "", ""},
    };
    // Undo does not restore the old mark; it compares the hashes again. Under Velmar, "修" with a
    // change stays "修", and after undo the hashes agree, so the sign is taken away and "" remains
    // although the scheme began with "修". In the edition with the empty label, "补" becomes "修" and
    // then "", so the earlier sign is lost.
    for (const Case& c : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(c.edition)) + " " +
                     (c.mark ? vxtest::U8(std::wstring(c.mark)) : std::string("(none)")));
        Model().SetAreaLabel(c.edition);
        if (c.mark)
            s1->SetFieldValue(Key(2), CObject(c.mark));
        else
            s1->EraseField(Key(2));
        // Renaming B1 leaves S1's hash alone, yet S1 is still examined: a "补修" from before loses
        // its "修" because the hashes agree.
        ASSERT_TRUE(c.change ? ChangeScheme() : Run(Modify(b1, L"名称", L"导线架设二")));
        EXPECT_EQ(Mark(s1), c.afterRun);
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(Mark(s1), c.afterUndo);
    }
    // An absent mark that stays empty is not created.
    s1->EraseField(Key(2));
    // The hashes agree and there is no sign to remove, so the observer must not write an empty
    // field in place of a missing one.
    ASSERT_TRUE(Run(Modify(b1, L"名称", L"导线架设三")));
    EXPECT_FALSE(host::HasField(s1, Key(2)));
}

TEST_F(SchemeSignTest, HashRecordedForLaterComparisonIsUsedOnce) {
    // The numbers 5, 6 and 7 below are not real scheme hashes. What counts is whether the two
    // recorded values equal each other and whether either is zero, so the outcomes do not depend
    // on how the hash is computed.
    int confirmed = Int(s1, L"hashvalue");
    struct Case {
        int after;
        int stat;
        bool confirmsCurrent;
        int afterAfter;
        const char* mark;
    } cases[] = {
        {5, 5, true, 0, ""},     // equal: the current hash is confirmed, no sign
        {5, 6, false, 0, "修"},  // different: signed
        {5, 0, false, 5, ""},    // no stat hash: nothing compared, nothing signed
        {0, 7, false, 0, "修"},  // nothing recorded: the current hash is compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.after) + "/" + std::to_string(c.stat));
        // Every field is set anew in each round, since the first case stores the changed scheme's
        // hash as confirmed. Without this the later cases would compare against the wrong value.
        s1->SetFieldValue(L"hashvalue", CObject(confirmed));
        s1->SetFieldValue(L"aftstarhashvalue", CObject(c.after));
        s1->SetFieldValue(L"stathashvalue", CObject(c.stat));
        s1->EraseField(Key(2));
        ASSERT_TRUE(ChangeScheme());
        // Read while the change is still in force. The check that it differs from the confirmed
        // hash keeps the next expectation meaningful: with equal values, confirming and not
        // confirming would look the same.
        int current = CVxPwModelToolkit::GetSchemeHashVal(s1, false);
        ASSERT_NE(current, confirmed);
        EXPECT_EQ(Int(s1, L"hashvalue"), c.confirmsCurrent ? current : confirmed);
        EXPECT_EQ(Int(s1, L"aftstarhashvalue"), c.afterAfter);
        EXPECT_EQ(Int(s1, L"stathashvalue"), c.stat);
        EXPECT_EQ(Mark(s1), c.mark);
        // Brings SW1's amount back to 2, so that ChangeScheme in the next round is a real change
        // again.
        ASSERT_TRUE(manager->UndoLast());
    }
}

// Three things must hold together: the pricing setting is "是", the project stage is the one set
// below, and the mark is exactly "标". With "标补" or with pricing "否" the scheme is signed as usual
// and both hashes stay.
TEST_F(SchemeSignTest, ConfirmedSchemesAreReconfirmedInDravikTenderProjects) {
    struct Case {
        const wchar_t* pricing;
        const wchar_t* mark;
        bool reconfirmed;
        const char* markAfter;
    } cases[] = {
        {L"是", L"标", true, "标"},
        {L"是", L"标补", false, "标补修"},
        {L"否", L"标", false, "标修"},
    };
    Project().page.Set(L"工程阶段", L"招标控制价");
    for (const Case& c : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(c.pricing)) + vxtest::U8(std::wstring(c.mark)));
        Project().page.Set(L"Dravik清单计价", c.pricing);
        // A round that re-confirms leaves the hash of amount 3 behind, while undo has set the
        // amount back to 2. Confirming again makes each round start without a difference.
        Confirm(s1);
        // Zero makes a write visible: a re-confirmed scheme gets its other hash here, the rest
        // keep 0.
        s1->SetFieldValue(L"stathashvalue", CObject(0));
        s1->SetFieldValue(Key(2), CObject(c.mark));
        int before = Int(s1, L"hashvalue");
        ASSERT_TRUE(ChangeScheme());
        EXPECT_EQ(Mark(s1), c.markAfter);
        EXPECT_EQ(Int(s1, L"hashvalue"),
                  c.reconfirmed ? CVxPwModelToolkit::GetSchemeHashVal(s1, false) : before);
        EXPECT_EQ(Int(s1, L"stathashvalue"),
                  c.reconfirmed ? CVxPwModelToolkit::GetSchemeHashVal(s1, true) : 0);
        ASSERT_TRUE(manager->UndoLast());
    }
}

TEST_F(SchemeSignTest, RevisionsAreMarkedOnlyWhenTrackingIsOn) {
    // Without a library name SI1 would count as foreign, its record would be dropped and the "改"
    // tag expected below would not appear.
    FromStandardLibrary(si1);
    // Tracking is on for exactly "1"; "true" and "是" count as off. Keep "1" last: each round
    // clears the recorded calls, and the check after the loop reads the refresh call of the final
    // round.
    for (const wchar_t* setting : {L"", L"0", L"true", L"是", L"1"}) {
        SCOPED_TRACE(vxtest::U8(std::wstring(setting)));
        Project().page.Set(L"启用修订", setting);
        Model().ClearCalls();
        bool on = std::wstring(setting) == L"1";
        ASSERT_TRUE(Run(Modify(si1, L"编码", L"FX9")));
        ASSERT_TRUE(Run(Modify(w1, L"名称", L"导线二")));
        EXPECT_EQ(Tag(si1), on ? "改" : "");
        // With tracking off the tag must be absent, not merely empty, which Tag() alone could not
        // tell apart.
        EXPECT_EQ(host::HasField(si1, L"LastEditTag"), on);
        EXPECT_EQ(Ids(o1), on ? "OC2,OC3" : "OC1,OC2,OC3,OC4");
        EXPECT_EQ(Model().CallCount(L"AnalyseEvent"), on ? 2 : 0);
        EXPECT_EQ(Model().CallCount(L"RefreshModule"), on ? 2 : 0);
        ASSERT_TRUE(manager->UndoLast());
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(Ids(o1), "OC1,OC2,OC3,OC4");
    }
    const host::Call* refresh = Model().LastCall(L"RefreshModule");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->args, (std::vector<std::wstring>{kModule, L"P1"}));
}

TEST_F(SchemeSignTest, PruningDropsForeignUnknownAndUnlistedDeletionRecordsInOrder) {
    // D1 is still listed by its parent, D2's parent keeps no list, D3's parent's list lacks it,
    // DS lists only itself.
    HostNode* r1 = Add(si1, 4, L"R1");
    // All four nodes stay attached to the tree throughout. What decides the fate of a deletion
    // record is the parent's dependent list, not the tree.
    HostNode* d1 = Add(r1, 5, L"D1");
    HostNode* d2 = Add(si1, 5, L"D2");
    HostNode* d3 = Add(r1, 5, L"D3");
    HostNode* ds = Add(si1, 5, L"DS");
    r1->GetChildList(true)->Add(d1);
    ds->GetChildList(true)->Add(ds);
    // Set beforehand so that the empty tag expected at the end proves the observer cleared it when
    // dropping W1's record.
    w1->SetFieldValue(L"LastEditTag", CObject(L"改"));
    host::AddReviseRecord(L"P1", kModule, nullptr, L"新增");
    host::AddReviseRecord(L"P1", kModule, w1, L"导线的数量由“1”更改为“8”");
    host::AddReviseRecord(L"P1", kModule, d1, L"D1被删除");
    host::AddReviseRecord(L"P1", kModule, d2, L"D2被删除");
    host::AddReviseRecord(L"P1", kModule, d3, L"D3被删除");
    host::AddReviseRecord(L"P1", kModule, sw1, L"新增角钢");
    host::AddReviseRecord(L"P1", kModule, ds, L"DS被删除");
    host::AddReviseRecord(L"P1", kModule, sw2, L"说明");
    // Inserted after the records, once the list exists. A null entry is skipped and kept in place,
    // unlike the first record, which exists but has no node and is dropped.
    Records()->InsertAt(1, nullptr);

    ASSERT_TRUE(Run(Modify(w1, L"数量", L"9")));  // W1 comes from no standard library
    CVxList<IReviseRecord*>* records = Records();
    // What remains is the null entry, D1, SW1 and SW2, in their old order. SW1 and SW2 have no
    // library name either, yet keep their records: the command touched W1 alone, and W1's records
    // go.
    ASSERT_EQ(records->GetCount(), 4);
    EXPECT_EQ(records->GetAt(0), nullptr);
    EXPECT_EQ(records->GetAt(1)->GetNode(), d1);
    EXPECT_EQ(records->GetAt(2)->GetNode(), sw1);
    EXPECT_EQ(records->GetAt(3)->GetNode(), sw2);
    // The tag follows the record's text: "D1被删除" gives "删", "新增角钢" gives "增", and "说明" gives none
    // although its record stays.
    EXPECT_EQ(Tag(d1), "删");
    EXPECT_EQ(Tag(sw1), "增");
    EXPECT_EQ(Tag(sw2), "");
    EXPECT_EQ(Tag(w1), "");
    for (HostNode* dropped : {d2, d3, ds}) EXPECT_FALSE(host::HasField(dropped, L"LastEditTag"));
}

TEST_F(SchemeSignTest, NoRecordsClearsTheTagsOfTheCommandsOwnNodes) {
    FromStandardLibrary(si1);
    si1->SetFieldValue(L"LastEditTag", CObject(L"增"));
    sw1->SetFieldValue(L"LastEditTag", CObject(L"改"));
    // A modification that tells the analysis no records: the module keeps no list.
    struct NoAnalysis : CModifyCmd {
        using CModifyCmd::CModifyCmd;
        // Null here means the command reports no modify records, while the inherited execution
        // still writes the field.
        CSimpleArray<ModifyDataValue>* GetModify() override { return nullptr; }
    };
    ASSERT_TRUE(Run(new NoAnalysis(si1, ModifyDataValue(3, L"FX8", L"编码"))));
    EXPECT_EQ(Records(), nullptr);
    // SI1 is the command's node, so its old tag is emptied. SW1 sits below it but is not touched
    // itself, so its tag stays. The editor is refreshed all the same.
    EXPECT_EQ(Tag(si1), "");
    EXPECT_EQ(Tag(sw1), "改");
    EXPECT_EQ(editor->RefreshCount(), 1);
}

TEST_F(SchemeSignTest, FlaggedOtherSchemesEntriesGoAsNestedCommandsUnlessAStandardNodeIsTouched) {
    FromStandardLibrary(si1);
    std::string before = vxtest::Snapshot(o1);
    // A standard-library node among the touched ones: nothing is removed, and the records of the
    // foreign ones are dropped.
    ASSERT_TRUE(Run(Union({Modify(w1, L"名称", L"导线二"), Modify(si1, L"编码", L"FX9")})));
    EXPECT_EQ(Ids(o1), "OC1,OC2,OC3,OC4");
    EXPECT_EQ(notify->TEST_NestedManagerCount(), 0);
    const host::Call* childNotify = Model().LastCall(L"SetChildCmdNotify");
    ASSERT_NE(childNotify, nullptr);
    EXPECT_EQ(childNotify->args, (std::vector<std::wstring>{L"false"}));
    ASSERT_EQ(Records()->GetCount(), 1);
    EXPECT_EQ(Records()->GetAt(0)->GetNode(), si1);
    EXPECT_EQ(Tag(si1), "改");

    // Only foreign nodes: the entries flagged "1" go, newest first, each by a nested command.
    ASSERT_TRUE(Run(Modify(w1, L"名称", L"导线三")));
    EXPECT_EQ(Ids(o1), "OC2,OC3");
    // The observer keeps its nested manager under the command's pointer, so the same pointer finds
    // it here and shows after undo that it is gone.
    CommandBase* command = manager->GetLastCommand();
    frond::commkit::CommandManager* nested = notify->TEST_NestedManager(command);
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->GetCount(), 2);
    EXPECT_EQ(nested->GetAt(0)->GetCommandId(), L"ZjFrondEx.cmd.RemoveChildCmd");
    auto* first = dynamic_cast<bll::reviseAnalyse::IReviseEvent*>(nested->GetAt(0));
    ASSERT_NE(first, nullptr);
    // The first nested command took OC4, the later of the two flagged entries, so OC1 went second.
    EXPECT_EQ(first->GetDealNodeList()->GetAt(0), Node(L"OC4"));

    // Undo puts them back where they were and removes nothing again.
    ASSERT_TRUE(manager->UndoLast());
    // The snapshot dates from before both commands, so it covers the order and fields of all four
    // entries. One undo of the outer command takes back both nested removals.
    EXPECT_EQ(vxtest::Snapshot(o1), before);
    EXPECT_EQ(notify->TEST_NestedManager(command), nullptr);
}

TEST_F(SchemeSignTest, FlaggedTouchedNodesLeaveTheirParentsDependentListUntilUndo) {
    HostNode* w2 = Add(b1, 5, L"W2", {{L"删除标志", CObject(L"0")}});
    HostNode* w3 = Add(b1, 5, L"W3", {{L"删除标志", CObject(L"1")}});
    // The list is fetched once and read after every step, so the observer has to change this same
    // list in place.
    CVxList<IParallelNode*>* list = b1->GetChildList(false);
    list->Add(w2);
    list->Add(w3);
    // "是" counts as flagged just as "1" does, while W2's "0" does not. W1 and W3 therefore leave
    // from both ends of the list, and undo must put them back around W2 to give "W1,W2,W3".
    w1->SetFieldValue(L"删除标志", CObject(L"是"));
    auto listed = [&] {
        std::string ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids += (ids.empty() ? "" : ",") + vxtest::U8(host::NodeName(list->GetAt(i)));
        return ids;
    };
    ASSERT_TRUE(Run(Union({Modify(w1, L"名称", L"导线二"), Modify(w2, L"名称", L"导线三"),
                           Modify(w3, L"名称", L"导线四")})));
    EXPECT_EQ(listed(), "W2");

    // Undo gives each back at its place; redo takes them out again.
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(listed(), "W1,W2,W3");
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(listed(), "W2");
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(listed(), "W1,W2,W3");
}

TEST_F(SchemeSignTest, RedoSignsAndRemovesAsTheExecutionDid) {
    ASSERT_TRUE(Run(Union({Modify(sw1, L"数量", L"3"), Modify(w1, L"名称", L"导线二")})));
    // Covers the whole model, so redo has to repeat the sign, the tags and the removals, not only
    // the two edits.
    std::string executed = vxtest::SnapshotAll();
    EXPECT_EQ(Mark(s1), "修");
    EXPECT_EQ(Ids(o1), "OC2,OC3");
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Mark(s1), "");
    EXPECT_EQ(Ids(o1), "OC1,OC2,OC3,OC4");
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), executed);
    // Undo discarded the nested manager; redo must build a new one, or the undo below would have
    // nothing to bring OC1 and OC4 back with.
    ASSERT_NE(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr);
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Ids(o1), "OC1,OC2,OC3,OC4");
}

// A command destroyed without undo, then another one made at the same address: the later one's
// undo must not put back what the earlier one's removals took out.
TEST_F(SchemeSignTest, ALaterCommandAtTheSameAddressNeverUndoesEarlierRemovals) {
    FromStandardLibrary(si1);
    struct Case {
        const char* name;
        HostNode* node;
        const char* afterLater;
        const char* afterLaterUndo;
    } cases[] = {
        {"later command removes nothing", si1, "OC2,OC3", "OC2,OC3"},
        {"later command removes too", w1, "OC3", "OC2,OC3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Building both commands in one buffer guarantees the equal address. The manager is
        // bypassed, so the test calls the observer itself after each execution and undo, and must
        // run the destructors by hand.
        alignas(CModifyCmd) unsigned char storage[sizeof(CModifyCmd)];
        auto* earlier = new (storage) CModifyCmd(w1, ModifyDataValue(3, L"导线二", L"名称"));
        earlier->ExecuteCommand();
        notify->CommandExecuteComplate(earlier);
        EXPECT_EQ(Ids(o1), "OC2,OC3");
        // Destroyed without undo, so OC1 and OC4 stay out for good and the observer may still hold
        // removals filed under this address.
        earlier->~CModifyCmd();

        // Flags a further entry, so that the later command has something to remove. On W1 it takes
        // OC2 and leaves "OC3", and its undo returns OC2 alone. On the standard node SI1 it
        // removes nothing.
        Node(L"OC2")->SetFieldValue(L"删除标志", CObject(L"1"));
        auto* later = new (storage) CModifyCmd(c.node, ModifyDataValue(3, L"新", L"编码"));
        later->ExecuteCommand();
        notify->CommandExecuteComplate(later);
        EXPECT_EQ(Ids(o1), c.afterLater);
        later->ExecuteUndo();
        notify->CommandUndoComplate(later);
        EXPECT_EQ(Ids(o1), c.afterLaterUndo);
        later->~CModifyCmd();

        // Back to the four entries for the next case.
        Node(L"OC2")->SetFieldValue(L"删除标志", CObject(L"0"));
        // Clears the list and inserts all four by id, since only this restores OC1 and OC4 and
        // their original order.
        o1->RemoveAllChildren(false);
        for (const wchar_t* id : {L"OC1", L"OC2", L"OC3", L"OC4"})
            o1->InsertChild(o1->GetChildCount(), Node(id));
    }
}

namespace {

// Notes what the others have done when its turn comes.
class TurnProbe : public frond::commkit::CommandCompleteNotify {
public:
    // Keeps references to the test, the view pointer and the list of turns, so these must stay
    // alive as long as the manager can still call the probe.
    TurnProbe(SchemeSignTest& test, host::WastPartView*& view, std::vector<std::string>& turns)
        : test_(test), view_(view), turns_(turns) {}
    void CommandExecuteComplate(CommandBase*) override { Note("execute"); }
    void CommandUndoComplate(CommandBase*) override { Note("undo"); }

private:
    void Note(const char* event) {
        turns_.push_back(std::string(event) +
                         " unlock=" + std::to_string(host::FieldInt(test_.b1, L"解锁重算")) +
                         " mark=" + test_.Mark(test_.s1) +
                         " view=" + std::to_string(view_->Events().size()));
    }
    SchemeSignTest& test_;
    host::WastPartView*& view_;
    std::vector<std::string>& turns_;
};

}  // namespace

TEST_F(SchemeSignTest, RunsWithTheSettlementAndViewObserversInTheOrderAttached) {
    host::HostProject& p = Project();
    p.page.Set(L"工程阶段", L"竣工结算");
    b1->SetFieldValue(L"固定综合单价", CObject(1));
    b1->SetFieldValue(L"清单状态", CObject(L"合同内"));
    w1->SetFieldValue(L"供货方", CObject(L"乙供"));
    // W1 has just gained a field and X1 stands for it in S1, so the hash is confirmed anew. Any
    // later sign then comes from the amount change alone.
    Confirm(s1);
    host::WastPartView* view = editor->AddWastPart();
    // The loop attaches another observer of this class. With the fixture's one still attached, S1
    // would be signed before the first probe, which expects an empty mark.
    manager->DetachNotify(notify);

    std::vector<std::unique_ptr<sof::framework::IObject>> observers;
    std::vector<std::unique_ptr<TurnProbe>> probes;
    std::vector<std::string> turns;
    auto probe = [&] {
        probes.push_back(std::make_unique<TurnProbe>(*this, view, turns));
        manager->AttachNotify(probes.back().get());
    };
    for (const wchar_t* key :
         {L"solvane.ui.PwReCalcJsBillCostCmdNotify", L"solvane.ui.PwSchemeModifySignCmdNotify",
          L"solvane.ui.CmdNotify.UpdateTfEditorNotify"}) {
        vxtest::AttachObserver(observers.emplace_back(), key, *manager);
        if (auto* proxy = dynamic_cast<ICommandNotifyProxy*>(observers.back().get()))
            proxy->SetTarget(view->AsTarget());
        // A probe follows directly after each observer, so its note shows that observer's effect
        // before the next one runs: first the unlock, then the sign, then the view event.
        probe();
    }

    // W1 is a cost child of the locked settlement bill B1 and what X1 stands for in S1.
    ASSERT_TRUE(Run(Modify(w1, L"数量", L"9")));
    ASSERT_TRUE(manager->UndoLast());
    // Undo calls the observers in the same order as execution, not in reverse: the unlock is
    // already back to 0 while the mark still reads "修".
    EXPECT_EQ(turns, (std::vector<std::string>{
                         "execute unlock=1 mark= view=0", "execute unlock=1 mark=修 view=0",
                         "execute unlock=1 mark=修 view=1", "undo unlock=0 mark=修 view=1",
                         "undo unlock=0 mark= view=1", "undo unlock=0 mark= view=2"}));
    EXPECT_EQ(view->UpdateCount(), 2);
    EXPECT_EQ(editor->RefreshCount(), 2);
    manager.reset();  // the kept commands go before the observers that heard them
}
