// After a command whose writes it knows (the library's own modify, scheme item and bill amount
// commands, the host's modify and project-item modify commands) or a command that only adds a
// node (the host's project item and scheme item adds) the settlement observer compares only the
// locked bills those writes can reach: it unlocks exactly what the comparison of every locked
// bill unlocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commands/CBillAmountModifyCmd.h"
#include "commands/CModifyWstCmd_PW.h"
#include "commands/CSchemeItemModifyCmd.h"
#include "domain/settlement.h"
#include "frame/object_creator.h"
#include "frond/enums.h"
#include "notify/CPwReCalcJsBillCostCmdNotify.h"
#include "standin/dialog_service.h"
#include "standin/field_reads.h"
#include "standin/host_commands.h"
#include "standin/host_command_manager.h"
#include "standin/batch_model.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "standin/project_item_commands.h"
#include "standin/scheme_commands.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/fieldargs.h"
#include "vxhost/generate.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;

// The same commands by other classes (and the project-item modify under another id): the
// observer cannot know what they wrote and compares every locked bill.
class UnknownModify : public CModifyWstCmd_PW {
public:
    using CModifyWstCmd_PW::CModifyWstCmd_PW;
};

class UnknownSchemeModify : public CSchemeItemModifyCmd {
public:
    using CSchemeItemModifyCmd::CSchemeItemModifyCmd;
};

class UnknownBillAmount : public CBillAmountModifyCmd {
public:
    using CBillAmountModifyCmd::CBillAmountModifyCmd;
};

class UnknownHostModify : public ZjFrondEx::cmd::CModifyCmd {
public:
    using ZjFrondEx::cmd::CModifyCmd::CModifyCmd;
};

class UnknownProjectItemModify : public host::CModifyProjectItemCmd {
public:
    UnknownProjectItemModify(IParallelNode* node, const CSimpleArray<ModifyDataValue>& records)
        : CModifyProjectItemCmd(node, records) {
        m_strCommandId = L"test.cmd.modifyprojectitem";
    }
};

// A self-defined node added under any node, by the host's add command under another id: under
// the id of a command that adds one node and writes nothing else (the observer compares the
// bills above the new node) or under an id it does not know (it compares every locked bill).
class AddUnderId : public host::CAddSelfDefineWastageCmd {
public:
    AddUnderId(const wchar_t* id, IParallelNode* parent, int type, host::NewFields fields)
        : CAddSelfDefineWastageCmd(parent, type, std::move(fields)) {
        m_strCommandId = id;
    }
};

// The host's add commands of a project item and a scheme's item under another id.
class UnknownAddProjectItem : public host::CAddProjectItemCmd {
public:
    using CAddProjectItemCmd::CAddProjectItemCmd;
    CStringW GetCommandId() override { return L"test.cmd.addprjitem"; }
};

class UnknownAddSchemeWast : public host::CAddSchemeWastCmd {
public:
    using CAddSchemeWastCmd::CAddSchemeWastCmd;
    CStringW GetCommandId() override { return L"test.cmd.addshemewast"; }
};

// A consumption-item modify command of the class.
template <typename Command>
CommandBase* Modify(host::HostNode* node, const CSimpleArray<ModifyDataValue>& records) {
    return new Command(node, records, vxhost::SpecialityOf(node));
}

using Make = CommandBase* (*)(host::HostNode*, const CSimpleArray<ModifyDataValue>&);

// A command of the class that takes a node and its records.
template <typename Command>
CommandBase* WithRecords(host::HostNode* node, const CSimpleArray<ModifyDataValue>& records) {
    return new Command(node, records);
}

// A bill amount command of the class for the first sub-project, the formula following.
template <typename Command>
CommandBase* BillAmount(host::HostNode* node, const CSimpleArray<ModifyDataValue>& records) {
    CVxList<const wchar_t*> ids;
    if (host::PcModel* model = host::FindBatchModel(L"P1"))
        if (!model->SubProjects().empty())
            ids.Add(dynamic_cast<model::pc::ISubProject*>(model->SubProjects().front())
                        ->GetSubProjectId());
    return new Command(node, ids, records[0], true);
}

// What the observer did after one command: the bills it unlocked, in order, and the questions.
struct Outcome {
    std::vector<std::wstring> unlocked;
    size_t questions = 0;
    bool operator==(const Outcome&) const = default;
};

