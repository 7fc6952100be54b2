// Synthetic estimates of a chosen size, for trying the plug-in at scale and for benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vxhost {

// splitmix64: the same sequence on every platform, unlike the standard distributions.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    bool OneIn(size_t n) { return Below(n) == 0; }
    template <typename T, size_t N>
    const T& Of(const T (&choices)[N]) {
        return choices[Below(N)];
    }
};

class Progress;

struct GenerateOptions {
    std::uint64_t seed = 1;
    int items = 2;        // project items below the item root
    int bills = 3;        // bills per project item
    int wastes = 3;       // consumption items per bill, and per nesting level
    int depth = 2;        // nesting levels of consumption items below a bill
    int proxies = 2;      // consumption-item proxies (516) under other bills
    int schemes = 1;      // schemes, each with 2 scheme items holding 2 proxies (513)
    int subProjects = 0;  // sub-projects, each with a batch proxy of every project item
    // The batch mode ("批次工程模式") of a project with sub-projects.
    std::string batchMode = "行业批次清单";
    bool compact = false;  // one line instead of indented JSON
    std::string output;    // file to write; "" writes to standard output
};

// The node count of an estimate made with these options (roots not counted).
size_t GeneratedNodeCount(const GenerateOptions& options);

// The estimate as JSON text, the same for the same options. Every bill holds `wastes`
// consumption items; below level `depth` none hold more, above it the first item of each level
// holds `wastes` more. Amounts agree with contents and formulas ("含量*父级量"); every fourth
// bill is a locked settlement bill; every fifth consumption item is owner-supplied. With
// sub-projects it is a batch project: every bill's amount is shared out among some of the
// sub-projects (the batch values add up to it). A progress, when given, hears the nodes made.
std::string GenerateEstimate(const GenerateOptions& options, Progress* progress = nullptr);

// The most nodes a generated estimate may have.
inline constexpr size_t kMaxGeneratedNodes = 20000000;

}  // namespace vxhost
