// Hostile estimates: consumption items nested one below the other down to a great depth under a
// bill, or a bill holding a great many children. The tests check that every step ends and is
// undone exactly on them; the edit benchmark times every command on them at two sizes.
#pragma once

#include <string>
#include <vector>

namespace vxtest {

// Every this many levels an item of the deep chain also holds a leaf after the chain.
inline constexpr int kDeepLeafEvery = 4;

// B1 > W1 > W2 > ... > W<depth>, with a leaf V4, V8, ... beside the chain; B2 holds a proxy X<n>
// of every named level's item W<n> and a norm item listing them. The named items have the fields
// of a priced item. S1's scheme proxy SX1 stands for the bottom item, the other-schemes entry for
// the middle one.
std::string DeepEstimate(int depth, const std::vector<int>& named);

// B1 holds `width` children: W1 ... W<width/2>, each followed by a proxy X<n> of it; B2 a norm
// item listing every item. The named items have the fields of a priced item. SX1 stands for the
// last item, the other-schemes entry for the middle one.
std::string WideEstimate(int width, const std::vector<int>& named);

}  // namespace vxtest
