/*
 * Shows a chain of parameters as a grid, one column per parameter and one row per item, with a
 * fixed title row and title column numbered 0. The view's cells hold display texts only; entries
 * are made in a single parameter editor laid over the current cell. Loaded builds the columns from
 * the chain and SetText then fills them, so they run in that order. Keys, clicks, SetCol and
 * SetRow lead through moveTo to SelectCell, which checks and stores the pending entry, binds the
 * editor to the new cell and may refuse the move. Column widths are scaled to the space available
 * after a resize or a title change.
 */
#include "params/ParamGrid.h"

#include "params/Parameter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QStyleOptionHeader>

namespace pravel {

namespace {

// Gives -1, 0 or 1: the step SelectCell takes when it skips cells. Going from column 4 to column 2
// gives -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Greys disabled cells, marks selected rows and draws the boxes of check-box columns.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(TParamGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Model indexes start at 0, but cell number 0 belongs to the fixed column and row here, so
        // model cell (0, 0) is grid cell (1, 1).
        const int col = index.column() + 1;
        const int row = index.row() + 1;
        const bool grey = !grid_->isEnabled() || !grid_->CellEnabled(col, row);
        const bool marked = grid_->RowSelected(row);
        if (grey) {
            // HighlightedText is greyed as well, so a disabled cell stays grey while it is
            // selected. This must come before the marking below, which copies HighlightedText into
            // Text.
            const QColor greyText = opt.palette.color(QPalette::Disabled, QPalette::Text);
            opt.palette.setColor(QPalette::Text, greyText);
            opt.palette.setColor(QPalette::HighlightedText, greyText);
        }
        if (marked) {
            opt.backgroundBrush = opt.palette.highlight();
            if (grid_->isEnabled())
                opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
        }
        TParameter* p = col - 1 < grid_->ColParams().size() ? grid_->ColParams()[col - 1] : nullptr;
        const bool box = p && p->DataType() == dtCheckBox;
        // The style then paints just the background of a check-box cell; the mark is drawn on top
        // from the parameter's item, not from the cell's text.
        if (box)
            opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (box) {
            const bool selected = opt.state & QStyle::State_Selected;
            painter->save();
            painter->setBrush(selected || marked ? opt.palette.highlight() : opt.palette.base());
            painter->setPen(opt.palette.color(selected || marked ? QPalette::HighlightedText : QPalette::Text));
            DrawCheckMark(*painter, opt.rect, p, row);
            painter->restore();
        }
    }

private:
    TParamGrid* grid_;
};

}  // namespace

// The editor is a child of the viewport, so its geometry uses the same coordinates as cellRect and
// it is clipped to the cell area.
TParamGrid::TParamGrid(QWidget* parent) : QTableWidget(parent), editor_(new TParEdit(viewport()))
{
    setProperty("parameterGrid", true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The view's own editing stays off; entries go through the parameter editor with its checks.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // Columns are scaled to the width by fitColumns instead of being scrolled sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(4);
        header->setHighlightSections(false);
        header->setSectionsClickable(false);
        // The fixed row and column hint their clipped texts like any cell.
        header->viewport()->setMouseTracking(true);
        header->viewport()->installEventFilter(this);
    }
    viewport()->setMouseTracking(true);
    setItemDelegate(new CellPainter(this));
    // A grid sized to its titles follows every new title (a fill, a language switch).
    connect(model(), &QAbstractItemModel::headerDataChanged, this, [this] { titlesChanged(); });

    editor_->setObjectName(QStringLiteral("PEditor"));
    editor_->setGrid(this);
    editor_->SetArrowVisible(false);
    editor_->SetLabelPosition(0);
    editor_->setFrame(false);
    editor_->resize(10, editor_->height());
    editor_->applyModes();
    editor_->hide();

    // The corner is the fixed cell (0, 0); the view paints it as an empty button.
    corner_ = findChild<QAbstractButton*>();
    // The filter lets eventFilter paint the title in place of the empty button.
    if (corner_)
        corner_->installEventFilter(this);

    // The grid is entered and left as one control with its editor: moves between the two
    // are no entry, nor is a message box of another window taking the focus for a while.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != window())
            return;
        const bool inside = within(now);
        if (inside == focusWithin_)
            return;
        // Stored before the handlers run, so a focus change made by a handler is compared with the
        // new state and does not report the same entry twice.
        focusWithin_ = inside;
        if (inside && onEnter_)
            onEnter_(this);
        else if (!inside && onExit_)
            onExit_(this);
    });
    // The editor starts hidden, so the grid itself has to be reachable by Tab.
    SetTabStop(true);
}

