/*
 * These tests run a helper program as real separate processes against the same database or program
 * folder, because locks, key counters and start-up races between workstations can't be shown
 * within one process. The helper's first argument picks its task, and its answers come back
 * through standard output and the exit code. Where a test needs the helper to hold something, it
 * waits for the helper's "locked" line before going on. Killing the helper then stands for a
 * program that ended without cleaning up.
 */
#include "RecordFixture.h"

#include "customers/Schema.h"
#include "platform/db/DataSet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <csignal>
#include <memory>
#include <vector>

using namespace pravel;
using namespace pravel::test;

namespace {

QString Helper()
{
    return BuildFile(QStringLiteral(CUSTOMERS_HELPER_NAME));
}

// Waits for the process while this process keeps handling its own events.
bool WaitWithEvents(QProcess& p, int ms)
{
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < ms) {
        // The two waits take turns in short slices. A plain waitForFinished would stop this
        // process's events, and a helper waiting for an answer from this side would then never
        // end. When the time is up the loop ends and the result is false.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(10);
    }
    return p.state() == QProcess::NotRunning;
}

TEST(Workstations, TwoProcessesTakingKeysAtOnceNeverShareOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Pravel.sqlite");
    {
        // The inner block closes this connection again before the helpers open the file.
        db::Database db;
        db.Open(path, {.sharedFolder = true});
        CreateOrUpgradeSharedSchema(db, "847159");
    }
    constexpr int kPerProcess = 150;
    QList<QProcess*> processes;
    for (int i = 0; i < 3; ++i) {
        auto* p = new QProcess;
        // All helpers are started before the first is waited for, so that their key requests
        // overlap.
        p->start(Helper(), {"keys", path, QString::number(kPerProcess)});
        processes.append(p);
    }
    QSet<int> keys;
    int count = 0;
    for (QProcess* p : processes) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            // Splitting at line feeds leaves an empty piece after the last line, which would
            // otherwise count as key 0.
            if (line.isEmpty())
                continue;
            keys.insert(line.toInt());
            ++count;
        }
        delete p;
    }
    // With 3 * 150 = 450 lines read, a set of equal size means that no key was given out twice.
    EXPECT_EQ(count, 3 * kPerProcess);
    EXPECT_EQ(keys.size(), count);
    db::Database db;
    db.Open(path);
    // The counter stands at 451 after 450 keys, so no step was lost or taken twice.
    EXPECT_EQ(db.Scalar("SELECT value FROM setup WHERE key_name = 'CUSTOMER'").toInt(), 3 * kPerProcess + 1);
}

// Starts the helper holding a lock on the customer record; false when it did not say so.
bool StartHolder(QProcess& p, const QString& database, int idCust, int leaseMs, bool shared = false)
{
    QStringList args{"lock", database, QString::number(idCust), QString::number(leaseMs)};
    if (shared)
        args << "shared";
    p.start(Helper(), args);
    // The helper prints only once it has something to report, so the caller can rely on the lock
    // being held when this returns true, without guessing a delay.
    if (!p.waitForReadyRead(20000))
        return false;
    return p.readLine().trimmed() == "locked";
}

// SIGKILL can't be caught, so the helper gets no chance to release its locks. Waiting for its end
// makes sure that the process is really gone before the caller tests the lock.
void Kill(QProcess& p)
{
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(10000));
}

