/*
 * Copies a live SQLite database into a single file and checks whether a file is a usable backup of
 * the customer database. A copy is built page by page in a temporary file beside the target,
 * stripped of the tables the caller wants emptied, synced to disk and only then renamed over the
 * target, so a failure up to the rename leaves an existing target as it was. The check opens its
 * file read-only and stops at the first fault. Both go through one small wrapper around a raw
 * connection; path helpers compare and find files without regard to letter case, and a
 * process-wide hook is told of the copy's progress.
 */
#include "customers/Backup.h"

#include "customers/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pravel {

namespace {

BackupStepHook& stepHook()
{
    // Local to the function, so it exists at its first use whatever the order of static
    // initialisation. It is empty until SetBackupStepHook fills it.
    static BackupStepHook hook;
    return hook;
}

// A connection of libsqlite3 itself: Qt's driver offers neither the online backup nor a
// read-only open of a file that must not be created.
class RawDb {
public:
    RawDb() = default;
    ~RawDb() { Close(); }
    // The object owns its connection; a copy would close the same handle twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Call it only on a closed object, as db_ is overwritten. After a failure the object is closed
    // again and can be opened with other flags, which CopyDatabaseFile relies on.
    bool Open(const QString& path, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and that handle has the
            // detailed message. It must be read before Close; without a handle only the code's
            // general text is left.
            error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
            Close();
            return false;
        }
        // Wait up to ten seconds for another connection's lock before reporting the database as
        // busy.
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_extended_result_codes(db_, 1);
        return true;
    }
    void Close()
    {
        if (db_)
            sqlite3_close_v2(db_);
        // Makes a second Close harmless: the destructor calls it again after an explicit one.
        db_ = nullptr;
    }
    sqlite3* Handle() const { return db_; }
    // While open, this is the message of the latest call on the connection; once closed, only the
    // text of a failed Open remains. Callers therefore fetch it before they close.
    QString Error() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : error_; }

    // Runs a statement and hands each row's first column to row (when given); false on an error.
    bool Exec(const QString& sql, const std::function<void(sqlite3_stmt*)>& row = {})
    {
        sqlite3_stmt* st = nullptr;
        // Only the first statement of the text is compiled. On failure st stays null, so there is
        // nothing to finalize.
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (row)
                row(st);
        }
        sqlite3_finalize(st);
        // The loop ends on any code other than a row; only SQLITE_DONE means that the statement
        // ran to its end.
        return rc == SQLITE_DONE;
    }
    // NULL becomes an empty string. An error is not reported: the list just ends early, so an
    // empty list can also mean a failed statement.
    QStringList Column(const QString& sql, int column = 0)
    {
        QStringList out;
        Exec(sql, [&out, column](sqlite3_stmt* st) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            out.append(text ? QString::fromUtf8(text) : QString());
        });
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

