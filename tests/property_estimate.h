// Estimates for the property tests: the host program's generated estimates with what a real
// estimate also holds (split items, norm items with dependent lists, composites, transport
// classes and line parameters, flagged dependents, varied project properties), drawn from a seed.
#pragma once

#include <cstdint>
#include <string>

#include "vxhost/generate.h"

namespace host {
struct HostProject;
}

namespace vxtest {

// The generator's draws: the same sequence everywhere.
using vxhost::SplitMix;

struct PropertyEstimate {
    vxhost::GenerateOptions generate;  // the generated estimate it starts from
    std::uint64_t seed = 1;            // what is added to it
};

// The estimate's JSON text, the same for the same options.
std::string PropertyEstimateText(const PropertyEstimate& estimate);

// What the loader cannot say: confirmed hashes on some of the schemes (so that the scheme
// observer tracks them), drawn from the same seed.
void ConfirmSchemes(host::HostProject& project, std::uint64_t seed);

}  // namespace vxtest
