/*
 * Checks what the user types for a new library and stores it as a record with a hashed passcode.
 * The constructor ties the form's events to the handlers; the focus handlers keep the two passcode
 * fields in step, and the OK handler runs its checks in order (name taken, fields empty, length,
 * confirmation) before it appends. Names are looked up in Libs, a read-only set of the dialog's
 * own, while the new record goes through the shared Data1->Librarys.
 */
#include "customers/NewLib.h"

#include "customers/Data1.h"
#include "customers/Passcodes.h"
#include "foundation/Messages.h"
#include "platform/db/DataSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace pravel {

namespace {

constexpr int kPostAttempts = 10;

}  // namespace

TfrmNewLib::TfrmNewLib(QWidget* parent) : TCustDialog(parent)
{
    Libs = new db::DataSet(Data1->Data, this);
    Libs->setObjectName(QStringLiteral("Libs"));
    Libs->SetTableName(QStringLiteral("librarys"));
    Libs->SetColumns({QStringLiteral("name_lib"), QStringLiteral("id_lib")});
    Libs->SetReadOnly(true);
    Libs->BeforeOpen = [](db::DataSet& ds) { Data1->LibTQBeforeOpen(ds); };
    // LoadForm takes this table, so the handlers are entered before the form is loaded.
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("NameEnter"), &TfrmNewLib::NameEnter);
    Handle(handlers, QStringLiteral("NCodeEnter"), &TfrmNewLib::NCodeEnter);
    Handle(handlers, QStringLiteral("NCodeExit"), &TfrmNewLib::NCodeExit);
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmNewLib::stdOKBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmNewLib.form"), handlers);
    Name = form.Get<QLineEdit>(QStringLiteral("Name"));
    NCode = form.Get<QLineEdit>(QStringLiteral("NCode"));
    CCode = form.Get<QLineEdit>(QStringLiteral("CCode"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    LimitToPasscodeCharacters(NCode);
    LimitToPasscodeCharacters(CCode);
    // The confirmation stays closed until NCodeEnter opens it, so it cannot be typed ahead of the
    // passcode.
    SetEditOpen(CCode, false);
}

void TfrmNewLib::FormShow()
{
    // Set before the fields are cleared and focused: a focus change caused by showing the dialog
    // must not raise NCodeExit's length message.
    showing_ = true;
    Name->clear();
    NCode->clear();
    CCode->clear();
    Name->setFocus();
}

void TfrmNewLib::NameEnter(QObject*)
{
    showing_ = false;
}

// Entering the passcode field drops the old confirmation, so a changed passcode has to be
// confirmed anew.
void TfrmNewLib::NCodeEnter(QObject*)
{
    CCode->clear();
    SetEditOpen(CCode, true);
}

void TfrmNewLib::NCodeExit(QObject*)
{
    QWidget* focus = QApplication::focusWidget();
    // No length check while the dialog is being shown, when the focus went to another window or
    // nowhere, or when the user is heading for Cancel.
    if (showing_ || !focus || focus->window() != this || focus->objectName() == QLatin1String("stdCancelBtn"))
        return;
    const qsizetype length = NCode->text().size();
    // An empty passcode passes here; the OK handler reports it.
    if (length != 0 && length != 6) {
        Msg(20, MB_ICONINFORMATION);
        // Deferred to the event loop, because the focus is still on its way to another widget
        // while this handler runs.
        QTimer::singleShot(0, NCode, [this] { NCode->setFocus(); });
    }
}

void TfrmNewLib::stdOKBtnClick(QObject*)
{
    const QString name = Name->text().trimmed();
    Name->setText(name);
    // Reopened so that names stored since the last look are found too. "Main" and "main" count as
    // the same name.
    Data1->ReopenDataSet(Libs);
    if (!name.isEmpty() && Libs->Locate(QStringLiteral("name_lib"), name, {.caseInsensitive = true})) {
        Msg(12, MB_ICONINFORMATION, name);
        Name->setFocus();
        return;
    }
    const QString code = NCode->text();
    if (name.isEmpty() || code.isEmpty()) {
        Msg(18, MB_ICONINFORMATION);
        if (!name.isEmpty() || (NCode->isEnabled() && code.size() != 6)) {
            if (code.isEmpty())
                NCode->setFocus();
        } else {
            Name->setFocus();
        }
        return;
    }
    if (code.size() != 6) {
        stdOKBtn->setFocus();
        return;
    }
    // Case is ignored here because HashPasscode lowers the passcode before hashing it.
    if (code.toLower() != CCode->text().toLower()) {
        Msg(19, MB_ICONINFORMATION);
        CCode->setFocus();
        return;
    }

    db::DataSet* librarys = Data1->Librarys;
    librarys->Append();
    librarys->FieldByName(QStringLiteral("name_lib")).SetAsString(name);
    librarys->FieldByName(QStringLiteral("password")).SetAsString(HashPasscode(code));
    QString failure;
    // Tried up to ten times until the set is back in Browse. A failure other than a duplicate name
    // goes round again, and the last message is kept for the user.
    for (int attempt = 0; attempt < kPostAttempts && librarys->State() != db::DataSetState::Browse; ++attempt) {
        try {
            librarys->Post();
        } catch (const db::DbError& e) {
            if (e.Kind() == db::DbErrorKind::UniqueViolation || e.Message().contains(QLatin1String("UniqName"))) {
                // Another workstation stored the same name meanwhile.
                librarys->Cancel();
                Data1->ShowMsg(64);
                return;
            }
            failure = e.Message();
        }
    }
    if (librarys->State() != db::DataSetState::Browse) {
        // Without Cancel the shared Librarys set would keep the unposted record.
        librarys->Cancel();
        MsgBox(FillMsg(QStringLiteral("The library '?' could not be stored."), name) + QLatin1Char('\n') + failure,
               windowTitle(), MB_ICONERROR);
        done(mrCancel);
        return;
    }
    showing_ = false;
    done(mrOk);
}

}  // namespace pravel
