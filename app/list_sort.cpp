#include "list_sort.h"

#include "clock.h"
#include "positional_sequence.h"
#include "sorted_insert.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

SortKeyType normalisedKeyType(int keyType)
{
    return keyType >= kSortKeyNumeric && keyType <= kSortKeyImage
               ? static_cast<SortKeyType>(keyType)
               : kSortKeyText;
}

// Builds the ascending order of the rows one key at a time. Each key stands
// in the order beside its row's display index, so that a search reads only
// the blocks of the order; short keys (size texts are) stand there inline,
// which keeps the entries small and plain to move.
class RowPlacer
{
public:
    RowPlacer(SortKeyType keyType, bool caseSensitive, std::size_t blockSize)
        : m_keyType(keyType), m_caseSensitive(caseSensitive), m_order(blockSize)
    {
    }

    // Places the next row (display index = rows placed so far) under `key`.
    void place(const Text &key)
    {
        const int row = m_order.size();
        const int position = positionFor(key);
        m_order.insert(position - 1, entryFor(key, row));
    }

    // Display indexes, smallest key first.
    std::vector<int> order() const
    {
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(m_order.size()));
        m_order.forEach([&rows](const PlacedKey &placed) { rows.push_back(placed.row); });
        return rows;
    }

private:
    struct PlacedKey
    {
        static constexpr std::size_t kInlineLength = 11;
        static constexpr std::uint8_t kStoredApart = 0xFF;
        std::int32_t row;
        std::uint8_t length; // kStoredApart: `text` holds the index of a long key
        char text[kInlineLength];
    };

    PlacedKey entryFor(const Text &key, int row)
    {
        PlacedKey entry{row, 0, {}};
        if (key.size() <= PlacedKey::kInlineLength) {
            entry.length = static_cast<std::uint8_t>(key.size());
            std::memcpy(entry.text, key.data(), key.size());
        } else {
            const auto index = static_cast<std::uint32_t>(m_longKeys.size());
            m_longKeys.push_back(key);
            entry.length = PlacedKey::kStoredApart;
            std::memcpy(entry.text, &index, sizeof index);
        }
        return entry;
    }

    // The key of an entry. A short key is copied into one scratch text, so the
    // reference holds only until the next call; the search compares each key
    // it reads before it reads the next.
    const Text &keyOf(const PlacedKey &entry) const
    {
        if (entry.length != PlacedKey::kStoredApart) {
            m_scratch.assign(entry.text, entry.length);
            return m_scratch;
        }
        std::uint32_t index = 0;
        std::memcpy(&index, entry.text, sizeof index);
        return m_longKeys[index];
    }

    int positionFor(const Text &key) const
    {
        if (m_keyType == kSortKeyLogical)
            return key == "假" ? m_order.size() + 1 : 1;
        const SortKeyType insertType = m_keyType == kSortKeyImage ? kSortKeyNumeric : m_keyType;
        return FindSortedInsertPosition(
            m_order.size(),
            [this](int position) -> const Text & { return keyOf(m_order.at(position - 1)); }, key,
            insertType, m_caseSensitive);
    }

    SortKeyType m_keyType;
    bool m_caseSensitive;
    PositionalSequence<PlacedKey> m_order;
    std::vector<Text> m_longKeys;
    mutable Text m_scratch;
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

PlacedRows placeRows(ListView &list, int column, const std::vector<Text> *keyMap,
                     SortKeyType keyType, bool caseSensitive)
{
    PlacedRows rows;
    RowPlacer placer(keyType, caseSensitive, kOrderBlockSize);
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
    explicit ListUpdateGuard(ListView &list) : m_list(list) { ListBeginUpdate(m_list); }
    ~ListUpdateGuard() { ListEndUpdate(m_list); }
    ListUpdateGuard(const ListUpdateGuard &) = delete;
    ListUpdateGuard &operator=(const ListUpdateGuard &) = delete;

private:
    ListView &m_list;
};

void writeOutputRows(ListView &list, const PlacedRows &placed, const OutputRows &output)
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
    const std::int32_t tag = tagSelectedRow(list);
    const PlacedRows placed =
        placeRows(list, column, keyMap, normalisedKeyType(keyType), caseSensitive.value_or(true));
    const OutputRows output = readOutputRows(list, placed, ascending.value_or(true));
    writeOutputRows(list, placed, output);
    reselectTaggedRow(list, tag);
    // Unsigned subtraction survives a wrap of the counter between the readings.
    return static_cast<std::int32_t>(GetUptimeMillis() - started);
}

std::vector<int> PlaceKeysByInsertion(const std::vector<Text> &keys, int keyType,
                                      bool caseSensitive, std::size_t blockSize)
{
    RowPlacer placer(normalisedKeyType(keyType), caseSensitive, blockSize);
    for (const Text &key : keys)
        placer.place(key);
    return placer.order();
}
