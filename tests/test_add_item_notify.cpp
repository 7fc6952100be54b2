// The add observers: defaults of self-defined items, bills and scheme items (the self-defined
// item notify), the unit of money-valued items and the supplementary sign (the add wastage
// notify), heard through the host's own add commands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/object_creator.h"
#include "notify/CPwAddWastCmdNotify.h"
#include "notify/CPwSelfWastCmdNotify.h"
#include "standin/field_reads.h"
#include "standin/host_commands.h"
#include "standin/scheme_commands.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using host::CAddSchemeWastCmd;
using host::CAddSelfDefineWastageCmd;
using host::CAddWastCmdProxy;
using host::HostNode;
using vxtest::Key;
using ZjFrondEx::cmd::CModifyCmd;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

constexpr const wchar_t* kSelfKey = L"solvane.ui.CmdNotify.PwAddSelfQuantity";
constexpr const wchar_t* kAddKey = L"solvane.ui.CmdNotify.PwAddUserDefineWast";
// The order is the order of attaching: the self-defined item notify first, then the add wastage
// notify.
const std::vector<const wchar_t*> kBoth = {kSelfKey, kAddKey};

// A command whose focus node a test sets, to tell an observer about any node.
class FocusCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    // Executing changes nothing in the model, so whatever a test finds changed afterwards was
    // written by an observer.
    explicit FocusCmd(IParallelNode* focus) : focus_(focus) {}
    void ExecuteCommand() override {}
    IParallelNode* GetFocusNode() override { return focus_; }
    // Public, so that a test can point one command object at another node between two
    // notifications.
    IParallelNode* focus_;
};

// P1.items ─ I1(2) ─ B1(3, 完整编码 010101001001)
// P1.schemes ─ S1(512) ─ SI1(514, FX001)
class AddItemNotifyTest : public vxtest::HostTest {
public:
    void SetUp() override {
        HostTest::SetUp();
        host::HostProject& p = Project();
        i1 = Add(p.itemRoot, 2, L"I1", {{L"名称", CObject(L"架空线路")}});
        // B1 holds 010101001001 as its full code, so a new bill with that code clashes with it
        // under a code rule.
        b1 = Add(i1, 3, L"B1",
                 {{L"编码", CObject(L"010101001001")}, {L"完整编码", CObject(L"010101001001")}});
        s1 = Add(p.schemeRoot, 512, L"S1", {{L"编码", CObject(L"FA001")}});
        si1 = Add(s1, 514, L"SI1", {{L"编码", CObject(L"FX001")}});
    }
    void TearDown() override {
        // The manager goes before the observers attached to it. Left to the members' own
        // destruction, which runs in reverse order of declaration, the observers would go first.
        manager.reset();
        observers.clear();
        HostTest::TearDown();
    }

    // Observers made by their keys for the project, attached in order to a fresh manager.
    void Attach(const std::vector<const wchar_t*>& keys, const wchar_t* projectId = L"P1") {
        // Same order as in TearDown. The new manager starts with no commands to undo, but the
        // model is not reset: nodes and fields from an earlier case stay unless the test undoes or
        // erases them.
        manager.reset();
        observers.clear();
        manager = std::make_unique<host::HostCommandManager>();
        for (const wchar_t* key : keys)
            vxtest::AttachObserver(observers.emplace_back(), key, *manager, projectId);
    }
    bool Run(CommandBase* command) { return manager->Execute(command); }
    // The focus node of the last command run, which for the add commands is the node just added.
    // Null when there is no last command or it is no CommandBaseEx.
    IParallelNode* Focus() {
        auto* command = dynamic_cast<ZjFrondEx::cmd::CommandBaseEx*>(manager->GetLastCommand());
        return command ? command->GetFocusNode() : nullptr;
    }
    // Tells apart what Text() shows alike, such as a double 0 and a text "0". "none" means the
    // field is absent; every kind but Int and Double counts as "text".
    std::string Kind(IParallelNode* node, const CStringW& key) {
        CObject* value = node->GetFieldValue(key);
        return !value                                      ? "none"
               : value->GetKind() == CObject::Kind::Int    ? "int"
               : value->GetKind() == CObject::Kind::Double ? "double"
                                                           : "text";
    }