// For identifiers, where an inner double quote is doubled: a"b becomes "a""b".
QString quoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void removeWithWorkingFiles(const QString& path)
{
    // The empty suffix stands for the file itself. A file that does not exist is simply passed
    // over.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool statOf(const QString& path, struct stat& st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

QString BackupFileName()
{
    return QLatin1String(kSharedDatabaseName);
}

// The exact name wins over one that differs only in case. The result has the spelling found on
// disk, so looking for data.db may return DATA.DB; it is empty when nothing matches.
QString FindFileInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

bool SameFile(const QString& a, const QString& b)
{
    // Device and inode together identify a file, which also catches hard links and symbolic links
    // whose paths have nothing in common.
    struct stat sa {}, sb {};
    if (statOf(a, sa) && statOf(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    // File names are matched without regard to letter case throughout the program, so another
    // case of the same path is the same place.
    if (!ca.isEmpty() && ca.compare(cb, Qt::CaseInsensitive) == 0)
        return true;
    // A file that does not exist has no canonical path, so a target still to be created is
    // compared by its cleaned absolute path: /a/x/../b.db equals /a/B.db.
    const QString aa = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString ab = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return aa.compare(ab, Qt::CaseInsensitive) == 0;
}

bool SameFolder(const QString& a, const QString& b)
{
    return SameFile(a, b);
}

void SetBackupStepHook(BackupStepHook hook)
{
    stepHook() = std::move(hook);
}

void NotifyBackupStep(BackupStep step)
{
    // The hook runs inside the caller, so a copy waits until it returns.
    if (stepHook())
        stepHook()(step);
}

void SyncFolder(const QString& folder)
{
    // A rename is an entry in the folder, so the folder needs its own sync to make it last through
    // a power failure. A failure here is not reported.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Returns false with a text in error, which may be null. A negative pagesPerStep copies everything
// in one step; a positive one lets the hook run between the steps.
bool CopyDatabaseFile(const QString& source, const QString& target, int pagesPerStep, QString* error,
                      const QStringList& clearTables)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo targetInfo(target);
    // In the target's own folder, as a rename replaces a file atomically only within one file
    // system. For data.db the name is data.db.part.
    const QString temporary = targetInfo.absolutePath() + QLatin1Char('/') + targetInfo.fileName() + QLatin1String(".part");
    // Leftovers of an interrupted copy would otherwise be opened as an existing database.
    removeWithWorkingFiles(temporary);
    {
        RawDb from;
        // Read and write, never create: a live database in write-ahead mode needs its index file,
        // and a file that is not there must not appear.
        if (!from.Open(source, SQLITE_OPEN_READWRITE) && !from.Open(source, SQLITE_OPEN_READONLY))
            return fail(QStringLiteral("'%1' cannot be opened: %2").arg(QDir::toNativeSeparators(source), from.Error()));
        RawDb to;
        if (!to.Open(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            return fail(QStringLiteral("'%1' cannot be created: %2").arg(QDir::toNativeSeparators(temporary), to.Error()));
        sqlite3_backup* backup = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
        if (!backup) {
            // A failed start leaves its message on the destination connection, so it is taken from
            // there before closing.
            const QString why = to.Error();
            to.Close();
            removeWithWorkingFiles(temporary);
            return fail(why);
        }
        int rc;
        do {
            // With 100 pages a step, a source of 250 pages gives OK, OK and DONE: the hook runs
            // twice and not after the last step. When the database is locked, the same step is
            // tried again after a short sleep.
            rc = sqlite3_backup_step(backup, pagesPerStep < 0 ? -1 : pagesPerStep);
            if (rc == SQLITE_OK)
                NotifyBackupStep(BackupStep::CopyPages);
            else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        // Needed after success and failure alike; until then the destination belongs to the backup
        // and must not run the statements below.
        sqlite3_backup_finish(backup);
        bool ok = rc == SQLITE_DONE;
        QString why = ok ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
        // The copy is one file: a rollback journal, whatever the source used.
        if (ok && !to.Exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
            ok = false;
            why = to.Error();
        }
        // Only the copy is emptied; the source keeps its rows. A table that is not there is
        // skipped, so the list may name tables that this database lacks.
        for (const QString& table : clearTables) {
            if (!ok)
                break;
            bool present = false;
            // Here the name is a string value, so single quotes are doubled; the DELETE uses it as
            // an identifier and goes through quoted.
            to.Exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1' COLLATE NOCASE")
                        .arg(QString(table).replace(QLatin1Char('\''), QLatin1String("''"))),
                    [&present](sqlite3_stmt*) { present = true; });
            if (present && !to.Exec(QStringLiteral("DELETE FROM ") + quoted(table))) {
                ok = false;
                why = to.Error();
            }
        }
        // Closed before the sync, so that SQLite has finished with the file and its journal when
        // it is flushed and renamed.
        to.Close();
        from.Close();
        // The sync is tried only for a good copy. If it is what failed, why is still empty and the
        // general text is used.
        if (!ok || !syncFile(temporary)) {
            removeWithWorkingFiles(temporary);
            return fail(why.isEmpty() ? QStringLiteral("'%1' cannot be written.").arg(QDir::toNativeSeparators(temporary)) : why);
        }
    }
    // At this point the temporary file is complete and on disk, but the target still has its old
    // content.
    NotifyBackupStep(BackupStep::Copied);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        // Read errno before the removal below, whose own system calls may change it.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        removeWithWorkingFiles(temporary);
        return fail(QStringLiteral("'%1' cannot be written: %2").arg(QDir::toNativeSeparators(target), why));
    }
    // Working files of an earlier database under the target's name would belong to the new one.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(suffix));
    SyncFolder(targetInfo.absolutePath());
    return true;
}

// The order of the tests decides which fault is reported, as the first one found ends the check.
// schemaVersion is filled in as soon as it can be read, so later faults carry it too.
BackupCheckResult CheckBackupFile(const QString& path)
{
    BackupCheckResult result;
    if (!QFileInfo(path).isFile()) {
        result.fault = BackupFault::Unreadable;
        result.detail = QStringLiteral("no file");
        return result;
    }
    RawDb db;
    if (!db.Open(path, SQLITE_OPEN_READONLY)) {
        result.fault = BackupFault::Unreadable;
        result.detail = db.Error();
        return result;
    }
    // A file that is no database at all fails at its first read.
    QStringList versions;
    bool read = db.Exec(QStringLiteral("PRAGMA user_version"), [&versions](sqlite3_stmt* st) {
        versions.append(QString::number(sqlite3_column_int(st, 0)));
    });
    if (!read || versions.isEmpty()) {
        result.fault = BackupFault::Damaged;
        result.detail = db.Error();
        return result;
    }
    result.schemaVersion = versions.first().toInt();
    const QStringList check = db.Column(QStringLiteral("PRAGMA integrity_check"));
    // A sound database answers with the single row "ok", a damaged one with a row for each
    // problem; up to five of them go into the detail.
    if (check != QStringList{QStringLiteral("ok")}) {
        result.fault = BackupFault::Damaged;
        result.detail = check.isEmpty() ? db.Error() : check.mid(0, 5).join(QLatin1String("; "));
        return result;
    }
    // The tables of the customer files with the columns every version of them had.
    const struct {
        const char* table;
        QStringList columns;
    } needed[] = {
        {"customer", {QStringLiteral("id_cust"), QStringLiteral("id_lib"), QStringLiteral("name_cust"),
                      QStringLiteral("id_s_type"), QStringLiteral("hexpar")}},
        {"librarys", {QStringLiteral("id_lib"), QStringLiteral("name_lib")}},
        {"setup", {}},
    };
    for (const auto& n : needed) {
        QStringList columns;
        // For an unknown table this gives no rows and no error, so an empty list means that the
        // table is missing. Column 1 of each row is the column's name, lowered to match the names
        // above.
        db.Exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(n.table)), [&columns](sqlite3_stmt* st) {
            columns.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).toLower());
        });
        if (columns.isEmpty()) {
            result.fault = BackupFault::Foreign;
            result.detail = QStringLiteral("no table %1").arg(QLatin1String(n.table));
            return result;
        }
        // For setup the list is empty, so the table only has to exist.
        for (const QString& c : n.columns) {
            if (!columns.contains(c)) {
                result.fault = BackupFault::Foreign;
                result.detail = QStringLiteral("no column %1.%2").arg(QLatin1String(n.table), c);
                return result;
            }
        }
    }
    // Tested last, so that a database of another program is reported as foreign whatever its
    // version number. An older version is no fault; the caller finds it in schemaVersion.
    if (result.schemaVersion > kSchemaVersion || result.schemaVersion < 0) {
        result.fault = BackupFault::TooNew;
        result.detail = QStringLiteral("schema version %1").arg(result.schemaVersion);
    }
    return result;
}

}  // namespace pravel
