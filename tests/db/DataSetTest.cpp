#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLocks.h"
#include "platform/db/UseLock.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QStringDecoder>
#include <QTemporaryDir>

#include <functional>

using namespace pravel::db;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        db_.Open(Path());
        // The name is unique per library without regard to letter case through its folded key.
        db_.Exec("CREATE TABLE customer (id_cust INTEGER PRIMARY KEY, id_lib INTEGER, "
                 "name_cust VARCHAR(10), hexpar BLOB, \"Default\" BOOLEAN, name_cust_key TEXT)");
        db_.Exec("CREATE UNIQUE INDEX customer__UniqName ON customer (id_lib, name_cust_key)");
        const QList<QVariantList> rows = {
            {1, 1, "Zeta"}, {2, 2, "alpha"}, {3, 2, "Ärger"}, {4, 1, "Beta"}, {5, 3, "gamma"},
        };
        for (const QVariantList& r : rows)
            Insert(r[0].toInt(), r[1].toInt(), r[2].toString());
    }

    QString Path() const { return dir_.filePath("t.sqlite"); }

    // A row as another program writes it, with the key it must carry.
    void Insert(int id, int lib, const QString& name)
    {
        db_.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, \"Default\", name_cust_key) VALUES (?, ?, ?, 0, ?)",
                 {id, lib, name, CaseBlindKey(name)});
    }

    static QStringList Names(DataSet& ds)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.append(ds.FieldByName("name_cust").AsString());
        return out;
    }

    QTemporaryDir dir_;
    Database db_;
};

TEST_F(DbTest, OpensInKeyOrCaseBlindNameOrderAndWalksWithFirstNextEof)
{
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(Names(ds), QStringList({"Zeta", "alpha", "Ärger", "Beta", "gamma"}));
    ds.Close();
    ds.SetOrderBy("name_cust");
    ds.Open();
    // Letters of any alphabet sort without regard to case.
    EXPECT_EQ(Names(ds), QStringList({"alpha", "Beta", "gamma", "Zeta", "Ärger"}));
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("NAME_CUST").AsString(), "Ärger");
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_THROW(ds.FieldByName("nope"), DbError);
}

TEST_F(DbTest, TheFoldedKeyOfANameFollowsItOnEveryPostAndKeepsItUniqueInEveryLetterCase)
{
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.Open();
    // The key column is the data set's own business, not a field.
    EXPECT_EQ(ds.FieldNames(), QStringList({"id_cust", "id_lib", "name_cust", "hexpar", "Default"}));
    const auto key = [this](int id) { return db_.Scalar("SELECT name_cust_key FROM customer WHERE id_cust = ?", {id}); };

    ds.Append();
    ds.FieldByName("id_cust").SetAsInteger(6);
    ds.FieldByName("id_lib").SetAsInteger(2);
    ds.FieldByName("name_cust").SetAsString("Straße");
    ds.Post();
    EXPECT_EQ(key(6).toString(), "straße");
    ASSERT_TRUE(ds.Locate("id_cust", 6));
    ds.Edit();
    ds.FieldByName("name_cust").SetAsString("ΣΠΊΤΙ");
    ds.Post();
    EXPECT_EQ(key(6).toString(), "σπίτι");
    // Another field changed leaves the key as it is.
    ds.Edit();
    ds.FieldByName("hexpar").SetAsBytes("x");
    ds.Post();
    EXPECT_EQ(key(6).toString(), "σπίτι");

    struct Case {
        int lib;
        const char* name;
        bool stored;
    } cases[] = {{2, "σπίτι", false}, {2, "ÄRGER", false}, {2, "STRASSE", true}, {1, "Σπίτι", true}, {2, "Ärgerlich", true}};
    int id = 10;
    for (const Case& c : cases) {
        ds.Append();
        ds.FieldByName("id_cust").SetAsInteger(id++);
        ds.FieldByName("id_lib").SetAsInteger(c.lib);
        ds.FieldByName("name_cust").SetAsString(c.name);
        try {
            ds.Post();
            EXPECT_TRUE(c.stored) << c.name;
        } catch (const DbError& e) {
            EXPECT_FALSE(c.stored) << c.name;
            EXPECT_EQ(e.Kind(), DbErrorKind::UniqueViolation);
            EXPECT_EQ(e.Index(), "UniqName");
            ds.Cancel();
        }
    }
}

