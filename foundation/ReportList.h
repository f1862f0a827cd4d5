#pragma once

// The row store and the report-style view that the program's list controls share. Rows are
// plain texts (a caption and its sub-items) kept in one model, so that lists of tens of
// thousands of rows fill and sort quickly; each row carries a data pointer that leads its
// owner back to what the row shows (a record, a tree node).

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <vector>

namespace pravel {

struct ListRow {
    QStringList texts;  // caption first, then the sub-items
    void* data = nullptr;
    int image = -1;
    // Sort keys of typed columns (moments, times of day), one per column; empty when the row
    // has no typed column.
    std::vector<qint64> keys;
};

class ListRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Compare = std::function<int(const ListRow&, const ListRow&)>;

    explicit ListRowModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetColumnCount(int count);
    void SetCaption(int column, const QString& caption);
    QString Caption(int column) const { return captions_.value(column); }
    void SetImages(const QList<QIcon>& images) { images_ = images; }

    const ListRow& Row(int row) const { return rows_[size_t(row)]; }
    int RowCount() const { return int(rows_.size()); }
    void Clear();
    // Replaces every row at once (one reset instead of one insertion per row).
    void ResetRows(std::vector<ListRow>&& rows);
    void Append(ListRow&& row);
    void Insert(int position, ListRow&& row);
    void SetText(int row, int column, const QString& text);
    // Stable sort by compare; selection and current row follow their rows.
    void SortRows(const Compare& compare);
    // The place where a row belongs in rows sorted by compare (behind its equals).
    int SortedPosition(const ListRow& row, const Compare& compare) const;

private:
    std::vector<ListRow> rows_;
    QStringList captions_;
    int columns_ = 1;
    QList<QIcon> images_;
};

// A report-style list: whole-row selection, no in-place editing, columns with captions and
// widths, and optionally no column resizing by the user.
class ReportListView : public QTreeView {
    Q_OBJECT
public:
    explicit ReportListView(QWidget* parent = nullptr);

    ListRowModel* Rows() const { return rows_; }

    // --- columns
    // Adds a column; a width of 0 or less leaves the default width.
    void AddColumn(const QString& caption, int width = 0);
    void ClearColumns();
    int ColumnCount() const { return columns_; }
    QString ColumnCaption(int column) const { return rows_->Caption(column); }
    void SetColumnCaption(int column, const QString& caption) { rows_->SetCaption(column, caption); }

    bool ColResize() const { return colResize_; }
    void SetColResize(bool resize);
    void SetMultiSelect(bool multi);
    bool MultiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }
    void SetGridLines(bool lines) { gridLines_ = lines; viewport()->update(); }
    void SetSmallImages(const QList<QIcon>& images) { rows_->SetImages(images); }

    // --- rows
    int RowCount() const { return rows_->RowCount(); }
    QString Caption(int row) const { return rows_->Row(row).texts.value(0); }
    // Sub-item k (0-based; the texts behind the caption); empty when there is none.
    QString SubItem(int row, int k) const { return rows_->Row(row).texts.value(k + 1); }
    int SubItemCount(int row) const { return int(rows_->Row(row).texts.size()) - 1; }
    QString Text(int row, int column) const { return rows_->Row(row).texts.value(column); }
    void* RowData(int row) const { return rows_->Row(row).data; }
    // The focused row, or -1.
    int FocusedRow() const;
    // Focuses the row and makes it the only selected one (-1 clears both).
    void FocusRow(int row);
    QList<int> SelectedRows() const;  // in list order
    int SelCount() const;
    bool IsSelected(int row) const;

signals:
    void Clicked();
    void DoubleClicked();
    void ColumnClicked(int column);

protected:
    // Ctrl with the numeric-pad plus would size every column: not in these lists.
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The column count the model shows: the designed columns, or one in list style.
    void syncColumns();

    ListRowModel* rows_;

private:
    int columns_ = 0;
    bool colResize_ = false;
    bool gridLines_ = false;
};

}  // namespace pravel
