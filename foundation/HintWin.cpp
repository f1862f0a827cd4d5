/*
 * Shows the whole text of a clipped cell, caption or label in one shared window laid over the
 * clipped text. The mouse-move functions work out where the text starts and how much room it has,
 * then ask ShowHintWin, which decides whether a hint is due; when it answers false they call
 * HideHintWin. The window also filters the application's events, to track held keys, serve marked
 * labels and hide itself once the mouse or the activity moves elsewhere. g_hint is shared by all
 * of this, so CreateHintWin has to run before hints can appear or labels can be marked.
 */
#include "foundation/HintWin.h"

#include "foundation/Services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QStyle>
#include <QToolTip>
#include <QTreeView>

namespace pravel {

int CellTextMargin = 6;

namespace {

// A QPointer turns null when the window is destroyed, and the functions here take null as "no
// hints".
QPointer<THintWin> g_hint;
// A dynamic property that marks a label: AttachLabelHint sets it and eventFilter serves only
// labels that carry it.
const char* kLabelHint = "_pravelLabelHint";

// May be null when no window is active and there is no main form, so callers test the result.
QWidget* activeOrMain()
{
    QWidget* w = QApplication::activeWindow();
    return w ? w : MainFormWidget();
}

// The hint's own text lies this far inside it (its frame and margin).
constexpr int kHintInset = 2;

// Where the item views put a cell's text, from the cell's left edge.
int cellMargin(const QWidget* view)
{
    // Qt's common style pads item text by this same sum, which lets the hint's text fall exactly
    // on the cell's.
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

// Falls back to the primary screen and then to a fixed size, so the bounds arithmetic has a
// non-empty rectangle to work with.
QRect screenOf(const QWidget* w)
{
    const QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// The window takes neither focus nor mouse input. It lies right over the text under the cursor, so
// without the input flag it would swallow the very mouse moves that keep it up to date.
THintWin::THintWin(QObject* owner)
    : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("HintWin"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    // A one-pixel frame plus the margin of 1 set next makes up kHintInset (2). Change either and
    // kHintInset must follow, or the hint's text shifts against the text it covers.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(1);
    // Cell contents such as "<b>" must appear literally and not be read as rich text.
    setTextFormat(Qt::PlainText);
    // The window goes with its owner; a new owner made meanwhile gets a window of its own.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] {
            // deleteLater acts only once control is back in the event loop. Clearing g_hint now
            // keeps CreateHintWin from handing out the dying window in between.
            if (g_hint == this)
                g_hint = nullptr;
            deleteLater();
        });
    // A filter on the application object sees the events of the GUI thread's objects before they
    // are delivered.
    qApp->installEventFilter(this);
}

THintWin::~THintWin()
{
    // The comparison leaves g_hint alone when it already points to a newer window.
    if (g_hint == this)
        g_hint = nullptr;
}

// Works in two stages: the switch brings the held keys and the label hints up to date, then a hint
// that is showing is tested for removal. It only watches; the base call lets the event go on to
// its receiver.
bool THintWin::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            keysDown_.insert(static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::KeyRelease:
        // A held key may produce repeated release and press pairs. Counting those releases would
        // report the key as up while it is still down.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            keysDown_.remove(static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::ApplicationStateChange:
    case QEvent::WindowDeactivate:
        keysDown_.clear();  // releases may go to another program meanwhile
        break;
    case QEvent::MouseMove:
        if (watched->property(kLabelHint).toBool()) {
            if (auto* label = qobject_cast<QLabel*>(watched))
                LblMouseMove(label, static_cast<QMouseEvent*>(event)->position().toPoint());
        }
        break;
    default:
        break;
    }
    // The hint goes with the first sign that the user is elsewhere.
    if (hinted_) {
        const QEvent::Type t = event->type();
        const bool relevant = t == QEvent::MouseMove || t == QEvent::NonClientAreaMouseMove ||
                              t == QEvent::KeyPress || t == QEvent::Leave || t == QEvent::WindowDeactivate ||
                              t == QEvent::ApplicationStateChange;
        // A key press or a move onto the window frame hides the hint outright. A plain move or a
        // leave hides it only when the cursor is off the hinted control; moves within the control
        // are left to its own mouse-move function, which may pick another cell.
        if (relevant && (QGuiApplication::applicationState() != Qt::ApplicationActive ||
                         t == QEvent::NonClientAreaMouseMove || t == QEvent::KeyPress ||
                         !QApplication::activeWindow() || CheckCtrlAtMousePos(hinted_)))
            HideHintWin();
    }
    return QLabel::eventFilter(watched, event);
}

// Later calls return the existing window and ignore their owner argument; a new window is made
// only after the old one is gone.
THintWin* CreateHintWin(QObject* owner)
{
    if (!g_hint)
        g_hint = new THintWin(owner);
    return g_hint;
}

THintWin* HintWin()
{
    return g_hint.data();
}

// Mind the sense: true means the mouse is elsewhere. The search starts from the active window, so
// a control in another window counts as not under the mouse, and so does a null control.
bool CheckCtrlAtMousePos(QWidget* control)
{
    QWidget* start = activeOrMain();
    if (!control || !start)
        return true;
    const QPoint local = start->mapFromGlobal(QCursor::pos());
    if (!start->rect().contains(local))
        return true;
    QWidget* found = start->childAt(local);
    // childAt gives null over the window's own background, where the window itself is the widget
    // under the mouse.
    if (!found)
        found = start;
    return !(found == control || control->isAncestorOf(found));
}

// Works in global coordinates. With the text starting at 900 and 200 wide, a screen ending at 1024
// hides 76 pixels and a container spanning 100 to 950 hides 150; the larger value, 150, is
// returned.
int ChkRightBound(QWidget* control, int x, int width)
{
    const int screenLeft = control->mapToGlobal(QPoint(x, 0)).x();
    const QRect screen = screenOf(control);
    const int overScreen = screenLeft + width - (screen.x() + screen.width());
    QWidget* container = nullptr;
    // Only a QScrollArea among the ancestors counts. An item view is another kind of scroll area,
    // so its viewport is not taken as the container here.
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
            container = scroll->viewport();
            break;
        }
    }
    if (!container)
        container = activeOrMain();
    int overContainer = overScreen;
    if (container) {
        const int origin = container->mapToGlobal(QPoint(0, 0)).x();
        overContainer = screenLeft + width - container->width() - origin;
    }
    const int excess = qMax(overScreen, overContainer);
    // The result stays below width: text that fits, or that lies wholly past the edge, gives 0. A
    // width of 0, which showGridCellHint passes to force a hint, therefore comes back from
    // ShowHintWin's subtraction unchanged.
    return excess < 0 || excess >= width ? 0 : excess;
}

