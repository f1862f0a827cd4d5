/*
 * Asks for a folder name and leaves it in the Name field for the caller; no folder is created
 * here. Each showing starts with an empty name and a disabled OK button, which NameChange enables
 * while there is text. OK and Cancel record their choice in Cancelled before done(), from which
 * FormClose derives the result.
 */
#include "customers/CreFldr.h"

#include "foundation/Messages.h"
#include "foundation/Services.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pravel {

TfrmCreFldr* frmCreFldr = nullptr;

TfrmCreFldr::TfrmCreFldr(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("NameChange"), &TfrmCreFldr::NameChange);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmCreFldr::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmCreFldr::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmCreFldr.form"), handlers);
    curFolder = form.Get<QLabel>(QStringLiteral("curFolder"));
    Name = form.Get<QLineEdit>(QStringLiteral("Name"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    // The first instance alive takes the global pointer; its destructor gives it up again.
    if (!frmCreFldr)
        frmCreFldr = this;
}

TfrmCreFldr::~TfrmCreFldr()
{
    if (frmCreFldr == this)
        frmCreFldr = nullptr;
}

void TfrmCreFldr::FormShow()
{
    CenterForm(MainFormWidget(), this);
    Cancelled = true;
    Name->clear();
    stdOKBtn->setEnabled(false);
    Name->setFocus();
}

void TfrmCreFldr::NameChange(QObject*)
{
    stdOKBtn->setEnabled(!Name->text().isEmpty());
}

void TfrmCreFldr::stdOKBtnClick(QObject*)
{
    if (Name->text().isEmpty())
        return;
    Cancelled = false;
    done(mrOk);
}

void TfrmCreFldr::stdCancelBtnClick(QObject*)
{
    Cancelled = true;
    done(mrCancel);
}

int TfrmCreFldr::FormClose(int)
{
    // The requested result is ignored: Cancel asks for mrCancel, yet the dialog closes with mrNo.
    return Cancelled ? mrNo : mrOk;
}

}  // namespace pravel
