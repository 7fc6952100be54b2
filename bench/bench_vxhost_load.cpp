// Loading estimates into the host model, on generated estimates of about 10,000, 100,000 and
// 1,000,000 nodes (the last only with VXPW_BENCH_LARGE=1 in the environment: generating it takes
// a while and a few GB).
//
// BM_LoadVsJsonParse times, side by side in each iteration, LoadEstimate of the text and a plain
// nlohmann::json::parse of the same text (the document's destruction untimed); "ratio" is the
// load's time over the parse's.
// BM_LoadFile times LoadEstimateFile of the same estimate written to a file.
// BM_LoadPeakMemory loads the file in a child process and reports the growth of its peak resident
// memory over the load, per node ("bytes_per_node"), the reader's own buffers included (the code's
// pages are not: a small load first pages them in).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "standin/model.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"

namespace {

// Sizes by node count: about 10,000, 100,000 and 1,000,000 nodes at the generator's field mix
// (every fourth bill a locked settlement bill, every fifth consumption item owner-supplied).
vxhost::GenerateOptions Options(int thousands) {
    vxhost::GenerateOptions o;
    o.items = thousands / 10;
    o.bills = 100;
    o.wastes = 10;
    o.depth = 10;
    o.proxies = 100;
    o.schemes = 20;
    o.compact = true;
    return o;
}

struct Estimate {
    std::string text;
    std::string path;
    size_t nodes = 0;
};

// Generated once per size and kept, with a file of the same text.
const Estimate& EstimateOf(int thousands) {
    static std::map<int, Estimate> made;
    auto it = made.find(thousands);
    if (it != made.end()) return it->second;
    Estimate& e = made[thousands];
    vxhost::GenerateOptions o = Options(thousands);
    e.text = vxhost::GenerateEstimate(o);
    e.nodes = vxhost::GeneratedNodeCount(o);
    const char* dir = std::getenv("TMPDIR");
    e.path = std::string(dir && *dir ? dir : "/tmp") + "/vxpw_bench_estimate_" +
             std::to_string(thousands) + "k_" + std::to_string(::getpid()) + ".json";
    std::ofstream(e.path, std::ios::binary) << e.text;
    static const bool cleanUp = [] {
        std::atexit([] {
            for (auto& [size, estimate] : made) std::remove(estimate.path.c_str());
        });
        return true;
    }();
    (void)cleanUp;
    return e;
}

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LoadVsJsonParse(benchmark::State& state) {
    const Estimate& e = EstimateOf(static_cast<int>(state.range(0)));
    double load = 0, parse = 0;
    for (auto _ : state) {
        // What the previous round freed is given back before each timed part, so that neither
        // pays for the other's frees when the allocator consolidates them.
        host::HostModel::Reset();
        ::malloc_trim(0);
        auto start = Clock::now();
        vxhost::LoadSummary loaded = vxhost::LoadEstimate(e.text, "bench.json");
        load += Since(start);
        benchmark::DoNotOptimize(loaded.project);
        host::HostModel::Reset();
        ::malloc_trim(0);
        start = Clock::now();
        nlohmann::json doc = nlohmann::json::parse(e.text);
        parse += Since(start);
        benchmark::DoNotOptimize(doc.size());
        doc = nlohmann::json();
        ::malloc_trim(0);
    }
    host::HostModel::Reset();
    const auto n = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(e.nodes);
    state.counters["load_ms"] = load * 1e3 / n;
    state.counters["json_parse_ms"] = parse * 1e3 / n;
    state.counters["ratio"] = load / parse;
}

void BM_LoadFile(benchmark::State& state) {
    const Estimate& e = EstimateOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        host::HostModel::Reset();
        ::malloc_trim(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(vxhost::LoadEstimateFile(e.path).project);
    }
    host::HostModel::Reset();
    state.counters["nodes"] = static_cast<double>(e.nodes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * e.text.size()));
}

// A line "Key:   1234 kB" of /proc/self/status, in bytes.
long StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size())) * 1024;
    return -1;
}

// Sets the peak resident memory back to the present one.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// In a child process, which starts with its parent's pages: free memory is given back first, so
// that the load cannot reuse it unseen, and the peak is set back to the present; what the load
// adds to the peak is its own.
long PeakGrowthOfLoad(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        host::HostModel::Reset();
        ::malloc_trim(0);
        const long before = StatusBytes("VmRSS");
        long growth = -1;
        try {
            if (!ResetPeak()) throw std::runtime_error("no clear_refs");
            vxhost::LoadEstimateFile(path);
            growth = StatusBytes("VmHWM") - before;
        } catch (...) {
        }
        ssize_t written = ::write(fds[1], &growth, sizeof growth);
        ::_exit(written == sizeof growth ? 0 : 1);
    }
    ::close(fds[1]);
    long growth = -1;
    if (child < 0 || ::read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return growth;
}

void BM_LoadPeakMemory(benchmark::State& state) {
    const Estimate& e = EstimateOf(static_cast<int>(state.range(0)));
    // A small load first, so that the loader's code is paged in before the child measures.
    host::HostModel::Reset();
    vxhost::LoadEstimate(vxhost::GenerateEstimate(vxhost::GenerateOptions{}), "warm.json");
    host::HostModel::Reset();
    long growth = -1;
    for (auto _ : state) growth = PeakGrowthOfLoad(e.path);
    if (growth < 0) {
        state.SkipWithError("the load in the child process failed");
        return;
    }
    state.counters["nodes"] = static_cast<double>(e.nodes);
    state.counters["file_bytes_per_node"] =
        static_cast<double>(e.text.size()) / static_cast<double>(e.nodes);
    state.counters["bytes_per_node"] = static_cast<double>(growth) / static_cast<double>(e.nodes);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100);
    const char* large = std::getenv("VXPW_BENCH_LARGE");
    if (large && *large && *large != '0') b->Arg(1000);
    b->ArgName("knodes")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LoadVsJsonParse)->Apply(Sizes);
BENCHMARK(BM_LoadFile)->Apply(Sizes);
BENCHMARK(BM_LoadPeakMemory)->Apply(Sizes)->Iterations(1);

void BM_GenerateEstimate(benchmark::State& state) {
    vxhost::GenerateOptions options = Options(10);
    for (auto _ : state) benchmark::DoNotOptimize(vxhost::GenerateEstimate(options));
}
BENCHMARK(BM_GenerateEstimate)->Unit(benchmark::kMillisecond);

}  // namespace
