/*
 * Runs an input field bound to one item of a parameter: Loaded derives the modes, labels and
 * sibling editors from the parameter, SetText reads the item from its data block, and ErrorCheck
 * validates the entry and writes it back. Loaded has to run before SetText, because the modes
 * decide whether the value is shown as text, list name or check mark. Typed, composed and pasted
 * characters pass keyPress, while leaving by focus, Tab or a move to a neighbour goes through
 * ErrorCheck. List and check-box editors carry their value in currentIndex_, and the modified flag
 * decides whether ErrorCheck stores anything. Inside a grid the editor reports events in the
 * grid's name and hides itself when it is left.
 */
#include "params/ParEdit.h"

#include "foundation/HintWin.h"
#include "foundation/Messages.h"
#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"
#include "platform/IntParse.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace pravel {

// The position of a template is its meaning to the callers: 0 takes the refused character and the
// range, 1 the refused entry, 2 the value and its two limits. Reordering them changes which
// message appears. The quoted question marks are placeholders as well.
std::array<QString, 7> EditMessages = {
    QStringLiteral("'?' is not a valid character. The allowed range is ?."),
    QStringLiteral("'?' is not a valid entry."),
    QStringLiteral("'?' is not a valid value! Enter a value from ? to ?."),
    QStringLiteral("No."),
    QStringLiteral("Only 2 digit Event Codes are acceptable."),
    QStringLiteral("Only 4 digit Access Codes/Account Numbers are acceptable."),
    QStringLiteral("Code \"?\" already exists. Enter a different code."),
};

// Only the template is scanned, so a question mark inside an inserted value is not replaced again:
// the values "?" and "[0-9]" turn template 0 into "'?' is not a valid character. The allowed range
// is [0-9]." Question marks left over when the values run out stay in the text, and surplus values
// are ignored.
QString FillPlaceholders(const QString& messageTemplate, const QStringList& values)
{
    QString out;
    out.reserve(messageTemplate.size() + 16);
    qsizetype next = 0;
    for (QChar c : messageTemplate) {
        if (c == QLatin1Char('?') && next < values.size())
            out += values[next++];
        else
            out += c;
    }
    return out;
}

namespace {

// Lines of the drop-down list before it scrolls.
constexpr int kListRows = 7;

// Codes 0 to 31 and 127 count as control characters; 128 to 159 do not.
bool isControl(QChar c)
{
    return c.unicode() < 32 || c.unicode() == 127;
}

// True when a text of the parameter can hold the character: texts reach the panel through the
// text code page, which would store a character it has no byte for as "?".
bool codePageHolds(const TParameter* p, QChar c)
{
    // Parameters that are no text, or hold a single character, are exempt from the test, and ASCII
    // passes without a conversion.
    if (p->DataType() != dtString || p->MaxLength() <= 1 || c.unicode() < 128)
        return true;
    // A result of "?" can only mean a missing character here, since a real question mark has code
    // 63 and was accepted above.
    return FromUnicode(QString(c), ParamCodePage()) != "?";
}

// The message for the first character of an entry that typing it would not have let through
// (outside the parameter's range, or not in the text code page); empty when every one passes.
// Texts set by the program and dropped text reach the commit without the key filter.
QString refusedCharacter(const TParameter* p, const QString& entry)
{
    for (QChar c : entry) {
        // Only the first range entry is consulted, and an empty range allows every character. As
        // this test comes first, a control character outside the range is reported with the range,
        // not as an invalid entry.
        if (!p->Range().IsEmpty() && !RangeTextAllows(c, p->Range()[0]))
            return FillPlaceholders(EditMessages[0], {QString(c), p->Range()[0]});
        if (isControl(c) || !codePageHolds(p, c))
            return FillPlaceholders(EditMessages[1], {QString(c)});
    }
    return QString();
}

// A decimal number with an optional sign; false for anything else and on overflow.
bool parseDecimal(const QString& text, qint64& value)
{
    // The value is left untouched on failure, so callers may read it only after true was returned.
    QStringView t(text);
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        t = t.mid(1);
    }
    // A sign alone, like an empty text, is no number.
    if (t.isEmpty())
        return false;
    qint64 v = 0;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
        // Testing after each digit keeps the 64-bit sum from overflowing, however long the text
        // is: v is at most 2147483647 before the next digit is added. The limit applies before the
        // sign, so -2147483647 is accepted and -2147483648 is not.
        if (v > std::numeric_limits<int>::max())
            return false;
    }
    value = negative ? -v : v;
    return true;
}

// The layout inside host's layout tree that holds widget directly.
QLayout* layoutHolding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    // indexOf finds direct items only, so the layout returned is the one whose item can be taken
    // out and replaced.
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i) {
        // Items that hold a widget or a spacer have no inner layout and are passed over.
        if (QLayout* inner = layout->itemAt(i)->layout()) {
            if (QLayout* found = layoutHolding(inner, widget))
                return found;
        }
    }
    return nullptr;
}

