#pragma once

// The parameter edit control: a single-line edit bound to one item of a TParameter. It shows
// the item's text, lets the installer change it within the parameter's limits, and writes it
// back only when the entry passes its checks: on leaving the editor, before arrow-key
// navigation, before a grid moves to another cell, and when a command checks the focused
// editor first. Lookup parameters show as a drop-down list, check-box parameters as a box.
//
// Every handler is a plain function object that screens may set, swap or clear at run time.

#include "params/FieldChecks.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QPainter;
class QVBoxLayout;

namespace pravel {

class TParameter;
class TParamGrid;

// The messages of the parameter editors. The first EditMessageCount are translated; the
// screens overwrite entry EditMessageCount (too short) and EditMessageCount + 2 (duplicate
// code) with texts of their own when an access-code or event-code editor is entered. Every "?"
// is a placeholder, filled from the left.
inline constexpr int EditMessageCount = 4;
extern std::array<QString, 7> EditMessages;
// The template with its "?" placeholders filled from the left by values; a "?" inside a value
// stays as it is.
QString FillPlaceholders(const QString& messageTemplate, const QStringList& values);

using TNotifyEvent = std::function<void(QObject* sender)>;
// May change the text (and, in BeforeUpdate, refuse it through SetUpdateRejected).
using TPEditTextEvent = std::function<void(QObject* sender, QString& text)>;
// A key as the navigation sees it: a Qt key code that the handler may set to 0 to swallow it.
using TKeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

class TParEdit : public QLineEdit, public PendingEntryCheck {
    Q_OBJECT
public:
    explicit TParEdit(QWidget* parent = nullptr);
    ~TParEdit() override;

    // --- stored properties ------------------------------------------------------------------
    TParameter* Parameter() const { return parameter_.data(); }
    void SetParameter(TParameter* parameter) { parameter_ = parameter; }
    // Item shown, from 1.
    int ParamIndex() const { return paramIndex_; }
    void SetParamIndex(int index) { paramIndex_ = index; }
    // Low 8 bits: the duplicate-code group; 256: compare with the stored values.
    int DifferIndex() const { return differIndex_; }
    void SetDifferIndex(int value) { differIndex_ = value; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool AutoGenerate() const { return autoGenerate_; }
    void SetAutoGenerate(bool value) { autoGenerate_ = value; }
    bool ArrowVisible() const { return arrowVisible_; }
    void SetArrowVisible(bool value) { arrowVisible_ = value; }
    bool TopLabel() const { return topLabel_; }
    void SetTopLabel(bool value) { topLabel_ = value; }
    // 0: no caption label. Where the editor sits in a layout, the label goes just before it.
    int LabelPosition() const { return labelPosition_; }
    void SetLabelPosition(int position);
    // A flat editor (Ctl3D false) moves to its neighbours with the arrow keys; a 3D one steps
    // through its list with Up and Down.
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value) { ctl3D_ = value; }
    // Characters that can be typed; 0 for no limit. Texts set by the program are never cut.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }

    // --- events ---------------------------------------------------------------------------
    void SetOnEnter(TNotifyEvent handler) { onEnter_ = std::move(handler); }
    void SetOnExit(TNotifyEvent handler) { onExit_ = std::move(handler); }
    void SetOnKeyPress(KeyPressHandler handler) { onKeyPress_ = std::move(handler); }
    void SetOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
    void SetOnSetText(TNotifyEvent handler) { onSetText_ = std::move(handler); }
    void SetBeforeSetText(TPEditTextEvent handler) { beforeSetText_ = std::move(handler); }
    void SetBeforeUpdate(TPEditTextEvent handler) { beforeUpdate_ = std::move(handler); }
    const TNotifyEvent& OnEnter() const { return onEnter_; }
    const TNotifyEvent& OnExit() const { return onExit_; }
    const KeyPressHandler& OnKeyPress() const { return onKeyPress_; }
    const TNotifyEvent& OnSetText() const { return onSetText_; }
    const TPEditTextEvent& BeforeSetText() const { return beforeSetText_; }
    const TPEditTextEvent& BeforeUpdate() const { return beforeUpdate_; }

    // A BeforeUpdate handler sets it to refuse the entry (after telling the user why).
    bool UpdateRejected() const { return updateRejected_; }
    void SetUpdateRejected(bool rejected) { updateRejected_ = rejected; }

