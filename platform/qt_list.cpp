/*
 * Backs the program's list control with a QTreeView over a flat table model. QtListView checks the
 * row and column bounds of each call and only then forwards it to ListModel, whose own accessors
 * assume valid indices. Rows go only to their sorted place by column-0 text, and a column added
 * later widens every existing row. Between beginUpdate and endUpdate, text changes are gathered
 * into one layout signal. Focus and mouse events of the view and its viewport are filtered to
 * switch the selection palette and to raise the program's right-click, double-click and
 * header-click events.
 */
#include "qt_list.h"

#include "qt_controls.h"
#include "qt_text.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>
#include <algorithm>
#include <vector>

// The rows of a list: GBK texts and the per-row values the program keeps, in
// flat arrays (cells row after row), so that a pass over a long list walks
// memory front to back. Qt sees them only through data() and headerData().
class ListModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Only the invisible root has children, so the tree view shows a flat list; m_rowData
        // holds one entry per row, so its size is the row count.
        return parent.isValid() ? 0 : static_cast<int>(m_rowData.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // This may be 0 while cellsPerRow() is 1: a list without headers still stores one text per
        // row.
        return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Indices outside the stored cells yield an empty variant, which Qt draws as nothing.
        if (!index.isValid() || !hasCell(index.row(), index.column()))
            return {};
        if (role == Qt::DisplayRole)
            return ToScreen(text(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the column header has titles; vertical or out-of-range sections yield nothing.
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return ToScreen(m_titles[static_cast<std::size_t>(section)]);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // No ItemIsEditable: cells change only through setText.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    bool hasCell(int row, int column) const
    {
        // Column 0 counts as a cell even when no column was added, because cellsPerRow() is at
        // least 1.
        return hasRow(row) && column >= 0 && column < static_cast<int>(cellsPerRow());
    }

    // None of these accessors checks bounds; QtListView calls hasRow or hasCell first.
    const Text &text(int row, int column) const { return m_texts[cell(row, column)]; }
    int image(int row, int column) const { return m_images[cell(row, column)]; }
    void setImage(int row, int column, int image) { m_images[cell(row, column)] = image; }
    std::int32_t rowData(int row) const { return m_rowData[static_cast<std::size_t>(row)]; }
    void setRowData(int row, std::int32_t data) { m_rowData[static_cast<std::size_t>(row)] = data; }
    int stateImage(int row) const { return m_stateImages[static_cast<std::size_t>(row)]; }
    void setStateImage(int row, int image) { m_stateImages[static_cast<std::size_t>(row)] = image; }

    void addColumn(const Text &title)
    {
        const int column = columnCount();
        // The width is read before the title is pushed, so widenRows can find each row's old
        // cells.
        const std::size_t oldWidth = cellsPerRow();
        beginInsertColumns({}, column, column);
        m_titles.push_back(title);
        widenRows(oldWidth, cellsPerRow());
        endInsertColumns();
    }

    const Text &title(int column) const { return m_titles[static_cast<std::size_t>(column)]; }
    void setTitle(int column, const Text &title)
    {
        m_titles[static_cast<std::size_t>(column)] = title;
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    // The list's ascending sort style: by column-0 bytes taken unsigned, a
    // row going after the rows whose text equals its own.
    int insertSorted(const Text &column0)
    {
        // A binary search for the first row whose text sorts after the new one. Example: for rows
        // "a","b","b","c" and new text "b", low=0 and high=4; middle 2 ("b") is not greater, so
        // low=3; middle 3 ("c") is greater, so high=3; the row goes in at 3, after both "b"s.
        int low = 0;
        int high = rowCount();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (column0 < text(middle, 0))
                high = middle;
            else
                low = middle + 1;
        }
        const int row = low;
        const std::size_t width = cellsPerRow();
        // Row may equal rowCount(), and then the new cells are appended at the end of the arrays.
        const auto first = static_cast<std::ptrdiff_t>(cell(row, 0));
        beginInsertRows({}, row, row);
        // A new row has empty texts except column 0, image -1 in every cell, row data 0 and state
        // image -1; the same defaults the getters of QtListView return out of range.
        m_texts.insert(m_texts.begin() + first, width, Text());
        m_texts[cell(row, 0)] = column0;
        m_images.insert(m_images.begin() + first, width, -1);
        m_rowData.insert(m_rowData.begin() + row, 0);
        m_stateImages.insert(m_stateImages.begin() + row, -1);
        endInsertRows();
        return row;
    }

    void removeRowAt(int row)
    {
        // The caller makes sure the row exists; its width of cells is cut from both flat arrays.
        const auto first = static_cast<std::ptrdiff_t>(cell(row, 0));
        const auto width = static_cast<std::ptrdiff_t>(cellsPerRow());
        beginRemoveRows({}, row, row);
        m_texts.erase(m_texts.begin() + first, m_texts.begin() + first + width);
        m_images.erase(m_images.begin() + first, m_images.begin() + first + width);
        m_rowData.erase(m_rowData.begin() + row);
        m_stateImages.erase(m_stateImages.begin() + row);
        endRemoveRows();
    }

    void removeAllRows()
    {
        // A reset drops every row at once, while the columns and their titles stay.
        beginResetModel();
        m_texts.clear();
        m_images.clear();
        m_rowData.clear();
        m_stateImages.clear();
        endResetModel();
    }

    void setText(int row, int column, const Text &text)
    {
        m_texts[cell(row, column)] = text;
        // Inside a batch no dataChanged is sent; the flag makes endBatch send one layout signal.
        if (m_batchDepth > 0) {
            m_batchChanged = true;
            return;
        }
        const QModelIndex changed = index(row, column);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }

    // While a batch is open, changed texts raise no signal; closing the last
    // batch tells the view once that everything may have changed. A layout
    // change costs the view one lazy relayout, where a change of every cell
    // would have it search and measure each row at once.
    void beginBatch() { ++m_batchDepth; }
    void endBatch()
    {
        // An endBatch without an open batch is ignored, and nested batches signal only when the
        // outermost closes and some text changed.
        if (m_batchDepth == 0 || --m_batchDepth > 0 || !m_batchChanged)
            return;
        m_batchChanged = false;
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

private:
    // A row keeps its item text even in a list without column headers.
    std::size_t cellsPerRow() const { return std::max<std::size_t>(m_titles.size(), 1); }
    // Example: with 3 columns, row 2 column 1 is at 2*3+1 = 7.
    std::size_t cell(int row, int column) const
    {
        return static_cast<std::size_t>(row) * cellsPerRow() + static_cast<std::size_t>(column);
    }

    void widenRows(std::size_t oldWidth, std::size_t newWidth)
    {
        // Adding the first column keeps the width at 1, so the item text stored so far simply
        // becomes column 0.
        if (newWidth == oldWidth)
            return;
        // Every row's start moves when the width changes, so both arrays are rebuilt: from width 2
        // to 3, row 1's cells move from 2 and 3 to 3 and 4, and the new cell 5 gets an empty text
        // and image -1.
        std::vector<Text> texts(m_rowData.size() * newWidth);
        std::vector<int> images(m_rowData.size() * newWidth, -1);
        for (std::size_t row = 0; row < m_rowData.size(); ++row) {
            for (std::size_t column = 0; column < oldWidth; ++column) {
                texts[row * newWidth + column] = std::move(m_texts[row * oldWidth + column]);
                images[row * newWidth + column] = m_images[row * oldWidth + column];
            }
        }
        m_texts = std::move(texts);
        m_images = std::move(images);
    }

    // One title per column; its size is columnCount().
    std::vector<Text> m_titles;
    std::vector<Text> m_texts; // row after row, cellsPerRow() a row
    // One image index per cell, in the same order as m_texts; -1 means none.
    std::vector<int> m_images;
    // One value per row; its size is the row count.
    std::vector<std::int32_t> m_rowData;
    std::vector<int> m_stateImages;
    // How many beginBatch calls are still open.
    int m_batchDepth = 0;
    // Set when a text changed inside the open batch.
    bool m_batchChanged = false;
};

QtListView::QtListView(const std::string &name, QWidget *parent)
    : ListView(name), m_model(std::make_unique<ListModel>()), m_view(new QTreeView(parent))
{
    // The event filter is on both the view and its viewport: mouse presses over rows arrive at the
    // viewport, focus may move to either.
    m_view->setObjectName(ToScreen(name));
    m_view->setModel(m_model.get());
    applySettings();
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // A header click raises HeaderClicked with the clicked column's index.
    QObject::connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        EventArgs args;
        args.column = section;
        raise(EventKind::HeaderClicked, args);
    });
}

QtListView::~QtListView()
{
    // The view reads the model until it is gone, so it goes first.
    delete m_view.data();
}

void QtListView::applySettings()
{
    // No expand markers and single whole-row selection make the tree look and behave like a plain
    // list.
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setExpandsOnDoubleClick(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setDragEnabled(false);
    // The model keeps its own sorted order, which the view must not change.
    m_view->setSortingEnabled(false);
    m_view->setAlternatingRowColors(false);
    m_view->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // No hot tracking: the row under the mouse is not marked.
    m_view->setMouseTracking(false);
    m_view->viewport()->setAttribute(Qt::WA_Hover, false);

    QHeaderView *header = m_view->header();
    header->setVisible(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // White base and black text whatever the platform style gives.
    m_focusedPalette = m_view->palette();
    m_focusedPalette.setColor(QPalette::Base, Qt::white);
    m_focusedPalette.setColor(QPalette::Text, Qt::black);
    // Without the focus the selected row looks like any other row.
    m_unfocusedPalette = m_focusedPalette;
    m_unfocusedPalette.setColor(QPalette::Highlight, Qt::white);
    m_unfocusedPalette.setColor(QPalette::HighlightedText, Qt::black);
    // The list starts with the unfocused look until it gets the focus.
    showSelection(false);
}

void QtListView::showSelection(bool shown)
{
    if (m_view)
        m_view->setPalette(shown ? m_focusedPalette : m_unfocusedPalette);
}

QWidget *QtListView::widget() const
{
    return m_view;
}

void QtListView::addColumn(const Text &title, int width)
{
    m_model->addColumn(title);
    // The width goes to the column just added, the last one.
    if (m_view)
        m_view->header()->resizeSection(m_model->columnCount() - 1, width);
}

int QtListView::rowCount() const
{
    return m_model->rowCount();
}

int QtListView::columnCount() const
{
    return m_model->columnCount();
}

int QtListView::insertRow(const Text &column0)
{
    return m_model->insertSorted(column0);
}

void QtListView::deleteRow(int row)
{
    // Rows out of range are ignored.
    if (m_model->hasRow(row))
        m_model->removeRowAt(row);
}

void QtListView::deleteAllRows()
{
    m_model->removeAllRows();
}

Text QtListView::cellText(int row, int column) const
{
    return m_model->hasCell(row, column) ? m_model->text(row, column) : Text();
}

void QtListView::setCellText(int row, int column, const Text &text)
{
    if (m_model->hasCell(row, column))
        m_model->setText(row, column, text);
}

int QtListView::cellImage(int row, int column) const
{
    // Out of range gives -1, the same as a cell without an image.
    if (!m_model->hasCell(row, column))
        return -1;
    return m_model->image(row, column);
}

// The lists show no images, so image and item data changes need no repaint.
void QtListView::setCellImage(int row, int column, int image)
{
    if (m_model->hasCell(row, column))
        m_model->setImage(row, column, image);
}

std::int32_t QtListView::rowData(int row) const
{
    // Out of range gives 0, the same as a fresh row.
    return m_model->hasRow(row) ? m_model->rowData(row) : 0;
}

void QtListView::setRowData(int row, std::int32_t data)
{
    if (m_model->hasRow(row))
        m_model->setRowData(row, data);
}

int QtListView::stateImage(int row) const
{
    return m_model->hasRow(row) ? m_model->stateImage(row) : -1;
}

void QtListView::setStateImage(int row, int image)
{
    if (m_model->hasRow(row))
        m_model->setStateImage(row, image);
}

int QtListView::selectedRow() const
{
    if (!m_view || !m_view->selectionModel())
        return -1;
    int first = -1;
    // The lowest top of the selected ranges is taken; with no selection the result stays -1.
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection()) {
        if (first == -1 || range.top() < first)
            first = range.top();
    }
    return first;
}

void QtListView::setSelectedRow(int row)
{
    if (!m_view || !m_view->selectionModel())
        return;
    // -1 clears the selection; any other row out of range leaves it as it is.
    if (row == -1) {
        m_view->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    // The row becomes current and the only selected one, whole-row.
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

void QtListView::ensureVisible(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    // A row out of range does not scroll.
    if (m_view && index.isValid())
        m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

Text QtListView::columnTitle(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->title(column) : Text();
}

void QtListView::setColumnTitle(int column, const Text &title)
{
    if (column >= 0 && column < columnCount())
        m_model->setTitle(column, title);
}

void QtListView::beginUpdate()
{
    m_model->beginBatch();
}

void QtListView::endUpdate()
{
    m_model->endBatch();
}

bool QtListView::hasInputFocus() const
{
    // The focus may sit on the view itself or on its viewport, so both count.
    return m_view && (m_view->hasFocus() || m_view->viewport()->hasFocus());
}

bool QtListView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Either focus change picks the palette from where the focus is now.
        showSelection(hasInputFocus());
        break;
    case QEvent::MouseButtonPress:
        // Only presses over the rows count; a press on the header is not raised.
        if (watched == m_view->viewport() &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            raiseMouseEvent(EventKind::RightButtonDown, *event);
        break;
    case QEvent::MouseButtonDblClick:
        // Only a left double-click over the rows raises DoubleClick.
        if (watched == m_view->viewport() &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            raiseMouseEvent(EventKind::DoubleClick, *event);
        break;
    default:
        break;
    }
    // The list handles every event itself after the program's handler ran.
    return false;
}

void QtListView::raiseMouseEvent(EventKind kind, const QEvent &event)
{
    const auto &mouse = static_cast<const QMouseEvent &>(event);
    // The control's client area starts inside its border, at the header.
    const QPoint client = m_view->viewport()->mapTo(m_view, mouse.position().toPoint()) -
                          m_view->contentsRect().topLeft();
    EventArgs args;
    args.x = client.x();
    args.y = client.y();
    // Qt's keyboard modifiers at the time of the click travel with the event.
    args.modifiers = ModifierState(mouse.modifiers());
    raise(kind, args);
}
