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
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "mainwindow/Main.h"
#include "mainwindow/SessionHooks.h"
#include "params/FieldChecks.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"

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

// The translation files ("Lang.*": the language files and the language table) of one folder
// copied into another. Each copy is written whole under a name of its own beside its target
// first; the targets change only once every copy is there, and copies not put in place are
// removed again.
class LanguageFileCopy {
public:
    LanguageFileCopy(const QString& from, const QString& to)
        : from_(from), to_(to), names_(translationFiles(from)), existing_(translationFiles(to))
    {
    }
    ~LanguageFileCopy() { drop(); }
    LanguageFileCopy(const LanguageFileCopy&) = delete;
    LanguageFileCopy& operator=(const LanguageFileCopy&) = delete;

    const StringList& Names() const { return names_; }
    // The target folder holds translation files already.
    bool TargetHasFiles() const { return existing_.Count() > 0; }

    // Writes every copy under its own name; false with the reason (no copy stays then).
    bool Stage(QString* why)
    {
        for (const QString& name : names_) {
            const QString part = QDir(to_).filePath(name + QLatin1String(kPart));
            QFile::remove(part);
            QFile source(QDir(from_).filePath(name));
            if (!source.copy(part)) {
                QFile::remove(part);
                drop();
                *why = QStringLiteral("'%1' cannot be written: %2")
                           .arg(QDir::toNativeSeparators(QDir(to_).filePath(name)), source.errorString());
                return false;
            }
            parts_.append(part);
        }
        return true;
    }

    // Where a file of the set comes from.
    QString SourceFile(int index) const { return QDir(from_).filePath(names_[index]); }

    // Removes the target folder's translation files that no copy replaces; false with the reason
    // when one stays.
    bool RemoveOthers(QString* why)
    {
        for (const QString& old : existing_) {
            QFile file(QDir(to_).filePath(old));
            // A name spelt otherwise is another file here, and would stay beside its copy.
            if (!names_.Lines().contains(old) && !file.remove()) {
                *why = QStringLiteral("'%1' cannot be removed: %2")
                           .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
                return false;
            }
        }
        return true;
    }

    // Puts every copy in its place; false with the reason.
    bool Commit(QString* why)
    {
        for (int i = 0; i < names_.Count(); ++i) {
            const QString target = QDir(to_).filePath(names_[i]);
            if (::rename(QFile::encodeName(parts_[i]).constData(), QFile::encodeName(target).constData()) != 0) {
                *why = QStringLiteral("'%1' cannot be written: %2")
                           .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(strerror(errno)));
                drop();
                return false;
            }
        }
        parts_.clear();
        SyncFolder(to_);
        return true;
    }

private:
    static constexpr const char* kPart = ".part";

    // Copies left behind by an interrupted copy are no files of the set.
    static StringList translationFiles(const QString& folder)
    {
        StringList all;
        ListFiles(QDir(folder).filePath(QStringLiteral("Lang.*")), all);
        StringList files;
        for (const QString& name : all) {
            if (!name.endsWith(QLatin1String(kPart), Qt::CaseInsensitive))
                files.Add(name);
        }
        return files;
    }

    void drop()
    {
        for (const QString& p : std::as_const(parts_))
            QFile::remove(p);
        parts_.clear();
    }

    QString from_;
    QString to_;
    StringList names_;
    StringList existing_;
    QStringList parts_;
};

void exportTranslationFiles(const QString& from, const QString& to)
{
    LanguageFileCopy copy(from, to);
    if (copy.TargetHasFiles() && MsgBox(Data1->MessageText(41), AppTitle, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    QString why;
    if (!copy.Stage(&why)) {
        tellFailure(QStringLiteral("The translation files could not be exported."), why);
        return;
    }
    if (!copy.RemoveOthers(&why)) {
        Data1->ShowMsg(63);
        return;
    }
    if (!copy.Commit(&why))
        tellFailure(QStringLiteral("The translation files could not be exported."), why);
}

// A translation file of a backup that cannot be what it claims: a Unicode language file whose
// text does not read. Its name, or an empty text.
QString damagedLanguageFile(const LanguageFileCopy& copy)
{
    for (int i = 0; i < copy.Names().Count(); ++i) {
        if (!copy.Names()[i].endsWith(QLatin1String(".Uni"), Qt::CaseInsensitive))
            continue;
        QFile f(copy.SourceFile(i));
        QString text;
        if (!f.open(QIODevice::ReadOnly) || !DecodeMarkedText(f.readAll(), &text))
            return copy.Names()[i];
    }
    return QString();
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
    // The translations travel with the database.
    LanguageFileCopy translations(Data1->DatabaseFolder(), folder);
    if (!target.isEmpty()) {
        // A link in the folder to the live database is the database itself.
        if (SameFile(target, live))
            return;
    } else {
        target = QDir(folder).filePath(BackupFileName());
    }
    if ((QFileInfo::exists(target) || translations.TargetHasFiles()) &&
        MsgBox(Data1->MessageText(67), AppTitle, MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    const QString failed = QStringLiteral("The backup could not be written; the folder keeps what it held.");
    QString why;
    if (!translations.Stage(&why)) {
        tellFailure(failed, why);
        return;
    }
    DisableControls(Data1->Customer);
    const bool written = CopyDatabaseFile(live, target, -1, &why);
    EnableControls(Data1->Customer);
    if (!written)
        tellFailure(failed, why);
    else if (!translations.RemoveOthers(&why) || !translations.Commit(&why))
        tellFailure(QStringLiteral("The translation files of the backup could not be written."), why);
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
    // The backup's translations replace the installation's, checked like the database before
    // anything is asked or replaced; a backup without any keeps the installation's own.
    const QString notRestored = QStringLiteral("The backup could not be restored; the database is as it was.");
    LanguageFileCopy translations(folder, Data1->DatabaseFolder());
    const QString damaged = damagedLanguageFile(translations);
    if (!damaged.isEmpty()) {
        tellFailure(notRestored, QStringLiteral("The translation file '%1' of the backup is damaged.").arg(damaged));
        return;
    }
    // The restore replaces the live database: Enter must not say yes to it.
    if (MsgBox(Data1->MessageText(62), AppTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != mrYes)
        return;
    QString why;
    if (!translations.Stage(&why)) {
        tellFailure(notRestored, why);
        return;
    }
    DisableControls(Data1->Customer);
    QList<db::DataSet*> others;
    if (main.LibMove)
        others.append(main.LibMove);
    const TData1::RestoreOutcome outcome = Data1->RestoreDatabase(backup, &why, others);
    EnableControls(Data1->Customer);
    switch (outcome) {
    case TData1::RestoreOutcome::Restored:
        if (translations.Names().Count() > 0) {
            if (!translations.RemoveOthers(&why) || !translations.Commit(&why))
                tellFailure(QStringLiteral("The translation files of the backup could not be restored."), why);
            if (TranslationService())
                TranslationService()->ReadLanguageFilesAgain();
        }
        break;
    case TData1::RestoreOutcome::OtherUsers:
        Data1->ShowMsg(66);
        break;
    case TData1::RestoreOutcome::Failed:
        tellFailure(notRestored, why);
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
