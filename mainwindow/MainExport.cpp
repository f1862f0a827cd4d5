/*
 * Writes the open customer file to a parameter file and stores parameter files, older exports and
 * whole libraries as customers. An export gathers the contents, tries in memory whether the import
 * would read them, and only then asks for passcode and path, gathers the contents again and writes
 * them. An import chooses its reader by the file's extension, stores with the controls of the
 * customer set disabled, and then reloads the open file and the list. Both work on the global
 * Data1 and share one remembered folder. InstallExportImport has to run before the menu commands
 * can reach them.
 */
#include "mainwindow/MainExport.h"

#include "customers/Data1.h"
#include "customers/ImpCode.h"
#include "customers/Import.h"
#include "customers/MsgTable.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Utils.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace pravel {

namespace {

// Section and key are used by both lastFolder and rememberFolder, which must name the same entry
// for the folder to be found again.
const QString kSection = QStringLiteral("Configuration");
const QString kFolderKey = QStringLiteral("ImpExpFolder");
// Far larger than any parameter file or older export: a file beyond it is no customer file, and
// it is not read into memory.
constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;

// Falls back to the home folder when there are no local settings, when nothing was stored yet, or
// when the stored folder no longer exists.
QString lastFolder()
{
    QString folder;
    if (Data1 && Data1->LocalIni)
        folder = Data1->LocalIni->ReadString(kSection, kFolderKey, QString());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return folder;
}

// Stores only the folder, as an absolute path. Both callers do this before the file is opened or
// written, so the choice is kept even if that fails.
void rememberFolder(const QString& path)
{
    if (Data1 && Data1->LocalIni)
        Data1->LocalIni->WriteString(kSection, kFolderKey, QFileInfo(path).absolutePath());
}

// Empty when the set has no such field. Data1 and its customer set must exist, which ExportClick
// makes sure of first.
QString fieldText(const char* name)
{
    const db::Field* f = Data1->Customer->FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// Asks for the export passcode (six characters, typed twice); empty when cancelled.
QByteArray askExportPasscode()
{
    ShowDynForm(QStringLiteral("frmImpCode"), dfCreate);
    auto* dialog = DynFormAs<TfrmImpCode>(QStringLiteral("frmImpCode"));
    if (!dialog)
        return QByteArray();
    QByteArray passcode;
    // The dialog gets the address of a local variable, which is valid only until this function
    // returns.
    dialog->TargetPasscode = &passcode;
    const int result = ShowDynForm(QStringLiteral("frmImpCode"), dfShow);
    // The form is looked up again because it may be gone after closing. If it still lives, its
    // pointer is cleared so that it does not point to a variable that has ended.
    if (auto* still = DynFormAs<TfrmImpCode>(QStringLiteral("frmImpCode")))
        still->TargetPasscode = nullptr;
    // Whatever was entered counts only when the dialog was closed with OK.
    return result == mrOk ? passcode : QByteArray();
}

// The target file of the export; empty when the user gave none.
QString chooseExportFile(TMainForm& main, const QString& fileName)
{
    FileRequest request;
    request.caption = QStringLiteral("Export Current Data");
    request.folder = ProposedFilePath(lastFolder(), fileName, QStringLiteral(".zqe"));
    request.filter = QStringLiteral("Exported files (*.zqe);;All Files (*)");
    request.parent = &main;
    QString path = CurrentPrompter().ChooseSaveFile(request);
    if (path.isEmpty())
        return QString();
    // The dialog asked about the name as typed; a name that gets the extension only now is
    // asked about here.
    if (QFileInfo(path).suffix().isEmpty()) {
        // "Shop" becomes "Shop.zqe". A name that already has some extension, such as "Shop.old",
        // is kept as typed.
        path += QStringLiteral(".zqe");
        if (QFileInfo::exists(path) &&
            MsgBox(FillMsg(QStringLiteral("The file '?' already exists. Do you want to replace it?"), path), main.TitleText,
                   MB_YESNO | MB_ICONQUESTION) != mrYes)
            return QString();
    }
    // Tested before writing so that the user gets a plain reason; a file that does not exist yet
    // passes.
    const QFileInfo target(path);
    if (target.exists() && !target.isWritable()) {
        MsgBox(FillMsg(QStringLiteral("The file '?' is read-only."), path), main.TitleText, MB_ICONINFORMATION);
        return QString();
    }
    return path;
}

// A file of exactly 16777216 bytes is still read. A larger one gives an empty array, the same as a
// read that yields nothing.
QByteArray readImportFile(QFile& file)
{
    return file.size() > kMaxImportBytes ? QByteArray() : file.readAll();
}

// Every fault in the contents leads to the same message and stores nothing. PanelTypeListed is
// handed to the reader to decide which panel types are accepted.
bool importParamFile(QFile& file, const ImportHooks& hooks)
{
    ImportFields fields;
    if (ReadParamFile(readImportFile(file), fields, PanelTypeListed) != ParamFileFault::None) {
        Data1->ShowMsg(49);
        return false;
    }
    return CreateImportedCustomer(fields, true, hooks);
}

// Differs from the parameter file only in its reader, which takes no test of the panel type.
bool importExpFile(QFile& file, const ImportHooks& hooks)
{
    ImportFields fields;
    if (!ReadExpFile(readImportFile(file), fields)) {
        Data1->ShowMsg(49);
        return false;
    }
    return CreateImportedCustomer(fields, true, hooks);
}

// cancelled: set when the user stopped the import between two files.
bool importLibFile(TMainForm& main, QFile& file, const QString& path, const ImportHooks& hooks, bool& cancelled)
{
    // ImportLibFile gets the path and these first bytes, not the open file, so the file is closed
    // here. A file shorter than 140 bytes gives a shorter head.
    const QByteArray head = file.read(140);
    file.close();
    LibraryImport import;
    import.hooks = hooks;
    // Shared by the two callbacks: a failure closes the progress window and clears this, and the
    // next progress call then opens the window again.
    bool shown = false;
    import.progress = [&](int done, int total, const QString& member) {
        // A call with done equal to total comes after the last member, so there is nothing more to
        // announce.
        if (done >= total) {
            if (shown)
                CloseNotify();
            return true;
        }
        // done counts finished members, so the first of three shows as "(1/3)".
        const QString text = QStringLiteral("%1 (%2/%3)").arg(QFileInfo(member).fileName()).arg(done + 1).arg(total);
        // Without the notify window the import goes on, but it cannot be cancelled.
        if (!speNotify())
            return true;
        if (!shown) {
            ShowNotify(MsgText(40), text, true);
            shown = true;
        } else {
            // Cancel counts between files only: a file being stored is stored whole.
            QApplication::processEvents();
            if (!NotifyNotCancelled()) {
                // Tells ImportClick about the cancel apart from the result, since members stored
                // before it may still make the import count as stored.
                cancelled = true;
                return false;
            }
            SetNotifyText(text);
        }
        return true;
    };
    import.failed = [&](const QString& member, const QString& reason) {
        // The progress window is closed before the error message opens, so that the two do not
        // stand over each other.
        if (shown) {
            CloseNotify();
            shown = false;
        }
        MsgBox(FillMsg(QStringLiteral("The file '?' could not be read."), member) + QLatin1Char('\n') + reason,
               main.TitleText, MB_ICONERROR);
    };
    const bool stored = ImportLibFile(path, head, import);
    if (shown)
        CloseNotify();
    return stored;
}

}  // namespace

// Gathers the fields from Data1 and from the editors of the main window. ExportClick calls it
// twice: for the check, with a list for the captions of details that cannot be encoded, and for
// writing, without one.
ParamFileContents ExportContents(const TMainForm& main, const QByteArray& passcode, QStringList* unwritable)
{
    ParamFileContents c;
    c.passcode = passcode;
    c.panelType = Data1->CPType;
    // The details in the installation's code page; what it cannot hold is told, never lost
    // unnoticed.
    const struct {
        // Pairs a member of the contents with its text, so that one loop can both encode each
        // detail and test whether it fits.
        QByteArray ParamFileContents::*field;
        QString text;
    } details[] = {
        {&ParamFileContents::fileName, Data1->Untitled ? QString() : Data1->CustomerDisplayName()},
        {&ParamFileContents::telephone, main.Tel->text()},
        {&ParamFileContents::version, fieldText("Version")},
        {&ParamFileContents::comment, fieldText("comment")},
        {&ParamFileContents::dialDelay, main.DialDelay->text()},
        {&ParamFileContents::city, main.City->text()},
        {&ParamFileContents::address, main.Address->text()},
        {&ParamFileContents::email, main.EMail->toPlainText()},
    };
    for (const auto& d : details) {
        // The text is encoded even when it does not fit the code page; the caption in the list
        // lets acceptUnwritable refuse or ask.
        c.*d.field = FromUnicode(d.text, 0);
        if (unwritable && !CanEncode(d.text, 0))
            unwritable->append(DetailCaption(d.field));
    }
    c.names = Data1->Names->Buffer();
    // Types 1 and 4 leave this field empty. For the others a box that is checked but hidden gives
    // "FALSE".
    if (Data1->CPType != 1 && Data1->CPType != 4)
        c.cellular = !main.DialGSM->isHidden() && main.DialGSM->isChecked() ? "TRUE" : "FALSE";
    c.log = Data1->Log->Buffer();
    // Without the LogDT field the time stays empty.
    if (const db::Field* logTime = Data1->Customer->FindField(QStringLiteral("LogDT")))
        c.logTime = LogTimeText(logTime->AsInteger());
    c.image = Data1->ParData->Buffer();
    return c;
}

// Returns an empty text when the contents can be exported, otherwise the reason, with a "?" that
// the caller fills with the file's name. It finds out by writing the contents to memory and
// reading them back with the import's own reader.
QString ExportRefusal(const ParamFileContents& contents)
{
    const QString noImage = QStringLiteral("The file '?' cannot be exported: its panel type carries no parameter image.");
    const QString noVersion = QStringLiteral("The file '?' cannot be exported: it has no firmware version.");
    // The first cause is told: a type without an image cannot fit one, whatever else the file
    // lacks. The image size of type 1 depends on its version.
    const int type = contents.panelType;
    // An image size of 0 means that the type has none. Type 1 skips this test and is judged by the
    // read further down, when the version is known to be there.
    if (!PanelTypeListed(type) || (type != 1 && ParamFileImageSize(type, QByteArray(), contents.image.size()) == 0))
        return noImage;
    if (contents.version.isEmpty())
        return noVersion;
    ParamFileContents check = contents;
    // A fixed passcode of six characters replaces the one in the copy, so that the outcome depends
    // on the other fields. The caller's contents are not touched.
    check.passcode = QByteArray(6, '0');
    ParamFileContents read;
    switch (ReadParamFile(ParamFileBytes(check), read, PanelTypeListed)) {
    case ParamFileFault::None:
        return QString();
    case ParamFileFault::NoVersion:
        return noVersion;
    case ParamFileFault::NoImage:
    case ParamFileFault::UnknownType:
        return noImage;
    // The faults with a wording of their own are handled above; any other is reported as an image
    // that does not fit.
    default:
        return QStringLiteral("The file '?' cannot be exported: its parameter image does not fit its panel type.");
    }
}

namespace {

// The details the installation's code page cannot hold: the file's name is never written
// otherwise than it is; for the other details the installer may take "?" in place of what
// cannot be written. True when the export goes on.
bool acceptUnwritable(const TMainForm& main, const QString& name, const QStringList& unwritable)
{
    if (unwritable.isEmpty())
        return true;
    const QString fields = unwritable.join(QStringLiteral(", "));
    const QString codePage = QString::number(SystemCodePage());
    // A name that cannot be written ends the export without a question, even if other details are
    // in the list too.
    if (unwritable.contains(DetailCaption(&ParamFileContents::fileName))) {
        MsgBox(FillMsg(QStringLiteral("The file '?' cannot be exported: the code page of this installation (%1) cannot "
                                      "hold every character of these fields: %2.")
                           .arg(codePage, fields),
                       name),
               main.TitleText, MB_ICONINFORMATION);
        return false;
    }
    // Only Yes goes on; closing the question counts as a refusal.
    return MsgBox(FillMsg(QStringLiteral("The code page of this installation (%1) cannot hold every character of these "
                                         "fields of the file '?': %2. What it cannot hold would be exported as \"?\". "
                                         "Do you want to export the file all the same?")
                              .arg(codePage, fields),
                          name),
                  main.TitleText, MB_YESNO | MB_ICONQUESTION) == mrYes;
}

}  // namespace

// Asks the user as late as possible: refusals come first, then the details that cannot be encoded,
// then the passcode and the file. Each step can end the export before anything is written.
void ExportClick(TMainForm& main)
{
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active() || Data1->CurCustId == 0)
        return;
    // An entry still being typed has to be settled first, because the contents are read from the
    // editors and from Data1.
    if (QApplication::focusWidget() && !main.PendingEntryCheck(true))
        return;
    // What its own import would refuse is never written.
    const QString name = Data1->Untitled ? QString() : Data1->CustomerDisplayName();
    QStringList unwritable;
    // No passcode has been asked for yet, so six blanks are passed; ExportRefusal puts its own in
    // for the test.
    const QString refusal = ExportRefusal(ExportContents(main, QByteArray(6, ' '), &unwritable));
    if (!refusal.isEmpty()) {
        MsgBox(FillMsg(refusal, name), main.TitleText, MB_ICONINFORMATION);
        return;
    }
    if (!acceptUnwritable(main, name, unwritable))
        return;
    const QByteArray passcode = askExportPasscode();
    // A cancelled dialog and an empty passcode look the same here, and both end the export.
    if (passcode.isEmpty())
        return;
    const QString path = chooseExportFile(main, name);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    QString error;
    // The contents are gathered again, now with the passcode entered. No list is passed, since the
    // details that do not fit were accepted above.
    if (WriteParamFile(path, ExportContents(main, passcode), &error))
        main.HoldStatusText(FillMsg(QStringLiteral("The file has been exported to '?'."), QDir::toNativeSeparators(path)));
    else
        MsgBox(FillMsg(QStringLiteral("The file '?' could not be written."), path) + QLatin1Char('\n') + error,
               main.TitleText, MB_ICONERROR);
}

