// The after-paste notify: which commands it repairs, the order of its steps, the edition bill
// codes, item codes, speciality ratios, full codes and demolition materials, and exact undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/field_reads.h"
#include "tests/paste_fixture.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::U8;
using ZjFrondEx::data::CObject;

// A command with a dealt list of its own, known by its id only.
class ListedCmd : public ZjFrondEx::cmd::CommandBaseEx {
public:
    ListedCmd(const wchar_t* id, std::vector<IParallelNode*> nodes) : nodes_(std::move(nodes)) {
        m_strCommandId = id;
    }
    // Changes nothing itself, so a field that differs after Execute was written by the notify.
    void ExecuteCommand() override {}

protected:
    std::vector<IParallelNode*> nodes_;
};

// Same id and nodes as ListedCmd, with the revision event added. Running both under one id shows
// whether the notify looks at the interface as well as at the id.
class ListedEventCmd : public ListedCmd, public bll::reviseAnalyse::IReviseEvent {
public:
    using ListedCmd::ListedCmd;
    int GetReviseType() override { return 1; }
    // Rebuilds the list from nodes_ on each call and hands out a pointer to the member. The
    // pointer is good while the command lives, but a further call replaces what it points at.
    CVxList<IParallelNode*>* GetDealNodeList() override {
        list_ = CVxList<IParallelNode*>();
        for (IParallelNode* n : nodes_) list_.Add(n);
        return &list_;
    }
    CVxList<CStringW>* GetDealKeyList() override { return nullptr; }
    CSimpleArray<ZjFrondEx::cmd::ModifyDataValue>* GetModify() override { return nullptr; }
    bool isUndo() override { return undo; }
    const wchar_t* GetProjectID() override { return L"P1"; }
    bool undo = false;

private:
    CVxList<IParallelNode*> list_;
};

// P1.items ─ I1(2, 01, 架空线路工程) ─ B1(3)
//          └ I2(2, 02, 配电站房拆除工程)
class AfterPasteTest : public vxtest::PasteTest {
protected:
    // I1 and I2 differ in code and in speciality, so a paste from I1 into I2 moves a bill from
    // prefix 01 to prefix 02 and takes it into a demolition speciality.
    void SetUp() override {
        PasteTest::SetUp();
        host::HostProject& p = Project();
        i1 = Add(p.itemRoot, 2, L"I1",
                 {{L"编码", CObject(L"01")}, {L"专业类型", CObject(L"架空线路工程")}});
        i2 = Add(p.itemRoot, 2, L"I2",
                 {{L"编码", CObject(L"02")}, {L"专业类型", CObject(L"配电站房拆除工程")}});
        b1 = Add(i1, 3, L"B1",
                 {{L"编码", CObject(L"01010101001")}, {L"完整编码", CObject(L"01010101001001")}});
    }
    HostNode* i1 = nullptr;
    HostNode* i2 = nullptr;
    HostNode* b1 = nullptr;
};

// A project item whose ratio the speciality sets: the mark that a command was repaired.
TEST_F(AfterPasteTest, PastesAndCoverPastesAreRepairedOtherCommandsAreNot) {
    // S has the speciality but no 计取比例, so its copy can read 100 in field 85 only if the notify
    // wrote it.
    HostNode* source = Add(i1, 2, L"S", {{L"专业类型", CObject(L"架空线路工程")}});
    struct Case {
        const char* name;
        std::function<bool(HostNode*)> run;  // runs a command that deals with the node
        bool repaired;
    };
    // The fourth row has the cover paste id without IReviseEvent, the fifth has the event with the
    // paste id. Neither is repaired, so an id alone or the interface alone is not enough.
    std::vector<Case> cases = {
        {"paste", [&](HostNode*) { return Paste(i2) != nullptr; }, true},
        {"cover paste", [&](HostNode* n) { return Cover({n}); }, true},
        {"cover paste id with a revision event",
         [&](HostNode* n) {
             return manager->Execute(
                 new ListedEventCmd(L"solvane.pw.itemLayercmd.coverpaste", {n}));
         },
         true},
        {"cover paste id without a revision event",
         [&](HostNode* n) {
             return manager->Execute(new ListedCmd(L"solvane.pw.itemLayercmd.coverpaste", {n}));
         },
         false},
        {"paste id on another class",
         [&](HostNode* n) { return manager->Execute(new ListedEventCmd(L"qty.cmd.paste", {n})); },
         false},
        {"a modify command",
         [&](HostNode* n) {
             return manager->Execute(new ZjFrondEx::cmd::CModifyCmd(
                 n, ZjFrondEx::cmd::ModifyDataValue(3, L"x", L"名称")));
         },
         false},
    };
    for (const Case& c : cases) {
        Copy({source});
        // A fresh target for each row: on a shared one the 100 from an earlier row would still
        // stand when a row that expects no repair is read.
        HostNode* target = Add(i2, 2, L"", {{L"专业类型", CObject(L"架空线路工程")}});
        ASSERT_TRUE(c.run(target)) << c.name;
        // The node the command dealt with: the target, or the pasted copy.
        HostNode* dealt = target;
        // A paste puts its copy behind the children i2 already has, the target among them, so the
        // last child is the copy. The target itself is not dealt with in this row.
        if (std::string(c.name) == "paste")
            dealt = dynamic_cast<HostNode*>(i2->GetChild(i2->GetChildCount() - 1));
        EXPECT_EQ(Text(dealt, 85), c.repaired ? "100" : "") << c.name;
    }
}

