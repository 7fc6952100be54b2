/*
 * Tests type numbers against two separate groups; other numbers, BillProxy (517) among them, are
 * in neither.
 */
#include "standin/node_types.h"

namespace host {

bool IsWastageType(int type) {
    return type == eQuantityType::Wastage || type == eQuantityType::OtherCost ||
           type == eQuantityType::Equipment;
}

bool IsProxyType(int type) {
    return type == eQuantityType::SchemeWastageProxy || type == eQuantityType::WastageProxy;
}

}  // namespace host
