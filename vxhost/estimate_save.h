// Saving an estimate: the project as it stands, written in the format the readers take
// (vxhost/estimate.h), so that loading the text gives back the same project place by place.
//
// The text keeps the readers' key order (the estimate's keys as the format lists them; a node's
// "id", "type", "kind", "proxyOf", "subId", then "fields", "list", "children"), the trees' node
// order and each node's field order, and is indented like the bundled sample (one line with
// compact). Doubles are written in their shortest form that reads back to the same bits, always
// with a fraction or an exponent, so that they stay doubles; integers and texts keep their kinds.
// The same project gives the same text, so that a file saved again without a change is the same
// file byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {
struct HostProject;
}

namespace vxhost {

// An estimate that cannot be saved: a value the format cannot hold, or a file that cannot be
// written (the message gives the system's reason).
class SaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SaveOptions {
    bool compact = false;  // one line instead of the sample's indentation
};

// Where the text goes, piece by piece: the writer keeps no more of it than one buffer.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void Write(const char* data, size_t size) = 0;
};

// Writes the project's estimate text into the sink. SaveError, before or while writing, for a
// number the format cannot hold (one that is not finite). What the trees name but do not hold
// is kept as far as the format can, and each such place answered as a note: a node listed by
// the trees whose own place is in none of them is written where it is first listed; a proxy
// standing for a node in none of the trees is written standing for nothing; dependent-list
// entries and batch values of such nodes are left out.
std::vector<std::string> WriteEstimate(const host::HostProject& project, TextSink& sink,
                                       const SaveOptions& options);

// The text whole (tests, small projects).
std::string EstimateText(const host::HostProject& project, const SaveOptions& options = {});

// A digest of the text WriteEstimate writes, without keeping it: equal texts, equal digests.
// For telling whether a project has changed since it was loaded or saved.
std::uint64_t EstimateDigest(const host::HostProject& project, const SaveOptions& options = {});

}  // namespace vxhost