TEST_F(DbTest, FiltersBecomeBoundSqlAndRefuseWhatIsNotAComparison)
{
    struct Case {
        const char* filter;
        QStringList names;
    } cases[] = {
        {"id_lib <> 1", {"alpha", "Ärger", "gamma"}},
        {"id_lib = 1 or id_lib = 3", {"Zeta", "Beta", "gamma"}},
        {"ID_LIB=2 and not (name_cust = 'alpha')", {"Ärger"}},
        {"name_cust = 'O''Brien'", {}},
        {"\"Default\" = false and id_cust >= 4", {"Beta", "gamma"}},
        {"hexpar is null and id_cust < 2", {"Zeta"}},
    };
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.SetFiltered(true);
    for (const Case& c : cases) {
        ds.SetFilter(c.filter);
        ds.Open();
        EXPECT_EQ(Names(ds), c.names) << c.filter;
        ds.Close();
    }
    for (const char* bad : {"id_lib = 1; DROP TABLE customer", "id_lib = (SELECT 1)", "nosuch = 1", "id_lib ="}) {
        ds.SetFilter(bad);
        try {
            ds.Open();
            ADD_FAILURE() << bad;
        } catch (const DbError& e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::Unknown) << bad;
        }
    }
    EXPECT_TRUE(db_.TableExists("customer"));
}

TEST_F(DbTest, LocateExactOrCaseBlindForAnyAlphabetAndBookmarksSurviveRefresh)
{
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.SetOrderBy("name_cust");
    ds.Open();
    EXPECT_FALSE(ds.Locate("name_cust", "ärger"));
    EXPECT_TRUE(ds.Locate("name_cust", "ärger", {.caseInsensitive = true}));
    EXPECT_EQ(ds.FieldByName("id_cust").AsInteger(), 3);
    EXPECT_TRUE(ds.Locate("id_lib;name_cust", {1, "BETA"}, {.caseInsensitive = true}));
    EXPECT_EQ(ds.FieldByName("id_cust").AsInteger(), 4);
    EXPECT_TRUE(ds.Locate("name_cust", "GAM", {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(ds.FieldByName("id_cust").AsInteger(), 5);

    const Bookmark mark = ds.GetBookmark();
    ds.First();
    Insert(9, 1, "Aaa");
    ds.Refresh();
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.FieldByName("name_cust").AsString(), "gamma");
    db_.Exec("DELETE FROM customer WHERE id_cust = 5");
    ds.Refresh();
    EXPECT_FALSE(ds.BookmarkValid(mark));
    try {
        ds.GotoBookmark(mark);
        ADD_FAILURE();
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::RecordDeleted);
        EXPECT_EQ(e.Message(), "Record/Key deleted.");
    }
}

TEST_F(DbTest, EditAppendPostCancelDeleteRunTheirEventsAndKeepBlobs)
{
    QStringList log;
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.BeforePost = [&](DataSet& d) {
        log << "BeforePost";
        if (d.FieldByName("id_lib").IsNull())
            d.FieldByName("id_lib").SetAsInteger(7);
    };
    ds.AfterPost = [&](DataSet&) { log << "AfterPost"; };
    ds.AfterCancel = [&](DataSet&) { log << "AfterCancel"; };
    ds.BeforeDelete = [&](DataSet& d) { log << "BeforeDelete " + d.FieldByName("name_cust").AsString(); };
    QObject::connect(&ds, &DataSet::stateChanged, [&](DataSetState s) { log << QString("state %1").arg(int(s)); });
    QObject::connect(&ds, &DataSet::dataChanged, [&](Field* f) { log << (f ? "change " + f->FieldName() : "move"); });
    ds.Open();
    log.clear();

    EXPECT_THROW(ds.FieldByName("name_cust").SetAsString("x"), DbError);  // not in edit state
    ds.Append();
    const QByteArray image("\x00\x01\xff\x00zz", 6);
    ds.FieldByName("name_cust").SetAsString("A name much longer than ten");
    ds.FieldByName("hexpar").SetAsBytes(image);
    ds.Post();
    EXPECT_EQ(log, QStringList({"state 3", "move", "change name_cust", "change hexpar", "BeforePost", "change id_lib", "state 1",
                                "AfterPost", "move"}))
        << log.join(", ").toStdString();
    // Text is cut to the declared width; the blob comes back byte for byte; the row is current.
    EXPECT_EQ(ds.FieldByName("name_cust").AsString(), "A name muc");
    EXPECT_EQ(ds.FieldByName("hexpar").AsBytes(), image);
    EXPECT_EQ(ds.FieldByName("id_lib").AsInteger(), 7);
    EXPECT_EQ(ds.RecNo(), 6);

    log.clear();
    ds.Edit();
    ds.FieldByName("name_cust").SetAsString("Changed");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("name_cust").AsString(), "A name muc");
    EXPECT_TRUE(log.contains("AfterCancel"));

    ds.First();
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldByName("name_cust").AsString(), "alpha");
    EXPECT_TRUE(log.contains("BeforeDelete Zeta"));
    EXPECT_FALSE(db_.Scalar("SELECT 1 FROM customer WHERE id_cust = 1").isValid());
}

