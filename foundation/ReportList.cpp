/*
 * Keeps list rows in a flat table model and shows them in a tree view set up to look like a report
 * list. The view passes column and image changes on to the model, while rows are changed through
 * the model, whose notifications keep the view, the selection and the current row in step. A
 * header click sorts nothing by itself: it emits ColumnClicked, and SortRows reorders the rows
 * with whatever comparison its caller supplies.
 */
#include "foundation/ReportList.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace pravel {

// --- ListRowModel ------------------------------------------------------------------------------

ListRowModel::ListRowModel(QObject* parent) : QAbstractTableModel(parent), captions_{QString()} {}

// A valid parent has no children, which keeps the table flat for the tree view.
int ListRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant ListRowModel::data(const QModelIndex& index, int role) const
{
    // A row may hold fewer texts than there are columns; the missing ones read as empty strings.
    // An image number outside the image list gives no icon.
    if (!index.isValid() || size_t(index.row()) >= rows_.size())
        return {};
    const ListRow& row = rows_[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return row.texts.value(index.column());
    if (role == Qt::DecorationRole && index.column() == 0 && row.image >= 0 && row.image < images_.size())
        return images_[row.image];
    return {};
}

QVariant ListRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return captions_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ListRowModel::SetColumnCount(int count)
{
    // The model never drops below one column. The announced range is inclusive and uses the old
    // count: growing from 1 to 3 inserts columns 1 to 2, and shrinking from 3 to 1 removes the
    // same two.
    count = qMax(1, count);
    if (count == columns_)
        return;
    if (count > columns_) {
        beginInsertColumns(QModelIndex(), columns_, count - 1);
        columns_ = count;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), count, columns_ - 1);
        columns_ = count;
        endRemoveColumns();
    }
    while (captions_.size() < columns_)
        captions_.append(QString());
}

void ListRowModel::SetCaption(int column, const QString& caption)
{
    if (column < 0 || column >= columns_)
        return;
    captions_[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ListRowModel::Clear()
{
    ResetRows({});
}

// A reset makes attached views drop their selection and current row, unlike SortRows, which
// carries them along.
void ListRowModel::ResetRows(std::vector<ListRow>&& rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ListRowModel::Append(ListRow&& row)
{
    Insert(int(rows_.size()), std::move(row));
}

void ListRowModel::Insert(int position, ListRow&& row)
{
    // A negative position inserts at the front, one past the end appends.
    position = std::clamp(position, 0, int(rows_.size()));
    beginInsertRows(QModelIndex(), position, position);
    rows_.insert(rows_.begin() + position, std::move(row));
    endInsertRows();
}

void ListRowModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || size_t(row) >= rows_.size() || column < 0)
        return;
    // Short rows are padded with empty texts up to the column, so setting column 3 of a row with
    // one text leaves it with four.
    QStringList& texts = rows_[size_t(row)].texts;
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

// The comparison returns a negative, zero or positive number and must order the rows consistently,
// since both the check below and the sort rely on it.
void ListRowModel::SortRows(const Compare& compare)
{
    if (rows_.size() < 2)
        return;
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    // Rows usually arrive in the order asked for (the query sorts them): one pass tells.
    bool sorted = true;
    for (size_t i = 1; i < rows_.size() && sorted; ++i)
        sorted = compare(rows_[i - 1], rows_[i]) <= 0;
    if (sorted)
        return;
    // Row numbers are sorted instead of the rows, because the old places are still needed to move
    // the selection along.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(rows_[size_t(a)], rows_[size_t(b)]) < 0; });

    // Must come before any row moves: views save their state as persistent indexes at this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order. For rows C, A, B the order is 1, 2, 0 and newPlace is 2, 0, 1, so an
    // index on old row 0 moves to row 2.
    std::vector<int> newPlace(rows_.size());
    std::vector<ListRow> sortedRows;
    sortedRows.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newPlace[size_t(order[i])] = int(i);
        sortedRows.push_back(std::move(rows_[size_t(order[i])]));
    }
    rows_ = std::move(sortedRows);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPlace[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ListRowModel::SortedPosition(const ListRow& row, const Compare& compare) const
{
    // A binary search, valid only while the rows are already sorted by the same comparison. With
    // keys 1, 3, 3, 5 a new 3 gets position 3.
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), row,
                                     [&](const ListRow& a, const ListRow& b) { return compare(a, b) < 0; });
    return int(it - rows_.begin());
}

// --- ReportListView ----------------------------------------------------------------------------

ReportListView::ReportListView(QWidget* parent) : QTreeView(parent), rows_(new ListRowModel(this))
{
    setModel(rows_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);  // a must for long lists: no row is measured on its own
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    connect(header(), &QHeaderView::sectionClicked, this, &ReportListView::ColumnClicked);
    connect(this, &QAbstractItemView::clicked, this, &ReportListView::Clicked);
    connect(this, &QAbstractItemView::doubleClicked, this, &ReportListView::DoubleClicked);
    syncColumns();
}

void ReportListView::syncColumns()
{
    // With no designed column the model still shows one, under a hidden header, so captions remain
    // visible as a plain list.
    rows_->SetColumnCount(qMax(1, columns_));
    setHeaderHidden(columns_ == 0);
    // The last column takes the room the others leave, so that its texts are not cut short
    // while the list has space to spare.
    header()->setStretchLastSection(true);
}

void ReportListView::AddColumn(const QString& caption, int width)
{
    // Counted and synchronised first, because SetCaption ignores a column the model does not have
    // yet.
    ++columns_;
    syncColumns();
    rows_->SetCaption(columns_ - 1, caption);
    if (width > 0)
        setColumnWidth(columns_ - 1, width);
}

void ReportListView::ClearColumns()
{
    columns_ = 0;
    syncColumns();
    // Column 0 survives in the model, so its old caption has to be emptied by hand.
    rows_->SetCaption(0, QString());
}

void ReportListView::SetColResize(bool resize)
{
    colResize_ = resize;
    header()->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void ReportListView::SetMultiSelect(bool multi)
{
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int ReportListView::FocusedRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReportListView::FocusRow(int row)
{
    // Clearing the selection model drops the current index as well as the selection, so FocusedRow
    // then returns -1.
    if (row < 0 || row >= RowCount()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(rows_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<int> ReportListView::SelectedRows() const
{
    QList<int> out;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        out.append(i.row());
    // The selection model reports rows in the order of its ranges, not from top to bottom.
    std::sort(out.begin(), out.end());
    return out;
}

int ReportListView::SelCount() const
{
    return int(selectionModel()->selectedRows().size());
}

bool ReportListView::IsSelected(int row) const
{
    return row >= 0 && row < RowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

void ReportListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier) &&
        (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ReportListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is painted first so that the lines lie on top of its background and selection.
    QTreeView::drawRow(painter, option, index);
    if (!gridLines_)
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    for (int c = 0; c < header()->count(); ++c) {
        // The viewport position follows horizontal scrolling. A section at 100 that is 50 wide
        // gets its line at 149, its last pixel column.
        const int x = header()->sectionViewportPosition(c) + header()->sectionSize(c) - 1;
        painter->drawLine(x, r.top(), x, r.bottom());
    }
    painter->restore();
}

}  // namespace pravel