TParamGrid::~TParamGrid()
{
    // Destroying the children moves the focus; this grid must not hear of it any more.
    disconnect(focusWatch_);
}

// Climbs the parent chain, so the grid, its editor and its headers count as inside. Null gives
// false.
bool TParamGrid::within(const QWidget* widget) const
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

// The grid keeps its own copy because Loaded hands the handler to the editor again.
void TParamGrid::SetOnSetText(TNotifyEvent handler)
{
    onSetText_ = std::move(handler);
    editor_->SetOnSetText(onSetText_);
}

void TParamGrid::SetBeforeUpdate(TPEditTextEvent handler)
{
    beforeUpdate_ = std::move(handler);
    editor_->SetBeforeUpdate(beforeUpdate_);
}

// --- cells ----------------------------------------------------------------------------------------

int TParamGrid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() + 1 : 1;
}

int TParamGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

// Takes the same path as a click: a refused entry, a disabled cell or a number out of range leaves
// the current cell unchanged.
void TParamGrid::SetCol(int col)
{
    moveTo(col, Row());
}

void TParamGrid::SetRow(int row)
{
    moveTo(Col(), row);
}

// Row 0 and column 0 read the headers and (0, 0) the corner. A cell that has no item yet gives an
// empty text.
QString TParamGrid::GetEditText(int col, int row) const
{
    if (col == 0 && row == 0)
        return cornerText_;
    if (row == 0) {
        const QTableWidgetItem* item = horizontalHeaderItem(col - 1);
        return item ? item->text() : QString();
    }
    if (col == 0) {
        const QTableWidgetItem* item = verticalHeaderItem(row - 1);
        return item ? item->text() : QString();
    }
    const QTableWidgetItem* cell = item(row - 1, col - 1);
    return cell ? cell->text() : QString();
}

// Changes the displayed text only; the parameter is not written. Numbers out of range are ignored.
// The table takes ownership of new items, and a new header item replaces the one before it.
void TParamGrid::SetEditText(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return;
    if (col == 0 && row == 0) {
        setCornerText(text);
    } else if (row == 0) {
        setHorizontalHeaderItem(col - 1, new QTableWidgetItem(text));
    } else if (col == 0) {
        setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
    } else if (QTableWidgetItem* cell = item(row - 1, col - 1)) {
        cell->setText(text);
    } else {
        setItem(row - 1, col - 1, new QTableWidgetItem(text));
    }
}

void TParamGrid::setCornerText(const QString& text)
{
    cornerText_ = text;
    // The corner is not part of the model, so no headerDataChanged signal follows; the repaint and
    // the refit have to be asked for here.
    if (corner_)
        corner_->update();
    titlesChanged();
}

// Gathers title changes: filling 20 titles in a row starts one timer, and the grid is refitted
// once when control returns to the event loop. The timer is bound to the grid and does not fire
// after its destruction.
void TParamGrid::titlesChanged()
{
    if (!fitTitles_ || titlesPending_)
        return;
    titlesPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a title changed during the fit can schedule another one.
        titlesPending_ = false;
        updateGeometry();
        fitColumns();
    });
}

// A column without a list has no disabled cells, and numbers outside the arrays count as enabled.
// Lists are created by the first CellSetEnabled on a column.
bool TParamGrid::CellEnabled(int col, int row) const
{
    if (col < 0 || col >= enabled_.size())
        return true;
    const QList<bool>& column = enabled_[col];
    return column.isEmpty() || row < 0 || row >= column.size() || column[row];
}

