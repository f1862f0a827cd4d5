#include "platform/db/RecordLocks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QUuid>

namespace pravel::db {

RecordLocks::RecordLocks(Database& db, QObject* parent)
    : QObject(parent),
      db_(db),
      owner_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      host_(QSysInfo::machineHostName()),
      pid_(QCoreApplication::applicationPid())
{
    db_.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS pravel_locks ("
                            "table_name TEXT NOT NULL, record_key INTEGER NOT NULL, owner TEXT NOT NULL, "
                            "host TEXT, pid INTEGER, lease_until INTEGER NOT NULL, "
                            "PRIMARY KEY (table_name, record_key))"));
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

qint64 RecordLocks::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool RecordLocks::Lock(const QString& table, qint64 key)
{
    const Key k(norm(table), key);
    const qint64 t = now();
    // One statement: take a free or expired lock, or renew our own; refuse another's.
    QSqlQuery q = db_.Exec(
        QStringLiteral("INSERT INTO pravel_locks (table_name, record_key, owner, host, pid, lease_until) "
                       "VALUES (?, ?, ?, ?, ?, ?) "
                       "ON CONFLICT (table_name, record_key) DO UPDATE SET owner = excluded.owner, "
                       "host = excluded.host, pid = excluded.pid, lease_until = excluded.lease_until "
                       "WHERE pravel_locks.owner = excluded.owner OR pravel_locks.lease_until < ?"),
        {k.first, key, owner_, host_, pid_, t + leaseMs_, t});
    if (q.numRowsAffected() < 1)
        return false;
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
    QSqlQuery q = db_.Exec(QStringLiteral("SELECT owner, host, pid, lease_until FROM pravel_locks "
                                          "WHERE table_name = ? AND record_key = ? AND lease_until >= ?"),
                           {norm(table), key, now()});
    if (!q.next())
        return std::nullopt;
    return LockHolder{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong()};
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
    db_.Exec(QStringLiteral("UPDATE pravel_locks SET lease_until = ? WHERE owner = ?"), {now() + leaseMs_, owner_});
}

}  // namespace pravel::db