class SettlementCompareScope : public vxtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        vxhost::GenerateOptions o;
        o.seed = 7;
        o.items = 2;
        o.bills = 8;  // every fourth bill locked
        o.wastes = 3;
        o.depth = 3;
        o.proxies = 12;  // some under locked bills, standing for items under others
        o.schemes = 1;
        if (batch) {
            o.subProjects = 2;
            o.batchMode = "框招批次清单";
        }
        project = vxhost::LoadEstimate(vxhost::GenerateEstimate(o), "gen.json").project;
        notify = vxtest::AttachObserver<CPwReCalcJsBillCostCmdNotify>(
            object, L"solvane.ui.PwReCalcJsBillCostCmdNotify", manager);
    }
    void TearDown() override {
        manager.Clear();
        manager.DetachNotify(notify);
        object.reset();
        HostTest::TearDown();
    }

    // The attached nodes of the item tree of these types.
    std::vector<host::HostNode*> NodesOf(std::initializer_list<int> types) {
        std::vector<host::HostNode*> out;
        for (const auto& node : Model().Nodes())
            if (node->IsAttached() && node->Project() == &project->id &&
                std::find(types.begin(), types.end(), node->GetType()) != types.end())
                out.push_back(node.get());
        return out;
    }

    // A project item's speciality and name, a bill's text and lock, an item's price: each by the
    // host's modify and project-item modify commands.
    void CompareHostModifies() {
        const std::vector<Edit> edits = {{L"专业类型", "电缆线路工程"}, {L"专业类型", ""},
                                         {L"名称", "新名称"},           {L"项目特征", "新特征"},
                                         {L"固定综合单价", "0"},        {L"解锁重算", "0"},
                                         {L"市场价", "12.5"},           {L"供货方", "甲供"}};
        const auto nodes = NodesOf({eQuantityType::ProjectItem, eQuantityType::Bill,
                                    eQuantityType::Wastage, eQuantityType::WastageProxy});
        EXPECT_GT(Compare(WithRecords<ZjFrondEx::cmd::CModifyCmd>, WithRecords<UnknownHostModify>,
                          nodes, edits),
                  10u);
        EXPECT_GT(Compare(WithRecords<host::CModifyProjectItemCmd>,
                          WithRecords<UnknownProjectItemModify>, nodes, edits),
                  10u);
    }

    // Amounts, units and contents of scheme items, their proxies, and of items and norm items of
    // the item tree, by the scheme item modify command.
    void CompareSchemeModifies() {
        const auto nodes = NodesOf(
            {eQuantityType::Wastage, eQuantityType::WastageProxy, eQuantityType::Ration, 513, 514});
        EXPECT_GT(
            Compare(WithRecords<CSchemeItemModifyCmd>, WithRecords<UnknownSchemeModify>, nodes,
                    {{L"数量", "3"}, {L"单位", "t"}, {L"含量", "2"}, {L"供货方", "甲供"}}),
            5u);
    }

    // Runs the command, notes what the observer did and undoes it.
    Outcome RunAndUndo(Make make, host::HostNode* node, const CStringW& key,
                       const std::string& value) {
        CSimpleArray<ModifyDataValue> records;
        records.Add(vxhost::FieldRecord(node, vxtest::U8(key), value));
        return RunAndUndo(make(node, records));
    }

    Outcome RunAndUndo(CommandBase* command) {
        const size_t shown = Dialogs().Shown().size();
        if (!manager.Execute(command)) return {{L"(abandoned)"}, 0};
        Outcome outcome;
        outcome.questions = Dialogs().Shown().size() - shown;
        if (frond::commkit::CommandManager* nested =
                notify->TEST_NestedManager(manager.GetLastCommand()))
            for (int i = 0; i < nested->GetCount(); ++i)
                outcome.unlocked.push_back(host::NodeName(
                    dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(nested->GetAt(i))->GetFocusNode()));
        EXPECT_TRUE(manager.UndoLast());
        return outcome;
    }

    struct Edit {
        CStringW key;
        const char* value;
    };

    // Each edit of each node by the known class and by the unknown one: the same unlocks.
    size_t Compare(Make known, Make unknown, const std::vector<host::HostNode*>& nodes,
                   const std::vector<Edit>& edits) {
        size_t unlocking = 0;
        for (host::HostNode* node : nodes)
            for (const Edit& edit : edits) {
                SCOPED_TRACE(vxtest::U8(node->Id()) + " " + vxtest::U8(edit.key) + " " +
                             edit.value);
                const Outcome a = RunAndUndo(known, node, edit.key, edit.value);
                const Outcome b = RunAndUndo(unknown, node, edit.key, edit.value);
                EXPECT_EQ(a, b);
                if (!a.unlocked.empty()) ++unlocking;
            }
        return unlocking;
    }

    // Relation and content changes of every consumption item and proxy, what makes an item
    // owner-supplied and its price; and of every bill its text and its lock.
    void CompareEveryEdit() {
        const Make known = Modify<CModifyWstCmd_PW>;
        const Make unknown = Modify<UnknownModify>;
        EXPECT_GT(
            Compare(known, unknown, NodesOf({eQuantityType::Wastage, eQuantityType::WastageProxy}),
                    {{vxtest::Key(131), "0"},
                     {vxtest::Key(131), "1"},
                     {vxtest::Key(8), "0.35"},
                     {vxtest::Key(8), "2*3"},
                     {L"供货方", "甲供"},
                     {L"市场价", "12.5"}}),
            10u);
        EXPECT_GT(Compare(known, unknown, NodesOf({eQuantityType::Bill}),
                          {{L"项目特征", "新特征"},
                           {L"固定综合单价", "1"},
                           {L"固定综合单价", "0"},
                           {L"清单状态", "合同内"},
                           {L"解锁重算", "0"}}),
                  2u);
    }

    // Every kind of node added below every bill, norm item and consumption item, and a project
    // item and scheme items where the host adds them: by the known ids and by unknown ones, the
    // same unlocks. Returns how many of the adds under the known ids unlocked.
    size_t CompareAdds() {
        size_t unlocking = 0;
        auto both = [&](auto make) {
            const Outcome a = RunAndUndo(make(true));
            const Outcome b = RunAndUndo(make(false));
            EXPECT_EQ(a, b);
            if (!a.unlocked.empty()) ++unlocking;
        };
        for (host::HostNode* parent :
             NodesOf({eQuantityType::Bill, eQuantityType::Ration, eQuantityType::Wastage}))
            for (int type : {3, 4, 5})
                for (const wchar_t* offer : {L"", L"甲供"}) {
                    SCOPED_TRACE(vxtest::U8(parent->Id()) + " " + std::to_string(type) + " " +
                                 vxtest::U8(CStringW(offer)));
                    both([&](bool known) {
                        host::NewFields fields;
                        if (*offer) fields.emplace_back(L"供货方", ZjFrondEx::data::CObject(offer));
                        return new AddUnderId(known ? L"comp.cmd.addshemewast" : L"test.cmd.add",
                                              parent, type, std::move(fields));
                    });
                }
        for (host::HostNode* parent : NodesOf({eQuantityType::ProjectItem, 1}))
            both([&](bool known) -> CommandBase* {
                if (known) return new host::CAddProjectItemCmd(parent, -1, {});
                return new UnknownAddProjectItem(parent, -1, host::NewFields{});
            });
        for (host::HostNode* parent : NodesOf({512, 514}))
            for (int type : {5, 10, 514})
                both([&](bool known) -> CommandBase* {
                    if (known) return new host::CAddSchemeWastCmd(parent, type, {});
                    return new UnknownAddSchemeWast(parent, type, host::NewFields{});
                });
        return unlocking;
    }

    bool batch = false;
    host::HostProject* project = nullptr;
    host::HostCommandManager manager;
    std::unique_ptr<sof::framework::IObject> object;
    CPwReCalcJsBillCostCmdNotify* notify = nullptr;
};

}  // namespace

