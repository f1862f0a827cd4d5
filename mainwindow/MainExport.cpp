#include "mainwindow/MainExport.h"

#include "customers/Data1.h"
#include "customers/ImpCode.h"
#include "customers/Import.h"
#include "customers/MsgTable.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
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

const QString kSection = QStringLiteral("Configuration");
const QString kFolderKey = QStringLiteral("ImpExpFolder");
// Far larger than any parameter file or older export: a file beyond it is no customer file, and
// it is not read into memory.
constexpr qint64 kMaxImportBytes = 16 * 1024 * 1024;

QString lastFolder()
{
    QString folder;
    if (Data1 && Data1->LocalIni)
        folder = Data1->LocalIni->ReadString(kSection, kFolderKey, QString());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return folder;
}

void rememberFolder(const QString& path)
{
    if (Data1 && Data1->LocalIni)
        Data1->LocalIni->WriteString(kSection, kFolderKey, QFileInfo(path).absolutePath());
}

QString fieldText(const char* name)
{
    const db::Field* f = Data1->Customer->FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

QByteArray bytes(const QString& s)
{
    return FromUnicode(s, 0);
}

// Asks for the export passcode (six characters, typed twice); empty when cancelled.
QByteArray askExportPasscode()
{
    ShowDynForm(QStringLiteral("frmImpCode"), dfCreate);
    auto* dialog = DynFormAs<TfrmImpCode>(QStringLiteral("frmImpCode"));
    if (!dialog)
        return QByteArray();
    QByteArray passcode;
    dialog->TargetPasscode = &passcode;
    const int result = ShowDynForm(QStringLiteral("frmImpCode"), dfShow);
    if (auto* still = DynFormAs<TfrmImpCode>(QStringLiteral("frmImpCode")))
        still->TargetPasscode = nullptr;
    return result == mrOk ? passcode : QByteArray();
}

// The target file of the export; empty when the user gave none.
QString chooseExportFile(TMainForm& main, const QString& fileName)
{
    FileRequest request;
    request.caption = QStringLiteral("Export Current Data");
    request.folder = QDir(lastFolder()).filePath(fileName + QStringLiteral(".zqe"));
    request.filter = QStringLiteral("Exported files (*.zqe);;All Files (*)");
    request.parent = &main;
    QString path = CurrentPrompter().ChooseSaveFile(request);
    if (path.isEmpty())
        return QString();
    // The dialog asked about the name as typed; a name that gets the extension only now is
    // asked about here.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".zqe");
        if (QFileInfo::exists(path) &&
            MsgBox(FillMsg(QStringLiteral("The file '?' already exists. Do you want to replace it?"), path), main.TitleText,
                   MB_YESNO | MB_ICONQUESTION) != mrYes)
            return QString();
    }
    const QFileInfo target(path);
    if (target.exists() && !target.isWritable()) {
        MsgBox(FillMsg(QStringLiteral("The file '?' is read-only."), path), main.TitleText, MB_ICONINFORMATION);
        return QString();
    }
    return path;
}

QByteArray readImportFile(QFile& file)
{
    return file.size() > kMaxImportBytes ? QByteArray() : file.readAll();
}

