/*
 * Hashes passcodes, checks typed ones against stored values and keeps them in the Log and librarys
 * tables. A stored value is a hash text, a clear text or empty, and PasscodeMatches handles all
 * three. When a clear text matches it hands back a hash, which the callers here write over the old
 * value, so such rows are converted as they are used; HashClearPasscodes converts the rest in one
 * pass.
 */
#include "customers/Passcodes.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace pravel {

namespace {

const QLatin1String kScheme("$pbkdf2-sha256$");

// Lowers the passcode first, so case does not count. Changing that, the encoding or the 32-byte
// length would make stored hashes stop matching.
QByteArray derive(const QString& clear, const QByteArray& salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, clear.toLower().toUtf8(), salt, rounds, 32);
}

// Goes through all bytes even after a difference, so the time taken does not tell how many leading
// bytes agree.
bool constantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

// Builds scheme, rounds, salt and hash, parted by "$". The salt is random, so the same passcode
// gives a different text on each call, and stored values can be compared only through
// PasscodeMatches.
QString HashPasscode(const QString& clear, int rounds)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Filled as four 32-bit numbers, so the salt size has to stay a multiple of four.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return kScheme + QString::number(rounds) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(derive(clear, salt, rounds).toBase64());
}

bool IsPasscodeHash(const QString& stored)
{
    return stored.startsWith(kScheme);
}

bool PasscodeMatches(const QString& stored, const QString& typed, QString* upgrade)
{
    if (upgrade)
        upgrade->clear();
    if (IsPasscodeHash(stored)) {
        const QStringList parts = stored.mid(kScheme.size()).split(QLatin1Char('$'));
        bool ok = false;
        // Rounds, salt and hash must be exactly three parts; Base64 has no "$" that could add one.
        // The stored rounds are used, so hashes made with another count still match.
        const int rounds = parts.size() == 3 ? parts[0].toInt(&ok) : 0;
        if (!ok || rounds < 1)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
        const QByteArray hash = QByteArray::fromBase64(parts[2].toLatin1());
        return constantTimeEqual(derive(typed, salt, rounds), hash);
    }
    // An empty stored value matches an empty entry and nothing else.
    if (stored.isEmpty())
        return typed.isEmpty();
    if (stored.compare(typed, Qt::CaseInsensitive) != 0)
        return false;
    if (upgrade)
        *upgrade = HashPasscode(typed);
    return true;
}

// Returns the Type of the first row, by Id_item, whose passcode matches, or 0 with *idItem
// untouched. Salted hashes cannot be searched for in SQL, so the rows are tried one after another.
int FindEntryPasscode(db::Database& db, const QString& typed, int* idItem)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT rowid, Id_item, Type, passcode FROM Log ORDER BY Id_item"));
    while (q.next()) {
        QString upgrade;
        if (!PasscodeMatches(q.value(3).toString(), typed, &upgrade))
            continue;
        if (!upgrade.isEmpty())
            db.Exec(QStringLiteral("UPDATE Log SET passcode = ? WHERE rowid = ?"), {upgrade, q.value(0)});
        if (idItem)
            *idItem = q.value(1).toInt();
        return q.value(2).toInt();
    }
    return 0;
}

void SetEntryPasscode(db::Database& db, int idItem, const QString& clear)
{
    db.Exec(QStringLiteral("UPDATE Log SET passcode = ? WHERE Id_item = ?"), {HashPasscode(clear), idItem});
}

bool AddOperatorPasscode(db::Database& db, const QString& operatorCode)
{
    // The checks and the insert share one transaction. The row is added only to a table of exactly
    // three entries without an item 4, so a second call returns false.
    db::Transaction t(db);
    if (db.Scalar(QStringLiteral("SELECT count(*) FROM Log")).toInt() != 3 ||
        db.Scalar(QStringLiteral("SELECT 1 FROM Log WHERE Id_item = 4")).isValid())
        return false;
    db.Exec(QStringLiteral("INSERT INTO Log (Id_item, Type, passcode) VALUES (4, 4, ?)"), {HashPasscode(operatorCode)});
    t.Commit();
    return true;
}

// An unknown library also gives false, the same as one with an empty password.
bool LibraryHasPasscode(db::Database& db, int idLib)
{
    return !db.Scalar(QStringLiteral("SELECT password FROM librarys WHERE id_lib = ?"), {idLib}).toString().isEmpty();
}

bool CheckLibraryPasscode(db::Database& db, int idLib, const QString& typed)
{
    const QVariant stored = db.Scalar(QStringLiteral("SELECT password FROM librarys WHERE id_lib = ?"), {idLib});
    // An unknown library must fail here: read as an empty string, it would match an empty entry.
    if (!stored.isValid())
        return false;
    QString upgrade;
    if (!PasscodeMatches(stored.toString(), typed, &upgrade))
        return false;
    if (!upgrade.isEmpty())
        db.Exec(QStringLiteral("UPDATE librarys SET password = ? WHERE id_lib = ?"), {upgrade, idLib});
    return true;
}

// An empty passcode is stored as empty, not hashed, because LibraryHasPasscode takes any text as a
// passcode.
void SetLibraryPasscode(db::Database& db, int idLib, const QString& clear)
{
    db.Exec(QStringLiteral("UPDATE librarys SET password = ? WHERE id_lib = ?"),
            {clear.isEmpty() ? QString() : HashPasscode(clear), idLib});
}

// Can be run again: rows that already carry the scheme are left out, and absent tables or columns
// are skipped.
void HashClearPasscodes(db::Database& db)
{
    struct Column {
        const char* table;
        const char* column;
    };
    for (const Column c : {Column{"Log", "passcode"}, Column{"librarys", "password"}, Column{"customer", "passcode"}}) {
        const QString table = QLatin1String(c.table);
        const QString column = QLatin1String(c.column);
        if (!db.TableExists(table) || !db.ColumnNames(table).contains(column, Qt::CaseInsensitive))
            continue;
        const QString t = db::Database::Identifier(table);
        const QString col = db::Database::Identifier(column);
        // The 15 characters compared are the length of kScheme; a change to the scheme must be
        // made in both places.
        QSqlQuery q = db.Exec(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IS NOT NULL AND %1 <> '' "
                                             "AND substr(%1, 1, 15) <> '$pbkdf2-sha256$'")
                                  .arg(col, t));
        // Rows are collected first, so that the table is not updated while the query is still
        // reading it.
        QList<QPair<qint64, QString>> clear;
        while (q.next())
            clear.append({q.value(0).toLongLong(), q.value(1).toString()});
        for (const auto& [rowId, value] : clear)
            db.Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(t, col), {HashPasscode(value), rowId});
    }
}

}  // namespace pravel