// These marks are separate from the view's selection, which holds a single cell; several rows can
// be marked at once.
bool TParamGrid::RowSelected(int row) const
{
    return allowRowSel_ && row >= 0 && row < rowMarks_.size() && rowMarks_[row];
}

// The list counts only when it has one entry per data column. With ColCount() 4 it needs 3
// entries, and entry 0 belongs to column 1; with any other length no column is read-only.
bool TParamGrid::IsReadOnlyCol(int col) const
{
    return readOnlyCol_.Count() == ColCount() - 1 && col >= 1 && col < ColCount() &&
           readOnlyCol_[col - 1] == QLatin1String("1");
}

// While the editor is up it is the Tab stop and the grid takes focus by click only; otherwise Tab
// would stop at both. Click focus has to stay, since mousePressEvent ignores clicks while the grid
// lacks the focus.
void TParamGrid::SetTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// In viewport coordinates. Fixed cells and numbers out of range have no model index and give an
// empty rectangle, which cellVisible reports as not visible.
QRect TParamGrid::cellRect(int col, int row) const
{
    return visualRect(model()->index(row - 1, col - 1));
}

// The cell's full height must be in view, but sideways an overlap is enough.
bool TParamGrid::cellVisible(int col, int row) const
{
    const QRect r = cellRect(col, row);
    return !r.isEmpty() && r.top() >= 0 && r.bottom() < viewport()->height() && r.left() < viewport()->width() &&
           r.right() >= 0;
}

// --- loading and filling ------------------------------------------------------------------------

void TParamGrid::setupArrays()
{
    // An empty list per column stands for "no cell disabled". Both arrays are indexed by grid
    // numbers, so entry 0 is the fixed column or row.
    enabled_ = QList<QList<bool>>(ColCount());
    rowMarks_ = allowRowSel_ ? QList<bool>(RowCount(), false) : QList<bool>();
}

// The configured height is raised where the font needs more, so a larger font does not clip the
// texts.
int TParamGrid::rowHeight() const
{
    return qMax(defaultRowHeight_, fontMetrics().height() + 4);
}

void TParamGrid::Loaded()
{
    // A negative value means not set yet; later calls keep the area found the first time.
    if (rowsArea_ < 0)
        rowsArea_ = designHeight_ - 4;
    // A chain that leads back into itself ends where it would repeat.
    QList<TParameter*> chain;
    for (TParameter* p = parameter_.data(); p && !chain.contains(p); p = p->NextColParam())
        chain.append(p);
    colParams_ = chain;
    setColumnCount(int(chain.size()));
    setRowCount(chain.isEmpty() ? 0 : qMax(0, chain[0]->ItemCount()));
    for (qsizetype i = 0; i < chain.size(); ++i)
        SetEditText(int(i) + 1, 0, chain[i]->ParamName());
    verticalHeader()->setDefaultSectionSize(rowHeight());
    // Needs the column and row counts set above, and resets disabled cells and row marks. The fit
    // that follows needs the new row height.
    setupArrays();
    AdjCellArea(false);
    if (chain.isEmpty())
        return;

    editor_->SetParameter(chain[0]);
    editor_->Loaded();
    int col = Col();
    if (col >= ColCount())
        col = 1;
    // Keeps the current row where it still exists. Without items RowCount() is 1, so this gives 0
    // and no cell is made current.
    int row = qMin(Row(), RowCount() - 1);
    if (rowCount() > 0)
        setCurrentCell(qMax(row, 1) - 1, col - 1);
    editor_->setGeometry(cellRect(Col(), Row()));
    editor_->SetOnSetText(onSetText_);
    editor_->SetBeforeUpdate(beforeUpdate_);
    if (editor_->LookupMode())
        editor_->update();
    UnSelAll();
}