TEST_F(AfterPasteTest, NothingHappensWithoutAProjectOrWithoutPastedNodes) {
    HostNode* source = Add(i1, 2, L"S", {{L"专业类型", CObject(L"架空线路工程")}});
    Attach(nullptr);
    HostNode* pasted = CopyPaste(source, i2);
    EXPECT_EQ(Text(pasted, 85), "");
    Attach();
    host::Clipboard::Get().Clear();
    Model().ClearCalls();
    // An empty clipboard still yields a command, which gives the case of a paste that brought no
    // nodes. The log was cleared just before, so the zero below covers this paste alone.
    ASSERT_NE(Paste(i2), nullptr);
    EXPECT_EQ(Calls(L"GetBillCodeMaxCount"), 0);
}

TEST_F(AfterPasteTest, UndoFlagOfTheBatchStepsFollowsThePasteOrItsRevisionEvent) {
    HostNode* source = Add(i1, 2, L"S");
    Copy({source});
    Paste(i2);
    EXPECT_FALSE(notify->TEST_LastPasteWasUndo());
    Paste(i2, true);
    EXPECT_TRUE(notify->TEST_LastPasteWasUndo());
    auto* cover = new ListedEventCmd(L"solvane.pw.itemLayercmd.coverpaste", {source});
    cover->undo = true;
    manager->Execute(cover);
    EXPECT_TRUE(notify->TEST_LastPasteWasUndo());
    Cover({source});
    EXPECT_FALSE(notify->TEST_LastPasteWasUndo());
}

TEST_F(AfterPasteTest, StepsRunInTheirOrder) {
    Prop(L"清单编码规则", L"2");
    Prop(L"计税方式", L"简易计税");
    HostNode* bill = Add(i2, 3, L"B2", {{L"编码", CObject(L"02010101002")}});
    HostNode* norm = Add(bill, 4, L"D1");
    Add(norm, 7, L"L1", {{L"数量", CObject(1.0)}, {L"市场价", CObject(5.0)}});
    // Of 类别 材料 and pasted under I2, whose speciality is a demolition one: this brings
    // SetMaterialKind into the order. Its 拆分 mark does the same for UpdateSplitCost.
    HostNode* split = Add(bill, 5, L"W1", {{L"拆分", CObject(1)}, {L"类别", CObject(L"材料")}});
    Add(split, 8, L"M1", {{L"含量", CObject(L"1")}, {L"市场价", CObject(3.0)}});
    Copy({bill});
    Model().ClearCalls();
    ASSERT_NE(Paste(i2), nullptr);
    std::vector<std::wstring> order;
    for (const host::Call& call : Model().Calls()) {
        static const std::vector<std::wstring> steps = {
            L"IsGzNewQuanBill", L"IsHyJsPrj",      L"GetBillCodeMaxCount", L"UpdateBillFullCode",
            L"SetMaterialKind", L"CalcRationCost", L"UpdateSplitCost"};
        // Keeps the first of each run of equal calls. A step that works on several nodes in a row
        // is entered once, but a step that comes back after another one is entered again and fails
        // the comparison.
        if (std::find(steps.begin(), steps.end(), call.op) != steps.end() &&
            (order.empty() || order.back() != call.op))
            order.push_back(call.op);
    }
    EXPECT_EQ(order,
              (std::vector<std::wstring>{L"IsGzNewQuanBill", L"IsHyJsPrj", L"GetBillCodeMaxCount",
                                         L"UpdateBillFullCode", L"SetMaterialKind",
                                         L"CalcRationCost", L"UpdateSplitCost"}));
}