// width is the room the text has in the control, while x and y place the hint's outer corner. A
// false result leaves any earlier hint standing, so the caller has to hide it.
bool ShowHintWin(QWidget* control, int x, int width, const QString& text, int y)
{
    THintWin* hint = g_hint.data();
    if (!hint || !control)
        return false;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || CheckCtrlAtMousePos(control))
        return false;
    const bool keyDown = hint->KeysDown() > 0 || QGuiApplication::mouseButtons() != Qt::NoButton;
    QWidget* window = control->window();
    // CheckCtrlAtMousePos falls back to the main form when no window is active, so the active
    // window needs this test of its own.
    if (window != QApplication::activeWindow())
        return false;
    width -= ChkRightBound(control, x, width);
    const QFontMetrics fm = control->fontMetrics();
    // A text 120 wide in a cell 130 wide with 40 hidden has 90 left, so it gets a hint; with
    // nothing hidden it fits and gets none.
    if (text.isEmpty() || width >= fm.horizontalAdvance(text) || keyDown)
        return false;

    QString shown = text.trimmed();
    // A doubled ampersand stands for one visible ampersand in captions, so "R&&D" is shown as
    // "R&D".
    shown.replace(QLatin1String("&&"), QLatin1String("&"));
    const QPoint position = control->mapToGlobal(QPoint(x, y));
    // Mouse moves keep coming while the cursor stays on one cell. The window is touched only when
    // text or place changed or it is hidden, which avoids needless redrawing.
    if (hint->text() != shown || position != hint->lastPosition_ || !hint->isVisible()) {
        hint->lastPosition_ = position;
        hint->setFont(control->font());
        hint->setText(shown);
        const QRect screen = screenOf(control);
        QSize size = hint->sizeHint();
        size.setWidth(qMin(size.width(), screen.width()));
        // A hint reaching into the last 4 pixels of the screen is refused. On a screen 1080 high,
        // a hint 20 high is shown at y 1056 but not at 1057. The text is already set by then,
        // which is why the caller's HideHintWin still finds something to clear.
        if (position.y() + size.height() > screen.y() + screen.height() - 4)
            return false;
        hint->resize(size);
        hint->move(position);
        // From here on eventFilter checks this control and takes the hint down when the mouse
        // leaves it.
        hint->hinted_ = control;
        hint->show();
        hint->raise();
        hint->update();
    }
    return true;
}

