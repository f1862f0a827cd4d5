/*
 * Runs SQL on one SQLite file through a named Qt Sql connection and turns failures into DbError
 * with a kind that callers can act on. Open makes the connection, registers the case-blind
 * collation before the first statement, checks the file if asked and only then sets the journal
 * mode; a DbError in those later steps closes the connection again. Statements go through Exec,
 * whose errors MapError sorts by SQLite result code. An empty connection_ means closed, and the
 * other methods test for that. Transaction objects nest: the outermost is a real transaction,
 * inner ones are savepoints, and what was not committed is rolled back on destruction.
 */
#include "platform/db/Database.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>

namespace pravel::db {

// The text is kept twice: as UTF-8 for what() and as a QString for messages shown by Qt code.
DbError::DbError(DbErrorKind kind, const QString& message, const QString& index)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), index_(index)
{
}

namespace {

// Numbers both connections and savepoints, so no two names in the process collide. It is atomic
// because databases may be opened on several threads; only uniqueness matters, hence the relaxed
// order.
QAtomicInt g_connectionCounter;

inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

bool isAscii(const unsigned char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] & 0x80)
            return false;
    return true;
}

// SQLite's callback for UNICASE. The lengths are in bytes and the texts need not end in a zero, so
// n1 and n2 must bound every read. The result must stay consistent for the same pair, since
// indexes built with this collation are stored in its order; changing the folding would put
// existing indexes out of order.
int uniCaseCompare(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    // Plain ASCII on both sides (the usual case) needs no decoding; it orders exactly as the
    // folded comparison below does.
    if (isAscii(a, n1) && isAscii(b, n2)) {
        const int n = qMin(n1, n2);
        for (int i = 0; i < n; ++i) {
            const char ca = asciiLower(char(a[i]));
            const char cb = asciiLower(char(b[i]));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        // Equal up to the shorter length, so the shorter text sorts first: "Abc" against "abcd"
        // matches for three bytes, then 3 < 4 gives -1.
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }
    const QString sa = QString::fromUtf8(reinterpret_cast<const char*>(a), n1);
    const QString sb = QString::fromUtf8(reinterpret_cast<const char*>(b), n2);
    return CompareCaseBlind(sa, sb);
}

// Borrows the sqlite3 handle from the Qt driver, which keeps ownership, so callers must not close
// it. The type name is checked before the cast because another driver would put a different
// pointer in the variant; the result is then null.
sqlite3* nativeHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

}  // namespace

int CompareCaseBlind(const QString& a, const QString& b)
{
    // Folded texts are compared by UTF-16 code units, not by locale, so the order is the same on
    // every machine. Two texts compare equal exactly when their CaseBlindKey values are equal, so
    // both functions must keep the same folding.
    return sign(QString::compare(a.toCaseFolded(), b.toCaseFolded(), Qt::CaseSensitive));
}

QString CaseBlindKey(const QString& text)
{
    return text.toCaseFolded();
}

Database::Database() = default;

Database::~Database()
{
    Close();
}

void Database::Open(const QString& path, const DatabaseOptions& options)
{
    // Reopening is allowed: an earlier connection goes first, before path_ and connection_ are
    // overwritten.
    Close();
    options_ = options;
    path_ = QDir::cleanPath(path);
    // SQLite would make a new, empty file in its place.
    if (options.checkBeforeUse && !QFileInfo::exists(path_))
        throw DbError(DbErrorKind::IoError, QStringLiteral("The database '%1' does not exist.").arg(path_));
    connection_ = QStringLiteral("pravel-db-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    {
        // The inner block ends the life of this QSqlDatabase copy. Qt wants no copy left when
        // removeDatabase runs, which the error path below ensures by assigning an empty one first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        if (!db.isValid()) {
            connection_.clear();
            QSqlDatabase::removeDatabase(QStringLiteral("pravel-db-invalid"));
            throw DbError(DbErrorKind::IoError, QStringLiteral("The SQLite driver of Qt Sql is not installed."));
        }
        db.setDatabaseName(path_);
        QString connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMs);
        if (options.readOnly)
            connectOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(connectOptions);
        if (!db.open()) {
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection_);
            connection_.clear();
            throw DbError(DbErrorKind::IoError, QStringLiteral("The database '%1' cannot be opened: %2").arg(path_, text));
        }
    }
    // From here the connection is open, so a DbError must pass through refuse, which closes it
    // before the error leaves Open.
    try {
        registerCollation();
        // Reading the schema tells a damaged or foreign file at once.
        Exec(QStringLiteral("PRAGMA schema_version"));
        if (options.checkBeforeUse)
            checkBeforeUse();
        if (!options.readOnly) {
            // This comes after the checks, so a refused file keeps its journal mode. WAL needs
            // memory shared between the processes using the file, which does not work across a
            // network, so a shared folder gets the rollback journal.
            Exec(options.sharedFolder ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                      : QStringLiteral("PRAGMA journal_mode=WAL"));
            // Every commit reaches the disk before it counts as done.
            Exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    } catch (const DbError& e) {
        refuse(e);
    }
}