// Runs in one direction: settle the open file, choose and open the new one, store it, then make
// the data module and the list follow.
void ImportClick(TMainForm& main)
{
    // Changes to the open file are settled before anything else, because the import may make
    // another file the current one.
    if (!Data1 || !Data1->Customer || !main.CheckSaveChanges())
        return;
    FileRequest request;
    request.caption = QStringLiteral("Import Data");
    request.folder = lastFolder();
    request.filter = QStringLiteral("Windows Exported files (*.zqe);;DOS Exported files (*.exp);;DOS Library (*.lib)");
    request.parent = &main;
    const QString path = CurrentPrompter().ChooseOpenFile(request);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(FillMsg(QStringLiteral("The file '?' could not be read."), path) + QLatin1Char('\n') + file.errorString(),
               main.TitleText, MB_ICONERROR);
        return;
    }
    // In lower case, so that "SHOP.ZQE" finds its reader as well. An extension other than the
    // three below stores nothing.
    const QString extension = QFileInfo(path).suffix().toLower();
    ImportHooks hooks;
    hooks.saveAs = [&main] { return main._SaveAsClick(); };
    db::DataSet* customer = Data1->Customer;
    // Needs the EnableControls further down. Both kinds of exception are caught in between, so
    // that a failed import reaches it too.
    DisableControls(customer);
    bool stored = false;
    bool cancelled = false;
    try {
        // Storing re-lists the library rather than every file of the database.
        ImportLibraryView view;
        if (extension == QLatin1String("zqe"))
            stored = importParamFile(file, hooks);
        else if (extension == QLatin1String("exp"))
            stored = importExpFile(file, hooks);
        else if (extension == QLatin1String("lib"))
            stored = importLibFile(main, file, path, hooks, cancelled);
        // The narrowed list is lifted before the current row is read below.
        view.Lift();
        // The row the set stands on after storing becomes the open file. The set must be back in
        // browse state and hold a row for its id_cust to be usable.
        if (stored && customer->State() == db::DataSetState::Browse && !customer->IsEmpty()) {
            Data1->CurCustId = customer->FieldByName(QStringLiteral("id_cust")).AsInteger();
            Data1->CustomerSDataChange(nullptr);
        }
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    }
    file.close();
    // The blocks follow the open file again when the import stored nothing.
    if (!stored && Data1->CurCustId != 0 && customer->State() == db::DataSetState::Browse &&
        customer->Locate(QStringLiteral("id_cust"), Data1->CurCustId))
        Data1->CustomerSDataChange(nullptr);
    // Comes after the set has found its final row, so that the controls do not follow the moves
    // made in between.
    EnableControls(customer);
    main.RefreshCustomerList();
    // A cancelled library gets no message of success, even if some of its members were stored.
    if (stored && !cancelled)
        main.HoldStatusText(FillMsg(QStringLiteral("'?' has been imported."), QDir::toNativeSeparators(path)));
}

// The commands keep a pointer to the window, so it must live as long as they can be called. Once
// they are registered, applyRules stops greying FileExport and FileImport and leaves them to the
// rules.
void InstallExportImport(TMainForm& main)
{
    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("ExportClick"), [w](QObject*) { ExportClick(*w); });
    SetMainCommand(QStringLiteral("ImportClick"), [w](QObject*) { ImportClick(*w); });
}

}  // namespace pravel
