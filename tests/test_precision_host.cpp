// The host's precision pieces: the precision settings and their service, the extension
// configuration with the batch-amount command, the quantity editor and the resource summary.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/bill_detailed_modify.h"
#include "domain/set_precision_ext.h"
#include "domain/quantity.h"
#include "frond/exception.h"
#include "services/names.h"
#include "services/precision.h"
#include "services/project_items.h"
#include "services/quantity_editor.h"
#include "solvane/extension.h"
#include "standin/batch_model.h"
#include "standin/bill_detailed_modify_cmd.h"
#include "standin/extension_config.h"
#include "standin/precision.h"
#include "standin/precision_cmd.h"
#include "standin/quantity_editor.h"
#include "standin/service_registry.h"
#include "tests/fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::U8;
using ZjFrondEx::data::CObject;

// Returns null when the registered object does not implement the requested interface, which is why
// the tests assert the pointer before using it.
template <typename T>
T* Service(const wchar_t* name) {
    return dynamic_cast<T*>(host::ServiceRegistry::Get().Find(name));
}

// Runs a step as a top-level command, throwing at the end when told to.
class StepCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    // With the fail flag set, the exception comes after the step has finished, so there are
    // completed writes to roll back.
    StepCmd(std::function<void()> step, bool fail) : step_(std::move(step)), fail_(fail) {}
    void ExecuteCommand() override {
        step_();
        if (fail_) throw frond::Exception(L"放弃", nullptr);
    }

private:
    std::function<void()> step_;
    bool fail_;
};

// Adds nothing to the base fixture. The settings are made inside each test, because several tests
// also check the state before they exist.
class PrecisionHostTest : public vxtest::HostTest {};