// Exchanges the parameter of an existing column; it cannot add one. The cells keep their old texts
// until SetText fills them, and the next Loaded builds the list from the chain again.
void TParamGrid::SetColParam(int col, TParameter* p)
{
    if (p && col >= 1 && col - 1 < colParams_.size())
        colParams_[col - 1] = p;
}

void TParamGrid::SetText()
{
    if (colParams_.isEmpty())
        return;
    filling_ = true;
    // Clears the flag on every way out, also when a handler throws. It is still set while the
    // OnSetAllText handler runs.
    const auto filled = qScopeGuard([this] { filling_ = false; });
    for (int r = 0; r < RowCount(); ++r) {
        QString title;
        // Given titles come first, and row 0 is the corner. With two given texts, rows 0 and 1
        // take them and row 2 shows "2".
        if (r < fixedColText_.Count())
            title = fixedColText_[r];
        else
            title = r == 0 ? EditMessages[3] : QString::number(r);
        SetEditText(0, r, title);
    }
    for (int c = 1; c < ColCount(); ++c) {
        TParameter* p = colParams_[c - 1];
        SetEditText(c, 0, p->ParamName());
        editor_->SetParameter(p);
        editor_->Loaded();
        for (int r = 1; r < RowCount(); ++r) {
            editor_->SetParamIndex(r);
            editor_->SetText();
            SetEditText(c, r, editor_->text());
        }
    }
    viewport()->update();
    editor_->SetParameter(colParams_[Col() - 1]);
    editor_->Loaded();
    editor_->SetParamIndex(Row());
    editor_->SetText();
    if (onSetAllText_)
        onSetAllText_(this);
}

// Refreshes the read-only columns straight from their parameters. The editor is not used, so
// unlike SetText this leaves a pending entry alone.
void TParamGrid::UpdateROnly()
{
    if (readOnlyCol_.Count() != ColCount() - 1)
        return;
    for (int c = 1; c < ColCount(); ++c) {
        if (readOnlyCol_[c - 1] != QLatin1String("1"))
            continue;
        for (int r = 1; r < RowCount(); ++r) {
            QString text;
            colParams_[c - 1]->UpdValues(text, r, 'R');
            SetEditText(c, r, text);
        }
    }
}

// --- fitting -------------------------------------------------------------------------------------

int TParamGrid::contentHeight() const
{
    return horizontalHeader()->sizeHint().height() + verticalHeader()->length();
}

// With a rows area of 100, a content height of 84 shows without a scroll bar, while 124 gets one
// as needed unless fitHeight is set. fitHeight is remembered for sizeHint.
void TParamGrid::AdjCellArea(bool fitHeight)
{
    fitHeight_ = fitHeight;
    const int total = contentHeight();
    // Rows that fit the designed area, or all rows when asked, show without a scroll bar;
    // the grid never grows past its last row.
    const bool fits = fitHeight || total <= rowsArea_;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setMaximumHeight(total + 2 * frameWidth());
    updateGeometry();
    fitColumns();
}

// The least width of each column that shows its title whole; entry 0 covers the corner and the row
// titles. With title fitting off the entries are 0, so taking the maximum with them changes
// nothing.
QList<int> TParamGrid::titleWidths() const
{
    QList<int> least(qMax(ColCount(), 0), 0);
    if (!fitTitles_ || least.isEmpty())
        return least;
    const QFontMetrics metrics = horizontalHeader()->fontMetrics();
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 4;
    const auto need = [&](const QString& text) { return text.isEmpty() ? 0 : metrics.horizontalAdvance(text) + margins; };
    least[0] = need(cornerText_);
    for (int row = 0; row < rowCount(); ++row) {
        if (const QTableWidgetItem* item = verticalHeaderItem(row))
            least[0] = qMax(least[0], need(item->text()));
    }
    for (int c = 1; c < least.size(); ++c) {
        if (const QTableWidgetItem* item = horizontalHeaderItem(c - 1))
            least[c] = need(item->text());
    }
    return least;
}