    std::unique_ptr<host::HostCommandManager> manager;
    std::vector<std::unique_ptr<sof::framework::IObject>> observers;
    HostNode *i1, *b1, *s1, *si1;
};

// Casting to the concrete classes also catches two keys that were swapped, which a check for null
// would miss.
TEST_F(AddItemNotifyTest, BothObserversAreRegisteredUnderTheirKeys) {
    std::unique_ptr<sof::framework::IObject> self(createObject(kSelfKey));
    std::unique_ptr<sof::framework::IObject> add(createObject(kAddKey));
    EXPECT_NE(dynamic_cast<CPwSelfWastCmdNotify*>(self.get()), nullptr);
    EXPECT_NE(dynamic_cast<CPwAddWastCmdNotify*>(add.get()), nullptr);
}

// The flag is 1 only when the supplier is exactly 甲供. An empty or absent supplier, 乙供, and even 甲供
// with a trailing blank give 0, and the flags are then written as 0 and not left out.
TEST_F(AddItemNotifyTest, SelfDefinedItemTakesItsFlagsFromItsSupplier) {
    struct Case {
        const char* name;
        std::vector<std::pair<CStringW, CObject>> fields;
        int flag;
    } cases[] = {
        {"owner-supplied", {{L"供货方", CObject(L"甲供")}}, 1},
        {"contractor-supplied", {{L"供货方", CObject(L"乙供")}}, 0},
        {"empty supplier", {{L"供货方", CObject(L"")}}, 0},
        {"no supplier", {}, 0},
        {"owner with a blank", {{L"供货方", CObject(L"甲供 ")}}, 0},
    };
    // Each observer gives the flags on its own.
    for (const wchar_t* key : kBoth) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " / " + vxtest::U8(std::wstring(key)));
            // One observer at a time, so that neither can hide that the other fails to write the
            // flags.
            Attach({key});
            ASSERT_TRUE(Run(new CAddSelfDefineWastageCmd(b1, 5, c.fields)));
            IParallelNode* item = Focus();
            EXPECT_EQ(host::FieldInt(item, L"卸车"), c.flag);
            EXPECT_EQ(host::FieldInt(item, L"保管"), c.flag);
            EXPECT_EQ(Kind(item, L"卸车"), "int");
            // Field 133 belongs to the defaults of norm items (type 4), so an item of type 5 must
            // not get it.
            EXPECT_EQ(Kind(item, Key(133)), "none");
        }
    }
}

// Field 133 is given as 1.2 and must come out as 1, so the default replaces a value that came with
// the command; 132 is not given at all and must appear. The supplier flag 卸车 stays off norm items.
TEST_F(AddItemNotifyTest, SelfDefinedNormItemGetsItsCoefficients) {
    for (const wchar_t* key : kBoth) {
        SCOPED_TRACE(vxtest::U8(std::wstring(key)));
        Attach({key});
        ASSERT_TRUE(Run(new CAddSelfDefineWastageCmd(b1, 4, {{Key(133), CObject(1.2)}})));
        IParallelNode* norm = Focus();
        EXPECT_EQ(Text(norm, 133), "1");
        EXPECT_EQ(Text(norm, 132), "1");
        EXPECT_EQ(Kind(norm, Key(132)), "double");
        EXPECT_FALSE(host::HasField(norm, L"卸车"));
    }
}