// Edition bill codes under the rule "2": b = 2, a = 3, full length 14, code length 11.
TEST_F(AfterPasteTest, EditionBillCodesFollowTheNewPrefix) {
    Prop(L"清单编码规则", L"2");
    Prop(L"地区插件", L"Ulvaro版");
    struct Case {
        const char* name;
        const wchar_t* code;
        const wchar_t* full;
        const char* newCode;
        const char* newFull;
    };
    // I2's code 02 takes the place of I1's 01. In the first row 01010101007 becomes 02010101007,
    // and the suffix 004 is kept because no bill holds 02010101007004 yet.
    for (const Case& c : std::vector<Case>{
             // Full length: own code after the new prefix; the host keeps the free suffix.
             {"full length", L"01010101007", L"01010101007004", "02010101007", "02010101007004"},
             // Short: the prefix and the short full code, cut to 11 and 14.
             {"short", L"xx", L"010101008009", "02010101008", "02010101008009"},
             // Short and taken: B1 has the candidate; the host rebuilds it.
             {"short and taken", L"xx", L"010101001001", "02010101001", "02010101001001"},
         }) {
        // The code xx in the short rows shows that the new code is cut from the joined full code,
        // not from the source's own code: 02 + 010101008009 gives 02010101008009, and its first 11
        // digits are 02010101008.
        HostNode* source =
            Add(i1, 3, L"", {{L"编码", CObject(c.code)}, {L"完整编码", CObject(c.full)}});
        HostNode* pasted = CopyPaste(source, i2);
        ASSERT_NE(pasted, nullptr) << c.name;
        EXPECT_EQ(Text(pasted, 3), c.newCode) << c.name;
        EXPECT_EQ(Text(pasted, 63), c.newFull) << c.name;
    }
    // B1's own full code is 01010101001001; pasting a short one that would give it again:
    HostNode* source =
        Add(i2, 3, L"", {{L"编码", CObject(L"xx")}, {L"完整编码", CObject(L"010101001001")}});
    // Under I1 the candidate is 01 + 010101001001 = 01010101001001, which B1 holds, so the suffix
    // moves on from 001 to 002.
    HostNode* pasted = CopyPaste(source, i1);
    EXPECT_EQ(Text(pasted, 63), "01010101001002");
}

// Without a prefix in the layout (no rule, or the rule "0": full codes of 12, codes of 9) a bill
// keeps its own code wherever it is pasted, also again and again, and gets a free full code of 12.
TEST_F(AfterPasteTest, EditionBillCodesWithoutAPrefixKeepTheBillsOwnCode) {
    Prop(L"地区插件", L"行业版");
    struct Case {
        const char* name;
        const wchar_t* rule;
        const wchar_t* full;  // null: no full code
        const char* newFull;
    };
    for (const Case& c : std::vector<Case>{
             {"no rule, full length", L"", L"050101001007", "050101001001"},
             {"no rule, no full code", L"", nullptr, "050101001001"},
             {"no rule, short full code", L"", L"0501x", "050101001001"},
             {"rule 0, full length", L"0", L"050101001007", "050101001001"},
             {"rule 0, no full code", L"0", nullptr, "050101001001"},
         }) {
        Prop(L"清单编码规则", c.rule);
        HostNode* source = Add(i1, 3, L"", {{L"编码", CObject(L"050101001")}});
        if (c.full) source->SetFieldValue(Key(63), CObject(c.full));
        HostNode* pasted = CopyPaste(source, i2);
        ASSERT_NE(pasted, nullptr) << c.name;
        EXPECT_EQ(Text(pasted, 3), "050101001") << c.name;
        EXPECT_EQ(Text(pasted, 63), c.newFull) << c.name;
        HostNode* again = CopyPaste(pasted, i1);
        EXPECT_EQ(Text(again, 3), "050101001") << c.name;
        EXPECT_EQ(Text(again, 63), "050101001002") << c.name;
        manager->UndoLast();
        manager->UndoLast();
        i1->RemoveChild(i1->GetChildCount() - 1);
    }
}

