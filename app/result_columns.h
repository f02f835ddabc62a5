#pragma once

// The columns of the two result lists, each named once with its title and
// width: the window is described from these tables, and the handlers reach
// the cells and the titles through the names.

#include <cstddef>
#include <span>

// 超级列表框_筛选结果: the addresses whose type the filter names.
enum FilteredColumn : int { kFilteredAddress, kFilteredType, kFilteredSize };

// 超级列表框_其他结果: every other address.
enum OtherColumn : int { kOtherAddress, kOtherSize };

// Row commands, export and the sort arrow work on either list, through the
// column the two lists share.
inline constexpr int kAddressColumn = 0;
static_assert(kFilteredAddress == kAddressColumn && kOtherAddress == kAddressColumn);

struct ResultColumn
{
    int column;
    const char *title;
    int width;
};

inline constexpr ResultColumn kFilteredColumns[] = {
    {kFilteredAddress, "网址", 600},
    {kFilteredType, "类型", 100},
    {kFilteredSize, "大小(KB)", 100},
};

inline constexpr ResultColumn kOtherColumns[] = {
    {kOtherAddress, "网址", 700},
    {kOtherSize, "大小(KB)", 100},
};

// The list shows its columns in table order, so each entry must sit at its
// own column number.
constexpr bool InColumnOrder(std::span<const ResultColumn> columns)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].column != static_cast<int>(i))
            return false;
    return true;
}
static_assert(InColumnOrder(kFilteredColumns) && InColumnOrder(kOtherColumns));