    // --- operations -------------------------------------------------------------------------
    // Prepares the editor for its parameter: modes, limits, hint and labels. Run after the
    // editor is read from its resource and whenever its Parameter changed.
    virtual void Loaded();
    // Reads the item and shows it; runs BeforeSetText and OnSetText.
    void SetText();
    // Checks the pending entry and writes it when it was modified and passes. True when it is
    // refused (the user has been told why; nothing was written).
    bool ErrorCheck() override;
    // Puts the focus back on a refused entry.
    void ErrSFocus() override;
    // Writes the current text without any check.
    void UpdateParamValue();
    // Takes the current lookup line from the stored value.
    void UpdateListIndex();
    void UpdateHint();
    // A hint of the screen's own in place of the one the limits give.
    void SetHintText(const QString& hint)
    {
        hint_ = hint;
        showHint_ = true;
        setToolTip(hint);
    }
    // Shows or hides the editor together with its caption label.
    void SetVisible(bool visible);
    // Enables or disables the editor together with its caption label.
    void SetEnabled(bool enabled);
    // Leaving the editor: checks and writes, or keeps the focus on a refused entry.
    void DoExit();
    void DoEnter();

    // The drop-down list of a lookup editor.
    void ViewCombo();
    void CloseCombo();
    // Takes the list's chosen line (nothing without one).
    void ComboClick();
    QListWidget* ComboList() const;
    void ChangeCheckBox();
    void CutToClipbo();
    void PasteFromClipbo();

    // --- state ----------------------------------------------------------------------------
    bool LookupMode() const { return lookupMode_; }
    bool CheckBoxMode() const { return checkBoxMode_; }
    // The lookup line of the shown value (-1: none), or the check state.
    int CurrentIndex() const { return currentIndex_; }
    bool Modified() const { return isModified(); }
    void SetModified(bool modified) { setModified(modified); }
    QLabel* CaptionLabel() const;
    QLabel* TitleLabel() const;
    // The editors made for the parameter's other items (AutoGenerate).
    QList<TParEdit*> Generated() const;
    // The grid this editor serves as in-place editor, or nullptr.
    TParamGrid* Grid() const { return grid_.data(); }
    const QString& HintText() const { return hint_; }
    bool ShowHint() const { return showHint_; }
    // The arrow (or box) was drawn by the last paint; the clipped-text hint leaves it out.
    bool ArrowDrawn() const { return arrowDrawn_; }
    int ArrowWidth() const;
    // The area the text is drawn in.
    QRect TextArea() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TParamGrid;
    void setGrid(TParamGrid* grid) { grid_ = grid; }
    QObject* eventSender();
    // The character filter; false when the character is swallowed. A character may be
    // changed by OnKeyPress.
    bool keyPress(QChar& key);
    // Navigation and list keys; true when the key is used up.
    bool keyDown(int key, Qt::KeyboardModifiers shift);
    void stepList(int delta);
    void moveToNeighbour(int key);
    bool findDuplicate(const QString& entry, QString& shown);
    void showMessage(const QString& text);
    void applyModes();
    void createLabels();
    void generateSiblings();
    QVBoxLayout* blockLayout();
    void placeRowInBlock(TParEdit* editor, QLabel* caption);

    QPointer<TParameter> parameter_;
    int paramIndex_ = 1;
    int differIndex_ = 0;
    bool readOnly_ = false;
    bool autoGenerate_ = false;
    bool arrowVisible_ = true;
    bool topLabel_ = false;
    int labelPosition_ = 0;
    bool ctl3D_ = false;
    int maxLength_ = 0;

    TNotifyEvent onEnter_;
    TNotifyEvent onExit_;
    KeyPressHandler onKeyPress_;
    TNotifyEvent onDblClick_;
    TNotifyEvent onSetText_;
    TPEditTextEvent beforeSetText_;
    TPEditTextEvent beforeUpdate_;
    bool updateRejected_ = false;

    bool lookupMode_ = false;
    bool checkBoxMode_ = false;
    int currentIndex_ = -1;
    QString hint_;
    bool showHint_ = false;
    bool arrowDrawn_ = false;
    bool checking_ = false;
    bool exiting_ = false;

    QPointer<QLabel> captionLabel_;
    QPointer<QLabel> titleLabel_;
    QPointer<QListWidget> combo_;
    QPointer<TParamGrid> grid_;
    QPointer<QVBoxLayout> block_;
    QList<QPointer<TParEdit>> generated_;
};

// The clipped-text hint of a parameter edit: its whole text when it does not fit.
void ParEditMouseMove(TParEdit* edit, const QPoint& pos);

// The check mark of a check-box parameter's item (nothing for other parameters); without a
// parameter, value itself is drawn.
void DrawCheckMark(QPainter& painter, const QRect& rect, TParameter* parameter, int value);

}  // namespace pravel
