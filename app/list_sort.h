#pragma once

// Sorting a report list by the values of one column. The list's rows never
// move: every cell is read, the new order is worked out by inserting the rows
// one by one at the place FindSortedInsertPosition gives, and each row
// position is then rewritten with the contents of the row that belongs there.

#include "text.h"
#include "ui.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// A sequence that takes an insertion at any position and gives the entry at
// a position cheaply: blocks of a few hundred entries with the start index of
// each block, so neither costs more than a block's length plus the number of
// blocks, and the entries a search reads lie together in their blocks.
inline constexpr std::size_t kOrderBlockSize = 256;

template <typename T> class PositionalSequence
{
public:
    explicit PositionalSequence(std::size_t blockSize = kOrderBlockSize)
        : m_blockSize(std::max<std::size_t>(blockSize, 2))
    {
    }

    int size() const { return m_size; }

    // Inserts in front of the entry at the 0-based `position` (size(): append).
    void insert(int position, T value)
    {
        if (m_blocks.empty()) {
            m_blocks.emplace_back();
            m_blockStarts.push_back(0);
        }
        // An append goes to the last block; any other position to the block
        // that holds the entry it goes in front of.
        const std::size_t block =
            position >= m_size ? m_blocks.size() - 1 : blockHolding(std::max(position, 0));
        auto &entries = m_blocks[block];
        const int offset =
            std::clamp(position - m_blockStarts[block], 0, static_cast<int>(entries.size()));
        entries.insert(entries.begin() + offset, std::move(value));
        ++m_size;
        for (std::size_t later = block + 1; later < m_blockStarts.size(); ++later)
            ++m_blockStarts[later];
        if (entries.size() >= 2 * m_blockSize)
            splitBlock(block);
    }

    const T &at(int position) const
    {
        const std::size_t block = blockHolding(position);
        return m_blocks[block][static_cast<std::size_t>(position - m_blockStarts[block])];
    }

    template <typename Visit> void forEach(Visit &&visit) const
    {
        for (const auto &entries : m_blocks) {
            for (const T &entry : entries)
                visit(entry);
        }
    }

private:
    // The last block whose start is at or before the position.
    std::size_t blockHolding(int position) const
    {
        const auto after = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), position);
        return static_cast<std::size_t>(after - m_blockStarts.begin()) - 1;
    }

    void splitBlock(std::size_t block)
    {
        auto &entries = m_blocks[block];
        const auto half = static_cast<std::ptrdiff_t>(entries.size() / 2);
        std::vector<T> upper(std::make_move_iterator(entries.begin() + half),
                             std::make_move_iterator(entries.end()));
        entries.erase(entries.begin() + half, entries.end());
        const int upperStart = m_blockStarts[block] + static_cast<int>(half);
        const auto next = static_cast<std::ptrdiff_t>(block) + 1;
        m_blocks.insert(m_blocks.begin() + next, std::move(upper));
        m_blockStarts.insert(m_blockStarts.begin() + next, upperStart);
    }

    std::size_t m_blockSize;
    int m_size = 0;
    std::vector<std::vector<T>> m_blocks;
    std::vector<int> m_blockStarts;
};

// The order that inserting `keys` one by one produces: entry r is the index in
// `keys` of the key that ends at 0-based position r, ascending. Under the
// logical type a "假" key goes last and any other first.
std::vector<int> PlaceKeysByInsertion(const std::vector<Text> &keys, int keyType,
                                      bool caseSensitive, std::size_t blockSize = kOrderBlockSize);
