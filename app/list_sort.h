#pragma once

// Sorting a report list by the values of one column. The list's rows never
// move: every cell is read, the new order is worked out by inserting the rows
// one by one at the place FindSortedInsertPosition gives, and each row
// position is then rewritten with the contents of the row that belongs there.

#include "sort_key.h"
#include "text.h"
#include "ui.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Entries per block of the row order (positional_sequence.h).
inline constexpr std::size_t kOrderBlockSize = 128;

// Sorts `list` by `column`. `keyMap` entries "key:replacement" make a cell
// text sort under another key. A key type outside 0..4 sorts as text; an
// omitted case flag or direction counts as true. The selected row is found
// again through its item data (set to 1 when it was 0) and selected and
// scrolled into view. Returns the milliseconds it took.
std::int32_t SortListByColumn(ListView &list, int column, const std::vector<Text> *keyMap = nullptr,
                              int keyType = kSortKeyNumeric, std::optional<bool> caseSensitive = {},
                              std::optional<bool> ascending = {});

// The order that inserting `keys` one by one produces: entry r is the index in
// `keys` of the key that ends at 0-based position r, ascending. Under the
// logical type a "假" key goes last and any other first.
std::vector<int> PlaceKeysByInsertion(const std::vector<Text> &keys, int keyType,
                                      bool caseSensitive, std::size_t blockSize = kOrderBlockSize);
