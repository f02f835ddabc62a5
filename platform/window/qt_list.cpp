#include "qt_list.h"

#include "list_rows.h"
#include "qt_controls.h"
#include "qt_text.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>
#include <functional>
#include <optional>
#include <utility>

// The list's rows as Qt sees them: through data() and headerData() only.
// The texts stay GBK and are converted for the rows on screen.
class ListModel : public QAbstractTableModel
{
public:
    const ListRows &rows() const { return m_rows; }
    ListRows &rows() { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows.rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows.columnCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_rows.hasCell(index.row(), index.column()))
            return {};
        if (role == Qt::DisplayRole)
            return ToScreen(m_rows.text(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || !m_rows.hasColumn(section))
            return {};
        if (role == Qt::DisplayRole)
            return ToScreen(m_rows.title(section));
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    void addColumn(const Text &title)
    {
        const int column = columnCount();
        beginInsertColumns({}, column, column);
        m_rows.addColumn(title);
        endInsertColumns();
    }

    void setTitle(int column, const Text &title)
    {
        m_rows.setTitle(column, title);
        emit headerDataChanged(Qt::Horizontal, column, column);
    }

    int insertSorted(const Text &column0)
    {
        const int row = m_rows.sortedPosition(column0);
        beginInsertRows({}, row, row);
        m_rows.insertRow(row, column0);
        endInsertRows();
        return row;
    }

    void removeRow(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.removeRow(row);
        endRemoveRows();
    }

    void removeAllRows()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }

    void setText(int row, int column, const Text &text)
    {
        m_rows.setText(row, column, text);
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
        if (m_batchDepth == 0 || --m_batchDepth > 0 || !m_batchChanged)
            return;
        m_batchChanged = false;
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

private:
    ListRows m_rows;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
};

// The tree view with the list's own settings and handling: the program sees a
// right-button press and a left double-click over the rows before the view
// takes them, and the selection shows only while the view has the focus.
class ListTreeView : public QTreeView
{
public:
    using MouseHook = std::function<void(EventKind, const QMouseEvent &)>;

    ListTreeView(QWidget *parent, MouseHook onMouse)
        : QTreeView(parent), m_onMouse(std::move(onMouse))
    {
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setExpandsOnDoubleClick(false);
        setUniformRowHeights(true);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(false);
        setSortingEnabled(false);
        setAlternatingRowColors(false);
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // No hot tracking: the row under the mouse is not marked.
        setMouseTracking(false);
        viewport()->setAttribute(Qt::WA_Hover, false);
        setUpHeader();
        setUpPalettes();
    }

    bool hasInputFocus() const { return hasFocus() || viewport()->hasFocus(); }

protected:
    bool viewportEvent(QEvent *event) override
    {
        if (const std::optional<EventKind> kind = programEventOf(*event))
            m_onMouse(*kind, static_cast<const QMouseEvent &>(*event));
        const bool handled = QTreeView::viewportEvent(event);
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            showSelection();
        return handled;
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QTreeView::focusInEvent(event);
        showSelection();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QTreeView::focusOutEvent(event);
        showSelection();
    }

private:
    // The program's event for a mouse event over the rows, if it has one.
    static std::optional<EventKind> programEventOf(const QEvent &event)
    {
        if (event.type() == QEvent::MouseButtonPress &&
            static_cast<const QMouseEvent &>(event).button() == Qt::RightButton)
            return EventKind::RightButtonDown;
        if (event.type() == QEvent::MouseButtonDblClick &&
            static_cast<const QMouseEvent &>(event).button() == Qt::LeftButton)
            return EventKind::DoubleClick;
        return std::nullopt;
    }

