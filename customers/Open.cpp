/*
 * Lets the user pick a library, lists its files and opens, deletes or moves them. A choice in
 * LibSel ends in applyLibrary, which puts one filter on both the Find dialog's Sort set, the
 * source of the list, and on Data1->CustQ, then reloads the list. Opening goes through frmFind as
 * well, so without that dialog the open, delete and find handlers do nothing. LibBookmark and
 * ListedIndex describe the listed library and must change together; handlers that alter a shared
 * set's filter or position have to put it back if the dialog stays open.
 */
#include "customers/Open.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/MsgTable.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Scaling.h"
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "link/LinkState.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QPushButton>

namespace pravel {

TfrmOpen* frmOpen = nullptr;

TfrmOpen::TfrmOpen(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("LibSelClick"), &TfrmOpen::LibSelClick);
    Handle(handlers, QStringLiteral("LibSelExit"), &TfrmOpen::LibSelExit);
    Handle(handlers, QStringLiteral("LibSelKeyPress"), &TfrmOpen::LibSelKeyPress);
    Handle(handlers, QStringLiteral("OpenClick"), &TfrmOpen::OpenClick);
    Handle(handlers, QStringLiteral("ColLViewChange"), &TfrmOpen::ColLViewChange);
    Handle(handlers, QStringLiteral("ColLViewKeyDown"), &TfrmOpen::ColLViewKeyDown);
    Handle(handlers, QStringLiteral("FFileClick"), &TfrmOpen::FFileClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmOpen.form"), handlers);
    LibSel = form.Get<TDBCBox>(QStringLiteral("LibSel"));
    ColLView = form.Get<TColListView>(QStringLiteral("ColLView"));
    Open = form.Get<QPushButton>(QStringLiteral("Open"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    FFile = form.Get<QPushButton>(QStringLiteral("FFile"));
    // The list shows the Find dialog's query, filtered to one library.
    if (frmFind)
        ColLView->SetItemSource(frmFind->Sort);
    setMinimumSize(509, 292);
    setMaximumWidth(660);
    ResetConstraints(this);
    // The first instance becomes the global one; the destructor clears the pointer only if it
    // still names this instance.
    if (!frmOpen)
        frmOpen = this;
}

TfrmOpen::~TfrmOpen()
{
    if (frmOpen == this)
        frmOpen = nullptr;
}

// Gives for example "id_lib=3 and (A or B)". The brackets matter: without them an "or" in
// SupportedTypesFilter would let in files of other libraries.
QString TfrmOpen::libraryFilter(int idLib) const
{
    QString filter = QStringLiteral("id_lib=%1").arg(idLib);
    if (!SupportedTypesFilter.isEmpty())
        filter += QStringLiteral(" and (") + SupportedTypesFilter + QLatin1Char(')');
    return filter;
}

void TfrmOpen::FormShow()
{
    CenterForm(MainFormWidget(), this);
    if (isMinimized())
        showNormal();
    db::DataSet* libs = Data1->LibTQ;
    libs->SetFilter(QString());  // every library, the default one included
    LibBookmark = db::Bookmark();
    // With no library listed, -1 differs from the index of a chosen entry, so the first choice is
    // not taken for a repeat.
    ListedIndex = -1;
    UnlockedLib = Data1->CurLibId;
    LibSel->LoadItems();
    // Starts on the current file's library, or on the first one when no file is open or its
    // library is not found.
    if (Data1->CurCustId == 0 || !Data1->Librarys->Locate(kFieldIdLib, Data1->CurLibId))
        Data1->Librarys->First();
    if (!Data1->Librarys->IsEmpty())
        LibSel->SelectItem(Data1->Librarys->Value(kFieldNameLib), true);
    Open->setEnabled(ColLView->SelCount() == 1);
}

void TfrmOpen::LibSelClick(QObject*)
{
    // While the list is dropped down a click is mere browsing; once it is closed the click counts
    // as Enter.
    if (!LibSel->DroppedDown())
        applyLibrary(QLatin1Char('\r'));
}

// Leaving the box counts as Escape, so a library browsed to but not chosen gives way to the listed
// one.
void TfrmOpen::LibSelExit(QObject*)
{
    applyLibrary(QChar(27));
}

void TfrmOpen::LibSelKeyPress(QObject*, QChar& key)
{
    // A key that changed nothing goes on: Enter on the listed library is the Open button's.
    if ((key == QLatin1Char('\r') || key == QChar(27)) && applyLibrary(key))
        key = QChar();
}

bool TfrmOpen::applyLibrary(QChar key)
{
    // Stops repeated events for the library already listed from reloading the list and losing its
    // selection.
    if (LibSel->currentIndex() == ListedIndex || (key != QLatin1Char('\r') && key != QChar(27)))
        return false;
    db::DataSet* libs = Data1->LibTQ;
    if (!libs->Active() || libs->IsEmpty())
        return false;
    if (key == QChar(27)) {
        // Browsed to another library without choosing it: the listed one stays.
        if (LibBookmark.valid) {
            libs->ReturnTo(LibBookmark);
            LibSel->SelectItem(libs->Value(kFieldNameLib), false);
        }
        // Handled even without a bookmark to go back to, so LibSelKeyPress swallows the Escape and
        // the dialog does not get it.
        return true;
    }
    // The library comes from LibTQ's current record, not from the text in the box. Both sets get
    // the filter before LoadItems, since the list reads its rows through Sort.
    const int idLib = libs->FieldByName(kFieldIdLib).AsInteger();
    LibBookmark = libs->GetBookmark();
    const QString filter = libraryFilter(idLib);
    if (frmFind)
        frmFind->Sort->SetFilter(filter);
    Data1->CustQ->SetFilter(filter);
    Data1->ReopenDataSet(Data1->CustQ);
    ColLView->LoadItems();
    ListedIndex = LibSel->currentIndex();
    Open->setEnabled(ColLView->SelCount() == 1);
    return true;
}

void TfrmOpen::ColLViewChange(QObject*)
{
    Open->setEnabled(ColLView->SelCount() == 1);
}

void TfrmOpen::OpenClick(QObject*)
{
    if (!frmFind || ColLView->SelCount() == 0)
        return;
    // Moves the list's record to the focused row first, because SelectClick works on the current
    // record.
    if (!ColLView->GotoRowRecord(ColLView->FocusedRow()))
        return;
    frmFind->SelectClick(ColLView);
    if (frmFind->Result == mrOk)
        done(mrOk);
    else
        ColLView->LoadItems();  // the file may have been changed or locked by another user
}

void TfrmOpen::ColLViewKeyDown(QObject*, int& key, Qt::KeyboardModifiers shift)
{
    const bool del = key == Qt::Key_Delete;
    const bool move = key == Qt::Key_M && (shift & Qt::ControlModifier);
    if ((!del && !move) || ColLView->SelCount() == 0)
        return;
    // Both keys are swallowed from here on, even when access level, link or RestrictedMode then
    // stops the action.
    key = 0;
    if (Data1->AccessLevel == 4 || Link().LinkConnected.load()) {
        QApplication::beep();
        return;
    }
    if (del)
        DelFileClick(ColLView);
    else if (!RestrictedMode)
        MoveClick(ColLView);
}

// Works through the selected rows one by one: skip default files, ask for the library passcode if
// needed, ask for confirmation, lock the library record, delete the customer. The Customer set is
// shared, so its position is saved first and restored on the way out.
void TfrmOpen::DelFileClick(QObject*)
{
    if (!frmFind)
        return;
    db::DataSet* sort = frmFind->Sort;
    db::DataSet* customer = Data1->Customer;
    const db::Bookmark mark = customer->GetBookmark();
    int firstDeleted = -1;
    bool deleted = false;
    {
        LoadPause pause;
        for (const int row : ColLView->SelectedRows()) {
            if (!ColLView->GotoRowRecord(row))
                continue;
            // Default files are never deleted.
            if (sort->FieldByName(QStringLiteral("Default")).AsBoolean())
                continue;
            // Noted before the questions, so it is the first row that could be deleted, even if
            // the user then says no.
            if (firstDeleted < 0)
                firstDeleted = row;
            const int idLib = sort->FieldByName(kFieldIdLib).AsInteger();
            const int idCust = sort->FieldByName(kFieldIdCust).AsInteger();
            const QString prompt = MsgText(39) + QStringLiteral(" - ") + sort->FieldByName(kFieldNameLib).AsString();
            // A true result from AskLibraryPasscode ends the whole run. Library 1 asks for none,
            // and setting UnlockedLib below means that consecutive files of one library ask once.
            if (RestrictedMode && idLib > 1 && idLib != UnlockedLib && Data1->AskLibraryPasscode(prompt, idLib)) {
                customer->ReturnTo(mark);
                return;
            }
            UnlockedLib = idLib;
            if (Msg(9, MB_YESNO | MB_ICONQUESTION, sort->FieldByName(QStringLiteral("name_cust")).AsString()) != mrYes)
                continue;
            deleted = true;
            bool libraryHeld = false;
            try {
                // A missing library, a refused lock and an exception all count as not held. The
                // run then stops, as a delete needs the lock.
                libraryHeld = Data1->Librarys->Locate(kFieldIdLib, UnlockedLib) && Data1->Librarys->LockRecord();
            } catch (const db::DbError&) {
                libraryHeld = false;
            }
            if (!libraryHeld) {
                Data1->ShowMsg(64);
                break;
            }
            try {
                if (customer->Locate(kFieldIdCust, idCust))
                    customer->Delete();
            } catch (const db::DbError&) {
                // Locked by another workstation (or gone meanwhile): the others are still deleted.
                Data1->ShowMsg(63);
            }
            // Reached after a failed delete too, so the library is not left locked for the other
            // workstations.
            Data1->Librarys->ReleaseRecordLocks();
        }
        customer->ReturnTo(mark);
    }
    if (!deleted)
        return;
    ColLView->LoadItems();
    // Selects the row above the gap. With rows 3 and 4 of six deleted, four remain and row min(2,
    // 3) = 2 is selected; when the first was row 0, nothing is selected here.
    if (ColLView->RowCount() > 0 && firstDeleted > 0)
        ColLView->SelectItem(QVariant(ColLView->Caption(qMin(firstDeleted - 1, ColLView->RowCount() - 1))));
    Data1->ReopenDataSet(Data1->CustQ);
    Open->setEnabled(ColLView->SelCount() == 1);
}

void TfrmOpen::MoveClick(QObject*)
{
    db::DataSet* libs = Data1->LibTQ;
    if (!libs->Active() || libs->IsEmpty())
        return;
    // Read before the filter changes, because the filter below leaves this very library out and
    // moves LibTQ to another record. What remains are the possible targets for the move.
    const int idLib = libs->FieldByName(kFieldIdLib).AsInteger();
    libs->SetFilter(QStringLiteral("id_lib<>%1").arg(idLib));
    Data1->ReopenDataSet(libs);
    const QString custFilter = Data1->CustQ->Filter();
    Data1->CustQ->SetFilter(QStringLiteral("id_lib=%1").arg(idLib));
    if (!libs->IsEmpty()) {
        if (ShowDynForm(QStringLiteral("frmMove"), dfShow) == mrOk) {
            ColLView->LoadItems();
            Data1->ReopenDataSet(Data1->CustQ);
        }
    } else {
        MsgBox(MsgText(15), windowTitle(), MB_ICONINFORMATION);
    }
    // Undoes both filters whether or not anything was moved. The filter goes first, since the
    // listed library cannot be returned to while it is filtered out.
    libs->SetFilter(QString());
    libs->ReturnTo(LibBookmark);
    Data1->CustQ->SetFilter(custFilter);
    Data1->ReopenDataSet(Data1->CustQ);
    if (Data1->CurCustId != 0)
        Data1->CustQ->Locate(kFieldIdCust, Data1->CurCustId);
    Open->setEnabled(ColLView->SelCount() == 1);
}

void TfrmOpen::FFileClick(QObject*)
{
    if (!frmFind)
        return;
    db::DataSet* sort = frmFind->Sort;
    const QString filter = sort->Filter();
    const db::Bookmark mark = sort->GetBookmark();
    // Sort also feeds this dialog's list, so the library filter is lifted for a search over all
    // libraries and restored if the user picks nothing.
    sort->SetFilter(QString());
    CurrentPrompter().ExecDialog(*frmFind);
    if (frmFind->Result == mrOk) {
        done(mrOk);
        return;
    }
    sort->SetFilter(filter);
    sort->ReturnTo(mark);
}

bool TfrmOpen::CloseQuery(int)
{
    LibBookmark = db::Bookmark();
    return true;
}

}  // namespace pravel