// The lookup goes from type and unit, to the type's entry with an empty unit, to the default. So
// 清单/t gives 1 by its type, and 消耗量/m has no entry at either level and gives the default 4. Units
// are compared with case, so "M" misses the entry for "m" and also gives 1.
TEST_F(PrecisionHostTest, DecimalsFallBackFromTheUnitToTheTypeToTheDefault) {
    IPrecisionMgrService* service = Service<IPrecisionMgrService>(kPrecisionMgrServiceName);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetPrjPrecision(L"P1"), nullptr);
    // A project without settings still gets an answer, 2 decimals, although the settings pointer
    // above is null. Callers of GetPrecision need no check of their own.
    EXPECT_EQ(service->GetPrecision(L"P1", L"清单", L"m"), 2) << "no settings";
    host::PrecisionSettings& s = host::MakePrecisionSettings(Project());
    EXPECT_EQ(&host::MakePrecisionSettings(Project()), &s);  // made once
    EXPECT_EQ(service->GetPrjPrecision(L"P1"), &s);
    s.SetEntry(L"清单", L"m", 3);
    s.SetEntry(L"清单", L"", 1);
    // A 0 is a real entry meaning no decimals, not a missing one: it must come back as 0 and not
    // fall through to the default.
    s.SetEntry(L"消耗量", L"kg", 0);
    s.SetDefault(4);
    const struct {
        const wchar_t* type;
        const wchar_t* unit;
        int places;
    } cases[] = {{L"清单", L"m", 3},   {L"清单", L"t", 1}, {L"清单", L"", 1}, {L"消耗量", L"kg", 0},
                 {L"消耗量", L"m", 4}, {L"方案", L"m", 4}, {L"清单", L"M", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(service->GetPrecision(L"P1", c.type, c.unit), c.places)
            << U8(std::wstring(c.type)) << "/" << U8(std::wstring(c.unit));
    // The default of 4 belongs to P1's settings. An unknown project still gets 2.
    EXPECT_EQ(service->GetPrecision(L"P9", L"清单", L"m"), 2);
    EXPECT_EQ(service->GetPrjPrecision(L""), nullptr);
    EXPECT_EQ(service->GetPrjPrecision(nullptr), nullptr);
}

// Two ways to write the same entry: SetEntry stores it quietly, while SetPrecision also raises the
// update-all flag. Code that fills in settings without wanting the nodes recalculated has to use
// SetEntry.
TEST_F(PrecisionHostTest, TheDialogsChangeAsksForTheUpdateOfEveryNode) {
    host::PrecisionSettings& s = host::MakePrecisionSettings(Project());
    EXPECT_FALSE(s.NeedUpdateAll());
    s.SetEntry(L"清单", L"m", 3);
    EXPECT_FALSE(s.NeedUpdateAll()) << "a plain entry leaves the request";
    s.SetPrecision(L"清单", L"m", 1);
    EXPECT_TRUE(s.NeedUpdateAll());
    EXPECT_EQ(s.Entry(L"清单", L"m"), 1);
    // An empty optional removes the entry, so later lookups for this unit fall back to the type or
    // the default.
    s.SetEntry(L"清单", L"m", std::nullopt);
    EXPECT_EQ(s.Entry(L"清单", L"m"), std::nullopt);
    s.SetNeedUpdateAll(false);
    EXPECT_FALSE(s.NeedUpdateAll());
}

// The same three writes run twice, first in a command that fails and then in one that succeeds.
// The first run must restore the entries, the default and the update-all flag alike, since the
// snapshot covers them all.
TEST_F(PrecisionHostTest, SettingsWritesAreListedAndRolledBackWithTheCommand) {
    host::PrecisionSettings& s = host::MakePrecisionSettings(Project());
    s.SetEntry(L"清单", L"m", 3);
    const std::string before = vxtest::SnapshotAll();
    auto step = [&] {
        s.SetPrecision(L"清单", L"m", 1);
        s.SetEntry(L"消耗量", L"", 0);
        s.SetDefault(5);
    };
    host::HostCommandManager mgr;
    // The exception does not leave the manager; it is reported as false.
    EXPECT_FALSE(mgr.Execute(new StepCmd(step, true)));
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    ASSERT_TRUE(mgr.Execute(new StepCmd(step, false)));
    std::vector<std::string> lines;
    for (const std::wstring& text : mgr.LastJournal().ExternalChanges()) lines.push_back(U8(text));
    // Listed in the order of writing. SetPrecision accounts for two lines, the entry and the flag,
    // and a missing entry reads as (none), which keeps it apart from a 0. The default starts at 2.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "precision 清单 \"m\": 3 → 1", "precision update-all: off → on",
                         "precision 消耗量 \"\": (none) → 0", "precision default: 2 → 5"}));
    // The description does not follow the order of writing: 消耗量 comes first although 清单 was
    // written before it.
    EXPECT_EQ(U8(host::DescribePrecision(Project())),
              "precision default=5 update-all=on 消耗量/=0 清单/m=1\n");
}

// The settings belong to the host model, so a pointer or reference to them must not be used after
// a reset.
TEST_F(PrecisionHostTest, SettingsGoWithTheHostModel) {
    host::MakePrecisionSettings(Project());
    host::HostModel::Reset();
    EXPECT_EQ(host::FindPrecisionSettings(L"P1"), nullptr);
}