void Database::checkBeforeUse()
{
    // A file of zero bytes is a valid empty database to SQLite and passes the schema read, so it
    // has to be caught by its page count. The cheap checks run before the page check, which reads
    // the whole file.
    if (Scalar(QStringLiteral("PRAGMA page_count")).toInt() == 0)
        throw DbError(DbErrorKind::Damaged,
                      QStringLiteral("The database '%1' is empty; it may be what is left of a lost database.").arg(path_));
    const int version = UserVersion();
    // A negative newestUserVersion turns this check off. With 7 as the newest, a file of version 7
    // passes and one of version 8 is refused.
    if (options_.newestUserVersion >= 0 && version > options_.newestUserVersion)
        throw DbError(DbErrorKind::TooNew,
                      QStringLiteral("The database '%1' is of a newer version (%2) than this program knows (up to %3).")
                          .arg(path_)
                          .arg(version)
                          .arg(options_.newestUserVersion));
    const QStringList findings = CheckPages();
    if (!findings.isEmpty())
        throw DbError(DbErrorKind::Damaged,
                      QStringLiteral("The database '%1' is damaged: %2.").arg(path_, findings.join(QLatin1String("; "))));
}

// Closes the connection and always throws. An error whose text lacks the path leaves as IoError
// whatever its kind was, with the original text kept at the end.
void Database::refuse(const DbError& error)
{
    Close();
    // Most errors of the first reads already name the file; it is said once.
    if (error.Message().contains(path_))
        throw error;
    throw DbError(DbErrorKind::IoError, QStringLiteral("The database '%1' cannot be used: %2").arg(path_, error.Message()));
}

// Returns at most kFindings problems; an empty list means that none were found. quick_check leaves
// out the comparison of index contents with their tables, which makes it faster than
// integrity_check.
QStringList Database::CheckPages()
{
    constexpr int kFindings = 5;
    QStringList findings;
    QSqlQuery q = Exec(QStringLiteral("PRAGMA quick_check(%1)").arg(kFindings));
    while (q.next()) {
        // The first finding begins with a line that names the schema it belongs to.
        for (const QString& line : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString finding = line.trimmed();
            if (finding != QLatin1String("ok") && !finding.startsWith(QLatin1String("***")))
                findings.append(finding);
        }
    }
    // The check itself may stop at a page it cannot read.
    if (q.lastError().isValid()) {
        const QString text = q.lastError().databaseText();
        findings.append(text.isEmpty() ? q.lastError().text() : text);
    }
    return findings.mid(0, kFindings);
}

void Database::registerCollation()
{
    sqlite3* h = nativeHandle(Handle());
    if (!h)
        throw DbError(DbErrorKind::IoError, QStringLiteral("The SQLite connection has no native handle."));
    // SQLite then reports detailed codes, such as 2067 for a unique violation; MapError masks them
    // down to the primary code.
    sqlite3_extended_result_codes(h, 1);
    // A collation belongs to one connection and is not stored in the file, so each Open must
    // register it before a statement that uses UNICASE.
    if (sqlite3_create_collation_v2(h, "UNICASE", SQLITE_UTF8, nullptr, uniCaseCompare, nullptr) != SQLITE_OK)
        throw DbError(DbErrorKind::IoError, QStringLiteral("The collation UNICASE cannot be registered."));
}

