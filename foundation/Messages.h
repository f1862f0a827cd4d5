#pragma once

// Telling the user things: one message operation with the old flag notation, message templates,
// and placing dialogs and forms over the window the user works in.

#include "platform/Prompter.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace pravel {

// Message-box flags: bits 0-3 the buttons, bits 4-7 the icon, bits 8-11 the default button
// (0 the first, 0x100 the second).
enum : int {
    MB_OK = 0x00,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};

// Buttons, dialog type and default button of a flag value (values outside the tables give no
// buttons and the custom type; no default button given means the first).
MsgDlgButtons ButtonsOfFlags(int flags);
MsgDlgType TypeOfFlags(int flags);
std::optional<MsgDlgButton> DefaultButtonOfFlags(int flags);

// Shows text with the buttons and icon of flags and returns 1 OK, 2 Cancel, 6 Yes, 7 No or 0.
// The caption is accepted for the callers' sake; the box carries the caption of the window it
// was raised from. The progress window cannot be used while the box is up.
int MsgBox(const QString& text, const QString& caption, int flags);
int MessageBoxCentered(const QString& text, int flags);
int MessageDlgCentered(const QString& text, MsgDlgType type, MsgDlgButtons buttons,
                       std::optional<MsgDlgButton> defaultButton = std::nullopt);
int ShowMessageCentered(const QString& text, MsgDlgType type);
// An error that escaped an operation, shown the way the application shows exceptions.
void ShowExceptionMessage(const QString& text);

// The template with its first "?" replaced by value.
QString FillMsg(const QString& messageTemplate, const QString& value);
inline QString FillMsg(const QString& messageTemplate, int value)
{
    return FillMsg(messageTemplate, QString::number(value));
}
// Menu captions as plain words: every "&", then every ".", removed.
QString StripHotkeyChars(const QString& text);

// The corner that centres a box over a reference rectangle, held on the screen: its bottom
// stays bottomMargin above the screen's lower edge, its right edge on the screen, and top and
// left never negative (all relative to the screen's origin).
QPoint CenterBox(const QRect& reference, QSize box, const QRect& screen, int bottomMargin);
// Centres over the active named window, else the main window, else the whole screen; keeps
// 60 pixels free at the bottom of the screen.
QPoint CenterOnMainForm(QSize box);
// Centres over form (the main window when none), without the bottom margin.
QPoint CenterOverForm(QSize box, QWidget* form);
// Moves form over reference, or where CenterOnMainForm puts it when no reference is given.
void CenterForm(QWidget* reference, QWidget* form);
// Called for every newly active window: a named one becomes the remembered form; an unnamed
// one (a message box) is centred over the remembered form and takes its caption.
void CenterActiveForm(QWidget* active);
// The remembered form while it is shown; once it is hidden, the main window (when shown).
QWidget* RememberedForm();

// Size of the standard message box used for positioning, for a pixel density.
QSize MessageBoxSizeFor(qreal dotsPerInch);

}  // namespace pravel
