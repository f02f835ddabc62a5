#pragma once

// The types of key a list is sorted by (list_sort.h) and a key is placed
// among sorted keys by (sorted_insert.h). Callers pass a key type as its
// number, and a number outside these sorts as text.

enum SortKeyType : int {
    kSortKeyNumeric = 0,
    kSortKeyText = 1,
    kSortKeyDateTime = 2,
    kSortKeyLogical = 3, // "假" rows last, no comparison
    kSortKeyImage = 4,   // the cell's image index, as a number
};
