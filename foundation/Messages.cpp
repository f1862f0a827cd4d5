/*
 * Puts message boxes on screen and positions windows over the form the user is working in. The box
 * functions narrow down to MessageDlgCentered, which fills a MessageRequest and hands it to the
 * current prompter; the flag versions first split the number into buttons, type and default
 * button. Caption and position come from RememberedForm, so CenterActiveForm must have seen a
 * named window, or the main window must qualify, before a box can borrow them. The placement
 * functions choose a reference rectangle and leave the arithmetic to CenterBox.
 */
#include "foundation/Messages.h"

#include "foundation/Notify.h"
#include "foundation/Services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace pravel {

namespace {

// Set by CenterActiveForm alone. QPointer turns null when the widget is destroyed, so
// RememberedForm never gets a dangling pointer.
QPointer<QWidget> g_remembered;

QRect screenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

qreal screenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// The title a standard message box has of its own; a box without a type has the program's.
QString standardTitle(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Warning");
    case MsgDlgType::Error: return QStringLiteral("Error");
    case MsgDlgType::Information: return QStringLiteral("Information");
    case MsgDlgType::Confirmation: return QStringLiteral("Confirmation");
    case MsgDlgType::Custom: break;
    }
    return QApplication::applicationDisplayName();
}

QWidget* namedActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    return active && !active->objectName().isEmpty() ? active : nullptr;
}

}  // namespace

MsgDlgButtons ButtonsOfFlags(int flags)
{
    // 0x124 splits into 4 here (Yes and No), 0x20 in TypeOfFlags (Confirmation) and 0x100 in
    // DefaultButtonOfFlags (No).
    switch (flags & 0x0F) {
    case 0: return MsgDlgButton::OK;
    case 3: return MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel;
    case 4: return MsgDlgButton::Yes | MsgDlgButton::No;
    default: return {};
    }
}

MsgDlgType TypeOfFlags(int flags)
{
    // The icon bits are compared as one number, not tested singly: 0x30 contains the bits of both
    // 0x10 and 0x20.
    switch (flags & 0xF0) {
    case 0x10: return MsgDlgType::Error;
    case 0x20: return MsgDlgType::Confirmation;
    case 0x30: return MsgDlgType::Warning;
    case 0x40: return MsgDlgType::Information;
    default: return MsgDlgType::Custom;
    }
}

std::optional<MsgDlgButton> DefaultButtonOfFlags(int flags)
{
    if ((flags & 0xF00) != MB_DEFBUTTON2)
        return std::nullopt;
    // No is the second button in both sets that have one; a lone OK leaves nothing to choose.
    switch (flags & 0x0F) {
    case 3:
    case 4: return MsgDlgButton::No;
    default: return std::nullopt;
    }
}

QSize MessageBoxSizeFor(qreal dotsPerInch)
{
    // 120 dots per inch give a factor of 1.25 and a box of 450 by 150; a density of zero or less
    // counts as 96.
    const qreal factor = dotsPerInch > 0 ? dotsPerInch / 96.0 : 1.0;
    return QSize(int(360 * factor), int(120 * factor));
}

int MessageDlgCentered(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                       std::optional<MsgDlgButton> defaultButton)
{
    MessageRequest request;
    request.text = text;
    request.type = type;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    const QSize box = MessageBoxSizeFor(screenDpi());
    // The box belongs to the window the user raised it from: it carries that window's caption
    // and sits over it.
    if (QWidget* over = RememberedForm()) {
        request.caption = over->windowTitle();
        request.topLeft = CenterOverForm(box, over);
        request.parent = over->isVisible() ? over : nullptr;
    } else {
        request.caption = standardTitle(type);
        request.topLeft = CenterOnMainForm(box);
    }
    return CurrentPrompter().ShowMessage(request);
}

int ShowMessageCentered(const QString& text, MsgDlgType type)
{
    return MessageDlgCentered(text, type, MsgDlgButton::OK);
}

int MessageBoxCentered(const QString& text, int flags)
{
    const int result = MessageDlgCentered(text, TypeOfFlags(flags), ButtonsOfFlags(flags), DefaultButtonOfFlags(flags));
    // Callers can rely on these five values: whatever else the prompter returns becomes mrNone.
    switch (result) {
    case mrOk:
    case mrCancel:
    case mrYes:
    case mrNo:
        return result;
    default:
        return mrNone;
    }
}

