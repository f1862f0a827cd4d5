#pragma once

// A table of parameters: its data columns are the chain of parameters that starts at
// Parameter and follows NextColParam, its data rows the items of the first parameter. The
// header row shows the parameter names, the header column the row titles. All editing
// happens in one in-place parameter editor that the grid moves over the current cell and
// binds to that cell's parameter and item, so the editor's checks and write-back apply to
// every cell.
//
// Coordinates follow the old string grid: column 0 and row 0 are the fixed ones, data cells
// start at (1, 1).

#include "foundation/HintWin.h"
#include "params/ParEdit.h"
#include "platform/StringList.h"

#include <QList>
#include <QPointer>
#include <QTableWidget>

#include <functional>

class QAbstractButton;

namespace pravel {

// ACol is the column's position in the chain (0 for the first data column), ARow the item.
using TPGridBeforeSetTextEvent = std::function<void(QObject* sender, int ACol, int ARow, QString& text)>;
// Grid column and row of the cell whose hint is wanted; the handler may replace the text.
using TPGridOnGetHintTextEvent = std::function<void(QObject* sender, int ACol, int ARow, QString& text)>;
// Grid column and row of the cell to be selected; the handler may forbid it.
using TSelectCellEvent = std::function<void(QObject* sender, int ACol, int ARow, bool& canSelect)>;

class TParamGrid : public QTableWidget, public HintTextSource {
    Q_OBJECT
public:
    explicit TParamGrid(QWidget* parent = nullptr);
    ~TParamGrid() override;

    // --- stored properties ------------------------------------------------------------------
    TParameter* Parameter() const { return parameter_.data(); }
    void SetParameter(TParameter* parameter) { parameter_ = parameter; }
    // Titles of the fixed column, row by row from the corner.
    const StringList& FixedColText() const { return fixedColText_; }
    void SetFixedColText(const StringList& lines) { fixedColText_ = lines; }
    // One line per data column; "1" makes that column read-only. Only a list with exactly one
    // line per data column counts.
    const StringList& ReadOnlyCol() const { return readOnlyCol_; }
    void SetReadOnlyCol(const StringList& lines) { readOnlyCol_ = lines; }
    // Filled by its screen's own handlers; the general refresh skips it.
    bool Dependent() const { return dependent_; }
    void SetDependent(bool value) { dependent_ = value; }
    bool AllowRowSel() const { return allowRowSel_; }
    void SetAllowRowSel(bool value) { allowRowSel_ = value; }
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width) { defaultColWidth_ = width; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height) { defaultRowHeight_ = height; }
    // Designed widths of the columns from column 0; the grid spreads them over its width.
    void SetColWidths(const QList<int>& widths) { designWidths_ = widths; }
    const QList<int>& ColWidths() const { return designWidths_; }
    // With FitTitles no column is narrower than its title (the fixed column than its corner and
    // row titles); the grid then asks for the width they need.
    bool FitTitles() const { return fitTitles_; }
    void SetFitTitles(bool value) { fitTitles_ = value; }
    // Designed height; the rows area it leaves is what the grid shows before it scrolls.
    void SetDesignHeight(int height) { designHeight_ = height; }
    int RowsAreaHeight() const { return rowsArea_; }
    void SetRowsAreaHeight(int height) { rowsArea_ = height; }

    // --- events ---------------------------------------------------------------------------
    // Also handed to the in-place editor, which raises them with the grid as sender.
    void SetOnSetText(TNotifyEvent handler);
    void SetBeforeUpdate(TPEditTextEvent handler);
    void SetOnSetAllText(TNotifyEvent handler) { onSetAllText_ = std::move(handler); }
    void SetBeforeSetText(TPGridBeforeSetTextEvent handler) { beforeSetText_ = std::move(handler); }
    void SetOnGetHintText(TPGridOnGetHintTextEvent handler) { onGetHintText_ = std::move(handler); }
    void SetOnSelectCell(TSelectCellEvent handler) { onSelectCell_ = std::move(handler); }
    void SetOnKeyDown(TKeyDownEvent handler) { onKeyDown_ = std::move(handler); }
    void SetOnKeyPress(KeyPressHandler handler) { onKeyPress_ = std::move(handler); }
    void SetOnEnter(TNotifyEvent handler) { onEnter_ = std::move(handler); }
    void SetOnExit(TNotifyEvent handler) { onExit_ = std::move(handler); }
    void SetOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
    const TNotifyEvent& OnSetText() const { return onSetText_; }
    const TPEditTextEvent& BeforeUpdate() const { return beforeUpdate_; }
    const TPGridBeforeSetTextEvent& BeforeSetText() const { return beforeSetText_; }
    const TKeyDownEvent& OnKeyDown() const { return onKeyDown_; }
    const KeyPressHandler& OnKeyPress() const { return onKeyPress_; }

