// Site transport: pw::CPwUpdateTransport::UpdateTran on the direct and the command path.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "commands/CPwUpdateTransport.h"
#include "commands/transport_tables.h"
#include "domain/modify_wst_cmd.h"
#include "standin/batch_model.h"
#include "standin/field_reads.h"
#include "standin/line_params.h"
#include "standin/routine_cmd.h"
#include "tests/fixture.h"

namespace {

using frond::commkit::CommandManager;
using frond::parallel::IParallelNode;
using host::HostNode;
using vxtest::Key;
using vxtest::SnapshotAll;
using vxtest::U8;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

// The results follow if the name of the item's own line counts as 1 and the other name as 0:
// 1*2+0*3+1 = 3 for an overhead line, 0*2+1*3+1 = 4 for a cable line, and 1 when neither applies.
constexpr const wchar_t* kFormula = L"架空线路*2+电缆线路*3+1";

// P1: item root ─ pi (line text "架空线路") ─ bill B1 ─ W1 (class "钢材", line "架空线路").
// Every line type n has a row "钢材" with the packing coefficient 1 + n/100, so that the
// coefficient written tells which table was chosen, and the loss rate kFormula: 3 for an
// overhead line, 4 for a cable line, 1 for any other. Overhead lines also carry "电气设备".
class TransportTest : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        auto& p = Project();
        pi = Add(p.itemRoot, 2, L"pi",
                 {{L"线路类型", CObject(L"架空线路")}, {L"专业类型", CObject(L"架空线路工程")}});
        bill = Add(pi, 3, L"B1", {{L"数量", CObject(2.0)}});
        w1 = Add(bill, 5, L"W1",
                 {{L"运输类别", CObject(L"钢材")},
                  {L"线路类型", CObject(L"架空线路")},
                  {L"含量", CObject(L"1")}});
        // The steps of a hundredth let a test read the table number straight from the written
        // value: 1.06 can only come from table 6.
        for (int n = 0; n <= 13; ++n)
            Lines().Table(n).AddRow(L"钢材", L"角钢", kFormula, 1 + n / 100.0);
        // This row differs from the 钢材 row of the same table in both values, so 1.2 and 0.5 also
        // prove that the row was matched by its class.
        Lines().Table(1).AddRow(L"电气设备", L"变压器", L"0.5", 1.2);
    }
    host::LineParamModel& Lines() { return host::LineParams(Project()); }
    // A null manager selects the direct path, and any other the command path. The project id is
    // passed separately from the node, which lets a test name a project that the node does not
    // belong to.
    void Update(IParallelNode* node, CommandManager* manager, bool withLossRate = true,
                const wchar_t* projectId = L"P1") {
        pw::CPwUpdateTransport::UpdateTran(node, nullptr, manager, projectId, L"架空线路工程", L"",
                                           withLossRate);
    }
    void Edition(const wchar_t* label) { Model().SetPluginLabel(label); }
    // The node's fields: key -> text#kind.
    static std::map<std::string, std::string> FieldsOf(HostNode* node) {
        // The kind is part of the compared text, so that a number and a text with the same digits
        // differ. For example, 1.2 written as a Double shows as "1.2#2", and an emptied text as
        // "#0".
        std::map<std::string, std::string> out;
        for (auto& [key, value] : node->SortedFields())
            out[U8(key)] =
                U8(value.ToString()) + "#" + std::to_string(static_cast<int>(value.GetKind()));
        return out;
    }
    // The records of the command the manager keeps last.
    static std::vector<std::string> RecordsOf(CommandManager& manager) {
        // The cast gives null when the manager holds no command or one of another type, and the
        // list is then empty instead of the helper failing.
        auto* command = dynamic_cast<common::cmd::CModifyWstCmd*>(manager.GetLastCommand());
        std::vector<std::string> out;
        if (!command) return out;
        CSimpleArray<ModifyDataValue>* records = command->GetModify();
        // Each record becomes "kind value key". An empty new value leaves two spaces in a row, as
        // in "3  运输类别".
        for (int i = 0; i < records->GetSize(); ++i)
            out.push_back(std::to_string((*records)[i].kind) + " " + U8((*records)[i].newValue) +
                          " " + U8((*records)[i].key));
        return out;
    }

    // SetUp builds these nodes anew for each test, so changes to them do not carry over into the
    // next one.
    HostNode* pi = nullptr;
    HostNode* bill = nullptr;
    HostNode* w1 = nullptr;
};

}  // namespace

