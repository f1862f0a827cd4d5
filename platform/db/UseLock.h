#pragma once

// Who uses a database folder: every process that opens the folder's tables holds a lock on one
// file there for as long as it runs. Processes that share the folder hold it shared; a process
// that must be alone (a local installation, a restore) holds it exclusively. The operating
// system drops the lock when a process ends, however it ends, so a crash leaves nothing behind.

#include <QString>

namespace pravel::db {

class UseLock {
public:
    enum class Mode { Shared, Exclusive };

    UseLock() = default;
    ~UseLock();
    UseLock(const UseLock&) = delete;
    UseLock& operator=(const UseLock&) = delete;

    // True when the lock is held now; false when another process holds a lock that conflicts.
    // Raises DbError IoError when the lock file cannot be created or locked at all.
    bool Acquire(const QString& path, Mode mode);
    void Release();
    bool Held() const { return fd_ >= 0; }
    // Changes the held lock to the other mode in one step; false (the lock staying as it was)
    // when another process holds a lock that conflicts, or when none is held.
    bool Convert(Mode mode);

private:
    int fd_ = -1;
};

}  // namespace pravel::db