// With a prefix (rule "2": codes of 11) a bill without a full code keeps its own code after the
// new prefix, its old prefix dropped; a longer parent code gives only the prefix's length.
TEST_F(AfterPasteTest, EditionBillCodesWithAPrefixNeverLoseOrGrowTheCode) {
    Prop(L"清单编码规则", L"2");
    Prop(L"地区插件", L"Keshar行业清单版");
    HostNode* longer = Add(Project().itemRoot, 2, L"I3", {{L"编码", CObject(L"0305")}});
    struct Case {
        const char* name;
        const wchar_t* code;
        HostNode* target;
        const char* newCode;
    };
    for (const Case& c : std::vector<Case>{
             {"prefixed", L"01010101009", i2, "02010101009"},
             {"own code only", L"010101009", i2, "02010101009"},
             {"longer parent code", L"01010101009", longer, "03010101009"},
         }) {
        HostNode* source = Add(i1, 3, L"", {{L"编码", CObject(c.code)}});
        HostNode* pasted = CopyPaste(source, c.target);
        ASSERT_NE(pasted, nullptr) << c.name;
        EXPECT_EQ(Text(pasted, 3), c.newCode) << c.name;
        EXPECT_EQ(Text(pasted, 63), std::string(c.newCode) + "001") << c.name;
        HostNode* again = CopyPaste(pasted, c.target);
        EXPECT_EQ(Text(again, 3), c.newCode) << c.name;
        manager->UndoLast();
        manager->UndoLast();
    }
}

TEST_F(AfterPasteTest, PastingABillTwiceNeverGivesTwoBillsOneFullCode) {
    Prop(L"清单编码规则", L"2");
    for (const wchar_t* edition : {L"行业版", L"Keshar行业清单版"}) {
        Prop(L"地区插件", edition);
        for (const wchar_t* full : {L"01010101001001", L"010101001001"}) {
            b1->SetFieldValue(Key(63), CObject(full));
            HostNode* first = CopyPaste(b1, i1);
            HostNode* second = CopyPaste(b1, i1);
            std::vector<std::string> codes = {Text(b1, 63), Text(first, 63), Text(second, 63)};
            // Sorted first because std::unique compares neighbours only; it returns the end when
            // all three codes differ.
            std::sort(codes.begin(), codes.end());
            EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end())
                << U8(std::wstring(full)) << ": " << codes[0] << " " << codes[1] << " " << codes[2];
            // One undo for each of the two pastes, so that the next round finds B1 without copies
            // whose full codes could count as taken.
            manager->UndoLast();
            manager->UndoLast();
        }
    }
}

TEST_F(AfterPasteTest, StepTenRebuildsEveryPastedFullCodeOnlyOutsideTheCodeEditions) {
    HostNode* bill =
        Add(i1, 3, L"B2",
            {{L"编码", CObject(L"01010101002")}, {L"完整编码", CObject(L"01010101002001")}});
    Add(bill, 5, L"W1");
    struct Case {
        const wchar_t* edition;
        const wchar_t* rule;
        int rebuilds;
    };
    // The first two rows share the edition and differ in the rule: with an empty rule nothing is
    // rebuilt. The first and the last share the rule and differ in the edition, which takes the
    // calls from 2 to 1.
    for (const Case& c :
         std::vector<Case>{{L"Velmar版", L"2", 2}, {L"Velmar版", L"", 0}, {L"Ulvaro版", L"2", 1}}) {
        Prop(L"地区插件", c.edition);
        Prop(L"清单编码规则", c.rule);
        Copy({bill});
        Model().ClearCalls();
        Paste(i1);
        EXPECT_EQ(Calls(L"UpdateBillFullCode"), c.rebuilds) << U8(std::wstring(c.edition));
    }
}

