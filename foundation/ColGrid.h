#pragma once

// A report-style list that its owner fills row by row from texts. It always keeps one row
// selected, sorts by a clicked column (a second click on the same column reverses the order),
// and can stop the user from resizing its columns. The plain sibling of the data-aware list
// view: no data set, no typed columns, and letter case counts in its order.

#include "foundation/ReportList.h"
#include "platform/StringList.h"

#include <QCollator>

namespace pravel {

class TColGrid : public ReportListView {
    Q_OBJECT
public:
    explicit TColGrid(QWidget* parent = nullptr);

    // Completes the control after its columns are set (form loading calls it).
    void Loaded();
    // Appends a row where its order puts it, then focuses and selects the first row. Only a
    // list of one text per column is taken.
    void AddRow(const StringList& texts, void* data);
    void SetColCap(const StringList& captions);
    void UpdColCap();
    const StringList& ColumnCaptions() const { return captions_; }
    // Events of the header control; the grid routes them here itself. True swallows.
    bool ChildControl(QEvent* event);

    void DoColClick(int column);
    int DoCompare(int row1, int row2) const;
    int SortColumn() const { return sortColumn_; }
    bool Descending() const { return descending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int compareRows(const ListRow& a, const ListRow& b) const;
    // Widths by caption, so that each width follows its caption.
    QHash<QString, int> widthsByCaption() const;
    void applyCaptions(const QHash<QString, int>& widths);

    int sortColumn_ = 0;
    int lastSortColumn_ = 0;
    bool descending_ = false;
    StringList captions_;
    QCollator collator_;
    bool reselecting_ = false;
};

}  // namespace pravel