// Does nothing when already closed, so Open, refuse and the destructor can call it freely. Queries
// returned by Exec should be gone by then, since they still use the connection.
void Database::Close()
{
    if (connection_.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    connection_.clear();
}

bool Database::IsOpen() const
{
    return !connection_.isEmpty() && Handle().isOpen();
}

// When the main database itself was opened writable, the refusal is put down to the files SQLite
// keeps beside it.
QString Database::readOnlyText() const
{
    sqlite3* h = nativeHandle(Handle());
    if (!h || sqlite3_db_readonly(h, "main") == 1)
        return QStringLiteral("The database '%1' is read-only.").arg(path_);
    return QStringLiteral("The database '%1' cannot be written: the working files beside it are read-only.").arg(path_);
}

// Returns quietly when writing is possible and throws otherwise. Call it outside a transaction:
// inside one the probe would be a savepoint, which takes no write lock.
void Database::CheckWritable()
{
    sqlite3* h = connection_.isEmpty() ? nullptr : nativeHandle(Handle());
    if (h && sqlite3_db_readonly(h, "main") == 1)
        throw DbError(DbErrorKind::ReadOnly, readOnlyText());
    // Taking the write lock needs the working files to be writable, yet writes nothing.
    try {
        Transaction probe(*this);
        probe.Commit();
    } catch (const DbError& e) {
        // Another connection writing meanwhile shows that the database can be written.
        if (e.Kind() != DbErrorKind::Busy)
            throw;
    }
}

QSqlDatabase Database::Handle() const
{
    return QSqlDatabase::database(connection_, false);
}

// Binds are positional, one for each ? in order. The returned query stands before its first row.
// An error while later rows are fetched is not thrown; it shows only in the query's lastError.
QSqlQuery Database::Exec(const QString& sql, const QVariantList& binds)
{
    if (connection_.isEmpty())
        throw DbError(DbErrorKind::State, QStringLiteral("The database is not open."));
    QSqlQuery q(Handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw MapError(q.lastError(), sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw MapError(q.lastError(), sql);
    return q;
}

// Without a row the result is an invalid QVariant, which TableExists and IndexExists use as their
// answer.
QVariant Database::Scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = Exec(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool Database::TableExists(const QString& table)
{
    return Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                  {table})
        .isValid();
}

QList<ColumnInfo> Database::Columns(const QString& table)
{
    QList<ColumnInfo> out;
    QSqlQuery q = Exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0});
    return out;
}

QStringList Database::ColumnNames(const QString& table)
{
    QStringList out;
    for (const ColumnInfo& c : Columns(table))
        out.append(c.name);
    return out;
}

bool Database::IndexExists(const QString& index)
{
    return Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
                  {index})
        .isValid();
}

bool Database::InTransaction() const
{
    sqlite3* h = connection_.isEmpty() ? nullptr : nativeHandle(Handle());
    // Autocommit is off between BEGIN and its end, so this also sees transactions begun directly
    // through Exec.
    return h && sqlite3_get_autocommit(h) == 0;
}