// A name longer than its field is cut on a whole character: one outside the basic plane counts
// once and stays whole, and so does a character made of several; what is stored is valid UTF-8.
TEST_F(DbTest, ANameIsCutToItsWidthOnWholeCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");             // U+1F600, two UTF-16 units
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");  // two characters, one flag
    const struct {
        QString name;
        QString stored;
    } cases[] = {
        {"123456789" + emoji, "123456789" + emoji},
        {"123456789" + emoji + "X", "123456789" + emoji},
        {"12345678" + emoji + emoji + emoji, "12345678" + emoji + emoji},
        {"123456789e\u0301", "123456789"},
        {"12345678" + flag, "12345678" + flag},
        {"123456789" + flag, "123456789"},
    };
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ds.Append();
        ds.FieldByName("name_cust").SetAsString(c.name);
        ds.Post();
        const QVariant id = ds.FieldByName("id_cust").Value();
        const QByteArray bytes = db_.Scalar("SELECT CAST(name_cust AS BLOB) FROM customer WHERE id_cust = ?", {id}).toByteArray();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString read = utf8(bytes);
        EXPECT_FALSE(utf8.hasError()) << bytes.toHex(' ').constData();
        EXPECT_EQ(read, c.stored);
        EXPECT_EQ(db_.Scalar("SELECT name_cust_key FROM customer WHERE id_cust = ?", {id}).toString(), CaseBlindKey(c.stored));
    }
}

TEST_F(DbTest, AUniqueViolationNamesTheIndexAndLeavesTheRecordInEditState)
{
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.Open();
    ds.Append();
    ds.FieldByName("id_lib").SetAsInteger(2);
    ds.FieldByName("name_cust").SetAsString("ÄRGER");
    try {
        ds.Post();
        ADD_FAILURE();
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::UniqueViolation);
        EXPECT_EQ(e.Index(), "UniqName");
        EXPECT_TRUE(e.Message().contains("UniqName"));
    }
    EXPECT_EQ(ds.State(), DataSetState::Insert);
    ds.FieldByName("id_lib").SetAsInteger(3);  // another library may hold the same name
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(DbTest, ADetailFollowsItsMaster)
{
    db_.Exec("CREATE TABLE CPPar (Id_type INTEGER, CP_Name VARCHAR(30))");
    db_.Exec("INSERT INTO CPPar VALUES (1, 'One'), (2, 'Two'), (3, 'Three')");
    DataSet master(db_);
    master.SetTableName("customer");
    DataSet detail(db_);
    detail.SetTableName("CPPar");
    detail.SetMasterSource(&master, "id_lib", "Id_type");
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.FieldByName("CP_Name").AsString(), "One");
    master.Next();
    EXPECT_EQ(detail.FieldByName("CP_Name").AsString(), "Two");
    master.Locate("id_cust", 5);
    EXPECT_EQ(detail.FieldByName("CP_Name").AsString(), "Three");
    EXPECT_EQ(detail.RecordCount(), 1);
}

