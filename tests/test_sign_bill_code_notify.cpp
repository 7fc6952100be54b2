// The bill code sign notify and the host's bill-code signing routine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/bill_sign.h"
#include "frame/object_creator.h"
#include "notify/CPwSignBillCodeNotify.h"
#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "standin/host_commands.h"
#include "standin/project_item_commands.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

constexpr const wchar_t* kKey = L"solvane.ui.CmdNotify.PwSignBillCode";

// P1.items ─ pi(2) ─ bills B1, B2 (code 010101001001), B3 (010101001009), B4 (020101001001).
// The first three share the prefix 010101001 (rule unset: full codes of 12, 3 digits).
class SignBillCodeTest : public vxtest::HostTest {
public:
    void SetUp() override {
        HostTest::SetUp();
        // bills is emptied because two tests call TearDown and SetUp by hand within one fixture
        // object; otherwise Fulls would also go through nodes of the project just torn down.
        bills.clear();
        host::HostProject& p = Project();
        pi = Add(p.itemRoot, 2, L"pi");
        for (auto [id, code] : {std::pair{L"B1", L"010101001001"},
                                {L"B2", L"010101001001"},
                                {L"B3", L"010101001009"},
                                {L"B4", L"020101001001"}})
            bills.push_back(Add(pi, 3, id, {{L"编码", CObject(code)}}));
        Attach(L"P1");
    }
    void TearDown() override {
        // The manager goes first, while the observer still exists, and the base's TearDown comes
        // last. Left to their destructors, the members would go in reverse order of declaration,
        // the observer before the manager.
        manager.reset();
        observer.reset();
        HostTest::TearDown();
    }
    void Attach(const wchar_t* projectId) {
        // Assigning destroys an earlier manager while its observer still exists, the same order as
        // in TearDown. A test may call this again after SetUp to observe another project id.
        manager = std::make_unique<host::HostCommandManager>();
        notify = vxtest::AttachObserver<CPwSignBillCodeNotify>(observer, kKey, *manager, projectId);
    }
    // Makes P1 an industry-batch bill project with the sub-projects; amounts[i] lists the
    // sub-projects in which bill i has an amount.
    void MakeBatch(std::initializer_list<const wchar_t*> subs,
                   std::vector<std::vector<const wchar_t*>> amounts) {
        host::HostProject& p = Project();
        p.page.Set(L"批次工程模式", L"行业批次清单");
        // The batch model has to be made before the loops, which insert under p.batchRoot and
        // write into its tables.
        host::PcModel& batch = host::MakeBatchModel(p);
        for (const wchar_t* id : subs)
            p.batchRoot->InsertChild(p.batchRoot->GetChildCount(), Model().NewSubProject(id));
        // amounts[i] belongs to bills[i], so there can be at most four entries; with fewer, the
        // remaining bills have no amount in any sub-project.
        for (size_t i = 0; i < amounts.size(); ++i)
            for (const wchar_t* sub : amounts[i])
                batch.TableOf(bills[i])->Put(sub, L"数量", CObject(1.0));
    }
    // Any command: the host's project-item modify command on pi.
    bool RunCommand() {
        // The command only writes a name, which plays no part in a full code, so codes that appear
        // after it come from the observer.
        CSimpleArray<ModifyDataValue> records;
        records.Add(ModifyDataValue(3, L"x", L"名称"));
        return manager->Execute(new host::CModifyProjectItemCmd(pi, records));
    }
    host::HostProject& P1() { return Project(); }
    // Signs by calling the host routine directly, outside any command, so the manager cannot undo
    // it. It prepares a signed state before a test takes its first snapshot.
    void SignAll() {
        CVxList<IParallelNode*> all;
        for (HostNode* b : bills) all.Add(b);
        pw::quantity::SignBillNode(all);
    }
    std::string Full(IParallelNode* bill) {
        // "(none)" keeps a missing field apart from one that holds an empty text.
        return host::HasField(bill, Key(63)) ? Text(bill, 63) : "(none)";
    }
    std::vector<std::string> Fulls() {
        std::vector<std::string> out;
        for (HostNode* b : bills) out.push_back(Full(b));
        return out;
    }
    // The lists SignBillNode was called with, by bill id.
    std::vector<std::vector<std::string>> SignCalls() {
        std::vector<std::vector<std::string>> calls;
        for (const host::Call& c : Model().Calls()) {
            if (c.op != L"SignBillNode") continue;
            // The entry is opened before the nodes are read, so a call with an empty list still
            // shows up, as {}.
            calls.emplace_back();
            for (IParallelNode* n : c.nodes) calls.back().push_back(vxtest::U8(host::NodeName(n)));
        }
        return calls;
    }

