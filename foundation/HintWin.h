#pragma once

// The one clipped-text hint window: when the mouse rests on a list item, a grid cell, an edit or
// a label whose text does not fit its visible width, a hint with the whole text is laid exactly
// over the clipped text. It shows on the mouse move itself and goes as soon as the mouse leaves
// the item, a key or button is held, or the item's window is not the active one.

#include <QLabel>
#include <QPointer>
#include <QSet>

class QAbstractItemView;
class QHeaderView;
class QListWidget;
class QPainter;
class QTableView;
class QTreeView;

namespace pravel {

// The left text margin of grid cells.
extern int CellTextMargin;

class THintWin : public QLabel {
    Q_OBJECT
public:
    explicit THintWin(QObject* owner);
    ~THintWin() override;

    // The control whose text is shown; none while hidden.
    QWidget* HintedControl() const { return hinted_.data(); }
    // Key presses held down right now (held keys suppress hints).
    int KeysDown() const { return int(keysDown_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend bool ShowHintWin(QWidget*, int, int, const QString&, int);
    friend void HideHintWin();
    QPointer<QWidget> hinted_;
    QPoint lastPosition_;
    // By key code: a key event passed on from a control to its parents is one key.
    QSet<int> keysDown_;
};

// Creates the hint window (once; the customer data module does it at start-up) and returns it.
THintWin* CreateHintWin(QObject* owner);
THintWin* HintWin();

// Grids that compute their hint text themselves (the parameter grid) implement this; a changed
// text is shown even when the cell's own text would fit. Row or column -1 is a header cell.
class HintTextSource {
public:
    virtual ~HintTextSource() = default;
    virtual QString HintText(int row, int column, bool& changed) const = 0;
};

// x and y in the control's client coordinates. True when the hint is (still) shown.
bool ShowHintWin(QWidget* control, int x, int width, const QString& text, int y);
void HideHintWin();
// True when the mouse is NOT over the control.
bool CheckCtrlAtMousePos(QWidget* control);
// The part of width hidden past the screen's or the container's right edge, or 0.
int ChkRightBound(QWidget* control, int x, int width);

void ListBoxMouseMove(QListWidget* list, const QPoint& pos);
// Report-style lists: the cell under the mouse, or the column caption when y lies above the
// rows (below zero in the list's viewport coordinates, where its header is).
void ColLViewMouseMove(QTreeView* list, const QPoint& pos);
// Lists that hint their rows' captions only.
void LViewMouseMove(QAbstractItemView* list, const QPoint& pos);
void StringGridMouseMove(QTableView* grid, const QPoint& pos);
// The same for the grid's fixed row or column: the section of the header under pos (in the
// header viewport's coordinates). A hint-text source gets row -1 for the fixed row and column
// -1 for the fixed column.
void StringGridHeaderMouseMove(QTableView* grid, QHeaderView* header, const QPoint& pos);
void LblMouseMove(QLabel* label, const QPoint& pos);
// Gives every label of the form the clipped-text hint.
void AttachLabelHints(QWidget* form);
// The same for one label (labels made after the form was set up); nothing without a hint window.
void AttachLabelHint(QLabel* label);

// The check mark of check-box cells: nothing for 0, the mark for any other value.
void DrawCheckMark(QPainter& painter, const QRect& rect, int value, bool narrowed = false);

}  // namespace pravel