TEST_F(DbTest, ARecordLockedByAnotherOwnerRefusesEditAndDeleteUntilReleased)
{
    Database other;
    other.Open(Path());
    RecordLocks mine(db_);
    RecordLocks theirs(other);
    DataSet a(db_);
    a.SetTableName("customer");
    a.SetRecordLocks(&mine);
    DataSet b(other);
    b.SetTableName("customer");
    b.SetRecordLocks(&theirs);
    a.Open();
    b.Open();

    ASSERT_TRUE(a.LockRecord());
    EXPECT_TRUE(a.LockRecord());  // holding it already counts as success
    EXPECT_TRUE(theirs.LockedByOther("customer", 1));
    for (auto op : {&DataSet::Edit, &DataSet::Delete}) {
        try {
            (b.*op)();
            ADD_FAILURE();
        } catch (const DbError& e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::Locked);
        }
    }
    EXPECT_EQ(b.State(), DataSetState::Browse);
    // The holder itself edits freely and keeps its lock after the post.
    a.Edit();
    a.FieldByName("name_cust").SetAsString("Zed");
    a.Post();
    EXPECT_TRUE(theirs.LockedByOther("customer", 1));
    a.ReleaseRecordLocks();
    b.Edit();
    b.Cancel();
}

// A lock let go inside a transaction that is then undone stays in the table under this owner;
// taken again while the database cannot be written (a full disk) it holds, and nobody else gets
// it. A lock the table does not give to this owner is never claimed that way.
TEST_F(DbTest, ALockTheTableStillGivesToItsOwnerHoldsWhenItCannotBeRenewed)
{
    Database other;
    other.Open(Path());
    RecordLocks mine(db_);
    RecordLocks theirs(other);
    ASSERT_TRUE(mine.Lock("customer", 1));
    {
        Transaction undone(db_);
        mine.Unlock("customer", 1);
    }
    ASSERT_FALSE(mine.HeldByMe("customer", 1));
    ASSERT_TRUE(theirs.LockedByOther("customer", 1)) << "the row came back with the transaction";
    {
        pravel::test::FileSizeLimit full(0);
        EXPECT_TRUE(mine.Lock("customer", 1));
        EXPECT_THROW(mine.Lock("customer", 2), DbError);
    }
    EXPECT_TRUE(mine.HeldByMe("customer", 1));
    EXPECT_FALSE(mine.HeldByMe("customer", 2));
    EXPECT_FALSE(theirs.Lock("customer", 1));
    mine.Unlock("customer", 1);
    EXPECT_TRUE(theirs.Lock("customer", 1));
}

// Two workstations whose clocks differ by more than a lease: each judges the other's locks by
// what it saw happen on its own clock.
TEST_F(DbTest, ALockExpiresOnlyWhenItsHolderStopsRenewingForALeaseOfTheObserversClock)
{
    Database other;
    other.Open(Path());
    RecordLocks mine(db_);
    RecordLocks theirs(other);
    ProcessIdentity elsewhere = theirs.Identity();
    elsewhere.host = "ws2";
    elsewhere.machine = "2f0c7a1e9b6d4c3a8e5f0a1b2c3d4e5f";
    elsewhere.boot = "0d6b5c2e-1f3a-4b7c-9d8e-7f6a5b4c3d2e";
    theirs.SetIdentity(elsewhere);
    constexpr int kLeaseMs = 30000;
    mine.SetLeaseMs(kLeaseMs);
    theirs.SetLeaseMs(kLeaseMs);
    qint64 myClock = 1700000000000;
    qint64 theirClock = myClock + kLeaseMs + 1000;  // runs ahead by more than a lease
    mine.SetClock([&myClock] { return myClock; });
    theirs.SetClock([&theirClock] { return theirClock; });

    ASSERT_TRUE(mine.Lock("customer", 1));
    EXPECT_FALSE(theirs.Lock("customer", 1));
    EXPECT_TRUE(theirs.LockedByOther("customer", 1));
    // As long as the holder renews, no amount of time takes the lock away.
    for (int i = 0; i < 6; ++i) {
        myClock += kLeaseMs / 3;
        theirClock += kLeaseMs / 3;
        mine.Heartbeat();
        EXPECT_FALSE(theirs.Lock("customer", 1)) << "after " << i + 1 << " renewals";
    }
    // A holder that stopped renewing (hung, or cut off from the share) loses it one lease after
    // the other saw its last renewal, whatever the holder's clock says.
    myClock += 10 * kLeaseMs;
    theirClock += kLeaseMs - 1;
    EXPECT_FALSE(theirs.Lock("customer", 1));
    EXPECT_TRUE(theirs.LockedByOther("customer", 1));
    theirClock += 1;
    EXPECT_FALSE(theirs.LockedByOther("customer", 1));
    EXPECT_TRUE(theirs.Lock("customer", 1));
    EXPECT_FALSE(mine.Lock("customer", 1));
    // A lock seen for the first time is never taken at once, however old its holder's clock.
    theirs.UnlockAll();
    RecordLocks third(other);
    qint64 thirdClock = 0;
    third.SetClock([&thirdClock] { return thirdClock; });
    third.SetLeaseMs(kLeaseMs);
    ASSERT_TRUE(mine.Lock("customer", 2));
    thirdClock += 100 * kLeaseMs;
    EXPECT_FALSE(third.Lock("customer", 2));
    thirdClock += kLeaseMs;
    EXPECT_TRUE(third.Lock("customer", 2));
    // ... unless this process was watching it all along while it renewed its own locks.
    ASSERT_TRUE(mine.Lock("customer", 3));
    third.Heartbeat();
    for (int i = 0; i < 3; ++i) {
        thirdClock += kLeaseMs / 3;
        third.Heartbeat();
    }
    EXPECT_TRUE(third.Lock("customer", 3));
}

