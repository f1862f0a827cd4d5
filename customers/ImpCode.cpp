/*
 * Runs the dialog that takes a new passcode twice and hands it to the caller through
 * TargetPasscode. The constructor binds the handlers by name while loading the form; entering
 * NCode empties and opens CCode, and OK stores the code once NewPasscodeConfirmed accepts both
 * fields. Cancelled carries the outcome from the buttons to FormClose.
 */
#include "customers/ImpCode.h"

#include "foundation/Messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace pravel {

TfrmImpCode::TfrmImpCode(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("NCodeEnter"), &TfrmImpCode::NCodeEnter);
    Handle(handlers, QStringLiteral("NCodeExit"), &TfrmImpCode::NCodeExit);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmImpCode::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmImpCode::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmImpCode.form"), handlers);
    NCode = form.Get<QLineEdit>(QStringLiteral("NCode"));
    CCode = form.Get<QLineEdit>(QStringLiteral("CCode"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    LimitToPasscodeCharacters(NCode);
    LimitToPasscodeCharacters(CCode);
    SetEditOpen(CCode, false);
}

void TfrmImpCode::FormShow()
{
    // Set on each showing, so closing by any way but a confirmed OK counts as cancelled.
    Cancelled = true;
    NCode->clear();
    CCode->clear();
    SetEditOpen(CCode, false);
    NCode->setFocus();
}

void TfrmImpCode::NCodeEnter(QObject*)
{
    CCode->clear();
    SetEditOpen(CCode, true);
}

void TfrmImpCode::NCodeExit(QObject*)
{
    // No complaint when the focus went to another window or to Cancel, which must work with an
    // unfinished code.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != this || focus->objectName() == QLatin1String("stdCancelBtn"))
        return;
    // Unlike the change dialog, an empty passcode is complained about here too.
    if (NCode->text().size() != 6) {
        Msg(78, MB_ICONINFORMATION);
        // Deferred until the focus change under way has finished, which could otherwise override
        // it.
        QTimer::singleShot(0, NCode, [this] { NCode->setFocus(); });
    }
}

void TfrmImpCode::stdOKBtnClick(QObject*)
{
    if (!NewPasscodeConfirmed(NCode, CCode, stdOKBtn))
        return;
    const QString code = NCode->text();
    if (TargetPasscode)
        *TargetPasscode = code.toLatin1();
    Cancelled = false;
    done(mrOk);
}

void TfrmImpCode::stdCancelBtnClick(QObject*)
{
    Cancelled = true;
    done(mrCancel);
}

int TfrmImpCode::FormClose(int)
{
    return Cancelled ? mrNo : mrOk;
}

}  // namespace pravel
