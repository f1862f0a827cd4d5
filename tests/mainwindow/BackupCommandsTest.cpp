// Create Backup, Restore Backup, Export Translation Files and Set Default HexPar from the menus,
// with the folder dialog and the questions played by the test.

#include "MainFixture.h"

#include "customers/Backup.h"
#include "customers/ExpTFile.h"
#include "customers/FolderList.h"
#include "customers/Schema.h"
#include "foundation/Base64.h"
#include "foundation/StartupValues.h"
#include "mainwindow/MainBackup.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pravel;
using namespace pravel::test;

namespace {

// Reads the names through a connection of its own, opened read-only, so it serves for a backup
// file and for the live database alike. Default files are left out, and the sorting lets the tests
// compare with a fixed list: Later comes before Shop whichever was added first. Default is quoted
// because it is an SQL keyword.
QStringList NamesIn(const QString& path)
{
    db::Database db;
    db.Open(path, {.readOnly = true});
    QStringList out;
    QSqlQuery q = db.Exec("SELECT name_cust FROM customer WHERE \"Default\" = 0 ORDER BY name_cust");
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Replaces the whole content of the file. A failed ASSERT_TRUE leaves just this helper; the
// calling test is marked as failed but runs on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Drives the commands as a user would. A test calls Ready once, queues the answers to the
// questions it expects with prompter.AnswerMessage, then calls Run, which queues the folder choice
// and triggers the menu item. What the folder dialog displayed is left in offered and newFolder
// for the test to look at afterwards.
class BackupCommandsTest : public MainWindowTest {
protected:
    // One form serves backup, restore and export, so a single registration covers every command
    // here. It is filed under the number that DynForms holds for the name frmExpTFile.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterDynForm(DynForms().Values("frmExpTFile").toInt(), [] { return new TfrmExpTFile; });
    }

    // The order matters: the data is started before the window is made, the commands are installed
    // on the finished window, and the actions are updated last, when there is something to enable.
    TMainForm& Ready()
    {
        StartData(false);
        level = 1;
        // Installed with the window, as the program does.
        TMainForm& w = Window();
        InstallBackupCommands(w);
        w.FormActivate();
        w.UpdateAllActions();
        return w;
    }

    // The folder dialog answers with path; what it offered is written down.
    void ChooseFolder(const QString& path)
    {
        // The callback runs later, when the dialog opens, so path is captured by value. The cast
        // is to a reference: should another dialog turn up, it throws instead of passing a null
        // pointer on. The OK handler is called directly, after the directory has been set.
        prompter.AnswerDialog([this, path](QDialog& d) {
            auto& f = dynamic_cast<TfrmExpTFile&>(d);
            offered = f.Source->text();
            newFolder = f.NewFld->isEnabled();
            EXPECT_TRUE(f.DirListBox->SetDirectory(path)) << path.toStdString();
            f.stdOKBtnClick(nullptr);
            return int(mrOk);
        });
    }
    // The folder answer has to be queued before trigger, which returns only after the dialog has
    // been played through. The actions are updated first, so that the enabled check sees the
    // present state of the data and not that of the previous command.
    void Run(const char* item, const QString& path)
    {
        ChooseFolder(path);
        main->UpdateAllActions();
        ASSERT_TRUE(main->Item(item)->isEnabled()) << item;
        main->Item(item)->trigger();
    }
    QString Live() const { return data->Data.Path(); }
    QString DataFolder() const { return data->DatabaseFolder(); }
    // No menu pops up in a test, so aboutToShow is emitted by hand to have the list brought up to
    // date. The recent entries are told from the other items of the File menu by object names
    // beginning with Cur; their separator is returned as "-".
    QStringList RecentItems()
    {
        emit main->File1->aboutToShow();
        QStringList out;
        for (QAction* a : main->File1->actions()) {
            if (a->objectName().startsWith("Cur"))
                out.append(a->isSeparator() ? "-" : a->text());
        }
        return out;
    }

    // Both are overwritten whenever the folder dialog is played. newFolder starts as true, so the
    // restore test can find false there only after the dialog has really been shown.
    QString offered;
    bool newFolder = true;
};

TEST_F(BackupCommandsTest, ABackupAsksOnlyWhenTheFolderHoldsOneAlready)
{
    Ready();
    AddFile("Shop", 2, "S2.13");
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());

