#include "platform/db/RecordLocks.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace pravel::db {

namespace {

// Columns that the first lock tables lacked, in the order they are added.
const char* const kLaterColumns[] = {"machine TEXT", "boot TEXT", "pid_ns TEXT", "started INTEGER",
                                     "beat INTEGER NOT NULL DEFAULT 0"};

QString readTrimmed(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll().trimmed());
}

struct ProcStat {
    char state = 0;
    qint64 startTicks = 0;
};

// Fields 3 (state) and 22 (start time) of /proc/<pid>/stat. The command name in field 2 may
// hold blanks and parentheses, so the fields are counted from its last ')'.
std::optional<ProcStat> readStat(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = f.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0].size() != 1)
        return std::nullopt;
    bool ok = false;
    const qint64 start = fields[19].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcStat{fields[0][0], start};
}

enum class ProcessState { Running, Ended, Unknown };

ProcessState stateOf(qint64 pid, qint64 startTicks)
{
    if (pid <= 0 || pid > INT_MAX || startTicks <= 0)
        return ProcessState::Unknown;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return ProcessState::Ended;
    // The process may belong to another user, whose entries /proc can hide: then nobody can
    // tell, and the lease decides.
    const std::optional<ProcStat> stat = readStat(pid);
    if (!stat)
        return ProcessState::Unknown;
    if (stat->state == 'Z' || stat->state == 'X')
        return ProcessState::Ended;
    // The id now names a process that started later: the holder ended and the id was reused.
    return stat->startTicks == startTicks ? ProcessState::Running : ProcessState::Ended;
}

}  // namespace

ProcessIdentity ProcessIdentity::Current()
{
    ProcessIdentity id;
    id.host = QSysInfo::machineHostName();
    id.machine = QString::fromLatin1(QSysInfo::machineUniqueId());
    id.boot = readTrimmed(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    char link[256];
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    if (n > 0)
        id.pidNamespace = QString::fromLatin1(link, n);
    id.pid = QCoreApplication::applicationPid();
    if (const std::optional<ProcStat> stat = readStat(id.pid))
        id.startTicks = stat->startTicks;
    return id;
}

struct RecordLocks::Row {
    LockHolder holder;
    QString machine;
    QString boot;
    QString pidNamespace;
    qint64 startTicks = 0;
};

void RecordLocks::CreateTable(Database& db)
{
    // lease_until: when the holder will have renewed by, on its own wall clock. Written for
    // people who read the table; never judged, since the clocks of workstations differ.
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS pravel_locks ("
                           "table_name TEXT NOT NULL, record_key INTEGER NOT NULL, owner TEXT NOT NULL, "
                           "host TEXT, pid INTEGER, lease_until INTEGER NOT NULL, "
                           "machine TEXT, boot TEXT, pid_ns TEXT, started INTEGER, beat INTEGER NOT NULL DEFAULT 0, "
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
    QSqlQuery q = db_.Exec(QStringLiteral("SELECT owner, host, pid, beat, machine, boot, pid_ns, started "
                                          "FROM pravel_locks WHERE table_name = ? AND record_key = ?"),
                           {key.first, key.second});
    if (!q.next())
        return std::nullopt;
    return Row{{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong()},
               q.value(4).toString(),
               q.value(5).toString(),
               q.value(6).toString(),
               q.value(7).toLongLong()};
}

bool RecordLocks::holderEnded(const Row& row) const
{
    const ProcessIdentity& me = identity_;
    // Boot ids are random for every boot of every machine: the same one means this very system,
    // where a process id names the same process wherever its space is the same.
    if (!me.boot.isEmpty() && row.boot == me.boot) {
        if (me.pidNamespace.isEmpty() || row.pidNamespace != me.pidNamespace)
            return false;
        return stateOf(row.holder.pid, row.startTicks) == ProcessState::Ended;
    }
    // This machine before it was restarted. The host name must agree as well: a copied system
    // image can leave two machines with one machine id.
    return !me.machine.isEmpty() && row.machine == me.machine && row.holder.host == me.host && !me.boot.isEmpty() &&
           !row.boot.isEmpty();
}

bool RecordLocks::isFree(const Key& key, const Row& row)
{
    if (holderEnded(row))
        return true;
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
    const std::optional<Row> row = readRow(k);
    const bool mine = row && row->holder.owner == owner_;
    if (row && !mine) {
        if (!isFree(k, *row))
            return false;
        judgedOwner = row->holder.owner;
        judgedBeat = row->holder.beat;
    }
    const auto held = [this, &k] {
        seen_.remove(k);
        ++counts_[k];
        if (!heartbeat_.isActive())
            heartbeat_.start();
        return true;
    };
    const ProcessIdentity& me = identity_;
    QSqlQuery q;
    try {
        q = db_.Exec(
            QStringLiteral("INSERT INTO pravel_locks (table_name, record_key, owner, host, pid, machine, boot, pid_ns, "
                           "started, beat, lease_until) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT (table_name, record_key) DO UPDATE SET owner = excluded.owner, "
                           "host = excluded.host, pid = excluded.pid, machine = excluded.machine, boot = excluded.boot, "
                           "pid_ns = excluded.pid_ns, started = excluded.started, beat = excluded.beat, "
                           "lease_until = excluded.lease_until "
                           "WHERE pravel_locks.owner = excluded.owner OR (pravel_locks.owner = ? AND pravel_locks.beat = ?)"),
            {k.first, key, owner_, me.host, me.pid, me.machine, me.boot, me.pidNamespace, me.startTicks, ++beat_,
             QDateTime::currentMSecsSinceEpoch() + leaseMs_, judgedOwner, judgedBeat});
    } catch (const DbError&) {
        // The table gives the record to this owner already (a transaction undone after the lock
        // was let go in it leaves it so): the lock holds although it cannot be renewed just now,
        // on a full disk for one; the heartbeat renews it later.
        if (!mine)
            throw;
        return held();
    }
    if (q.numRowsAffected() < 1)
        return false;
    return held();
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