// With rule "0", code 010101002001 is free and becomes the full code as it is, while 010101001001
// is B1's, so the new bill gets 010101001002 as both code and full code. A full code given with
// the bill is kept and its code left alone. Both clash results keep the first nine digits,
// 010101001.
TEST_F(AddItemNotifyTest, SelfDefinedBillGetsAmountZeroAndAFullCodeThatDoesNotClash) {
    struct Case {
        const char* name;
        const wchar_t* rule;  // "清单编码规则"; null: unset
        const wchar_t* code;
        const wchar_t* fullCode;  // given with the bill; null: none
        const char* wantCode;
        const char* wantFull;
    } cases[] = {
        {"no code rule: codes left alone", nullptr, L"010101001001", nullptr, "010101001001", ""},
        {"full code given", L"0", L"010101001001", L"X1", "010101001001", "X1"},
        {"code taken as full code", L"0", L"010101002001", nullptr, "010101002001", "010101002001"},
        {"clash: the host's new full code is also the code", L"0", L"010101001001", nullptr,
         "010101001002", "010101001002"},
        {"clash under a rule with four digits", L"2,4", L"010101001001", nullptr, "010101001000001",
         "010101001000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset rule and the rule "0" are different cases: without a rule no full code is made,
        // with "0" it is. Unsetting keeps a case from inheriting the rule of the one before it.
        if (c.rule)
            Project().page.Set(L"清单编码规则", c.rule);
        else
            Project().page.Unset(L"清单编码规则");
        Attach({kSelfKey});
        // The amount and its expression are given as 7, so the zeros expected below prove that
        // values are overwritten and not merely filled in when absent.
        std::vector<std::pair<CStringW, CObject>> fields = {
            {L"编码", CObject(c.code)}, {L"数量", CObject(7.0)}, {L"计算式", CObject(L"7")}};
        if (c.fullCode) fields.emplace_back(L"完整编码", CObject(c.fullCode));
        // Clears the record of host calls, so that LastCall below can only find a call made by
        // this command.
        Model().ClearCalls();
        ASSERT_TRUE(Run(new CAddSelfDefineWastageCmd(i1, 3, fields)));
        IParallelNode* bill = Focus();
        EXPECT_EQ(Text(bill, 6), "0");
        EXPECT_EQ(Kind(bill, Key(6)), "double");
        EXPECT_EQ(Text(bill, 7), "0");
        EXPECT_EQ(Text(bill, 3), c.wantCode);
        EXPECT_EQ(Text(bill, 63), c.wantFull);
        // The host is asked for the code count in every case, even with no code rule or with a
        // full code given.
        const host::Call* call = Model().LastCall(L"GetBillCodeMaxCount");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->args[0], L"P1");
        EXPECT_EQ(call->args[1], L"3");
        EXPECT_EQ(call->args[2], L"-1");
        // In a clash the new bill gives way; the existing one keeps its full code.
        EXPECT_EQ(Text(b1, 63), "010101001001");
        // Takes the new bill out again, so its full code cannot clash in the next case and each
        // case meets B1 alone.
        ASSERT_TRUE(manager->UndoLast());
    }
}

TEST_F(AddItemNotifyTest, SelfDefinedBillKeepsItsCodeWhenEveryFullCodeNumberIsTaken) {
    Project().page.Set(L"清单编码规则", L"0");
    // B1 already has 001, so adding 002 to 999 takes every three-digit number after 010101001 and
    // leaves the new bill none.
    for (int n = 2; n <= 999; ++n) {
        // Room for the twelve digits and the terminator.
        wchar_t full[16];
        swprintf(full, 16, L"010101001%03d", n);
        Add(i1, 3, L"B" + std::to_wstring(n),
            {{L"编码", CObject(L"010101001001")}, {L"完整编码", CObject(full)}});
    }
    Attach({kSelfKey});
    // Counted before the command, so the check below is for exactly one more box, whatever was
    // shown earlier.
    const size_t boxes = Dialogs().Shown().size();
    ASSERT_TRUE(Run(new CAddSelfDefineWastageCmd(i1, 3, {{L"编码", CObject(L"010101001001")}})));
    IParallelNode* bill = Focus();
    EXPECT_EQ(Text(bill, 3), "010101001001") << "the code the user gave stays";
    EXPECT_EQ(Text(bill, 63), "") << "no full code that clashes or breaks the rule";
    EXPECT_EQ(Dialogs().Shown().size(), boxes + 1) << "the user is told";
}

