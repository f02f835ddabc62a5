#pragma once

// A report list held in memory, with the same contract as the real list:
// sorted insert by column-0 text, rows that never move when a cell changes,
// one selected row. Tests and benchmarks run the list routines on it.

#include "list_rows.h"
#include "ui.h"

#include <cstdint>
#include <string>
#include <vector>

class MemoryListView : public ListView
{
public:
    explicit MemoryListView(std::vector<Text> columnTitles = {}, std::string name = "list");

    void addColumn(const Text &title);

    int rowCount() const override;
    int columnCount() const override;
    int insertRow(const Text &column0) override;
    void deleteRow(int row) override;
    void deleteAllRows() override;
    Text cellText(int row, int column) const override;
    void setCellText(int row, int column, const Text &text) override;
    int cellImage(int row, int column) const override;
    void setCellImage(int row, int column, int image) override;
    std::int32_t rowData(int row) const override;
    void setRowData(int row, std::int32_t data) override;
    int stateImage(int row) const override;
    void setStateImage(int row, int image) override;
    int selectedRow() const override { return m_selectedRow; }
    void setSelectedRow(int row) override;
    void ensureVisible(int row) override;
    Text columnTitle(int column) const override;
    void setColumnTitle(int column, const Text &title) override;
    void beginUpdate() override { ++m_updateDepth; }
    void endUpdate() override;

    bool hasInputFocus() const override { return m_hasFocus; }
    void setInputFocus(bool focus) { m_hasFocus = focus; }

    // What a test looks at besides the contract.
    int lastEnsuredVisibleRow() const { return m_lastEnsuredVisible; }
    int imageWriteCount() const { return m_imageWrites; }
    int stateImageWriteCount() const { return m_stateImageWrites; }
    int cellTextWriteCount() const { return m_cellTextWrites; }
    int updateDepth() const { return m_updateDepth; }
    int completedUpdates() const { return m_completedUpdates; }

private:
    ListRows m_rows;
    int m_selectedRow = -1;
    bool m_hasFocus = false;
    int m_lastEnsuredVisible = -1;
    int m_imageWrites = 0;
    int m_stateImageWrites = 0;
    int m_cellTextWrites = 0;
    int m_updateDepth = 0;
    int m_completedUpdates = 0;
};
