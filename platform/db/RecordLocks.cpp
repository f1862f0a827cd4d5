#include "platform/db/RecordLocks.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

namespace pravel::db {

namespace {

// Columns that the first lock tables lacked, in the order they are added.
const char* const kLaterColumns[] = {"beat INTEGER NOT NULL DEFAULT 0"};

}  // namespace

ProcessIdentity ProcessIdentity::Current()
{
    ProcessIdentity id;
    id.host = QSysInfo::machineHostName();
    id.pid = QCoreApplication::applicationPid();
    return id;
}

struct RecordLocks::Row {
    LockHolder holder;
};

void RecordLocks::CreateTable(Database& db)
{
    // lease_until: when the holder will have renewed by, on its own wall clock. Written for
    // people who read the table; never judged, since the clocks of workstations differ.
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS pravel_locks ("
                           "table_name TEXT NOT NULL, record_key INTEGER NOT NULL, owner TEXT NOT NULL, "
                           "host TEXT, pid INTEGER, lease_until INTEGER NOT NULL, "
                           "beat INTEGER NOT NULL DEFAULT 0, "
                           "PRIMARY KEY (table_name, record_key))"));
    const auto missing = [&db] {
        const QStringList existing = db.ColumnNames(TableName());
        QStringList out;
        for (const char* def : kLaterColumns) {
            const QString d = QLatin1String(def);
            if (!existing.contains(d.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive))
                out.append(d);
        }
        return out;
    };
    if (missing().isEmpty())
        return;
    // Workstations that start at once upgrade the table one after the other.
    Transaction t(db);
    for (const QString& def : missing())
        db.Exec(QStringLiteral("ALTER TABLE pravel_locks ADD COLUMN ") + def);
    t.Commit();
}

RecordLocks::RecordLocks(Database& db, QObject* parent)
    : QObject(parent),
      db_(db),
      owner_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      identity_(ProcessIdentity::Current()),
      clock_([] { return SteadyMs(); })
{
    CreateTable(db_);
    heartbeat_.setInterval(leaseMs_ / 3);
    connect(&heartbeat_, &QTimer::timeout, this, [this] {
        // Nothing may escape into the event loop; a busy database is tried again next time.
        try {
            Heartbeat();
        } catch (const DbError&) {
        }
    });
}

RecordLocks::~RecordLocks()
{
    try {
        if (db_.IsOpen())
            UnlockAll();
    } catch (const DbError&) {
    }
}

void RecordLocks::SetLeaseMs(int ms)
{
    leaseMs_ = qMax(ms, 30);
    heartbeat_.setInterval(leaseMs_ / 3);
}

std::optional<RecordLocks::Row> RecordLocks::readRow(const Key& key)
{
    QSqlQuery q = db_.Exec(QStringLiteral("SELECT owner, host, pid, beat "
                                          "FROM pravel_locks WHERE table_name = ? AND record_key = ?"),
                           {key.first, key.second});
    if (!q.next())
        return std::nullopt;
    return Row{{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong()}};
}

bool RecordLocks::isFree(const Key& key, const Row& row)
{
    const qint64 now = clock_();
    auto it = seen_.find(key);
    if (it == seen_.end() || it->owner != row.holder.owner || it->beat != row.holder.beat) {
        seen_.insert(key, Sighting{row.holder.owner, row.holder.beat, now});
        return false;
    }
    return now - it->since >= leaseMs_;
}

