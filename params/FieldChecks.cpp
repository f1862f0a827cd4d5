/*
 * Filters and re-checks what is typed into edits, and packs small numbers into bytes.
 * SetKeyPressHandler hangs a KeyFilter on an edit, which hands typed characters to its handler;
 * CheckRangeKey fits such a handler and asks RangeTextAllows. ValidateMaskEdit sends a whole text
 * through the same handler, and ParEditErrorFocus tells a command whether the focused parameter
 * editor holds a refused entry. TempBitField stands apart: it stores or reads a value in bit
 * groups.
 */
#include "params/FieldChecks.h"

#include "foundation/Messages.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace pravel {

// --- bit groups ---------------------------------------------------------------------------------

bool TempBitField(TDataInfo* block, quint32& value, int n, int first, bool write, int shift, int last)
{
    // The products are taken in 64 bits so that an extreme last cannot overflow past the checks.
    // Groups of 4 bits over 8 bytes make exactly 32 and pass; a ninth byte is refused.
    if (!block || n < 1 || shift < 0 || n + shift > 8 || first < 0 || last < first ||
        qint64(n) * (qint64(last) - first + 1) > 32 || !block->Contains(first, qint64(last) - first + 1))
        return false;
    uchar* bytes = block->Bytes();
    const quint64 mask = (quint64(1) << n) - 1;
    if (write) {
        for (int i = first; i <= last; ++i) {
            const int k = n * (i - first);
            const quint64 group = (quint64(value) >> k) & mask;
            // With n = 4 and shift = 4, the group 0xA over a byte 0x37 gives 0xA7: the mask clears
            // the target bits only and the low 7 stays.
            bytes[i] = uchar(((group << shift) & 0xFF) | (bytes[i] & ~(mask << shift) & 0xFF));
        }
    } else {
        quint64 v = 0;
        // Reading starts at the highest group and moves it up as lower ones follow: 4-bit groups
        // 0xA in byte first and 0x5 in the next give 0x5, 0x50, then 0x5A. A shift after the last
        // group would leave the value n bits too high.
        for (int i = last; i >= first; --i) {
            v |= (quint64(bytes[i]) >> shift) & mask;
            if (i > first)
                v <<= n;
        }
        value = quint32(v);
    }
    return true;
}

bool TempBitField(quint32& value, int n, int first, bool write, int shift, int last)
{
    // A reference that names no data block ends as null here, and the guard of the other overload
    // turns that into false.
    auto* temp = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Temp"), nullptr));
    return TempBitField(temp, value, n, first, write, shift, last);
}

// --- key filters ----------------------------------------------------------------------------------

namespace {

bool defaultButtonTakesEnter(const QWidget* edit)
{
    const auto* dialog = edit ? qobject_cast<const QDialog*>(edit->window()) : nullptr;
    if (!dialog)
        return false;
    for (const QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->isDefault() && b->isVisible() && b->isEnabled())
            return true;
    }
    return false;
}

class KeyFilter : public QObject {
public:
    KeyFilter(QLineEdit* edit, KeyPressHandler handler) : QObject(edit), handler_(std::move(handler))
    {
        // The name is what findChild goes by: KeyFilter declares no meta-object of its own, so the
        // type alone would not tell it from other children.
        setObjectName(QStringLiteral("_pravelKeyFilter"));
        edit->installEventFilter(this);
    }
    const KeyPressHandler& Handler() const { return handler_; }
    void SetHandler(KeyPressHandler h) { handler_ = std::move(h); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !handler_)
            return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        const QString text = press->text();
        // A key held with Ctrl is a command of the edit (select, cut, undo ...), not a typed
        // character; Enter belongs to the dialog's default button when it has one.
        if (text.isEmpty() || (press->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) ||
            (text[0] == QLatin1Char('\r') && defaultButtonTakesEnter(qobject_cast<QWidget*>(watched))))
            return false;
        QChar key = text[0];
        handler_(watched, key);
        return key.isNull();  // a refused key does not reach the edit
    }