TEST_F(DbTest, AnOlderLockTableGetsItsLaterColumnsAndKeepsItsLocks)
{
    db_.Exec("CREATE TABLE pravel_locks (table_name TEXT NOT NULL, record_key INTEGER NOT NULL, owner TEXT NOT NULL, "
             "host TEXT, pid INTEGER, lease_until INTEGER NOT NULL, PRIMARY KEY (table_name, record_key))");
    db_.Exec("INSERT INTO pravel_locks VALUES ('customer', 1, 'an older copy', 'ws2', 42, 0)");
    RecordLocks mine(db_);
    qint64 now = 0;
    mine.SetClock([&now] { return now; });
    EXPECT_TRUE(db_.ColumnNames("pravel_locks").contains("beat"));
    EXPECT_FALSE(mine.Lock("customer", 1));
    EXPECT_TRUE(mine.Lock("customer", 2));
    now += mine.LeaseMs();
    EXPECT_TRUE(mine.Lock("customer", 1));
}

// The locks of a process of this machine that ended (killed, crashed, the machine restarted)
// are free at once; a process that still runs, or one this machine cannot look at, keeps them.
TEST_F(DbTest, ALockOfAProcessOfThisMachineThatNoLongerRunsIsFreeAtOnce)
{
    struct Case {
        const char* holder;
        std::function<void(ProcessIdentity&)> change;
        bool freeAtOnce;
    };
    const QList<Case> cases = {
        {"another owner in this very process", [](ProcessIdentity&) {}, false},
        {"a process that has ended", [](ProcessIdentity& id) { id.pid = 2147483600; }, true},
        {"a process whose id now belongs to another program", [](ProcessIdentity& id) { id.startTicks += 1; }, true},
        {"a process of an earlier boot of this machine", [](ProcessIdentity& id) { id.boot = "an earlier boot"; }, true},
        {"another machine",
         [](ProcessIdentity& id) {
             id.host = "ws2";
             id.machine = "another machine";
             id.boot = "another boot";
         },
         false},
        {"another machine of the same name", [](ProcessIdentity& id) { id.machine = "another machine"; }, false},
        {"a process of another process-id space", [](ProcessIdentity& id) { id.pidNamespace = "pid:[1]"; }, false},
    };
    const ProcessIdentity self = ProcessIdentity::Current();
    ASSERT_FALSE(self.machine.isEmpty());
    ASSERT_FALSE(self.boot.isEmpty());
    ASSERT_GT(self.startTicks, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        Database other;
        other.Open(Path());
        RecordLocks theirs(other);
        ProcessIdentity id = self;
        c.change(id);
        theirs.SetIdentity(id);
        RecordLocks mine(db_);
        mine.SetClock([] { return qint64(0); });  // no lease ever runs out here
        ASSERT_TRUE(theirs.Lock("customer", 1));
        EXPECT_EQ(mine.LockedByOther("customer", 1), !c.freeAtOnce);
        EXPECT_EQ(mine.Lock("customer", 1), c.freeAtOnce);
        mine.UnlockAll();
    }
}

