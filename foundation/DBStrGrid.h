#pragma once

// A string grid that shows the records of a data set as rows, one field per column, lets the
// user edit chosen columns in place and writes each edited cell back to its record. A hidden
// data-aware list view loads, filters and sorts the rows; the grid copies its texts. Grid row
// 0 is the header (the table's own header), grid row r shows list row r - 1.

#include "foundation/ColListView.h"
#include "platform/StringList.h"

#include <QPointer>
#include <QTableWidget>

namespace pravel {

class TDBStrGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TDBStrGrid(QWidget* parent = nullptr);

    // --- properties
    const StringList& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const StringList& names) { fieldNames_ = names; }
    const StringList& ColNames() const { return colNames_; }
    void SetColNames(const StringList& names) { colNames_ = names; }
    const StringList& ReadOnlyCol() const { return readOnlyCol_; }
    void SetReadOnlyCol(const StringList& flags) { readOnlyCol_ = flags; }
    db::DataSet* ItemSource() const { return itemSource_.data(); }
    void SetItemSource(db::DataSet* source) { itemSource_ = source; }
    int DefaultSortedCol() const { return defaultSortedCol_; }
    void SetDefaultSortedCol(int column) { defaultSortedCol_ = column; }
    // Grid dimensions as the grid counts them: the header row is row 0.
    int ColCount() const { return columnCount(); }
    void SetColCount(int count) { setColumnCount(qMax(1, count)); }
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int count) { setRowCount(qMax(0, count - 1)); }
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);

    QString Cells(int column, int row) const;
    void SetCells(int column, int row, const QString& text);

    // Completes the grid after its properties are set (form loading calls it).
    void Loaded();
    void LoadItems();
    void StrRefresh();
    // Writes an edited cell to the current record (not posted: the data set posts it when it
    // moves, or its owner does).
    void UpdateDataSet(int column, int row, const QString& text);
    TColListView* ListView() const { return list_; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool columnEditable(int column) const;
    void headerClicked(int column);
    void closeOpenEditor();

    StringList fieldNames_;
    StringList colNames_;
    StringList readOnlyCol_;
    QPointer<db::DataSet> itemSource_;
    int defaultSortedCol_ = 0;
    int fixedCols_ = 1;
    TColListView* list_ = nullptr;
    // The cell of the open editor: code may move the current cell before the editor is
    // written back.
    QPersistentModelIndex editedCell_;
    QPointer<QWidget> editedBy_;
    bool editorModified_ = false;
    bool refreshing_ = false;
};

}  // namespace pravel