void TParamGrid::fitColumns()
{
    // Resizing the headers below can resize the viewport, which calls this method again through
    // viewportEvent; the flag ends that loop.
    if (fitting_ || ColCount() < 1)
        return;
    fitting_ = true;
    // Starts from the designed widths, not the present ones, so repeated resizing does not pile up
    // rounding. Columns without a designed width get the default.
    QList<int> widths = designWidths_.mid(0, ColCount());
    while (widths.size() < ColCount())
        widths.append(defaultColWidth_);
    const QList<int> least = titleWidths();
    for (int c = 0; c < widths.size(); ++c)
        widths[c] = qMax(widths[c], least[c]);
    // The scroll bar counts whenever the rows do not fit, also while the grid is not on screen
    // (a grid on a page not shown would otherwise leave its last column under the bar).
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    const bool bar = policy == Qt::ScrollBarAlwaysOn ||
                     (policy == Qt::ScrollBarAsNeeded && contentHeight() > height() - 2 * frameWidth());
    const int available = contentsRect().width() - (bar ? verticalScrollBar()->sizeHint().width() : 0);
    qint64 total = 0;
    for (int w : std::as_const(widths))
        total += w;
    if (available > 0 && total > 0 && total != available) {
        // A running sum keeps the rounding from adding up along the row.
        qint64 sum = 0;
        qint64 used = 0;
        // Each column gets the scaled sum so far less what is already given out. Three widths of
        // 10 in 100 pixels end at 33, 66 and 100, so they become 33, 33 and 34 and fill the space
        // exactly.
        for (int& w : widths) {
            sum += w;
            const qint64 width = sum * available / total - used;
            w = int(width);
            used += width;
        }
    }
    // Scaling down can take a column below its title's width. Raising it again puts whole titles
    // before an exact fit, so the sum may exceed the available width.
    for (int c = 0; c < widths.size(); ++c)
        widths[c] = qMax(widths[c], least[c]);
    verticalHeader()->setFixedWidth(widths[0]);
    for (int c = 1; c < widths.size(); ++c)
        horizontalHeader()->resizeSection(c - 1, widths[c]);
    fitting_ = false;
    // The editor has to follow its cell. When the cell is out of view the editor keeps its waiting
    // place above the rows.
    if (!editor_->isHidden() && cellVisible(Col(), Row()))
        editor_->setGeometry(cellRect(Col(), Row()));
}

// Built from the designed widths, so the hint does not depend on the grid's current size. When the
// rows do not fit, the height is the designed area and the scroll bar's width is added.
QSize TParamGrid::sizeHint() const
{
    int width = 0;
    const QList<int> least = titleWidths();
    for (int c = 0; c < ColCount(); ++c)
        width += qMax(c < designWidths_.size() ? designWidths_[c] : defaultColWidth_, least[c]);
    const int total = contentHeight();
    const bool fits = fitHeight_ || total <= rowsArea_;
    const int frame = 2 * frameWidth();
    return QSize(width + frame + (fits ? 0 : verticalScrollBar()->sizeHint().width()),
                 (fits ? total : qMax(rowsArea_, 0)) + frame);
}

// Asks for at most three rows: with a header of 24 and rows of 20, ten rows give 84 and one row
// gives 44, plus the frame. When titles are fitted, their full widths and room for a scroll bar
// are kept free.
QSize TParamGrid::minimumSizeHint() const
{
    const int frame = 2 * frameWidth();
    const int few = horizontalHeader()->sizeHint().height() + qMin(rowCount(), 3) * rowHeight();
    int width = ColCount() * 8;
    if (fitTitles_) {
        width = verticalScrollBar()->sizeHint().width();
        for (int w : titleWidths())
            width += qMax(w, 8);
    }
    return QSize(width + frame, qMin(contentHeight(), few) + frame);
}

bool TParamGrid::viewportEvent(QEvent* event)
{
    const bool handled = QTableWidget::viewportEvent(event);
    // The viewport also changes size when the scroll bar comes or goes, so the columns are
    // refitted then too.
    if (event->type() == QEvent::Resize)
        fitColumns();
    return handled;
}

// --- the editor over the current cell --------------------------------------------------------------

