/*
 * Asks for a passcode and judges it while the dialog is closing, not in the OK button's handler.
 * OK clears Cancelled and requests the close; CloseQuery then checks the text and either lets the
 * dialog go or keeps it open after a growing wait. Cancelled carries the decision between the
 * handlers, CloseQuery and FormClose.
 */
#include "customers/Log.h"

#include "customers/Data1.h"
#include "customers/Passcodes.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace pravel {

TfrmEnter* frmEnter = nullptr;

// With the default values, failures 1, 2 and 5 give 1000, 2000 and 16000 ms; the sixth would give
// 32000 and is cut to 16000. Limiting the shift to 20 keeps the 64-bit product from overflowing.
int PasscodeRetry::DelayAfter(int failureCount) const
{
    if (failureCount <= 0 || firstMs <= 0)
        return 0;
    const qint64 delay = qint64(firstMs) << std::min(failureCount - 1, 20);
    return int(std::min<qint64>(delay, std::max(maxMs, firstMs)));
}

void PasscodeRetry::Failed()
{
    ++failures;
    const int ms = DelayAfter(failures);
    if (ms > 0 && wait)
        wait(ms);
}

PasscodeRetry& PasscodeRetries()
{
    static PasscodeRetry retry{.wait = [](int ms) { DelayMs(ms); }};
    return retry;
}

TfrmEnter::TfrmEnter(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmEnter::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmEnter::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmEnter.form"), handlers);
    Password = form.Get<QLineEdit>(QStringLiteral("Password"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    if (!frmEnter)
        frmEnter = this;
}

TfrmEnter::~TfrmEnter()
{
    if (frmEnter == this)
        frmEnter = nullptr;
}

void TfrmEnter::FormShow()
{
    CenterForm(MainFormWidget(), this);
    // Until OK is pressed, closing the window by other means counts as cancelling and skips the
    // check.
    Cancelled = true;
    if (Data1 && Data1->Data.IsOpen())
        AddOperatorPasscode(Data1->Data, Data1->DefaultOperatorCode());
    Password->clear();
    Password->setFocus();
}

void TfrmEnter::stdOKBtnClick(QObject*)
{
    Cancelled = false;
    done(mrOk);
}

void TfrmEnter::stdCancelBtnClick(QObject*)
{
    Cancelled = true;
    done(mrCancel);
}

bool TfrmEnter::acceptTyped(const QString& typed)
{
    if (!TableMode())
        return check_(typed);
    if (!Data1 || !Data1->Data.IsOpen())
        return false;
    const int level = FindEntryPasscode(Data1->Data, typed);
    if (level <= 0)
        return false;
    Data1->AccessLevel = level;
    return true;
}

bool TfrmEnter::CloseQuery(int)
{
    if (!isVisible() || Cancelled)
        return true;
    const QString typed = Password->text();
    Password->clear();
    if (acceptTyped(typed)) {
        PasscodeRetries().Succeeded();
        return true;
    }
    // The wait processes events, so the dialog is disabled to keep a second attempt from starting
    // within it.
    busy_ = true;
    setEnabled(false);
    PasscodeRetries().Failed();
    setEnabled(true);
    busy_ = false;
    Msg(17, MB_ICONINFORMATION);
    Cancelled = true;
    Password->setFocus();
    return false;
}

int TfrmEnter::FormClose(int)
{
    const int result = Cancelled ? mrNo : mrOk;
    Cancelled = true;
    return result;
}

}  // namespace pravel