// P1 as a batch project: bill B1 with a value table, sub-projects S1 and S2.
class ExtensionTest : public vxtest::HostTest {
protected:
    // The model has to exist before the bill's value table can be taken from it. The table pointer
    // is kept so that tests can store and read amounts without going through a command.
    void SetUp() override {
        HostTest::SetUp();
        b1 = Add(Add(Project().itemRoot, 2, L"pi"), 3, L"B1");
        host::PcModel& model = host::MakeBatchModel(Project());
        Project().batchRoot->InsertChild(0, Model().NewSubProject(L"S1", L"sp1"));
        Project().batchRoot->InsertChild(1, Model().NewSubProject(L"S2", L"sp2"));
        table = model.TableOf(b1);
    }
    // The host's batch-amount command, made through the extension configuration.
    ZjFrondEx::cmd::CommandBaseEx* MakeModify(const wchar_t* subPrjId, const wchar_t* newValue,
                                              IParallelNode* node = nullptr) {
        // Taken through the configuration and not with new, so the tests use the same route as a
        // plug-in that knows just the class key.
        frond::share_ptr<sof::framework::IObject> object =
            rcp::core::InternalPlatform::getDefault()
                ->getExtensionConfiguration()
                ->CreateClassObject(L"solvane.cmd.pc.BillDetailedModifyCmd");
        auto command = frond::dynamic_pointer_cast<ZjFrondEx::cmd::CommandBaseEx>(object);
        // Dropped so that the cast pointer is the one holder left when it releases the command to
        // the caller.
        object.reset();
        // The command takes its input from this parameter object, which has to be filled before
        // execution.
        auto* param = dynamic_cast<CBillDetailedModifyCmdParam*>(command->GetParameter());
        param->node = node ? node : b1;
        param->subPrjId = subPrjId;
        param->newValue = newValue;
        // A fixed text that need not match the stored amount. The undo test relies on this: the
        // value it gets back must come from what the command saved itself.
        param->oldValue = L"0";
        return command.release();
    }
    HostNode* b1 = nullptr;
    host::ValueTable* table = nullptr;
};

// Covers the three outcomes of a creation: a new object for a registered key, an empty pointer for
// an unknown key, and a parameter error for an empty or null key.
TEST_F(ExtensionTest, ConfigurationMakesRegisteredClassesByExactKey) {
    rcp::core::ExtensionConfiguration* config =
        rcp::core::InternalPlatform::getDefault()->getExtensionConfiguration();
    ASSERT_NE(config, nullptr);
    frond::share_ptr<sof::framework::IObject> a =
        config->CreateClassObject(L"solvane.cmd.pc.BillDetailedModifyCmd");
    frond::share_ptr<sof::framework::IObject> b =
        config->CreateClassObject(L"solvane.cmd.pc.BillDetailedModifyCmd");
    ASSERT_TRUE(a);
    EXPECT_NE(a.get(), b.get()) << "a new object each time";
    auto command = frond::dynamic_pointer_cast<frond::commkit::CommandBase>(a);
    ASSERT_TRUE(command);
    EXPECT_EQ(U8(command->GetCommandId()), "solvane.cmd.pc.BillDetailedModifyCmd");
    auto* param = dynamic_cast<CBillDetailedModifyCmdParam*>(command->GetParameter());
    ASSERT_NE(param, nullptr);
    // A fresh command starts with an empty parameter, so nothing carries over from an earlier
    // object.
    EXPECT_EQ(param->node, nullptr);
    EXPECT_TRUE(param->subPrjId.IsEmpty() && param->newValue.IsEmpty() &&
                param->oldValue.IsEmpty());

    // Differs from the registered key in letter case alone, which is enough to miss it.
    EXPECT_FALSE(config->CreateClassObject(L"solvane.cmd.pc.billdetailedmodifycmd"));
    EXPECT_FALSE(config->CreateClassObject(L"no.such.class"));
    EXPECT_THROW(config->CreateClassObject(L""), frond::ExpParam);
    EXPECT_THROW(config->CreateClassObject(nullptr), frond::ExpParam);
    // Two successes, two unknown keys and two that throw: the call is logged whatever its outcome.
    EXPECT_EQ(Model().CallCount(L"CreateClassObject"), 6);

    // An absent configuration is a null pointer, not an empty object, so callers have to check it
    // before creating anything.
    host::ExtensionClasses::Get().SetPresent(false);
    EXPECT_EQ(rcp::core::InternalPlatform::getDefault()->getExtensionConfiguration(), nullptr);
    // Two changes are made, the absent configuration and the removed class, so that the reset
    // below has to bring back both.
    host::ExtensionClasses::Get().Unregister(L"solvane.cmd.pc.BillDetailedModifyCmd");
    host::HostModel::Reset();  // back to the host's own classes
    config = rcp::core::InternalPlatform::getDefault()->getExtensionConfiguration();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(config->CreateClassObject(L"solvane.cmd.pc.BillDetailedModifyCmd"));
}