TEST_F(AfterPasteTest, ItemCodesAreClearedOnlyForTheOneCombination) {
    HostNode* source = Add(i1, 2, L"S", {{L"编码", CObject(L"0105")}});
    // A child with a code of its own shows that the clearing stops at the project item: B is still
    // there in the row where 0105 goes.
    Add(source, 5, L"", {{L"编码", CObject(L"B")}});
    struct Case {
        const wchar_t* type;
        const wchar_t* edition;
        bool cleared;
    };
    for (const Case& c : std::vector<Case>{{L"清单预算", L"Quorin行业版", true},
                                           {L"预算", L"Quorin行业版", false},
                                           {L"清单预算", L"行业版", false}}) {
        Prop(L"工程类型", c.type);
        Prop(L"地区插件", c.edition);
        HostNode* pasted = CopyPaste(source, i2);
        EXPECT_EQ(Text(pasted, L"编码"), c.cleared ? "" : "0105");
        EXPECT_EQ(Text(pasted->GetChild(0), L"编码"), "B");
    }
}

TEST_F(AfterPasteTest, SpecialityRatioIsSetForItsSpecialitiesAndAHundredIsNotWritten) {
    struct Case {
        const wchar_t* speciality;
        CObject ratio;
        const char* after;
        CObject::Kind kind;
    };
    // The kind tells a written ratio from an untouched one where the text cannot, as both read
    // "100". A written ratio is a Double; the int 100 of the last row stays Int because the write
    // is skipped. The cable speciality is not among those repaired and keeps its 50.
    for (const Case& c :
         std::vector<Case>{{L"架空线路工程", CObject(50.0), "100", CObject::Kind::Double},
                           {L"架空线路拆除工程", CObject(50.0), "100", CObject::Kind::Double},
                           {L"配电站房工程", CObject(50.0), "100", CObject::Kind::Double},
                           {L"配电站房拆除工程", CObject(50.0), "100", CObject::Kind::Double},
                           {L"电缆线路工程", CObject(50.0), "50", CObject::Kind::Double},
                           {L"架空线路工程", CObject(100), "100", CObject::Kind::Int}}) {
        HostNode* source =
            Add(i1, 2, L"", {{L"专业类型", CObject(c.speciality)}, {L"计取比例", c.ratio}});
        HostNode* pasted = CopyPaste(source, i2);
        EXPECT_EQ(Text(pasted, 85), c.after) << U8(std::wstring(c.speciality));
        EXPECT_EQ(pasted->GetFieldValue(Key(85))->GetKind(), c.kind);
    }
}

TEST_F(AfterPasteTest, DemolitionSpecialityOfTheFirstPastedNodeMarksEquipmentMaterials) {
    // The bill has no 专业类型 of its own, so the speciality is taken from the item it is pasted
    // under; the same bill gives opposite results under I2 and I1.
    HostNode* bill = Add(i1, 3, L"B2");
    HostNode* material = Add(bill, 5, L"W1", {{L"类别", CObject(L"材料")}});
    HostNode* other = Add(bill, 5, L"W2", {{L"类别", CObject(L"人工")}});
    HostNode* pasted = CopyPaste(bill, i2);  // under 配电站房拆除工程
    EXPECT_EQ(Text(pasted->GetChild(0), L"设备性材料"), "1");
    EXPECT_EQ(Text(pasted->GetChild(1), L"设备性材料"), "");
    pasted = CopyPaste(bill, i1);  // under 架空线路工程
    EXPECT_EQ(Text(pasted->GetChild(0), L"设备性材料"), "");
    EXPECT_EQ(Text(material, L"设备性材料"), "");
    (void)other;
    // Each material is marked once although the list names it below the bill as well.
    Model().ClearCalls();
    CopyPaste(bill, i2);
    EXPECT_EQ(Calls(L"SetMaterialKind"), 1);
}

TEST_F(AfterPasteTest, DemolitionMarkOnTheNodeBehindABatchProxyIsUndoneWithThePaste) {
    HostNode* source = Add(i1, 5, L"W1", {{L"类别", CObject(L"材料")}});
    HostNode* group = Add(i1, 3, L"B2");
    HostNode* batchProxy = Model().NewBatchProxy(source, L"BP1");
    group->InsertChild(0, batchProxy);
    std::string before = vxtest::SnapshotAll();
    HostNode* pasted = CopyPaste(group, i2);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(Text(source, L"设备性材料"), "1");
    ASSERT_NE(notify->TEST_NestedManager(manager->GetLastCommand()), nullptr);
    manager->UndoLast();
    EXPECT_EQ(vxtest::SnapshotAll(), before);
}

}  // namespace
