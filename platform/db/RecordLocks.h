#pragma once

// Write-locks on single records, shared by every process that opens the same database: a row
// per locked record in the table "pravel_locks" (owner, host, process id and a lease). A lock
// held by another owner makes Lock fail; a lock whose lease ran out counts as free, so the locks
// of a workstation that crashed or lost the share expire on their own. While a process lives, a
// timer renews the lease of its locks.
//
// The owner is one per RecordLocks object (one per process in the program). Locks taken twice
// by the same owner are counted and released by the same number of Unlock calls; the owner
// holding a lock already counts as success.

#include "platform/db/Database.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <optional>

namespace pravel::db {

struct LockHolder {
    QString owner;
    QString host;
    qint64 pid = 0;
    qint64 leaseUntilMs = 0;  // wall-clock milliseconds since the epoch
};

class RecordLocks : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultLeaseMs = 30000;

    // Creates the lock table in db when it is missing. db must stay open while this lives.
    explicit RecordLocks(Database& db, QObject* parent = nullptr);
    ~RecordLocks() override;

    // How long a lock stays valid without renewal; the lease is renewed every third of it.
    void SetLeaseMs(int ms);
    int LeaseMs() const { return leaseMs_; }
    const QString& Owner() const { return owner_; }

    // True when the record is now locked by this owner (also when it already was); false when
    // another owner holds a valid lock. Raises DbError Busy or IoError when the table cannot be
    // reached.
    bool Lock(const QString& table, qint64 key);
    void Unlock(const QString& table, qint64 key);
    // Every lock of this owner on table.
    void UnlockTable(const QString& table);
    void UnlockAll();

    bool HeldByMe(const QString& table, qint64 key) const;
    // The owner of a valid lock on the record, if any.
    std::optional<LockHolder> HolderOf(const QString& table, qint64 key);
    bool LockedByOther(const QString& table, qint64 key);

    // Renews the lease of every lock of this owner (the timer calls it).
    void Heartbeat();

    static QString TableName() { return QStringLiteral("pravel_locks"); }

private:
    using Key = QPair<QString, qint64>;
    static QString norm(const QString& table) { return table.toLower(); }
    qint64 now() const;

    Database& db_;
    QString owner_;
    QString host_;
    qint64 pid_ = 0;
    int leaseMs_ = kDefaultLeaseMs;
    QHash<Key, int> counts_;
    QTimer heartbeat_;
};

}  // namespace pravel::db
