// Field access on the hot path: reads by an existing key and writes of a number text.
#include <benchmark/benchmark.h>

#include "standin/model.h"
#include "standin/list_iteration.h"

// Both benchmarks reset the shared host model and time field access on one new node, building the
// key strings before the loop to keep that cost out.
static void BM_GetFieldValue(benchmark::State& state) {
    host::HostModel::Reset();
    host::HostNode* node = host::HostModel::Get().NewNode(5);
    const CStringW keys[] = {L"含量", L"数量", L"计算式", L"单位", L"市场价", L"预算价"};
    for (const auto& k : keys) node->SetFieldValue(k, ZjFrondEx::data::CObject(1.5));
    for (auto _ : state) {
        for (const auto& k : keys) benchmark::DoNotOptimize(node->GetFieldValue(k));
    }
    // The 6 must match the length of keys: 1,000 iterations count as 6,000 reads.
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_GetFieldValue);

static void BM_SetFieldValue(benchmark::State& state) {
    host::HostModel::Reset();
    host::HostNode* node = host::HostModel::Get().NewNode(5);
    const CStringW key = L"数量";
    double v = 0;
    // Stores 1, 2, 3 and so on, so a write differs from the value before it.
    for (auto _ : state) node->SetFieldValue(key, ZjFrondEx::data::CObject(v += 1));
}
BENCHMARK(BM_SetFieldValue);
