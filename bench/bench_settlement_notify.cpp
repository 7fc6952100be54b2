// The settlement recalculation notify on a large settlement estimate: its cost per command (the
// snapshot before, the comparison after and the undo) next to one bare walk over the same tree.
#include <benchmark/benchmark.h>

#include <memory>

#include "frame/object_creator.h"
#include "frond/exception.h"
#include "frond/command_base.h"
#include "frond/command_manager.h"
#include "frond/command_notify.h"
#include "frond/command_proxy.h"
#include "frond/modify_record.h"
#include "frond/revise_event.h"
#include "frond/modify_cmd.h"
#include "frond/delete_cmd.h"
#include "frond/union_cmd.h"
#include "standin/host_command_manager.h"
#include "standin/model.h"
#include "standin/list_iteration.h"
#include "frond/tree.h"
#include "domain/tree_tools.h"
#include "standin/node_types.h"
#include "notify/CPwReCalcJsBillCostCmdNotify.h"

namespace {

using frond::parallel::IParallelNode;
using host::HostNode;
using ZjFrondEx::data::CObject;

constexpr int kProjectItems = 50;
constexpr int kBillsPerItem = 181;

struct Estimate {
    host::HostProject* project = nullptr;
    HostNode* changed = nullptr;
    int nodes = 0;
};

HostNode* Add(Estimate& e, IParallelNode* parent, int type) {
    HostNode* n = host::HostModel::Get().NewNode(type);
    n->SetFieldValue(L"数量", CObject(1.5));
    n->SetFieldValue(L"市场价", CObject(12.25));
    n->SetFieldValue(L"名称", CObject(L"名称"));
    parent->InsertChild(parent->GetChildCount(), n);
    ++e.nodes;
    return n;
}

// About 100,000 nodes: 50 project items of 181 bills, each bill with a norm item holding labour,
// material and machine, five consumption items (one owner-supplied) and one other cost. Every
// bill is a locked settlement bill when `locked`, none otherwise.
Estimate MakeEstimate(bool locked) {
    host::HostModel::Reset();
    Estimate e;
    e.project = &host::HostModel::Get().AddProject(L"P1");
    e.project->page.Set(L"工程阶段", L"竣工结算");
    e.nodes = 1;
    for (int i = 0; i < kProjectItems; ++i) {
        HostNode* item = Add(e, e.project->itemRoot, 2);
        item->SetFieldValue(L"专业类型", CObject(L"架空线路工程"));
        for (int b = 0; b < kBillsPerItem; ++b) {
            HostNode* bill = Add(e, item, 3);
            bill->SetFieldValue(L"固定综合单价", CObject(locked ? 1 : 0));
            bill->SetFieldValue(L"清单状态", CObject(L"合同内"));
            bill->SetFieldValue(L"项目特征", CObject(L"导线架设，型号 JKLYJ-10/240"));
            HostNode* ration = Add(e, bill, 4);
            Add(e, ration, 7);
            Add(e, ration, 8);
            Add(e, ration, 9);
            for (int w = 0; w < 5; ++w) {
                HostNode* item5 = Add(e, bill, 5);
                item5->SetFieldValue(L"供货方", CObject(w == 0 ? L"甲供" : L"乙供"));
                if (!e.changed && w == 1) e.changed = item5;
            }
            Add(e, bill, 10);
        }
    }
    return e;
}

void BareWalk(benchmark::State& state) {
    Estimate e = MakeEstimate(true);
    for (auto _ : state) {
        CVxList<IParallelNode*> all;
        ZjFrondEx::commkit::CDataTree::GetEnumerator(
            all, e.project->itemRoot, &common::filter::CFilterFun::AllFilter, nullptr, true);
        benchmark::DoNotOptimize(all.GetCount());
    }
    state.counters["nodes"] = e.nodes;
    host::HostModel::Reset();
}

// One command on one consumption item as the host runs it: the observer's snapshot, the
// command, the observer's comparison (which unlocks the one changed bill), then the undo.
void ObserverPerCommand(benchmark::State& state) {
    Estimate e = MakeEstimate(state.range(0) != 0);
    std::unique_ptr<sof::framework::IObject> object(
        createObject(L"solvane.ui.PwReCalcJsBillCostCmdNotify"));
    auto* notify = dynamic_cast<CPwReCalcJsBillCostCmdNotify*>(object.get());
    notify->SetNotifyParam({L"工程ID", L"P1"});
    ZjFrondEx::cmd::CModifyCmd command(e.changed,
                                       ZjFrondEx::cmd::ModifyDataValue(2, L"3", L"数量"));
    for (auto _ : state) {
        notify->CommandPreComplate(&command);
        command.ExecuteCommand();
        notify->CommandExecuteComplate(&command);
        command.ExecuteUndo();
        notify->CommandUndoComplate(&command);
    }
    state.counters["nodes"] = e.nodes;
    // The nested unlocks of the last round, undone with it: count them by redoing them.
    int unlocks = 0;
    while (notify->TEST_NestedManager(&command)->RedoLast(true)) ++unlocks;
    state.counters["unlocks"] = unlocks;
    object.reset();
    host::HostModel::Reset();
}

}  // namespace

BENCHMARK(BareWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(ObserverPerCommand)->Arg(1)->Arg(0)->ArgName("locked")->Unit(benchmark::kMillisecond);