    std::unique_ptr<host::HostCommandManager> manager;
    std::unique_ptr<sof::framework::IObject> observer;
    // Not deleted here. Attach renews it together with the manager and the observer, so a copy
    // taken before a second Attach must not be used.
    CPwSignBillCodeNotify* notify = nullptr;
    HostNode* pi = nullptr;
    std::vector<HostNode*> bills;
};

using Lists = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(SignBillCodeTest, SigningNumbersEachPrefixInListOrderByTheProjectsRule) {
    HostNode* money = Add(pi, 10, L"M", {{L"编码", CObject(L"010101001001")}});
    // With the prefix 010101001, B3 comes first and takes 001, B1 takes 002 and B2 takes 003. B4
    // has another prefix, whose count starts at 001 again. M carries the same code but uses up no
    // number. Fulls lists the results as B1 to B4, not in list order.
    CVxList<IParallelNode*> list{bills[2], money, bills[0], bills[3], bills[1]};
    pw::quantity::SignBillNode(list);
    EXPECT_EQ(Fulls(), (std::vector<std::string>{"010101001002", "010101001003", "010101001001",
                                                 "020101001001"}));
    EXPECT_FALSE(host::HasField(money, Key(63))) << "only bills are signed";
    EXPECT_EQ(list.GetCount(), 5) << "the list is left as it is";
    EXPECT_EQ(SignCalls(), (Lists{{"B3", "M", "B1", "B4", "B2"}}));

    // Rule "1,2": full codes of 12, the prefix of 10 characters and 2 digits.
    Project().page.Set(L"清单编码规则", L"1,2");
    // Numbering starts over with each call: B1 goes from 002 to 001 and B2 from 003 to 002. Under
    // this rule the code is 0101010010 followed by 01 or 02.
    CVxList<IParallelNode*> two{bills[0], bills[1]};
    pw::quantity::SignBillNode(two);
    EXPECT_EQ(Full(bills[0]), "010101001001");
    EXPECT_EQ(Full(bills[1]), "010101001002");

    CVxList<IParallelNode*> none;
    pw::quantity::SignBillNode(none);
    EXPECT_EQ(SignCalls().back(), std::vector<std::string>{}) << "an empty list is recorded too";
}

TEST_F(SignBillCodeTest, OrdinaryProjectSignsAllItsBillsInOneList) {
    // B5 lies one level deeper than the other bills, yet is collected after B4 and takes the
    // fourth number of its prefix; its own last digits, 077, do not count.
    HostNode* inner = Add(Add(pi, 2, L"sub"), 3, L"B5", {{L"编码", CObject(L"010101001077")}});
    for (const wchar_t* mode : {L"", L"框招批次清单"}) {
        SCOPED_TRACE(vxtest::U8(std::wstring(mode)));
        Project().page.Set(L"批次工程模式", mode);
        // Without clearing, the second mode would also see the list recorded for the first.
        Model().ClearCalls();
        ASSERT_TRUE(RunCommand());
        EXPECT_EQ(SignCalls(), (Lists{{"B1", "B2", "B3", "B4", "B5"}}));
        EXPECT_EQ(Fulls(), (std::vector<std::string>{"010101001001", "010101001002", "010101001003",
                                                     "020101001001"}));
        EXPECT_EQ(Full(inner), "010101001004");
    }
}