TEST(Workstations, ARecordLockedByAProcessHoldsWhileItRunsAndIsFreeTheMomentItIsKilled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Pravel.sqlite");
    db::Database db;
    db.Open(path);
    CreateOrUpgradeSharedSchema(db, "847159");
    db.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, name_cust_key) VALUES (7, 1, 'Shop', 'shop'), "
            "(8, 1, 'Home', 'home')");
    constexpr int kLeaseMs = 300;
    db::RecordLocks locks(db);
    locks.SetLeaseMs(kLeaseMs);
    qint64 now = 1700000000000;  // stands still unless the test moves it
    locks.SetClock([&now] { return now; });
    db::DataSet customer(db);
    customer.SetTableName("customer");
    customer.SetRecordLocks(&locks);
    customer.Open();
    ASSERT_TRUE(customer.Locate("id_cust", 7));

    QProcess a;
    ASSERT_TRUE(StartHolder(a, path, 7, kLeaseMs)) << a.readAllStandardError().constData();
    // Tries one operation and tells whether it failed because of a lock; a database error of
    // another kind counts as false. If the operation goes through, it is cancelled so that no edit
    // stays open for the next step.
    const auto refused = [&customer](void (db::DataSet::*op)()) {
        try {
            (customer.*op)();
        } catch (const db::DbError& e) {
            return e.Kind() == db::DbErrorKind::Locked;
        }
        customer.Cancel();
        return false;
    };
    EXPECT_TRUE(refused(&db::DataSet::Edit));
    EXPECT_TRUE(refused(&db::DataSet::Delete));
    // While A lives it renews its lock: a lease after this process saw it, it still holds.
    db::RecordLocks watcher(db);
    const qint64 seen = watcher.HolderOf("customer", 7).value_or(db::LockHolder{}).beat;
    QElapsedTimer waited;
    waited.start();
    // This loop runs in real time, as the helper renews by its own clock and not by the one
    // standing still here.
    while (watcher.HolderOf("customer", 7).value_or(db::LockHolder{}).beat == seen && waited.elapsed() < 20000)
        QThread::msleep(5);
    // Moved only after a renewal was seen: a whole lease has passed on this side, and the lock
    // must hold nevertheless.
    now += kLeaseMs;
    EXPECT_TRUE(refused(&db::DataSet::Edit));
    // Another record is free.
    ASSERT_TRUE(customer.Locate("id_cust", 8));
    customer.Edit();
    customer.Cancel();

    // No time passes on this side: the lock of a process that is gone is free at once.
    Kill(a);
    // The cursor was left on record 8, so the locked record has to be found again.
    ASSERT_TRUE(customer.Locate("id_cust", 7));
    customer.Edit();
    customer.FieldByName("name_cust").SetAsString("Shop 2");
    customer.Post();
    customer.Delete();
    // Editing, posting and deleting all went through, so the lock was free for each kind of
    // change.
    EXPECT_FALSE(db.Scalar("SELECT 1 FROM customer WHERE id_cust = 7").isValid());
}

// The copy of the program that held a file was killed: the next one opens that file at once,
// in a local installation and in a network one.
class KilledCopy : public RecordTest {};

TEST_F(KilledCopy, LeavesTheFileItHeldFreeForTheNextCopy)
{
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network installation" : "local installation");
        // Must come before StartData, since the data module takes its mode from the probes when it
        // starts.
        SetInstallationProbes({[network](const QString&) { return network; }, {}});
        StartData();
        ASSERT_EQ(data->NetworkMode, network);
        const int shop = Add({2, network ? "Shop N" : "Shop L", 2, QVariant(), QVariant(), QVariant(), "S2.10"});

        QProcess before;
        // A lease of 30 seconds is far longer than the steps below need, so its running out can't
        // be what frees the file.
        ASSERT_TRUE(StartHolder(before, data->Data.Path(), shop, 30000, network)) << before.readAllStandardError().constData();
        // Messages add up over both rounds, so the checks count from here.
        const qsizetype shown = prompter.Messages().size();
        prompter.AnswerMessage(mrOk);
        EXPECT_FALSE(data->OpenCustomerFile(shop));
        ASSERT_EQ(prompter.Messages().size(), shown + 1);
        EXPECT_EQ(prompter.Messages().last().text, "File has been opened by another user. Access denied.");

        Kill(before);
        EXPECT_TRUE(data->OpenCustomerFile(shop));
        EXPECT_EQ(data->CurCustId, shop);
        // No further message: the file opened without any question about the killed copy.
        EXPECT_EQ(prompter.Messages().size(), shown + 1);
    }
}

