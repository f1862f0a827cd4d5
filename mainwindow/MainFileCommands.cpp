// The File and Tools commands of the main window, the save question they ask before they leave
// the open file, the refresh that follows them, the rules of the customer-details editors, and
// what happens to unsaved work when the database can no longer be reached.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "mainwindow/FileDialogService.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/StandardComponents.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "link/CommModem.h"
#include "link/DeviceSignature.h"
#include "link/ThrTimer.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/MainExport.h"
#include "mainwindow/SessionHooks.h"
#include "params/DisplayNames.h"
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>

namespace pravel {

// --- wiring -----------------------------------------------------------------------------------

void TMainForm::wireCommands(HandlerTable& h)
{
    // Each handler is entered under its method name as text, so a command finds its method by that
    // text alone; a renamed method needs the same change wherever its name is written as a string.
    h.Add(QStringLiteral("NewCustomerClick"), this, &TMainForm::NewCustomerClick);
    h.Add(QStringLiteral("NewLibClick"), this, &TMainForm::NewLibClick);
    h.Add(QStringLiteral("OpenClick"), this, &TMainForm::OpenClick);
    h.Add(QStringLiteral("DeleteClick"), this, &TMainForm::DeleteClick);
    h.Add(QStringLiteral("DelLibClick"), this, &TMainForm::DelLibClick);
    h.Add(QStringLiteral("SaveFileClick"), this, &TMainForm::SaveFileClick);
    h.Add(QStringLiteral("SaveAsClick"), this, &TMainForm::SaveAsClick);
    h.Add(QStringLiteral("MoveClick"), this, &TMainForm::MoveClick);
    h.Add(QStringLiteral("RenameClick"), this, &TMainForm::RenameClick);
    h.Add(QStringLiteral("RenLibClick"), this, &TMainForm::RenLibClick);
    h.Add(QStringLiteral("ChangeLibCodeClick"), this, &TMainForm::ChangeLibCodeClick);
    h.Add(QStringLiteral("FileExitItemClick"), this, &TMainForm::FileExitItemClick);
    h.Add(QStringLiteral("ConfigClick"), this, &TMainForm::ConfigClick);
    h.Add(QStringLiteral("LngEngClick"), this, &TMainForm::LngEngClick);
    h.Add(QStringLiteral("LangMenuClick"), this, &TMainForm::LangMenuClick);
    h.Add(QStringLiteral("HEXConvertor1Click"), this, &TMainForm::HEXConvertor1Click);
    h.Add(QStringLiteral("FindClick"), this, &TMainForm::FindClick);
    h.Add(QStringLiteral("ChangePCClick"), this, &TMainForm::ChangePCClick);
    h.Add(QStringLiteral("VErrCountClick"), this, &TMainForm::VErrCountClick);
    h.Add(QStringLiteral("HelpClick"), this, &TMainForm::HelpClick);
    h.Add(QStringLiteral("AboutPravelClick"), this, &TMainForm::AboutPravelClick);
    h.Add(QStringLiteral("EditPasteExecute"), this, &TMainForm::EditPasteExecute);
    h.Add(QStringLiteral("FileNewUpdate"), this, &TMainForm::FileNewUpdate);
    h.Add(QStringLiteral("UpdateMenuItems"), this, &TMainForm::UpdateMenuItems);
    h.Add(QStringLiteral("TelExit"), this, &TMainForm::TelExit);
    h.Add(QStringLiteral("EMailKeyPress"), this, &TMainForm::EMailKeyPress);
    h.Add(QStringLiteral("DialGSMClick"), this, &TMainForm::DialGSMClick);
    h.Add(QStringLiteral("APassCodeEnter"), this, &TMainForm::APassCodeEnter);
    // The session commands share one handler. The lambda keeps its own copy of the name, because
    // it runs long after the loop variable is gone.
    for (const QString& name : SessionCommandNames())
        h.Add<void(QObject*)>(name, [this, name](QObject* sender) { runCommand(name, sender); });
}

// The handler is looked up at each call, not at wiring time, so one registered later is still
// found. A name without a handler does nothing beyond asking for the update of the actions.
void TMainForm::runCommand(const QString& name, QObject* sender)
{
    if (const CommandHandler handler = MainCommand(name))
        handler(sender);
    scheduleActionUpdate();
}

// Calls nest: each one that reaches the data set adds one to controlsDisabled_, and each must be
// matched by enableCustomerControls or by RefreshCustomerList, which works the whole count off.
// Without a customer data set nothing is disabled and nothing is counted.
void TMainForm::disableCustomerControls()
{
    if (!Data1 || !Data1->Customer)
        return;
    DisableControls(Data1->Customer);
    ++controlsDisabled_;
}

// Undoes one disableCustomerControls. The count keeps a surplus call harmless: at 0 it returns
// without touching the data set.
void TMainForm::enableCustomerControls()
{
    if (controlsDisabled_ <= 0 || !Data1 || !Data1->Customer)
        return;
    --controlsDisabled_;
    EnableControls(Data1->Customer);
}

// Fills LibMove with the libraries other than the current one. The data set is built at the first
// call only; later calls just reopen it with the filter it has, and RefreshCustomerList renews
// that filter when the open file's library changes.
void TMainForm::openLibMove()
{
    if (!Data1)
        return;
    if (!LibMove) {
        LibMove = new db::DataSet(Data1->Data, this);
        LibMove->setObjectName(QStringLiteral("LibMove"));
        LibMove->SetTableName(QStringLiteral("librarys"));
        LibMove->SetColumns({QStringLiteral("name_lib"), QStringLiteral("id_lib")});
        LibMove->SetOrderBy(QStringLiteral("name_lib"));
        LibMove->SetReadOnly(true);
        LibMove->SetFilter(QStringLiteral("id_lib<>%1").arg(Data1->CurLibId));
        LibMove->SetFiltered(true);
        // Another workstation may have changed the libraries: the library query's own check
        // runs first.
        LibMove->BeforeOpen = [](db::DataSet& ds) {
            // Data1 is tested at each opening because the data set keeps this callback and may run
            // it when the data module is no longer there.
            if (Data1)
                Data1->LibTQBeforeOpen(ds);
        };
    }
    // A list that cannot be read does not stop the caller: the error ends here.
    try {
        Data1->ReopenDataSet(LibMove);
    } catch (const db::DbError&) {
    }
}

// --- the save question and the refresh ----------------------------------------------------------

bool TMainForm::PendingEntryCheck(bool settleDataEdits)
{
    // The answers have opposite senses: ParEditErrorFocus and ValidateMaskEdit return true for an
    // entry that must be corrected, UpdateDataControls returns false when an edit could not be
    // taken over. The method itself returns true when the command may go on.
    if (ParEditErrorFocus())
        return false;
    if (ValidateMaskEdit(Tel) || ValidateMaskEdit(DialDelay))
        return false;
    // The data editors are written back last, after the masked fields have passed, so a bad
    // telephone number or dial delay stops the command before anything reaches the record.
    if (settleDataEdits && !UpdateDataControls(DBItems))
        return false;
    return true;
}

// Asked by the commands before they leave the open file; true means the command may go on. That is
// so when nothing has changed, when the changes were saved, and when they were dropped on purpose.
// A refused entry, a failed save or a cancelled question gives false, and the caller must then
// return without touching the file.
bool TMainForm::CheckSaveChanges()
{
    if (ParEditErrorFocus())
        return false;
    if (ValidateMaskEdit(Tel) || ValidateMaskEdit(DialDelay))
        return false;
    if (!Data1 || !Data1->IsModified())
        return true;
    db::DataSet* customer = Data1->Customer;
    // Dropping the changes starts with Cancel, which ends a pending edit or insert. An untitled
    // file has no stored record to read back, so the data module discards its changes itself; a
    // titled one is loaded again and the window refreshed.
    const auto discard = [&] {
        if (customer->State() != db::DataSetState::Browse)
            customer->Cancel();
        if (Data1->Untitled) {
            Data1->DiscardChanges();
            PaneV18Change(nullptr);
        } else {
            // The blocks come back from the stored record.
            Data1->CustomerSDataChange(nullptr);
            RefreshCustomerList();
        }
    };
    // At access level 4 the changes are dropped without the question, and the command goes on.
    if (Data1->AccessLevel == 4) {
        discard();
        return true;
    }
    QString name;
    if (Data1->Untitled)
        name = QStringLiteral("Untitled");
    else if (Data1->IsDefaultFile)
        name = CPModelName(customer->FieldByName(QStringLiteral("name_cust")).AsString(), Data1->CPType,
                           customer->FieldByName(QStringLiteral("Version")).AsString());
    else
        name = customer->FieldByName(QStringLiteral("name_cust")).AsString();
    const int answer = MsgBox(FillMsg(MessageOr(1, QStringLiteral("The file '?' has changed. Do you want to save the changes?")), name),
                              TitleText, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == mrYes) {
        // A default file outside RestrictedMode takes the other path, yet _SaveFileClick also
        // turns to Save As for it, after checking the pending entries.
        if (Data1->Untitled || (Data1->IsDefaultFile && RestrictedMode)) {
            _SaveAsClick();
            return customer->State() == db::DataSetState::Browse;
        }
        // A save that fails returns false here, which stops the command that asked and leaves the
        // changes in place.
        return _SaveFileClick();
    }
    // A box closed any other way than by No keeps the changes: the command does not run.
    if (answer != mrNo)
        return false;
    discard();
    return true;
}

// Brings the window in line with Data1->CurCustId. The record is looked up, opened and locked; if
// any of the three fails, CurCustId becomes 0 and no file is open. Commands therefore set or keep
// CurCustId first and call this last, and those that disabled the customer controls count on it to
// enable them again.
void TMainForm::RefreshCustomerList()
{
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    db::DataSet* customer = Data1->Customer;
    db::DataSet* libraries = Data1->Librarys;
    // shownCustId_ is the file of the last refresh. With 7 shown and CurCustId now 9, the locks of
    // the old record are released and "Dial Once" is cleared; after a plain save both are 7, and
    // the lock and the tick stay.
    if (Data1->CurCustId != shownCustId_) {
        customer->ReleaseRecordLocks();
        DialOnes->setChecked(false);
        if (MainLinkHooks().CloseLogViews)
            MainLinkHooks().CloseLogViews();
    }
    // Works off the nested disables, whatever their number. The loop ends only because Data1 and
    // Customer were tested above: enableCustomerControls returns without lowering the count when
    // either is missing.
    while (controlsDisabled_ > 0)
        enableCustomerControls();

    bool open = false;
    const int id = Data1->CurCustId;
    // The table is asked afresh, since the record may have been deleted meanwhile. An id of 0
    // means no file and skips the query.
    const bool exists =
        id != 0 && Data1->Data.Scalar(QStringLiteral("SELECT 1 FROM customer WHERE id_cust = ?"), {id}).isValid();
    if (exists) {
        // The flag starts as the result of the opening and then takes that of the lock. When the
        // file does not open, the lock and the messages below are both passed over and the file
        // counts as not open.
        bool locked = Data1->OpenCustomerFile(id);
        if (locked) {
            QString failure;
            try {
                locked = customer->LockRecord();
            } catch (const db::DbError& e) {
                locked = false;
                // Only another holder is another user; a lock that cannot be written says why.
                if (e.Kind() != db::DbErrorKind::Locked && e.Kind() != db::DbErrorKind::Busy)
                    failure = e.Message();
            }
            // An empty failure text covers both a plain false from LockRecord and the Locked and
            // Busy errors, and gets the standard message 63. Any other error is shown with its own
            // text.
            if (!locked && failure.isEmpty())
                Data1->ShowMsg(63);
            else if (!locked)
                MsgBox(FillMsg(QStringLiteral("The file '?' cannot be opened."),
                               customer->FieldByName(QStringLiteral("name_cust")).AsString()) +
                           QLatin1Char('\n') + failure,
                       TitleText, MB_ICONERROR);
        }
        if (locked) {
            open = true;
            const int idLib = customer->FieldByName(QStringLiteral("id_lib")).AsInteger();
            // From here on the file counts as open. A library row that cannot be found or read
            // does not close it again.
            try {
                if (libraries && libraries->Active())
                    libraries->Locate(QStringLiteral("id_lib"), idLib);
            } catch (const db::DbError&) {
            }
            // The version the wireless panels report in their signature record is the file's
            // version; it is stored only when it differs, so that opening a file writes nothing.
            const int type = Data1->CPType;
            // The signature is 15 bytes from offset 512, so the block must reach 512 + 15 = 527
            // bytes before it is cut out.
            if ((type == 10 || type == 11 || type == 15) && Data1->Names->ByteCount() >= 527) {
                const QString stored = customer->FieldByName(QStringLiteral("Version")).AsString();
                const QString signature = SignatureVersionText(Data1->Names->Buffer().mid(512, 15), stored, type);
                if (signature != stored) {
                    // A failed Post is tried up to ten times. The data set is then usually still
                    // in edit state, so the next round skips Edit and only sets the value and
                    // posts again. A clash with the UniqName index would come back each time, so
                    // it cancels at once and the stored version stays.
                    for (int attempt = 0; attempt < 10; ++attempt) {
                        try {
                            if (customer->State() == db::DataSetState::Browse)
                                customer->Edit();
                            customer->FieldByName(QStringLiteral("Version")).SetAsString(signature);
                            customer->Post();
                            break;
                        } catch (const db::DbError& e) {
                            if (e.Index() == QLatin1String("UniqName") || e.Message().contains(QLatin1String("UniqName"))) {
                                customer->Cancel();
                                break;
                            }
                        }
                    }
                    // After ten failures the edit is given up, so that the record does not stay in
                    // edit state. The file itself remains open.
                    if (customer->State() != db::DataSetState::Browse)
                        customer->Cancel();
                }
            }
            try {
                // The file list is narrowed to the library of the open file, for example
                // "id_lib=4", and then placed on that file.
                Data1->CustQ->SetFilter(QStringLiteral("id_lib=%1").arg(idLib));
                Data1->ReopenDataSet(Data1->CustQ);
                Data1->CustQ->Locate(QStringLiteral("id_cust"), id);
                if (LibMove) {
                    // The library row found above decides which library is left out of LibMove;
                    // the file's own id_lib stands in when the library query is closed or empty.
                    const int current = libraries && libraries->Active() && !libraries->IsEmpty()
                                            ? libraries->FieldByName(QStringLiteral("id_lib")).AsInteger()
                                            : idLib;
                    LibMove->SetFilter(QStringLiteral("id_lib<>%1").arg(current));
                    Data1->ReopenDataSet(LibMove);
                }
            } catch (const db::DbError&) {
            }
        }
    } else {
        customer->ReleaseRecordLocks();
    }
    // Reached with open false when the record is gone, did not open or could not be locked. The
    // file is given up, but the library choice survives if its row can still be found, so the user
    // stays in the same library.
    if (!open) {
        Data1->CurCustId = 0;
        bool libraryThere = false;
        try {
            libraryThere = Data1->CurLibId != 0 && libraries && libraries->Active() &&
                           libraries->Locate(QStringLiteral("id_lib"), Data1->CurLibId);
        } catch (const db::DbError&) {
        }
        if (!libraryThere)
            Data1->CurLibId = 0;
    }
    // Noted only now, after CurCustId may have been set to 0, so that the next refresh compares
    // with what is really open.
    shownCustId_ = Data1->CurCustId;
    // The port is opened only with a file open, no link running, PcConnectMode set and a panel
    // that does not work over USB. The settings are applied before the port opens.
    if (Data1->CurCustId != 0 && !Link().LinkConnected && Link().PcConnectMode && !PanelUsesUsbLink()) {
        ApplyCommPortSetting();
        Comm->SetPortOpen(true);
    }
    QApplication::restoreOverrideCursor();
    PaneV18Change(nullptr);
    // The upload mark and the Z2WRF tick are cleared at every refresh, also when the same file is
    // read again. A save that must keep them takes them aside first; see keepSessionHeader.
    UploadedThisConnection = false;
    if (QAction* z = Item(QStringLiteral("Z2WRF")))
        z->setChecked(false);
}

// --- file commands -------------------------------------------------------------------------------

void TMainForm::NewCustomerClick(QObject*)
{
    // The save question comes before the controls are disabled: a return after that point would
    // leave them disabled, since RefreshCustomerList would not run.
    if (!CheckSaveChanges())
        return;
    disableCustomerControls();
    if (ShowDynForm(QStringLiteral("frmNewFile"), dfShow) == mrOk)
        Data1->CustomerSDataChange(nullptr);
    // Runs after a cancelled dialog too, because it is what enables the controls again and reloads
    // the file that was open.
    RefreshCustomerList();
}

void TMainForm::NewLibClick(QObject*)
{
    if (!Data1)
        return;
    // The dialog may move the library query to another row. The bookmark brings it back to the
    // current library, and a row that can no longer be reached is passed over.
    const db::Bookmark mark = Data1->Librarys->GetBookmark();
    ShowDynForm(QStringLiteral("frmNewLib"), dfShow);
    try {
        if (mark.valid)
            Data1->Librarys->GotoBookmark(mark);
    } catch (const db::DbError&) {
    }
    // Reread so that a library added in the dialog can be chosen as a destination.
    openLibMove();
}

void TMainForm::OpenClick(QObject*)
{
    // The dialog service is tested first, so that nobody is asked to save for a command that
    // cannot run.
    FileDialogService* dialogs = FileDialogs();
    if (!dialogs || !CheckSaveChanges())
        return;
    disableCustomerControls();
    dialogs->ShowOpenDialog();
    RefreshCustomerList();
}

void TMainForm::DeleteClick(QObject*)
{
    // There is no save question here: unsaved changes go with the file, and the only question is
    // whether to delete it.
    if (!Data1 || Data1->CurCustId == 0)
        return;
    db::DataSet* customer = Data1->Customer;
    const QString name =
        Data1->Untitled ? QStringLiteral("Untitled") : customer->FieldByName(QStringLiteral("name_cust")).AsString();
    const int answer = MsgBox(FillMsg(MessageOr(9, QStringLiteral("Do you really want to delete the file '?'?")), name),
                              TitleText, MB_YESNO | MB_ICONQUESTION);
    if (answer != mrYes)
        return;
    try {
        // A record still being inserted is not in the table yet, so cancelling the insert is all
        // its deletion takes.
        if (customer->State() == db::DataSetState::Insert)
            customer->Cancel();
        else
            customer->Delete();
    } catch (const db::DbError& e) {
        if (e.Kind() == db::DbErrorKind::Locked)
            Data1->ShowMsg(63);
        else
            ShowExceptionMessage(e.Message());
    }
    // Runs after success and failure alike. A file that could not be deleted is still found by its
    // id and is opened and locked again.
    RefreshCustomerList();
}

void TMainForm::DelLibClick(QObject*)
{
    if (!CheckSaveChanges())
        return;
    disableCustomerControls();
    ShowDynForm(QStringLiteral("frmDelLib"), dfShow);
    // If the open file went with its library, the lookup by id finds nothing and the window is
    // left without a file.
    RefreshCustomerList();
}

void TMainForm::SaveFileClick(QObject*)
{
    // The result only matters to CheckSaveChanges; a click on the menu has no use for it.
    _SaveFileClick();
}

void TMainForm::SaveAsClick(QObject*)
{
    _SaveAsClick();
}

// Returns true when nothing is left unsaved, which includes a file without changes. The pending
// edits are settled before IsModified is asked, or text still standing in an editor would not
// count as a change.
bool TMainForm::_SaveFileClick()
{
    if (!Data1 || !PendingEntryCheck(true))
        return false;
    if (!Data1->IsModified())
        return true;
    // The enabled state of this control is noted before the save and put back after it, because
    // the refresh rebuilds the screen state in between. The control may be absent, hence the null
    // tests.
    QWidget* factory = DynFormControl(QStringLiteral("panWLess_10"), QStringLiteral("FaGrpSettings"));
    const bool factoryEnabled = factory && factory->isEnabled();
    if (Data1->IsDefaultFile || Data1->Untitled)
        return _SaveAsClick();
    // Change tracking is off while the save and the refresh write to the record and the editors,
    // so that their own writing does not mark the file as changed. It has to be switched on again
    // below whether or not the save succeeded, so no return may be put in between.
    Data1->TrackChanges = false;
    const SessionHeader kept = keepSessionHeader();
    const bool saved = Data1->SaveCustomerFile();
    if (saved) {
        refreshAfterSave(kept);
        HoldStatusText(MessageOr(3, QStringLiteral("The file has been saved.")));
    }
    Data1->TrackChanges = true;
    if (factory)
        factory->setEnabled(factoryEnabled);
    // A file that could not be stored keeps its changes, and the command that asked stops.
    return saved;
}

// Returns true only when the dialog ended with OK. Serves the menu command as well as untitled and
// default files, which cannot be saved in place.
bool TMainForm::_SaveAsClick()
{
    if (!Data1)
        return false;
    if (QApplication::focusWidget() && !PendingEntryCheck(true))
        return false;
    // Runs also when no widget has the focus and the check above was passed over, so the dialog
    // starts from a record that holds what the editors show.
    if (!UpdateDataControls(DBItems))
        return false;
    QWidget* factory = DynFormControl(QStringLiteral("panWLess_10"), QStringLiteral("FaGrpSettings"));
    const bool factoryEnabled = factory && factory->isEnabled();
    Data1->TrackChanges = false;
    const SessionHeader kept = keepSessionHeader();
    // Disabled and enabled around the dialog alone, unlike in the commands that leave it to
    // RefreshCustomerList: after Cancel no refresh follows here, and the controls would stay
    // disabled.
    disableCustomerControls();
    const int result = ShowDynForm(QStringLiteral("frmSaveAs"), dfShow);
    enableCustomerControls();
    if (result == mrOk) {
        refreshAfterSave(kept);
        UpdateTitle();
    }
    Data1->TrackChanges = true;
    if (factory)
        factory->setEnabled(factoryEnabled);
    return result == mrOk;
}

// Takes aside what RefreshCustomerList would reset or read over. It must run before the save;
// afterwards there is nothing left to keep. The access code is read from the parameter behind the
// editor and stays empty when the editor has none.
TMainForm::SessionHeader TMainForm::keepSessionHeader() const
{
    SessionHeader kept;
    kept.uploaded = UploadedThisConnection;
    QAction* z2wrf = Item(QStringLiteral("Z2WRF"));
    kept.z2wrfChecked = z2wrf && z2wrf->isChecked();
    kept.dialOnce = DialOnes->isChecked();
    if (TParameter* code = APassCode->Parameter())
        code->UpdValues(kept.accessCode, 1, 'R');
    return kept;
}

// Must be given what keepSessionHeader returned before the save. The values go back after the
// refresh, since the refresh clears the upload mark and the Z2WRF tick each time and "Dial Once"
// when Save As has led to another record.
void TMainForm::refreshAfterSave(const SessionHeader& kept)
{
    // The record is read back as stored; the Upload of this connection, the Z2WRF tick,
    // "Dial Once" and an access code typed in the header stay what the installer made them.
    RefreshCustomerList();
    UploadedThisConnection = kept.uploaded;
    if (QAction* z2wrf = Item(QStringLiteral("Z2WRF")))
        z2wrf->setChecked(kept.z2wrfChecked);
    DialOnes->setChecked(kept.dialOnce);
    TParameter* code = APassCode->Parameter();
    // An empty code is not written back, so the stored one stays. UpdValues fills or reads a text
    // that it must be able to change, hence the copy of the constant member; SetText then shows
    // the parameter's new value.
    if (code && !kept.accessCode.isEmpty()) {
        QString text = kept.accessCode;
        code->UpdValues(text, 1, 'W');
        APassCode->SetText();
    }
}

void TMainForm::MoveClick(QObject*)
{
    if (!Data1 || !CheckSaveChanges())
        return;
    // The dialogs that list the library query set their own filter when they open.
    db::DataSet* libraries = Data1->LibTQ;
    // With library 3 open the filter reads "id_lib<>3", so an empty result means that there is no
    // other library to move the file to.
    libraries->SetFilter(QStringLiteral("id_lib<>%1").arg(Data1->CurLibId));
    Data1->ReopenDataSet(libraries);
    if (libraries->IsEmpty()) {
        MsgBox(MessageOr(15, QStringLiteral("There is no available destination library.")), TitleText, MB_ICONINFORMATION);
    } else {
        disableCustomerControls();
        if (ShowDynForm(QStringLiteral("frmMove"), dfShow) == mrOk) {
            db::DataSet* customer = Data1->Customer;
            // The ids are taken from the moved record before the refresh, which opens the file by
            // CurCustId and falls back on CurLibId if that fails.
            Data1->CurCustId = customer->FieldByName(QStringLiteral("id_cust")).AsInteger();
            Data1->CurLibId = customer->FieldByName(QStringLiteral("id_lib")).AsInteger();
        }
        RefreshCustomerList();
    }
}

void TMainForm::RenameClick(QObject*)
{
    if (!Data1)
        return;
    // A file still being inserted goes to the dialog without the save question, which would
    // otherwise ask for a name by Save As first.
    if (Data1->Customer->State() != db::DataSetState::Insert && !CheckSaveChanges())
        return;
    disableCustomerControls();
    ShowDynForm(QStringLiteral("frmRename"), dfShow);
    RefreshCustomerList();
}

void TMainForm::RenLibClick(QObject*)
{
    if (!Data1)
        return;
    // The library row must be locked before its name is edited. A plain false and a database error
    // both count as not locked and give message 64.
    bool locked = false;
    try {
        locked = Data1->Librarys->LockRecord();
    } catch (const db::DbError&) {
    }
    if (!locked) {
        Data1->ShowMsg(64);
        return;
    }
    ShowDynForm(QStringLiteral("frmRenameLi"), dfShow);
    UpdateTitle();
}

void TMainForm::ChangeLibCodeClick(QObject*)
{
    if (!Data1)
        return;
    db::DataSet* libraries = Data1->Librarys;
    // Locks this data set still holds are dropped first, so that the lock below is taken afresh
    // and its result tells whether the row can be had now.
    libraries->ReleaseRecordLocks();
    bool locked = false;
    try {
        locked = libraries->LockRecord();
    } catch (const db::DbError&) {
    }
    if (!locked) {
        Data1->ShowMsg(64);
        return;
    }
    // The dialog checks the old passcode against the stored value and gives back the new one's
    // hash to store.
    QString passcode = libraries->FieldByName(QStringLiteral("password")).AsString();
    if (passcode.isNull())
        passcode = QStringLiteral("");
    // The text goes in as the stored value and comes back as the one to store. When the method
    // returns false nothing is written and only the lock is released.
    if (Data1->ChangePasscode(passcode)) {
        try {
            if (libraries->State() == db::DataSetState::Browse) {
                libraries->ReleaseRecordLocks();
                libraries->Edit();
            }
            libraries->FieldByName(QStringLiteral("password")).SetAsString(passcode);
            libraries->Post();
        } catch (const db::DbError& e) {
            // The edit is cancelled before the message opens, so the row does not stay in edit
            // state while the box waits for an answer.
            if (libraries->State() != db::DataSetState::Browse)
                libraries->Cancel();
            ShowExceptionMessage(e.Message());
        }
    }
    libraries->ReleaseRecordLocks();
}

void TMainForm::FileExitItemClick(QObject*)
{
    // Goes through the window's close event, which can still refuse, instead of ending the program
    // directly.
    close();
}

void TMainForm::ConfigClick(QObject*)
{
    if (ParEditErrorFocus())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The settings form is first only created, then the port is closed and the settings are
    // applied, and only then is the form shown. The wait cursor covers the preparation and is gone
    // before the user has to answer.
    ShowDynForm(QStringLiteral("frmCommSet"), dfCreate);
    Comm->SetPortOpen(false);
    ApplyCommPortSetting();
    QApplication::restoreOverrideCursor();
    ShowDynForm(QStringLiteral("frmCommSet"), dfShow);
}

void TMainForm::LngEngClick(QObject* sender)
{
    // The sender picks the language: the English item gives English, anything else, a null sender
    // included, the other one. A null sender also tells the translation service that the change
    // did not come from a click.
    const bool english = sender && sender == LngEng;
    // A click on a checkable item that is already ticked takes the tick off. English is in use
    // already, so the tick is put back and nothing else runs.
    if (english && !otherLanguage_) {
        LngEng->setChecked(true);
        return;
    }
    otherLanguage_ = !english;
    LngEng->setChecked(english);
    LngOther->setChecked(!english);
    if (Data1 && Data1->LocalIni)
        Data1->LocalIni->WriteString(QLatin1String(kConfigSection), QStringLiteral("Language"),
                                     english ? QStringLiteral("1") : QStringLiteral("2"));
    if (TranslationServices* lang = TranslationService())
        lang->LangChgChange(QStringLiteral("All"), sender != nullptr);
    // Set after the language change so that the text comes out in the new language. During a link
    // the panel keeps what it shows.
    if (!Link().LinkConnected)
        StatusBar1->SetPanelText(4, MessageOr(48, QStringLiteral("Off Line")));
    nameEntryPasscodeDialog();
    setButtonTexts();
}

void TMainForm::nameEntryPasscodeDialog()
{
    // The change dialog of the entry passcode is titled as the menu item that opens it, in
    // the language the menus now show.
    MsgTable[38] = StripHotkeyChars(Item(QStringLiteral("ChangePC"))->text());
}

void TMainForm::LangMenuClick(QObject*)
{
    if (ParEditErrorFocus())
        return;
    TranslationServices* lang = TranslationService();
    if (!lang || !lang->BuildWindowList())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
    lang->ShowUtility();
}

void TMainForm::HEXConvertor1Click(QObject*)
{
    if (!ParEditErrorFocus())
        ShowDynForm(QStringLiteral("frmConvert"), dfShow);
}

// Serves the Find command and the recent-file items, told apart by the sender's name. "Cur3" has
// the digit 3 at position 3, which gives recent = 3 and the entry RecentFiles[2]. Any other name
// leaves 0, and a character that is no digit gives -1; both lead to the Find dialog.
void TMainForm::FindClick(QObject* sender)
{
    FileDialogService* dialogs = FileDialogs();
    if (!dialogs || !Data1)
        return;
    int recent = 0;
    if (sender && sender->objectName().startsWith(QLatin1String("Cur")) && sender->objectName().size() > 3)
        recent = sender->objectName().at(3).digitValue();
    // The entry names a file, not a place in the list: a save under a new name, asked for below,
    // puts that name at the top and moves the others down.
    const QString chosenLine =
        recent > 0 && recent <= Data1->RecentFiles.Count() ? Data1->RecentFiles[recent - 1] : QString();
    const int chosen = RecentFileId(chosenLine);
    if (!CheckSaveChanges())
        return;
    // Looks the file up again by id, since the save question may have changed the list. The item
    // Cur2 stood for index 1; if Save As put a new name on top, the file is now at index 2, so
    // recent becomes 3 and the sender Cur[3]. Items count from 1 and list entries from 0, which is
    // why the search stops at i + 1 < Cur.size().
    if (chosen != 0) {
        int at = -1;
        for (int i = 0; i < Data1->RecentFiles.Count() && i + 1 < int(Cur.size()); ++i) {
            if (RecentFileId(Data1->RecentFiles[i]) == chosen) {
                at = i;
                break;
            }
        }
        // Pushed off the end of the list: it comes back at the top, where opening it puts it.
        if (at < 0) {
            Data1->RecentFiles.Insert(0, chosenLine);
            at = 0;
        }
        recent = at + 1;
        sender = Cur[size_t(recent)];
    }
    dialogs->ClearFindFilter();
    disableCustomerControls();
    const bool selected = recent > 0 ? dialogs->SelectRecentFile(sender) : dialogs->ShowFindDialog();
    // Enabled here and not left to the refresh, which runs only when a file was selected.
    enableCustomerControls();
    if (selected) {
        RefreshCustomerList();
    } else if (recent > 0) {
        // A recent file that cannot be opened any more leaves the list.
        if (recent - 1 < Data1->RecentFiles.Count())
            Data1->RecentFiles.Delete(recent - 1);
        UpdateMenuItems(sender);
    }
}

void TMainForm::ChangePCClick(QObject*)
{
    if (ParEditErrorFocus() || !Data1)
        return;
    Data1->ChangeEntryPasscode();
}

void TMainForm::VErrCountClick(QObject*)
{
    ReadWri->setVisible(Item(QStringLiteral("VErrCount"))->isChecked());
}

void TMainForm::AboutPravelClick(QObject*)
{
    if (!ParEditErrorFocus())
        ShowDynForm(QStringLiteral("speAbout"), dfShow);
}

void TMainForm::EditPasteExecute(QObject*)
{
    // Acts only on a line editor that has the focus and can be changed; with any other widget in
    // focus the command does nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && !edit->isReadOnly())
        edit->paste();
}

// --- the customer-details editors --------------------------------------------------------------------

void TMainForm::TelKeyPress(QObject*, QChar& key)
{
    // Type 12 takes digits only. The other types, and the case without a data module, also take
    // the plus sign, the tone and pulse letters, the comma, the star and the hash.
    const int type = Data1 ? Data1->CPType : 0;
    CheckRangeKey(Tel, key,
                  type == 12 ? QStringLiteral("[0-9]") : QStringLiteral("[0-9],'+','t','T','p','P',',','*','#'"));
}

void TMainForm::DialDelayKeyPress(QObject*, QChar& key)
{
    CheckRangeKey(DialDelay, key, QStringLiteral("[0-9]"));
}

void TMainForm::TelExit(QObject* sender)
{
    ValidateMaskEdit(qobject_cast<QLineEdit*>(sender));
}

void TMainForm::EMailKeyPress(QObject*, QChar& key)
{
    // The address stays on one line.
    if (key == QLatin1Char('\r') || key == QLatin1Char('\n'))
        key = QChar();
}

void TMainForm::DialGSMClick(QObject*)
{
    // A real click, so a "Dial Once" or "Callback" tick may be cleared; a call with false only
    // brings the box up to date.
    applyCellularBox(true);
}

void TMainForm::applyCellularBox(bool clicked)
{
    // For types 3 and 14 the cellular box changes the meaning of the DialOnes tick, so its caption
    // follows. For the others the caption stays, and the tick can be used unless the cellular box
    // is both shown and ticked.
    const int type = Data1 ? Data1->CPType : 0;
    if (type == 3 || type == 14) {
        // "Dial Once" and "Callback" are different ticks: a tick given for one is not kept
        // for the other.
        if (clicked)
            DialOnes->setChecked(false);
        const int line = DialGSM->isChecked() ? 1 : 0;
        const QString text = Msges ? Msges->GetLookUpName(line) : QString();
        DialOnes->setText(text.isEmpty() ? (line ? QStringLiteral("Callback") : QStringLiteral("Dial Once")) : text);
    } else {
        // isHidden is true only for a widget hidden on purpose. isVisible would also be false
        // while a parent is not shown yet, and the box would then be taken for absent.
        DialOnes->setEnabled(!(!DialGSM->isHidden() && DialGSM->isChecked()));
    }
}

void TMainForm::APassCodeEnter(QObject*)
{
    // A text with an asterisk is emptied on entry, so the user starts with a blank field and does
    // not type into the mask.
    if (APassCode->text().contains(QLatin1Char('*')))
        APassCode->clear();
    if (PanelScreenApi* screen = DockedScreen()) {
        const QString message = screen->AccessCodeMessage();
        if (!message.isEmpty())
            EditMessages[size_t(EditMessageCount)] = message;
    }
}

void TMainForm::FormResize()
{
    // A resize can arrive while the window is still being built, before there is a status bar.
    if (!StatusBar1)
        return;
    const QScreen* screen = this->screen();
    // The widths are meant for 96 dots per inch. At 144 the factor is 1.5 and the 60-pixel panel
    // becomes 90; a screen that reports no resolution counts as 1.
    const qreal s = screen && screen->logicalDotsPerInch() > 0 ? screen->logicalDotsPerInch() / 96.0 : 1.0;
    StatusBar1->SetPanelWidth(0, -1);
    StatusBar1->SetPanelWidth(1, int(60 * s));
    // The panel clock ("RT: " with a date and time) is shown whole also where the desktop's font
    // is wider than the one the widths were made for.
    const QString clock = QStringLiteral("RT: ") + FormatDateStamp(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), 0);
    // The sample clock is measured in the status bar's own font with 12 pixels to spare. If it
    // measures 150 at factor 1, the panel gets 162 and not 130.
    const int clockWidth = StatusBar1->fontMetrics().horizontalAdvance(clock) + 12;
    StatusBar1->SetPanelWidth(2, std::max(int(130 * s), clockWidth));
    StatusBar1->SetPanelWidth(3, int(180 * s));
    StatusBar1->SetPanelWidth(4, int(160 * s));
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// --- the database out of reach -------------------------------------------------------------------------

bool TMainForm::lostServerRescue()
{
    // Returns true when nothing is left to lose: no file open, no changes, the changes stored
    // after all, or a parameter file written. It returns false when the user declines or cancels
    // along the way.
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active() || Data1->CurCustId == 0)
        return true;
    // The result is not looked at, unlike before an ordinary save: an entry that cannot be taken
    // over must not stop the rescue of the rest.
    UpdateDataControls(DBItems);
    if (!Data1->IsModified())
        return true;
    db::DataSet* customer = Data1->Customer;
    const QString name = Data1->Untitled ? QStringLiteral("Untitled")
                                         : customer->FieldByName(QStringLiteral("name_cust")).AsString();
    // What can still be stored is stored.
    if (!Data1->Untitled) {
        // A false result and an exception both lead on to the offer of a parameter file. An
        // untitled file skips the attempt, since it has no record to be stored in.
        try {
            if (Data1->SaveCustomerFile())
                return true;
        } catch (const std::exception&) {
        }
    }
    const int answer = MsgBox(FillMsg(QStringLiteral("The changes to the file '?' cannot be saved: the server is not "
                                                     "accessible.\nDo you want to keep them in a parameter file on this "
                                                     "computer?"),
                                      name),
                              TitleText, MB_YESNO | MB_ICONWARNING);
    if (answer != mrYes)
        return false;

