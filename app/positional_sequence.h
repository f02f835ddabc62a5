#pragma once

// The container behind the list sort's row order (list_sort.h): the order
// grows by one insertion per row, each at a position found by a search that
// reads entries by position.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <limits>
#include <vector>

// A sequence that takes an insertion at any position and gives the entry at
// a position cheaply: blocks of up to a few hundred entries, with a Fenwick
// tree over the block lengths to find the block that holds a position. An
// insertion shifts only the rest of its block; the entries a search reads lie
// together in their blocks.
template <typename T> class PositionalSequence
{
public:
    explicit PositionalSequence(std::size_t blockSize)
        : m_blockSize(std::max<std::size_t>(blockSize, 2))
    {
    }

    int size() const { return m_size; }

    // Inserts in front of the entry at the 0-based `position`; size() or
    // beyond appends, a negative position inserts at the front.
    void insert(int position, T value)
    {
        if (m_blocks.empty()) {
            m_blocks.emplace_back();
            rebuildLengths();
        }
        Place place{m_blocks.size() - 1, m_blocks.back().size()};
        if (position < m_size)
            place = locate(std::max(position, 0));
        auto &entries = m_blocks[place.block];
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(place.offset),
                       std::move(value));
        ++m_size;
        if (entries.size() >= 2 * m_blockSize) {
            splitBlock(place.block);
            rebuildLengths();
        } else {
            addLength(place.block, 1);
        }
    }

    const T &at(int position) const
    {
        const Place place = locate(position);
        return m_blocks[place.block][place.offset];
    }

    template <typename Visit> void forEach(Visit &&visit) const
    {
        for (const auto &entries : m_blocks) {
            for (const T &entry : entries)
                visit(entry);
        }
    }

private:
    struct Place
    {
        std::size_t block;
        std::size_t offset;
    };

    // The block holding the entry at `position` (below size()), by descending
    // the tree to the last block whose start is at or before it. The tree is
    // padded to a power of two with lengths no position reaches, so the
    // descent needs no bounds test and no branch.
    Place locate(int position) const
    {
        std::size_t node = 0;
        int remaining = position;
        for (std::size_t step = m_topStep; step != 0; step >>= 1) {
            const int length = m_tree[node + step];
            const bool inside = length <= remaining;
            node += inside ? step : 0;
            remaining -= inside ? length : 0;
        }
        return {node, static_cast<std::size_t>(remaining)};
    }

    void addLength(std::size_t block, int delta)
    {
        const std::size_t blocks = m_blocks.size();
        for (std::size_t node = block + 1; node <= blocks; node += node & (~node + 1))
            m_tree[node] += delta;
    }

    void rebuildLengths()
    {
        const std::size_t blocks = m_blocks.size();
        m_topStep = std::bit_floor(blocks);
        m_tree.assign(2 * m_topStep, std::numeric_limits<int>::max());
        m_tree[0] = 0;
        for (std::size_t node = 1; node <= blocks; ++node)
            m_tree[node] = 0;
        for (std::size_t node = 1; node <= blocks; ++node) {
            m_tree[node] += static_cast<int>(m_blocks[node - 1].size());
            const std::size_t parent = node + (node & (~node + 1));
            if (parent <= blocks)
                m_tree[parent] += m_tree[node];
        }
    }

    void splitBlock(std::size_t block)
    {
        auto &entries = m_blocks[block];
        const auto half = static_cast<std::ptrdiff_t>(entries.size() / 2);
        std::vector<T> upper(std::make_move_iterator(entries.begin() + half),
                             std::make_move_iterator(entries.end()));
        entries.erase(entries.begin() + half, entries.end());
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(block) + 1,
                        std::move(upper));
    }

    std::size_t m_blockSize;
    int m_size = 0;
    std::vector<std::vector<T>> m_blocks;
    std::vector<int> m_tree; // 1-based Fenwick tree of block lengths
    std::size_t m_topStep = 0;
};
