#include "list_sort.h"

#include "clock.h"
#include "sorted_insert.h"

#include <algorithm>
#include <utility>

namespace {

int normalisedKeyType(int keyType)
{
    return keyType >= kSortKeyNumeric && keyType <= kSortKeyImage ? keyType : kSortKeyText;
}

// Builds the ascending order of the rows, one key at a time, keeping each
// row's key by its display index so that the order itself moves only ints.
class RowPlacer
{
public:
    RowPlacer(int keyType, bool caseSensitive, std::size_t blockSize)
        : m_keyType(keyType), m_caseSensitive(caseSensitive), m_order(blockSize)
    {
    }

    // Places the next row (display index = rows placed so far) under `key`.
    void place(Text key)
    {
        const int row = static_cast<int>(m_keys.size());
        const int position = positionFor(key);
        m_keys.push_back(std::move(key));
        m_order.insert(position - 1, row);
    }

    std::vector<int> order() const { return m_order.toVector(); }

private:
    int positionFor(const Text &key) const
    {
        if (m_keyType == kSortKeyLogical)
            return key == "假" ? m_order.size() + 1 : 1;
        const int insertType = m_keyType == kSortKeyImage ? kInsertKeyNumeric : m_keyType;
        return FindSortedInsertPosition(
            m_order.size(),
            [this](int position) -> const Text & {
                return m_keys[static_cast<std::size_t>(m_order.at(position - 1))];
            },
            key, insertType, m_caseSensitive);
    }

    int m_keyType;
    bool m_caseSensitive;
    std::vector<Text> m_keys; // by display index
    PositionalSequence m_order;
};

// The first entry that begins with "key:" gives the key, with every "key:"
// taken out of it; a key no entry names stays as it is.
Text mappedKey(const Text &key, const std::vector<Text> *keyMap)
{
    if (!keyMap)
        return key;
    const Text prefix = key + ":";
    for (const Text &entry : *keyMap) {
        if (entry.starts_with(prefix))
            return ReplaceSubText(entry, prefix, Text());
    }
    return key;
}

// The item data that finds the selected row again after the sort: the row's
// own value, or 1 written to it when it had none. 0 when nothing is selected.
std::int32_t tagSelectedRow(ListView &list)
{
    const int selected = ListSelectedRow(list);
    if (selected == -1)
        return 0;
    if (ListGetRowData(list, selected) == 0)
        ListSetRowData(list, selected, 1);
    return ListGetRowData(list, selected);
}

struct PlacedRows
{
    std::vector<int> ascendingOrder;    // display indexes, smallest key first
    std::vector<std::int32_t> itemData; // by display index
    std::vector<int> stateImages;       // by display index
};

PlacedRows placeRows(ListView &list, int column, const std::vector<Text> *keyMap, int keyType,
                     bool caseSensitive)
{
    PlacedRows rows;
    RowPlacer placer(keyType, caseSensitive, 256);
    const int count = ListGetRowCount(list);
    for (int row = 0; row < count; ++row) {
        Text key = keyType == kSortKeyImage ? ConvertToText(ListGetCellImage(list, row, column))
                                            : TrimSpaces(ListGetCellText(list, row, column));
        placer.place(mappedKey(key, keyMap));
        rows.itemData.push_back(ListGetRowData(list, row));
        rows.stateImages.push_back(ListGetStateImage(list, row));
    }
    rows.ascendingOrder = placer.order();
    return rows;
}

// Every cell of the list in output order, row after row, read before any
// cell is written.
struct OutputRows
{
    int columnCount = 0;
    std::vector<int> sources; // display index of the row each output row takes
    std::vector<Text> texts;
    std::vector<int> images;
};

OutputRows readOutputRows(const ListView &list, const PlacedRows &placed, bool ascending)
{
    OutputRows output;
    output.columnCount = ListGetColumnCount(list);
    output.sources = placed.ascendingOrder;
    if (!ascending)
        std::reverse(output.sources.begin(), output.sources.end());
    if (output.columnCount <= 0)
        return output;
    const std::size_t cells = output.sources.size() * static_cast<std::size_t>(output.columnCount);
    output.texts.reserve(cells);
    output.images.reserve(cells);
    for (const int source : output.sources) {
        for (int column = 0; column < output.columnCount; ++column) {
            output.texts.push_back(ListGetCellText(list, source, column));
            output.images.push_back(ListGetCellImage(list, source, column));
        }
    }
    return output;
}

class ListUpdateGuard
{
public:
    explicit ListUpdateGuard(ListView &list) : m_list(list) { m_list.beginUpdate(); }
    ~ListUpdateGuard() { m_list.endUpdate(); }
    ListUpdateGuard(const ListUpdateGuard &) = delete;
    ListUpdateGuard &operator=(const ListUpdateGuard &) = delete;

private:
    ListView &m_list;
};

void writeOutputRows(ListView &list, const PlacedRows &placed, OutputRows &output)
{
    if (output.columnCount <= 0 || output.sources.empty())
        return;
    const ListUpdateGuard update(list);
    std::size_t cell = 0;
    for (int row = 0; row < static_cast<int>(output.sources.size()); ++row) {
        const auto source = static_cast<std::size_t>(output.sources[static_cast<std::size_t>(row)]);
        const std::int32_t itemData = placed.itemData[source];
        const int stateImage = placed.stateImages[source];
        for (int column = 0; column < output.columnCount; ++column, ++cell) {
            ListSetCellText(list, row, column, output.texts[cell]);
            ListSetRowData(list, row, itemData);
            if (output.images[cell] != -1)
                ListSetCellImage(list, row, column, output.images[cell]);
            if (stateImage != -1)
                ListSetStateImage(list, row, stateImage);
        }
    }
}

void reselectTaggedRow(ListView &list, std::int32_t tag)
{
    if (tag == 0)
        return;
    const int count = ListGetRowCount(list);
    for (int row = 0; row < count; ++row) {
        if (ListGetRowData(list, row) == tag) {
            ListSetSelectedRow(list, row);
            ListEnsureVisible(list, row);
            return;
        }
    }
}

} // namespace

