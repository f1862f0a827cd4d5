/*
 * Keeps rows in the order of one column, whether they arrive singly or a header click re-sorts
 * them all; both ways share compareRows with its column and direction. The captions copied by
 * Loaded are the reference for the header: widths are looked up by caption, then set together with
 * the captions by position. Header events come in through an event filter, which puts the
 * reference captions back when a column shows another one. Loaded has to run after the columns
 * exist, or the reference is empty and nothing is restored.
 */
#include "foundation/ColGrid.h"

#include "foundation/HintWin.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace pravel {

TColGrid::TColGrid(QWidget* parent) : ReportListView(parent), collator_(QLocale())
{
    collator_.setCaseSensitivity(Qt::CaseSensitive);
    header()->viewport()->installEventFilter(this);
    connect(this, &ReportListView::ColumnClicked, this, &TColGrid::DoColClick);
}

void TColGrid::Loaded()
{
    captions_.Clear();
    for (int c = 0; c < ColumnCount(); ++c)
        captions_.Add(ColumnCaption(c));
}

int TColGrid::compareRows(const ListRow& a, const ListRow& b) const
{
    const int result = collator_.compare(a.texts.value(sortColumn_), b.texts.value(sortColumn_));
    return descending_ ? -result : result;
}

int TColGrid::DoCompare(int row1, int row2) const
{
    return compareRows(rows_->Row(row1), rows_->Row(row2));
}

void TColGrid::AddRow(const StringList& texts, void* data)
{
    if (texts.Count() != ColumnCount())
        return;
    ListRow row;
    row.texts = texts.Lines();
    row.data = data;
    // The place is found by the current column and direction, so it fits only while the rows
    // present are already in that order.
    const auto compare = [this](const ListRow& a, const ListRow& b) { return compareRows(a, b); };
    const int position = rows_->SortedPosition(row, compare);
    rows_->Insert(position, std::move(row));
    FocusRow(0);
}

void TColGrid::DoColClick(int column)
{
    sortColumn_ = column;
    // Both column fields start at 0, so a first click on column 0 gives descending order, the
    // reverse of what AddRow built. A first click on column 2 gives ascending order and a second
    // one descending.
    descending_ = column == lastSortColumn_ && !descending_;
    rows_->SortRows([this](const ListRow& a, const ListRow& b) { return compareRows(a, b); });
    lastSortColumn_ = sortColumn_;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TColGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    ReportListView::selectionChanged(selected, deselected);
    // One row always stays selected: a row that loses its selection hands it back to the
    // focused row.
    if (reselecting_ || selectionModel()->hasSelection() || !currentIndex().isValid())
        return;
    // The select call comes back into this method; the flag ends that inner call early.
    reselecting_ = true;
    selectionModel()->select(currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    reselecting_ = false;
}

QHash<QString, int> TColGrid::widthsByCaption() const
{
    QHash<QString, int> widths;
    for (int c = 0; c < ColumnCount(); ++c) {
        const QString caption = ColumnCaption(c);
        // Of several columns with one caption the first gives the width, and captions outside the
        // reference list are left out.
        if (captions_.IndexOf(caption) >= 0 && !widths.contains(caption))
            widths.insert(caption, columnWidth(c));
    }
    return widths;
}

void TColGrid::applyCaptions(const QHash<QString, int>& widths)
{
    for (int c = 0; c < ColumnCount() && c < captions_.Count(); ++c) {
        const auto it = widths.constFind(captions_[c]);
        if (it != widths.cend())
            setColumnWidth(c, *it);
        SetColumnCaption(c, captions_[c]);
    }
}

void TColGrid::UpdColCap()
{
    applyCaptions(widthsByCaption());
}

void TColGrid::SetColCap(const StringList& captions)
{
    if (captions.Count() != captions_.Count())
        return;
    // Widths are remembered under the old captions, then handed on by position.
    QHash<QString, int> byPosition;
    const QHash<QString, int> widths = widthsByCaption();
    for (int c = 0; c < captions_.Count(); ++c) {
        const auto it = widths.constFind(captions_[c]);
        if (it != widths.cend())
            byPosition.insert(captions[c], *it);
    }
    captions_ = captions;
    applyCaptions(byPosition);
}

bool TColGrid::ChildControl(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        HideHintWin();
        for (int c = 0; c < ColumnCount() && c < captions_.Count(); ++c) {
            if (ColumnCaption(c) != captions_[c]) {
                UpdColCap();
                break;
            }
        }
        break;
    default:
        break;
    }
    return false;
}

bool TColGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport() && ChildControl(event))
        return true;
    return ReportListView::eventFilter(watched, event);
}

}  // namespace pravel
