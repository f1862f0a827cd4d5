/*
 * Shows data set records in a table by way of a hidden list view: LoadItems opens the source, lets
 * the list load its rows, and StrRefresh copies the list's texts into the cells. Edits go back
 * through commitData to UpdateDataSet, which writes the source's current record and the list's own
 * copy, so a later refresh keeps the text. Changing rows moves the list's focus, and a header
 * release sorts the list and copies it again. Loaded hands the properties to a new list, so it
 * must run again when field names or fixed columns change.
 */
#include "foundation/DBStrGrid.h"

#include "foundation/HintWin.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>

namespace pravel {

TDBStrGrid::TDBStrGrid(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(5);
    setRowCount(4);
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Header clicks sort; they select no column.
    horizontalHeader()->setSectionsClickable(false);
    // With clickable sections off the header reports no clicks, so eventFilter watches its
    // viewport for the left button's release.
    horizontalHeader()->viewport()->installEventFilter(this);
    // The header row hints its clipped captions like any cell.
    horizontalHeader()->viewport()->setMouseTracking(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void TDBStrGrid::SetFixedCols(int count)
{
    fixedCols_ = qMax(0, count);
}

QString TDBStrGrid::Cells(int column, int row) const
{
    if (row == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* i = item(row - 1, column);
    return i ? i->text() : QString();
}

void TDBStrGrid::SetCells(int column, int row, const QString& text)
{
    // Row may equal rowCount() because the header takes row 0: with 4 table rows, rows 0 to 4 are
    // valid and row 4 lands in table row 3.
    if (column < 0 || column >= columnCount() || row < 0 || row > rowCount())
        return;
    if (row == 0) {
        setHorizontalHeaderItem(column, new QTableWidgetItem(text));
        return;
    }
    QTableWidgetItem* i = item(row - 1, column);
    if (!i) {
        i = new QTableWidgetItem;
        setItem(row - 1, column, i);
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (column >= fixedCols_)
        flags |= Qt::ItemIsSelectable;
    if (columnEditable(column))
        flags |= Qt::ItemIsEditable;
    i->setFlags(flags);
    if (column < fixedCols_)
        i->setBackground(palette().button());
    i->setText(text);
}

bool TDBStrGrid::columnEditable(int column) const
{
    // The flag list must have one entry per column, fixed ones included; a shorter or longer list
    // makes the whole grid read-only. With one fixed column and flags 1, 0, 1 only column 1 can be
    // edited.
    return column >= fixedCols_ && readOnlyCol_.Count() == columnCount() &&
           readOnlyCol_[column].trimmed() == QLatin1String("0");
}

void TDBStrGrid::Loaded()
{
    delete list_;
    list_ = new TColListView(this);
    list_->hide();
    list_->SetReopenOnLoad(false);
    list_->SetFieldNames(fieldNames_);
    list_->SetItemSource(itemSource_.data());
    // The list leaves out the fixed columns: with fixedCols_ 1, grid column 3 is list column 2.
    for (int c = fixedCols_; c < columnCount(); ++c)
        list_->AddColumn(QString());
    list_->Loaded();
    if (colNames_.Count() == columnCount()) {
        for (int c = 0; c < columnCount(); ++c)
            SetCells(c, 0, colNames_[c]);
    }
    if (defaultSortedCol_ - fixedCols_ < list_->ColumnCount()) {
        list_->SetSortColumn(defaultSortedCol_);
        list_->SetLastSortColumn(defaultSortedCol_);
    }
    bool anyEditable = false;
    for (int c = 0; c < columnCount(); ++c)
        anyEditable = anyEditable || columnEditable(c);
    // Triggers hold for the whole table; the cell flags set by SetCells still decide which cells
    // open an editor.
    setEditTriggers(anyEditable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
}

void TDBStrGrid::LoadItems()
{
    db::DataSet* source = itemSource_.data();
    if (!list_)
        Loaded();
    if (source && !source->Active())
        source->Open();
    list_->SetItemSource(source);
    list_->LoadItems();
    if (list_->RowCount() < 1)
        return;
    // SetRowCount counts the header, so 5 records ask for 6 and give 5 table rows.
    SetRowCount(list_->RowCount() + 1);
    StrRefresh();
    setCurrentCell(0, qMax(fixedCols_, currentColumn()));
    // currentChanged does nothing when row 0 was already current, as on a reload, so the list is
    // sent to its record here in any case.
    list_->GotoRowRecord(list_->FocusedRow());
}

void TDBStrGrid::StrRefresh()
{
    if (!list_)
        return;
    // Texts are copied as they are: names outside any 8-bit code page stay intact.
    refreshing_ = true;
    for (int r = 0; r < list_->RowCount() && r < rowCount(); ++r) {
        for (int c = fixedCols_; c < columnCount(); ++c)
            SetCells(c, r + 1, list_->Text(r, c - fixedCols_));
    }
    refreshing_ = false;
}

void TDBStrGrid::UpdateDataSet(int column, int row, const QString& text)
{
    db::DataSet* source = itemSource_.data();
    // editorModified_ is true only while commitData runs, so calls from elsewhere and untouched
    // editors write nothing. The row merely rules out the header: the text goes to the source's
    // current record.
    if (column < fixedCols_ || row <= 0 || !source || !source->Active() || !editorModified_ || !list_)
        return;
    editorModified_ = false;
    const int index = column - fixedCols_;
    if (index >= fieldNames_.Count())
        return;
    try {
        if (source->State() == db::DataSetState::Browse)
            source->Edit();
        source->FieldByName(fieldNames_.Names(index).trimmed()).SetAsString(text);
    } catch (const db::DbError& e) {
        qWarning("grid: cell not written: %s", qUtf8Printable(e.Message()));
        return;
    }
    const int listRow = list_->FocusedRow();
    if (listRow >= 0)
        list_->Rows()->SetText(listRow, index, text);
}

bool TDBStrGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableWidget::edit(index, trigger, event))
        return false;
    if (QWidget* editor = indexWidget(index)) {
        editedCell_ = index;
        editedBy_ = editor;
    }
    return true;
}

void TDBStrGrid::commitData(QWidget* editor)
{
    const auto* edit = qobject_cast<QLineEdit*>(editor);
    // The cell is settled before the base class stores the text; an editor that edit() did not
    // record falls back to the current cell.
    const QModelIndex cell = editor && editor == editedBy_ ? QModelIndex(editedCell_) : currentIndex();
    editorModified_ = edit && edit->isModified();
    QTableWidget::commitData(editor);
    if (edit && cell.isValid())
        UpdateDataSet(cell.column(), cell.row() + 1, edit->text());
    editorModified_ = false;
}

// The base call must come first: it writes the open edit to the old record, and only then may
// FocusRow move on. Moves within one row and those during StrRefresh leave the list alone.
void TDBStrGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base class writes back an open editor first.
    QTableWidget::currentChanged(current, previous);
    if (refreshing_ || !list_ || !current.isValid() || current.row() == previous.row())
        return;
    db::DataSet* source = itemSource_.data();
    if (source && source->Active() && current.row() < list_->RowCount())
        list_->FocusRow(current.row());
}

void TDBStrGrid::closeOpenEditor()
{
    QWidget* editor = QApplication::focusWidget();
    if (state() == QAbstractItemView::EditingState && editor && viewport()->isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TDBStrGrid::headerClicked(int column)
{
    // logicalIndexAt gives -1 outside the sections, which also ends here because fixedCols_ is at
    // least 0. Returning before the wait cursor is set keeps setting and restoring paired.
    if (column < fixedCols_ || !list_)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The open edit is written before the sort rearranges the rows it belongs to.
    closeOpenEditor();
    list_->CustSort(column - fixedCols_);
    StrRefresh();
    if (list_->FocusedRow() >= 0)
        setCurrentCell(list_->FocusedRow(), qMax(fixedCols_, currentColumn()));
    QApplication::restoreOverrideCursor();
}

bool TDBStrGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            headerClicked(horizontalHeader()->logicalIndexAt(mouse->position().toPoint()));
    }
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseMove && HintWin())
        StringGridHeaderMouseMove(this, horizontalHeader(), static_cast<QMouseEvent*>(event)->position().toPoint());
    return QTableWidget::eventFilter(watched, event);
}

void TDBStrGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (HintWin())
        StringGridMouseMove(this, event->position().toPoint());
    QTableWidget::mouseMoveEvent(event);
}

}  // namespace pravel