int MsgBox(const QString& text, const QString& caption, int flags)
{
    Q_UNUSED(caption);
    // Re-enable the progress window only when this call disabled it: it may have been closed
    // (or cancelled) while the box was up, and must not stay disabled for its next showing.
    QWidget* notify = NotifyWidget();
    const bool disabledHere = notify && NotifyNotCancelled() && notify->isEnabled();
    if (disabledHere)
        notify->setEnabled(false);
    const int result = MessageBoxCentered(text, flags);
    // The pointer is compared before it is used, because NotifyWidget no longer returns this
    // window if it was destroyed or replaced while the box was up.
    if (disabledHere && NotifyWidget() == notify)
        notify->setEnabled(true);
    return result;
}

void ShowExceptionMessage(const QString& text)
{
    MsgBox(text, QString(), MB_ICONERROR);
}

QString FillMsg(const QString& messageTemplate, const QString& value)
{
    // One call fills one placeholder: "? of ?" with 2 gives "2 of ?". A second call would hit a
    // "?" inside the first value before the next placeholder.
    const qsizetype at = messageTemplate.indexOf(QLatin1Char('?'));
    if (at < 0)
        return messageTemplate;
    QString out = messageTemplate;
    out.replace(at, 1, value);
    return out;
}

QString StripHotkeyChars(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('&'));
    out.remove(QLatin1Char('.'));
    return out;
}

QPoint CenterBox(const QRect& reference, QSize box, const QRect& screen, int bottomMargin)
{
    // Halves truncate toward zero, as the integer arithmetic of the old placement did.
    int top = reference.top() - screen.top() + (reference.height() - box.height()) / 2;
    // Both offsets are relative to the screen's origin, which is added back at the end. A box 360
    // wide over a reference at 100, 800 wide, on a screen starting at 0, gets left 100 + 220 =
    // 320.
    int left = reference.left() - screen.left() + (reference.width() - box.width()) / 2;
    if (top + box.height() > screen.height() - bottomMargin)
        top = screen.height() - bottomMargin - box.height();
    if (left + box.width() > screen.width())
        left = screen.width() - box.width();
    // The zero limits come last so that a box larger than the screen keeps its top left corner
    // visible and overflows at the right and bottom.
    if (top < 0)
        top = 0;
    if (left < 0)
        left = 0;
    return QPoint(screen.left() + left, screen.top() + top);
}

QPoint CenterOnMainForm(QSize box)
{
    const QRect screen = screenRect();
    QWidget* reference = namedActiveWindow();
    if (!reference)
        reference = MainFormWidget();
    const QRect area = reference ? reference->frameGeometry() : screen;
    return CenterBox(area, box, screen, 60);
}

QPoint CenterOverForm(QSize box, QWidget* form)
{
    const QRect screen = screenRect();
    if (!form)
        form = MainFormWidget();
    const QRect area = form ? form->frameGeometry() : screen;
    return CenterBox(area, box, screen, 0);
}

void CenterForm(QWidget* reference, QWidget* form)
{
    if (!form)
        return;
    // The frame is included because move() places the outer corner of a window, not its contents.
    const QSize size = form->frameGeometry().size();
    form->move(reference ? CenterOverForm(size, reference) : CenterOnMainForm(size));
}

void CenterActiveForm(QWidget* active)
{
    if (!active)
        return;
    // Having a name is what separates a form from a message box here. A named window is only
    // remembered and stays where it is.
    if (!active->objectName().isEmpty()) {
        g_remembered = active;
        return;
    }
    if (QWidget* over = RememberedForm()) {
        active->move(CenterOverForm(active->frameGeometry().size(), over));
        active->setWindowTitle(over->windowTitle());
    }
}

QWidget* RememberedForm()
{
    // A hidden form is passed over but not forgotten: it counts again as soon as it is shown,
    // unless another named window has become active since.
    QWidget* form = g_remembered.data();
    if (form && form->isVisible())
        return form;
    // A dialog that was closed lives on hidden and is no longer where the user works; without a
    // window system that activates the main window again, the main window is.
    QWidget* main = MainFormWidget();
    return main && main->isVisible() && !main->objectName().isEmpty() ? main : nullptr;
}

}  // namespace pravel
