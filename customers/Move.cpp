/*
 * Moves one or more customer files to another library by changing the library id of each customer
 * record. The chosen library is kept in the data module as MoveTargetLib, and the same choice
 * filters the module's CustTQ, which is then searched for a file of the same name. Moving starts
 * with the library and its passcode, checked once; each file then goes through its own name check,
 * edit and store. While the Open dialog is shown its selected rows supply the files, otherwise the
 * current customer record does.
 */
#include "customers/Move.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/Log.h"
#include "customers/MsgTable.h"
#include "customers/Open.h"
#include "customers/Passcodes.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "foundation/Messages.h"
#include "foundation/StartupValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pravel {

TfrmMove::TfrmMove(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("LibSelClick"), &TfrmMove::LibSelClick);
    Handle(handlers, QStringLiteral("MoveBtnClick"), &TfrmMove::MoveBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmMove.form"), handlers);
    LibSel = form.Get<TDBCBox>(QStringLiteral("LibSel"));
    Code = form.Get<QLineEdit>(QStringLiteral("Code"));
    PCLbl = form.Get<QLabel>(QStringLiteral("PCLbl"));
    MoveBtn = form.Get<QPushButton>(QStringLiteral("MoveBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
}

bool TfrmMove::fromOpen() const
{
    return frmOpen && frmFind && frmOpen->isVisible();
}

void TfrmMove::FormShow()
{
    LibSel->LoadItems();
    db::DataSet* libs = Data1->LibTQ;
    // The target of the last move is offered again; if that library is no longer in the list, the
    // first one is taken.
    if (!libs->Locate(kFieldIdLib, Data1->MoveTargetLib))
        libs->First();
    if (!libs->IsEmpty())
        LibSel->SelectItem(libs->Value(kFieldNameLib), true);
    LibSel->setFocus();
    Code->clear();
}

void TfrmMove::LibSelClick(QObject*)
{
    db::DataSet* libs = Data1->LibTQ;
    if (!libs->Active() || libs->IsEmpty())
        return;
    Data1->MoveTargetLib = libs->FieldByName(kFieldIdLib).AsInteger();
    // CheckTargetLibrary relies on this filter: without it, a same-named file in some other
    // library would count as a clash.
    Data1->CustTQ->SetFilter(QStringLiteral("id_lib=%1").arg(Data1->MoveTargetLib));
    const bool ask = Data1->MoveTargetLib != 1 && RestrictedMode;
    Code->setVisible(ask);
    PCLbl->setVisible(ask);
}

int TfrmMove::FilesToMove() const
{
    return fromOpen() ? frmOpen->ColLView->SelCount() : 1;
}

void TfrmMove::GoToSelectedFile(int i)
{
    if (!fromOpen())
        return;
    const QList<int> rows = frmOpen->ColLView->SelectedRows();
    if (i < 0 || i >= rows.size() || !frmOpen->ColLView->GotoRowRecord(rows[i]))
        return;
    // The row's record is reached through the Find dialog's data set, and its id then positions
    // the other two. An index outside the selection leaves all of them where they are.
    const int id = frmFind->Sort->FieldByName(kFieldIdCust).AsInteger();
    Data1->CustQ->Locate(kFieldIdCust, id);
    Data1->Customer->Locate(kFieldIdCust, id);
}

bool TfrmMove::CheckTargetLibrary(int& replacedCustId)
{
    replacedCustId = 0;
    const QString name = Data1->Customer->FieldByName(kFieldNameCust).AsString();
    // Reopened so that the name search works on current rows.
    Data1->ReopenDataSet(Data1->CustTQ);
    QString libName;
    if (!LockChosenLibrary(LibSel, libName))
        return false;
    db::DataSet* files = Data1->CustTQ;
    if (!files->Locate(kFieldNameCust, name, {.caseInsensitive = true}))
        return true;
    if (files->FieldByName(QStringLiteral("Default")).AsBoolean()) {
        Msg(25, MB_ICONINFORMATION, name);
        return false;
    }
    if (Msg(11, MB_YESNO | MB_ICONQUESTION, libName + QLatin1Char('/') + name) != mrYes)
        return false;
    const int other = files->FieldByName(kFieldIdCust).AsInteger();
    // The question may stay open for a while, so the table is asked directly whether the file to
    // be replaced still exists.
    if (!Data1->Data.Scalar(QStringLiteral("SELECT 1 FROM customer WHERE id_cust = ?"), {other}).isValid()) {
        Data1->ShowMsg(63);
        return false;
    }
    replacedCustId = other;
    return true;
}

void TfrmMove::MoveBtnClick(QObject*)
{
    db::DataSet* customer = Data1->Customer;
    const db::Bookmark start = customer->GetBookmark();
    const int target = Data1->MoveTargetLib;
    if (!Data1->Librarys->Locate(kFieldIdLib, target)) {
        Data1->ShowMsg(64);
        FormShow();
        return;
    }
    // Hidden means that LibSelClick found no passcode necessary. The passcode is checked once,
    // before the loop, and covers all the files.
    if (!Code->isHidden()) {
        const QString typed = Code->text();
        if (typed.isEmpty()) {
            Msg(18, MB_ICONINFORMATION);
            Code->setFocus();
            return;
        }
        if (!CheckLibraryPasscode(Data1->Data, target, typed)) {
            // Same wait as in the Entry Passcode dialog, with the same shared failure count; the
            // dialog is disabled because events are processed meanwhile.
            busy_ = true;
            setEnabled(false);
            PasscodeRetries().Failed();
            setEnabled(true);
            busy_ = false;
            Msg(17, MB_ICONINFORMATION);
            return;
        }
        PasscodeRetries().Succeeded();
    }
    const QString targetName = Data1->Librarys->FieldByName(kFieldNameLib).AsString();
    const bool several = fromOpen();
    const auto release = [] { Data1->Librarys->ReleaseRecordLocks(); };
    int moved = 0;
    QString movedName;
    const int count = FilesToMove();
    for (int i = 0; i < count; ++i) {
        GoToSelectedFile(i);
        const db::Bookmark position = customer->GetBookmark();
        const QString name = customer->FieldByName(kFieldNameCust).AsString();
        int replaced = 0;
        const bool passed = CheckTargetLibrary(replaced);
        release();
        // The edit below must change the file in hand, so its record is made current again after
        // the check.
        customer->ReturnTo(position);
        bool stored = false;
        if (passed) {
            try {
                customer->Edit();
                customer->FieldByName(kFieldIdLib).SetAsInteger(target);
                // The same-named file goes only together with the move being stored.
                stored = replaced ? Data1->ReplaceCustomerFile(replaced) : Data1->SaveCustomerFile();
            } catch (const db::DbError& e) {
                // Drops the pending library change, so the record doesn't stay in edit state when
                // the loop goes on to the next file.
                customer->Cancel();
                if (e.Kind() == db::DbErrorKind::Locked)
                    Data1->ShowMsg(63);
                else
                    MsgBox(e.Message(), windowTitle(), MB_ICONERROR);
            }
        }
        // With several files a refused one is skipped: if the second of three is refused, two are
        // moved and the dialog still ends with mrOk. A single refused file ends the handler here
        // without closing the dialog.
        if (stored) {
            ++moved;
            movedName = name;
        } else if (!several) {
            return;  // the dialog stays open
        }
    }
    if (several) {
        if (moved == 0) {
            done(mrCancel);
            return;
        }
        // The loop has walked through the selected files, so the record that was current at the
        // start is restored.
        customer->ReturnTo(start);
    } else {
        MsgBox(FillMsg(FillMsg(MsgText(21), movedName), targetName), windowTitle(), MB_ICONINFORMATION);
    }
    done(mrOk);
}

}  // namespace pravel
