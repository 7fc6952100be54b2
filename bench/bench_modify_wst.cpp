// The recursive amount update of the consumption-item modify command over a bill with a few
// thousand nested consumption items, one command per iteration.
#include <benchmark/benchmark.h>

#include "commands/CModifyWstCmd_PW.h"
#include "frond/enums.h"
#include "standin/node_types.h"
#include "standin/host_command_manager.h"
#include "standin/model.h"
#include "standin/list_iteration.h"

namespace {

using frond::parallel::IParallelNode;
using ZjFrondEx::cmd::ModifyDataValue;
using ZjFrondEx::data::CObject;

constexpr const wchar_t* kSpeciality = L"架空线路工程";

CStringW Key(int n) {
    return ZjFrondEx::Enum::eQuantityFieldType2Text(n);
}

class BenchPW : public CModifyWstCmd_PW {
public:
    explicit BenchPW(IParallelNode* node)
        : CModifyWstCmd_PW(node, ModifyDataValue(3, L"", L"名称"), kSpeciality) {}
    using CModifyWstCmd_PW::UpadateItemAmount;
};

host::HostNode* AddItem(IParallelNode* parent, const wchar_t* content) {
    host::HostNode* n = host::HostModel::Get().NewNode(eQuantityType::Wastage);
    n->SetFieldValue(Key(7), CObject(L"含量*父级量"));
    n->SetFieldValue(Key(8), CObject(content));
    parent->InsertChild(parent->GetChildCount(), n);
    return n;
}

// project item ─ bill ─ top item ─ `width` items ─ 10 items each ─ 5 items each.
struct Bill {
    host::HostNode* bill;
    host::HostNode* top;
    int items;
};

Bill MakeBill(int width) {
    host::HostModel::Reset();
    host::HostProject& p = host::HostModel::Get().AddProject(L"P1");
    host::HostNode* pi = host::HostModel::Get().NewNode(eQuantityType::ProjectItem, L"pi");
    pi->SetFieldValue(L"专业类型", CObject(kSpeciality));
    p.itemRoot->InsertChild(0, pi);
    host::HostNode* bill = host::HostModel::Get().NewNode(eQuantityType::Bill, L"bill");
    bill->SetFieldValue(Key(6), CObject(12.0));
    pi->InsertChild(0, bill);
    host::HostNode* top = AddItem(bill, L"2");
    top->SetFieldValue(Key(131), CObject(L"0"));
    int items = 1;
    for (int i = 0; i < width; ++i) {
        host::HostNode* a = AddItem(top, L"1.5");
        ++items;
        for (int j = 0; j < 10; ++j) {
            host::HostNode* b = AddItem(a, L"0.25+1");
            ++items;
            for (int k = 0; k < 5; ++k, ++items) AddItem(b, L"2/3");
        }
    }
    return {bill, top, items};
}

// UpadateItemAmount from the bill: every item below gets a nested amount command.
void BM_UpdateItemAmountOverBill(benchmark::State& state) {
    Bill b = MakeBill(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        host::HostModel::Get().ClearCalls();
        BenchPW cmd(b.bill);
        benchmark::DoNotOptimize(cmd.UpadateItemAmount(b.bill));
    }
    state.SetItemsProcessed(state.iterations() * b.items);
    state.counters["items"] = b.items;
}
BENCHMARK(BM_UpdateItemAmountOverBill)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// A relation change of the top item run and undone at the top level, with its journal.
void BM_RelationChangeRunAndUndo(benchmark::State& state) {
    Bill b = MakeBill(static_cast<int>(state.range(0)));
    host::HostCommandManager mgr;
    for (auto _ : state) {
        host::HostModel::Get().ClearCalls();
        mgr.Execute(new CModifyWstCmd_PW(b.top, ModifyDataValue(1, L"1", Key(131)), kSpeciality));
        mgr.UndoLast();
        mgr.Clear();
    }
    state.SetItemsProcessed(state.iterations() * b.items);
    state.counters["items"] = b.items;
}
BENCHMARK(BM_RelationChangeRunAndUndo)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