TEST_F(TransportTest, TablesAnswerNamesByNumberAndNumbersByName) {
    using namespace vxpw::transport;
    EXPECT_EQ(U8(LineTypeName(0)), "未知");
    EXPECT_EQ(U8(LineTypeName(6)), "架空线路甲供");
    EXPECT_EQ(U8(LineTypeName(13)), "400V及以下架空线路乙供");
    // The two directions report a miss differently. A number outside the table gives a null
    // pointer, which must be checked before use, while an unknown or null name gives 0, the number
    // of "未知" itself.
    EXPECT_EQ(NameOf(kLineTypes, 14), nullptr);
    EXPECT_EQ(NumberOf(kLineTypes, L"电缆线路乙供"), 11);
    EXPECT_EQ(NumberOf(kLineTypes, L"其他线路"), 0);
    EXPECT_EQ(NumberOf(kLineTypes, nullptr), 0);
    EXPECT_EQ(U8(ColumnName(ParamColumn::TransportClass)), "运输类型");
    EXPECT_EQ(U8(ColumnName(ParamColumn::LossRate)), "损耗率");
    EXPECT_EQ(U8(ColumnName(ParamColumn::PackingCoefficient)), "包装系数");
    EXPECT_EQ(U8(ColumnName(25)), "循环式索道装卸计取");
    EXPECT_EQ(NameOf(kParamColumns, 26), nullptr);
    EXPECT_EQ(NumberOf(kParamColumns, L"汽车运输ShowName"), 11);
    // The host's line model numbers its tables the same way.
    for (int n = 0; n <= 13; ++n) EXPECT_EQ(host::LineTypeNumber(LineTypeName(n).str()), n);
    pw::CPwUpdateTransport a, b;
    EXPECT_EQ(&(a = b), &a);
}

TEST_F(TransportTest, ConsumptionItemsTakePartAndOthersOnlyWithTheFlag) {
    // Type 5 takes part even with the flag at "0". The other types need a flag whose text is
    // exactly "1": the integer 1 passes because it reads as "1", while "1 " fails although it
    // would convert to the number 1.
    const struct {
        int type;
        bool flagged;
        CObject flag;
        bool takesPart;
    } cases[] = {
        {5, false, CObject(), true},       {5, true, CObject(L"0"), true},
        {8, true, CObject(L"1"), true},    {13, true, CObject(1), true},
        {13, false, CObject(), false},     {8, true, CObject(L"0"), false},
        {10, true, CObject(L"1 "), false}, {6, true, CObject(L""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + U8(c.flag.ToString()));
        HostNode* node = Add(bill, c.type, L"", {{L"运输类别", CObject(L"钢材")}});
        if (c.flagged) node->SetFieldValue(L"计算工地运输", c.flag);
        Update(node, nullptr);
        // Field 86 is the packing coefficient. The new node does not have it, so its mere presence
        // shows that the update went through.
        EXPECT_EQ(host::HasField(node, Key(86)), c.takesPart);
    }
    // A node without typed access is left alone.
    HostNode* plain = Model().NewPlainNode(5, L"plain");
    plain->SetFieldValue(Key(39), CObject(L"钢材"));
    bill->InsertChild(bill->GetChildCount(), plain);
    Update(plain, nullptr);
    EXPECT_FALSE(host::HasField(plain, Key(86)));
}

TEST_F(TransportTest, AnItemWithoutTransportClassChangesNothing) {
    // A missing field and an empty text have to behave alike, and both are tried on both paths.
    HostNode* absent = Add(bill, 5, L"absent");
    HostNode* empty = Add(bill, 5, L"empty", {{L"运输类别", CObject(L"")}});
    for (HostNode* node : {absent, empty}) {
        const std::string before = SnapshotAll();
        CommandManager manager;
        Update(node, &manager);
        Update(node, nullptr);
        EXPECT_EQ(SnapshotAll(), before);
        EXPECT_EQ(manager.GetCount(), 0);
    }
    // The update has to stop before any formula is evaluated, not merely discard the result.
    EXPECT_EQ(Model().CallCount(L"GetFormuResult"), 0);
}

TEST_F(TransportTest, TheEditionChoosesTheLineType) {
    // With no label or with Velmar插件, table 1 is used even for a cable line. Brevan插件 goes by the
    // supplier here: 甲供 gives table 6, 乙供 table 10, and 自供 falls back to 1. Toskar插件 goes by the
    // line text, so a cable line gives 2. The loss rate follows the item's own line text whichever
    // table is chosen, which is why the first row pairs 1.01 with 4.
    const struct {
        const wchar_t* edition;
        const wchar_t* supplier;
        const wchar_t* line;
        const char* coefficient;  // 1 + the chosen line type / 100
        const char* lossRate;
        const char* transportClass;
    } cases[] = {
        {L"", L"甲供", L"电缆线路", "1.01", "4", "钢材"},
        {L"Velmar插件", L"甲供", L"电缆线路", "1.01", "4", "钢材"},
        {L"Brevan插件", L"甲供", L"架空线路", "1.06", "3", "钢材"},
        {L"Brevan插件", L"乙供", L"电缆线路", "1.1", "4", "钢材"},
        {L"Brevan插件", L"自供", L"架空线路", "1.01", "3", "钢材"},
        {L"Toskar插件", L"甲供", L"电缆线路", "1.02", "4", "钢材"},
        // A line text the table does not hold chooses "未知", which also empties the class.
        {L"Toskar插件", L"", L"其他线路", "1", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.edition)) + " " + U8(std::wstring(c.supplier)));
        Edition(c.edition);
        HostNode* node = Add(bill, 5, L"",
                             {{L"运输类别", CObject(L"钢材")},
                              {L"线路类型", CObject(c.line)},
                              {L"供货方", CObject(c.supplier)}});
        Update(node, nullptr);
        EXPECT_EQ(Text(node, 86), c.coefficient);
        EXPECT_EQ(Text(node, 35), c.lossRate);
        EXPECT_EQ(Text(node, 39), c.transportClass);
    }
}