// The three targets differ in what undo must restore: an integer, a text that is no number, and no
// value at all. The command writes a double in each case, so restoring from a formatted number
// would lose the first two, and the third must disappear again.
TEST_F(ExtensionTest, BatchAmountCommandUndoesToTheExactValueBefore) {
    table->SetValue(L"S1", L"数量", CObject(3));         // an integer
    table->SetValue(L"S2", L"数量", CObject(L"2.50m"));  // a text
    const std::string before = vxtest::SnapshotAll();
    // The plain library manager is used here, which shows that the command does its own undo and
    // needs no help from the host's journal.
    frond::commkit::CommandManager mgr;
    // S1 and S2 overwritten, S3 (not in the batch tree) made.
    for (const wchar_t* sub : {L"S1", L"S2", L"S3"}) mgr.Execute(MakeModify(sub, L"1.25"), true);
    for (const wchar_t* sub : {L"S1", L"S2", L"S3"}) {
        ASSERT_NE(table->GetValue(sub, L"数量"), nullptr) << U8(std::wstring(sub));
        EXPECT_EQ(table->GetValue(sub, L"数量")->GetKind(), CObject::Kind::Double);
        EXPECT_EQ(table->GetValue(sub, L"数量")->ToDouble(), 1.25);
    }
    const std::string after = vxtest::SnapshotAll();
    const host::Call* call = Model().LastCall(L"BillDetailedModifyCmd");
    ASSERT_NE(call, nullptr);
    // The last argument is the "0" from the parameter and not the value found in the table, which
    // for S3 did not exist.
    EXPECT_EQ(call->args, (std::vector<std::wstring>{L"S3", L"1.25", L"0"}));
    EXPECT_EQ(call->nodes, std::vector<IParallelNode*>{b1});
    while (mgr.GetCount() > 0) mgr.UndoLast(true);
    // The commands were undone from S3 back to S1, and the whole state must match, including the
    // kinds of the two old values.
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    // The loop ends when the manager reports that nothing is left to redo, so its body stays
    // empty.
    while (mgr.RedoLast(true)) {
    }
    EXPECT_EQ(vxtest::SnapshotAll(), after);
}

// The bill lies in P2, which has no batch model and so no value table. Execution must pass without
// a write, and undo must cope with having no saved value.
TEST_F(ExtensionTest, BatchAmountCommandWithoutAValueTableWritesNothing) {
    HostNode* other = Add(Project(L"P2").itemRoot, 3, L"X1");
    const std::string before = vxtest::SnapshotAll();
    frond::commkit::CommandManager mgr;
    mgr.Execute(MakeModify(L"S1", L"1", other), true);
    mgr.UndoLast(false);
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(Model().CallCount(L"SetValue"), 0);
}

// Acceptance depends on two things, the node's type and its project. The nodes of each type hang
// below the same project item, so the type alone decides there; the later checks use type 5, which
// is accepted in P1, to isolate the project.
TEST_F(PrecisionHostTest, QuantityEditorAcceptsBillsNormsAndConsumptionItemsOfItsProject) {
    IQuantityEditorService* service = Service<IQuantityEditorService>(kQuantityEditorServiceName);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetEditor(), nullptr) << "none open";
    // Opening the editor binds it to P1. The service then hands out this same object, not a copy.
    host::QuantityEditor& editor = host::OpenQuantityEditor(L"P1");
    EXPECT_EQ(service->GetEditor(), &editor);
    HostNode* pi = Add(Project().itemRoot, 2, L"pi");
    for (int type : {3, 4, 5, 10, 13}) EXPECT_TRUE(editor.AcceptNode(Add(pi, type, L""))) << type;
    for (int type : {2, 6, 7, 8, 9, 11, 512, 516})
        EXPECT_FALSE(editor.AcceptNode(Add(pi, type, L""))) << type;
    EXPECT_FALSE(editor.AcceptNode(Add(Project(L"P2").itemRoot, 5, L""))) << "another project";
    // A node that was never inserted into a tree has no project, so it is refused even though its
    // type fits.
    EXPECT_FALSE(editor.AcceptNode(Model().NewNode(5))) << "in no project";
    EXPECT_FALSE(editor.AcceptNode(nullptr));
    // After this the editor reference above must not be used again, since the editor closes with
    // the model.
    host::HostModel::Reset();
    EXPECT_EQ(service->GetEditor(), nullptr) << "closed with the model";
}