    void setUpHeader()
    {
        QHeaderView *columns = header();
        columns->setVisible(true);
        columns->setSectionsClickable(true);
        columns->setSectionsMovable(false);
        columns->setStretchLastSection(false);
        columns->setSortIndicatorShown(false);
        columns->setHighlightSections(false);
        columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    void setUpPalettes()
    {
        m_focusedPalette = palette();
        m_focusedPalette.setColor(QPalette::Base, Qt::white);
        m_focusedPalette.setColor(QPalette::Text, Qt::black);
        // Without the focus the selected row looks like any other row.
        m_unfocusedPalette = m_focusedPalette;
        m_unfocusedPalette.setColor(QPalette::Highlight, Qt::white);
        m_unfocusedPalette.setColor(QPalette::HighlightedText, Qt::black);
        showSelection();
    }

    void showSelection() { setPalette(hasInputFocus() ? m_focusedPalette : m_unfocusedPalette); }

    MouseHook m_onMouse;
    QPalette m_focusedPalette;
    QPalette m_unfocusedPalette;
};

QtListView::QtListView(const std::string &name, QWidget *parent)
    : ListView(name), m_model(std::make_unique<ListModel>())
{
    m_view = new ListTreeView(
        parent, [this](EventKind kind, const QMouseEvent &event) { raiseMouseEvent(kind, event); });
    m_view->setObjectName(ToScreen(name));
    m_view->setModel(m_model.get());
    QObject::connect(m_view->header(), &QHeaderView::sectionClicked, m_view, [this](int section) {
        EventArgs args;
        args.column = section;
        raise(EventKind::HeaderClicked, args);
    });
}

// The view reads the model until it is gone, so it goes first; a view that
// its window already destroyed calls nothing of the list any more.
QtListView::~QtListView()
{
    delete m_view.data();
}

QWidget *QtListView::widget() const
{
    return m_view;
}

void QtListView::addColumn(const Text &title, int width)
{
    m_model->addColumn(title);
    if (m_view)
        m_view->header()->resizeSection(m_model->columnCount() - 1, width);
}

int QtListView::rowCount() const
{
    return m_model->rows().rowCount();
}

int QtListView::columnCount() const
{
    return m_model->rows().columnCount();
}

int QtListView::insertRow(const Text &column0)
{
    return m_model->insertSorted(column0);
}

void QtListView::deleteRow(int row)
{
    if (!m_model->rows().hasRow(row))
        return;
    // A single-selection view hands the current row's place, and with it the
    // selection, to the row that moves up into it; the list's own rule is
    // that the selection goes with its row, so none is left selected.
    if (m_view && m_view->selectionModel() && m_view->currentIndex().row() == row)
        m_view->selectionModel()->clear();
    m_model->removeRow(row);
}

void QtListView::deleteAllRows()
{
    m_model->removeAllRows();
}

Text QtListView::cellText(int row, int column) const
{
    const ListRows &rows = m_model->rows();
    return rows.hasCell(row, column) ? rows.text(row, column) : Text();
}

void QtListView::setCellText(int row, int column, const Text &text)
{
    if (m_model->rows().hasCell(row, column))
        m_model->setText(row, column, text);
}

int QtListView::cellImage(int row, int column) const
{
    const ListRows &rows = m_model->rows();
    return rows.hasCell(row, column) ? rows.image(row, column) : -1;
}

// The lists show no images, so image and item data changes need no repaint.
void QtListView::setCellImage(int row, int column, int image)
{
    if (m_model->rows().hasCell(row, column))
        m_model->rows().setImage(row, column, image);
}

std::int32_t QtListView::rowData(int row) const
{
    const ListRows &rows = m_model->rows();
    return rows.hasRow(row) ? rows.rowData(row) : 0;
}

void QtListView::setRowData(int row, std::int32_t data)
{
    if (m_model->rows().hasRow(row))
        m_model->rows().setRowData(row, data);
}

int QtListView::stateImage(int row) const
{
    const ListRows &rows = m_model->rows();
    return rows.hasRow(row) ? rows.stateImage(row) : -1;
}

void QtListView::setStateImage(int row, int image)
{
    if (m_model->rows().hasRow(row))
        m_model->rows().setStateImage(row, image);
}

int QtListView::selectedRow() const
{
    if (!m_view || !m_view->selectionModel())
        return -1;
    int first = -1;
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
    if (row == -1) {
        m_view->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
}

void QtListView::ensureVisible(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (m_view && index.isValid())
        m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

Text QtListView::columnTitle(int column) const
{
    const ListRows &rows = m_model->rows();
    return rows.hasColumn(column) ? rows.title(column) : Text();
}

void QtListView::setColumnTitle(int column, const Text &title)
{
    if (m_model->rows().hasColumn(column))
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
    return m_view && m_view->hasInputFocus();
}

void QtListView::raiseMouseEvent(EventKind kind, const QMouseEvent &mouse)
{
    // The control's client area starts inside its border, at the header.
    const QPoint client = m_view->viewport()->mapTo(m_view, mouse.position().toPoint()) -
                          m_view->contentsRect().topLeft();
    EventArgs args;
    args.x = client.x();
    args.y = client.y();
    args.modifiers = ModifierState(mouse.modifiers());
    raise(kind, args);
}
