// Loading estimates into the host model, on generated estimates of about 10,000, 100,000 and
// 1,000,000 nodes (the last only with VXPW_BENCH_LARGE=1 in the environment: generating it takes
// a while and a few GB).
//
// BM_LoadVsJsonParse times, side by side in each iteration, LoadEstimate of the text and a plain
// nlohmann::json::parse of the same text (the document's destruction untimed); "ratio" is the
// load's time over the parse's.
// BM_LoadVsSimdjson times the load beside simdjson's parse and visit of every value.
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
#include <simdjson.h>
#include <stdexcept>
#include <string>

#include "standin/model.h"
#include "vxhost/estimate.h"
#include "vxhost/generate.h"

namespace {

// Sizes by node count: about 10,000, 100,000 and 1,000,000 nodes at the generator's field mix
// (every fourth bill a locked settlement bill, every fifth consumption item owner-supplied).
vxhost::GenerateOptions Options(int thousands, int kind = 0) {
    vxhost::GenerateOptions o;
    o.items = thousands / 10;
    o.bills = 100;
    o.wastes = 10;
    o.depth = 10;
    o.proxies = 100;
    o.schemes = 20;
    o.subProjects = kind == 0 ? 0 : 4;
    o.compact = true;
    return o;
}

// Kinds of estimate: 0 the generator's default, 1 a batch project (four sub-projects, batch
// values for every bill), 2 every section: the batch project with line parameters, precision
// settings and \u escapes in its most frequent texts.
constexpr int kDefault = 0, kBatch = 1, kEverySection = 2;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    size_t at = 0;
    for (size_t next; (next = text.find(from, at)) != std::string::npos; at = next + from.size())
        out.append(text, at, next - at).append(to);
    out.append(text, at, std::string::npos);
    return out;
}

std::string EverySection(std::string text) {
    const std::string sections =
        R"("lineParams":{"架空线路":[{"运输类型":"钢材","材料类型":"角钢","损耗率":"架空线路*0.5",)"
        R"("包装系数":1.05},{"运输类型":"线材","材料类型":"导线","损耗率":"架空线路*1.3",)"
        R"("包装系数":1.0}],"电缆线路":[{"运输类型":"水泥","材料类型":"水泥","损耗率":"电缆线路*0.7",)"
        R"("包装系数":1.1}]},"precision":{"default":3,"updateAll":false,"places":{"消耗量":)"
        R"({"kg":3,"":2},"清单":{"m":2}}},)";
    text.insert(1, sections);
    text = ReplaceAll(std::move(text), R"("含量*父级量")", R"("含量*父级量")");
    return ReplaceAll(std::move(text), R"("乙供")", R"("乙供")");
}

struct Estimate {
    std::string text;
    std::string path;
    size_t nodes = 0;
};