// The answer about owner-supplied materials is given before, so that both runs of an edit meet
// the same one.
TEST_F(SettlementCompareScope, OwnerSuppliedAnsweredNo) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"否");
    CompareEveryEdit();
}

TEST_F(SettlementCompareScope, OwnerSuppliedAnsweredYes) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"是");
    CompareEveryEdit();
}

TEST_F(SettlementCompareScope, HostModifiesAnsweredYes) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"是");
    CompareHostModifies();
}

TEST_F(SettlementCompareScope, SchemeModifiesAnsweredYes) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"是");
    CompareSchemeModifies();
}

TEST_F(SettlementCompareScope, AddsAnsweredYes) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"是");
    EXPECT_GT(CompareAdds(), 5u);
}

TEST_F(SettlementCompareScope, AddsAnsweredNo) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"否");
    EXPECT_GT(CompareAdds(), 2u);
}

// A batch project: the amount and the unit of every bill in the first sub-project. A bill is
// compared by its feature and its cost children, which neither writes: no run unlocks.
class SettlementCompareScopeBatch : public SettlementCompareScope {
protected:
    void SetUp() override {
        batch = true;
        SettlementCompareScope::SetUp();
    }
};

TEST_F(SettlementCompareScopeBatch, BillAmountsAnsweredYes) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"是");
    EXPECT_EQ(Compare(BillAmount<CBillAmountModifyCmd>, BillAmount<UnknownBillAmount>,
                      NodesOf({eQuantityType::Bill}),
                      {{vxtest::Key(7), "12"}, {vxtest::Key(5), "100m"}, {vxtest::Key(5), "km"}}),
              0u);
}

TEST_F(SettlementCompareScopeBatch, ModifiesAnsweredNo) {
    CRecalcJsBillCost::GetInstance()->SetJgMatCalcSign(L"P1", L"否");
    CompareEveryEdit();
    CompareHostModifies();
    CompareSchemeModifies();
}