void HideHintWin()
{
    THintWin* hint = g_hint.data();
    // Empty text means nothing is showing, so the frequent calls from mouse moves end here.
    if (!hint || hint->text().isEmpty())
        return;
    hint->hide();
    hint->clear();
    // Repaints what the hint had covered, if the control still exists.
    if (QWidget* control = hint->hinted_.data())
        control->update();
    hint->hinted_ = nullptr;
}

void ListBoxMouseMove(QListWidget* list, const QPoint& pos)
{
    QListWidgetItem* item = list->itemAt(pos);
    if (item) {
        const QRect r = list->visualItemRect(item);
        // An item scrolled partly out on the left gets no hint, as the start of its text is not
        // visible to lay the hint on.
        if (r.left() >= 0) {
            const int width = qMin(r.right(), list->viewport()->rect().right()) - r.left();
            if (ShowHintWin(list->viewport(), r.left() - 1, width, item->text(), r.top() - 3))
                return;
        }
    }
    HideHintWin();
}

// The header decides the column from x for both rows and captions, since the two scroll sideways
// together. One function can thus serve the cells and the header above them.
void ColLViewMouseMove(QTreeView* list, const QPoint& pos)
{
    QAbstractItemModel* model = list ? list->model() : nullptr;
    if (!model) {
        HideHintWin();
        return;
    }
    QHeaderView* header = list->header();
    const QModelIndex at = list->indexAt(pos);
    const bool overHeader = !at.isValid() && pos.y() < 0 && !list->isHeaderHidden();
    // The left edge of the column shown first, negative once the list is scrolled sideways. A
    // mouse at or left of it is over no column.
    const int rowsLeft = header->sectionViewportPosition(header->logicalIndex(0));
    const int column = header->logicalIndexAt(pos.x());
    if ((!at.isValid() && !overHeader) || rowsLeft >= pos.x() || column < 0) {
        HideHintWin();
        return;
    }
    const int columnLeft = header->sectionViewportPosition(column);
    const int columnRight = columnLeft + header->sectionSize(column);
    bool shown = false;
    if (columnLeft >= 0 && !overHeader) {
        const QModelIndex cell = model->index(at.row(), column);
        const int margin = cellMargin(list);
        const int textLeft = columnLeft + margin;
        // The text is cut where the cell ends, or where the list's visible area does.
        const int width = qMin(columnRight - margin, list->viewport()->width()) - textLeft;
        const QRect r = list->visualRect(cell);
        // Centres a text line in the row and steps back by the hint's inset: a row 20 high with a
        // 14-pixel font gives 3 - 2 = 1 below the row's top.
        const int y = r.top() + (r.height() - list->fontMetrics().height()) / 2 - kHintInset;
        shown = ShowHintWin(list->viewport(), textLeft - kHintInset, width, cell.data(Qt::DisplayRole).toString(), y);
    } else if (columnLeft >= 0) {
        const int margin = list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int textLeft = columnLeft + margin;
        int width = qMin(columnRight - margin, header->viewport()->width()) - textLeft;
        // The sort arrow takes room from the caption, so a caption can be clipped in the sorted
        // column that would fit in another.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
            width -= list->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
        const int y = (header->height() - header->fontMetrics().height()) / 2 - kHintInset;
        shown = ShowHintWin(header->viewport(), textLeft - kHintInset, width,
                            model->headerData(column, Qt::Horizontal).toString(), y);
    }
    if (!shown)
        HideHintWin();
}

void LViewMouseMove(QAbstractItemView* list, const QPoint& pos)
{
    const QModelIndex at = list ? list->indexAt(pos) : QModelIndex();
    if (at.isValid()) {
        const QModelIndex caption = at.siblingAtColumn(0);
        const QRect r = list->visualRect(caption);
        // The hint is for column 0 whichever column the mouse is on, provided its cell starts
        // inside the view and left of the mouse.
        if (r.left() >= 0 && r.left() < pos.x()) {
            const int margin = cellMargin(list);
            const int width = qMin(r.left() + r.width() - margin, list->viewport()->width()) - (r.left() + margin);
            const int y = r.top() + (r.height() - list->fontMetrics().height()) / 2 - kHintInset;
            if (ShowHintWin(list->viewport(), r.left() + margin - kHintInset, width,
                            caption.data(Qt::DisplayRole).toString(), y))
                return;
        }
    }
    HideHintWin();
}

namespace {

// A grid cell's hint over its rectangle in the control's coordinates; row or column -1 is the
// header cell of the other one.
bool showGridCellHint(QTableView* grid, QWidget* control, int row, int column, const QRect& cell)
{
    // A text source sets this when its text differs from the cell's own. The width passed on is
    // then 0, so the fit test in ShowHintWin cannot turn the hint down for lack of clipping.
    bool changed = false;
    QString text;
    if (const auto* source = dynamic_cast<const HintTextSource*>(grid))
        text = source->HintText(row, column, changed);
    else if (row < 0)
        text = grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    else if (column < 0)
        text = grid->model()->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
    else
        text = grid->model()->index(row, column).data(Qt::DisplayRole).toString();
    return ShowHintWin(control, cell.left(), changed ? 0 : cell.width() - 2, text, cell.top());
}

}  // namespace