// Puts replacement where widget sits in owner; false when owner is of a kind we cannot edit.
bool replaceWithLayout(QLayout* owner, QWidget* widget, QLayout* replacement)
{
    // On false nothing was changed and the replacement still belongs to the caller, which has to
    // delete it.
    const int index = owner->indexOf(widget);
    if (index < 0)
        return false;
    if (auto* box = qobject_cast<QBoxLayout*>(owner)) {
        // The stretch goes with the item, so it is read before the item is taken out.
        const int stretch = box->stretch(index);
        // takeAt hands over the layout item, which must be deleted here; the widget it wrapped
        // lives on as a child of its parent.
        delete box->takeAt(index);
        box->insertLayout(index, replacement, stretch);
        return true;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(owner)) {
        int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
        // The cell and its spans are known to the grid only while the item is still in it.
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        delete grid->takeAt(index);
        grid->addLayout(replacement, row, column, rowSpan, columnSpan);
        return true;
    }
    if (auto* form = qobject_cast<QFormLayout*>(owner)) {
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::FieldRole;
        // Row and role must be asked for before the item is removed; the replacement then takes
        // the same side of the form row.
        form->getWidgetPosition(widget, &row, &role);
        delete form->takeAt(index);
        form->setLayout(row, role, replacement);
        return true;
    }
    return false;
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

TParEdit::TParEdit(QWidget* parent) : QLineEdit(parent)
{
    // Everything typed, pasted or dropped passes the character filter: no drops, no context
    // menu with its unfiltered paste.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Without tracking, mouse moves arrive only while a button is held, and mouseMoveEvent could
    // not show the hint window for a cut-off text.
    setMouseTracking(true);
}

TParEdit::~TParEdit() = default;

void TParEdit::SetReadOnly(bool readOnly)
{
    // readOnly_ is the editor's own flag. QLineEdit's read-only state cannot stand in for it,
    // because applyModes sets that for list editors as well, whose value can still change.
    readOnly_ = readOnly;
    applyModes();
}

void TParEdit::SetLabelPosition(int position)
{
    labelPosition_ = position;
    // A label outside a layout keeps its old relation to the editor.
    if (captionLabel_ && !block_ && parentWidget() && !parentWidget()->layout())
        captionLabel_->move(x() - position, captionLabel_->y());
}

QLabel* TParEdit::CaptionLabel() const
{
    return captionLabel_.data();
}

QLabel* TParEdit::TitleLabel() const
{
    return titleLabel_.data();
}

QList<TParEdit*> TParEdit::Generated() const
{
    // The siblings are children of the parent widget and may be destroyed with it, so the list
    // holds guarded pointers and the dead ones are skipped.
    QList<TParEdit*> out;
    for (const QPointer<TParEdit>& e : generated_) {
        if (e)
            out.append(e.data());
    }
    return out;
}

QObject* TParEdit::eventSender()
{
    // Handlers of an editor that works for a grid receive the grid as sender, so they must not
    // assume that the object is a TParEdit.
    return grid_ ? static_cast<QObject*>(grid_.data()) : static_cast<QObject*>(this);
}

void TParEdit::showMessage(const QString& text)
{
    MessageBoxCentered(text, MB_ICONINFORMATION);
}

// Lookup editors show a name, never a caret; read-only ones cannot be focused at all.
void TParEdit::applyModes()
{
    // A list editor is read-only for QLineEdit, which keeps typing out, while stepList, ComboClick
    // and ChangeCheckBox still set its value from code.
    QLineEdit::setReadOnly(readOnly_ || lookupMode_);
    // An editor in a grid takes focus by click or from code but is no tab stop of its own; DoExit
    // gives the tab stop back to the grid.
    if (readOnly_)
        setFocusPolicy(Qt::NoFocus);
    else
        setFocusPolicy(grid_ ? Qt::ClickFocus : Qt::StrongFocus);
    if (lookupMode_)
        setCursor(Qt::ArrowCursor);
    else
        unsetCursor();
    update();
}

// --- loading ----------------------------------------------------------------------------------

void TParEdit::Loaded()
{
    TParameter* p = parameter_.data();
    // Both modes must be settled before generateSiblings copies them and applyModes turns them
    // into read-only state, focus policy and cursor. A parameter with a non-empty look-up list
    // makes a list editor, whatever its data type.
    lookupMode_ = p && p->GetLookUpList().Count() > 0;
    checkBoxMode_ = p && p->DataType() == dtCheckBox;

    createLabels();
    hint_.clear();
    showHint_ = false;
    setToolTip(QString());
    if (p) {
        // The length, the read-only flag and the hint are set before the siblings are made,
        // because generateSiblings copies them from this editor.
        maxLength_ = p->MaxLength();
        // This comes before UpdateHint, which gives a read-only editor no hint.
        if (p->DataInfo() && p->DataInfo()->ReadOnly())
            readOnly_ = true;
        UpdateHint();
        if (captionLabel_)
            captionLabel_->setText(p->ParamName());
        // With several items the caption has to tell them apart. For a parameter "Code" with three
        // items the captions read "Code 1" to "Code 3", or just 1 to 3 under a title that already
        // shows the name.
        if (p->ItemCount() > 1) {
            if (captionLabel_)
                captionLabel_->setText(QString::number(paramIndex_));
            if (autoGenerate_) {
                if (captionLabel_ && !titleLabel_)
                    captionLabel_->setText(p->ParamName() + QLatin1String(" 1"));
                generateSiblings();
            }
        }
    }
    // An open list would still show the names of the parameter bound before; ViewCombo builds a
    // new one from the current parameter.
    CloseCombo();
    applyModes();
}

void TParEdit::createLabels()
{
    TParameter* p = parameter_.data();
    QWidget* host = parentWidget();
    if (!host)
        return;
    // Position 0 means no caption. A label that exists is kept, so loading again makes no second
    // one.
    if (labelPosition_ != 0 && !captionLabel_) {
        auto* label = new QLabel(host);
        label->setObjectName(objectName() + QLatin1String("Label"));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setBuddy(this);
        // The filter is what lets a click on the caption toggle a check box or focus the editor,
        // see eventFilter.
        label->installEventFilter(this);
        // WA_ForceDisabled tells that the editor itself was disabled, not merely its parent, whose
        // state the label inherits anyway.
        label->setEnabled(!testAttribute(Qt::WA_ForceDisabled));
        AttachLabelHint(label);
        captionLabel_ = label;
        if (!host->layout()) {
            label->setGeometry(labelPosition_, y() + (ctl3D_ ? 2 : 3), qMax(0, x() - labelPosition_ - 1), height());
            // A child added to a parent that is already on screen stays hidden until it is shown.
            // isHidden is asked because isVisible would also be false while the parent is simply
            // not shown yet.
            label->setVisible(!isHidden());
        }
    }
    if (topLabel_ && p && !titleLabel_) {
        auto* label = new QLabel(p->ParamName(), host);
        label->setObjectName(objectName() + QLatin1String("Title"));
        label->setAlignment(Qt::AlignCenter);
        AttachLabelHint(label);
        titleLabel_ = label;
        if (!host->layout()) {
            label->setGeometry(x() + 1, y() - height() + 3, qMax(0, width() - 3), height());
            label->setVisible(!isHidden());
        }
    }
    // Once block_ exists the labels have their place, and inserting them again on a second load
    // would disturb the rows.
    if (host->layout() && (captionLabel_ || titleLabel_) && !block_) {
        if (QVBoxLayout* block = blockLayout()) {
            if (titleLabel_)
                block->insertWidget(0, titleLabel_, 0, Qt::AlignHCenter);
            if (captionLabel_) {
                // The row holding the editor gets the caption in front of it.
                for (int i = 0; i < block->count(); ++i) {
                    // The title sits in the block as a plain widget, so its item has no layout and
                    // the cast gives null.
                    auto* row = qobject_cast<QHBoxLayout*>(block->itemAt(i)->layout());
                    if (row && row->indexOf(this) >= 0) {
                        row->insertWidget(0, captionLabel_);
                        break;
                    }
                }
            }
            if (titleLabel_)
                titleLabel_->setVisible(!isHidden());
            if (captionLabel_)
                captionLabel_->setVisible(!isHidden());
        }
    }
}

// The editor's place in its parent's layout becomes a small column: the title, then one row
// per item, each with its caption in front of the editor. Layouts never re-parent widgets, so
// the editor stays a child of its parent (neighbours and duplicates are found there).
QVBoxLayout* TParEdit::blockLayout()
{
    // The block is built once, on first need, by createLabels or by the first generated row, and
    // every later row is appended to it.
    if (block_)
        return block_;
    QWidget* host = parentWidget();
    QLayout* owner = host ? layoutHolding(host->layout(), this) : nullptr;
    if (!owner)
        return nullptr;
    auto* block = new QVBoxLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The row is not yet part of the block at this point, so on failure both have to be deleted
    // separately.
    if (!replaceWithLayout(owner, this, block)) {
        delete row;
        delete block;
        return nullptr;
    }
    // The editor goes into its row only after replaceWithLayout took it out of the old layout,
    // since a widget may sit in one layout only.
    row->addWidget(this, 1);
    block->addLayout(row);
    block_ = block;
    return block;
}

void TParEdit::placeRowInBlock(TParEdit* editor, QLabel* caption)
{
    // Without a block, as when the parent's layout is of a kind replaceWithLayout cannot edit, the
    // new editor gets no row.
    QVBoxLayout* block = blockLayout();
    if (!block)
        return;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    if (caption)
        row->addWidget(caption);
    row->addWidget(editor, 1);
    block->addLayout(row);
}

void TParEdit::generateSiblings()
{
    TParameter* p = parameter_.data();
    QWidget* host = parentWidget();
    if (!p || !host)
        return;
    // Loading again re-binds the editors made before instead of making new ones.
    generated_.removeAll(nullptr);
    QWidget* previous = this;
    // This editor shows item 1, so the loop starts with item 2. For three items r runs over 1 and
    // 2, the siblings sit at positions 0 and 1 of generated_, and their item numbers and name
    // endings are 2 and 3.
    for (int r = 1; r < p->ItemCount(); ++r) {
        TParEdit* sibling = r - 1 < generated_.size() ? generated_[r - 1].data() : nullptr;
        const bool made = !sibling;
        if (made) {
            sibling = new TParEdit(host);
            sibling->setObjectName(objectName() + QString::number(r + 1));
            generated_.append(sibling);
        }
        // SetText needs this flag to number the sibling's caption. For the same reason Loaded must
        // not be called on a sibling: it would generate siblings of its own, which is why the
        // settings are copied one by one here.
        sibling->autoGenerate_ = true;
        sibling->arrowVisible_ = arrowVisible_;
        sibling->maxLength_ = maxLength_;
        sibling->readOnly_ = readOnly_;
        sibling->hint_ = hint_;
        sibling->showHint_ = showHint_;
        sibling->setToolTip(toolTip());
        sibling->lookupMode_ = lookupMode_;
        sibling->checkBoxMode_ = p->DataType() == dtCheckBox;
        sibling->ctl3D_ = ctl3D_;
        sibling->setMinimumWidth(minimumWidth());
        sibling->parameter_ = p;
        sibling->paramIndex_ = r + 1;
        if (onKeyPress_)
            sibling->onKeyPress_ = onKeyPress_;
        sibling->applyModes();
        if (!ctl3D_)
            sibling->setFocusPolicy(readOnly_ ? Qt::NoFocus : Qt::ClickFocus);  // no tab stop
        const QString caption = topLabel_ ? QString::number(r + 1)
                                          : p->ParamName() + QLatin1Char(' ') + QString::number(r + 1);
        if (made) {
            QLabel* label = nullptr;
            if (labelPosition_ != 0) {
                label = new QLabel(caption, host);
                label->setObjectName(sibling->objectName() + QLatin1String("Label"));
                label->setBuddy(sibling);
                label->installEventFilter(sibling);
                AttachLabelHint(label);
                sibling->captionLabel_ = label;
            }
            if (host->layout()) {
                placeRowInBlock(sibling, label);
            } else {
                // Framed editors stand 21 pixels apart, while flat ones share a border line: with
                // y 100 and height 20 the next tops are 119 and 138.
                const int top = ctl3D_ ? y() + r * 21 : y() + (height() - 1) * r;
                sibling->setGeometry(x(), top, width(), height());
                if (label)
                    label->setGeometry(labelPosition_, top + 3, qMax(0, x() - labelPosition_ - 1), height());
            }
            sibling->setVisible(!isHidden());
            if (label)
                label->setVisible(!isHidden());
        } else if (sibling->captionLabel_) {
            sibling->captionLabel_->setText(caption);
        }
        // Chaining each editor to the one before keeps the Tab order equal to the item order,
        // whatever order the widgets were created in.
        QWidget::setTabOrder(previous, sibling);
        previous = sibling;
    }
}

// --- showing and checking -------------------------------------------------------------------

void TParEdit::SetText()
{
    // Clearing first leaves the field blank when there is no parameter or its block has no data
    // yet.
    setText(QString());
    CloseCombo();
    TParameter* p = parameter_.data();
    if (p) {
        if (topLabel_ && titleLabel_)
            titleLabel_->setText(p->ParamName());
        if (captionLabel_ && !titleLabel_ && (p->ItemCount() == 1 || (autoGenerate_ && ctl3D_))) {
            QString caption = p->ParamName();
            if (p->ItemCount() != 1)
                caption += QLatin1Char(' ') + QString::number(paramIndex_);
            captionLabel_->setText(caption);
        }
        TDataInfo* block = p->DataInfo();
        // Without data there is nothing to show or edit. The early return also means that neither
        // the handlers nor the grid are told.
        if (!block || !block->HasBuffer()) {
            SetEnabled(false);
            return;
        }
        QString text;
        // Reading leaves the list index in the parameter, which all editors of its items share, so
        // the index must be fetched before another read replaces it.
        p->UpdValues(text, paramIndex_, 'R');
        currentIndex_ = p->LookUpIndex();
        // The state of a check box lives in currentIndex_ alone and its text stays empty;
        // paintEvent draws the mark from the index.
        if (!checkBoxMode_)
            setText(text);
        // What is shown now equals what is stored, so leaving the editor without a change writes
        // nothing.
        setModified(false);
        // The handler can alter the text for display, which is why it is set a second time. The
        // editor's own handler takes precedence, and the grid's is asked only when there is none.
        if (beforeSetText_) {
            beforeSetText_(this, text);
            if (!checkBoxMode_)
                setText(text);
        } else if (grid_ && grid_->BeforeSetText()) {
            const qsizetype column = grid_->ColParams().indexOf(p);
            // This is the position in ColParams, counted from 0, whereas the grid's Col() is one
            // higher because the parameter columns start at 1.
            if (column >= 0) {
                grid_->BeforeSetText()(grid_, int(column), paramIndex_, text);
                if (!checkBoxMode_)
                    setText(text);
            }
        }
    }
    if (onSetText_)
        onSetText_(eventSender());
    // The grid's copy of the cell text is updated only when its current cell is this very item and
    // the grid is not busy. Column 0 has no parameter, hence the check for 1 before the list is
    // indexed.
    if (grid_ && !grid_->Busy() && grid_->Row() == paramIndex_ && grid_->Col() >= 1 &&
        grid_->Col() - 1 < grid_->ColParams().size() && grid_->ColParams()[grid_->Col() - 1] == p)
        grid_->SetEditText(grid_->Col(), grid_->Row(), text());
    update();
}

void TParEdit::UpdateHint()
{
    TParameter* p = parameter_.data();
    if (readOnly_ || !p)
        return;
    if (p->DataType() == dtInteger) {
        // An integer parameter from 0 to 99 gets the tool tip "Value Range: [0 - 99]".
        hint_ = QStringLiteral("Value Range: [%1 - %2]").arg(p->MinValue()).arg(p->MaxValue());
        showHint_ = true;
    } else if (!p->Range().IsEmpty()) {
        hint_ = QStringLiteral("Character Range: ") + p->Range()[0];
    }
    setToolTip(showHint_ ? hint_ : QString());
}

void TParEdit::UpdateParamValue()
{
    TParameter* p = parameter_.data();
    if (!p)
        return;
    // This stores the entry as it stands, without the tests of ErrorCheck. The index is handed
    // over before the write, because the parameter takes a list value from there and not from the
    // editor.
    p->SetLookUpIndex(currentIndex_);
    QString t = text();
    p->UpdValues(t, paramIndex_, 'W');
}

void TParEdit::UpdateListIndex()
{
    TParameter* p = parameter_.data();
    // Only currentIndex_ is refreshed here: the shown text and the modified flag stay as they are,
    // unlike with SetText.
    if (!p || !p->DataInfo() || !p->DataInfo()->HasBuffer())
        return;
    QString scratch;
    p->UpdValues(scratch, paramIndex_, 'R');
    currentIndex_ = p->LookUpIndex();
}

bool TParEdit::findDuplicate(const QString& entry, QString& shown)
{
    // differIndex_ packs two things: the low byte is the comparison group, and bit 256 asks for
    // the stored values instead of the shown ones. So 357, which is 256 + 101, compares group 101
    // with what the data block holds.
    const int group = differIndex_ & 0xFF;
    const bool stored = (differIndex_ & 256) != 0;
    if (TParamGrid* g = grid_.data()) {
        const int col = g->Col();
        TParameter* colParam = col >= 1 && col - 1 < g->ColParams().size() ? g->ColParams()[col - 1] : nullptr;
        // An event code of 0 is "no code": it never conflicts.
        const bool zeroCode = group == 101 && StrToIntDef(entry, -1) == 0;
        for (int i = 1; i < g->RowCount(); ++i) {
            // The row being edited still holds the entry itself and would always match.
            if (i == g->Row())
                continue;
            QString other;
            if (stored) {
                if (colParam)
                    colParam->UpdValues(other, i, 'R');
            } else {
                other = g->GetEditText(col, i);
            }
            switch (group) {
            case 101:
                if (other.isEmpty() || zeroCode)
                    continue;
                // Both texts are cut to the length of the other, so a conflict means that one
                // begins with the other: the entry "12" collides with "123" and with "1", but not
                // with "13".
                if (QStringView(other).left(entry.size()) == QStringView(entry).left(other.size())) {
                    shown = other;
                    return true;
                }
                break;
            case 102:
            case 103: {
                if (other.isEmpty())
                    continue;
                // In group 103 texts of one or two characters never conflict. The entry "12" next
                // to "1234" is accepted there, while group 102 refuses it.
                if (group == 103 && (entry.size() <= 2 || other.size() <= 2))
                    continue;
                const qsizetype n = qMin(entry.size(), other.size());
                if (QStringView(entry).left(n) == QStringView(other).left(n)) {
                    shown = entry;
                    return true;
                }
                break;
            }
            default:
                // Every other group asks for equality, so "12" and "123" may stand side by side.
                if (other == entry) {
                    shown = other;
                    return true;
                }
            }
        }
        return false;
    }
    QWidget* host = parentWidget();
    if (!host)
        return false;
    // Outside a grid the rivals are the editors below the same parent with an equal low byte. The
    // 256 bit of this editor alone decides whether their stored or their shown values count.
    for (TParEdit* e : host->findChildren<TParEdit*>()) {
        if (e == this || (e->differIndex_ & 0xFF) != group)
            continue;
        QString other;
        if (stored) {
            if (TParameter* op = e->Parameter())
                op->UpdValues(other, e->paramIndex_, 'R');
        } else {
            other = e->text();
        }
        if (other == entry) {
            shown = entry;
            return true;
        }
    }
    return false;
}

bool TParEdit::ErrorCheck()
{
    TParameter* p = parameter_.data();
    // True means that the entry was refused and the editor must keep the focus. A call that
    // arrives while a check is running, for instance because a message moves the focus, answers
    // false and writes nothing.
    if (!p || checking_)
        return false;
    checking_ = true;
    // The guard resets the flag on every way out, including the early returns below; a flag left
    // set would switch off all later checks.
    const auto done = qScopeGuard([this] { checking_ = false; });

    bool rejected = false;
    QString entry = text();

    // A value picked from a list is a name, not a number: only typed entries are numbers.
    const bool numeric = !lookupMode_ &&
                         (p->DataType() == dtInteger ||
                          (p->Range().Count() == 1 && p->Range()[0] == QLatin1String("[0-9]") && p->MaxValue() > 0));
    if (numeric) {
        // An emptied number counts as 0 and is marked modified so that it gets stored. It still
        // has to pass the limits: with a range of 1 to 99 the user is told that 0 is not valid.
        if (entry.isEmpty()) {
            entry = QStringLiteral("0");
            setText(entry);
            setModified(true);
        }
        qint64 v = 0;
        const bool isNumber = parseDecimal(entry, v);
        if (!isNumber || v > p->MaxValue() || v < p->MinValue()) {
            // A real number is quoted in plain form, so "007" against the limits 10 to 20 is
            // reported as 7; anything else is quoted as typed.
            showMessage(FillPlaceholders(EditMessages[2], {isNumber ? QString::number(v) : entry,
                                                           QString::number(p->MinValue()),
                                                           QString::number(p->MaxValue())}));
            rejected = true;
        }
    }
    // An empty text passes whatever the minimum length is, so that an item can be cleared.
    if (!rejected && p->MinLength() != 0 && !entry.isEmpty() && entry.size() < p->MinLength()) {
        showMessage(EditMessages[EditMessageCount]);
        rejected = true;
    }
    // Only what the installer typed or chose is compared: a file whose codes nobody has set yet
    // (every code of a new file is the same) can always be left.
    if (!rejected && differIndex_ != 0 && !entry.isEmpty() && isModified()) {
        QString shown;
        if (findDuplicate(entry, shown)) {
            showMessage(FillPlaceholders(EditMessages[EditMessageCount + 2], {shown}));
            rejected = true;
        }
    }
    if (!rejected && isModified()) {
        // Numbers were tested above, and list names and check boxes do not come from typing, so
        // only free text is checked character by character.
        if (!numeric && !lookupMode_ && !checkBoxMode_) {
            const QString refusal = refusedCharacter(p, entry);
            if (!refusal.isEmpty()) {
                showMessage(refusal);
                return true;
            }
        }
        if (beforeUpdate_) {
            // The handler vetoes by setting this flag, so a veto from an earlier check must be
            // wiped first. No message appears here after a veto; telling the user is up to the
            // handler.
            updateRejected_ = false;
            beforeUpdate_(eventSender(), entry);
            if (updateRejected_)
                return true;
        }
        // The index has to be in the parameter before the write, as with UpdateParamValue.
        p->SetLookUpIndex(currentIndex_);
        // A text the item cannot hold is refused like any other entry, not dropped silently.
        if (p->UpdValues(entry, paramIndex_, 'W') != UpdResult::Ok) {
            showMessage(FillPlaceholders(EditMessages[1], {entry}));
            return true;
        }
        // Reading the item back shows the form in which it was really stored and clears the
        // modified flag. That is why a second check right after, as when Tab is followed by the
        // loss of focus, writes nothing.
        SetText();
    }
    return rejected;
}

void TParEdit::ErrSFocus()
{
    // In a grid the grid decides where its editor appears, so it is asked to show it again instead
    // of the focus being set directly.
    if (grid_)
        grid_->ShowPEditor(true);
    else
        setFocus(Qt::OtherFocusReason);
}

void TParEdit::SetVisible(bool visible)
{
    setVisible(visible);
    if (captionLabel_)
        captionLabel_->setVisible(visible);
}

void TParEdit::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    if (captionLabel_)
        captionLabel_->setEnabled(enabled);
    update();
}