    Run("CBackup", out.path());
    EXPECT_EQ(offered, "Create backup in:");
    EXPECT_TRUE(newFolder);
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join("|").toStdString();
    EXPECT_TRUE(CheckBackupFile(backup).Ok());
    EXPECT_EQ(NamesIn(backup), QStringList({"Shop"}));
    const QString done = QString("The backup has been created in '%1'.").arg(QDir::toNativeSeparators(out.path()));
    EXPECT_EQ(main->StatusBar1->Panel(0)->text(), done) << "done without a box";

    AddFile("Later", 2, "S2.13");
    // The panel is emptied so that the text of the first backup cannot pass for a result of the
    // second, which is declined.
    main->StatusBar1->SetPanelText(0, QString());
    prompter.AnswerMessage(mrNo);
    Run("CBackup", out.path());
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Overwrite existing backup files?"}));
    // Later is in the live database by now but not in the backup, which proves that No left the
    // old file alone.
    EXPECT_EQ(NamesIn(backup), QStringList({"Shop"}));
    EXPECT_EQ(main->StatusBar1->Panel(0)->text(), QString()) << "nothing was done";

    prompter.AnswerMessage(mrYes);
    Run("CBackup", out.path());
    EXPECT_EQ(NamesIn(backup), QStringList({"Later", "Shop"}));
    // The backup file is the sole file in the folder: replacing it leaves no temporary or renamed
    // copy behind.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{BackupFileName()});
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(BackupCommandsTest, ARestoreOfAnythingButAWholeBackupIsRefusedAndTheDatabaseStays)
{
    Ready();
    AddFile("Shop", 2, "S2.13");
    QTemporaryDir out;
    const QString good = QDir(out.path()).filePath("good");
    // This copy is made while Shop is the only file, and Newer is added afterwards. Had any of the
    // bad backups below been restored, Newer would be missing from the live database or the names
    // could not be read.
    ASSERT_TRUE(CopyDatabaseFile(Live(), good, -1, nullptr));
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    // The connection lives inside the lambda, so the file is closed again before the restore looks
    // at it. For the foreign case the file does not exist yet and is created by opening it.
    const auto withDb = [](const QString& path, const QString& sql) {
        db::Database db;
        db.Open(path);
        db.Exec(sql);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"no backup", [&] { QFile::remove(backup); }},
        {"damaged", [&] {
             // Bytes 4096 to 12287 are overwritten and the first 4096 stay as they were. The file
             // therefore still begins like a database, and the damage shows only when more than
             // its header is examined.
             QFile::copy(good, backup);
             QFile f(backup);
             f.open(QIODevice::ReadWrite);
             f.seek(4096);
             f.write(QByteArray(8192, '\xA5'));
         }},
        {"foreign", [&] { withDb(backup, "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"); }},
        {"too new", [&] {
             // A sound copy whose schema number is five above the one this program knows; nothing
             // else about it is wrong.
             QFile::copy(good, backup);
             withDb(backup, QString("PRAGMA user_version = %1").arg(kSchemaVersion + 5));
         }},
    };
    AddFile("Newer", 2, "S2.13");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // QFile::copy does not overwrite an existing file, so the backup of the previous case must
        // go before the next one is made.
        QFile::remove(backup);
        c.make();
        const int before = prompter.Messages().size();
        prompter.AnswerMessage(mrOk);
        Run("RBackup", out.path());
        EXPECT_EQ(offered, "Restore backup from:");
        EXPECT_FALSE(newFolder) << "the restore dialog offers no New Folder button";
        // Exactly one message per case: the refusal comes straight after the folder is chosen,
        // without the question whether to overwrite the database.
        ASSERT_EQ(prompter.Messages().size(), before + 1);
        EXPECT_EQ(prompter.MessageTexts().last(),
                  "The selected folder does not contain all of the backup files. Restore canceled.");
        EXPECT_EQ(NamesIn(Live()), QStringList({"Newer", "Shop"}));
    }
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// Three paths lead to the live database: its own folder, a symbolic link to that folder, and a
// folder in which a link bearing the backup's name points to the file. A comparison of path texts
// would catch just the first. Both commands must end without a message and leave the data
// unchanged, since source and target would be one file.
TEST_F(BackupCommandsTest, TheDatabaseFolderUnderAnotherNameIsNoPlaceToRestoreFrom)
{
    Ready();
    AddFile("Shop", 2, "S2.13");
    QTemporaryDir out;
    const QString link = QDir(out.path()).filePath("same");
    ASSERT_TRUE(QFile::link(DataFolder(), link));
    const QString fileLinkFolder = QDir(out.path()).filePath("file");
    QDir().mkpath(fileLinkFolder);
    ASSERT_TRUE(QFile::link(Live(), QDir(fileLinkFolder).filePath(BackupFileName())));
    for (const QString& path : {DataFolder(), link, fileLinkFolder}) {
        SCOPED_TRACE(path.toStdString());
        Run("RBackup", path);
        Run("CBackup", path);
        EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join("|").toStdString();
        EXPECT_EQ(NamesIn(Live()), QStringList({"Shop"}));
    }
}