private:
    KeyPressHandler handler_;
};

KeyFilter* keyFilterOf(QLineEdit* edit)
{
    return edit ? edit->findChild<KeyFilter*>(QStringLiteral("_pravelKeyFilter"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

// The template with its two "?" filled in one pass, so that a "?" typed as the key stays.
QString refusalText(QChar key, const QString& ranges)
{
    return QStringLiteral("'%1' is not a valid character. The allowed range is %2.").arg(QString(key), ranges);
}

}  // namespace

void SetKeyPressHandler(QLineEdit* edit, KeyPressHandler handler)
{
    if (!edit)
        return;
    if (KeyFilter* f = keyFilterOf(edit))
        f->SetHandler(std::move(handler));
    else
        new KeyFilter(edit, std::move(handler));
}

KeyPressHandler KeyPressHandlerOf(QLineEdit* edit)
{
    const KeyFilter* f = keyFilterOf(edit);
    return f ? f->Handler() : KeyPressHandler();
}

bool RangeTextAllows(QChar key, QStringView ranges, RangeSpans spans)
{
    QStringView rest = ranges;
    while (rest.size() > 2) {
        // For "[a-z],'c'" p is first 6, so the span a to z is tested and the rest becomes "'c'";
        // there no comma is left, p is 3 and c is tested alone.
        qsizetype p = rest.indexOf(QLatin1Char(',')) + 1;  // position from 1
        if (p == 0)
            p = rest.size();
        else if (p == 2)
            p = 4;  // the item "','"
        // Anything shorter than five characters names one character.
        const bool span = p > 4 && (spans == RangeSpans::ByLength || rest[4] == QLatin1Char(']'));
        if (span ? (key >= rest[1] && key <= rest[3]) : key == rest[1])
            return true;
        if (p + 2 >= rest.size())
            break;
        rest = rest.mid(p);
    }
    return false;
}

void CheckRangeKey(QWidget* edit, QChar& key, const QString& ranges)
{
    // Control keys (Ctrl+A, Ctrl+X ..., Escape, Tab, Enter, Backspace) are the edit's own
    // commands, not characters: they are never checked against the range.
    if (key.category() == QChar::Other_Control)
        return;
    // A full edit refuses the key by itself.
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        // 32767 is the default maximum length of a QLineEdit and counts as no limit.
        const int max = line->maxLength();
        if (max > 0 && max < 32767 && line->text().size() >= max && !line->hasSelectedText())
            return;
    }
    if (RangeTextAllows(key, ranges, RangeSpans::ByLength))
        return;
    const QChar typed = key;
    key = QChar();
    MessageBoxCentered(refusalText(typed, ranges), MB_ICONINFORMATION);
    if (edit)
        edit->setFocus();
}

bool ValidateMaskEdit(QLineEdit* edit)
{
    const KeyPressHandler handler = KeyPressHandlerOf(edit);
    if (!handler)
        return false;
    const QString text = edit->text();
    // Selecting the text matters beyond the display: CheckRangeKey lets any key pass in a full
    // edit without a selection, so a full text would otherwise go unchecked.
    edit->selectAll();
    if (text.isEmpty() || text == QLatin1String("0"))
        return false;
    for (QChar c : text) {
        QChar key = c;
        handler(edit, key);
        if (key.isNull()) {
            edit->setFocus();
            return true;
        }
    }
    return false;
}

bool ParEditErrorFocus()
{
    // The focused control, or the parameter editor it is part of.
    for (QWidget* w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        // PendingEntryCheck is no QObject, so qobject_cast cannot find it. The nearest editor
        // above the focus decides and the walk ends there.
        if (auto* editor = dynamic_cast<PendingEntryCheck*>(w)) {
            if (!editor->ErrorCheck())
                return false;
            editor->ErrSFocus();
            return true;
        }
    }
    return false;
}

}  // namespace pravel
