/*
 * Stores the open customer file as a new record in a chosen library, or puts its unsaved state
 * back when the user gives up. FormShow copies the field values and modified blocks into kept_ and
 * cancels the pending edit, so the shared customer data set is free for the new record. Choosing a
 * library filters the file list through applyLibrary, and SaveBtnClick checks the target, appends
 * a record from kept_ and stores it. Only a successful save sets finished_; without it FormClose
 * calls restore, which needs kept_ still intact.
 */
#include "customers/SaveAs.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/MsgTable.h"
#include "foundation/ColListView.h"
#include "foundation/DBCBox.h"
#include "foundation/Messages.h"
#include "foundation/StartupValues.h"

#include <QLineEdit>
#include <QPushButton>

namespace pravel {

namespace {


// These fields identify a record and are left out of the kept values, so a copy can't take over
// the key, library or name of its source. SaveBtnClick and restore set the library themselves.
bool isKey(const QString& field)
{
    return field.compare(kFieldIdCust, Qt::CaseInsensitive) == 0 || field.compare(kFieldIdLib, Qt::CaseInsensitive) == 0 ||
           field.compare(kFieldNameCust, Qt::CaseInsensitive) == 0;
}

}  // namespace

TfrmSaveAs::TfrmSaveAs(QWidget* parent) : TCustDialog(parent)
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("LibSelClick"), &TfrmSaveAs::LibSelClick);
    Handle(handlers, QStringLiteral("LibSelExit"), &TfrmSaveAs::LibSelExit);
    Handle(handlers, QStringLiteral("LibSelKeyPress"), &TfrmSaveAs::LibSelKeyPress);
    Handle(handlers, QStringLiteral("ListBoxClick"), &TfrmSaveAs::ListBoxClick);
    Handle(handlers, QStringLiteral("SaveBtnClick"), &TfrmSaveAs::SaveBtnClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmSaveAs::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmSaveAs.form"), handlers);
    LibSel = form.Get<TDBCBox>(QStringLiteral("LibSel"));
    ListBox = form.Get<TColListView>(QStringLiteral("ListBox"));
    NewName = form.Get<QLineEdit>(QStringLiteral("NewName"));
    SaveBtn = form.Get<QPushButton>(QStringLiteral("SaveBtn"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    // The list shows the Sort data set owned by the Find form. Without that form the list gets no
    // source, and both applyLibrary and SaveBtnClick return without doing anything.
    if (frmFind)
        ListBox->SetItemSource(frmFind->Sort);
}

void TfrmSaveAs::FormShow()
{
    finished_ = false;
    kept_ = Kept();
    db::DataSet* customer = Data1->Customer;
    const db::DataSetState state = customer->State();
    // An empty data set has no values to keep unless a record is being inserted or edited. A
    // record in insert state is kept with idCust 0, which restore later reads as "untitled".
    if (customer->Active() && (state != db::DataSetState::Browse || !customer->IsEmpty())) {
        for (const db::Field* f : customer->Fields()) {
            if (!isKey(f->FieldName()))
                kept_.fields.append({f->FieldName(), f->Value()});
        }
        kept_.idLib = customer->Value(kFieldIdLib);
        kept_.idCust = state == db::DataSetState::Insert ? 0 : customer->FieldByName(kFieldIdCust).AsInteger();
    }
    // Only modified blocks are copied. An unset optional tells putBlocksBack to leave that block
    // alone, while a block modified to zero length is still kept.
    if (Data1->ParData->Modified())
        kept_.image = Data1->ParData->Buffer();
    if (Data1->Names->Modified())
        kept_.names = Data1->Names->Buffer();
    if (Data1->Log->Modified()) {
        kept_.log = Data1->Log->Buffer();
        kept_.logLength = Data1->Log->Length();
    }
    kept_.edited = state != db::DataSetState::Browse || kept_.image || kept_.names || kept_.log;
    if (state != db::DataSetState::Browse) {
        // The blocks keep their unsaved bytes; the record goes back to what is stored.
        LoadPause pause;
        customer->Cancel();
        // A stored file is locked again after the cancelled edit. Failing to get the lock is
        // tolerated here, because restore has to call Edit anyway and handles a refusal there.
        if (kept_.idCust != 0) {
            try {
                customer->LockRecord();
            } catch (const db::DbError&) {
            }
        }
    }

    db::DataSet* libs = Data1->LibTQ;
    libs->Close();
    libs->SetFilter(QStringLiteral("id_lib<>1"));
    libs->SetFiltered(false);  // every library is offered
    // Index -1 and a fresh bookmark mean that no library has been applied yet, so the first call
    // of applyLibrary with a selected row isn't taken for a repeat.
    appliedIndex_ = -1;
    libBookmark_ = db::Bookmark();
    LibSel->LoadItems();
    if (Data1->CurLibId != 0)
        Data1->Librarys->Locate(kFieldIdLib, Data1->CurLibId);
    if (!Data1->Librarys->IsEmpty())
        LibSel->SelectItem(Data1->Librarys->Value(kFieldNameLib), true);
    NewName->clear();
    NewName->setFocus();
}

void TfrmSaveAs::LibSelClick(QObject*)
{
    // While the list is dropped down, a click is only browsing; the library is applied once the
    // list is closed.
    if (!LibSel->DroppedDown())
        applyLibrary(QLatin1Char('\r'));
}

void TfrmSaveAs::LibSelExit(QObject*)
{
    applyLibrary(QChar(27));
}

void TfrmSaveAs::LibSelKeyPress(QObject*, QChar& key)
{
    if (key == QLatin1Char('\r') || key == QChar(27)) {
        applyLibrary(key);
        key = QChar();
    }
}

// Enter applies the selected library, Escape goes back to the last applied one. With row 1 applied
// and row 3 selected, Enter filters the files by row 3, while Escape selects row 1 again and
// leaves the file list as it is. Before any library has been applied there is nothing to go back
// to, so Escape applies the selected row too.
void TfrmSaveAs::applyLibrary(QChar key)
{
    if (LibSel->currentIndex() == appliedIndex_ || (key != QLatin1Char('\r') && key != QChar(27)))
        return;
    db::DataSet* libs = Data1->LibTQ;
    if (!libs->Active() || libs->IsEmpty() || !frmFind)
        return;
    if (key == QChar(27) && libBookmark_.valid) {
        // A library browsed to without choosing it is dropped.
        libs->ReturnTo(libBookmark_);
        LibSel->SelectItem(libs->Value(kFieldNameLib), false);
        return;
    }
    libBookmark_ = libs->GetBookmark();
    frmFind->Sort->SetFilter(QStringLiteral("id_lib=%1").arg(libs->FieldByName(kFieldIdLib).AsInteger()));
    // Loading the list can move its focused row; the flag keeps ListBoxClick from overwriting the
    // name typed by the user.
    loading_ = true;
    ListBox->LoadItems();
    loading_ = false;
    appliedIndex_ = LibSel->currentIndex();
}

void TfrmSaveAs::ListBoxClick(QObject*)
{
    if (loading_ || ListBox->FocusedRow() < 0)
        return;
    NewName->setText(ListBox->Caption(ListBox->FocusedRow()).trimmed());
}

// Expects frmFind to exist and the name to be trimmed already, as SaveBtnClick ensures. True with
// replacedCustId 0 means the name is free; true with another value means the user agreed to
// replace that file.
bool TfrmSaveAs::CheckTargetLibrary(int& replacedCustId)
{
    replacedCustId = 0;
    const QString name = NewName->text();
    db::DataSet* sort = frmFind->Sort;
    Data1->ReopenDataSet(sort);
    QString libName;
    if (!LockChosenLibrary(LibSel, libName))
        return false;
    const db::Bookmark mark = sort->GetBookmark();
    bool found = sort->Locate(kFieldNameCust, name, {.caseInsensitive = true});
    if (!found) {
        // A default file is known by the model name it shows, not by its stored name.
        int shownAs = 0;
        const db::Field& fileName = sort->FieldByName(kFieldNameCust);
        const db::Field& isDefault = sort->FieldByName(QStringLiteral("Default"));
        // The first default file with a matching display name wins. Its id is remembered and
        // located afterwards, so the checks below read that record and not the one where the walk
        // ended.
        sort->ForEachRecord([&] {
            if (shownAs == 0 && isDefault.AsBoolean() && fileName.DisplayText().compare(name, Qt::CaseInsensitive) == 0)
                shownAs = sort->FieldByName(kFieldIdCust).AsInteger();
        });
        found = shownAs != 0 && sort->Locate(kFieldIdCust, shownAs);
    }
    if (!found) {
        sort->ReturnTo(mark);
        return true;
    }
    if (sort->FieldByName(QStringLiteral("Default")).AsBoolean()) {
        Msg(25, MB_ICONINFORMATION, name);
        return false;
    }
    if (Msg(11, MB_YESNO | MB_ICONQUESTION, name) != mrYes)
        return false;
    const int other = sort->FieldByName(kFieldIdCust).AsInteger();
    // The file may have been deleted by another workstation while the question was open, so its
    // record is looked up again before it is named for replacement.
    if (!Data1->Data.Scalar(QStringLiteral("SELECT 1 FROM customer WHERE id_cust = ?"), {other}).isValid()) {
        Data1->ShowMsg(63);
        return false;
    }
    replacedCustId = other;
    return true;
}

void TfrmSaveAs::putBlocksBack()
{
    // The test is whether a block was kept, not whether it has bytes. The modified flag is set
    // again after SetBuffer so that the block still counts as unsaved.
    if (kept_.image) {
        Data1->ParData->SetBuffer(*kept_.image);
        Data1->ParData->SetModified(true);
    }
    if (kept_.names) {
        Data1->Names->SetBuffer(*kept_.names);
        Data1->Names->SetModified(true);
    }
    if (kept_.log) {
        Data1->Log->SetBuffer(*kept_.log);
        Data1->Log->SetModified(true);
    }
}

void TfrmSaveAs::SaveBtnClick(QObject*)
{
    if (!frmFind)
        return;
    // A library that was only browsed to is dropped first, so the index and the id read below
    // belong to the applied library.
    applyLibrary(QChar(27));
    const QString name = NewName->text().trimmed();
    NewName->setText(name);
    if (LibSel->currentIndex() < 0 || name.isEmpty()) {
        Msg(18, MB_ICONINFORMATION);
        if (LibSel->currentIndex() < 0)
            LibSel->setFocus();
        else
            NewName->setFocus();
        return;
    }
    db::DataSet* libs = Data1->LibTQ;
    const int idLib = libs->FieldByName(kFieldIdLib).AsInteger();
    // The passcode is asked only in restricted mode and for a library other than the current one
    // with an id of 2 or more. A true result from AskLibraryPasscode ends the save with the dialog
    // still open.
    if (idLib >= 2 && idLib != Data1->CurLibId && RestrictedMode && appliedIndex_ >= 0 &&
        Data1->AskLibraryPasscode(MsgText(39) + QStringLiteral(" - ") + libs->FieldByName(kFieldNameLib).AsString(), idLib))
        return;

    db::DataSet* customer = Data1->Customer;
    const db::Bookmark mark = customer->GetBookmark();
    // Called on each way out after the target check, whether it was refused, the store failed or
    // the file was saved.
    const auto release = [] { Data1->Librarys->ReleaseRecordLocks(); };
    int replaced = 0;
    if (!CheckTargetLibrary(replaced)) {
        release();
        customer->ReturnTo(mark);
        ListBox->LoadItems();
        return;
    }
    bool stored = false;
    try {
        customer->Append();
        customer->FieldByName(kFieldIdLib).SetAsInteger(idLib);
        customer->FieldByName(kFieldNameCust).SetAsString(name);
        for (const auto& [field, value] : kept_.fields)
            customer->FieldByName(field).SetValue(value);
        // Must follow the loop, since the kept values may carry a set Default flag from the source
        // file. The blocks come last, so that neither the field values nor SelectCPType can
        // overwrite the unsaved bytes.
        customer->FieldByName(QStringLiteral("Default")).SetAsBoolean(false);
        Data1->SelectCPType();
        putBlocksBack();
        // A same-named file goes only together with the new one being stored.
        stored = replaced ? Data1->ReplaceCustomerFile(replaced) : Data1->SaveCustomerFile();
    } catch (const db::DbError&) {
        customer->Cancel();
        Data1->ShowMsg(63);
        stored = false;
    }
    if (!stored) {
        release();
        {
            // The inner block ends the pause before the file list is loaded again. kept_ is still
            // untouched, so the user can try another name or cancel.
            LoadPause pause;
            customer->ReturnTo(mark);
        }
        ListBox->LoadItems();
        return;
    }
    release();
    Data1->CurCustId = customer->FieldByName(kFieldIdCust).AsInteger();
    Data1->CurLibId = idLib;
    customer->ReleaseOtherRecordLocks();
    Data1->CustomerSDataChange(nullptr);
    // Set before done, because FormClose would otherwise put the old file's unsaved state back
    // over the newly stored one.
    finished_ = true;
    done(mrOk);
}

void TfrmSaveAs::stdCancelBtnClick(QObject*)
{
    done(mrNo);
}

void TfrmSaveAs::restore()
{
    // Without unsaved changes there is nothing to put back. If the stored file is gone or can't be
    // edited, the kept values are given up rather than written into another record.
    if (!kept_.edited)
        return;
    db::DataSet* customer = Data1->Customer;
    // Only the file that was open gets its unsaved state back, never another stored one; an
    // untitled file becomes the new unsaved record it was.
    if (kept_.idCust != 0) {
        if (!customer->Locate(kFieldIdCust, kept_.idCust))
            return;
        try {
            customer->Edit();
        } catch (const db::DbError&) {
            return;
        }
    } else {
        customer->Append();
        customer->FieldByName(kFieldIdLib).SetValue(kept_.idLib);
    }
    for (const auto& [field, value] : kept_.fields)
        customer->FieldByName(field).SetValue(value);
    Data1->SelectCPType();
    putBlocksBack();
}

int TfrmSaveAs::FormClose(int)
{
    // Restoring comes before kept_ is cleared below. The library filter that FormShow switched off
    // is then set to leave out the current library: with id 5 it becomes "id_lib<>5", and with no
    // library at all "id_lib<>0". Closing by the close box gives mrNo, as Cancel does.
    if (!finished_)
        restore();
    db::DataSet* libs = Data1->LibTQ;
    const int current = Data1->Librarys->IsEmpty() ? 0 : Data1->Librarys->FieldByName(kFieldIdLib).AsInteger();
    libs->SetFilter(QStringLiteral("id_lib<>%1").arg(current));
    libs->SetFiltered(true);
    Data1->ReopenDataSet(libs);
    kept_ = Kept();
    return finished_ ? mrOk : mrNo;
}

}  // namespace pravel
