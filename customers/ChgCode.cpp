/*
 * Takes a passcode change through fields that open in turn: a matching old passcode opens NCode,
 * entering NCode opens CCode, and OK compares the two. The old passcode is checked against the
 * string behind TargetPasscode or, without one, the entry-passcode table; rememberedRecord_ then
 * carries the matching item from the check to the OK step. The check runs on entering the field or
 * when checkTimer_ runs out after typing. Cancelled is cleared before done(mrOk), because
 * CloseQuery and FormClose read it on the way out.
 */
#include "customers/ChgCode.h"

#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "customers/Passcodes.h"
#include "foundation/Messages.h"
#include "foundation/Services.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace pravel {

TfrmChange* frmChange = nullptr;

namespace {

// The focus moves to another control of the dialog (not away with the window).
bool focusStaysIn(QWidget* dialog)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == dialog;
}

bool focusGoesTo(const char* name)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->objectName() == QLatin1String(name);
}

}  // namespace

TfrmChange::TfrmChange(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("OCodeEnter"), &TfrmChange::OCodeEnter);
    Handle(handlers, QStringLiteral("OCodeTyped"), &TfrmChange::OCodeTyped);
    Handle(handlers, QStringLiteral("NCodeEnter"), &TfrmChange::NCodeEnter);
    Handle(handlers, QStringLiteral("NCodeExit"), &TfrmChange::NCodeExit);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmChange::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmChange::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmChange.form"), handlers);
    OCode = form.Get<QLineEdit>(QStringLiteral("OCode"));
    NCode = form.Get<QLineEdit>(QStringLiteral("NCode"));
    CCode = form.Get<QLineEdit>(QStringLiteral("CCode"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    LimitToPasscodeCharacters(NCode);
    LimitToPasscodeCharacters(CCode);
    SetEditOpen(NCode, false);
    SetEditOpen(CCode, false);
    checkTimer_.setSingleShot(true);
    // The timeout does not pass through Handle, so it calls Guarded itself; otherwise an error
    // from the check would escape into the event loop.
    connect(&checkTimer_, &QTimer::timeout, this,
            [this] { Guarded(QStringLiteral("OCodeChange"), [this] { OCodeChange(OCode); }); });
    if (!frmChange)
        frmChange = this;
}

TfrmChange::~TfrmChange()
{
    if (frmChange == this)
        frmChange = nullptr;
}

void TfrmChange::FormShow()
{
    CenterForm(MainFormWidget(), this);
    Cancelled = true;
    rememberedCaption_ = windowTitle();
    if (!TargetPasscode && !MsgText(38).isEmpty())
        setWindowTitle(MsgText(38));
    {
        // With its signals blocked, clearing the field cannot pass for typing and start a check.
        const QSignalBlocker quiet(OCode);
        OCode->clear();
    }
    resetNewFields();
    OCode->setFocus();
}

void TfrmChange::resetNewFields()
{
    // A check still pending would open NCode again after this reset.
    checkTimer_.stop();
    NCode->clear();
    CCode->clear();
    SetEditOpen(CCode, false);
    SetEditOpen(NCode, false);
    stdOKBtn->setEnabled(false);
}

void TfrmChange::OCodeTyped(QObject*)
{
    // Nothing opens before the pause ends.
    SetEditOpen(NCode, false);
    stdOKBtn->setEnabled(false);
    // Starting a running timer begins its wait anew: with 200 ms, keys at 0, 150 and 300 ms lead
    // to one check at about 500 ms.
    checkTimer_.start(CheckPauseMs);
}

void TfrmChange::OCodeEnter(QObject*)
{
    resetNewFields();
    OCodeChange(OCode);
}

void TfrmChange::OCodeChange(QObject*)
{
    checkTimer_.stop();
    const QString typed = OCode->text();
    bool match = false;
    if (!typed.isEmpty()) {
        if (TargetPasscode) {
            match = PasscodeMatches(*TargetPasscode, typed);
        } else if (Data1 && Data1->Data.IsOpen()) {
            int item = 0;
            // The item is kept on a match alone, since stdOKBtnClick writes the new passcode to
            // that item.
            match = FindEntryPasscode(Data1->Data, typed, &item) > 0;
            if (match)
                rememberedRecord_ = item;
        }
    }
    SetEditOpen(NCode, match);
    stdOKBtn->setEnabled(match);
}

void TfrmChange::NCodeEnter(QObject*)
{
    // A first entry that may now change has to be confirmed afresh, so the earlier second typing
    // goes.
    CCode->clear();
    SetEditOpen(CCode, true);
}

void TfrmChange::NCodeExit(QObject*)
{
    if (!focusStaysIn(this) || focusGoesTo("stdCancelBtn"))
        return;
    const qsizetype length = NCode->text().size();
    // An empty field may be left without a message here; NewPasscodeConfirmed catches it at OK.
    if (length != 0 && length != 6) {
        Msg(20, MB_ICONINFORMATION);
        // The focus change under way is allowed to finish first; the focus comes back to NCode
        // from the event loop.
        QTimer::singleShot(0, NCode, [this] { NCode->setFocus(); });
    }
}

void TfrmChange::stdOKBtnClick(QObject*)
{
    if (!NewPasscodeConfirmed(NCode, CCode, stdOKBtn))
        return;
    const QString fresh = NCode->text();
    if (TargetPasscode) {
        *TargetPasscode = HashPasscode(fresh);
    } else {
        if (!Data1 || !Data1->Data.IsOpen())
            return;
        int item = 0;
        // Two items may not share a passcode. If the old one matched item 2, a new one found under
        // item 3 is refused, one found under item 2 needs no write and closes with OK, and one
        // found nowhere is written to item 2.
        if (FindEntryPasscode(Data1->Data, fresh, &item) > 0) {
            if (item != rememberedRecord_) {
                // Another level's passcode: the whole entry is to be made again.
                Msg(69, MB_ICONINFORMATION);
                OCode->clear();
                OCode->setFocus();
                return;
            }
        } else {
            SetEntryPasscode(Data1->Data, rememberedRecord_, fresh);
        }
    }
    Cancelled = false;
    done(mrOk);
}

void TfrmChange::stdCancelBtnClick(QObject*)
{
    Cancelled = true;
    done(mrCancel);
}

bool TfrmChange::CloseQuery(int)
{
    return !(OCode->text().isEmpty() && !Cancelled);
}

int TfrmChange::FormClose(int)
{
    checkTimer_.stop();
    setWindowTitle(rememberedCaption_);
    NCode->clear();
    // Taken before Cancelled is reset below; the flag decides the result and the requested value
    // is ignored.
    const int result = Cancelled ? mrNo : mrOk;
    Cancelled = true;
    return result;
}

}  // namespace pravel
