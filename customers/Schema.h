#pragma once

// The tables of the customer database, as the rest of the program names them, and what a new
// installation finds in them.
//
// The shared database (database folder) holds customer, librarys, setup, CPPar, DefFiles (until
// it is installed, then DefFilesProc), Log and the record locks; the local database (local
// database folder) holds RepHV and, in older installations, combo. Names that must be unique
// regardless of letter case in every alphabet (file names within a library, library names)
// keep their case-folded key beside them (name_cust_key, name_lib_key) under a plain unique
// index, so that any SQLite tool reads and checks the file.

#include "platform/db/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pravel {

inline constexpr const char* kSharedDatabaseName = "Pravel.sqlite";
inline constexpr const char* kLocalDatabaseName = "PravelLocal.sqlite";
// The schema version written to PRAGMA user_version once a database has every table.
// 2: the name columns lost the program's collation and got their case-folded keys.
inline constexpr int kSchemaVersion = 2;

// The tables that statements may name; anything else is refused.
const QStringList& SharedTables();
const QStringList& LocalTables();
// The canonical name of a known table ("customer.db" and "CUSTOMER" give "customer"), or an
// empty text.
QString KnownTable(const QString& name);

// Creates the missing tables and indexes and fills a new installation's seed rows; brings an
// older database up to kSchemaVersion (stored clear passcodes are hashed, the name columns get
// their keys, blank default files of earlier versions are delivered again). Everything runs in
// one transaction, and only once: a workstation that waited for another's upgrade finds it
// done. A failure leaves the database as it was. Default files are never touched here other
// than by a delivery in the table DefFiles, which the opening of the tables installs.
void CreateOrUpgradeSharedSchema(db::Database& db, const QString& defaultOperatorCode);
// The shared database of a new installation, made at path where no file is: under a name of its
// own first, taking path only once it is complete, and only when no other workstation's took it
// meanwhile. So a file under that name is always a whole database, never one in the making, and
// an empty one is what is left of a lost one. Raises DbError when it cannot be made; nothing of
// it is then left behind.
void CreateSharedDatabaseFile(const QString& path, const QString& defaultOperatorCode);
void CreateLocalSchema(db::Database& db);
// RepHV, created empty (an existing one is replaced).
void CreateReportTable(db::Database& db);

// The six columns that older customer tables lack, in the order they are added.
const QStringList& LaterCustomerColumns();
// Adds the missing later columns: the time stamps of existing rows get now, DialGSM false; then
// makes sure of the index the file lists read their columns from. Returns the columns added.
QStringList AddMissingCustomerColumns(db::Database& db, const QDateTime& now);

// The next key of the table ("customer" or "librarys") and the counter moved past it, in one
// transaction, so that two workstations never get the same key. A missing counter row, or one
// that lags behind the keys already stored, starts from the largest key + 1.
int TakeNextKey(db::Database& db, const QString& table);

// Panel-type rows of a new installation.
struct PanelTypeSeed {
    int type;
    int zones;
    int users;
    const char* name;
    int imageSize;
};
const QList<PanelTypeSeed>& PanelTypeSeeds();

// The default files the program delivers: the templates New Customer File starts from, one for
// every model it offers. Each carries a firmware version of its model, which decides under which
// model the dialog lists it and how the screen shows it. A name beginning with "%U" is the US
// edition's file.
struct DefaultFileSeed {
    int type;
    const char* name;
    const char* version;
};
const QList<DefaultFileSeed>& DefaultFileSeeds();
// The parameter image of a delivered default file: its panel type's size, zero bytes but for
// the factory values the parameter maps fix for its model.
QByteArray DefaultFileImage(const DefaultFileSeed& seed);
// Entry passcodes of a new installation by access level 1 to 3 (level 4 is the operator code).
const QStringList& SeedEntryPasscodes();

}  // namespace pravel
