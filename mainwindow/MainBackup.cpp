#include "mainwindow/MainBackup.h"

#include "customers/Backup.h"
#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/ExpTFile.h"
#include "customers/FolderList.h"
#include "foundation/Base64.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "params/FieldChecks.h"
#include "params/Parameter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <cstdio>

namespace pravel {

namespace {

enum class Purpose { CreateBackup = 0, RestoreBackup = 1, ExportTranslations = 2 };

const QString kFormName = QStringLiteral("frmExpTFile");

// The folder the user chose for the purpose, or an empty text when the dialog was left.
QString chooseFolder(Purpose purpose)
{
    ShowDynForm(kFormName, dfCreate);
    auto* dialog = DynFormAs<TfrmExpTFile>(kFormName);
    if (!dialog)
        return QString();
    dialog->NewFld->setEnabled(purpose != Purpose::RestoreBackup);
    dialog->Source->setText(dialog->Mess->GetLookUpList().Names(int(purpose)));
    // The registry shows the form it holds and frees it afterwards; the folder is read before.
    QString chosen;
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, &chosen](int result) {
        if (result == mrOk)
            chosen = dialog->DirListBox->Directory();
    });
    if (ShowDynForm(kFormName, dfShow) != mrOk)
        return QString();
    if (chosen.isEmpty() && Data1)
        chosen = Data1->ChosenFolder;
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    return chosen;
}

void tellFailure(const QString& what, const QString& why)
{
    MsgBox(why.isEmpty() ? what : what + QLatin1Char('\n') + why, AppTitle, MB_ICONERROR | MB_OK);
}