TEST_F(TransportTest, LineTypesOtherThanOverheadAndCableLinesEmptyTheClassAndGoOn) {
    // Under this edition the line text alone picks the table, so the loop can reach all fourteen
    // of them.
    Edition(L"Toskar插件");
    const std::vector<int> keeping = {1, 2, 4, 5, 6, 7, 10, 11};
    for (int n = 0; n <= 13; ++n) {
        const CStringW line = vxpw::transport::LineTypeName(n);
        SCOPED_TRACE(U8(line));
        HostNode* node =
            Add(bill, 5, L"", {{L"运输类别", CObject(L"钢材")}, {L"线路类型", CObject(line)}});
        Update(node, nullptr);
        const bool keeps = std::find(keeping.begin(), keeping.end(), n) != keeping.end();
        EXPECT_EQ(Text(node, 39), keeps ? "钢材" : "");
        // The coefficient is written even where the class ends up empty. The row was therefore
        // found with the class the item had before, so emptying it ahead of the lookup would lose
        // the values.
        EXPECT_EQ(node->GetFieldValue(Key(86))->ToDouble(), 1 + n / 100.0);
    }
}

TEST_F(TransportTest, AnUnmatchedClassEmptiesTheClassAndWritesNothingElse) {
    w1->SetFieldValue(Key(39), CObject(L"铝材"));
    std::map<std::string, std::string> expected = FieldsOf(w1);
    expected["运输类别"] = "#0";
    // Taken while the item holds 铝材, so this is the state that the undo further down has to bring
    // back.
    const std::string before = SnapshotAll();

    Update(w1, nullptr);
    EXPECT_EQ(FieldsOf(w1), expected);

    // The direct update above emptied the class. Without setting it again, the command path would
    // stop at an empty class and leave no record.
    w1->SetFieldValue(Key(39), CObject(L"铝材"));
    CommandManager manager;
    Update(w1, &manager);
    EXPECT_EQ(FieldsOf(w1), expected);
    EXPECT_EQ(RecordsOf(manager), std::vector<std::string>{"3  运输类别"});
    // Written through the command, the class comes back with its undo.
    manager.UndoLast(true);
    EXPECT_EQ(SnapshotAll(), before);
    EXPECT_EQ(Model().CallCount(L"GetFormuResult"), 0);
}

