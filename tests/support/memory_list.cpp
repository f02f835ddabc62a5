/*
 * Keeps the rows in a ListRows store and adds what the real list does around them: insertion at
 * the sorted place for the column-0 text, one selected row that follows its row as others come and
 * go, and nested update brackets. Each accessor checks the row, cell or column first, so
 * out-of-range reads give an empty text, -1 or 0, and out-of-range writes change nothing. The
 * write counters and the last row made visible count only calls on rows and cells that exist.
 */
#include "memory_list.h"

MemoryListView::MemoryListView(std::vector<Text> columnTitles, std::string name)
    : ListView(std::move(name))
{
    for (const Text &title : columnTitles)
        m_rows.addColumn(title);
}

void MemoryListView::addColumn(const Text &title)
{
    m_rows.addColumn(title);
}

int MemoryListView::rowCount() const
{
    return m_rows.rowCount();
}

int MemoryListView::columnCount() const
{
    return m_rows.columnCount();
}

int MemoryListView::insertRow(const Text &column0)
{
    const int row = m_rows.sortedPosition(column0);
    m_rows.insertRow(row, column0);
    // The selection keeps pointing at the same row: with row 3 selected, an insert at row 2 moves
    // it to 4, while -1 never moves.
    if (m_selectedRow >= row)
        ++m_selectedRow;
    return row;
}

void MemoryListView::deleteRow(int row)
{
    if (!m_rows.hasRow(row))
        return;
    m_rows.removeRow(row);
    // Deleting the selected row leaves nothing selected; deleting a row above it moves it up by
    // one.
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
    return m_rows.hasCell(row, column) ? m_rows.text(row, column) : Text();
}

void MemoryListView::setCellText(int row, int column, const Text &text)
{
    if (!m_rows.hasCell(row, column))
        return;
    ++m_cellTextWrites;
    m_rows.setText(row, column, text);
}

int MemoryListView::cellImage(int row, int column) const
{
    return m_rows.hasCell(row, column) ? m_rows.image(row, column) : -1;
}

void MemoryListView::setCellImage(int row, int column, int image)
{
    if (!m_rows.hasCell(row, column))
        return;
    ++m_imageWrites;
    m_rows.setImage(row, column, image);
}

std::int32_t MemoryListView::rowData(int row) const
{
    return m_rows.hasRow(row) ? m_rows.rowData(row) : 0;
}

void MemoryListView::setRowData(int row, std::int32_t data)
{
    if (m_rows.hasRow(row))
        m_rows.setRowData(row, data);
}

int MemoryListView::stateImage(int row) const
{
    return m_rows.hasRow(row) ? m_rows.stateImage(row) : -1;
}

void MemoryListView::setStateImage(int row, int image)
{
    if (!m_rows.hasRow(row))
        return;
    ++m_stateImageWrites;
    m_rows.setStateImage(row, image);
}

void MemoryListView::setSelectedRow(int row)
{
    if (row == -1 || m_rows.hasRow(row))
        m_selectedRow = row;
}

void MemoryListView::ensureVisible(int row)
{
    if (m_rows.hasRow(row))
        m_lastEnsuredVisible = row;
}

Text MemoryListView::columnTitle(int column) const
{
    return m_rows.hasColumn(column) ? m_rows.title(column) : Text();
}

void MemoryListView::setColumnTitle(int column, const Text &title)
{
    if (m_rows.hasColumn(column))
        m_rows.setTitle(column, title);
}

void MemoryListView::endUpdate()
{
    // An end without a begin is ignored, and only the outermost end counts: begin, begin, end, end
    // gives one completed update.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0)
        ++m_completedUpdates;
}
