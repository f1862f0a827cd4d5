#pragma once

// Write-locks on single records, shared by every process that opens the same database: a row
// per locked record in the table "pravel_locks" (owner, the holder's host and process, and a
// heartbeat). A lock held by another owner makes Lock fail. While a process lives, a timer
// renews its locks by changing their heartbeat every third of a lease.
//
// A lock of another owner counts as free
// - at once when its holder is a process of this machine that no longer runs (killed, crashed,
//   or of an earlier boot): no other program can hold it any more;
// - when its heartbeat stood still for a lease of this process's own steady clock: the holder
//   hung or lost the share. Clocks of workstations differ, so no holder's time is ever compared
//   with this one's; only what this process saw change counts. A lock seen for the first time
//   therefore waits a whole lease, unless this process was already watching it while it renewed
//   its own locks.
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

#include <functional>
#include <optional>

namespace pravel::db {

struct LockHolder {
    QString owner;
    QString host;
    qint64 pid = 0;
    qint64 beat = 0;  // changes each time the holder renews its locks
};

// Who takes a lock: the machine, its current boot, the process and when that process started.
// A part that cannot be read stays empty (or 0), and locks of such a holder wait for their lease.
struct ProcessIdentity {
    QString host;          // the host name
    QString machine;       // the machine's own id
    QString boot;          // the id of the machine's current boot
    QString pidNamespace;  // the space the process id counts in
    qint64 pid = 0;
    qint64 startTicks = 0;  // when the process started, in clock ticks after the boot

    static ProcessIdentity Current();
};

class RecordLocks : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultLeaseMs = 30000;

    // Creates the lock table in db when it is missing, or adds the columns an older one lacks.
    // db must stay open while this lives.
    explicit RecordLocks(Database& db, QObject* parent = nullptr);
    ~RecordLocks() override;

    // How long a heartbeat may stand still before its locks count as free; the locks are renewed
    // every third of it.
    void SetLeaseMs(int ms);
    int LeaseMs() const { return leaseMs_; }
    const QString& Owner() const { return owner_; }
    // This process's steady clock in milliseconds (the program's clock unless set); tests stand
    // in for another workstation with it.
    void SetClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // Whom the locks taken from now on name as their holder.
    void SetIdentity(const ProcessIdentity& identity) { identity_ = identity; }
    const ProcessIdentity& Identity() const { return identity_; }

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

    // Renews every lock of this owner and looks at the heartbeats of the other owners' locks
    // (the timer calls it).
    void Heartbeat();

    static QString TableName() { return QStringLiteral("pravel_locks"); }
    static void CreateTable(Database& db);

private:
    using Key = QPair<QString, qint64>;
    struct Row;
    // A heartbeat as this process saw it, and since when by its own clock.
    struct Sighting {
        QString owner;
        qint64 beat = 0;
        qint64 since = 0;
    };
    static QString norm(const QString& table) { return table.toLower(); }
    std::optional<Row> readRow(const Key& key);
    // Judges a lock of another owner.
    bool isFree(const Key& key, const Row& row);
    bool holderEnded(const Row& row) const;
    void watchOthers();

    Database& db_;
    QString owner_;
    ProcessIdentity identity_;
    std::function<qint64()> clock_;
    int leaseMs_ = kDefaultLeaseMs;
    qint64 beat_ = 0;
    QHash<Key, int> counts_;
    QHash<Key, Sighting> seen_;
    QTimer heartbeat_;
};

}  // namespace pravel::db