// Generated once per size and kind and kept, with a file of the same text.
const Estimate& EstimateOf(int thousands, int kind = kDefault) {
    static std::map<std::pair<int, int>, Estimate> made;
    auto it = made.find({thousands, kind});
    if (it != made.end()) return it->second;
    Estimate& e = made[{thousands, kind}];
    vxhost::GenerateOptions o = Options(thousands, kind);
    e.text = vxhost::GenerateEstimate(o);
    if (kind == kEverySection) e.text = EverySection(std::move(e.text));
    e.nodes = vxhost::GeneratedNodeCount(o);
    const char* dir = std::getenv("TMPDIR");
    e.path = std::string(dir && *dir ? dir : "/tmp") + "/vxpw_bench_estimate_" +
             std::to_string(thousands) + "k_" + std::to_string(kind) + "_" +
             std::to_string(::getpid()) + ".json";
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

// The seconds of one LoadEstimate of the text into an empty model. What the previous round freed
// is given back before and after, so that neither timed side pays for the other's frees when the
// allocator consolidates them.
double TimedLoad(const Estimate& e) {
    host::HostModel::Reset();
    ::malloc_trim(0);
    const auto start = Clock::now();
    vxhost::LoadSummary loaded = vxhost::LoadEstimate(e.text, "bench.json");
    const double seconds = Since(start);
    benchmark::DoNotOptimize(loaded.project);
    host::HostModel::Reset();
    ::malloc_trim(0);
    return seconds;
}

void BM_LoadVsJsonParse(benchmark::State& state) {
    const Estimate& e =
        EstimateOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double load = 0, parse = 0;
    for (auto _ : state) {
        load += TimedLoad(e);
        const auto start = Clock::now();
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
    const Estimate& e =
        EstimateOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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

// Every size with every kind of estimate.
void SizesAndKinds(benchmark::internal::Benchmark* b) {
    const char* large = std::getenv("VXPW_BENCH_LARGE");
    for (int size : {10, 100, 1000}) {
        if (size == 1000 && !(large && *large && *large != '0')) continue;
        for (int kind : {kDefault, kBatch, kEverySection}) b->Args({size, kind});
    }
    b->ArgNames({"knodes", "kind"})->Unit(benchmark::kMillisecond);
}

// The element's values, every one touched: texts by length, numbers by value.
double Visit(simdjson::dom::element e) {
    switch (e.type()) {
        case simdjson::dom::element_type::OBJECT: {
            double sum = 0;
            for (simdjson::dom::key_value_pair field : simdjson::dom::object(e)) {
                sum += static_cast<double>(field.key.size());
                sum += Visit(field.value);
            }
            return sum;
        }
        case simdjson::dom::element_type::ARRAY: {
            double sum = 0;
            for (simdjson::dom::element item : simdjson::dom::array(e)) sum += Visit(item);
            return sum;
        }
        case simdjson::dom::element_type::STRING:
            return static_cast<double>(std::string_view(e).size());
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(std::int64_t(e));
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(std::uint64_t(e));
        case simdjson::dom::element_type::DOUBLE:
            return double(e);
        case simdjson::dom::element_type::BOOL:
            return bool(e) ? 1 : 0;
        case simdjson::dom::element_type::NULL_VALUE:
            return 0;
    }
    return 0;
}

// LoadEstimate of the text beside simdjson's parse of the same text (a fresh parser, as a
// program that loads one file has) and a visit of every value; "ratio" is the load's time over
// simdjson's. The padded copy simdjson reads is made once, untimed.
void BM_LoadVsSimdjson(benchmark::State& state) {
    const Estimate& e =
        EstimateOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const simdjson::padded_string padded(e.text);
    double load = 0, simd = 0, sum = 0;
    for (auto _ : state) {
        load += TimedLoad(e);
        const auto start = Clock::now();
        {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
                state.SkipWithError("simdjson refused the estimate");
                return;
            }
            sum += Visit(root);
        }
        simd += Since(start);
        ::malloc_trim(0);
    }
    benchmark::DoNotOptimize(sum);
    host::HostModel::Reset();
    const auto n = static_cast<double>(state.iterations());
    state.counters["nodes"] = static_cast<double>(e.nodes);
    state.counters["load_ms"] = load * 1e3 / n;
    state.counters["simdjson_ms"] = simd * 1e3 / n;
    state.counters["ratio"] = load / simd;
}

BENCHMARK(BM_LoadVsJsonParse)->Apply(SizesAndKinds);
BENCHMARK(BM_LoadVsSimdjson)->Apply(SizesAndKinds);
BENCHMARK(BM_LoadFile)->Apply(Sizes);
BENCHMARK(BM_LoadPeakMemory)->Apply(SizesAndKinds)->Iterations(1);

void BM_GenerateEstimate(benchmark::State& state) {
    vxhost::GenerateOptions options = Options(10);
    for (auto _ : state) benchmark::DoNotOptimize(vxhost::GenerateEstimate(options));
}
BENCHMARK(BM_GenerateEstimate)->Unit(benchmark::kMillisecond);

}  // namespace