void exportTranslationFiles(const QString& from, const QString& to)
{
    StringList names;
    ListFiles(QDir(from).filePath(QStringLiteral("Lang.*")), names);
    StringList existing;
    ListFiles(QDir(to).filePath(QStringLiteral("Lang.*")), existing);
    if (existing.Count() > 0 &&
        MsgBox(Data1->MessageText(41), AppTitle, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    // Each file is written whole under a name of its own first; the folder's files are replaced
    // only once every copy is there.
    QStringList parts;
    const auto dropParts = [&parts] {
        for (const QString& p : parts)
            QFile::remove(p);
    };
    for (const QString& name : names) {
        const QString part = QDir(to).filePath(name + QLatin1String(".part"));
        QFile::remove(part);
        QFile source(QDir(from).filePath(name));
        if (!source.copy(part)) {
            dropParts();
            QFile::remove(part);
            tellFailure(QStringLiteral("'%1' cannot be written.").arg(QDir::toNativeSeparators(QDir(to).filePath(name))),
                        source.errorString());
            return;
        }
        parts.append(part);
    }
    for (const QString& old : existing) {
        bool replaced = false;
        for (const QString& name : names)
            replaced = replaced || name == old;
        if (replaced)
            continue;
        if (!QFile::remove(QDir(to).filePath(old))) {
            dropParts();
            Data1->ShowMsg(63);
            return;
        }
    }
    for (int i = 0; i < names.Count(); ++i) {
        const QString target = QDir(to).filePath(names[i]);
        if (::rename(QFile::encodeName(parts[i]).constData(), QFile::encodeName(target).constData()) != 0) {
            dropParts();
            tellFailure(QStringLiteral("'%1' cannot be written.").arg(QDir::toNativeSeparators(target)),
                        QString::fromLocal8Bit(strerror(errno)));
            return;
        }
    }
    SyncFolder(to);
}

// The steps that follow a backup or a restore, whatever became of it.
void reopenTables(TMainForm& main)
{
    try {
        Data1->UpgradeCustomerTable();
        Data1->RefreshDefaultFiles(1);
        Data1->ReopenDataSet(Data1->Librarys);
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
    }
    main.RefreshCustomerList();
}

void createBackup(TMainForm& main, const QString& folder)
{
    const QString live = Data1->Data.Path();
    QString target = FindFileInFolder(folder, BackupFileName());
    if (!target.isEmpty()) {
        // A link in the folder to the live database is the database itself.
        if (SameFile(target, live))
            return;
        if (MsgBox(Data1->MessageText(67), AppTitle, MB_YESNO | MB_ICONQUESTION) != mrYes)
            return;
    } else {
        target = QDir(folder).filePath(BackupFileName());
    }
    DisableControls(Data1->Customer);
    QString why;
    const bool written = CopyDatabaseFile(live, target, -1, &why);
    EnableControls(Data1->Customer);
    if (!written)
        tellFailure(QStringLiteral("The backup could not be written; the folder keeps what it held."), why);
    reopenTables(main);
    if (written)
        main.HoldStatusText(FillMsg(QStringLiteral("The backup has been created in '?'."), QDir::toNativeSeparators(folder)));
}

void restoreBackup(TMainForm& main, const QString& folder)
{
    const QString live = Data1->Data.Path();
    const QString backup = FindFileInFolder(folder, BackupFileName());
    if (backup.isEmpty() || !CheckBackupFile(backup).Ok()) {
        Data1->ShowMsg(61);
        return;
    }
    // Another way to the live database itself, however it is spelt.
    if (SameFile(backup, live))
        return;
    if (MsgBox(Data1->MessageText(62), AppTitle, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    DisableControls(Data1->Customer);
    QString why;
    QList<db::DataSet*> others;
    if (main.LibMove)
        others.append(main.LibMove);
    const TData1::RestoreOutcome outcome = Data1->RestoreDatabase(backup, &why, others);
    EnableControls(Data1->Customer);
    switch (outcome) {
    case TData1::RestoreOutcome::Restored:
        break;
    case TData1::RestoreOutcome::OtherUsers:
        Data1->ShowMsg(66);
        break;
    case TData1::RestoreOutcome::Failed:
        tellFailure(QStringLiteral("The backup could not be restored; the database is as it was."), why);
        break;
    }
    reopenTables(main);
    if (outcome == TData1::RestoreOutcome::Restored)
        main.HoldStatusText(
            FillMsg(QStringLiteral("The database has been restored from the backup in '?'."), QDir::toNativeSeparators(folder)));
}

}  // namespace

void ExpTFilesClick(TMainForm& main, QObject* sender)
{
    if (!Data1)
        return;
    const QString item = sender ? sender->objectName() : QString();
    Purpose purpose = Purpose::ExportTranslations;
    if (item.compare(QLatin1String("CBackup"), Qt::CaseInsensitive) == 0)
        purpose = Purpose::CreateBackup;
    else if (item.compare(QLatin1String("RBackup"), Qt::CaseInsensitive) == 0)
        purpose = Purpose::RestoreBackup;
    const QString folder = chooseFolder(purpose);
    if (folder.isEmpty())
        return;
    const QString databaseFolder = Data1->DatabaseFolder();
    // The database folder itself, by whatever spelling: nothing to copy.
    if (SameFolder(folder, databaseFolder))
        return;
    if (purpose == Purpose::ExportTranslations) {
        exportTranslationFiles(databaseFolder, folder);
        return;
    }
    if (!main.CheckSaveChanges())
        return;
    if (purpose == Purpose::CreateBackup)
        createBackup(main, folder);
    else
        restoreBackup(main, folder);
}

void DefHexParClick(TMainForm&, QObject*)
{
    if (ParEditErrorFocus() || !Data1 || !Data1->Customer || !Data1->Customer->Active())
        return;
    if (Data1->CurCustId == 0 && !Data1->Untitled)
        return;
    db::DataSet* customer = Data1->Customer;
    const int type = customer->FieldByName(kFieldPanelType).AsInteger();
    QString name = customer->FieldByName(kFieldNameCust).AsString();
    if (USEdition && type == 11)
        name.prepend(QLatin1String("%U"));
    const QVariant image = Data1->ParData->HasBuffer() ? QVariant(Data1->ParData->Buffer()) : QVariant(QMetaType(QMetaType::QByteArray));
    QVariant names{QMetaType(QMetaType::QByteArray)};
    if (Data1->Names->HasBuffer()) {
        const QByteArray bytes = Data1->Names->Buffer();
        names = (type == 10 || type == 11 || type == 15) ? EncodeBase64(bytes) : bytes;
    }
    const QVariantList values = {type, customer->FieldByName(kFieldVersion).Value(), image, names,
                                 customer->FieldByName(QStringLiteral("comment")).Value(),
                                 customer->FieldByName(QStringLiteral("DialGSM")).Value()};
    try {
        db::Transaction tx(Data1->Data);
        // Names are told apart by their exact spelling here: another letter case is another file.
        const QVariant id = Data1->Data.Scalar(
            QStringLiteral("SELECT id_cust FROM DefFilesProc WHERE name_cust = ? COLLATE BINARY ORDER BY id_cust"), {name});
        if (id.isValid()) {
            Data1->Data.Exec(QStringLiteral("UPDATE DefFilesProc SET id_s_type = ?, Version = ?, HexPar = ?, User_names = ?, "
                                            "Comment = ?, DialGSM = ? WHERE id_cust = ?"),
                             values + QVariantList{id});
        } else {
            Data1->Data.Exec(QStringLiteral("INSERT INTO DefFilesProc (id_s_type, Version, HexPar, User_names, Comment, "
                                            "DialGSM, name_cust) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             values + QVariantList{name});
        }
        tx.Commit();
    } catch (const db::DbError& e) {
        ShowExceptionMessage(e.Message());
    }
}

void InstallBackupCommands(TMainForm& main)
{
    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("ExpTFilesClick"), [w](QObject* s) { ExpTFilesClick(*w, s); });
    SetMainCommand(QStringLiteral("DefHexParClick"), [w](QObject* s) { DefHexParClick(*w, s); });
}

}  // namespace pravel