TEST_F(SignBillCodeTest, IndustryBatchSignsEachSubProjectsBillsTogether) {
    // B1 in S1 and S2, B2 and B4 in S2, nothing in S3.
    MakeBatch({L"S1", L"S2", L"S3"}, {{L"S1", L"S2"}, {L"S2"}, {}, {L"S2"}});
    ASSERT_TRUE(RunCommand());
    // B1 is first in both S1 and S2 and gets 001 each time, so the sub-projects agree and no
    // second round follows. S3 has no bills but still gets its own, empty call.
    EXPECT_EQ(SignCalls(), (Lists{{"B1"}, {"B1", "B2", "B4"}, {}}));
    EXPECT_EQ(Fulls(),
              (std::vector<std::string>{"010101001001", "010101001002", "(none)", "020101001001"}))
        << "a bill with an amount in no sub-project is not signed";
}

TEST_F(SignBillCodeTest, SubProjectsWhoseSharedBillWouldTakeTwoCodesAreSignedTogether) {
    // S1 holds B1 and B2, S2 only B2: signed one after the other, S2 would renumber B2 to 001,
    // the code of B1 in S1. S3 (B3) shares nothing and keeps its own numbering.
    MakeBatch({L"S1", L"S2", L"S3"}, {{L"S1"}, {L"S1", L"S2"}, {L"S3"}});
    ASSERT_TRUE(RunCommand());
    // B3 ends up with the same full code as B1. That is accepted, because they share no
    // sub-project, directly or through a common bill; codes need to differ only within a group
    // signed together. B4 has no amount and stays unsigned.
    EXPECT_EQ(Fulls(),
              (std::vector<std::string>{"010101001001", "010101001002", "010101001001", "(none)"}));
    // One list per sub-project first, then S1 and S2 together, S3 alone again.
    EXPECT_EQ(SignCalls(), (Lists{{"B1", "B2"}, {"B2"}, {"B3"}, {"B1", "B2"}, {"B3"}}));
}

