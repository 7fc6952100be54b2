// The host's line parameters, loss-rate formulas and the node tests of site transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/init_node_toolkit.h"
#include "domain/pw_toolkits.h"
#include "services/line_param.h"
#include "services/names.h"
#include "standin/batch_model.h"
#include "standin/line_params.h"
#include "standin/service_registry.h"
#include "tests/fixture.h"

namespace {

using host::HostNode;
using ZjFrondEx::data::CObject;

// Checks line parameter tables, the evaluation of loss-rate formulas and two yes/no tests on
// material texts and items. Tables are filled on the host side and read back through the service's
// interfaces, so both sides must hand out the same objects. A formula draws its values from the
// line text passed in and from the fields of the project or sub-project whose id is passed.
// Several tests then read the logged call from Model().
class LineParamsTest : public vxtest::HostTest {
protected:
    // The registry's result is cast across to the interface, and a failed cast gives null, so the
    // first test asserts on the result before calling through it.
    pw::model::ILineParamModelService* Service() {
        return dynamic_cast<pw::model::ILineParamModelService*>(
            host::ServiceRegistry::Get().Find(kLineParamServiceName));
    }
};

}  // namespace

TEST_F(LineParamsTest, EveryProjectHasAModelWithATablePerLineType) {
    auto& p = Project();
    ASSERT_NE(Service(), nullptr);
    pw::model::ILineParamModel* model = Service()->GetLineParamModel(L"P1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Service()->GetLineParamModel(L"P1"), model);
    EXPECT_EQ(Service()->GetLineParamModel(L""), nullptr);
    EXPECT_EQ(Service()->GetLineParamModel(L"P9"), nullptr);
    EXPECT_EQ(model->GetParamTable(1), nullptr);

    // Asking the interface for a table does not create one, but Table(1) on the host side does:
    // type 1 was null just before, and type 2 still is afterwards.
    host::LineParamTable& overhead = host::LineParams(p).Table(1);
    overhead.AddRow(L"钢材", L"角钢", L"架空线路*0.5", 1.05);
    overhead.AddRow().Set(L"运输类型", CObject(L"木材"));
    pw::model::ILineParamTable* table = model->GetParamTable(1);
    ASSERT_EQ(table, &overhead);
    EXPECT_EQ(model->GetParamTable(2), nullptr);
    ASSERT_EQ(table->GetRowCount(), 2);
    // Two rows make 0 and 1 the valid indexes; one below and one past them give null.
    EXPECT_EQ(table->GetRow(-1), nullptr);
    EXPECT_EQ(table->GetRow(2), nullptr);
    pw::model::ILineParamRow* first = table->GetRow(0);
    EXPECT_EQ(vxtest::U8(first->GetCellValue(L"运输类型")->ToString()), "钢材");
    EXPECT_EQ(vxtest::U8(first->GetCellValue(L"损耗率")->ToString()), "架空线路*0.5");
    EXPECT_EQ(first->GetCellValue(L"包装系数")->GetKind(), CObject::Kind::Double);
    // A cell that was not filled is null, not an empty value, so callers must check before
    // ToString().
    EXPECT_EQ(first->GetCellValue(L"人力运输"), nullptr);
    EXPECT_EQ(table->GetRow(1)->GetCellValue(L"包装系数"), nullptr);

    // The tables go with the host model.
    host::HostModel::Reset();
    // Setting up the project again gives P1 a model without the old table. Pointers taken before
    // the reset are not used from here on.
    Project();
    EXPECT_EQ(Service()->GetLineParamModel(L"P1")->GetParamTable(1), nullptr);
}

TEST_F(LineParamsTest, LineTypeNamesAndColumnsOfTheLineModel) {
    EXPECT_EQ(host::LineTypeNames().size(), 14u);
    EXPECT_EQ(host::LineTypeNumber(L"未知"), 0);
    EXPECT_EQ(host::LineTypeNumber(L"架空线路甲供"), 6);
    EXPECT_EQ(host::LineTypeNumber(L"400V及以下架空线路乙供"), 13);
    // A part of a name is no match, and -1 keeps that apart from 0, the number of 未知.
    EXPECT_EQ(host::LineTypeNumber(L"架空"), -1);
    EXPECT_EQ(host::LineParamColumns().size(), 26u);
    EXPECT_EQ(host::LineParamColumns()[3], L"包装系数");
}

TEST_F(LineParamsTest, LossRateFormulaCountsTheItemsLineAndTheContextsParameters) {
    Project().page.Set(L"运距", L"10");
    // The line passed in counts 1 and other line names count 0: the first formula gives 2*1+3*0 =
    // 2 for 架空线路 and 2*0+3*1 = 3 for 电缆线路. 运距 is stored as text but counts as 10, so 10*0.1+1 = 2.
    const struct {
        const wchar_t* formula;
        const wchar_t* line;
        double value;
    } cases[] = {
        {L"架空线路*2+电缆线路*3", L"架空线路", 2},
        {L"架空线路*2+电缆线路*3", L"电缆线路", 3},
        {L"架空线路*2+电缆线路*3", L"", 0},
        // Whole names, the longest first; names that start with a digit work as well.
        {L"10kV架空线路*5+架空线路", L"10kV架空线路", 5},
        {L"架空线路甲供*4+架空线路", L"架空线路", 1},
        // The line text counts 1 also when the line model has no such line type.
        {L"其他线路*4+3", L"其他线路", 7},
        {L"运距*0.1+架空线路", L"架空线路", 2},
        {L"未设参数*2+1", L"架空线路", 1},
        {L"0.5", L"电缆线路", 0.5},
        {L"", L"架空线路", 0},
        {L"架空线路/0", L"架空线路", 0},
        {L"架空线路*", L"架空线路", 0},
    };
    // An unset parameter counts 0, so 未设参数*2+1 is 1, while an empty formula, a division by zero
    // and a dangling operator make the whole result 0 with no exception.
    for (const auto& c : cases) {
        SCOPED_TRACE(vxtest::U8(std::wstring(c.formula)) + " / " +
                     vxtest::U8(std::wstring(c.line)));
        EXPECT_DOUBLE_EQ(CVxPwModelToolkit::GetFormuResult(L"P1", c.formula, c.line), c.value);
        const host::Call* call = Model().LastCall(L"GetFormuResult");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->args, (std::vector<std::wstring>{L"P1", c.formula, c.line}));
    }
}

