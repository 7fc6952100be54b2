// Damaged estimates for the property tests: a property estimate (tests/property_estimate.h) with
// what a damaged project can hold: fields missing anywhere, texts that are no numbers and values
// of the wrong kind where numbers or texts are read, dependent lists that hold their own node, an
// ancestor or each other, proxies that stand for an ancestor or for a node of another kind, and
// garbage in properties, line parameters and batch values. What the loader cannot hold is
// damaged in the model after loading: proxies whose item is gone, batch values of sub-project ids
// the batch model does not know, bills without a value table, numbers no JSON can write.
#pragma once

#include <cstdint>
#include <string>

#include "tests/property_estimate.h"

namespace host {
struct HostProject;
}

namespace vxtest {

struct DamagedEstimate {
    PropertyEstimate estimate;  // the estimate it starts from
    std::uint64_t seed = 1;     // the damage
};

// The damaged estimate's JSON text, the same for the same options; the loader takes it.
std::string DamagedEstimateText(const DamagedEstimate& damaged);

// Damages the loaded project further, as a damaged in-memory project would be, drawn from the
// seed; outside any command, so nothing of it is kept for undo.
void DamageModel(host::HostProject& project, std::uint64_t seed);

}  // namespace vxtest
