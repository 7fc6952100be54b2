// Loading estimates into the host model: synthetic estimates of 1,000 to 100,000 nodes.
#include <benchmark/benchmark.h>

#include <string>

#include "standin/model.h"
#include "standin/list_iteration.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"

namespace {

// Sizes by node count: about 1,000, 10,000 and 100,000 nodes.
vxhost::GenerateOptions Options(int scale) {
    vxhost::GenerateOptions o;
    o.items = scale;
    o.bills = 100;
    o.wastes = 10;
    o.depth = scale == 10 ? 10 : 1;
    o.proxies = 100;
    o.schemes = 20;
    o.compact = true;
    return o;
}

void BM_LoadEstimate(benchmark::State& state) {
    vxhost::GenerateOptions options = Options(static_cast<int>(state.range(0)));
    std::string text = vxhost::GenerateEstimate(options);
    for (auto _ : state) {
        state.PauseTiming();
        host::HostModel::Reset();
        state.ResumeTiming();
        vxhost::LoadSummary loaded = vxhost::LoadEstimate(text, "bench.json");
        benchmark::DoNotOptimize(loaded.project);
    }
    host::HostModel::Reset();
    state.counters["nodes"] = static_cast<double>(vxhost::GeneratedNodeCount(options));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadEstimate)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_GenerateEstimate(benchmark::State& state) {
    vxhost::GenerateOptions options = Options(10);
    for (auto _ : state) benchmark::DoNotOptimize(vxhost::GenerateEstimate(options));
}
BENCHMARK(BM_GenerateEstimate)->Unit(benchmark::kMillisecond);

}  // namespace