TEST_F(BackupCommandsTest, AfterARestoreNoFileIsOpenTheRecentListIsEmptyAndTheBackupsFilesAreThere)
{
    TMainForm& w = Ready();
    const int shop = AddFile("Shop", 2, "S2.13");
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    // The backup is taken between the two additions, so it knows Shop but not Later. That
    // difference shows below which of the two databases is live.
    ASSERT_TRUE(CopyDatabaseFile(Live(), backup, -1, nullptr));
    const int later = AddFile("Later", 2, "S2.13");
    OpenThroughMenu(shop);
    OpenThroughMenu(later);
    // The file opened last comes first, each entry carries its number as the shortcut key, and a
    // separator closes the list.
    ASSERT_EQ(RecentItems(), QStringList({"&1 Later", "&2 Shop", "-"}));

    // No keeps everything as it is.
    prompter.AnswerMessage(mrNo);
    Run("RBackup", out.path());
    EXPECT_EQ(prompter.MessageTexts().last(),
              "Restoring the backup will overwrite your existing database! Do you want to continue?");
    // Enter on the question is No: the restore replaces the live database.
    EXPECT_EQ(prompter.Messages().last().defaultButton, MsgDlgButton::No);
    // Declining must not close anything: Later is still the open file.
    EXPECT_EQ(data->CurCustId, later);
    EXPECT_EQ(NamesIn(Live()), QStringList({"Later", "Shop"}));

    prompter.AnswerMessage(mrYes);
    Run("RBackup", out.path());
    EXPECT_EQ(NamesIn(Live()), QStringList({"Shop"}));
    EXPECT_EQ(w.StatusBar1->Panel(0)->text(),
              QString("The database has been restored from the backup in '%1'.").arg(QDir::toNativeSeparators(out.path())));
    // Zero means that no file or library is open. The ids from before the restore cannot be kept,
    // as Later no longer exists in the restored database; the recent list is emptied along with
    // them.
    EXPECT_EQ(data->CurCustId, 0);
    EXPECT_EQ(data->CurLibId, 0);
    EXPECT_TRUE(w.DBItems->isHidden());
    EXPECT_EQ(RecentItems(), QStringList());
    // One question for the declined run and one for the accepted run. Success is reported in the
    // status bar alone.
    EXPECT_EQ(prompter.Messages().size(), 2);
    // The restored file opens as any other.
    OpenThroughMenu(shop);
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(w.CurCPName->text(), "Shop");
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(BackupCommandsTest, TranslationFilesAreCopiedOutAndReplaceOnlyWhenTheUserSaysSo)
{
    Ready();
    const QDir source(DataFolder());
    // One name starts with a capital and the other does not; both must be exported, so the match
    // on the beginning of the name ignores case.
    write(source.filePath("Lang.db"), "texts 1");
    write(source.filePath("lang.idx"), "index 1");
    QTemporaryDir out;
    const QDir target(out.path());

    Run("ExpTFiles", out.path());
    EXPECT_EQ(offered, "Export translation files to:");
    EXPECT_TRUE(prompter.Messages().isEmpty());
    EXPECT_EQ(read(target.filePath("Lang.db")), "texts 1");
    EXPECT_EQ(read(target.filePath("lang.idx")), "index 1");

    write(source.filePath("Lang.db"), "texts 2");
    // This file has no counterpart in the source. After No it may stay, but after Yes it must be
    // gone, because the export replaces the whole set of translation files and not just those with
    // equal names.
    write(target.filePath("LANG.OLD"), "left over");
    prompter.AnswerMessage(mrNo);
    Run("ExpTFiles", out.path());
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"The files already exist. Replace existing files?"}));
    EXPECT_EQ(read(target.filePath("Lang.db")), "texts 1");

    prompter.AnswerMessage(mrYes);
    Run("ExpTFiles", out.path());
    EXPECT_EQ(read(target.filePath("Lang.db")), "texts 2");
    EXPECT_EQ(target.entryList(QDir::Files), QStringList({"Lang.db", "lang.idx"}));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// The translations travel with the database: a backup carries every translation file of the data