// For type 10 in a 行业批次清单 project, the content "5" and the quantity 5 both become 0, field 64
// becomes "0=0" and the unit kg becomes 元. In another batch mode, or when the command reports
// itself as an undo, only the unit changes; type 5 keeps everything as given.
TEST_F(AddItemNotifyTest, MoneyItemAddedToASchemeInAnIndustryBatchProjectStartsAtZero) {
    struct Case {
        const char* name;
        const wchar_t* mode;  // "批次工程模式"
        int type;
        bool asUndo;
        const char* content;
        const char* multi;
        const char* unit;
    } cases[] = {
        {"industry batch, type 10", L"行业批次清单", 10, false, "0", "0=0", "元"},
        {"other project: the unit only", L"框招批次清单", 10, false, "5", "", "元"},
        {"type 5: nothing", L"行业批次清单", 5, false, "5", "", "kg"},
        {"reported as an undo: the unit only", L"行业批次清单", 10, true, "5", "", "元"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project().page.Set(L"批次工程模式", c.mode);
        Attach(kBoth);
        ASSERT_TRUE(Run(new CAddSchemeWastCmd(
            si1, c.type,
            {{L"含量", CObject(L"5")}, {L"数量", CObject(5.0)}, {L"单位", CObject(L"kg")}}, L"",
            c.asUndo)));
        IParallelNode* item = Focus();
        EXPECT_EQ(Text(item, 8), c.content);
        // Content and amount print the same here but differ in kind: the content stays a text even
        // when reset to "0", the amount stays a double.
        EXPECT_EQ(Kind(item, Key(8)), "text");
        EXPECT_EQ(Text(item, 6), c.content);
        EXPECT_EQ(Kind(item, Key(6)), "double");
        EXPECT_EQ(Text(item, 64), c.multi);
        EXPECT_EQ(Text(item, 5), c.unit);
    }
}

TEST_F(AddItemNotifyTest, MoneyItemAddedDirectlyOrThroughAProxyGetsTheUnitYuan) {
    struct Case {
        const char* name;
        int type;
        bool viaProxy;
        const char* itemUnit;
    } cases[] = {
        {"type 10", 10, false, "元"},
        {"type 10 through a proxy", 10, true, "元"},
        {"type 5", 5, false, "kg"},
        {"type 5 through a proxy", 5, true, "kg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach({kAddKey});
        // The unit is given as kg in each case, so 元 can only come from the observer.
        auto* command = new CAddWastCmdProxy(b1, c.type, {{L"单位", CObject(L"kg")}}, c.viaProxy,
                                             c.viaProxy ? i1 : nullptr);
        ASSERT_TRUE(Run(command));
        // The manager keeps the command it has run, so its item and proxy can still be asked for
        // here.
        EXPECT_EQ(Text(command->Item(), 5), c.itemUnit);
        if (c.viaProxy) {
            // The unit goes to the item the proxy stands for; the proxy itself gets no unit field.
            EXPECT_FALSE(host::HasField(command->Proxy(), Key(5)));
        }
    }
    // The self-defined item notify leaves units alone.
    Attach({kSelfKey});
    auto* command = new CAddWastCmdProxy(b1, 10, {{L"单位", CObject(L"kg")}});
    ASSERT_TRUE(Run(command));
    EXPECT_EQ(Text(command->Item(), 5), "kg");
}

// The sign 补 is added at the end of the mark, so 标修 becomes 标修补, and not a second time when it
// stands anywhere in the mark, as in 补标. Codes that start with KD in any mix of case are passed
// over and keep the mark they had; KD further on, as in XKD01, does not count, and a code as short
// as "K" is no match.
TEST_F(AddItemNotifyTest, SupplementarySignOnSchemeItemsInTheVelmarEditionOnly) {
    struct Case {
        const char* name;
        const wchar_t* plugin;
        const wchar_t* code;
        const wchar_t* mark;  // null: none
        const char* want;     // "-": no mark field
    } cases[] = {
        {"Velmar, no mark", L"Velmar插件", L"FX001", nullptr, "补"},
        {"Velmar, other signs kept", L"Velmar插件", L"FX001", L"标修", "标修补"},
        {"Velmar, already signed", L"Velmar插件", L"FX001", L"补标", "补标"},
        {"Velmar, library code", L"Velmar插件", L"KD0101", nullptr, "-"},
        {"Velmar, library code in lower case", L"Velmar插件", L"kd0101", L"标", "标"},
        {"Velmar, library code in mixed case", L"Velmar插件", L"kD0101", nullptr, "-"},
        {"Velmar, KD not at the start", L"Velmar插件", L"XKD01", nullptr, "补"},
        {"Velmar, a one-letter code", L"Velmar插件", L"K", nullptr, "补"},
        {"another edition", L"Toskar插件", L"FX001", nullptr, "-"},
        {"no edition", L"", L"FX001", nullptr, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().SetPluginLabel(c.plugin);
        si1->SetFieldValue(L"编码", CObject(c.code));
        // All cases share si1, so a sign left by the case before would make this one look already
        // signed.
        si1->EraseField(L"标记");
        if (c.mark) si1->SetFieldValue(L"标记", CObject(c.mark));
        Attach({kAddKey});
        // Any command with the scheme item as its focus node.
        ASSERT_TRUE(Run(new CModifyCmd(si1, ModifyDataValue(3, L"新名", L"名称"))));
        // "-" stands for an absent field, so a mark written as an empty text would fail the cases
        // that want none.
        EXPECT_EQ(host::HasField(si1, L"标记") ? Text(si1, L"标记") : "-", c.want);
        // Nothing for a focus node of another type.
        ASSERT_TRUE(Run(new CModifyCmd(s1, ModifyDataValue(3, L"新名", L"名称"))));
        EXPECT_FALSE(host::HasField(s1, L"标记"));
    }
}

TEST_F(AddItemNotifyTest, NothingWithoutAProjectOrForOtherCommands) {
    // The edition, the batch mode and the code rule are all set so that the observers would act;
    // what stops them below is the null project id first, then the command.
    Model().SetPluginLabel(L"Velmar插件");
    Project().page.Set(L"批次工程模式", L"行业批次清单");
    Project().page.Set(L"清单编码规则", L"0");
    std::string before = vxtest::SnapshotAll();
    // No project id: not even the sign.
    Attach(kBoth, nullptr);
    ASSERT_TRUE(Run(new CAddSelfDefineWastageCmd(b1, 5, {{L"供货方", CObject(L"甲供")}})));
    EXPECT_FALSE(host::HasField(Focus(), L"卸车"));
    ASSERT_TRUE(Run(new CAddSchemeWastCmd(si1, 10, {})));
    EXPECT_FALSE(host::HasField(Focus(), Key(5)));
    ASSERT_TRUE(Run(new CModifyCmd(si1, ModifyDataValue(3, L"x", L"名称"))));
    EXPECT_FALSE(host::HasField(si1, L"标记"));
    // Undoes until nothing is left. The snapshot then matches only if no write happened outside
    // what the commands take back.
    while (manager->UndoLast()) {
    }
    EXPECT_EQ(vxtest::SnapshotAll(), before);

    // Other command ids: the defaults are not given (the sign aside).
    Attach(kBoth);
    // These nodes would qualify for the defaults if an add command had brought them: type 10 from
    // supplier 甲供, and a bill whose code clashes with B1's full code.
    HostNode* item = Add(nullptr, 10, L"W9", {{L"供货方", CObject(L"甲供")}});
    HostNode* bill = Add(nullptr, 3, L"B9", {{L"编码", CObject(L"010101001001")}});
    for (HostNode* node : {item, bill}) ASSERT_TRUE(Run(new FocusCmd(node)));
    EXPECT_FALSE(host::HasField(item, Key(5)));
    EXPECT_FALSE(host::HasField(item, L"卸车"));
    EXPECT_FALSE(host::HasField(bill, Key(6)));
    EXPECT_FALSE(host::HasField(bill, Key(63)));
}

// Undo of each add command gives back the project exactly, the observers' writes included;
// redo gives back the state after the execution.
TEST_F(AddItemNotifyTest, UndoAndRedoOfEachAddCommandAreExact) {
    // Edition, batch mode and code rule are set together so that the observers' writes take part
    // in the cases below, not just the commands' own.
    Model().SetPluginLabel(L"Velmar插件");
    Project().page.Set(L"批次工程模式", L"行业批次清单");
    Project().page.Set(L"清单编码规则", L"0");
    struct Case {
        const char* name;
        // A function and not a command, since the manager takes over each command it runs and
        // every case runs twice, once for each starting mark.
        std::function<CommandBase*(AddItemNotifyTest&)> command;
    } cases[] = {
        {"self-defined item",
         [](auto& t) {
             return new CAddSelfDefineWastageCmd(t.b1, 5, {{L"供货方", CObject(L"甲供")}});
         }},
        {"self-defined norm item",
         [](auto& t) { return new CAddSelfDefineWastageCmd(t.b1, 4, {}); }},
        {"self-defined bill with a clashing code",
         [](auto& t) {
             return new CAddSelfDefineWastageCmd(t.i1, 3, {{L"编码", CObject(L"010101001001")}});
         }},
        {"money item through a proxy",
         [](auto& t) { return new CAddWastCmdProxy(t.b1, 10, {}, true, t.i1); }},
        {"money item in a scheme", [](auto& t) { return new CAddSchemeWastCmd(t.s1, 10, {}); }},
        {"scheme item", [](auto& t) { return new CAddSchemeWastCmd(t.s1, 514, {}); }},
        {"modify of a scheme item",
         [](auto& t) { return new CModifyCmd(t.si1, ModifyDataValue(3, L"新名", L"名称")); }},
        {"modify that empties the mark",
         [](auto& t) { return new CModifyCmd(t.si1, ModifyDataValue(3, L"", L"标记")); }},
        {"modify that writes the mark",
         [](auto& t) { return new CModifyCmd(t.si1, ModifyDataValue(1, L"7", L"标记")); }},
    };
    // The scheme item's mark as it starts: absent, or a sign already there.
    for (const wchar_t* mark : {static_cast<const wchar_t*>(nullptr), L"补"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mark ? " (signed)" : ""));
            // Starts from an absent field, which is not the same as an empty one: undo must remove
            // the mark again, not blank it. The cases that modify 标记 are the hardest, as command
            // and observer write the same field and undo must still return to exactly this start.
            si1->EraseField(L"标记");
            if (mark) si1->SetFieldValue(L"标记", CObject(mark));
            // A fresh manager holds only this case's command, so UndoLast and RedoLast cannot
            // reach an earlier one.
            Attach(kBoth);
            std::string before = vxtest::SnapshotAll();
            ASSERT_TRUE(Run(c.command(*this)));
            std::string after = vxtest::SnapshotAll();
            ASSERT_TRUE(manager->UndoLast());
            EXPECT_EQ(vxtest::SnapshotAll(), before);
            ASSERT_TRUE(manager->RedoLast());
            EXPECT_EQ(vxtest::SnapshotAll(), after);
            // A second undo, after the redo, checks that whatever undo relies on is still right
            // after a full cycle.
            ASSERT_TRUE(manager->UndoLast());
            EXPECT_EQ(vxtest::SnapshotAll(), before);
        }
    }
}

// The sign a command's execution added is the one its undo takes back: a command seen again at
// the same address without a sign leaves the mark alone on undo.
TEST_F(AddItemNotifyTest, UndoTakesBackOnlyTheSignOfTheLastExecution) {
    Model().SetPluginLabel(L"Velmar插件");
    Attach({kAddKey});
    // The notifications are called directly, without the manager, to control their order and to
    // use one command object twice.
    auto* observer = dynamic_cast<CPwAddWastCmdNotify*>(observers.front().get());
    // On the stack and used for both executions, so the observer sees the same address with a
    // different focus node.
    FocusCmd command(si1);
    observer->CommandPreComplate(&command);
    observer->CommandExecuteComplate(&command);
    EXPECT_EQ(Text(si1, L"标记"), "补");
    // B1 is a bill, so the second execution adds no sign. The record of the first must not survive
    // it, or the undo below would strip the sign from SI1.
    command.focus_ = b1;
    observer->CommandPreComplate(&command);
    observer->CommandExecuteComplate(&command);
    observer->CommandUndoComplate(&command);
    EXPECT_EQ(Text(si1, L"标记"), "补");
    // Redo follows the last execution too: as that one added no sign, SI1 keeps a single 补 and B1
    // gets none.
    observer->CommandRedoComplate(&command);
    EXPECT_EQ(Text(si1, L"标记"), "补");
    EXPECT_FALSE(host::HasField(b1, L"标记"));
}

}  // namespace
