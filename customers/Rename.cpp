/*
 * Gives the current customer file or the current library a new name by editing its record in a
 * data set shared through Data1. FormShow fills in the old name and marks the dialog cancelled,
 * the OK handler clears that mark only once the record is stored, and FormClose turns the mark
 * into the result. A refused name or a failed store returns without calling done, so the dialog
 * stays open for another try. The library dialog also locks the record on OK and must bring the
 * cursor back after its duplicate search.
 */
#include "customers/Rename.h"

#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "platform/db/DataSet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pravel {

namespace {

const QString kName = QStringLiteral("name_cust");
const QString kLibName = QStringLiteral("name_lib");

}  // namespace

// --- Rename Customer File ---------------------------------------------------------------------

TfrmRename::TfrmRename(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmRename::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmRename::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmRename.form"), handlers);
    CurName = form.Get<QLabel>(QStringLiteral("CurName"));
    Name = form.Get<QLineEdit>(QStringLiteral("Name"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
}

void TfrmRename::FormShow()
{
    // Closing by the close box counts as Cancel: the caller then leaves the file alone.
    Cancelled = true;
    Name->clear();
    CurName->setText(QStringLiteral("Untitled"));
    db::DataSet* customer = Data1->Customer;
    // The name is read only when the data set is open and has the field. Otherwise, as with an
    // empty name, the label stays "Untitled" and the edit box stays empty.
    const QString current = customer->Active() && customer->FindField(kName) ? customer->FieldByName(kName).AsString()
                                                                             : QString();
    if (!current.isEmpty()) {
        CurName->setText(current);
        Name->setText(current);
    }
    Name->setFocus();
    Name->selectAll();
}

void TfrmRename::stdCancelBtnClick(QObject*)
{
    Cancelled = true;
    done(mrCancel);
}

void TfrmRename::stdOKBtnClick(QObject*)
{
    const QString name = Name->text().trimmed();
    Name->setText(name);
    // CustQ is reopened so that the search also sees names stored since it was last opened. Letter
    // case is ignored: "north" is refused when "North" is found.
    Data1->ReopenDataSet(Data1->CustQ);
    if (!name.isEmpty() && Data1->CustQ->Locate(kName, name, {.caseInsensitive = true})) {
        Msg(26, MB_ICONINFORMATION, name);
        Name->setFocus();
        return;
    }
    if (name.isEmpty()) {
        Msg(18, MB_ICONINFORMATION);
        Name->setFocus();
        return;
    }
    db::DataSet* customer = Data1->Customer;
    const bool untitled = Data1->Untitled;
    // A record already in edit or insert state keeps that state and its pending values; only a
    // browsed one needs Edit. When Edit fails, the name has not been touched yet.
    if (customer->State() == db::DataSetState::Browse) {
        try {
            customer->Edit();
        } catch (const db::DbError& e) {
            if (e.Kind() == db::DbErrorKind::Locked)
                Data1->ShowMsg(63);
            else
                MsgBox(e.Message(), windowTitle(), MB_ICONERROR);
            return;
        }
    }
    customer->FieldByName(kName).SetAsString(name);
    if (untitled)
        customer->FieldByName(QStringLiteral("id_lib")).SetAsInteger(Data1->CurLibId);
    // A file that could not be stored keeps its name and stays the file it was; the reason has
    // been shown.
    if (!Data1->SaveCustomerFile())
        return;
    // The key of a file stored for the first time is read only after the save has succeeded, so a
    // failed save leaves CurCustId as it was.
    if (untitled)
        Data1->CurCustId = customer->FieldByName(QStringLiteral("id_cust")).AsInteger();
    Cancelled = false;
    done(mrOk);
}

int TfrmRename::FormClose(int)
{
    return Cancelled ? mrCancel : mrOk;
}

// --- Rename Library ---------------------------------------------------------------------------

TfrmRenameLi::TfrmRenameLi(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("stdOKBtnClick"), &TfrmRenameLi::stdOKBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmRenameLi::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmRenameLi.form"), handlers);
    CurName = form.Get<QLabel>(QStringLiteral("CurName"));
    Name = form.Get<QLineEdit>(QStringLiteral("Name"));
    stdOKBtn = form.Get<QPushButton>(QStringLiteral("stdOKBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
}

void TfrmRenameLi::FormShow()
{
    Cancelled = true;
    const QString current = Data1->Librarys->IsEmpty() ? QString() : Data1->Librarys->FieldByName(kLibName).AsString();
    CurName->setText(current);
    Name->setText(current);
    Name->setFocus();
    Name->selectAll();
}

void TfrmRenameLi::stdCancelBtnClick(QObject*)
{
    Data1->Librarys->ReleaseRecordLocks();
    Cancelled = true;
    done(mrCancel);
}

void TfrmRenameLi::stdOKBtnClick(QObject*)
{
    db::DataSet* librarys = Data1->Librarys;
    const QString name = Name->text().trimmed();
    Name->setText(name);
    if (librarys->IsEmpty())
        return;
    // The lock comes before the search and the edit. A refused name keeps it while the user tries
    // again; Cancel, a successful rename or FormClose gives it up.
    if (!librarys->LockRecord()) {
        Data1->ShowMsg(64);
        return;
    }
    const db::Bookmark mark = librarys->GetBookmark();
    // Locate moves the cursor that the rest of the program shares, so the way back is used on both
    // the refusing and the storing paths. A bookmark that can no longer be reached is ignored.
    const auto back = [&] {
        try {
            librarys->GotoBookmark(mark);
        } catch (const db::DbError&) {
        }
    };
    // The name is compared with every library, this one included: the unchanged name, also in
    // other letter case, is refused too.
    if (!name.isEmpty() && librarys->Locate(kLibName, name, {.caseInsensitive = true})) {
        back();
        Msg(12, MB_ICONINFORMATION, name);
        Name->setFocus();
        return;
    }
    if (name.isEmpty()) {
        Msg(18, MB_ICONINFORMATION);
        Name->setFocus();
        return;
    }
    // The edit below applies to the current record, so the cursor must be on the library being
    // renamed and not where the search left it.
    back();
    try {
        librarys->Edit();
        librarys->FieldByName(kLibName).SetAsString(name);
        librarys->Post();
    } catch (const db::DbError& e) {
        // The pending edit is dropped before the cursor moves. A unique violation is possible
        // although the search found nothing, since another workstation can store the same name in
        // between; it gets the same message as a duplicate found by the search.
        librarys->Cancel();
        back();
        if (e.Kind() == db::DbErrorKind::UniqueViolation)
            Msg(12, MB_ICONINFORMATION, name);
        else if (e.Kind() == db::DbErrorKind::Locked)
            Data1->ShowMsg(64);
        else
            MsgBox(e.Message(), windowTitle(), MB_ICONERROR);
        return;
    }
    back();
    librarys->ReleaseRecordLocks();
    Cancelled = false;
    done(mrOk);
}

int TfrmRenameLi::FormClose(int)
{
    // Covers a close that goes through neither button after a refused OK has left the record
    // locked.
    Data1->Librarys->ReleaseRecordLocks();
    return Cancelled ? mrCancel : mrOk;
}

}  // namespace pravel