// folder, and a restore brings them back in place of the installation's.
TEST_F(BackupCommandsTest, ABackupCarriesTheTranslationFilesAndARestoreBringsThemBack)
{
    Ready();
    AddFile("Shop", 2, "S2.13");
    // This local folder hides the fixture's member of the same name for the rest of the test.
    // DataFolder and Live are member functions and still reach the fixture's own data.
    const QDir data(DataFolder());
    QTemporaryDir out;
    const QDir backup(out.path());
    const auto unicode = [](const char* text) { return EncodeText(QString::fromLatin1(text), TextEncoding::Utf16LE); };
    write(data.filePath("Lang.olt.Uni"), unicode("OK\tGut\r\n"));
    write(data.filePath("Lang.olt"), "Cancel\tAbbrechen\r\n");

    Run("CBackup", out.path());
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join("|").toStdString();
    EXPECT_EQ(backup.entryList(QDir::Files), QStringList({"Lang.olt", "Lang.olt.Uni", BackupFileName()}));
    EXPECT_EQ(read(backup.filePath("Lang.olt.Uni")), unicode("OK\tGut\r\n"));

    // A later backup into the folder replaces the set whole.
    write(data.filePath("Lang.olt.Uni"), unicode("OK\tPrima\r\n"));
    // One file is taken away and another added, so that the second backup has to remove Lang.olt
    // from the target as well as write Lang.db. A plain copy over the old files would leave three
    // translation files there instead of two.
    QFile::remove(data.filePath("Lang.olt"));
    write(data.filePath("Lang.db"), "table");
    prompter.AnswerMessage(mrYes);
    Run("CBackup", out.path());
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Overwrite existing backup files?"}));
    EXPECT_EQ(backup.entryList(QDir::Files), QStringList({"Lang.db", "Lang.olt.Uni", BackupFileName()}));
    EXPECT_EQ(read(backup.filePath("Lang.olt.Uni")), unicode("OK\tPrima\r\n"));

    // What the installation holds since is replaced by the backup's.
    AddFile("Later", 2, "S2.13");
    write(data.filePath("Lang.olt.Uni"), unicode("OK\tSpaeter\r\n"));
    // The backup does not contain this file, so the restore has to delete it; otherwise the folder
    // would hold a mixture of two sets.
    write(data.filePath("lang.extra"), "extra");
    prompter.AnswerMessage(mrYes);
    Run("RBackup", out.path());
    // The two messages are the overwrite question of the second backup and the question before the
    // restore.
    EXPECT_EQ(prompter.Messages().size(), 2) << prompter.MessageTexts().join("|").toStdString();
    EXPECT_EQ(NamesIn(Live()), QStringList({"Shop"}));
    EXPECT_EQ(read(data.filePath("Lang.olt.Uni")), unicode("OK\tPrima\r\n"));
    EXPECT_EQ(read(data.filePath("Lang.db")), "table");
    EXPECT_FALSE(QFileInfo::exists(data.filePath("lang.extra")));
    // No partly written file may remain in the data folder once the restore is complete.
    EXPECT_TRUE(data.entryList({"*.part"}, QDir::Files).isEmpty());
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

TEST_F(BackupCommandsTest, ABackupWithADamagedTranslationFileIsNotRestoredAndOneWithoutKeepsTheInstallations)
{
    Ready();
    AddFile("Shop", 2, "S2.13");
    QTemporaryDir out;
    const QDir backup(out.path());
    const QDir data(DataFolder());
    // Only the database is copied here, so the backup starts without translation files. The test
    // adds a damaged one first and removes it again for the second half.
    ASSERT_TRUE(CopyDatabaseFile(Live(), backup.filePath(BackupFileName()), -1, nullptr));
    AddFile("Later", 2, "S2.13");
    const QByteArray ours = EncodeText(QStringLiteral("OK\tGut\r\n"), TextEncoding::Utf16LE);
    write(data.filePath("Lang.olt.Uni"), ours);
    // Run after both restores: the installation's file must keep its bytes, and no other
    // translation file may have appeared beside it.
    const auto ourFileStays = [&] {
        EXPECT_EQ(read(data.filePath("Lang.olt.Uni")), ours);
        EXPECT_EQ(data.entryList({"Lang.*"}, QDir::Files), QStringList({"Lang.olt.Uni"}));
    };
    // Seven bytes: the two of the byte order mark, two each for O and K, and one half of the tab.
    // UTF-16 needs an even number, so the text cannot be complete. The length is given because the
    // literal contains zero bytes, at the first of which it would otherwise end.
    write(backup.filePath("Lang.olt.Uni"), QByteArray("\xFF\xFEO\0K\0\t", 7));  // cut inside a character
    prompter.AnswerMessage(mrOk);
    Run("RBackup", out.path());
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"The backup could not be restored; the database is as it was.\n"
                                                    "The translation file 'Lang.olt.Uni' of the backup is damaged."}))
        << "told before the question";
    EXPECT_EQ(NamesIn(Live()), QStringList({"Later", "Shop"}));
    ourFileStays();

    // Without the damaged file the backup is valid again. Having no translation files is no reason
    // to clear the installation's, unlike a backup that brings a set of its own, which replaces
    // them.
    QFile::remove(backup.filePath("Lang.olt.Uni"));
    prompter.AnswerMessage(mrYes);
    Run("RBackup", out.path());
    EXPECT_EQ(NamesIn(Live()), QStringList({"Shop"}));
    ourFileStays();
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// Each case adds a file, opens it, gives it known contents and makes it the default. The row in
// DefFilesProc is then compared, and at the end a backup shows the stored rows arriving among the
// default files.
TEST_F(BackupCommandsTest, SetDefaultHexParKeepsTheOpenFileAsADefaultFileOfItsModel)
{
    TMainForm& w = Ready();
    // The cases use libraries 3 and 4 beside library 2, so that Shop and Cell can each be added
    // again under another library.
    data->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Jones', 3, 'jones'), ('Brown', 4, 'brown')");
    // USEdition is global and changed in every round, so its value is kept here and put back after
    // the loop.
    const bool usEdition = USEdition;
    // Gives one text per matching row, so a list of one also proves that there is no duplicate.
    // COLLATE BINARY keeps Shop and SHOP apart. Of the image just the first eight hex digits are
    // taken, which are its first four bytes.
    const auto stored = [this](const QString& name) {
        QSqlQuery q = data->Data.Exec("SELECT id_s_type, Version, hex(HexPar), User_names FROM DefFilesProc "
                                      "WHERE name_cust = ? COLLATE BINARY",
                                      {name});
        QStringList rows;
        while (q.next())
            rows.append(QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString().left(8),
                                    q.value(3).toString()}
                            .join(","));
        return rows;
    };
    // The library is looked up from the file's row because opening through the menu needs both
    // ids. Names and image are then set in the open file itself, which is where the command must
    // take them from.
    const auto setAsDefault = [&](int id, const QByteArray& names, const QByteArray& image) {
        OpenThroughMenu(id, data->Data.Scalar("SELECT id_lib FROM customer WHERE id_cust = ?", {id}).toInt());
        ASSERT_EQ(data->CurCustId, id);
        data->Names->SetBuffer(names);
        data->ParData->SetBuffer(image);
        w.UpdateAllActions();
        ASSERT_TRUE(w.Item("DefHexPar")->isEnabled());
        w.Item("DefHexPar")->trigger();
    };
    // The rows show two rules. In the US edition the name is stored with %U in front, so Cell
    // yields two separate default files. For type 2 the names are stored as plain text, for types
    // 10 and 11 as Base64, which also carries the zero byte in the Wireless case.
    struct Case {
        QString name;
        int type;
        int lib;
        bool us;
        QByteArray names;
        QString storedAs;
        QString row;
    } cases[] = {
        {"Shop", 2, 2, false, "ab\x01", "Shop", "2,S5.01,11111111,ab\x01"},
        // The same name once more overwrites; another letter case is another default file.
        {"Shop", 2, 3, false, "cd", "Shop", "2,S5.01,22222222,cd"},
        {"SHOP", 2, 4, false, "ef", "SHOP", "2,S5.01,33333333,ef"},
        {"Wireless", 10, 2, false, QByteArray("\x00\xFF names", 8), "Wireless", "10,S5.01,44444444," + QString(EncodeBase64(QByteArray("\x00\xFF names", 8)))},
        {"Cell", 11, 2, true, "xyz", "%UCell", "11,S5.01,55555555," + QString(EncodeBase64("xyz"))},
        {"Cell", 11, 3, false, "xyz", "Cell", "11,S5.01,66666666," + QString(EncodeBase64("xyz"))},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedAs.toStdString());
        ++round;
        USEdition = c.us;
        const int id = AddFile(c.name, c.type, "S5.01", c.lib);
        // The fill byte identifies the round: in round 3 it is 0x33, so the 64 bytes begin with
        // the hex digits 33333333 that the third row expects.
        setAsDefault(id, c.names, QByteArray(64, char(0x11 * round)));
        // The version is the file's as it stands (a wireless file's follows its signature).
        const QString version = data->Data.Scalar("SELECT Version FROM customer WHERE id_cust = ?", {id}).toString();
        // S5.01 in the expected row is a placeholder for the version read above. The row is copied
        // first because replace changes the string it is called on, and the case is const.
        EXPECT_EQ(stored(c.storedAs), QStringList({QString(c.row).replace("S5.01", version)}));
    }
    USEdition = usEdition;
    // Three rounds stored a Shop in one spelling or the other, yet two rows remain: the second
    // Shop replaced the first, and SHOP got its own.
    EXPECT_EQ(data->Data.Scalar("SELECT count(*) FROM DefFilesProc WHERE name_cust IN ('Shop', 'SHOP')").toInt(), 2);

    // The next refresh of the default files, e.g. after a backup, brings them in (two default
    // files whose names differ only in letter case cannot both be installed).
    data->Data.Exec("DELETE FROM DefFilesProc WHERE name_cust = 'SHOP'");
    QTemporaryDir out;
    // The backup is run for its side effect here: it refreshes the installed default files from
    // DefFilesProc.
    Run("CBackup", out.path());
    // The lambda is called on the spot, and its list named out hides the temporary folder. Default
    // files are looked for in library 1, and the checks ask for single names so that further
    // default files do no harm.
    const QStringList defaults = [this] {
        QStringList out;
        QSqlQuery q = data->Data.Exec("SELECT name_cust FROM customer WHERE \"Default\" = 1 AND id_lib = 1");
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }();
    EXPECT_TRUE(defaults.contains("Shop"));
    EXPECT_TRUE(defaults.contains("Wireless"));
    EXPECT_TRUE(defaults.contains("Cell"));
}

}  // namespace