void TParamGrid::ShowPEditor(bool focus)
{
    // An editor that is not up is not brought up on a read-only column, where the grid keeps the
    // focus itself.
    if (editor_->isHidden() && IsReadOnlyCol(Col()))
        return;
    if (colParams_.isEmpty() || rowCount() == 0 || !cellVisible(Col(), Row()))
        return;
    editor_->setGeometry(cellRect(Col(), Row()));
    editor_->show();
    editor_->raise();
    editor_->update();
    if (!editor_->hasFocus()) {
        // Without focus, DoEnter runs the editor's entering steps while the focus stays where it
        // is.
        if (focus)
            editor_->setFocus(Qt::OtherFocusReason);
        else
            editor_->DoEnter();
    }
    if (!editor_->LookupMode())
        editor_->selectAll();
    SetTabStop(false);
}

// Puts the editor back over its cell after scrolling or after the current cell has changed.
void TParamGrid::topLeftChanged()
{
    if (colParams_.isEmpty() || rowCount() == 0)
        return;
    if (cellVisible(Col(), Row())) {
        // Scrolling an unfocused grid moves its editor along but takes no focus.
        if (hasFocus() || editor_->hasFocus())
            ShowPEditor(true);
        else if (!editor_->isHidden())
            editor_->setGeometry(cellRect(Col(), Row()));
    } else {
        // Out of view the editor waits above the rows, keeping the focus and what was typed.
        editor_->move(editor_->x(), -50 - editor_->height());
        // Tab has to reach the grid itself while the editor is out of view. At a height of 20 the
        // editor sits at -70, entirely above the viewport.
        SetTabStop(true);
    }
}

void TParamGrid::scrollContentsBy(int dx, int dy)
{
    // The base class must scroll first, as cellRect gives the new positions only afterwards.
    QTableWidget::scrollContentsBy(dx, dy);
    topLeftChanged();
}

// --- selecting cells -------------------------------------------------------------------------------

bool TParamGrid::standardSelect(int col, int row)
{
    // Without a handler any cell may be selected; a handler refuses by setting the flag to false.
    bool canSelect = true;
    if (onSelectCell_)
        onSelectCell_(this, col, row, canSelect);
    return canSelect;
}

// SelectCell must run before the current cell changes, because it stores the pending entry under
// Col() and Row(), which still name the old cell. Fixed cells and numbers out of range are
// ignored.
void TParamGrid::moveTo(int col, int row)
{
    if (col < 1 || row < 1 || col >= ColCount() || row >= RowCount())
        return;
    if (!SelectCell(col, row))
        return;
    setCurrentCell(row - 1, col - 1);
    if (!editor_->isHidden())
        topLeftChanged();
}