int Database::UserVersion()
{
    return Scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void Database::SetUserVersion(int version)
{
    // A pragma takes no parameters; the number is formatted, never text from outside.
    Exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Finds the unique index over exactly these columns in this order, ignoring letter case. The part
// after the first "__" is returned: "customer__name" gives "name", and a name without it is
// returned whole.
QString Database::uniqueIndexFor(const QString& table, const QStringList& columns)
{
    // This runs while another error is being reported, so a failure here must not replace it; the
    // empty result makes MapError name the columns instead.
    try {
        QSqlQuery list = Exec(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1"), {table});
        QStringList names;
        while (list.next())
            names.append(list.value(0).toString());
        for (const QString& index : names) {
            QSqlQuery info = Exec(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index});
            QStringList cols;
            while (info.next())
                cols.append(info.value(0).toString());
            if (cols.size() == columns.size()) {
                bool same = true;
                for (int i = 0; i < cols.size() && same; ++i)
                    same = cols[i].compare(columns[i], Qt::CaseInsensitive) == 0;
                if (same) {
                    const qsizetype cut = index.indexOf(QLatin1String("__"));
                    return cut >= 0 ? index.mid(cut + 2) : index;
                }
            }
        }
    } catch (const DbError&) {
    }
    return QString();
}

DbError Database::MapError(const QSqlError& error, const QString& context)
{
    const int code = error.nativeErrorCode().toInt();
    // The low byte is the primary code: 2067 & 0xff is 19, SQLITE_CONSTRAINT. An error without a
    // native code gives 0 and ends in the default case.
    const int primary = code & 0xff;
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    switch (primary) {
    case SQLITE_CONSTRAINT: {
        // "UNIQUE constraint failed: customer.id_lib, customer.name_cust"
        static const QRegularExpression re(QStringLiteral("(UNIQUE|PRIMARY KEY) constraint failed: (.*)$"));
        const QRegularExpressionMatch m = re.match(text);
        if (m.hasMatch()) {
            QString table;
            QStringList columns;
            // For the message above this gives the table customer and the columns id_lib and
            // name_cust. If no index matches, the reported name is "id_lib;name_cust".
            for (const QString& part : m.captured(2).split(QLatin1Char(','))) {
                const QString p = part.trimmed();
                const qsizetype dot = p.indexOf(QLatin1Char('.'));
                table = p.left(dot);
                columns.append(p.mid(dot + 1));
            }
            QString index = m.captured(1) == QLatin1String("PRIMARY KEY") ? QStringLiteral("primary")
                                                                            : uniqueIndexFor(table, columns);
            if (index.isEmpty())
                index = columns.join(QLatin1Char(';'));
            return DbError(DbErrorKind::UniqueViolation, QStringLiteral("Key violation. Index: %1.").arg(index), index);
        }
        // Other constraints, such as NOT NULL or CHECK, keep SQLite's own text.
        return DbError(DbErrorKind::Sql, text);
    }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(DbErrorKind::Busy, QStringLiteral("The database is in use by another program: %1").arg(text));
    case SQLITE_READONLY:
        return DbError(DbErrorKind::ReadOnly, readOnlyText());
    case SQLITE_FULL:
        return diskFull();
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(DbErrorKind::Damaged, QStringLiteral("The database '%1' is damaged: %2.").arg(path_, text));
    case SQLITE_IOERR:
        if (writeFoundNoRoom())
            return diskFull();
        [[fallthrough]];
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return DbError(DbErrorKind::IoError, QStringLiteral("The database '%1' cannot be used: %2").arg(path_, text));
    default:
        break;
    }
    Q_UNUSED(context);
    return DbError(DbErrorKind::Sql, text.isEmpty() ? QStringLiteral("Database error.") : text);
}

DbError Database::diskFull() const
{
    return DbError(DbErrorKind::DiskFull,
                   QStringLiteral("The database '%1' cannot be written: there is no room left on the disk.").arg(path_));
}

bool Database::writeFoundNoRoom() const
{
    // SQLite tells only a short write as "full"; a write refused outright is an I/O error that
    // carries the system's reason. A file that may not grow any further leaves no room either.
    sqlite3* h = connection_.isEmpty() ? nullptr : nativeHandle(Handle());
    if (!h)
        return false;
    // The system error belongs to this connection's last failed file operation, so it must be read
    // before another statement runs.
    const int err = sqlite3_system_errno(h);
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

bool Database::IsPlainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return re.match(name).hasMatch();
}

// Names cannot be bound as parameters, so they are checked and then quoted. The check admits no
// quotation mark, so none needs doubling, and the quotes let reserved words serve as names.
QString Database::Identifier(const QString& name)
{
    if (!IsPlainName(name))
        throw DbError(DbErrorKind::Unknown, QStringLiteral("'%1' is not a valid name.").arg(name));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

Transaction::Transaction(Database& db) : db_(db)
{
    if (db_.InTransaction()) {
        savepoint_ = QStringLiteral("pravel_sp_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
        db_.Exec(QStringLiteral("SAVEPOINT %1").arg(savepoint_));
    } else {
        // IMMEDIATE takes the write lock now, so a busy database is reported here rather than at
        // the first write inside the transaction.
        db_.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    open_ = true;
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        if (savepoint_.isEmpty()) {
            db_.Exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint in place; RELEASE then
            // removes it, and the outer transaction goes on.
            db_.Exec(QStringLiteral("ROLLBACK TO %1").arg(savepoint_));
            db_.Exec(QStringLiteral("RELEASE %1").arg(savepoint_));
        }
    } catch (const DbError&) {
    }
}

void Transaction::Commit()
{
    // If this throws, open_ stays true and the destructor rolls back. Releasing a savepoint only
    // hands its changes to the outer transaction, whose rollback still undoes them.
    db_.Exec(savepoint_.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE %1").arg(savepoint_));
    open_ = false;
}

}  // namespace pravel::db