bool importParamFile(QFile& file, const ImportHooks& hooks)
{
    ImportFields fields;
    if (ReadParamFile(readImportFile(file), fields, PanelTypeListed) != ParamFileFault::None) {
        Data1->ShowMsg(49);
        return false;
    }
    return CreateImportedCustomer(fields, true, hooks);
}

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
    const QByteArray head = file.read(140);
    file.close();
    LibraryImport import;
    import.hooks = hooks;
    bool shown = false;
    import.progress = [&](int done, int total, const QString& member) {
        if (done >= total) {
            if (shown)
                CloseNotify();
            return true;
        }
        const QString text = QStringLiteral("%1 (%2/%3)").arg(QFileInfo(member).fileName()).arg(done + 1).arg(total);
        if (!speNotify())
            return true;
        if (!shown) {
            ShowNotify(MsgText(40), text, true);
            shown = true;
        } else {
            // Cancel counts between files only: a file being stored is stored whole.
            QApplication::processEvents();
            if (!NotifyNotCancelled()) {
                cancelled = true;
                return false;
            }
            SetNotifyText(text);
        }
        return true;
    };
    import.failed = [&](const QString& member, const QString& reason) {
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

ParamFileContents ExportContents(const TMainForm& main, const QByteArray& passcode)
{
    ParamFileContents c;
    c.passcode = passcode;
    c.panelType = Data1->CPType;
    c.fileName = Data1->Untitled ? QByteArray() : bytes(Data1->CustomerDisplayName());
    c.telephone = bytes(main.Tel->text());
    c.version = bytes(fieldText("Version"));
    c.comment = bytes(fieldText("comment"));
    c.dialDelay = bytes(main.DialDelay->text());
    c.names = Data1->Names->Buffer();
    if (Data1->CPType != 1 && Data1->CPType != 4)
        c.cellular = !main.DialGSM->isHidden() && main.DialGSM->isChecked() ? "TRUE" : "FALSE";
    c.log = Data1->Log->Buffer();
    if (const db::Field* logTime = Data1->Customer->FindField(QStringLiteral("LogDT")))
        c.logTime = LogTimeText(logTime->AsInteger());
    c.city = bytes(main.City->text());
    c.address = bytes(main.Address->text());
    c.email = bytes(main.EMail->toPlainText());
    c.image = Data1->ParData->Buffer();
    return c;
}

QString ExportRefusal(const ParamFileContents& contents)
{
    ParamFileContents check = contents;
    check.passcode = QByteArray(6, '0');
    ParamFileContents read;
    switch (ReadParamFile(ParamFileBytes(check), read, PanelTypeListed)) {
    case ParamFileFault::None:
        return QString();
    case ParamFileFault::NoVersion:
        return QStringLiteral("The file '?' cannot be exported: it has no firmware version.");
    case ParamFileFault::NoImage:
    case ParamFileFault::UnknownType:
        return QStringLiteral("The file '?' cannot be exported: its panel type carries no parameter image.");
    default:
        return QStringLiteral("The file '?' cannot be exported: its parameter image does not fit its panel type.");
    }
}

void ExportClick(TMainForm& main)
{
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active() || Data1->CurCustId == 0)
        return;
    if (QApplication::focusWidget() && !main.PendingEntryCheck(true))
        return;
    // What its own import would refuse is never written.
    const QString name = Data1->Untitled ? QString() : Data1->CustomerDisplayName();
    const QString refusal = ExportRefusal(ExportContents(main, QByteArray(6, ' ')));
    if (!refusal.isEmpty()) {
        MsgBox(FillMsg(refusal, name), main.TitleText, MB_ICONINFORMATION);
        return;
    }
    const QByteArray passcode = askExportPasscode();
    if (passcode.isEmpty())
        return;
    const QString path = chooseExportFile(main, name);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    QString error;
    if (WriteParamFile(path, ExportContents(main, passcode), &error))
        main.HoldStatusText(FillMsg(QStringLiteral("The file has been exported to '?'."), QDir::toNativeSeparators(path)));
    else
        MsgBox(FillMsg(QStringLiteral("The file '?' could not be written."), path) + QLatin1Char('\n') + error,
               main.TitleText, MB_ICONERROR);
}

void ImportClick(TMainForm& main)
{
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
    const QString extension = QFileInfo(path).suffix().toLower();
    ImportHooks hooks;
    hooks.saveAs = [&main] { return main._SaveAsClick(); };
    db::DataSet* customer = Data1->Customer;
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
        view.Lift();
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
    EnableControls(customer);
    main.RefreshCustomerList();
    if (stored && !cancelled)
        main.HoldStatusText(FillMsg(QStringLiteral("'?' has been imported."), QDir::toNativeSeparators(path)));
}

void InstallExportImport(TMainForm& main)
{
    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("ExportClick"), [w](QObject*) { ExportClick(*w); });
    SetMainCommand(QStringLiteral("ImportClick"), [w](QObject*) { ImportClick(*w); });
}

}  // namespace pravel
