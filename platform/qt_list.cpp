#include "qt_list.h"

#include "qt_controls.h"
#include "qt_text.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>
#include <algorithm>
#include <vector>

// The rows of a list: GBK texts and the per-row values the program keeps.
// Qt sees them only through data() and headerData().
class ListModel : public QAbstractTableModel
{
public:
    struct Row
    {
        std::vector<Text> texts;
        std::vector<int> images;
        std::int32_t data = 0;
        int stateImage = -1;
    };

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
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
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    bool hasRow(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
    bool hasCell(int row, int column) const
    {
        return hasRow(row) && column >= 0 && column < static_cast<int>(cellsPerRow());
    }
    Row &row(int row) { return m_rows[static_cast<std::size_t>(row)]; }
    const Row &row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const Text &text(int row, int column) const
    {
        return this->row(row).texts[static_cast<std::size_t>(column)];
    }

    void addColumn(const Text &title)
    {
        const int column = columnCount();
        beginInsertColumns({}, column, column);
        m_titles.push_back(title);
        for (Row &row : m_rows) {
            row.texts.resize(cellsPerRow());
            row.images.resize(cellsPerRow(), -1);
        }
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
        const auto at = std::upper_bound(
            m_rows.begin(), m_rows.end(), column0,
            [](const Text &text, const Row &row) { return text < row.texts.front(); });
        const int index = static_cast<int>(at - m_rows.begin());
        Row row;
        row.texts.resize(cellsPerRow());
        row.images.assign(cellsPerRow(), -1);
        row.texts.front() = column0;
        beginInsertRows({}, index, index);
        m_rows.insert(at, std::move(row));
        endInsertRows();
        return index;
    }

    void removeRowAt(int row)
    {
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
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
        this->row(row).texts[static_cast<std::size_t>(column)] = text;
        if (m_batchDepth > 0) {
            m_batchChanged = true;
            return;
        }
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }

    // While a batch is open, changed texts raise no signal; closing the last
    // batch tells the view once that everything may have changed.
    void beginBatch() { ++m_batchDepth; }
    void endBatch()
    {
        if (m_batchDepth == 0 || --m_batchDepth > 0 || !m_batchChanged)
            return;
        m_batchChanged = false;
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                             {Qt::DisplayRole});
    }

private:
    // A row keeps its item text even in a list without column headers.
    std::size_t cellsPerRow() const { return std::max<std::size_t>(m_titles.size(), 1); }

    std::vector<Text> m_titles;
    std::vector<Row> m_rows;
    int m_batchDepth = 0;
    bool m_batchChanged = false;
};

QtListView::QtListView(const std::string &name, QWidget *parent)
    : ListView(name), m_model(std::make_unique<ListModel>()), m_view(new QTreeView(parent))
{
    m_view->setObjectName(ToScreen(name));
    m_view->setModel(m_model.get());
    applySettings();
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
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
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setExpandsOnDoubleClick(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setDragEnabled(false);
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

    m_focusedPalette = m_view->palette();
    m_focusedPalette.setColor(QPalette::Base, Qt::white);
    m_focusedPalette.setColor(QPalette::Text, Qt::black);
    // Without the focus the selected row looks like any other row.
    m_unfocusedPalette = m_focusedPalette;
    m_unfocusedPalette.setColor(QPalette::Highlight, Qt::white);
    m_unfocusedPalette.setColor(QPalette::HighlightedText, Qt::black);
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
    if (!m_model->hasCell(row, column))
        return -1;
    return m_model->row(row).images[static_cast<std::size_t>(column)];
}

// The lists show no images, so image and item data changes need no repaint.
void QtListView::setCellImage(int row, int column, int image)
{
    if (m_model->hasCell(row, column))
        m_model->row(row).images[static_cast<std::size_t>(column)] = image;
}

std::int32_t QtListView::rowData(int row) const
{
    return m_model->hasRow(row) ? m_model->row(row).data : 0;
}

void QtListView::setRowData(int row, std::int32_t data)
{
    if (m_model->hasRow(row))
        m_model->row(row).data = data;
}

int QtListView::stateImage(int row) const
{
    return m_model->hasRow(row) ? m_model->row(row).stateImage : -1;
}

void QtListView::setStateImage(int row, int image)
{
    if (m_model->hasRow(row))
        m_model->row(row).stateImage = image;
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
    return m_view && (m_view->hasFocus() || m_view->viewport()->hasFocus());
}

bool QtListView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        showSelection(hasInputFocus());
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_view->viewport() &&
            static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            raiseMouseEvent(EventKind::RightButtonDown, *event);
        break;
    case QEvent::MouseButtonDblClick:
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
    args.modifiers = ModifierState(mouse.modifiers());
    raise(kind, args);
}
