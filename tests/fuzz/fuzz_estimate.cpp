// Fuzz target: the estimate loader of the host program. Any text is checked and, when it is an
// estimate, built into a fresh host model; a malformed one is refused with an EstimateError and
// leaves the model as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "standin/model.h"
#include "vxhost/estimate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::HostModel::Reset();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        vxhost::LoadEstimate(text, "fuzz.json");
    } catch (const vxhost::EstimateError&) {
        // A refused estimate builds nothing.
        if (!host::HostModel::Get().Projects().empty() || !host::HostModel::Get().Nodes().empty())
            std::abort();
    }
    host::HostModel::Reset();
    return 0;
}
