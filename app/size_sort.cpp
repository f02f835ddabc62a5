/*
 * Sorts a result list by its size column, largest or smallest first, and marks the direction with
 * an arrow appended to every column title. Header clicks flip the direction they read back from
 * the address column's title. The menu commands set a direction on whichever list holds the focus.
 */
#include "size_sort.h"

#include "list_sort.h"
#include "main_window.h"
#include "result_columns.h"

#include <span>

namespace {

constexpr const char *kDownArrow = "↓";
constexpr const char *kUpArrow = "↑";

enum class Direction { LargestFirst, SmallestFirst };

// Binds a list to its size column and its title table, so one sort routine serves both lists.
struct SizeSortedList
{
    ListView &list;
    int sizeColumn;
    std::span<const ResultColumn> columns;
};

SizeSortedList filteredList(MainWindow &window)
{
    return {window.超级列表框_筛选结果, kFilteredSize, kFilteredColumns};
}

SizeSortedList otherList(MainWindow &window)
{
    return {window.超级列表框_其他结果, kOtherSize, kOtherColumns};
}

void sortAndTitle(const SizeSortedList &target, Direction direction)
{
    const bool ascending = direction == Direction::SmallestFirst;
    SortListByColumn(target.list, target.sizeColumn, nullptr, kSortKeyNumeric, std::nullopt,
                     ascending);
    // Titles are rebuilt from the table, so the old arrow is replaced rather than added to; ↑
    // marks smallest first, ↓ largest first.
    const Text arrow = ascending ? kUpArrow : kDownArrow;
    for (const ResultColumn &column : target.columns)
        ListSetColumnTitle(target.list, column.column, column.title + arrow);
}

void toggleSort(const SizeSortedList &target)
{
    const Text title = ListGetColumnTitle(target.list, kAddressColumn);
    // A title without ↓, as before any sort, counts as not largest first, so the first click sorts
    // largest first.
    const bool largestFirstShown = FindTextFirst(title, kDownArrow) != -1;
    sortAndTitle(target, largestFirstShown ? Direction::SmallestFirst : Direction::LargestFirst);
}

void sortFocusedList(MainWindow &window, Direction direction)
{
    // The filtered list is checked first; with neither list focused the command does nothing.
    if (HasInputFocus(window.超级列表框_筛选结果))
        sortAndTitle(filteredList(window), direction);
    else if (HasInputFocus(window.超级列表框_其他结果))
        sortAndTitle(otherList(window), direction);
}

} // namespace

// The clicked column is ignored: a click on any header toggles the size sort.
void OnFilteredListHeaderClick(MainWindow &window, int)
{
    toggleSort(filteredList(window));
}

void OnOtherListHeaderClick(MainWindow &window, int)
{
    toggleSort(otherList(window));
}

void OnSortDescendingMenu(MainWindow &window)
{
    sortFocusedList(window, Direction::LargestFirst);
}

void OnSortAscendingMenu(MainWindow &window)
{
    sortFocusedList(window, Direction::SmallestFirst);
}
