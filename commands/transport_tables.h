// The fixed tables of site transport: the line types and the columns of a transport parameter
// row, each a list of numbered names.
#pragma once

#include "frond/text.h"

namespace vxpw::transport {

// One entry of a numbered table; a table ends at the first entry without a name.
struct NamedNumber {
    int number;
    const wchar_t* name;
};

// The line types: 0 "未知", 1 "架空线路", 2 "电缆线路", 3 "水超运", 4 "10kV架空线路",
// 5 "400V及以下架空线路", then their owner-supplied (甲供, 6 to 9) and contractor-supplied
// (乙供, 10 to 13) variants.
extern const NamedNumber kLineTypes[];
// The columns of a transport parameter row: 0 "运输类型" to 25 "循环式索道装卸计取".
extern const NamedNumber kParamColumns[];

// Numbers of the line types that site transport chooses by name.
namespace LineType {
constexpr int Unknown = 0;
constexpr int Overhead = 1;
constexpr int Cable = 2;
constexpr int Overhead10kV = 4;
constexpr int Overhead400V = 5;
constexpr int OverheadOwnerSupplied = 6;
constexpr int CableOwnerSupplied = 7;
constexpr int OverheadContractorSupplied = 10;
constexpr int CableContractorSupplied = 11;
}  // namespace LineType

// Numbers of the columns that site transport reads.
namespace ParamColumn {
constexpr int TransportClass = 0;
constexpr int MaterialType = 1;
constexpr int LossRate = 2;
constexpr int PackingCoefficient = 3;
}  // namespace ParamColumn

// The name of the number, searched in table order; null when the table has none.
const wchar_t* NameOf(const NamedNumber* table, int number);
// The number of the name, searched in table order; 0 when the table has none.
int NumberOf(const NamedNumber* table, const wchar_t* name);

// The name of a line type or column that the tables hold ("" for any other number).
CStringW LineTypeName(int number);
CStringW ColumnName(int number);

}  // namespace vxpw::transport