// A resource summary is recognised by a field value, not by a node type: it is a type 2 project
// item like the ordinary one beside it.
TEST_F(PrecisionHostTest, ResourceSummaryIsTheProjectItemOfTheResourceSpeciality) {
    // The summary (专业类型 "人材机") holds the resource container as its first child.
    HostNode* lines = Add(Project().itemRoot, 2, L"I1", {{L"专业类型", CObject(L"架空线路工程")}});
    HostNode* summary = Add(Project().itemRoot, 2, L"RS", {{L"专业类型", CObject(L"人材机")}});
    HostNode* container = Add(summary, 1, L"RC");
    Add(container, 7, L"L1");
    IProjectItemsMgrService* items = Service<IProjectItemsMgrService>(kProjectItemsMgrServiceName);
    CVxList<IParallelNode*> out;
    items->GetSpeItemList(L"P1", L"人材机", out);
    ASSERT_EQ(out.GetCount(), 1);
    EXPECT_EQ(out[0], summary);
    EXPECT_EQ(out[0]->GetChild(0), container);
    // The same list is passed again on purpose. The count of 2, with the ordinary item in second
    // place, shows that the service appends and does not clear; a caller who wants one speciality
    // must start with an empty list.
    items->GetSpeItemList(L"P1", L"架空线路工程", out);
    EXPECT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out[1], lines);
    CVxList<IParallelNode*> none;
    // An unknown project adds nothing and raises no error.
    items->GetSpeItemList(L"P9", L"人材机", none);
    EXPECT_EQ(none.GetCount(), 0);
}

// A consumption item's "父级量" comes through its proxy in the item tree only: a scheme-side proxy
// does not count.
TEST_F(PrecisionHostTest, ParentAmountComesThroughTheItemTreeProxyOnly) {
    // The two bills hold different amounts so that the result names its source: with content 1.5,
    // B1 gives 1.5*4 = 6 and B2 gives 1.5*2 = 3.
    HostNode* pi = Add(Project().itemRoot, 2, L"pi");
    HostNode* b1 = Add(pi, 3, L"B1", {{L"数量", CObject(4.0)}});
    HostNode* b2 = Add(pi, 3, L"B2", {{L"数量", CObject(2.0)}});
    HostNode* w1 = Add(b1, 5, L"W1");
    HostNode* scheme = Add(Add(Project().schemeRoot, 512, L"S1"), 514, L"SI1");
    // Added before the item-tree proxy and left in place, so the second result shows that the
    // item-tree proxy is found although the item has another, older one.
    AddProxy(scheme, 513, w1, L"SX1");
    double amount = 0;
    EXPECT_EQ(U8(common::tool::CalcWastageAmount(L"含量*父级量", L"1.5", w1, amount)), "");
    EXPECT_EQ(amount, 6.0) << "the own parent, not the scheme item";
    AddProxy(b2, 516, w1, L"X1");
    EXPECT_EQ(U8(common::tool::CalcWastageAmount(L"含量*父级量", L"1.5", w1, amount)), "");
    EXPECT_EQ(amount, 3.0) << "the parent of the item-tree proxy";
}