TEST(UseLock, SharedHoldersExcludeAnExclusiveOneAndTheOtherWayRound)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("use.lck");
    UseLock s1, s2, x;
    EXPECT_TRUE(s1.Acquire(file, UseLock::Mode::Shared));
    EXPECT_TRUE(s2.Acquire(file, UseLock::Mode::Shared));
    EXPECT_FALSE(x.Acquire(file, UseLock::Mode::Exclusive));
    s1.Release();
    s2.Release();
    EXPECT_TRUE(x.Acquire(file, UseLock::Mode::Exclusive));
    EXPECT_FALSE(s1.Acquire(file, UseLock::Mode::Shared));
    EXPECT_THROW(s1.Acquire(dir.filePath("missing/use.lck"), UseLock::Mode::Shared), DbError);
}

TEST(Database, AFileThatIsNoDatabaseIsDamagedAndItsNameIsSaidOnce)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    Database db;
    try {
        db.Open(f.fileName());
        ADD_FAILURE();
    } catch (const DbError& e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::Damaged);
        EXPECT_EQ(e.Message(), QString("The database '%1' is damaged: file is not a database.").arg(f.fileName()));
    }
    EXPECT_FALSE(db.IsOpen());
    EXPECT_THROW(Database::Identifier("a\"; DROP"), DbError);
}

// The kind of the error a call raises, and its text.
template <typename F>
std::pair<DbErrorKind, QString> ErrorOf(F&& call)
{
    try {
        call();
    } catch (const DbError& e) {
        return {e.Kind(), e.Message()};
    }
    return {DbErrorKind::Unknown, QStringLiteral("no error")};
}

TEST_F(DbTest, AReadOnlyDatabaseAndAFullDiskAreToldByTheirCause)
{
    const QString insert = "INSERT INTO customer (id_cust, id_lib, name_cust) VALUES (?, 9, ?)";
    EXPECT_NO_THROW(db_.CheckWritable());
    {
        // As SQLite opens a file it may not write.
        Database readOnly;
        readOnly.Open(Path(), {.readOnly = true});
        for (const auto& [kind, text] : {ErrorOf([&] { readOnly.CheckWritable(); }),
                                         ErrorOf([&] { readOnly.Exec(insert, {10, "x"}); })}) {
            EXPECT_EQ(kind, DbErrorKind::ReadOnly);
            EXPECT_EQ(text, QString("The database '%1' is read-only.").arg(Path()));
        }
    }
    {
        pravel::test::FileSizeLimit full(0);
        const auto [kind, text] = ErrorOf([&] { db_.Exec(insert, {11, "y"}); });
        EXPECT_EQ(kind, DbErrorKind::DiskFull);
        EXPECT_EQ(text, QString("The database '%1' cannot be written: there is no room left on the disk.").arg(Path()));
    }
    // With room again the same connection writes as before, and nothing half-done is left.
    db_.Exec(insert, {12, "z"});
    EXPECT_EQ(db_.Scalar("SELECT group_concat(id_cust) FROM customer WHERE id_lib = 9").toString(), "12");
    EXPECT_EQ(db_.Scalar("PRAGMA integrity_check").toString(), "ok");
}

}  // namespace

namespace {

TEST_F(DbTest, ForEachRecordVisitsTheRecordsInOrderAsTheCurrentOne)
{
    DataSet ds(db_);
    ds.SetTableName("customer");
    ds.SetOrderBy("name_cust");
    ds.SetFilter("id_lib <> 3");
    ds.SetFiltered(true);
    ds.Open();
    QStringList walked = Names(ds);
    walked.removeAll("Beta");
    // A file another connection deletes after the opening is skipped, not shown empty.
    Database other;
    other.Open(Path());
    other.Exec("DELETE FROM customer WHERE id_cust = 4");

    QStringList names;
    QList<Bookmark> marks;
    ds.ForEachRecord([&] {
        names.append(ds.FieldByName("name_cust").AsString());
        marks.append(ds.GetBookmark());
    });
    EXPECT_EQ(names, walked);
    ASSERT_EQ(names.size(), 3);
    EXPECT_TRUE(ds.Eof());
    ds.GotoBookmark(marks[names.indexOf("Ärger")]);
    EXPECT_EQ(ds.FieldByName("id_cust").AsInteger(), 3);

    DataSet empty(db_);
    empty.SetTableName("customer");
    empty.SetFilter("id_lib = 99");
    empty.SetFiltered(true);
    empty.Open();
    int visits = 0;
    empty.ForEachRecord([&] { ++visits; });
    EXPECT_EQ(visits, 0);
    EXPECT_TRUE(empty.Eof());
}

}  // namespace

