// Copies of the customer database: a backup taken while another process writes, the checks a
// backup passes before it is restored, the restore itself, and what an interrupted restore
// leaves behind.

#include "RecordFixture.h"

#include "customers/Backup.h"
#include "customers/Schema.h"
#include "platform/db/UseLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace pravel;
using namespace pravel::test;

namespace {

// A separate program plays the other process, so that locks and sudden ends are those of a real
// second process.
QString Helper()
{
    return BuildFile(QStringLiteral(CUSTOMERS_HELPER_NAME));
}

// The names of the customer files a database file holds, read on a connection of its own.
QStringList NamesIn(const QString& path)
{
    // Read-only, so looking at a file cannot change what the test checks next. Rows marked as
    // default are left out, and the sorting lets callers compare whole lists.
    db::Database db;
    db.Open(path, {.readOnly = true});
    QStringList out;
    QSqlQuery q = db.Exec("SELECT name_cust FROM customer WHERE \"Default\" = 0 ORDER BY name_cust");
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Collects output until the text turns up, because a line may arrive in several pieces. It matches
// anywhere in the output so far, and gives false on a timeout or when the process has ended
// without printing it.
bool WaitForLine(QProcess& p, const QByteArray& line, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    QByteArray seen;
    while (t.elapsed() < ms) {
        if (p.waitForReadyRead(100))
            seen += p.readAllStandardOutput();
        if (seen.contains(line))
            return true;
        // Checked after the search, so a process that prints the line and ends at once still
        // counts as success.
        if (p.state() == QProcess::NotRunning && !p.bytesAvailable())
            return false;
    }
    return false;
}

// Works on the tables the base fixture opened through data; the paths come from data too, so they
// can be asked for only while data exists.
class BackupTest : public RecordTest {
protected:
    QString Live() const { return data->Data.Path(); }
    QString DataFolder() const { return data->DatabaseFolder(); }
    void AddNamed(const QString& name, int imageSize = 500)  // a type-2 image
    {
        StoredFile f;
        f.name = name;
        f.type = 2;
        f.image = Pattern(imageSize);
        Add(f);
    }
};

TEST_F(BackupTest, ABackupTakenWhileAnotherProcessWritesOpensAndPassesTheIntegrityCheck)
{
    // Stored before the writer starts, so each copy must hold it whatever the writer has done by
    // then.
    AddNamed("Kept");
    QProcess writer;
    writer.start(Helper(), {"write", Live()});
    // Without this wait the first copies could be finished before the other process has begun to
    // write.
    ASSERT_TRUE(WaitForLine(writer, "writing")) << writer.readAllStandardError().constData();
    QTemporaryDir out;
    const QString target = QDir(out.path()).filePath(BackupFileName());
    // The rounds share one target, so from the second on the copy also has to replace an existing
    // backup.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        QString why;
        ASSERT_TRUE(CopyDatabaseFile(Live(), target, -1, &why)) << why.toStdString();
        const BackupCheckResult check = CheckBackupFile(target);
        EXPECT_TRUE(check.Ok()) << check.detail.toStdString();
        EXPECT_EQ(check.schemaVersion, kSchemaVersion);
        EXPECT_TRUE(NamesIn(target).contains("Kept"));
        // One file: no temporary name and no working files stay beside it.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{BackupFileName()});
    }
    // The writer is still running at this point; waiting for its end keeps it from touching the
    // tables while the fixture is taken down.
    writer.kill();
    writer.waitForFinished(30000);
}

TEST_F(BackupTest, OnlyAWholeDatabaseOfTheCustomerTablesAtAKnownVersionPassesAsABackup)
{
    // The large image gives the file enough content for the cases below to cut away or overwrite.
    AddNamed("Shop", 65536);
    QTemporaryDir out;
    const QString good = QDir(out.path()).filePath("good.sqlite");
    ASSERT_TRUE(CopyDatabaseFile(Live(), good, -1, nullptr));
    ASSERT_TRUE(CheckBackupFile(good).Ok());

    // Each case spoils its own copy of a file that has just passed the check, so a refusal can
    // come only from the spoiling.
    const auto variant = [&](const char* name, const std::function<void(const QString&)>& spoil) {
        const QString path = QDir(out.path()).filePath(name);
        QFile::copy(good, path);
        spoil(path);
        return path;
    };
    const auto sql = [](const QString& path, const QString& statement) {
        db::Database db;
        db.Open(path);
        db.Exec(statement);
    };
    // Damaged stands for content that is not a whole database, Foreign for one that opens but
    // lacks the customer tables. The file of length 0 belongs to the second kind, because SQLite
    // reads an empty file as a database without tables.
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
        BackupFault fault;
    } cases[] = {
        {"torn.sqlite", [](const QString& p) {
             // Pages of the middle overwritten with noise, as a broken disk or copy leaves them.
             QFile f(p);
             // ReadWrite does not truncate, so the size stays as it was and just the 8192 bytes
             // from the middle on change.
             f.open(QIODevice::ReadWrite);
             f.seek(f.size() / 2);
             f.write(QByteArray(8192, '\x5A'));
         }, BackupFault::Damaged},
        {"short.sqlite", [](const QString& p) { QFile(p).resize(QFileInfo(p).size() / 3); }, BackupFault::Damaged},
        {"text.sqlite", [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("these are not the tables you are looking for\n");
         }, BackupFault::Damaged},
        {"empty.sqlite", [](const QString& p) { QFile(p).resize(0); }, BackupFault::Foreign},
        {"foreign.sqlite", [&](const QString& p) {
             // The copy goes first, so that opening the path creates a new database instead of
             // adding a table to the good one.
             QFile::remove(p);
             sql(p, "CREATE TABLE photos (id INTEGER PRIMARY KEY, data BLOB)");
         }, BackupFault::Foreign},
        {"nolibs.sqlite", [&](const QString& p) { sql(p, "DROP TABLE librarys"); }, BackupFault::Foreign},
        {"newer.sqlite", [&](const QString& p) { sql(p, QString("PRAGMA user_version = %1").arg(kSchemaVersion + 1)); },
         BackupFault::TooNew},
        {"missing.sqlite", [](const QString& p) { QFile::remove(p); }, BackupFault::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = variant(c.name, c.spoil);
        const BackupCheckResult check = CheckBackupFile(path);
        // Compared as int so that a mismatch prints as numbers.
        EXPECT_EQ(int(check.fault), int(c.fault)) << check.detail.toStdString();
        // A refused file is not touched by the check.
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    }
    // An older schema is one the program brings up to date.
    sql(variant("older.sqlite", [](const QString&) {}), "PRAGMA user_version = 1");
    EXPECT_TRUE(CheckBackupFile(QDir(out.path()).filePath("older.sqlite")).Ok());
}

TEST_F(BackupTest, TheDatabaseFolderIsRecognisedHoweverItIsSpelt)
{
    QTemporaryDir other;
    const QString link = QDir(other.path()).filePath("link");
    ASSERT_TRUE(QFile::link(DataFolder(), link));
    // The relative spelling below needs the parent of the database folder as working folder. That
    // setting belongs to the whole process, so the old one is kept and put back after the loop;
    // the loop uses EXPECT, which does not leave the test early.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QFileInfo(DataFolder()).absolutePath());
    // Only the last part of the path is upper-cased. It must count as the same folder even on a
    // file system that tells upper and lower case apart.
    const QString upper = QFileInfo(DataFolder()).absolutePath() + "/" + QFileInfo(DataFolder()).fileName().toUpper();
    struct Case {
        QString spelling;
        bool same;
    } cases[] = {
        {DataFolder(), true},
        {DataFolder() + "/", true},
        {link, true},
        {QFileInfo(DataFolder()).fileName(), true},  // relative to the working folder
        {DataFolder() + "/../" + QFileInfo(DataFolder()).fileName(), true},
        {upper, true},
        {other.path(), false},
        {QFileInfo(DataFolder()).absolutePath(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling.toStdString());
        EXPECT_EQ(SameFolder(c.spelling, DataFolder()), c.same);
    }
    QDir::setCurrent(cwd);
    // A link to the database file in another folder is the database.
    const QString fileLink = QDir(other.path()).filePath(BackupFileName());
    ASSERT_TRUE(QFile::link(Live(), fileLink));
    EXPECT_TRUE(SameFile(fileLink, Live()));
}

TEST_F(BackupTest, ARestoreBringsBackTheBackupAndLeavesNoFileOpenNorAnyCopyBeside)
{
    AddNamed("Alpha");
    AddNamed("Beta", 100);
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    ASSERT_TRUE(CopyDatabaseFile(Live(), backup, -1, nullptr));

    // From here the live tables and the backup differ both ways: Gamma is only in the live ones,
    // Alpha only in the backup. The restore has to remove the one and bring back the other.
    AddNamed("Gamma");
    data->Data.Exec("DELETE FROM customer WHERE name_cust = 'Alpha'");
    const int gamma = data->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Gamma'").toInt();
    // This session has a file open itself when it restores. That must not stop the restore, unlike
    // a file held by another process; and since Gamma is not in the backup, the current file and
    // the recent list must be empty afterwards.
    ASSERT_TRUE(data->OpenCustomerFile(gamma));
    data->CurCustId = gamma;
    data->CurLibId = 2;
    data->RecentFiles.Add("Gamma=" + QString::number(gamma));

    QString why;
    ASSERT_EQ(data->RestoreDatabase(backup, &why), TData1::RestoreOutcome::Restored) << why.toStdString();
    EXPECT_EQ(NamesIn(Live()), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(data->CurCustId, 0);
    EXPECT_EQ(data->CurLibId, 0);
    EXPECT_EQ(data->RecentFiles.Count(), 0);
    // The data sets work on the restored tables, and the backup's locks were not brought along.
    EXPECT_TRUE(data->Customer->Active());
    EXPECT_TRUE(data->Customer->Locate("name_cust", "Alpha"));
    EXPECT_TRUE(data->Librarys->Active());
    EXPECT_EQ(data->Data.Scalar("SELECT count(*) FROM pravel_locks").toInt(), 0);
    // Beside the database only its own working files (write-ahead log and index) stay.
    QStringList beside = QDir(DataFolder()).entryList({"Pravel.sqlite*"}, QDir::Files);
    // The working files may or may not exist at this moment, and removeAll accepts both.
    beside.removeAll("Pravel.sqlite-wal");
    beside.removeAll("Pravel.sqlite-shm");
    EXPECT_EQ(beside, QStringList({"Pravel.sqlite"}));
    // The backup is as it was.
    EXPECT_EQ(NamesIn(backup), QStringList({"Alpha", "Beta"}));
}

TEST_F(BackupTest, ABackupOfAnOlderVersionIsBroughtUpToDateWhenRestored)
{
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    {
        // The inner block ends the connection before the file is checked and restored.
        db::Database old;
        old.Open(backup, {.sharedFolder = true});
        // No version is written into this database, so it keeps SQLite's initial user_version of
        // 0, which the check reports below.
        CreateOlderShapeTables(old);
        old.Exec("INSERT INTO librarys (name_lib, id_lib) VALUES ('Default', 1), ('Smith', 2)");
        old.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, \"Default\") "
                 "VALUES (7, 2, 'Older Shop', 2, x'0102', 0)");
    }
    const BackupCheckResult check = CheckBackupFile(backup);
    ASSERT_TRUE(check.Ok()) << check.detail.toStdString();
    EXPECT_EQ(check.schemaVersion, 0);
    QString why;
    ASSERT_EQ(data->RestoreDatabase(backup, &why), TData1::RestoreOutcome::Restored) << why.toStdString();
    data->UpgradeCustomerTable();
    EXPECT_EQ(data->Data.UserVersion(), kSchemaVersion);
    EXPECT_TRUE(data->Data.ColumnNames("customer").contains("DTime"));
    // The inserted row had no key; the upgrade has to fill it in from the name, here "Older Shop"
    // as "older shop".
    EXPECT_EQ(data->Data.Scalar("SELECT name_cust_key FROM customer WHERE id_cust = 7").toString(), "older shop");
    // Queued before the file is opened, because the prompter fails the test on a message without
    // an answer.
    prompter.AnswerMessage(mrOk);  // its image is shorter than the type's
    EXPECT_TRUE(data->OpenCustomerFile(7));
    // The two stored bytes must come first in the buffer, whatever fills the rest of the image.
    EXPECT_EQ(data->ParData->Buffer().left(2), QByteArray("\x01\x02", 2));
}

TEST_F(BackupTest, ARestoreWaitsUntilNoOtherProcessUsesTheTables)
{
    AddNamed("Mine");
    const int held = data->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Mine'").toInt();
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    ASSERT_TRUE(CopyDatabaseFile(Live(), backup, -1, nullptr));
    data->Data.Exec("DELETE FROM customer WHERE name_cust = 'Mine'");
    AddNamed("Mine again");
    const int again = data->Data.Scalar("SELECT id_cust FROM customer WHERE name_cust = 'Mine again'").toInt();
    // Makes sure the new file did not take over the id of the deleted one; the lock below is then
    // on a file the backup does not hold.
    ASSERT_NE(held, again);

    // Another process holds an open file.
    QProcess other;
    other.start(Helper(), {"lock", Live(), QString::number(again), "60000"});
    ASSERT_TRUE(WaitForLine(other, "locked")) << other.readAllStandardError().constData();
    QString why;
    EXPECT_EQ(data->RestoreDatabase(backup, &why), TData1::RestoreOutcome::OtherUsers);
    // A refused restore must leave the live tables as they were, so the name from the backup must
    // not appear.
    EXPECT_EQ(NamesIn(Live()), QStringList({"Mine again"}));
    // Killed, so it gets no chance to release its lock; the restore below succeeds only if the
    // lock goes with the process.
    other.kill();
    other.waitForFinished(30000);
    // A process that ended holds nothing any more.
    EXPECT_EQ(data->RestoreDatabase(backup, &why), TData1::RestoreOutcome::Restored) << why.toStdString();
    EXPECT_EQ(NamesIn(Live()), QStringList({"Mine"}));
}

// Uses the plainer CustomersTest fixture because the probes must be in place before Start, where
// the session settles whether it runs in network mode.
TEST_F(CustomersTest, ANetworkWorkstationRestoresOnlyWhenItIsTheOnlyOneOnTheTables)
{
    InstallationProbes probes;
    probes.isNetworkFolder = [](const QString&) { return true; };
    SetInstallationProbes(probes);
    auto data = Start();
    ASSERT_TRUE(data->Running());
    ASSERT_TRUE(data->NetworkMode);
    data->OpenCustomerTables();
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    ASSERT_TRUE(CopyDatabaseFile(data->Data.Path(), backup, -1, nullptr));
    {
        // Another workstation on the same folder.
        db::UseLock workstation;
        // Holds the use lock in shared mode, as a running workstation does. The end of the block
        // releases it, and the same restore then succeeds.
        ASSERT_TRUE(workstation.Acquire(QDir(data->DatabaseFolder()).filePath(kUseLockName), db::UseLock::Mode::Shared));
        QString why;
        EXPECT_EQ(data->RestoreDatabase(backup, &why), TData1::RestoreOutcome::OtherUsers);
    }
    QString why;
    EXPECT_EQ(data->RestoreDatabase(backup, &why), TData1::RestoreOutcome::Restored) << why.toStdString();
    // The folder is shared again afterwards: another workstation may start.
    db::UseLock workstation;
    // A shared lock can be had only if the restore no longer keeps others out.
    EXPECT_TRUE(workstation.Acquire(QDir(data->DatabaseFolder()).filePath(kUseLockName), db::UseLock::Mode::Shared));
}

TEST_F(BackupTest, ARestoreEndedAtAnyMomentLeavesTheOldOrTheNewDatabase)
{
    // Big enough for the copy to go in several slices.
    for (int i = 0; i < 40; ++i)
        AddNamed(QString("Old %1").arg(i, 2, 10, QChar('0')), 65536);
    QTemporaryDir out;
    const QString backup = QDir(out.path()).filePath(BackupFileName());
    ASSERT_TRUE(CopyDatabaseFile(Live(), backup, -1, nullptr));
    AddNamed("Newer than the backup");
    const QString pristine = QDir(out.path()).filePath("live.sqlite");
    ASSERT_TRUE(CopyDatabaseFile(Live(), pristine, -1, nullptr));
    // Old and new are meant from the side of the restore: oldNames are the 41 files live before
    // it, newNames the 40 in the backup. The one name that differs shows which database is in
    // place.
    const QStringList oldNames = NamesIn(pristine);
    const QStringList newNames = NamesIn(backup);
    ASSERT_NE(oldNames, newNames);
    // Both paths are taken before data is reset, since Live asks data. The reset ends this
    // process's use of the tables, which would otherwise make the helper's restore stop with
    // OtherUsers.
    const QString live = Live();
    const QString folderPath = folder.Path();
    data.reset();

    // The change lies between LiveKept and Replaced: a restore ended at one of the first four
    // steps must leave the 41 old names, one ended at a later step the 40 from the backup.
    struct Case {
        BackupStep step;
        int count;
        bool restored;  // the new database is in place afterwards
    } cases[] = {
        {BackupStep::CopyPages, 2, false}, {BackupStep::Copied, 1, false},   {BackupStep::LiveClosed, 1, false},
        {BackupStep::LiveKept, 1, false},  {BackupStep::Replaced, 1, true},  {BackupStep::Reopened, 1, true},
        {BackupStep::KeptRemoved, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.step));
        const QDir dataDir(QFileInfo(live).absolutePath());
        // Working files and kept copies of the round before go too, so that SQLite does not pair
        // an old write-ahead log with the fresh database.
        for (const QString& f : dataDir.entryList({"Pravel.sqlite*"}, QDir::Files))
            QFile::remove(dataDir.filePath(f));
        ASSERT_TRUE(QFile::copy(pristine, live));
        QProcess p;
        p.start(Helper(), {"restore", folderPath, backup, QString::number(int(c.step)), QString::number(c.count)});
        ASSERT_TRUE(p.waitForFinished(60000));
        // The helper has to die in the middle of the restore. A normal exit would mean that the
        // step was not reached in that way, and the round would prove nothing.
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAllStandardOutput().constData()
                                                       << p.readAllStandardError().constData();
        // Looks at the file before the program starts on it, so the result is what the interrupted
        // restore left and not something a start has put right.
        const BackupCheckResult check = CheckBackupFile(live);
        ASSERT_TRUE(check.Ok()) << check.detail.toStdString();
        EXPECT_EQ(NamesIn(live), c.restored ? newNames : oldNames);
        // The program starts on what it finds, and the next restore goes through.
        auto again = Start();
        ASSERT_TRUE(again->Running());
        again->OpenCustomerTables();
        QString why;
        // Whatever the dead process left in the folder must not block or spoil a full restore.
        EXPECT_EQ(again->RestoreDatabase(backup, &why), TData1::RestoreOutcome::Restored) << why.toStdString();
        EXPECT_EQ(NamesIn(live), newNames);
    }
}

}  // namespace
