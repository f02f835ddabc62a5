#pragma once

// The report list over Qt Widgets: a tree view without branches over a table
// model whose rows are plain structures of GBK texts, so that a list of a
// hundred thousand rows stays cheap to fill, read and rewrite.

#include "ui.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <memory>
#include <string>

class QTreeView;
class QWidget;
class ListModel;

class QtListView : public ListView, public QObject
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySettings();
    void raiseMouseEvent(EventKind kind, const QEvent &event);
    void showSelection(bool shown);

    std::unique_ptr<ListModel> m_model;
    QPointer<QTreeView> m_view;
    QPalette m_focusedPalette;
    QPalette m_unfocusedPalette;
};
