/*
 * Cells live in flat arrays indexed row * cellsPerRow() + column, with one item-data and one
 * state-image entry per row. Every change must resize all the arrays together.
 */
#include "list_rows.h"

#include <utility>

void ListRows::addColumn(const Text &title)
{
    const std::size_t oldWidth = cellsPerRow();
    m_titles.push_back(title);
    const std::size_t newWidth = cellsPerRow();
    // The first column changes nothing, since a list without columns already holds one cell per
    // row.
    if (newWidth == oldWidth)
        return;
    std::vector<Text> texts(m_rowData.size() * newWidth);
    std::vector<int> images(m_rowData.size() * newWidth, -1);
    for (std::size_t row = 0; row < m_rowData.size(); ++row) {
        for (std::size_t column = 0; column < oldWidth; ++column) {
            // Widening from 2 to 3 moves cell (1,1) from index 3 to 4; new cells keep an empty
            // text and image -1.
            texts[row * newWidth + column] = std::move(m_texts[row * oldWidth + column]);
            images[row * newWidth + column] = m_images[row * oldWidth + column];
        }
    }
    m_texts = std::move(texts);
    m_images = std::move(images);
}

int ListRows::sortedPosition(const Text &column0) const
{
    int low = 0;
    int high = rowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // Upper-bound search over column 0, taken as sorted ascending; an equal text sends it
        // right.
        if (column0 < text(middle, 0))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void ListRows::insertRow(int row, const Text &column0)
{
    const auto first = static_cast<std::ptrdiff_t>(cell(row, 0));
    m_texts.insert(m_texts.begin() + first, cellsPerRow(), Text());
    m_texts[cell(row, 0)] = column0;
    m_images.insert(m_images.begin() + first, cellsPerRow(), -1);
    m_rowData.insert(m_rowData.begin() + row, 0);
    m_stateImages.insert(m_stateImages.begin() + row, -1);
}

void ListRows::removeRow(int row)
{
    const auto first = static_cast<std::ptrdiff_t>(cell(row, 0));
    const auto width = static_cast<std::ptrdiff_t>(cellsPerRow());
    m_texts.erase(m_texts.begin() + first, m_texts.begin() + first + width);
    m_images.erase(m_images.begin() + first, m_images.begin() + first + width);
    m_rowData.erase(m_rowData.begin() + row);
    m_stateImages.erase(m_stateImages.begin() + row);
}

void ListRows::clear()
{
    m_texts.clear();
    m_images.clear();
    m_rowData.clear();
    m_stateImages.clear();
}
