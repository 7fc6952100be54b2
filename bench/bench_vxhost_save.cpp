// Saving estimates beside loading them, on generated estimates of about 10,000, 100,000 and
// 1,000,000 nodes (the last only with VXPW_BENCH_LARGE=1, as for the load rows).
//
// BM_SaveVsLoad times, side by side in each iteration, LoadEstimateFile of a file and
// SaveEstimateFile of the project loaded to another file (compact, written through a temporary
// file, flushed to disk and renamed, as the host program saves); "ratio" is the save's time over
// the load's. The writer streams the text through one buffer of a megabyte: the tree is not
// copied.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "standin/model.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"
#include "vxhost/save_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/vxpw_bench_" + name + "_" +
           std::to_string(::getpid()) + ".json";
}

void BM_SaveVsLoad(benchmark::State& state) {
    const int thousands = static_cast<int>(state.range(0));
    vxhost::GenerateOptions o;
    o.items = thousands / 10;
    o.bills = 100;
    o.wastes = 10;
    o.depth = 10;
    o.proxies = 100;
    o.schemes = 20;
    o.compact = true;
    const std::string input = TempPath("save_input_" + std::to_string(thousands) + "k");
    const std::string output = TempPath("save_output_" + std::to_string(thousands) + "k");
    std::ofstream(input, std::ios::binary) << vxhost::GenerateEstimate(o);
    double load = 0, save = 0;
    for (auto _ : state) {
        host::HostModel::Reset();
        ::malloc_trim(0);
        auto start = Clock::now();
        vxhost::LoadSummary loaded = vxhost::LoadEstimateFile(input);
        load += Since(start);
        start = Clock::now();
        vxhost::SaveEstimateFile(*loaded.project, output, {true});
        save += Since(start);
    }
    host::HostModel::Reset();
    std::remove(input.c_str());
    std::remove(output.c_str());
    const auto n = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(vxhost::GeneratedNodeCount(o));
    state.counters["load_ms"] = load * 1e3 / n;
    state.counters["save_ms"] = save * 1e3 / n;
    state.counters["ratio"] = save / load;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100);
    const char* large = std::getenv("VXPW_BENCH_LARGE");
    if (large && *large && *large != '0') b->Arg(1000);
    b->ArgName("knodes")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveVsLoad)->Apply(Sizes);

}  // namespace