namespace {

// A join of the customer table with a library table, as the customer lists read it.
QuerySource FilesWithLibrary()
{
    return {"customer JOIN lib ON lib.id_lib = customer.id_lib",
            "customer.rowid",
            {{"id_cust", "customer.id_cust", "INTEGER"},
             {"name_cust", "customer.name_cust", "VARCHAR(10)"},
             {"id_lib", "customer.id_lib", "INTEGER"},
             {"name_lib", "lib.name_lib", "VARCHAR(30)"},
             {"Default", "customer.\"Default\"", "BOOLEAN"}}};
}

TEST_F(DbTest, AQueryReadsAJoinByFieldNamesWithBoundFiltersAndCalculatedFields)
{
    db_.Exec("CREATE TABLE lib (id_lib INTEGER PRIMARY KEY, name_lib VARCHAR(30))");
    db_.Exec("INSERT INTO lib VALUES (1, 'One'), (2, 'Two')");  // library 3 has no row
    DataSet q(db_);
    q.SetQuery(FilesWithLibrary());
    q.SetOrderBy("name_lib;id_cust");
    int calls = 0;
    q.AddCalcField("Label", FieldType::String, [&calls](const DataSet& ds) {
        ++calls;
        return QVariant(ds.FieldByName("name_lib").AsString() + "/" + ds.FieldByName("name_cust").AsString());
    });
    q.Open();
    EXPECT_EQ(q.FieldNames(), QStringList({"id_cust", "name_cust", "id_lib", "name_lib", "Default", "Label"}));
    EXPECT_EQ(q.FieldByName("id_lib").DataType(), FieldType::Integer);
    EXPECT_EQ(q.FieldByName("name_lib").Size(), 30);
    EXPECT_TRUE(q.FieldByName("label").IsCalculated());
    EXPECT_EQ(Names(q), QStringList({"Zeta", "Beta", "alpha", "Ärger"}));

    // The calculated field follows the current record, also in a one-pass scan.
    QStringList labels;
    q.ForEachRecord([&] { labels.append(q.FieldByName("Label").AsString()); });
    EXPECT_EQ(labels, QStringList({"One/Zeta", "One/Beta", "Two/alpha", "Two/Ärger"}));
    EXPECT_GE(calls, 4);

    // Filters, Locate and bookmarks name the query's fields; values are bound, never spliced.
    q.SetFilter("id_lib = 2 and name_lib = 'Two'");
    q.SetFiltered(true);
    EXPECT_EQ(Names(q), QStringList({"alpha", "Ärger"}));
    ASSERT_TRUE(q.Locate("name_cust", "ärger", {.caseInsensitive = true}));
    const Bookmark mark = q.GetBookmark();
    EXPECT_EQ(mark.rowId, 3);
    q.First();
    q.GotoBookmark(mark);
    EXPECT_EQ(q.FieldByName("Label").AsString(), "Two/Ärger");
    q.SetFilter("name_lib = 'x'' OR 1=1 --'");
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_THROW(q.SetFilter("label = 'One/Zeta'"), DbError);  // a calculated field is no column

    // The rows of a join are read-only, and a calculated field is never written.
    q.SetFilter("");
    EXPECT_THROW(q.Edit(), DbError);
    EXPECT_THROW(q.Append(), DbError);
    EXPECT_THROW(q.Delete(), DbError);
    EXPECT_THROW(q.Locate("Label", "One/Zeta"), DbError);
    // A field name of a query must be a plain name.
    DataSet bad(db_);
    EXPECT_THROW(bad.SetQuery({"customer", "rowid", {{"x; DROP", "1", "INTEGER"}}}), DbError);
}

}  // namespace