// The extension as a plug-in would register it: traces what the host's command does with it.
class TraceExt : public ZjFrondEx::cmd::CommandBaseEx, public ICmd_SetPrecisionExt {
public:
    // Static because the host's command creates and destroys the extension itself, so a test holds
    // no pointer to it. It also outlives the fixture's manager, whose stored commands write to it
    // when they are destroyed.
    static inline std::vector<std::string> trace;
    // The destructor leaves a mark so that the tests can see when the nested command is dropped,
    // not just when it is undone.
    ~TraceExt() override { trace.push_back("~"); }
    void SetProjectID(const CStringW& id) override { trace.push_back("id " + U8(id)); }
    void ExecuteCommand() override { trace.push_back("run"); }
    void ExecuteUndo() override { trace.push_back("undo"); }
};

// An object of the extension's key that is no command.
class NotACommand : public sof::framework::IObject, public ICmd_SetPrecisionExt {
public:
    // Has the right interface, so the case using it fails for one reason alone: the object cannot
    // be run as a command.
    void SetProjectID(const CStringW&) override {}
};

class HostPrecisionCmdTest : public vxtest::HostTest {
protected:
    // Starts each test with one known entry, 清单/m = 3, so that an undo has a definite value to
    // return to.
    void SetUp() override {
        HostTest::SetUp();
        // Needed because the trace is static and may still hold entries from an earlier test.
        TraceExt::trace.clear();
        settings = &host::MakePrecisionSettings(Project());
        settings->SetEntry(L"清单", L"m", 3);
    }
    static sof::framework::IObject* MakeTrace(const wchar_t* key) {
        // Records the key it was asked for, which lets a test check that the host's command
        // requests the extension under the right name.
        TraceExt::trace.push_back("make " + U8(std::wstring(key)));
        return new TraceExt();
    }
    // The defaults describe the normal case: update-all requested, the tracing maker and project
    // P1. The command is returned raw and meant to go straight to the manager's Execute.
    host::CSetPrecisionCmd* Cmd(std::vector<host::PrecisionEdit> edits, bool updateAll = true,
                                host::ObjectMaker maker = MakeTrace, std::wstring id = L"P1") {
        return new host::CSetPrecisionCmd(std::move(id), std::move(edits), updateAll,
                                          std::move(maker));
    }
    std::vector<std::string> Changes() {
        std::vector<std::string> out;
        for (const std::wstring& t : mgr.LastJournal().ExternalChanges()) out.push_back(U8(t));
        return out;
    }
    host::PrecisionSettings* settings = nullptr;
    host::HostCommandManager mgr;
};

// Follows one command through execute, undo and redo. Execution writes the settings, makes the
// extension, gives it the project id and runs it. Undo calls the extension's undo and then
// destroys it, so redo has to ask the maker for a new one, as the second "make" entry shows.
TEST_F(HostPrecisionCmdTest, ChangesTheSettingsRunsTheExtensionNestedAndUndoesExactly) {
    const std::string before = vxtest::SnapshotAll();
    host::CSetPrecisionCmd* cmd = Cmd({{L"清单", L"m", 1}, {L"消耗量", L"", 4}});
    ASSERT_TRUE(mgr.Execute(cmd));
    EXPECT_EQ(U8(cmd->GetCommandId()), "solvane.ui.cmd.SetPrecisionCmd");
    EXPECT_EQ(settings->Decimals(L"清单", L"m"), 1);
    // The edit has an empty unit and so sets the level of the whole type; kg has no entry of its
    // own and falls back to it.
    EXPECT_EQ(settings->Decimals(L"消耗量", L"kg"), 4);
    EXPECT_TRUE(settings->NeedUpdateAll());
    EXPECT_EQ(TraceExt::trace,
              (std::vector<std::string>{"make solvane.ui.cmd.SetPrecisionCmdExt", "id P1", "run"}));
    EXPECT_EQ(cmd->GetSubCommandManager()->GetCount(), 1) << "kept by the sub-command manager";
    // The edits are journaled in their given order, followed by one line for the update-all flag
    // however many edits there are.
    EXPECT_EQ(Changes(), (std::vector<std::string>{"precision 清单 \"m\": 3 → 1",
                                                   "precision 消耗量 \"\": (none) → 4",
                                                   "precision update-all: off → on"}));
    const std::string after = vxtest::SnapshotAll();

    TraceExt::trace.clear();
    ASSERT_TRUE(mgr.UndoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), before);
    EXPECT_EQ(TraceExt::trace, (std::vector<std::string>{"undo", "~"})) << "extension first";
    TraceExt::trace.clear();
    ASSERT_TRUE(mgr.RedoLast());
    EXPECT_EQ(vxtest::SnapshotAll(), after);
    EXPECT_EQ(TraceExt::trace,
              (std::vector<std::string>{"make solvane.ui.cmd.SetPrecisionCmdExt", "id P1", "run"}));
}

