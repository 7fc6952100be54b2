// After the library's own modify commands the settlement observer compares only the locked bills
// their writes can reach: it unlocks exactly what the comparison of every locked bill unlocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "commands/CModifyWstCmd_PW.h"
#include "domain/settlement.h"
#include "frame/object_creator.h"
#include "frond/enums.h"
#include "notify/CPwReCalcJsBillCostCmdNotify.h"
#include "standin/dialog_service.h"
#include "standin/field_reads.h"
#include "standin/host_command_manager.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "tests/fixture.h"
#include "tests/observer_fixture.h"
#include "vxhost/estimate.h"
#include "vxhost/fieldargs.h"
#include "vxhost/generate.h"

namespace {

using frond::commkit::CommandBase;
using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;

// The same command by another class: the observer cannot know what it wrote and compares every
// locked bill.
class UnknownModify : public CModifyWstCmd_PW {
public:
    using CModifyWstCmd_PW::CModifyWstCmd_PW;
};

// A consumption-item modify command of the class.
template <typename Command>
CommandBase* Modify(host::HostNode* node, const CSimpleArray<ModifyDataValue>& records) {
    return new Command(node, records, vxhost::SpecialityOf(node));
}

using Make = CommandBase* (*)(host::HostNode*, const CSimpleArray<ModifyDataValue>&);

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

    // Runs the command, notes what the observer did and undoes it.
    Outcome RunAndUndo(Make make, host::HostNode* node, const CStringW& key,
                       const std::string& value) {
        const size_t shown = Dialogs().Shown().size();
        CSimpleArray<ModifyDataValue> records;
        records.Add(vxhost::FieldRecord(node, vxtest::U8(key), value));
        EXPECT_TRUE(manager.Execute(make(node, records)));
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