TEST_F(LineParamsTest, ASubProjectContextReadsTheSubProjectsFields) {
    auto& p = Project();
    p.page.Set(L"运距", L"10");
    host::MakeBatchModel(p);
    HostNode* s1 = Model().NewSubProject(L"S1", L"sp1");
    s1->SetFieldValue(L"运距", CObject(3.0));
    p.batchRoot->InsertChild(0, s1);
    p.batchRoot->InsertChild(1, Model().NewSubProject(L"S2", L"sp2"));
    EXPECT_DOUBLE_EQ(CVxPwModelToolkit::GetFormuResult(L"S1", L"运距*2", L"架空线路"), 6);
    // S2 has no 运距 and counts 0; it does not fall back to the project's 10, which would give 20.
    EXPECT_DOUBLE_EQ(CVxPwModelToolkit::GetFormuResult(L"S2", L"运距*2", L"架空线路"), 0);
    EXPECT_DOUBLE_EQ(CVxPwModelToolkit::GetFormuResult(L"P1", L"运距*2", L"架空线路"), 20);
    // An empty id supplies no 运距 either: 0*2+1 = 1.
    EXPECT_DOUBLE_EQ(CVxPwModelToolkit::GetFormuResult(L"", L"运距*2+1", L"架空线路"), 1);
}

TEST_F(LineParamsTest, EquipmentLikeClassesAndItemsUnderLineItems) {
    for (auto [text, expected] : std::vector<std::pair<const wchar_t*, bool>>{
             {L"设备", true}, {L"电气设备类", true}, {L"钢材", false}, {L"", false}}) {
        EXPECT_EQ(CInitNodeToolkit::IsSetSbMaterial(text), expected)
            << vxtest::U8(std::wstring(text));
        EXPECT_EQ(Model().LastCall(L"IsSetSbMaterial")->args, std::vector<std::wstring>{text});
    }

    auto& p = Project();
    // The line text is put on the project item two levels above the returned item, so the check
    // has to climb to find it.
    auto under = [&](const wchar_t* lineText) {
        HostNode* pi = Add(p.itemRoot, 2, L"", {{L"线路类型", CObject(lineText)}});
        HostNode* bill = Add(pi, 3, L"");
        return dynamic_cast<model::quantity::IWastage*>(Add(bill, 5, L""));
    };
    EXPECT_TRUE(CInitNodeToolkit::IsUnderJKDLItem(under(L"10kV架空线路")));
    EXPECT_TRUE(CInitNodeToolkit::IsUnderJKDLItem(under(L"电缆线路甲供")));
    EXPECT_FALSE(CInitNodeToolkit::IsUnderJKDLItem(under(L"配电站房")));
    // Any project item above counts, not only the nearest.
    HostNode* outer = Add(p.itemRoot, 2, L"outer", {{L"线路类型", CObject(L"架空线路")}});
    HostNode* inner = Add(outer, 2, L"inner", {{L"线路类型", CObject(L"配电站房")}});
    auto* item = dynamic_cast<model::quantity::IWastage*>(Add(inner, 5, L"item"));
    EXPECT_TRUE(CInitNodeToolkit::IsUnderJKDLItem(item));
    EXPECT_EQ(Model().LastCall(L"IsUnderJKDLItem")->nodes,
              std::vector<frond::parallel::IParallelNode*>{item});
    auto* loose = dynamic_cast<model::quantity::IWastage*>(Model().NewNode(5, L"loose"));
    EXPECT_FALSE(CInitNodeToolkit::IsUnderJKDLItem(loose));
    EXPECT_FALSE(CInitNodeToolkit::IsUnderJKDLItem(nullptr));
}
