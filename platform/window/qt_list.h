#pragma once

// The report list over Qt Widgets: a tree view without branches over a table
// model whose rows are plain arrays of GBK texts, so that a list of a hundred
// thousand rows stays cheap to fill, read and rewrite.

#include "ui.h"

#include <QPointer>
#include <memory>
#include <string>

class QMouseEvent;
class QWidget;
class ListModel;
class ListTreeView;

class QtListView : public ListView
{
public:
    QtListView(const std::string &name, QWidget *parent);
    ~QtListView() override;

    // The widget the window places and sizes.
    QWidget *widget() const;
    void addColumn(const Text &title, int width);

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
    int selectedRow() const override;
    void setSelectedRow(int row) override;
    void ensureVisible(int row) override;
    Text columnTitle(int column) const override;
    void setColumnTitle(int column, const Text &title) override;
    void beginUpdate() override;
    void endUpdate() override;
    bool hasInputFocus() const override;

private:
    void raiseMouseEvent(EventKind kind, const QMouseEvent &event);

    std::unique_ptr<ListModel> m_model;
    QPointer<ListTreeView> m_view;
};
