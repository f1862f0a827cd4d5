#pragma once

// Copies of the shared database outside the database folder. A backup is the database file
// itself under its own name, taken through SQLite's online backup on a connection of its own,
// so that it is one consistent state of the tables even while other workstations write; it is
// written under a temporary name and takes its place only once it is complete. Before a backup
// is brought back it is checked: it must open, pass SQLite's integrity check and hold the
// customer tables at a schema version this program can bring up to date.

#include <QString>
#include <QStringList>

#include <functional>

namespace pravel {

// The name of the backup in its folder: the database's own.
QString BackupFileName();

// The entry of folder whose name is name without regard to letter case (the exact spelling
// first), or an empty text.
QString FindFileInFolder(const QString& folder, const QString& name);

// Both name the same folder (or file): the same file-system object, or the same canonical path
// without regard to letter case, however they are spelt (links, relative paths, "..").
bool SameFolder(const QString& a, const QString& b);
bool SameFile(const QString& a, const QString& b);

// Moments of a copy and of a restore, in their order; tests stop a process at each of them.
enum class BackupStep {
    CopyPages,      // a slice of the pages is copied (once per slice)
    Copied,         // the copy is complete under its temporary name
    LiveClosed,     // restore: the live database is closed
    LiveKept,       // restore: the live database is kept under its kept name as well
    Replaced,       // restore: the copy has taken the live database's name
    Reopened,       // restore: the restored database is open and up to date
    KeptRemoved,    // restore: the kept database is gone
};
using BackupStepHook = std::function<void(BackupStep)>;
// One hook for the whole program (tests); empty by default.
void SetBackupStepHook(BackupStepHook hook);
void NotifyBackupStep(BackupStep step);

// Copies the database source to target through SQLite's online backup, written to a temporary
// name beside target and renamed over it when complete. pagesPerStep < 0 copies in one read
// transaction (a live database another connection writes); otherwise the copy goes in slices
// and the hook hears of each one. The copy uses a rollback journal whatever the source used, so
// that it is a single file. Tables named in clearTables are emptied in the copy. False with the
// reason in error; target is then as it was and no temporary file stays.
bool CopyDatabaseFile(const QString& source, const QString& target, int pagesPerStep, QString* error,
                      const QStringList& clearTables = {});

enum class BackupFault { None, Unreadable, Damaged, Foreign, TooNew };
struct BackupCheckResult {
    BackupFault fault = BackupFault::None;
    int schemaVersion = 0;
    QString detail;  // what was found, for the log and the tests
    bool Ok() const { return fault == BackupFault::None; }
};
// Opens the file read-only on a connection of its own and checks it (see above).
BackupCheckResult CheckBackupFile(const QString& path);

// Flushes a folder's entries (the renames in it) to the disk.
void SyncFolder(const QString& folder);

}  // namespace pravel