// Two workstations start a new network installation at the same moment: one creates the tables
// and their seed rows, both open them, and the default files of library 1 are all there.
TEST(Workstations, TwoStartingANewNetworkInstallationAtOnceKeepItsDefaultFiles)
{
    // The outcome depends on timing, so the race is run three times, each in a fresh folder.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempProgramFolder folder;
        folder.Write("PravelCS.ini", "[General]\nCaption=Pravel Workstations\n");
        // Declared before the processes and therefore destroyed after them, so the folders outlast
        // the processes using them.
        std::vector<std::unique_ptr<QTemporaryDir>> homes;
        std::vector<std::unique_ptr<QProcess>> workstations;
        for (int i = 0; i < 2; ++i) {
            // Each workstation has its own temporary, run-time and settings folders.
            homes.push_back(std::make_unique<QTemporaryDir>());
            const QDir home(homes.back()->path());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
                home.mkpath(QLatin1String(name));
                env.insert(QLatin1String(name), home.filePath(QLatin1String(name)));
            }
            // The XDG rules want the run-time folder accessible to its owner alone, and Qt checks
            // this.
            QFile::setPermissions(home.filePath("XDG_RUNTIME_DIR"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            workstations.push_back(std::make_unique<QProcess>());
            workstations.back()->setProcessEnvironment(env);
        }
        // Both are started before either is waited for; waiting in the same loop would let the
        // first finish the installation alone.
        for (auto& w : workstations)
            w->start(Helper(), {"open", folder.Path()});
        for (auto& w : workstations) {
            ASSERT_TRUE(w->waitForFinished(60000));
            EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().constData();
            EXPECT_EQ(w->readAllStandardOutput().trimmed(), QByteArray("outcome 0"));
        }
        db::Database db;
        db.Open(folder.File("Data/Pravel.sqlite"), {.sharedFolder = true});
        // Sorted, so that the order of rows doesn't matter, but with duplicates kept: default
        // files put in by both workstations would make the lists differ.
        const auto names = [&db](const QString& sql) {
            QStringList out;
            QSqlQuery q = db.Exec(sql);
            while (q.next())
                out.append(q.value(0).toString());
            out.sort();
            return out;
        };
        const QStringList source = names("SELECT name_cust FROM DefFilesProc WHERE substr(name_cust, 1, 2) <> '%U'");
        // Without this, two empty lists would pass as equal.
        EXPECT_FALSE(source.isEmpty());
        EXPECT_EQ(names("SELECT name_cust FROM customer WHERE id_lib = 1 AND \"Default\" = 1"), source);
        EXPECT_FALSE(db.TableExists("DefFiles"));
    }
}

class SecondCopy : public CustomersTest {};

TEST_F(SecondCopy, EndsAtOnceAndBringsTheFirstForward)
{
    auto first = Start();
    ASSERT_TRUE(first->Running());
    int raised = 0;
    // Counts the requests to come forward, so that one too many is noticed as well as none.
    QObject::connect(first.get(), &TData1::raiseRequested, [&raised] { ++raised; });

    QProcess second;
    second.start(Helper(), {"start", folder.Path()});
    // The first copy lives in this very process and has to handle its events while the second one
    // runs.
    ASSERT_TRUE(WaitWithEvents(second, 30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("outcome ") + QByteArray::number(int(StartupOutcome::AnotherCopyRaised)));
    // The request may arrive after the second copy has ended, so events are handled for up to 50
    // more rounds.
    for (int i = 0; i < 50 && raised == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(raised, 1);

    // A copy with another title runs beside it (in a folder of its own).
    TempProgramFolder other;
    other.Write("PravelCS.ini", "[General]\nCaption=Another Title\n");
    QProcess third;
    third.start(Helper(), {"start", other.Path()});
    ASSERT_TRUE(WaitWithEvents(third, 30000));
    EXPECT_EQ(third.readAllStandardOutput().trimmed(), QByteArray("outcome ") + QByteArray::number(int(StartupOutcome::Running)))
        << third.readAllStandardError().constData();
    // Still one, so the copy with the other title ran without disturbing the first.
    EXPECT_EQ(raised, 1);
}

}  // namespace