void StringGridMouseMove(QTableView* grid, const QPoint& pos)
{
    const QModelIndex index = grid->indexAt(pos);
    // The current cell with its editor open shows its text itself.
    const QWidget* focus = QApplication::focusWidget();
    const bool editing = index.isValid() && index == grid->currentIndex() && focus &&
                         grid->viewport()->isAncestorOf(focus);
    if (index.isValid() && !editing &&
        showGridCellHint(grid, grid->viewport(), index.row(), index.column(), grid->visualRect(index)))
        return;
    HideHintWin();
}

void StringGridHeaderMouseMove(QTableView* grid, QHeaderView* header, const QPoint& pos)
{
    const int section = header->logicalIndexAt(pos);
    if (section >= 0) {
        const int start = header->sectionViewportPosition(section);
        const int size = header->sectionSize(section);
        const QRect viewport = header->viewport()->rect();
        const bool across = header->orientation() == Qt::Horizontal;
        // The section gives the extent along the header and the viewport the extent across it: a
        // row section at 60, 20 high, in a header 40 wide gives (0, 60, 40, 20).
        const QRect cell = across ? QRect(start, 0, size, viewport.height()) : QRect(0, start, viewport.width(), size);
        if (showGridCellHint(grid, header->viewport(), across ? -1 : section, across ? section : -1, cell))
            return;
    }
    HideHintWin();
}

void LblMouseMove(QLabel* label, const QPoint&)
{
    // A wrapped label breaks its text into lines instead of cutting it, so it gets no hint. The
    // offsets of -2 make up for the hint's own inset.
    if (!label->wordWrap() && ShowHintWin(label, -2, label->contentsRect().width(), label->text(), -2))
        return;
    HideHintWin();
}

// Without a hint window the labels stay unmarked, so this has to come after CreateHintWin. Labels
// nested in panels are found too.
void AttachLabelHints(QWidget* form)
{
    if (!g_hint || !form)
        return;
    for (QLabel* label : form->findChildren<QLabel*>())
        AttachLabelHint(label);
}

void AttachLabelHint(QLabel* label)
{
    if (!g_hint || !label || label->property(kLabelHint).toBool())
        return;
    label->setProperty(kLabelHint, true);
    // Without tracking, a label receives mouse moves only while a button is held, which is just
    // when ShowHintWin refuses.
    label->setMouseTracking(true);
}

// The caller chooses the colours beforehand: the painter's brush fills the cell and its pen's
// colour draws the mark.
void DrawCheckMark(QPainter& painter, const QRect& rect, int value, bool narrowed)
{
    // Integer arithmetic throughout, as the mark was designed in whole pixels.
    const int left = rect.left();
    // One past the last pixel, as QRect::right() would be one less; the widths below are plain
    // differences because of this.
    const int right = rect.left() + rect.width();
    int top = rect.top();
    int bottom = rect.top() + rect.height();
    const int centreX = left + (right - left) / 2;
    if (narrowed) {
        top += 1;
        bottom -= 2;
    }
    painter.fillRect(QRect(left, top, right - left, bottom - top), painter.brush());
    if (value == 0)
        return;
    const int height = bottom - top;
    // Leaves 5 pixels above and below the mark. For a cell 20 high with its top at 0 and its
    // centre at x 50, h is 10 and w is 16, and the stroke runs from (42, 9) down to (48, 15) and
    // up to (58, 5).
    const int h = height - 10;
    const int w = 8 * h / 5;
    const int boxTop = top + height / 2 - h / 2;
    const QPoint p0(centreX - w / 2, boxTop + 2 * h / 5);
    const QPoint p1(p0.x() + 3 * h / 5, p0.y() + 3 * h / 5);
    const QPoint p3(p1.x() + (p1.y() - boxTop), boxTop);
    const QColor colour = painter.pen().color();
    painter.save();
    painter.setPen(QPen(colour, 2, Qt::SolidLine));
    const QPoint points[] = {p0, p1, p1, p3};
    painter.drawPolyline(points, 4);
    painter.setPen(QPen(colour, 1, Qt::SolidLine));
    // A short stroke down from the corner gives the mark its point.
    painter.drawLine(p1, p1 + QPoint(0, 2));
    painter.restore();
}

}  // namespace pravel