    // --- run-time members ---------------------------------------------------------------------
    TParEdit* PEditor() const { return editor_; }
    // The column parameters in chain order; index 0 is grid column 1.
    const QList<TParameter*>& ColParams() const { return colParams_; }
    // Set while the grid selects a cell or searches for an enabled one; the editor and the
    // screens' handlers do nothing more meanwhile.
    bool Busy() const { return busy_; }
    // Set while SetText reads every cell; the editor's set-text events then belong to the fill,
    // not to an entry.
    bool Filling() const { return filling_; }
    // Puts another parameter over the bits of a column (from 1) until the chain is read again by
    // Loaded; the column keeps its heading.
    void SetColParam(int col, TParameter* p);

    int ColCount() const { return columnCount() + 1; }
    int RowCount() const { return rowCount() + 1; }
    int Col() const;
    int Row() const;
    // Moves the current cell as a click would (the move may be refused).
    void SetCol(int col);
    void SetRow(int row);
    // Texts of the cells, fixed ones included; they never touch the parameters.
    QString GetEditText(int col, int row) const;
    void SetEditText(int col, int row, const QString& text);
    bool CellEnabled(int col, int row) const;
    bool RowSelected(int row) const;
    bool IsReadOnlyCol(int col) const;
    // Tab moves into the grid only while its editor is hidden.
    void SetTabStop(bool tabStop);

    // --- operations -------------------------------------------------------------------------
    // Builds the columns from the chain and the rows from the items. Run after the grid is
    // read from its resource.
    virtual void Loaded();
    // Fills every cell from the parameters.
    void SetText();
    // Re-reads the read-only columns only.
    void UpdateROnly();
    // Fits the height, the scroll bars and the column widths to the grid's area; with
    // fitHeight every row is shown.
    void AdjCellArea(bool fitHeight);
    void ShowPEditor(bool focus);
    void CellSetEnabled(int ACol, int ARow, bool Enabled, bool Repaint);
    void ToggleRowSel();
    void UnSelAll();
    // Whether the current cell may move to (ACol, ARow); binds the editor to it when it may.
    bool SelectCell(int ACol, int ARow);
    // The grid's own key handling: moves the current cell, skipping disabled cells.
    void KeyDown(int key, Qt::KeyboardModifiers shift);

    QString HintText(int row, int column, bool& changed) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void moveTo(int col, int row);
    bool standardSelect(int col, int row);
    QRect cellRect(int col, int row) const;
    bool cellVisible(int col, int row) const;
    void topLeftChanged();
    bool within(const QWidget* widget) const;
    void setupArrays();
    void fitColumns();
    int contentHeight() const;
    int rowHeight() const;
    void setCornerText(const QString& text);

    QPointer<TParameter> parameter_;
    StringList fixedColText_;
    StringList readOnlyCol_;
    bool dependent_ = false;
    bool allowRowSel_ = false;
    int defaultColWidth_ = 30;
    int defaultRowHeight_ = 19;
    QList<int> designWidths_;
    int designHeight_ = 120;
    int rowsArea_ = -1;
    bool fitHeight_ = false;
    bool fitting_ = false;
    bool fitTitles_ = false;
    bool titlesPending_ = false;
    void titlesChanged();
    // The widths the columns' titles need (all 0 without FitTitles).
    QList<int> titleWidths() const;

    TNotifyEvent onSetText_;
    TPEditTextEvent beforeUpdate_;
    TNotifyEvent onSetAllText_;
    TPGridBeforeSetTextEvent beforeSetText_;
    TPGridOnGetHintTextEvent onGetHintText_;
    TSelectCellEvent onSelectCell_;
    TKeyDownEvent onKeyDown_;
    KeyPressHandler onKeyPress_;
    TNotifyEvent onEnter_;
    TNotifyEvent onExit_;
    TNotifyEvent onDblClick_;

    TParEdit* editor_;
    QList<TParameter*> colParams_;
    bool filling_ = false;
    bool busy_ = false;
    bool keyboardMove_ = false;
    bool settingCurrent_ = false;
    // One entry per column: empty while every cell of the column is enabled.
    QList<QList<bool>> enabled_;
    QList<bool> rowMarks_;
    bool focusWithin_ = false;
    QMetaObject::Connection focusWatch_;
    QString cornerText_;
    QPointer<QAbstractButton> corner_;
};

// Registers TParEdit and TParamGrid with the form loader and the grids' refit with the
// screen scaling. Runs once; registering the parameter components calls it.
void RegisterEditorComponents();

}  // namespace pravel
