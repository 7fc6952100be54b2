// The precision command of batch-cost projects: the per-sub-project amounts of the bill items
// brought to their precision through nested batch-amount commands, with undo.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CPwSetPrecisionCmd.h"
#include "domain/set_precision_ext.h"
#include "frame/object_creator.h"
#include "frond/exception.h"
#include "standin/batch_model.h"
#include "standin/bill_detailed_modify_cmd.h"
#include "standin/extension_config.h"
#include "standin/precision.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::U8;
using ZjFrondEx::data::CObject;

// A command of another kind than the batch-amount command's.
class OtherCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    // Does nothing, which is enough: the case using this class needs a valid command whose
    // parameter is not the batch-amount one.
    void ExecuteCommand() override {}
};

// An object that is no command.
class PlainObject : public sof::framework::IObject {};

// P1, a batch-cost project with sub-projects S1 and S2 and the precision 清单 m 2, 清单 t 1:
//   B1 (m)  S1 1.2345 -> 1.23, S2 2.5 already at precision
//   B2 (t)  S1 0.04 rounds to 0 and stays, S2 3 (an integer) already at precision
//   B3 (m)  held by S1 alone: recomputed from its formula and content, 3.14159 -> 3.14
//   BX      a bill-like node of type 6, never touched
class PrecisionCmdTest : public vxtest::HostTest {
protected:
    // Every test starts from the standard project. Tests with a table of cases reset the model and
    // call Build again, which also points the bill members at the new nodes.
    void SetUp() override {
        HostTest::SetUp();
        Build();
    }
    void Build(bool withPrecision = true) {
        host::HostProject& p = Project();
        // This property marks the project as batch cost. The precision command compares it
        // exactly, as the case with a trailing blank shows.
        p.page.Set(L"插件类型", L"批次造价");
        if (withPrecision) {
            host::PrecisionSettings& settings = host::MakePrecisionSettings(p);
            settings.SetEntry(L"清单", L"m", 2);
            settings.SetEntry(L"清单", L"t", 1);
        }
        HostNode* pi = Add(p.itemRoot, 2, L"pi");
        b1 = Add(pi, 3, L"B1", {{L"单位", CObject(L"m")}});
        b2 = Add(pi, 3, L"B2", {{L"单位", CObject(L"t")}});
        // B3 carries a formula and a content because an amount held by a single sub-project is
        // recomputed from them, not rounded from the stored 5.
        b3 = Add(pi, 3, L"B3",
                 {{L"单位", CObject(L"m")},
                  {L"计算式", CObject(L"含量")},
                  {L"含量", CObject(L"3.14159")}});
        bx = Add(pi, 3, L"BX", {{L"单位", CObject(L"m")}});
        // Retyped after it was added. It keeps a bill's unit and gets amounts with too many
        // decimals, so it would visibly change if the command chose nodes by anything looser than
        // their type.
        bx->SetType(6);
        host::PcModel& model = host::MakeBatchModel(p);
        p.batchRoot->InsertChild(0, Model().NewSubProject(L"S1", L"sp1"));
        p.batchRoot->InsertChild(1, Model().NewSubProject(L"S2", L"sp2"));
        Put(model, b1, {{L"S1", CObject(1.2345)}, {L"S2", CObject(2.5)}});
        // At one decimal 0.04 rounds to 0, and such a result is not stored. The 3 is stored as an
        // integer, so a needless rewrite would show as a change of kind.
        Put(model, b2, {{L"S1", CObject(0.04)}, {L"S2", CObject(3)}});
        Put(model, b3, {{L"S1", CObject(5.0)}});
        Put(model, bx, {{L"S1", CObject(7.777)}, {L"S2", CObject(1.111)}});
    }
    static void Put(host::PcModel& model, IParallelNode* bill,
                    std::vector<std::pair<const wchar_t*, CObject>> values) {
        // Put leaves no SetValue entry in the call log, so the tests can count SetValue entries as
        // writes made by the command under test.
        for (auto& [sub, value] : values) model.TableOf(bill)->Put(sub, L"数量", value);
    }
    // The amount the batch model keeps, as text with its kind ("1.23#2"), "-" for none.
    std::string Amount(IParallelNode* bill, const wchar_t* sub) {
        // Looked up afresh on each call, so the helper still works after a case has reset and
        // rebuilt the model.
        CObject* v = host::FindBatchModel(L"P1")->TableOf(bill)->GetValue(sub, L"数量");
        // The kind is appended because equal numbers can differ in it: an integer 3 reads "3#1",
        // while the same amount rewritten as a double would read "3#2".
        return v ? U8(v->ToString()) + "#" + std::to_string(static_cast<int>(v->GetKind())) : "-";
    }
    // The arguments of each nested batch-amount command run so far.
    std::vector<std::vector<std::wstring>> Modifies() {
        // Filled in log order, oldest first. Each entry holds the sub-project id, the new text and
        // the old text.
        std::vector<std::vector<std::wstring>> out;
        for (const host::Call& c : Model().Calls())
            if (c.op == L"BillDetailedModifyCmd") out.push_back(c.args);
        return out;
    }

