/*
 * Holds the numbered names of site transport and looks them up in either direction by a linear
 * search that stops at the first entry without a name.
 */
#include "transport_tables.h"

namespace vxpw::transport {

namespace {

// A table holds at most this many entries; a search never looks further.
constexpr int kMaxEntries = 1000;

}  // namespace

// The closing entry repeats number 0, but its null name ends the search before the number is
// compared, so 0 still finds "未知".
const NamedNumber kLineTypes[] = {
    {0, L"未知"},
    {1, L"架空线路"},
    {2, L"电缆线路"},
    {3, L"水超运"},
    {4, L"10kV架空线路"},
    {5, L"400V及以下架空线路"},
    {6, L"架空线路甲供"},
    {7, L"电缆线路甲供"},
    {8, L"10kV架空线路甲供"},
    {9, L"400V及以下架空线路甲供"},
    {10, L"架空线路乙供"},
    {11, L"电缆线路乙供"},
    {12, L"10kV架空线路乙供"},
    {13, L"400V及以下架空线路乙供"},
    {0, nullptr},
};

const NamedNumber kParamColumns[] = {
    {0, L"运输类型"},
    {1, L"材料类型"},
    {2, L"损耗率"},
    {3, L"包装系数"},
    {4, L"人力运输"},
    {5, L"汽车运输"},
    {6, L"船舶运输"},
    {7, L"拖拉机运输"},
    {8, L"往复式索道运输"},
    {9, L"循环式索道运输"},
    {10, L"人力运输ShowName"},
    {11, L"汽车运输ShowName"},
    {12, L"船舶运输ShowName"},
    {13, L"人力运输计取"},
    {14, L"汽车运输计取"},
    {15, L"船舶运输计取"},
    {16, L"包装系数计取"},
    {17, L"损耗率计取"},
    {18, L"汽车装卸计取"},
    {19, L"船舶装卸计取"},
    {20, L"拖拉机运输计取"},
    {21, L"拖拉机装卸计取"},
    {22, L"往复式索道运输计取"},
    {23, L"往复式索道装卸计取"},
    {24, L"循环式索道运输计取"},
    {25, L"循环式索道装卸计取"},
    {0, nullptr},
};

const wchar_t* NameOf(const NamedNumber* table, int number) {
    for (int i = 0; i < kMaxEntries && table[i].name; ++i)
        if (table[i].number == number) return table[i].name;
    return nullptr;
}

// The text must match exactly. Number 0 is also a real entry in both tables, so a result of 0
// means either that first entry or no match.
int NumberOf(const NamedNumber* table, const wchar_t* name) {
    const CStringW wanted(name);
    for (int i = 0; i < kMaxEntries && table[i].name; ++i)
        if (wanted == table[i].name) return table[i].number;
    return 0;
}

// A null name becomes an empty string: 14 lies past the last line type and gives "".
CStringW LineTypeName(int number) {
    return CStringW(NameOf(kLineTypes, number));
}

CStringW ColumnName(int number) {
    return CStringW(NameOf(kParamColumns, number));
}

}  // namespace vxpw::transport
