// The fast reader of estimate files: one pass that builds the project straight into an empty
// model, reading a file in pieces so that the file is never in memory whole.
//
// It takes every section of an estimate (line parameters, batch values and precision settings
// too) but only what it is sure is well formed, and gives up on everything else: a model that
// already holds nodes, a syntax or schema fault, an escape \u0000, a number it would read
// differently from the precise reader, nesting deeper than it recurses. Giving up leaves the model
// as it was; LoadEstimate then reads the text with the precise reader, which loads it alike or
// names the fault with its place. A file both read gives the same model either way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vxhost/estimate.h"

namespace vxhost {

// True and the summary when the text was loaded; false, the model untouched, otherwise.
bool TryLoadEstimateFast(std::string_view text, LoadSummary& loaded);
// Reads the file in pieces of pieceBytes (tests choose small ones).
bool TryLoadEstimateFileFast(const std::string& path, LoadSummary& loaded,
                             size_t pieceBytes = size_t{64} << 10);

}  // namespace vxhost
