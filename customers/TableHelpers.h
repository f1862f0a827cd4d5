#pragma once

// Changes of table structure and bulk updates that the customer data module makes at run time.
// Tables are named as the old program named them ("customer.db" works as "customer") and must
// be tables of the customer database; columns are plain names; values are always bound.

#include "platform/db/Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace pravel {

using ColumnValues = QList<QPair<QString, QVariant>>;

// Drops one column and/or adds one, both or neither in one step. The definition is "Name TYPE"
// in the old notation: INTEGER, SMALLINT, CHAR(n), BOOLEAN, FLOAT, BLOB(n,1) (text) or
// BLOB(n,2) (bytes). Nothing happens when both are empty.
void AlterTableColumns(db::Database& db, const QString& table, const QString& dropColumn, const QString& addColumn);
// UPDATE table SET column = value, ... [WHERE column = value AND ...]; nothing happens without
// assignments.
void UpdateTableRows(db::Database& db, const QString& table, const ColumnValues& set, const ColumnValues& where = {});
// Gives the space of deleted rows back to the disk. The table password stays a setting of the
// installation; SQLite tables carry none, so it is not used here.
void RestructureTable(db::Database& db, const QString& table, const QString& password);

// The SQL column definition of an old-notation definition; raises DbError Unknown for anything
// else.
QString ColumnDefinition(const QString& oldDefinition);

}  // namespace pravel
