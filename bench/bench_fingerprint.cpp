// The settlement fingerprint of a node next to reading its fields: over the consumption items of
// a generated estimate, the fingerprint of each, each field read by its key as the library reads
// fields (a value looked up, not copied), and each stored value touched in place.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "domain/settlement.h"
#include "standin/keys.h"
#include "standin/model.h"
#include "standin/node_types.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"

namespace {

using Clock = std::chrono::steady_clock;
using ZjFrondEx::data::CObject;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What reading a value costs without converting it: a text's characters, a number's value.
size_t Touch(const CObject& value) {
    if (value.GetKind() == CObject::Kind::Text) {
        size_t n = 0;
        for (const wchar_t* c = value.ToChar(); *c; ++c) n += static_cast<size_t>(*c);
        return n;
    }
    return static_cast<size_t>(value.ToDouble());
}

void FingerprintNextToFieldReads(benchmark::State& state) {
    host::HostModel::Reset();
    vxhost::GenerateOptions o;
    o.items = static_cast<int>(state.range(0));
    o.bills = 100;
    o.wastes = 10;
    o.depth = 10;
    o.compact = true;
    vxhost::LoadEstimate(vxhost::GenerateEstimate(o), "bench.json");
    struct Item {
        host::HostNode* node;
        std::vector<CStringW> keys;
    };
    std::vector<Item> items;
    size_t fields = 0;
    for (const auto& node : host::HostModel::Get().Nodes()) {
        if (node->GetType() != eQuantityType::Wastage) continue;
        Item item{node.get(), {}};
        for (const auto& [keyId, value] : node->Fields())
            item.keys.emplace_back(host::KeyText(keyId));
        fields += item.keys.size();
        items.push_back(std::move(item));
    }
    CRecalcJsBillCost* settlement = CRecalcJsBillCost::GetInstance();
    double fingerprint = 0, byKey = 0, inPlace = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        long sum = 0;
        for (const Item& item : items) sum += settlement->GetWastFieldValStr(item.node);
        const double once = Since(start);
        fingerprint += once;
        start = Clock::now();
        size_t read = 0;
        for (const Item& item : items)
            for (const CStringW& key : item.keys) read += Touch(*item.node->GetFieldValue(key));
        byKey += Since(start);
        start = Clock::now();
        for (const Item& item : items)
            for (const auto& [keyId, value] : item.node->Fields()) read += Touch(value);
        inPlace += Since(start);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(read);
        state.SetIterationTime(once);
    }
    const double perNode = 1e9 / static_cast<double>(state.iterations() * items.size());
    state.counters["nodes"] = static_cast<double>(items.size());
    state.counters["fields_per_node"] = static_cast<double>(fields) / items.size();
    state.counters["fingerprint_ns"] = fingerprint * perNode;
    state.counters["read_by_key_ns"] = byKey * perNode;
    state.counters["read_in_place_ns"] = inPlace * perNode;
    state.counters["per_read_by_key"] = fingerprint / byKey;
    host::HostModel::Reset();
}

}  // namespace

BENCHMARK(FingerprintNextToFieldReads)
    ->Arg(1)
    ->Arg(10)
    ->ArgName("items")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