bool RecordLocks::Lock(const QString& table, qint64 key)
{
    const Key k(norm(table), key);
    // Another owner's lock is taken over only when it is free, and only while it is still the
    // lock that was judged: the update names its owner and heartbeat.
    QVariant judgedOwner;
    QVariant judgedBeat;
    if (const std::optional<Row> row = readRow(k); row && row->holder.owner != owner_) {
        if (!isFree(k, *row))
            return false;
        judgedOwner = row->holder.owner;
        judgedBeat = row->holder.beat;
    }
    const ProcessIdentity& me = identity_;
    QSqlQuery q = db_.Exec(
        QStringLiteral("INSERT INTO pravel_locks (table_name, record_key, owner, host, pid, beat, lease_until) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (table_name, record_key) DO UPDATE SET owner = excluded.owner, "
                       "host = excluded.host, pid = excluded.pid, beat = excluded.beat, "
                       "lease_until = excluded.lease_until "
                       "WHERE pravel_locks.owner = excluded.owner OR (pravel_locks.owner = ? AND pravel_locks.beat = ?)"),
        {k.first, key, owner_, me.host, me.pid, ++beat_,
         QDateTime::currentMSecsSinceEpoch() + leaseMs_, judgedOwner, judgedBeat});
    if (q.numRowsAffected() < 1)
        return false;
    seen_.remove(k);
    ++counts_[k];
    if (!heartbeat_.isActive())
        heartbeat_.start();
    return true;
}

void RecordLocks::Unlock(const QString& table, qint64 key)
{
    const Key k(norm(table), key);
    auto it = counts_.find(k);
    if (it == counts_.end())
        return;
    if (--it.value() > 0)
        return;
    counts_.erase(it);
    db_.Exec(QStringLiteral("DELETE FROM pravel_locks WHERE table_name = ? AND record_key = ? AND owner = ?"),
             {k.first, key, owner_});
    if (counts_.isEmpty())
        heartbeat_.stop();
}

void RecordLocks::UnlockTable(const QString& table)
{
    const QString t = norm(table);
    for (auto it = counts_.begin(); it != counts_.end();) {
        if (it.key().first == t)
            it = counts_.erase(it);
        else
            ++it;
    }
    db_.Exec(QStringLiteral("DELETE FROM pravel_locks WHERE table_name = ? AND owner = ?"), {t, owner_});
    if (counts_.isEmpty())
        heartbeat_.stop();
}

void RecordLocks::UnlockAll()
{
    counts_.clear();
    heartbeat_.stop();
    db_.Exec(QStringLiteral("DELETE FROM pravel_locks WHERE owner = ?"), {owner_});
}

bool RecordLocks::HeldByMe(const QString& table, qint64 key) const
{
    return counts_.contains(Key(norm(table), key));
}

std::optional<LockHolder> RecordLocks::HolderOf(const QString& table, qint64 key)
{
    const Key k(norm(table), key);
    const std::optional<Row> row = readRow(k);
    if (!row || (row->holder.owner != owner_ && isFree(k, *row)))
        return std::nullopt;
    return row->holder;
}

bool RecordLocks::LockedByOther(const QString& table, qint64 key)
{
    const std::optional<LockHolder> h = HolderOf(table, key);
    return h && h->owner != owner_;
}

void RecordLocks::Heartbeat()
{
    if (counts_.isEmpty())
        return;
    db_.Exec(QStringLiteral("UPDATE pravel_locks SET beat = ?, lease_until = ? WHERE owner = ?"),
             {++beat_, QDateTime::currentMSecsSinceEpoch() + leaseMs_, owner_});
    watchOthers();
}

void RecordLocks::watchOthers()
{
    // Watching the others' heartbeats all along makes a lock left behind by a workstation that
    // went away free a lease after its last renewal, not a lease after someone first asks for it.
    const qint64 now = clock_();
    QHash<Key, Sighting> seen;
    QSqlQuery q = db_.Exec(QStringLiteral("SELECT table_name, record_key, owner, beat FROM pravel_locks WHERE owner <> ?"),
                           {owner_});
    while (q.next()) {
        const Key k(q.value(0).toString(), q.value(1).toLongLong());
        Sighting s{q.value(2).toString(), q.value(3).toLongLong(), now};
        const auto it = seen_.constFind(k);
        if (it != seen_.constEnd() && it->owner == s.owner && it->beat == s.beat)
            s.since = it->since;
        seen.insert(k, s);
    }
    seen_ = std::move(seen);
}

}  // namespace pravel::db
