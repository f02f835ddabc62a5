#pragma once

// The rows of a report list held in memory: cell texts and images row after
// row in flat arrays, item data and a state image per row. Both list
// implementations keep their rows here, so that they place rows alike and a
// pass over a long list walks memory front to back.

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ListRows
{
public:
    int rowCount() const { return static_cast<int>(m_rowData.size()); }
    int columnCount() const { return static_cast<int>(m_titles.size()); }

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    bool hasColumn(int column) const { return column >= 0 && column < columnCount(); }
    // A row keeps its item text (column 0) even in a list without columns.
    bool hasCell(int row, int column) const
    {
        return hasRow(row) && column >= 0 && static_cast<std::size_t>(column) < cellsPerRow();
    }

    void addColumn(const Text &title);
    const Text &title(int column) const { return m_titles[static_cast<std::size_t>(column)]; }
    void setTitle(int column, const Text &title)
    {
        m_titles[static_cast<std::size_t>(column)] = title;
    }

    // The ascending sort style: where a row with this column-0 text goes, by
    // bytes taken unsigned, after the rows whose text equals it.
    int sortedPosition(const Text &column0) const;
    // A new row at `row`: the text in column 0, item data 0, no images.
    void insertRow(int row, const Text &column0);
    void removeRow(int row);
    void clear();

    const Text &text(int row, int column) const { return m_texts[cell(row, column)]; }
    void setText(int row, int column, const Text &text) { m_texts[cell(row, column)] = text; }
    int image(int row, int column) const { return m_images[cell(row, column)]; }
    void setImage(int row, int column, int image) { m_images[cell(row, column)] = image; }
    std::int32_t rowData(int row) const { return m_rowData[static_cast<std::size_t>(row)]; }
    void setRowData(int row, std::int32_t data) { m_rowData[static_cast<std::size_t>(row)] = data; }
    int stateImage(int row) const { return m_stateImages[static_cast<std::size_t>(row)]; }
    void setStateImage(int row, int image) { m_stateImages[static_cast<std::size_t>(row)] = image; }

private:
    std::size_t cellsPerRow() const { return m_titles.empty() ? 1 : m_titles.size(); }
    std::size_t cell(int row, int column) const
    {
        return static_cast<std::size_t>(row) * cellsPerRow() + static_cast<std::size_t>(column);
    }

    std::vector<Text> m_titles;
    std::vector<Text> m_texts; // row after row, cellsPerRow() a row
    std::vector<int> m_images;
    std::vector<std::int32_t> m_rowData;
    std::vector<int> m_stateImages;
};