    HostNode* b1 = nullptr;
    HostNode* b2 = nullptr;
    HostNode* b3 = nullptr;
    HostNode* bx = nullptr;
};

TEST_F(PrecisionCmdTest, RegisteredUnderItsKeyForTheHostToConfigure) {
    // The created object is handed over raw, so the test takes ownership here; the casts below
    // merely look at the same object.
    std::unique_ptr<sof::framework::IObject> object(
        createObject(L"solvane.ui.cmd.SetPrecisionCmdExt"));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<CPwSetPrecisionCmd*>(object.get()), nullptr);
    auto* command = dynamic_cast<ZjFrondEx::cmd::CommandBaseEx*>(object.get());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(U8(command->GetCommandId()), "");
    EXPECT_TRUE(command->AllowUndo());
    // The extension interface is reached by a cross-cast from the plain object. The project id has
    // to be set through it before the command runs, since the command has no other source for it
    // here.
    auto* ext = dynamic_cast<ICmd_SetPrecisionExt*>(object.get());
    ASSERT_NE(ext, nullptr);
    ext->SetProjectID(L"P1");
    command->ExecuteCommand();
    EXPECT_EQ(Amount(b1, L"S1"), "1.23#2") << "the project id was taken";
}

TEST_F(PrecisionCmdTest, RoundsStoredAmountsThroughNestedCommandsAndUndoesThemNewestFirst) {
    const std::string before = vxtest::SnapshotAll();
    CPwSetPrecisionCmd cmd;
    cmd.SetProjectID(L"P1");
    cmd.ExecuteCommand();
    EXPECT_EQ(Amount(b1, L"S1"), "1.23#2");
    EXPECT_EQ(Amount(b1, L"S2"), "2.5#2");
    EXPECT_EQ(Amount(b2, L"S1"), "0.04#2") << "a rounded 0 keeps the old value";
    EXPECT_EQ(Amount(b2, L"S2"), "3#1") << "already at precision: kept as it is";
    EXPECT_EQ(Amount(b3, L"S1"), "3.14#2") << "recomputed from formula and content";
    EXPECT_EQ(Amount(bx, L"S1"), "7.777#2");
    EXPECT_EQ(Amount(bx, L"S2"), "1.111#2");
    // Only the two changes ran a nested command: none for amounts already at precision.
    EXPECT_EQ(cmd.TEST_NestedCount(), 2);
    EXPECT_EQ(Modifies(), (std::vector<std::vector<std::wstring>>{{L"S1", L"1.23", L"1.2345"},
                                                                  {L"S1", L"3.14", L"5"}}));
    EXPECT_EQ(Model().CallCount(L"SetValue"), 2);

    Model().ClearCalls();
    cmd.ExecuteUndo();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(cmd.TEST_NestedCount(), 0);
    std::vector<IParallelNode*> undone;
    for (const host::Call& c : Model().Calls())
        if (c.op == L"SetValue") undone.push_back(c.nodes.front());
    EXPECT_EQ(undone, (std::vector<IParallelNode*>{b3, b1})) << "newest first";
}