void TParEdit::changeEvent(QEvent* event)
{
    // The caption follows the editor however it was enabled or disabled.
    if (event->type() == QEvent::EnabledChange && captionLabel_)
        captionLabel_->setEnabled(!testAttribute(Qt::WA_ForceDisabled));
    QLineEdit::changeEvent(event);
}

// --- entering and leaving ----------------------------------------------------------------------

void TParEdit::DoEnter()
{
    if (onEnter_)
        onEnter_(this);
    if (lookupMode_)
        deselect();
    HideHintWin();
}

void TParEdit::DoExit()
{
    // hide() and the return of the focus further down can bring this method up again through
    // focusOutEvent; exiting_ and the hidden test end such a nested call.
    if (exiting_ || readOnly_ || isHidden() || (grid_ && grid_->Busy()))
        return;
    exiting_ = true;
    const auto done = qScopeGuard([this] { exiting_ = false; });
    // A refused entry takes the focus back, and the exit handler does not run.
    if (ErrorCheck()) {
        ErrSFocus();
        return;
    }
    // A text longer than the field then shows its beginning instead of its end.
    setCursorPosition(0);
    if (grid_) {
        grid_->SetTabStop(true);
        hide();
    }
    CloseCombo();
    if (onExit_)
        onExit_(this);
    update();
}

void TParEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from another window or from the own list is no new entry.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        DoEnter();
    update();
}

void TParEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A message box or the own list taking the focus is not leaving the editor.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        DoExit();
    update();
}

bool TParEdit::event(QEvent* event)
{
    // Tab leaves only with an accepted entry; the move itself then writes nothing more.
    if (event->type() == QEvent::KeyPress) {
        // Tab has to be caught here, because the base class turns it into a focus move before
        // keyPressEvent is called. With Ctrl or Alt it is no move to the next field and passes
        // unchecked.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !readOnly_) {
            if (ErrorCheck()) {
                ErrSFocus();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

// --- keys ----------------------------------------------------------------------------------------

bool TParEdit::keyPress(QChar& key)
{
    // True lets the character go on to QLineEdit; false means that it was used up or refused.
    // Escape (27) drops the edit by showing the stored value again.
    if (key.unicode() == 27) {
        CloseCombo();
        SetText();
        return false;
    }
    // Ctrl+X and Ctrl+V arrive as the control characters 24 and 22.
    if (key.unicode() == 24) {
        CutToClipbo();
        return false;
    }
    if (key.unicode() == 22) {
        PasteFromClipbo();
        return false;
    }
    // The grid's handler replaces the editor's own. Either may exchange the character, or clear it
    // to suppress it; what follows tests the character they leave.
    if (grid_ && grid_->OnKeyPress())
        grid_->OnKeyPress()(grid_, key);
    else if (onKeyPress_)
        onKeyPress_(this, key);
    if (key.isNull() || lookupMode_ || readOnly_)
        return false;
    // Control characters such as Backspace skip the range and go on to QLineEdit; only visible
    // characters are filtered.
    if (isControl(key))
        return true;
    // A full editor takes no more characters; the filter does not even look at them.
    if (maxLength_ > 0 && text().size() >= maxLength_ && !hasSelectedText())
        return false;
    TParameter* p = parameter_.data();
    if (!p)
        return true;
    QString message;
    if (!p->Range().IsEmpty()) {
        // Template 1 has one placeholder, so the range passed along with it below is ignored. For
        // an integer parameter without a range the first "x" is therefore reported as an invalid
        // entry, and the next one together with the range [0-9] that has been set by then.
        message = EditMessages[0];
    } else if (p->DataType() == dtInteger) {
        // Whole numbers take digits only, from now on for every editor of this parameter.
        p->SetRange(StringList{QStringLiteral("[0-9]")});
        message = EditMessages[1];
    }
    if (!p->Range().IsEmpty() && !RangeTextAllows(key, p->Range()[0])) {
        const QString refused(key);
        const QString range = p->Range()[0];
        // The character is cleared before the message appears, so the caller sees it as refused.
        key = QChar();
        showMessage(FillPlaceholders(message, {refused, range}));
        return false;
    }
    if (!codePageHolds(p, key)) {
        const QString refused(key);
        key = QChar();
        showMessage(FillPlaceholders(EditMessages[1], {refused}));
        return false;
    }
    return true;
}

bool TParEdit::keyDown(int key, Qt::KeyboardModifiers shift)
{
    // True means that the key is used up and must not reach QLineEdit.
    TParamGrid* g = grid_.data();
    if (g) {
        if (g->OnKeyDown()) {
            g->OnKeyDown()(g, key, shift);
            // A grid handler that sets the key to 0 has dealt with it completely.
            if (key == 0)
                return true;
        }
        // Paging always belongs to the grid, even while the editor has the focus.
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            g->KeyDown(key, shift);
            return true;
        }
    }
    if (checkBoxMode_ && key == Qt::Key_Space) {
        if (!readOnly_)
            ChangeCheckBox();
        return true;
    }
    const bool noShift = !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // Flat editors behave like table cells: Up and Down leave them, Left and Right only at the
    // edge of the text or when all of it is selected. In "123" with nothing selected, Right moves
    // on from caret position 3, but from position 2 it just moves the caret.
    if (!ctl3D_ && noShift) {
        bool navigate = key == Qt::Key_Up || key == Qt::Key_Down;
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            const bool all = hasSelectedText() && selectedText().size() == text().size();
            if (lookupMode_ || all)
                navigate = true;
            else if (!hasSelectedText())
                navigate = key == Qt::Key_Left ? cursorPosition() == 0 : cursorPosition() == text().size();
        }
        if (navigate) {
            if (g)
                g->KeyDown(key, shift);
            else
                moveToNeighbour(key);
            return true;
        }
    }
    if (lookupMode_ && !readOnly_) {
        // Plain Up and Down get here only in framed editors, because flat ones have already used
        // them to navigate.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && noShift) {
            stepList(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (key == Qt::Key_Down && (shift & Qt::AltModifier)) {
            ViewCombo();
            return true;
        }
    }
    if (readOnly_)
        return true;
    // A list editor swallows the remaining keys, except combinations with Alt, which may be meant
    // for a menu or a button.
    return lookupMode_ && !(shift & Qt::AltModifier);
}

void TParEdit::stepList(int delta)
{
    TParameter* p = parameter_.data();
    const int count = p ? p->GetLookUpList().Count() : 0;
    if (count == 0)
        return;
    // The index stops at both ends instead of wrapping, and an unknown index of -1 becomes the
    // first line on the way down.
    currentIndex_ = qBound(0, currentIndex_ + delta, count - 1);
    if (!checkBoxMode_)
        setText(p->GetLookUpName(currentIndex_));
    // setText clears the modified flag, so the flag has to be set after it; otherwise ErrorCheck
    // would not store the choice.
    setModified(true);
    update();
    if (onSetText_)
        onSetText_(eventSender());
}

// The neighbour is the nearest focusable sibling in the key's direction that lies across from
// the editor; layouts leave gaps between controls, so it need not touch the editor.
void TParEdit::moveToNeighbour(int key)
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    const QRect me = geometry();
    QWidget* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (QObject* child : host->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Top-level windows, invisible or disabled widgets and those that take no focus by click,
        // such as labels, cannot be the target.
        if (!w || w == this || w->isWindow() || !w->isVisible() || !w->isEnabled() ||
            !(w->focusPolicy() & Qt::ClickFocus))
            continue;
        const QRect r = w->geometry();
        int distance = -1;
        switch (key) {
        case Qt::Key_Left:
            // Sideways the candidate must span the vertical centre of the editor. With the
            // editor's left edge at 100 and the candidate's right edge at 90 the distance is 10.
            if (r.right() < me.left() && r.top() <= me.center().y() && r.bottom() >= me.center().y())
                distance = me.left() - r.right();
            break;
        case Qt::Key_Right:
            if (r.left() > me.right() && r.top() <= me.center().y() && r.bottom() >= me.center().y())
                distance = r.left() - me.right();
            break;
        case Qt::Key_Up:
            // Up and Down test a column one pixel inside the left edge, so the neighbour need not
            // be equally wide.
            if (r.bottom() < me.top() && r.left() <= me.left() + 1 && r.right() >= me.left() + 1)
                distance = me.top() - r.bottom();
            break;
        case Qt::Key_Down:
            if (r.top() > me.bottom() && r.left() <= me.left() + 1 && r.right() >= me.left() + 1)
                distance = r.top() - me.bottom();
            break;
        default:
            break;
        }
        // A distance of -1 marks a widget that does not lie in the key's direction. Among equal
        // distances the earlier child wins.
        if (distance >= 0 && distance < bestDistance) {
            bestDistance = distance;
            best = w;
        }
    }
    // The entry is checked only when there is somewhere to go, and a refused one keeps the focus
    // here.
    if (best && !ErrorCheck())
        best->setFocus(Qt::OtherFocusReason);
}

void TParEdit::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts such as Shift+Insert carry no control character that keyPress would recognise, and
    // QLineEdit would paste without the filter, so the standard sequences are caught first.
    if (event->matches(QKeySequence::Paste)) {
        PasteFromClipbo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutToClipbo();
        event->accept();
        return;
    }
    // The character below is passed to keyPress even when keyDown used the key. This is how Escape
    // still restores the value in a list editor, which swallows all plain keys.
    const bool keyUsed = keyDown(event->key(), event->modifiers());
    // Keys without a character of their own (Delete among them) go no further than this.
    const QString typed = event->key() == Qt::Key_Delete ? QString() : event->text();
    QChar ch = typed.isEmpty() ? QChar() : typed[0];
    bool charUsed = false;
    bool changed = false;
    if (!ch.isNull()) {
        QChar k = ch;
        // keyPress works on a copy, so afterwards a character exchanged by a handler can be told
        // from an unchanged one.
        charUsed = !keyPress(k);
        changed = k != ch;
        ch = k;
    }
    if (keyUsed || charUsed) {
        event->accept();
        return;
    }
    if (changed) {
        // QLineEdit takes the text from the event, so an exchanged character needs an event of its
        // own.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(ch), event->isAutoRepeat());
        QLineEdit::keyPressEvent(&replaced);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TParEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text is typed text: it passes the same filter and fits the same length, so
    // that the editor never shows more than the parameter stores.
    if (!event->commitString().isEmpty()) {
        qsizetype room = std::numeric_limits<int>::max();
        if (maxLength_ > 0) {
            // A selection will be overwritten, so it does not count. With a limit of 6, five
            // characters shown and two of them selected, 3 are kept and there is room for 3 more,
            // plus whatever the input method itself replaces.
            const qsizetype kept = text().size() - selectedText().size();
            room = maxLength_ - kept + qBound(0, event->replacementLength(), int(kept));
        }
        QString accepted;
        for (QChar c : event->commitString()) {
            if (accepted.size() >= room)
                break;
            if (isControl(c))
                continue;
            QChar k = c;
            // The first refused character ends the loop, which gives one message instead of one
            // for each character that follows; what was accepted before it is still inserted.
            if (!keyPress(k))
                break;
            accepted += k;
        }
        // The unfinished composition and its attributes are passed on unchanged, since dropping
        // them would break the input method's display.
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(accepted, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

// --- clipboard -------------------------------------------------------------------------------

void TParEdit::CutToClipbo()
{
    if (lookupMode_ || readOnly_)
        return;
    const qsizetype room =
        maxLength_ > 0 ? maxLength_ + selectedText().size() - text().size() : std::numeric_limits<int>::max();
    if (room > 0 && hasSelectedText()) {
        cut();
        setModified(true);
    }
}

void TParEdit::PasteFromClipbo()
{
    if (lookupMode_ || readOnly_)
        return;
    // The selection is about to be replaced, so its length is free again: with a limit of 4, the
    // text "1234" and "34" selected, two characters fit.
    const qsizetype room =
        maxLength_ > 0 ? maxLength_ + selectedText().size() - text().size() : std::numeric_limits<int>::max();
    if (room <= 0)
        return;
    // Line breaks, tabs and other control characters of the copied text are left out: they
    // would otherwise act as keys (a tab would leave the editor in the middle of the paste).
    QString clip;
    for (QChar c : QGuiApplication::clipboard()->text()) {
        if (!isControl(c))
            clip += c;
    }
    // Cutting before the filter keeps characters that would not fit anyway from causing messages.
    clip.truncate(room);
    QString accepted;
    for (QChar c : std::as_const(clip)) {
        QChar k = c;
        // Pasting "12a4" where only digits are allowed inserts "12" and shows one message for the
        // "a".
        if (!keyPress(k))
            break;
        accepted += k;
    }
    if (!accepted.isEmpty()) {
        insert(accepted);
        setModified(true);
    }
}

// --- the list and the check box ------------------------------------------------------------------

void TParEdit::ViewCombo()
{
    TParameter* p = parameter_.data();
    if (!p || !lookupMode_)
        return;
    // CloseCombo discards the list each time, so it is filled afresh on opening and cannot show
    // outdated names.
    if (!combo_) {
        auto* list = new QListWidget(this);
        // A popup closes by itself on a click elsewhere, which reaches eventFilter as a Hide
        // event.
        list->setWindowFlags(Qt::Popup);
        list->setObjectName(objectName() + QLatin1String("List"));
        list->setFocusPolicy(Qt::StrongFocus);
        QPalette pal = list->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
        list->setPalette(pal);
        const int count = p->GetLookUpList().Count();
        int widest = 0;
        const QFontMetrics fm(list->font());
        for (int i = 0; i < count; ++i) {
            const QString name = p->GetLookUpName(i);
            list->addItem(name);
            widest = qMax(widest, fm.horizontalAdvance(name));
        }
        const int frame = 2 * list->frameWidth();
        const int rowHeight = qMax(list->sizeHintForRow(0), fm.height() + 2);
        const int rows = qMin(count, kListRows);
        // A list of more than seven lines needs additional width for its scroll bar, hence 30
        // pixels instead of 10. Ten names give seven visible rows.
        const int wanted = widest + (count > kListRows ? 30 : 10) + frame;
        const QSize size(qMax(width(), wanted), rows * rowHeight + frame);
        // Below the editor, or above it when the screen ends first.
        QPoint at = mapToGlobal(QPoint(0, height()));
        if (const QScreen* s = screen()) {
            const QRect area = s->availableGeometry();
            if (at.y() + size.height() > area.bottom())
                at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
            // The upper bound is kept at or above the left edge of the screen, since qBound needs
            // ordered limits even when the list is wider than the screen.
            at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - size.width())));
        }
        list->setGeometry(QRect(at, size));
        list->installEventFilter(this);
        connect(list, &QListWidget::itemClicked, this, [this] { ComboClick(); });
        combo_ = list;
    }
    const int count = combo_->count();
    // An index outside the list selects no line, and ComboClick then takes nothing.
    combo_->setCurrentRow(currentIndex_ >= 0 && currentIndex_ < count ? currentIndex_ : -1);
    combo_->show();
    // With this reason focusOutEvent does not treat the move as leaving, so opening the list
    // triggers no check.
    combo_->setFocus(Qt::PopupFocusReason);
    update();
}

QListWidget* TParEdit::ComboList() const
{
    return combo_.data();
}

void TParEdit::CloseCombo()
{
    QListWidget* list = combo_.data();
    if (!list)
        return;
    // The pointer and the filter go before the list is hidden; otherwise its Hide event would come
    // back through eventFilter and close it a second time.
    combo_ = nullptr;
    list->removeEventFilter(this);
    list->hide();
    // The call may come from the list's own click signal or key event, so the list must outlive
    // this function.
    list->deleteLater();
    update();
}

void TParEdit::ComboClick()
{
    QListWidget* list = combo_.data();
    TParameter* p = parameter_.data();
    if (!list || !p)
        return;
    const int item = list->currentRow();
    if (item < 0)
        return;
    // setText below clears the flag, so an earlier change has to be remembered here.
    const bool wasModified = isModified();
    if (!checkBoxMode_)  // a box shows its state, never the line's name
        setText(list->item(item)->text());
    // Choosing the line that was already current is no change. The comparison needs the old index,
    // so currentIndex_ is updated afterwards.
    setModified(wasModified || item != currentIndex_);
    currentIndex_ = item;
    CloseCombo();
    // Listeners hear of the choice at once, though it reaches the data block only when ErrorCheck
    // accepts it.
    if (onSetText_)
        onSetText_(eventSender());
    setFocus(Qt::PopupFocusReason);
    update();
}

void TParEdit::ChangeCheckBox()
{
    // Any state other than 0 becomes 0. The data block is not touched until the editor is left.
    currentIndex_ = currentIndex_ == 0 ? 1 : 0;
    setModified(true);
    update();
}

bool TParEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == combo_.data()) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ComboClick();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                CloseCombo();
                setFocus(Qt::PopupFocusReason);
                return true;
            }
            // Alt with an arrow closes the list without taking anything: a line highlighted in the
            // meantime is dropped and the value stays.
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (key->modifiers() & Qt::AltModifier) &&
                !(key->modifiers() & Qt::ControlModifier)) {
                combo_->setCurrentRow(currentIndex_ >= 0 && currentIndex_ < combo_->count() ? currentIndex_ : -1);
                CloseCombo();
                setFocus(Qt::PopupFocusReason);
                return true;
            }
            break;
        }
        // CloseCombo removes the filter before it hides the list, so a Hide event seen here was
        // not caused by it.
        case QEvent::Hide:
            // Closed by a click elsewhere: nothing is taken.
            if (combo_) {
                CloseCombo();
                update();
            }
            break;
        default:
            break;
        }
        return false;
    }
    // A click on the caption label toggles a check box and focuses the editor.
    if (watched == captionLabel_.data() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled() && !readOnly_) {
        // A box whose data block is read-only keeps its state, but the click still gives it the
        // focus.
        if (checkBoxMode_ && !(parameter_ && parameter_->DataInfo() && parameter_->DataInfo()->ReadOnly()))
            ChangeCheckBox();
        setFocus(Qt::MouseFocusReason);
    }
    return QLineEdit::eventFilter(watched, event);
}