TEST_F(TransportTest, TheDirectPathWritesNumbersAndTheLossRateOnlyWithTheFlag) {
    Add(pi, 5, L"", {});  // a sibling that stays as it is
    // This class under an overhead line sets the equipment flag on the command path. Here it shows
    // that the direct path leaves that flag alone.
    w1->SetFieldValue(Key(39), CObject(L"电气设备"));
    std::map<std::string, std::string> expected = FieldsOf(w1);
    expected["包装系数"] = "1.2#2";
    Update(w1, nullptr, false);
    EXPECT_EQ(FieldsOf(w1), expected) << "only the packing coefficient, no equipment flag";

    // The second run works on the result of the first. It writes the same coefficient again, so
    // the loss rate is the only new difference.
    expected["损耗率"] = "0.5#2";
    Update(w1, nullptr, true);
    EXPECT_EQ(FieldsOf(w1), expected);
}

TEST_F(TransportTest, TheCommandPathRunsOneUndoableModifyCommandOnTheManager) {
    const std::string before = SnapshotAll();
    CommandManager manager;
    Update(w1, &manager);
    // Both values share one command, so a single undo takes back the whole update and never leaves
    // one value without the other.
    ASSERT_EQ(manager.GetCount(), 1);
    auto* command = dynamic_cast<common::cmd::CModifyWstCmd*>(manager.GetLastCommand());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(U8(command->GetSpeType()), "架空线路工程");
    EXPECT_EQ(command->GetShowDialogEvent(), nullptr);
    EXPECT_TRUE(command->GetFollow());
    // The comparison includes the order: the loss rate is recorded before the packing coefficient.
    EXPECT_EQ(RecordsOf(manager), (std::vector<std::string>{"2 3 损耗率", "2 1.01 包装系数"}));
    EXPECT_EQ(Text(w1, 35), "3");
    EXPECT_EQ(Text(w1, 86), "1.01");
    const std::string after = SnapshotAll();

    manager.UndoLast(true);
    EXPECT_EQ(SnapshotAll(), before);
    manager.RedoLast(true);
    EXPECT_EQ(SnapshotAll(), after);

    // The item already holds 1.01 from the redo, yet a record is written all the same: the update
    // does not compare with the old value first.
    CommandManager withoutLossRate;
    Update(w1, &withoutLossRate, false);
    EXPECT_EQ(RecordsOf(withoutLossRate), std::vector<std::string>{"2 1.01 包装系数"});
}

TEST_F(TransportTest, EquipmentLikeClassesUnderLineItemsAreFlaggedOnTheCommandPath) {
    // The flag needs both conditions, the class of the item and the line type of the item node
    // above the bill. Each of the last two cases breaks exactly one of them.
    const struct {
        const wchar_t* transportClass;
        const wchar_t* itemLine;
        bool flagged;
    } cases[] = {
        {L"电气设备", L"架空线路", true},
        {L"电气设备", L"配电站房", false},
        {L"钢材", L"架空线路", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.transportClass)) + " " + U8(std::wstring(c.itemLine)));
        pi->SetFieldValue(Key(78), CObject(c.itemLine));
        HostNode* node = Add(bill, 5, L"", {{L"运输类别", CObject(c.transportClass)}});
        CommandManager manager;
        Update(node, &manager);
        const std::vector<std::string> records = RecordsOf(manager);
        // The flag's record comes last if there is one. Reading the last element is allowed
        // because each of these cases finds its row and so records at least the coefficient.
        EXPECT_EQ(records.back() == "1 1 设备性材料", c.flagged);
        EXPECT_EQ(host::FieldInt(node, L"设备性材料"), c.flagged ? 1 : 0);
    }
}