std::int32_t SortListByColumn(ListView &list, int column, const std::vector<Text> *keyMap,
                              int keyType, std::optional<bool> caseSensitive,
                              std::optional<bool> ascending)
{
    const std::uint32_t started = GetUptimeMillis();
    keyType = normalisedKeyType(keyType);
    const std::int32_t tag = tagSelectedRow(list);
    const PlacedRows placed =
        placeRows(list, column, keyMap, keyType, caseSensitive.value_or(true));
    OutputRows output = readOutputRows(list, placed, ascending.value_or(true));
    writeOutputRows(list, placed, output);
    reselectTaggedRow(list, tag);
    // Unsigned subtraction survives a wrap of the counter between the readings.
    return static_cast<std::int32_t>(GetUptimeMillis() - started);
}

// --- PositionalSequence -------------------------------------------------------

PositionalSequence::PositionalSequence(std::size_t blockSize)
    : m_blockSize(std::max<std::size_t>(blockSize, 2))
{
}

std::size_t PositionalSequence::blockHolding(int position) const
{
    // The last block whose start is at or before the position.
    const auto after = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), position);
    return static_cast<std::size_t>(after - m_blockStarts.begin()) - 1;
}

void PositionalSequence::insert(int position, int value)
{
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(m_blockSize);
        m_blockStarts.push_back(0);
    }
    // An append goes to the last block; any other position to the block that
    // holds the entry it goes in front of.
    const std::size_t block =
        position >= m_size ? m_blocks.size() - 1 : blockHolding(std::max(position, 0));
    auto &entries = m_blocks[block];
    const int offset =
        std::clamp(position - m_blockStarts[block], 0, static_cast<int>(entries.size()));
    entries.insert(entries.begin() + offset, value);
    ++m_size;
    for (std::size_t later = block + 1; later < m_blockStarts.size(); ++later)
        ++m_blockStarts[later];
    if (entries.size() >= 2 * m_blockSize)
        splitBlock(block);
}

void PositionalSequence::splitBlock(std::size_t block)
{
    auto &entries = m_blocks[block];
    const auto half = static_cast<std::ptrdiff_t>(entries.size() / 2);
    std::vector<int> upper(entries.begin() + half, entries.end());
    entries.resize(static_cast<std::size_t>(half));
    const int upperStart = m_blockStarts[block] + static_cast<int>(half);
    m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(block) + 1, std::move(upper));
    m_blockStarts.insert(m_blockStarts.begin() + static_cast<std::ptrdiff_t>(block) + 1,
                         upperStart);
}

int PositionalSequence::at(int position) const
{
    const std::size_t block = blockHolding(position);
    return m_blocks[block][static_cast<std::size_t>(position - m_blockStarts[block])];
}

std::vector<int> PositionalSequence::toVector() const
{
    std::vector<int> all;
    all.reserve(static_cast<std::size_t>(m_size));
    for (const auto &entries : m_blocks)
        all.insert(all.end(), entries.begin(), entries.end());
    return all;
}

std::vector<int> PlaceKeysByInsertion(const std::vector<Text> &keys, int keyType,
                                      bool caseSensitive, std::size_t blockSize)
{
    RowPlacer placer(normalisedKeyType(keyType), caseSensitive, blockSize);
    for (const Text &key : keys)
        placer.place(key);
    return placer.order();
}
