/*
 * Lets the user pick a library and, after confirmation, deletes its customer files and then the
 * library itself. Showing the dialog narrows LibTQ and loads the list; a delete locks the library
 * record, asks its questions, removes the files one by one and loads the list again. The data sets
 * belong to Data1 and outlast the dialog, so closing points their filters back at the current
 * library. changed_ links the two ends: a delete sets it, and the closing code turns it into mrOk
 * or mrCancel.
 */
#include "customers/DelLib.h"

#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "foundation/ColListView.h"
#include "foundation/Messages.h"
#include "foundation/StartupValues.h"

#include <QApplication>
#include <QPushButton>

namespace pravel {

namespace {

const QString kLib = QStringLiteral("id_lib");
const QString kLibName = QStringLiteral("name_lib");

}  // namespace

TfrmDelLib::TfrmDelLib(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("DelBtnClick"), &TfrmDelLib::DelBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmDelLib::stdCancelBtnClick);
    Handle(handlers, QStringLiteral("ListBoxChange"), &TfrmDelLib::ListBoxChange);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmDelLib.form"), handlers);
    ListBox = form.Get<TColListView>(QStringLiteral("ListBox"));
    DelBtn = form.Get<QPushButton>(QStringLiteral("DelBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
}

void TfrmDelLib::enableDelete()
{
    DelBtn->setEnabled(ListBox->SelCount() > 0);
}

void TfrmDelLib::ListBoxChange(QObject*)
{
    enableDelete();
}

void TfrmDelLib::FormShow()
{
    // Cleared at each showing, so that a delete from an earlier showing does not count for this
    // one.
    changed_ = false;
    db::DataSet* libs = Data1->LibTQ;
    libs->Close();
    libs->SetFilter(QStringLiteral("id_lib<>1"));
    libs->SetFiltered(true);
    ListBox->LoadItems();
    // The current library is preselected by its name. With no current library, or one that cannot
    // be located, the selection stays as LoadItems left it.
    if (Data1->CurLibId != 0 && Data1->Librarys->Locate(kLib, Data1->CurLibId))
        ListBox->SelectItem(Data1->Librarys->Value(kLibName));
    enableDelete();
    ListBox->setFocus();
}

void TfrmDelLib::stdCancelBtnClick(QObject*)
{
    done(mrCancel);
}

void TfrmDelLib::DelBtnClick(QObject*)
{
    db::DataSet* libs = Data1->LibTQ;
    db::DataSet* librarys = Data1->Librarys;
    db::DataSet* customer = Data1->Customer;
    if (!libs->Active() || libs->IsEmpty() || ListBox->SelCount() == 0)
        return;
    const QString name = libs->FieldByName(kLibName).AsString();
    const int idLib = libs->FieldByName(kLib).AsInteger();
    const QString prompt = MsgText(39) + QStringLiteral(" - ") + name;

    // The lock is taken before any question is asked and kept until the end, so each way out from
    // here on has to call release(). A database error counts as a lock not obtained: message 64 is
    // shown and nothing is deleted.
    bool held = false;
    try {
        if (librarys->Locate(kLib, idLib)) {
            librarys->ReleaseRecordLocks();
            held = librarys->LockRecord();
        }
    } catch (const db::DbError&) {
        held = false;
    }
    const auto release = [&] { librarys->ReleaseRecordLocks(); };
    if (!held) {
        Data1->ShowMsg(64);
    } else {
        // A true result from AskLibraryPasscode ends the delete. The current library is not asked
        // for again.
        if (RestrictedMode && idLib != Data1->CurLibId && Data1->AskLibraryPasscode(prompt, idLib)) {
            release();
            return;
        }
        Data1->CustQ->SetFilter(QStringLiteral("id_lib=%1").arg(idLib));
        Data1->ReopenDataSet(Data1->CustQ);
        // A library with files takes two confirmations, messages 10 and 22; an empty one takes
        // just message 22.
        if (!Data1->CustQ->IsEmpty() && Msg(10, MB_YESNO | MB_ICONQUESTION, name) != mrYes) {
            release();
            return;
        }
        if (Msg(22, MB_YESNO | MB_ICONQUESTION) != mrYes) {
            release();
            return;
        }
        // With its library going, the current file is given up. The zero also tells the code below
        // not to return to the bookmark.
        if (idLib == Data1->CurLibId)
            Data1->CurCustId = 0;
        const db::Bookmark mark = customer->GetBookmark();
        bool someFailed = false;
        {
            WaitCursor wait;
            LoadPause pause;
            // Opened again because files may have come or gone while the questions stood on the
            // screen.
            Data1->ReopenDataSet(Data1->CustQ);
            // The ids are gathered first, so the walk through CustQ is over before the first
            // record is deleted through Customer.
            QList<int> ids;
            Data1->CustQ->ForEachRecord([&] { ids.append(Data1->CustQ->FieldByName(QStringLiteral("id_cust")).AsInteger()); });
            for (const int id : ids) {
                // Caught for each file, so one that cannot be deleted does not stop the rest.
                try {
                    if (customer->Locate(QStringLiteral("id_cust"), id)) {
                        customer->Delete();
                        changed_ = true;
                    }
                } catch (const db::DbError&) {
                    // Another workstation holds it: it stays, and so does its library.
                    someFailed = true;
                }
            }
            if (Data1->CurCustId != 0) {
                try {
                    customer->GotoBookmark(mark);
                } catch (const db::DbError&) {
                }
            }
        }
        Data1->ReopenDataSet(Data1->CustQ);
        // The library goes only when it is empty at that moment: a file another workstation
        // puts into it meanwhile keeps it.
        bool libraryDeleted = false;
        if (Data1->CustQ->IsEmpty()) {
            db::Transaction t(Data1->Data);
            if (Data1->Data.Scalar(QStringLiteral("SELECT count(*) FROM customer WHERE id_lib = ?"), {idLib}).toInt() == 0 &&
                librarys->Locate(kLib, idLib)) {
                librarys->Delete();
                t.Commit();
                libraryDeleted = true;
                changed_ = true;
            }
        }
        // Message 70 needs both: the library is still there and at least one delete failed.
        if (!libraryDeleted && someFailed)
            Data1->ShowMsg(70);
        release();
    }
    ListBox->LoadItems();
    enableDelete();
    // No selection after the reload means nothing is left to act on, and the dialog closes itself.
    if (!DelBtn->isEnabled())
        done(changed_ ? mrOk : mrCancel);
}

int TfrmDelLib::FormClose(int)
{
    // Locate also brings Librarys back from the deleted library's place. With library 3 current,
    // LibTQ then lists id_lib<>3 and CustQ id_lib=3.
    if (Data1->CurLibId != 0 && Data1->Librarys->Locate(kLib, Data1->CurLibId)) {
        Data1->LibTQ->SetFilter(QStringLiteral("id_lib<>%1").arg(Data1->CurLibId));
        Data1->LibTQ->SetFiltered(true);
        Data1->ReopenDataSet(Data1->LibTQ);
        Data1->CustQ->SetFilter(QStringLiteral("id_lib=%1").arg(Data1->CurLibId));
        Data1->ReopenDataSet(Data1->CustQ);
    }
    return changed_ ? mrOk : mrCancel;
}

}  // namespace pravel