// --- mouse ---------------------------------------------------------------------------------------

void TParEdit::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted in each of these cases so that it does not travel on to the parent
    // widget.
    if (readOnly_) {
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    if (lookupMode_) {
        // The focus arrives before the press; a press that could not take it does nothing.
        const bool blockReadOnly = parameter_ && parameter_->DataInfo() && parameter_->DataInfo()->ReadOnly();
        if (event->button() == Qt::LeftButton && hasFocus() && !blockReadOnly) {
            if (checkBoxMode_)
                ChangeCheckBox();
            else
                ViewCombo();
        }
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TParEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button would paste the selection past the filter.
    if (event->button() == Qt::MiddleButton || lookupMode_ || readOnly_) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TParEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (lookupMode_) {
        event->accept();
        return;
    }
    if (readOnly_) {
        // The double click is still the screen's to act on, though the value cannot change;
        // no word is selected in an editor that cannot take the focus.
        event->accept();
        if (event->button() == Qt::LeftButton && onDblClick_)
            onDblClick_(this);
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
    if (onDblClick_)
        onDblClick_(this);
}

void TParEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (HintWin()) {
        // While the editor has the focus or its list is open, the hint would only repeat or cover
        // the text. In a grid the editor leaves the hint alone.
        if ((lookupMode_ && combo_) || hasFocus())
            HideHintWin();
        else if (!grid_)
            ParEditMouseMove(this, event->position().toPoint());
    }
    if (!lookupMode_)
        QLineEdit::mouseMoveEvent(event);
}

// --- painting ----------------------------------------------------------------------------------

int TParEdit::ArrowWidth() const
{
    // Three quarters of the line height, but at least 13 pixels: a height of 20 gives 15, and 16
    // would give 12 and is raised to 13.
    return qMax(13, fontMetrics().height() * 3 / 4);
}

QRect TParEdit::TextArea() const
{
    // Painting and the hint window both use this rectangle, so the hint lies exactly over the text
    // it completes.
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return r.marginsRemoved(textMargins());
}

void TParEdit::paintEvent(QPaintEvent* event)
{
    // ParEditMouseMove reads this flag to learn how much of the field the text really has, so each
    // painting sets it anew.
    arrowDrawn_ = false;
    if (!lookupMode_) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Lookup and check-box editors draw their value themselves: the name as in a list with the
    // drop-down arrow beside it, or the check mark.
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect area = TextArea();
    // While the list is open it holds the focus, yet the editor still has to look active.
    const bool focused = hasFocus() || combo_;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const bool arrow = combo_ || arrowVisible_ || hasFocus() || checkBoxMode_;

    if (checkBoxMode_) {
        arrowDrawn_ = true;
        painter.setBrush(palette().color(group, QPalette::Base));
        painter.setPen(palette().color(group, QPalette::Text));
        pravel::DrawCheckMark(painter, area, currentIndex_);
        if (focused) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = area;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
        return;
    }
    QRect textRect = area;
    if (arrow) {
        arrowDrawn_ = true;
        const int w = ArrowWidth();
        QStyleOption opt;
        opt.initFrom(this);
        // With the area ending at pixel 99 and a width of 15 the arrow covers 85 to 99, and the
        // text ends at 83.
        opt.rect = QRect(area.right() - w + 1, area.top(), w, area.height());
        opt.state = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &opt, &painter, this);
        textRect.setRight(opt.rect.left() - 2);
    }
    QColor textColour = palette().color(group, QPalette::Text);
    if (focused) {
        painter.fillRect(textRect, palette().color(group, QPalette::Highlight));
        textColour = palette().color(group, QPalette::HighlightedText);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    painter.setPen(textColour);
    // A name that is too long is cut at the arrow instead of running into it; the hint window can
    // show it in full.
    painter.setClipRect(textRect);
    painter.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- free functions ------------------------------------------------------------------------------

void ParEditMouseMove(TParEdit* edit, const QPoint& pos)
{
    if (!edit)
        return;
    const QRect area = edit->TextArea();
    // This is the x position just behind the text: an area ending at 99 gives 100, and a drawn
    // arrow of width 15 brings it down to 86. Over the arrow no hint appears.
    int width = area.right() + 1;
    if (edit->ArrowDrawn())
        width -= edit->ArrowWidth() - 1;
    // The hint stays only while the pointer is over the text and ShowHintWin reports success; in
    // every other case it is hidden.
    if (pos.x() < width && pos.y() < edit->height() - 2 &&
        ShowHintWin(edit, area.left() - 1, width - area.left(), edit->text(), -1))
        return;
    HideHintWin();
}

void DrawCheckMark(QPainter& painter, const QRect& rect, TParameter* parameter, int value)
{
    // The last argument has two meanings: without a parameter it is the state to draw, with one it
    // is the item number whose state is read from the data block first.
    if (!parameter) {
        DrawCheckMark(painter, rect, value, false);
        return;
    }
    // A parameter that is no check box draws nothing at all.
    if (parameter->DataType() != dtCheckBox)
        return;
    QString scratch;
    parameter->UpdValues(scratch, value, 'R');
    DrawCheckMark(painter, rect, parameter->LookUpIndex(), true);
}

}  // namespace pravel