// The class that a line type other than the overhead and cable lines empties is written through
// the command too, so that undo gives it back with the values.
TEST_F(TransportTest, UndoOfTheCommandPathGivesBackTheEmptiedClass) {
    Edition(L"Toskar插件");
    // This line type is number 3, hence the coefficient 1.03. The formula names neither of its
    // lines, so the loss rate is 1.
    w1->SetFieldValue(Key(78), CObject(L"水超运"));
    const std::string before = SnapshotAll();
    CommandManager manager;
    Update(w1, &manager);
    EXPECT_EQ(RecordsOf(manager),
              (std::vector<std::string>{"3  运输类别", "2 1 损耗率", "2 1.03 包装系数"}));
    EXPECT_EQ(Text(w1, 39), "");
    const std::string after = SnapshotAll();
    manager.UndoLast(true);
    EXPECT_EQ(SnapshotAll(), before);
    // The class must come back as a text and not just with the same characters, since comparisons
    // of values take the kind into account.
    EXPECT_EQ(w1->GetFieldValue(Key(39))->GetKind(), CObject::Kind::Text);
    manager.RedoLast(true);
    EXPECT_EQ(SnapshotAll(), after);

    // The same at the top level, the routine run by a host command on its own manager.
    manager.UndoLast(true);
    host::HostCommandManager top;
    auto routine = [this](IParallelNode* node, CommandManager* mgr) { Update(node, mgr); };
    ASSERT_TRUE(top.Execute(new host::CRoutineCmdProxy(L"test.transport", w1, routine)));
    EXPECT_EQ(SnapshotAll(), after);
    ASSERT_TRUE(top.UndoLast());
    EXPECT_EQ(SnapshotAll(), before);
    ASSERT_TRUE(top.RedoLast());
    EXPECT_EQ(SnapshotAll(), after);
}

TEST_F(TransportTest, IndustryBatchProjectsTakeTheFormulasParametersFromTheSubProject) {
    auto& p = Project();
    // The page says 10 and the sub-project 3, so the result of 运距*2 tells which of them supplied
    // the parameter: 20 or 6.
    p.page.Set(L"运距", L"10");
    host::PcModel& batch = host::MakeBatchModel(p);
    HostNode* s1 = Model().NewSubProject(L"S1", L"sp1");
    s1->SetFieldValue(L"运距", CObject(3.0));
    p.batchRoot->InsertChild(0, s1);
    p.batchRoot->InsertChild(1, Model().NewSubProject(L"S2", L"sp2"));
    // An amount in the value table is what ties the bill to a sub-project. S2 exists from the
    // start but does not count until it gets an amount too.
    batch.GetValueTable(bill)->SetValue(L"S1", L"数量", CObject(2.0));
    Lines().Table(1).AddRow(L"砂石", L"", L"运距*2", 1);
    w1->SetFieldValue(Key(39), CObject(L"砂石"));

    const struct {
        const wchar_t* mode;
        bool twoSubProjects;
        const wchar_t* context;
        const char* lossRate;
    } cases[] = {
        {L"框招批次清单", false, L"P1", "20"},
        {L"行业批次清单", false, L"S1", "6"},
        // No single sub-project holds the bill: no context, no parameters.
        {L"行业批次清单", true, L"", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(std::wstring(c.mode)));
        p.page.Set(L"批次工程模式", c.mode);
        // The amount for S2 is not removed afterwards, so this case has to stay the last one. Any
        // case after it would also see two sub-projects holding the bill.
        if (c.twoSubProjects) batch.GetValueTable(bill)->SetValue(L"S2", L"数量", CObject(1.0));
        Update(w1, nullptr);
        EXPECT_EQ(Text(w1, 35), c.lossRate);
        const host::Call* call = Model().LastCall(L"GetFormuResult");
        ASSERT_NE(call, nullptr);
        // The first argument is the context in which the formula's names are looked up: the
        // project id, the sub-project's id, or nothing.
        EXPECT_EQ(call->args, (std::vector<std::wstring>{c.context, L"运距*2", L"架空线路"}));
    }
}

TEST_F(TransportTest, AMissingModelOrTableChangesNothing) {
    Edition(L"Brevan插件");
    // The item has a type and class that take part, so only the missing tables of P2 can stop the
    // update.
    HostNode* other = Add(Project(L"P2").itemRoot, 5, L"other", {{L"运输类别", CObject(L"钢材")}});
    const std::string before = SnapshotAll();
    CommandManager manager;
    Update(other, &manager, true, L"P2");  // P2 has no tables
    Update(w1, &manager, true, L"P9");     // no such project, no model
    // The direct path must stop as well. w1 belongs to P1, which does have tables, so the lookup
    // goes by the id passed in and not by the node's own project.
    Update(w1, nullptr, true, L"");
    EXPECT_EQ(SnapshotAll(), before);
    EXPECT_EQ(manager.GetCount(), 0);
}
