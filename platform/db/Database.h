#pragma once

// One SQLite database file reached through Qt Sql. Every statement runs with bound parameters;
// table, column and index names go through Identifier(), which takes only plain names, so no
// text from outside can change what a statement does. A connection belongs to the thread that
// opened it and is used only there.
//
// Texts that must be unique regardless of letter case in every alphabet (SQLite's own NOCASE
// folds only A-Z) keep beside their column X a column X_key with CaseBlindKey(X), under a plain
// unique index: the file then depends on nothing that only this program registers, and any
// SQLite tool reads, checks and repairs it. Data sets keep that column up to date (DataSet.h).
//
// Each connection also gets the collation "UNICASE", the same comparison, for statements that
// compare texts without a key column. No table or index may name it.
//
// Unique indexes are named "<table>__<name>" (index names are global in SQLite); errors report
// the part after "__", the name the callers know.

#include "platform/db/DbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace pravel::db {

struct DatabaseOptions {
    // The file lies on a folder that several machines share: a rollback journal instead of a
    // write-ahead log, which needs memory shared between the processes of one machine.
    bool sharedFolder = false;
    // How long a statement waits for another connection's write lock before it fails as Busy.
    int busyTimeoutMs = 10000;
    bool readOnly = false;
    // The file must be a whole database before anything is written to it (the journal mode is set
    // only afterwards): it must exist and hold pages (Damaged: an empty file may be what is left
    // of a lost database), and its pages must pass SQLite's quick check (Damaged). A refused file
    // is closed as it was.
    bool checkBeforeUse = false;
    // With checkBeforeUse: a PRAGMA user_version above this is refused as TooNew; -1 takes any.
    int newestUserVersion = -1;
};

struct ColumnInfo {
    QString name;
    QString declaredType;  // as the table declares it, e.g. "VARCHAR(40)", "BLOB", "BOOLEAN"
    bool primaryKey = false;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (and creates when absent, unless checkBeforeUse) the file. Raises DbError IoError when
    // it cannot, Damaged when it is no database; every error names the file once.
    void Open(const QString& path, const DatabaseOptions& options = {});
    void Close();
    bool IsOpen() const;
    // Raises DbError ReadOnly when nothing can be written to the open database: the file itself,
    // or the working files beside it, are read-only. Writes nothing.
    void CheckWritable();
    const QString& Path() const { return path_; }
    const DatabaseOptions& Options() const { return options_; }
    QSqlDatabase Handle() const;

    // Runs one statement with its parameters bound in order; raises a mapped DbError on failure.
    // The query is positioned before its first row.
    QSqlQuery Exec(const QString& sql, const QVariantList& binds = {});
    // The first column of the first row, or an invalid value when there is no row.
    QVariant Scalar(const QString& sql, const QVariantList& binds = {});

    bool TableExists(const QString& table);
    QList<ColumnInfo> Columns(const QString& table);
    QStringList ColumnNames(const QString& table);
    bool IndexExists(const QString& index);

    // A transaction (or savepoint) is open on this connection.
    bool InTransaction() const;

    int UserVersion();
    void SetUserVersion(int version);
    // The first findings of SQLite's quick check of the file's pages; none when they hold
    // together. Reads the whole file and writes nothing.
    QStringList CheckPages();

    // Turns an error of Qt Sql into a DbError of the right kind.
    DbError MapError(const QSqlError& error, const QString& context = QString());

    // A plain name ([A-Za-z_][A-Za-z0-9_]*, at most 64 characters) in double quotes; raises
    // DbError Unknown for anything else.
    static QString Identifier(const QString& name);
    static bool IsPlainName(const QString& name);

private:
    void registerCollation();
    void checkBeforeUse();
    [[noreturn]] void refuse(const DbError& error);
    QString uniqueIndexFor(const QString& table, const QStringList& columns);
    QString readOnlyText() const;
    DbError diskFull() const;
    bool writeFoundNoRoom() const;

    QString connection_;
    QString path_;
    DatabaseOptions options_;
};

// BEGIN IMMEDIATE ... COMMIT: takes the write lock at once, so that read-modify-write sequences
// of two connections never interleave. Rolls back unless committed. Inside another transaction
// it becomes a savepoint of that one.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Database& db_;
    QString savepoint_;
    bool open_ = false;
};

// Letter-case-blind comparison of two texts for every alphabet; the order of "UNICASE".
int CompareCaseBlind(const QString& a, const QString& b);
// The text folded to one letter case: equal for two texts exactly when CompareCaseBlind finds
// them equal. The column X_key holds it for the column X.
QString CaseBlindKey(const QString& text);
inline constexpr const char* kCaseBlindKeySuffix = "_key";

}  // namespace pravel::db
