// Bringing a backup back in place of the shared database, so that an interruption at any
// moment leaves a whole database under the live name.

#include "customers/Backup.h"
#include "customers/Data1.h"
#include "customers/Schema.h"
#include "platform/db/RecordLocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pravel {

namespace {

const char* const kRestoringSuffix = ".restoring";
const char* const kKeptSuffix = ".replaced";

bool renameFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The live database under a second name as well: a hard link where the file system has them (the
// live name never goes away), a complete copy elsewhere.
bool keepBeside(const QString& live, const QString& kept, QString* why)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(kept + QLatin1String(suffix));
    if (::link(QFile::encodeName(live).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
    const QString part = kept + QLatin1String(".part");
    QFile::remove(part);
    if (!QFile::copy(live, part) || !renameFile(part, kept)) {
        QFile::remove(part);
        *why = QStringLiteral("'%1' cannot be kept beside the restored one.").arg(QDir::toNativeSeparators(live));
        return false;
    }
    return true;
}

}  // namespace

TData1::RestoreOutcome TData1::RestoreDatabase(const QString& backupFile, QString* failure,
                                               const QList<db::DataSet*>& others)
{
    const auto fail = [failure](const QString& text) {
        if (failure)
            *failure = text;
        return RestoreOutcome::Failed;
    };
    const QString live = Data.Path();
    const db::DatabaseOptions options = Data.Options();
    const QString folder = QFileInfo(live).absolutePath();
    const QString restoring = live + QLatin1String(kRestoringSuffix);
    const QString kept = live + QLatin1String(kKeptSuffix);

    // Nobody else may work on the tables while they are replaced: the other workstations hold
    // the folder's use lock shared, and their open files as record locks.
    const bool converted = NetworkMode;
    if (NetworkMode && !useLock_.Convert(db::UseLock::Mode::Exclusive))
        return RestoreOutcome::OtherUsers;
    const auto backToShared = [this, converted] {
        if (converted)
            useLock_.Convert(db::UseLock::Mode::Shared);
    };
    try {
        if (Locks) {
            QSqlQuery q = Data.Exec(QStringLiteral("SELECT table_name, record_key FROM pravel_locks WHERE owner <> ?"),
                                    {Locks->Owner()});
            QList<QPair<QString, qint64>> held;
            while (q.next())
                held.append({q.value(0).toString(), q.value(1).toLongLong()});
            q.finish();
            for (const auto& [table, key] : held) {
                if (Locks->LockedByOther(table, key)) {
                    backToShared();
                    return RestoreOutcome::OtherUsers;
                }
            }
        }
    } catch (const db::DbError& e) {
        backToShared();
        return fail(e.Message());
    }

    // The copy is made in the database folder, so that it can take the live name in one rename;
    // the locks in it belong to the processes of the time of the backup.
    QString why;
    if (!CopyDatabaseFile(backupFile, restoring, 256, &why, {db::RecordLocks::TableName()})) {
        backToShared();
        return fail(why);
    }

    QList<db::DataSet*> sets = {CustQ, CustTQ, LibTQ, DefFiles, CPParFre, CPPar, Setup, Librarys, Customer};
    sets += others;
    QList<db::DataSet*> wasOpen;
    const bool suspended = LoadSuspended;
    LoadSuspended = true;
    for (db::DataSet* ds : sets) {
        if (!ds || !ds->Active())
            continue;
        wasOpen.prepend(ds);
        try {
            if (ds->State() != db::DataSetState::Browse)
                ds->Cancel();
            ds->Close();
        } catch (const db::DbError&) {
        }
    }
    try {
        if (Locks)
            Locks->UnlockAll();
    } catch (const db::DbError&) {
    }
    CurCustId = 0;
    CurLibId = 0;
    Data.Close();
    NotifyBackupStep(BackupStep::LiveClosed);

    // Opens the database under the live name again with everything the program keeps in it.
    const auto reopen = [this, &live, &options, &wasOpen]() {
        Data.Open(live, options);
        Data.CheckWritable();
        CreateOrUpgradeSharedSchema(Data, defaultOperatorCode_);
        db::RecordLocks::CreateTable(Data);
        for (db::DataSet* ds : wasOpen) {
            if (!ds->Active())
                ds->Open();
        }
    };
    const auto restoreOld = [&](const QString& text) {
        QString extra;
        try {
            reopen();
        } catch (const db::DbError& e) {
            extra = QLatin1Char('\n') + e.Message();
        }
        LoadSuspended = suspended;
        QFile::remove(restoring);
        backToShared();
        return fail(text + extra);
    };

    // Working files with changes would be taken for the restored database's own; closing the
    // last connection leaves none, so one that stays means another connection still writes.
    for (const char* suffix : {"-wal", "-journal"}) {
        const QFileInfo working(live + QLatin1String(suffix));
        if (working.exists() && working.size() > 0)
            return restoreOld(QStringLiteral("The database is still in use; nothing was restored."));
    }
    for (const char* suffix : {"-wal", "-journal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));

    if (!keepBeside(live, kept, &why))
        return restoreOld(why);
    NotifyBackupStep(BackupStep::LiveKept);
    if (!renameFile(restoring, live)) {
        QFile::remove(kept);
        return restoreOld(QStringLiteral("'%1' cannot be replaced: %2")
                              .arg(QDir::toNativeSeparators(live), QString::fromLocal8Bit(std::strerror(errno))));
    }
    SyncFolder(folder);
    NotifyBackupStep(BackupStep::Replaced);

    try {
        reopen();
    } catch (const db::DbError& e) {
        // The restored database does not open here after all: the kept one comes back.
        for (db::DataSet* ds : wasOpen) {
            try {
                ds->Close();
            } catch (const db::DbError&) {
            }
        }
        Data.Close();
        for (const char* suffix : {"-wal", "-journal", "-shm"})
            QFile::remove(live + QLatin1String(suffix));
        if (!renameFile(kept, live))
            return restoreOld(e.Message());
        SyncFolder(folder);
        return restoreOld(QStringLiteral("The backup cannot be opened: %1").arg(e.Message()));
    }
    NotifyBackupStep(BackupStep::Reopened);
    QFile::remove(kept);
    SyncFolder(folder);
    NotifyBackupStep(BackupStep::KeptRemoved);
    LoadSuspended = suspended;
    RecentFiles.Clear();
    backToShared();
    return RestoreOutcome::Restored;
}

}  // namespace pravel
