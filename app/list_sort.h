#pragma once

// Sorting a report list by the values of one column. The list's rows never
// move: every cell is read, the new order is worked out by inserting the rows
// one by one at the place FindSortedInsertPosition gives, and each row
// position is then rewritten with the contents of the row that belongs there.

#include "text.h"
#include "ui.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int kSortKeyNumeric = 0;
inline constexpr int kSortKeyText = 1;
inline constexpr int kSortKeyDateTime = 2;
inline constexpr int kSortKeyLogical = 3; // "假" rows last, no comparison
inline constexpr int kSortKeyImage = 4;   // the cell's image index, as a number

// Sorts `list` by `column`. `keyMap` entries "key:replacement" make a cell
// text sort under another key. A key type outside 0..4 sorts as text; an
// omitted case flag or direction counts as true. The selected row is found
// again through its item data (set to 1 when it was 0) and selected and
// scrolled into view. Returns the milliseconds it took.
std::int32_t SortListByColumn(ListView &list, int column, const std::vector<Text> *keyMap = nullptr,
                              int keyType = kSortKeyNumeric, std::optional<bool> caseSensitive = {},
                              std::optional<bool> ascending = {});

// A sequence of integers that takes an insertion at any position and gives
// the entry at a position cheaply: blocks of a few hundred entries with the
// start index of each block, so neither costs more than a block's length
// plus the number of blocks.
class PositionalSequence
{
public:
    explicit PositionalSequence(std::size_t blockSize = 256);

    int size() const { return m_size; }
    // Inserts in front of the entry at the 0-based `position` (size(): append).
    void insert(int position, int value);
    int at(int position) const;
    std::vector<int> toVector() const;

private:
    std::size_t blockHolding(int position) const;
    void splitBlock(std::size_t block);

    std::size_t m_blockSize;
    int m_size = 0;
    std::vector<std::vector<int>> m_blocks;
    std::vector<int> m_blockStarts;
};

// The order that inserting `keys` one by one produces: entry r is the index in
// `keys` of the key that ends at 0-based position r, ascending. Under the
// logical type a "假" key goes last and any other first.
std::vector<int> PlaceKeysByInsertion(const std::vector<Text> &keys, int keyType,
                                      bool caseSensitive, std::size_t blockSize = 256);
