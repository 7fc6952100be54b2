// After the library's own modify commands the settlement observer compares only the locked bills
// their writes can reach: it unlocks exactly what the comparison of every locked bill unlocks.
#include <gtest/gtest.h>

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
        object.reset(createObject(L"solvane.ui.PwReCalcJsBillCostCmdNotify"));
        notify = dynamic_cast<CPwReCalcJsBillCostCmdNotify*>(object.get());
        notify->SetNotifyParam({L"工程ID", L"P1"});
        manager.AttachNotify(notify);
    }
    void TearDown() override {
        manager.Clear();
        manager.DetachNotify(notify);
        object.reset();
        HostTest::TearDown();
    }

    std::vector<host::HostNode*> Items() {
        std::vector<host::HostNode*> out;
        for (const auto& node : Model().Nodes())
            if (node->IsAttached() && node->Project() == &project->id &&
                (node->GetType() == eQuantityType::Wastage ||
                 node->GetType() == eQuantityType::WastageProxy))
                out.push_back(node.get());
        return out;
    }

    // Runs the command, notes what the observer did and undoes it.
    template <typename Command>
    Outcome RunAndUndo(host::HostNode* node, int field, const std::string& value) {
        const size_t shown = Dialogs().Shown().size();
        CSimpleArray<ModifyDataValue> records;
        records.Add(vxhost::FieldRecord(node, vxtest::U8(vxtest::Key(field)), value));
        EXPECT_TRUE(manager.Execute(new Command(node, records, vxhost::SpecialityOf(node))));
        Outcome outcome;
        outcome.questions = Dialogs().Shown().size() - shown;
        if (frond::commkit::CommandManager* nested =
                notify->NestedManager(manager.GetLastCommand()))
            for (int i = 0; i < nested->GetCount(); ++i)
                outcome.unlocked.push_back(host::NodeName(
                    dynamic_cast<ZjFrondEx::cmd::CModifyCmd*>(nested->GetAt(i))->GetFocusNode()));
        EXPECT_TRUE(manager.UndoLast());
        return outcome;
    }

    // Every consumption item and proxy, each edit with and without the known writes.
    void CompareEveryEdit() {
        struct Edit {
            int field;
            const char* value;
        } edits[] = {{131, "0"}, {131, "1"}, {8, "0.35"}, {8, "2*3"}};
        size_t unlocking = 0;
        for (host::HostNode* node : Items())
            for (const Edit& edit : edits) {
                SCOPED_TRACE(vxtest::U8(node->Id()) + " " + std::to_string(edit.field) + " " +
                             edit.value);
                const Outcome known = RunAndUndo<CModifyWstCmd_PW>(node, edit.field, edit.value);
                const Outcome unknown = RunAndUndo<UnknownModify>(node, edit.field, edit.value);
                EXPECT_EQ(known, unknown);
                if (!known.unlocked.empty()) ++unlocking;
            }
        EXPECT_GT(unlocking, 10u);  // the estimate has edits that unlock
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
