/*
 * ConvClick reads one field and writes the other, and HexSide picks the direction. HexEnter and
 * DecEnter set HexSide, and the Enter key in a field sets it again before converting, so the
 * button works from the side last used. Text that is empty or does not parse leaves the other
 * field as it was.
 */
#include "mainwindow/Convert.h"

#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "params/FieldChecks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace pravel {

TfrmConvert::TfrmConvert(QWidget* parent) : QWidget(parent)
{
    HandlerTable handlers;
    handlers.Add(QStringLiteral("HexEnter"), this, &TfrmConvert::HexEnter);
    handlers.Add(QStringLiteral("DecEnter"), this, &TfrmConvert::DecEnter);
    handlers.Add(QStringLiteral("ConvClick"), this, &TfrmConvert::ConvClick);
    handlers.Add(QStringLiteral("stdCloseBtnClick"), this, &TfrmConvert::stdCloseBtnClick);
    const LoadedForm form = FormLoader::Load(this, QStringLiteral(":/forms/frmConvert.form"), handlers);
    Hex = form.Get<QLineEdit>(QStringLiteral("Hex"));
    Dec = form.Get<QLineEdit>(QStringLiteral("Dec"));
    Conv = form.Get<QPushButton>(QStringLiteral("Conv"));
    stdCloseBtn = form.Get<QPushButton>(QStringLiteral("stdCloseBtn"));
    // These handlers are attached to the widgets just looked up, so they must follow the Get
    // calls.
    SetKeyPressHandler(Hex, [this](QObject* s, QChar& k) { HexKeyPress(s, k); });
    SetKeyPressHandler(Dec, [this](QObject* s, QChar& k) { DecKeyPress(s, k); });
    setWindowFlag(Qt::Tool);
    // Closing frees the window; the registry then creates a new one on the next command.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TfrmConvert::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Hex->setFocus();
}

void TfrmConvert::HexEnter(QObject*)
{
    HexSide = true;
}

void TfrmConvert::DecEnter(QObject*)
{
    HexSide = false;
}

void TfrmConvert::HexKeyPress(QObject*, QChar& key)
{
    if (key == QLatin1Char('\r')) {
        key = QChar();
        HexSide = true;
        ConvClick(nullptr);
        Hex->selectAll();
        return;
    }
    CheckRangeKey(Hex, key, QStringLiteral("[0-9],[A-F],[a-f]"));
}

void TfrmConvert::DecKeyPress(QObject*, QChar& key)
{
    if (key == QLatin1Char('\r')) {
        key = QChar();
        bool ok = false;
        // toInt runs first and sets ok, so the order of the two conditions matters. Here 300
        // becomes 255 and then FF in Hex, while the button skips this step and shows the message
        // for 300. Digits too large for an int leave ok false and stay as typed.
        if (Dec->text().toInt(&ok) >= 256 && ok)
            Dec->setText(QStringLiteral("255"));
        HexSide = false;
        ConvClick(nullptr);
        Dec->selectAll();
        return;
    }
    CheckRangeKey(Dec, key, QStringLiteral("[0-9]"));
}

void TfrmConvert::ConvClick(QObject*)
{
    if (HexSide) {
        bool ok = false;
        const int value = Hex->text().toInt(&ok, 16);
        if (!Hex->text().isEmpty() && ok)
            Dec->setText(QString::number(value));
        Hex->setFocus();
    } else {
        bool ok = false;
        const int value = Dec->text().toInt(&ok);
        // The result is padded to two digits and put in capitals, so 10 is written as 0A. A value
        // over 255 leaves Hex unchanged.
        if (!Dec->text().isEmpty() && ok) {
            // The hexadecimal field holds one byte: a larger value would show cut off.
            if (value > 255)
                MsgBox(FillMsg(QStringLiteral("? does not fit in one byte (0 to 255)."), value), windowTitle(),
                       MB_ICONINFORMATION);
            else
                Hex->setText(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
        }
        Dec->setFocus();
    }
}

void TfrmConvert::stdCloseBtnClick(QObject*)
{
    close();
}

}  // namespace pravel