// Prepares a move and tells whether the caller may make the cell current. False means the list is
// open, the entry was refused or the cell cannot be selected; in the last case a keyboard move may
// already have gone on to another cell through a nested moveTo.
bool TParamGrid::SelectCell(int ACol, int ARow)
{
    HideHintWin();
    if (colParams_.isEmpty())
        return true;
    TParEdit* ed = editor_;
    if (!ed->isHidden()) {
        if (ed->ComboList() && ed->ComboList()->isVisible())
            return false;
        // A passing entry is written to the parameter here. A refused one brings the editor back
        // with the focus and ends the move.
        if (ed->ErrorCheck()) {
            ShowPEditor(true);
            return false;
        }
        // The view draws the old cell from its own item, so that item needs the new text once the
        // editor leaves.
        SetEditText(Col(), Row(), ed->text());
    }
    const bool allowed = standardSelect(ACol, ARow) && CellEnabled(ACol, ARow);
    const bool editorHidden = ed->isHidden();
    const bool focused = hasFocus();
    if (!allowed) {
        // A keyboard move goes on past cells that cannot be selected, in its own direction.
        if (keyboardMove_) {
            // Moving from column 2 to a disabled column 3 gives dc 1 and dr 0, so columns 4, 5 and
            // on are tried. If the edge comes first, the current cell stays.
            const int dc = sign(ACol - Col());
            const int dr = sign(ARow - Row());
            int c = ACol + dc;
            int r = ARow + dr;
            bool found = false;
            busy_ = true;
            while ((dc || dr) && c >= 1 && c < ColCount() && r >= 1 && r < RowCount()) {
                if (standardSelect(c, r) && CellEnabled(c, r)) {
                    found = true;
                    break;
                }
                c += dc;
                r += dr;
            }
            busy_ = false;
            if (found)
                moveTo(c, r);
        }
        return false;
    }

    busy_ = true;
    TParameter* target = colParams_[ACol - 1];
    // Within a column the editor keeps its modes and limits and needs just the new item number.
    if (ed->Parameter() != target || ACol != Col()) {
        ed->SetParameter(target);
        ed->Loaded();
        ed->SetReadOnly(false);
        if (ed->LookupMode())
            ed->update();
    }
    // The item number has to be set first, since SetText reads the item it names.
    ed->SetParamIndex(ARow);
    ed->SetText();

    const QRect rect = cellRect(ACol, ARow);
    // The editor comes up only if it was up before or the grid had the focus. A move made by the
    // program in an idle grid changes the current cell and shows no editor.
    if ((!editorHidden || focused) && isEnabled() && cellVisible(ACol, ARow)) {
        if (IsReadOnlyCol(ACol)) {
            // The grid takes the focus before the editor is hidden; hiding a focused widget makes
            // Qt pass the focus on along the tab order. busy_ keeps focusInEvent from bringing the
            // editor back up.
            setFocus(Qt::OtherFocusReason);
            ed->hide();
            SetTabStop(true);
            busy_ = false;
            return true;
        }
        ed->setGeometry(rect);
        ed->show();
        ed->raise();
        ed->update();
        if (!ed->hasFocus())
            ed->setFocus(Qt::OtherFocusReason);
        SetTabStop(false);
    } else if (!editorHidden) {
        // The cell is out of view: a focused editor waits above the rows until the grid has
        // scrolled to it; an unfocused one goes.
        if (ed->hasFocus())
            ed->move(rect.x(), -50 - ed->height());
        else
            ed->hide();
    }
    busy_ = false;
    return true;
}

void TParamGrid::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (colParams_.isEmpty() || rowCount() == 0)
        return;
    int col = Col();
    int row = Row();
    // A page is one row less than fits, so a row of context remains: 200 pixels with rows of 20
    // give 9. It is at least 1, so the page keys still move in a very low grid.
    const int page = qMax(1, viewport()->height() / rowHeight() - 1);
    switch (key) {
    case Qt::Key_Left: --col; break;
    case Qt::Key_Right: ++col; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home:
        if (shift & Qt::ControlModifier)
            row = 1;
        else
            col = 1;
        break;
    case Qt::Key_End:
        if (shift & Qt::ControlModifier)
            row = RowCount() - 1;
        else
            col = ColCount() - 1;
        break;
    default:
        return;
    }
    // Movement stops at the edges and does not wrap. Left in column 1 is drawn back to column 1
    // and ends at the next test, without checking the pending entry.
    col = qBound(1, col, ColCount() - 1);
    row = qBound(1, row, RowCount() - 1);
    if (col == Col() && row == Row())
        return;
    // Set around this move alone, so a click on a disabled cell is refused instead of skipping on
    // to the next one.
    keyboardMove_ = true;
    moveTo(col, row);
    keyboardMove_ = false;
}

void TParamGrid::CellSetEnabled(int ACol, int ARow, bool Enabled, bool Repaint)
{
    if (ACol < 0 || ACol >= ColCount() || ACol >= enabled_.size())
        return;
    QList<bool>& column = enabled_[ACol];
    // The first change in a column creates its list with the rows enabled, so the other cells keep
    // their state. Loaded discards these lists.
    if (column.isEmpty())
        column = QList<bool>(RowCount(), true);
    if (ARow >= 0 && ARow < column.size())
        column[ARow] = Enabled;
    if (Repaint)
        viewport()->update();
}