TEST_F(SignBillCodeTest, WithoutWhatItNeedsNothingIsSigned) {
    struct Case {
        const char* name;
        std::function<void(SignBillCodeTest&)> setUp;
    } cases[] = {
        {"no project id", [](SignBillCodeTest& t) { t.Attach(L""); }},
        {"unknown project", [](SignBillCodeTest& t) { t.Attach(L"P9"); }},
        {"industry batch without a batch model",
         [](SignBillCodeTest& t) { t.P1().page.Set(L"批次工程模式", L"行业批次清单"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once per test, so each case rebuilds the project itself. The
        // pair must stay in this order, to leave a complete fixture for the framework's own
        // TearDown.
        TearDown();
        SetUp();
        c.setUp(*this);
        ASSERT_TRUE(RunCommand());
        // The command itself still succeeds. No call at all is expected here, not even one with an
        // empty list as for a sub-project without bills.
        EXPECT_EQ(Model().CallCount(L"SignBillNode"), 0);
        EXPECT_EQ(Fulls(), std::vector<std::string>(4, "(none)"));
    }
}

TEST_F(SignBillCodeTest, UndoGivesBackEveryFullCodeAsItWasAndRedoSignsAgain) {
    struct Case {
        const char* name;
        std::function<void(SignBillCodeTest&)> setUp;
        std::function<CommandBase*(SignBillCodeTest&)> command;
    } cases[] = {
        {"absent codes", [](SignBillCodeTest&) {},
         [](SignBillCodeTest& t) {
             CSimpleArray<ModifyDataValue> r;
             r.Add(ModifyDataValue(3, L"x", L"名称"));
             return new host::CModifyProjectItemCmd(t.pi, r);
         }},
        {"codes of other kinds",
         [](SignBillCodeTest& t) {
             // The field holds an integer and a floating-point number here, so undo has to bring
             // back the old value itself and not a text made from it.
             t.bills[0]->SetFieldValue(Key(63), CObject(5));
             t.bills[1]->SetFieldValue(Key(63), CObject(2.5));
         },
         [](SignBillCodeTest& t) {
             CSimpleArray<ModifyDataValue> r;
             r.Add(ModifyDataValue(3, L"x", L"名称"));
             return new host::CModifyProjectItemCmd(t.pi, r);
         }},
        {"the command changes a code, and with it the full codes",
         [](SignBillCodeTest& t) { t.SignAll(); },
         [](SignBillCodeTest& t) {
             CSimpleArray<ModifyDataValue> r;
             // B1 moves to the prefix 020101001 and, being first, takes its 001, which pushes B4
             // to 002. B2 and B3 move up to 001 and 002 of the old prefix. One changed code
             // therefore alters all four full codes.
             r.Add(ModifyDataValue(3, L"020101001001", L"编码"));
             return new host::CModifyProjectItemCmd(t.bills[0], r);
         }},
        {"the command writes a full code that the signing writes back",
         [](SignBillCodeTest& t) { t.bills[0]->SetFieldValue(Key(63), CObject(L"010101001001")); },
         [](SignBillCodeTest& t) {
             CSimpleArray<ModifyDataValue> r;
             // B1 goes from its code to zzz and back within one command. Undo has to reverse the
             // signing first and the command's own change after it; the other way round, zzz would
             // remain.
             r.Add(ModifyDataValue(3, L"zzz", L"完整编码"));
             return new host::CModifyProjectItemCmd(t.bills[0], r);
         }},
        {"a bill the command adds",
         [](SignBillCodeTest& t) {
             for (HostNode* b : t.bills) b->SetFieldValue(Key(63), CObject(L"已签"));
         },
         [](SignBillCodeTest& t) {
             // BN does not exist before the command, so undo has to remove it along with its full
             // code, and redo has to bring back both.
             return new host::CAddSelfDefineWastageCmd(
                 t.pi, 3, {{L"编码", CObject(L"010101001001")}}, L"BN");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setUp(*this);
        std::string before = vxtest::SnapshotAll();
        ASSERT_TRUE(manager->Execute(c.command(*this)));
        std::string after = vxtest::SnapshotAll();
        // Makes sure that the case changes something; otherwise the comparisons after undo would
        // pass without proving anything.
        EXPECT_NE(after, before);
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        ASSERT_TRUE(manager->RedoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), after);
        // A second undo shows that redo leaves behind everything needed to go back once more.
        ASSERT_TRUE(manager->UndoLast());
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

TEST_F(SignBillCodeTest, UndoAfterSigningPerSubProjectIsExactToo) {
    // B2 would be 002 in S1 but 001 in S2, so both are signed again together and B2 is written
    // more than once in a single command. One undo must reach back to the state before the first
    // of these writes.
    MakeBatch({L"S1", L"S2"}, {{L"S1"}, {L"S1", L"S2"}, {}, {L"S2"}});
    std::string before = vxtest::SnapshotAll();
    ASSERT_TRUE(RunCommand());
    std::string after = vxtest::SnapshotAll();
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(manager->RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

TEST_F(SignBillCodeTest, ASigningThatChangesNothingKeepsNothing) {
    ASSERT_TRUE(RunCommand());
    EXPECT_NE(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr);
    ASSERT_TRUE(RunCommand());
    // The second signing works out the same four codes, so there is nothing to undo and no nested
    // manager is kept for that command.
    EXPECT_EQ(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr)
        << "the codes were signed already";
    // The first undo meets a command without a nested manager and must still succeed; the second
    // one takes the codes away again.
    ASSERT_TRUE(manager->UndoLast());
    ASSERT_TRUE(manager->UndoLast());
    EXPECT_EQ(Fulls(), std::vector<std::string>(4, "(none)"));
}
