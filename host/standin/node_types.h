// Names of the node types (eQuantityType numbers) for the stand-in's own code and its tests, and
// the type groups the host's filters and toolkits test.
#pragma once

#include "frond/api.h"

namespace eQuantityType {
constexpr int Root = 1;
constexpr int ProjectItem = 2;
constexpr int Bill = 3;
constexpr int Ration = 4;
constexpr int Wastage = 5;
constexpr int MainMaterial = 6;
constexpr int Labour = 7;
constexpr int Material = 8;
constexpr int Machine = 9;
constexpr int OtherCost = 10;
constexpr int Composite = 11;
constexpr int Equipment = 13;
constexpr int Scheme = 512;
constexpr int SchemeWastageProxy = 513;
constexpr int SchemeItem = 514;
constexpr int OtherSchemes = 515;
constexpr int WastageProxy = 516;
constexpr int BillProxy = 517;
constexpr int BatchRoot = 769;
constexpr int SubProject = 770;
}  // namespace eQuantityType

namespace host {

// True when the node is a consumption item (5, 10, 13).
HOST_API bool IsWastageType(int type);
// True for the consumption-item proxies 513 and 516.
HOST_API bool IsProxyType(int type);

}  // namespace host