void TParamGrid::ToggleRowSel()
{
    if (!allowRowSel_)
        return;
    const int row = Row();
    if (row > 0 && row < rowMarks_.size()) {
        rowMarks_[row] = !rowMarks_[row];
        viewport()->update();
    }
}

void TParamGrid::UnSelAll()
{
    if (!allowRowSel_)
        return;
    rowMarks_ = QList<bool>(RowCount(), false);
    viewport()->update();
}

// Takes model numbers, where -1 names the fixed row or column: row -1, column 2 gives the title of
// grid column 3. changed reports whether the handler altered the cell's own text.
QString TParamGrid::HintText(int row, int column, bool& changed) const
{
    const QString text = GetEditText(column + 1, row + 1);
    changed = false;
    if (!onGetHintText_)
        return text;
    QString hint = text;
    onGetHintText_(const_cast<TParamGrid*>(this), column + 1, row + 1, hint);
    changed = hint != text;
    return hint;
}

// --- input ----------------------------------------------------------------------------------------

void TParamGrid::keyPressEvent(QKeyEvent* event)
{
    // A key the editor let through has had its turn at the grid's handlers there.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    int key = event->key();
    // The handler may set the key to 0 to swallow it or replace it with another; the switch below
    // works with the value it leaves.
    if (onKeyDown_) {
        onKeyDown_(this, key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        KeyDown(key, event->modifiers());
        event->accept();
        return;
    default:
        break;
    }
    if (!event->text().isEmpty() && onKeyPress_) {
        QChar c = event->text()[0];
        // The handler gets a copy, so changing the character has no effect here. The event is then
        // left to the parent, and the table's own key handling does not run.
        onKeyPress_(this, c);
    }
    event->ignore();
}

// busy_ is set while SelectCell moves the focus itself, for instance to the grid on a read-only
// column, where no editor may appear.
void TParamGrid::focusInEvent(QFocusEvent* event)
{
    QTableWidget::focusInEvent(event);
    // A click selects its own cell; the keyboard brings the editor up at once.
    if (event->reason() != Qt::MouseFocusReason && !busy_)
        ShowPEditor(true);
}

// The base class is not called, so the view does not select a cell on its own and the move has to
// pass SelectCell.
void TParamGrid::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QModelIndex index = indexAt(event->position().toPoint());
    // Without the focus the click met a refused entry, which keeps the grid where it is.
    if (event->button() != Qt::LeftButton || !index.isValid() || !hasFocus())
        return;
    moveTo(index.column() + 1, index.row() + 1);
}

void TParamGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (HintWin())
        StringGridMouseMove(this, event->position().toPoint());
    // Leaving out the base class also keeps the view from selecting cells while the mouse is
    // dragged.
    event->accept();
}

void TParamGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press as a double click, so the cell is selected here before the handler
    // runs.
    mousePressEvent(event);
    if (onDblClick_)
        onDblClick_(this);
}

// The view's type-ahead search would change the current cell by itself, without SelectCell's
// checks.
void TParamGrid::keyboardSearch(const QString&) {}

QModelIndex TParamGrid::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    // Every move of the current cell goes through SelectCell.
    return currentIndex();
}

// Paints the corner like a header section with its title; returning true keeps the button from
// painting over it. Mouse moves over the headers only update the hint and are passed on.
bool TParamGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == corner_.data() && event->type() == QEvent::Paint) {
        QPainter painter(corner_);
        QStyleOptionHeader opt;
        opt.initFrom(corner_);
        opt.rect = corner_->rect();
        opt.text = cornerText_;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.state |= QStyle::State_Raised;
        corner_->style()->drawControl(QStyle::CE_Header, &opt, &painter, corner_);
        return true;
    }
    if (event->type() == QEvent::MouseMove && HintWin()) {
        for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
            if (watched == header->viewport())
                StringGridHeaderMouseMove(this, header, static_cast<QMouseEvent*>(event)->position().toPoint());
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

}  // namespace pravel