    // The parameter file asks for its passcode again when it is imported.
    QString passcode;
    // Asks until the passcode has exactly 6 characters. Cancel is the only other way out, and it
    // gives up the whole rescue.
    for (;;) {
        QInputDialog ask(this);
        ask.setWindowTitle(QStringLiteral("Export Passcode"));
        ask.setLabelText(MessageOr(78, QStringLiteral("Enter a 6-character passcode for use when importing the file")));
        ask.setTextEchoMode(QLineEdit::Password);
        if (CurrentPrompter().ExecDialog(ask) != QDialog::Accepted)
            return false;
        passcode = ask.textValue();
        if (passcode.size() == 6)
            break;
        MsgBox(MessageOr(20, QStringLiteral("Only a 6-character passcode is acceptable.")), TitleText, MB_ICONINFORMATION);
    }
    FileRequest request;
    request.caption = QStringLiteral("Keep Unsaved Changes");
    request.folder = ProposedFilePath(QStandardPaths::writableLocation(QStandardPaths::HomeLocation), name,
                                      QStringLiteral(".zqe"));
    request.filter = QStringLiteral("Exported files (*.zqe);;All Files (*)");
    request.parent = this;
    // After a failed write the error is shown and the file choice opens again, so another folder
    // or disk can be tried. Only an empty path ends the loop without a file.
    for (;;) {
        QString path = CurrentPrompter().ChooseSaveFile(request);
        if (path.isEmpty())
            return false;
        if (!path.contains(QLatin1Char('.')))
            path += QLatin1String(".zqe");

        const ParamFileContents c = ExportContents(*this, FromUnicode(passcode, 0));
        QString error;
        if (WriteParamFile(path, c, &error))
            return true;
        MsgBox(FillMsg(QStringLiteral("The file '?' could not be written."), path) + QLatin1Char('\n') + error, TitleText,
               MB_ICONERROR);
    }
}

void TMainForm::EndOnLostServer()
{
    // The boxes below run their own event loops, in which the lost server can be noticed again.
    // The flag keeps such a call from starting a second rescue on top of the first.
    static bool ending = false;
    if (ending)
        return;
    ending = true;
    // Stopped before the first question, so that the timer does not fire while a box is open.
    if (supervisionTimer_)
        supervisionTimer_->SetEnabled(false);
    // The data module says nothing more on its own; what is asked, the rescue asks.
    if (Data1)
        Data1->Quiet = true;
    // The answer makes no difference here: the program ends whether or not the changes were kept.
    lostServerRescue();
    if (Data1) {
        // Closing can fail in any way with the server gone, and no exception may keep the program
        // from ending.
        try {
            Data1->SaveAndCloseDatabase();
        } catch (...) {
        }
    }
    MsgBox(MessageOr(65, QStringLiteral("Server is not accessible.")), TitleText, MB_ICONINFORMATION);
    EndProgram(1);
    ending = false;
}

}  // namespace pravel
