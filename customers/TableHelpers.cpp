/*
 * Turns table names, column definitions and column values into SQL statements for the customer
 * database and runs them. Table names pass through tableIdentifier and column names through
 * Database::Identifier, while row values travel as bound parameters beside the text.
 * ColumnDefinition translates column types for AlterTableColumns.
 */
#include "customers/TableHelpers.h"

#include "customers/Schema.h"

#include <QRegularExpression>

namespace pravel {

using db::Database;
using db::DbError;
using db::DbErrorKind;

namespace {

QString tableIdentifier(const QString& table)
{
    const QString known = KnownTable(table);
    if (known.isEmpty())
        throw DbError(DbErrorKind::Unknown, QStringLiteral("'%1' is not a table of the customer database.").arg(table));
    return Database::Identifier(known);
}

// Adds its values to binds in the order of its question marks, so values for earlier placeholders
// must already be there. Null needs IS NULL, since "= NULL" matches no row. An empty where gives
// an empty text, and the statement then covers the whole table.
QString whereClause(const ColumnValues& where, QVariantList& binds)
{
    QStringList parts;
    for (const auto& [column, value] : where) {
        if (value.isNull()) {
            parts.append(QStringLiteral("%1 IS NULL").arg(Database::Identifier(column)));
        } else {
            parts.append(QStringLiteral("%1 = ?").arg(Database::Identifier(column)));
            binds.append(value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value);
        }
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

}  // namespace

// CHAR(20) becomes VARCHAR(20), and CHAR without a length TEXT. For BLOB the second number
// decides: BLOB(10,1) gives TEXT, BLOB(10,2) BLOB. Numbers after other types are accepted and
// dropped, so NUMERIC(8,2) gives REAL.
QString ColumnDefinition(const QString& oldDefinition)
{
    // Anchored at both ends: anything after the type, such as NOT NULL, makes the match fail and
    // raises DbError.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+([A-Za-z]+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const QRegularExpressionMatch m = re.match(oldDefinition);
    if (!m.hasMatch())
        throw DbError(DbErrorKind::Unknown, QStringLiteral("'%1' is not a column definition.").arg(oldDefinition));
    const QString name = Database::Identifier(m.captured(1));
    const QString type = m.captured(2).toUpper();
    QString sqlType;
    if (type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT"))
        sqlType = QStringLiteral("INTEGER");
    else if (type == QLatin1String("BOOLEAN"))
        sqlType = QStringLiteral("BOOLEAN");
    else if (type == QLatin1String("FLOAT") || type == QLatin1String("NUMERIC"))
        sqlType = QStringLiteral("REAL");
    else if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR"))
        sqlType = m.captured(3).isEmpty() ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(%1)").arg(m.captured(3).toInt());
    else if (type == QLatin1String("BLOB"))
        sqlType = m.captured(4) == QLatin1String("1") ? QStringLiteral("TEXT") : QStringLiteral("BLOB");
    else
        throw DbError(DbErrorKind::Unknown, QStringLiteral("'%1' is not a known column type.").arg(type));
    return name + QLatin1Char(' ') + sqlType;
}

void AlterTableColumns(Database& db, const QString& table, const QString& dropColumn, const QString& addColumn)
{
    if (dropColumn.isEmpty() && addColumn.isEmpty())
        return;
    const QString t = tableIdentifier(table);
    // SQLite changes one column per statement; the transaction makes the pair one step.
    db::Transaction tx(db);
    // Dropping first lets one call replace a column with another of the same name; the old values
    // are lost.
    if (!dropColumn.isEmpty())
        db.Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(t, Database::Identifier(dropColumn.trimmed())));
    if (!addColumn.isEmpty())
        db.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t, ColumnDefinition(addColumn)));
    tx.Commit();
}

void UpdateTableRows(Database& db, const QString& table, const ColumnValues& set, const ColumnValues& where)
{
    // Without assignments the UPDATE would not be valid SQL.
    if (set.isEmpty())
        return;
    const QString t = tableIdentifier(table);
    QStringList assignments;
    QVariantList binds;
    for (const auto& [column, value] : set) {
        assignments.append(QStringLiteral("%1 = ?").arg(Database::Identifier(column)));
        binds.append(value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value);
    }
    // Must follow the loop above: setting A to 1 and B to 2 where C is null and D is 5 binds 1, 2,
    // 5.
    const QString w = whereClause(where, binds);
    db.Exec(QStringLiteral("UPDATE %1 SET %2%3").arg(t, assignments.join(QStringLiteral(", ")), w), binds);
}

void RestructureTable(Database& db, const QString& table, const QString& password)
{
    Q_UNUSED(password);
    // Called only for its check, which throws on an unknown table.
    tableIdentifier(table);
    // Rebuilds the whole database file, not just this table, and SQLite refuses it while a
    // transaction is open.
    db.Exec(QStringLiteral("VACUUM"));
}

}  // namespace pravel