// Passing false means "do not request", not "clear". The flag stays off in the first run, and in
// the second a flag raised earlier is left on.
TEST_F(HostPrecisionCmdTest, WithoutTheRequestTheUpdateAllFlagStaysAsItWas) {
    ASSERT_TRUE(mgr.Execute(Cmd({{L"清单", L"m", 1}}, false)));
    EXPECT_FALSE(settings->NeedUpdateAll());
    settings->SetNeedUpdateAll(true);
    ASSERT_TRUE(mgr.Execute(Cmd({{L"清单", L"m", 2}}, false)));
    EXPECT_TRUE(settings->NeedUpdateAll()) << "a request still open stays open";
}

// All edits are checked before the first is applied. The second case shows why this matters: its
// first edit is valid, and applying it before meeting the 16 would leave a half-changed project.
TEST_F(HostPrecisionCmdTest, BadInputIsRefusedBeforeAnyChange) {
    Project(L"P2");  // no settings
    const std::string before = vxtest::SnapshotAll();
    const struct {
        const char* name;
        host::CSetPrecisionCmd* cmd;
        const char* error;
    } cases[] = {
        {"no settings", Cmd({{L"清单", L"m", 1}}, true, MakeTrace, L"P2"), "工程“P2”没有精度设置"},
        {"too many places", Cmd({{L"清单", L"m", 1}, {L"清单", L"t", 16}}),
         "精度必须是0到15之间的整数"},
        {"negative places", Cmd({{L"清单", L"m", -1}}), "精度必须是0到15之间的整数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mgr.Execute(c.cmd));
        EXPECT_EQ(U8(mgr.LastError()), c.error);
        EXPECT_EQ(vxtest::SnapshotAll(), before);
    }
    // The maker was not called even once, so refused input does not reach the extension either.
    EXPECT_TRUE(TraceExt::trace.empty()) << "no extension made";
}

// A missing extension is no error: with no maker, a maker returning null, or an object that is no
// command, the settings still change and the execution succeeds. The absence is noted once in the
// call log, and undo restores the 3.
TEST_F(HostPrecisionCmdTest, WithoutAnExtensionOnlyTheSettingsChange) {
    const struct {
        const char* name;
        host::ObjectMaker maker;
    } cases[] = {
        {"no maker", nullptr},
        {"nothing made", [](const wchar_t*) -> sof::framework::IObject* { return nullptr; }},
        {"not a command",
         [](const wchar_t*) -> sof::framework::IObject* { return new NotACommand(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the expected count of one note refers to this execution
        // alone.
        Model().ClearCalls();
        host::CSetPrecisionCmd* cmd = Cmd({{L"清单", L"m", 1}}, true, c.maker);
        ASSERT_TRUE(mgr.Execute(cmd));
        EXPECT_EQ(settings->Decimals(L"清单", L"m"), 1);
        EXPECT_EQ(cmd->GetSubCommandManager()->GetCount(), 0);
        EXPECT_EQ(Model().CallCount(L"SetPrecisionCmd: no extension"), 1);
        ASSERT_TRUE(mgr.UndoLast());
        EXPECT_EQ(settings->Decimals(L"清单", L"m"), 3);
    }
}

}  // namespace
