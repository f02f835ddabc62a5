/*
 * An in-memory list view keeps rows ordered by their column-0 text, each row holding one text and
 * one image per cell, a state image and an int data value, and tracks a selected row that inserts
 * and deletes keep on the same row. Reads outside the rows or cells return a default (empty text,
 * -1, or 0), and writes there do nothing. Counters record each cell text, image and state image
 * write, and each completed outermost update.
 */
#include "memory_list.h"

#include <algorithm>

MemoryListView::MemoryListView(std::vector<Text> columnTitles, std::string name)
    : ListView(std::move(name)), m_titles(std::move(columnTitles))
{
}

void MemoryListView::addColumn(const Text &title)
{
    // Existing rows widen to the new count with empty texts and -1 images, so every row stays
    // cellsPerRow() cells wide.
    m_titles.push_back(title);
    for (Row &row : m_rows) {
        row.texts.resize(cellsPerRow());
        row.images.resize(cellsPerRow(), -1);
    }
}

std::size_t MemoryListView::cellsPerRow() const
{
    // Even with no titles a row has one cell, so insertRow always has a column 0 to sort by, while
    // columnCount() may still be 0.
    return std::max<std::size_t>(m_titles.size(), 1);
}

bool MemoryListView::hasRow(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size());
}

bool MemoryListView::hasCell(int row, int column) const
{
    return hasRow(row) && column >= 0 && column < static_cast<int>(cellsPerRow());
}

int MemoryListView::rowCount() const
{
    return static_cast<int>(m_rows.size());
}

int MemoryListView::columnCount() const
{
    return static_cast<int>(m_titles.size());
}

int MemoryListView::insertRow(const Text &column0)
{
    // Ascending by column-0 bytes taken unsigned; a row goes after its equals.
    const auto at =
        std::upper_bound(m_rows.begin(), m_rows.end(), column0,
                         [](const Text &text, const Row &row) { return text < row.texts.front(); });
    Row row;
    row.texts.resize(cellsPerRow());
    row.images.assign(cellsPerRow(), -1);
    row.texts.front() = column0;
    // The index is taken before the insert, which invalidates `at`.
    const int index = static_cast<int>(at - m_rows.begin());
    m_rows.insert(at, std::move(row));
    // A selection at or after the new row moves down with it: selected 2, insert at 1, selected
    // becomes 3; -1 stays -1.
    if (m_selectedRow >= index)
        ++m_selectedRow;
    return index;
}

void MemoryListView::deleteRow(int row)
{
    if (!hasRow(row))
        return;
    m_rows.erase(m_rows.begin() + row);
    // Deleting the selected row clears the selection; a selection below it moves up one.
    if (m_selectedRow == row)
        m_selectedRow = -1;
    else if (m_selectedRow > row)
        --m_selectedRow;
}

void MemoryListView::deleteAllRows()
{
    m_rows.clear();
    m_selectedRow = -1;
}

Text MemoryListView::cellText(int row, int column) const
{
    return hasCell(row, column)
               ? m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)]
               : Text();
}

void MemoryListView::setCellText(int row, int column, const Text &text)
{
    if (!hasCell(row, column))
        return;
    ++m_cellTextWrites;
    m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)] = text;
}

int MemoryListView::cellImage(int row, int column) const
{
    return hasCell(row, column)
               ? m_rows[static_cast<std::size_t>(row)].images[static_cast<std::size_t>(column)]
               : -1;
}

void MemoryListView::setCellImage(int row, int column, int image)
{
    if (!hasCell(row, column))
        return;
    ++m_imageWrites;
    m_rows[static_cast<std::size_t>(row)].images[static_cast<std::size_t>(column)] = image;
}

std::int32_t MemoryListView::rowData(int row) const
{
    return hasRow(row) ? m_rows[static_cast<std::size_t>(row)].data : 0;
}

void MemoryListView::setRowData(int row, std::int32_t data)
{
    if (hasRow(row))
        m_rows[static_cast<std::size_t>(row)].data = data;
}

int MemoryListView::stateImage(int row) const
{
    return hasRow(row) ? m_rows[static_cast<std::size_t>(row)].stateImage : -1;
}

void MemoryListView::setStateImage(int row, int image)
{
    if (!hasRow(row))
        return;
    ++m_stateImageWrites;
    m_rows[static_cast<std::size_t>(row)].stateImage = image;
}

void MemoryListView::setSelectedRow(int row)
{
    // -1 clears the selection; any other out-of-range row leaves it as it is.
    if (row == -1 || hasRow(row))
        m_selectedRow = row;
}

void MemoryListView::ensureVisible(int row)
{
    if (hasRow(row))
        m_lastEnsuredVisible = row;
}

Text MemoryListView::columnTitle(int column) const
{
    return column >= 0 && column < columnCount() ? m_titles[static_cast<std::size_t>(column)]
                                                 : Text();
}

void MemoryListView::setColumnTitle(int column, const Text &title)
{
    if (column >= 0 && column < columnCount())
        m_titles[static_cast<std::size_t>(column)] = title;
}

void MemoryListView::endUpdate()
{
    // With depth 0 the call is ignored, so depth never goes negative; an update counts as
    // completed only when depth returns to 0, so depth 2 needs two calls for one completion.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        ++m_completedUpdates;
}