// The same work under the host's command manager. Full snapshots are compared after each step, and
// undo is run a second time to prove that redo left the command undoable.
TEST_F(PrecisionCmdTest, AtTheTopLevelUndoAndRedoGiveBackEachState) {
    const std::string before = vxtest::SnapshotAll();
    auto* cmd =
        dynamic_cast<CPwSetPrecisionCmd*>(createObject(L"solvane.ui.cmd.SetPrecisionCmdExt"));
    ASSERT_NE(cmd, nullptr);
    cmd->SetProjectID(L"P1");
    host::HostCommandManager mgr;
    ASSERT_TRUE(mgr.Execute(cmd));
    const std::string after = vxtest::SnapshotAll();
    EXPECT_NE(after, before);
    // One journal entry each for B1 and B3. An amount already at its precision, or one that would
    // round to 0, must not appear.
    EXPECT_EQ(mgr.LastJournal().ValueChanges().size(), 2u);
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(mgr.RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

TEST_F(PrecisionCmdTest, ProjectsItDoesNotWorkOnAreLeftAsTheyWere) {
    const struct {
        const char* name;
        std::function<void(host::HostProject&)> change;
        const wchar_t* projectId;
        bool withPrecision = true;
    } cases[] = {
        {"not batch cost", [](host::HostProject& p) { p.page.Set(L"插件类型", L""); }, L"P1"},
        {"batch cost with a blank",
         [](host::HostProject& p) { p.page.Set(L"插件类型", L"批次造价 "); }, L"P1"},
        {"no property page", [](host::HostProject&) {}, L"P9"},
        {"no precision settings", [](host::HostProject&) {}, L"P1", false},
        {"no sub-projects",
         [](host::HostProject& p) {
             p.batchRoot->RemoveChild(1);
             p.batchRoot->RemoveChild(0);
         },
         L"P1"},
        {"no bills",
         [](host::HostProject& p) {
             IParallelNode* pi = p.itemRoot->GetChild(0);
             while (pi->GetChildCount() > 0) pi->RemoveChild(0);
         },
         L"P1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::HostModel::Reset();
        Build(c.withPrecision);
        c.change(Project());
        const std::string before = vxtest::SnapshotAll();
        CPwSetPrecisionCmd cmd;
        cmd.SetProjectID(c.projectId);
        cmd.ExecuteCommand();
        EXPECT_EQ(vxtest::SnapshotAll(), before);
        EXPECT_EQ(cmd.TEST_NestedCount(), 0);
        cmd.ExecuteUndo();
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
}

TEST_F(PrecisionCmdTest, TheSingleSubProjectRule) {
    const struct {
        const char* name;
        const wchar_t* formula;
        const wchar_t* content;
        CObject stored;
        const char* amount;  // B3's S1 after execution
        int nested;          // nested commands of the execution
    } cases[] = {
        {"recomputed and rounded", L"含量", L"3.14159", CObject(5.0), "3.14#2", 2},
        {"rounded to 0: unchanged", L"含量", L"0.001", CObject(5.0), "5#2", 1},
        {"already so: no command", L"含量", L"3.14159", CObject(3.14), "3.14#2", 1},
        {"an empty content counts 0: unchanged", L"含量", L"", CObject(5.0), "5#2", 1},
        // A formula that gives nothing leaves the stored amount, brought to the precision.
        {"no formula: the stored amount rounded", L"", L"3.14159", CObject(5.678), "5.68#2", 2},
        {"no formula, already so", L"", L"3.14159", CObject(5), "5#1", 1},
        {"no formula, rounding to 0: unchanged", L"", L"", CObject(0.004), "0.004#2", 1},
        {"a formula that cannot be read", L"含量*", L"1", CObject(5.678), "5.68#2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::HostModel::Reset();
        Build();
        b3->SetFieldValue(L"计算式", CObject(c.formula));
        b3->SetFieldValue(L"含量", CObject(c.content));
        host::FindBatchModel(L"P1")->TableOf(b3)->Put(L"S1", L"数量", c.stored);
        CPwSetPrecisionCmd cmd;
        cmd.SetProjectID(L"P1");
        cmd.ExecuteCommand();
        EXPECT_EQ(Amount(b3, L"S1"), c.amount);
        EXPECT_EQ(cmd.TEST_NestedCount(), c.nested);
    }
}

// In an industry-batch bill project the recomputed amount of a single sub-project is stored
// straight into the batch model, by a nested write: undo gives back exactly what was stored,
// value and kind, and so does the undo after a redo.
TEST_F(PrecisionCmdTest, IndustryBatchBillProjectStoresTheSingleAmountDirectlyAndUndoGivesItBack) {
    Project().page.Set(L"批次工程模式", L"行业批次清单");
    const struct {
        const char* name;
        CObject stored;  // B3's S1 before
        const char* back;
    } cases[] = {
        {"a number", CObject(5.0), "5#2"},
        {"a whole number", CObject(5), "5#1"},
        {"a text", CObject(L"5"), "5#0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::FindBatchModel(L"P1")->TableOf(b3)->Put(L"S1", L"数量", c.stored);
        Model().ClearCalls();
        CPwSetPrecisionCmd cmd;
        cmd.SetProjectID(L"P1");
        cmd.ExecuteCommand();
        EXPECT_EQ(Amount(b3, L"S1"), "3.14#2");
        EXPECT_EQ(Amount(b1, L"S1"), "1.23#2");
        EXPECT_EQ(cmd.TEST_NestedCount(), 2) << "B1's change and B3's store";
        EXPECT_EQ(Modifies().size(), 1u) << "B3's store is no batch-amount command";
        cmd.ExecuteUndo();
        EXPECT_EQ(Amount(b1, L"S1"), "1.2345#2");
        EXPECT_EQ(Amount(b3, L"S1"), c.back);
        cmd.ExecuteRedo();
        EXPECT_EQ(Amount(b3, L"S1"), "3.14#2");
        cmd.ExecuteUndo();
        EXPECT_EQ(Amount(b3, L"S1"), c.back);
    }
}

TEST_F(PrecisionCmdTest, AChangeWhoseCommandCannotBeMadeIsSkipped) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        int nested;
    } cases[] = {
        {"no extension configuration", [] { host::ExtensionClasses::Get().SetPresent(false); }, 0},
        {"no such class",
         [] { host::ExtensionClasses::Get().Unregister(host::kBillDetailedModifyCmdKey); }, 0},
        {"creation throws",
         [] {
             host::ExtensionClasses::Get().Register(
                 host::kBillDetailedModifyCmdKey,
                 []() -> sof::framework::IObject* { throw frond::Exception(L"坏了", L""); });
         },
         0},
        {"creation throws a parameter error",
         [] {
             host::ExtensionClasses::Get().Register(
                 host::kBillDetailedModifyCmdKey,
                 []() -> sof::framework::IObject* { throw frond::ExpParam(L"参数", L""); });
         },
         0},
        {"not a command",
         [] {
             host::ExtensionClasses::Get().Register(host::kBillDetailedModifyCmdKey,
                                                    [] { return new PlainObject(); });
         },
         0},
        {"a command without the parameter",
         [] {
             host::ExtensionClasses::Get().Register(host::kBillDetailedModifyCmdKey,
                                                    [] { return new OtherCmd(); });
         },
         0},
        {"only the first creation throws",
         [] {
             auto calls = std::make_shared<int>(0);
             host::ExtensionClasses::Get().Register(host::kBillDetailedModifyCmdKey,
                                                    [calls]() -> sof::framework::IObject* {
                                                        if ((*calls)++ == 0)
                                                            throw frond::Exception(L"坏了", L"");
                                                        return new host::CBillDetailedModifyCmd();
                                                    });
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::HostModel::Reset();
        Build();
        c.arrange();
        CPwSetPrecisionCmd cmd;
        cmd.SetProjectID(L"P1");
        cmd.ExecuteCommand();
        EXPECT_EQ(cmd.TEST_NestedCount(), c.nested);
        EXPECT_EQ(Amount(b1, L"S1"), "1.2345#2") << "the first change is skipped";
        EXPECT_EQ(Amount(b3, L"S1"), c.nested == 1 ? "3.14#2" : "5#2");
    }
}

}  // namespace
