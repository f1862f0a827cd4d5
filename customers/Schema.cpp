#include "customers/Schema.h"

#include "customers/Passcodes.h"
#include "customers/TableHelpers.h"
#include "foundation/Utils.h"
#include "platform/db/RecordLocks.h"

namespace pravel {

using db::Database;
using db::DbError;
using db::DbErrorKind;

namespace {

// Creation statements of the shared tables, with the field names the program uses.
const char* const kSharedDdl[] = {
    "CREATE TABLE IF NOT EXISTS customer ("
    "id_cust INTEGER PRIMARY KEY, id_lib INTEGER, name_cust VARCHAR(40) COLLATE UNICASE, id_s_type INTEGER, "
    "hexpar BLOB, Version VARCHAR(30), phone VARCHAR(16), comment TEXT, Log BLOB, \"Default\" BOOLEAN, "
    "passcode TEXT, DialDly VARCHAR(2), User_names BLOB, DTime INTEGER, LogDT INTEGER, City VARCHAR(25), "
    "Address TEXT, EMail TEXT, DialGSM BOOLEAN)",
    "CREATE UNIQUE INDEX IF NOT EXISTS customer__UniqName ON customer (id_lib, name_cust COLLATE UNICASE)",
    // Finding a file by name across all libraries.
    "CREATE INDEX IF NOT EXISTS customer__ByName ON customer (name_cust COLLATE UNICASE)",
    "CREATE TABLE IF NOT EXISTS librarys ("
    "name_lib VARCHAR(30) COLLATE UNICASE, id_lib INTEGER PRIMARY KEY, password TEXT)",
    "CREATE UNIQUE INDEX IF NOT EXISTS librarys__UniqName ON librarys (name_lib COLLATE UNICASE)",
    "CREATE TABLE IF NOT EXISTS setup (key_name VARCHAR(20) PRIMARY KEY, value INTEGER)",
    "CREATE TABLE IF NOT EXISTS CPPar ("
    "Id_type INTEGER PRIMARY KEY, Zone_cou INTEGER, User_cou INTEGER, CP_Name VARCHAR(30))",
    "CREATE TABLE IF NOT EXISTS DefFiles ("
    "id_cust INTEGER PRIMARY KEY, name_cust VARCHAR(40), id_s_type INTEGER, HexPar BLOB, User_names BLOB, "
    "Version VARCHAR(30), Comment TEXT, DialGSM BOOLEAN)",
    "CREATE TABLE IF NOT EXISTS Log (Id_item INTEGER PRIMARY KEY, Type INTEGER, passcode TEXT)",
};

struct KeyCounter {
    const char* table;
    const char* key;
    const char* column;
};
const KeyCounter kCounters[] = {{"customer", "CUSTOMER", "id_cust"}, {"librarys", "LIBRARYS", "id_lib"}};

void seedSharedTables(Database& db, const QString& defaultOperatorCode)
{
    db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, password) VALUES ('Default Files', 1, NULL)"));
    db.Exec(QStringLiteral("INSERT INTO setup (key_name, value) VALUES ('CUSTOMER', 1), ('LIBRARYS', 2)"));
    for (const PanelTypeSeed& p : PanelTypeSeeds())
        db.Exec(QStringLiteral("INSERT INTO CPPar (Id_type, Zone_cou, User_cou, CP_Name) VALUES (?, ?, ?, ?)"),
                {p.type, p.zones, p.users, QString::fromLatin1(p.name)});
    // One default file per panel type with an image: the template New Customer File starts
    // from. Type 11 has a US variant, told apart by the "%U" in front of its name.
    for (const PanelTypeSeed& p : PanelTypeSeeds()) {
        if (p.imageSize <= 0)
            continue;
        QStringList names{QString::fromLatin1(p.name)};
        if (p.type == 11)
            names.append(QLatin1String("%U") + QString::fromLatin1(p.name));
        for (const QString& name : names)
            db.Exec(QStringLiteral("INSERT INTO DefFiles (name_cust, id_s_type, HexPar, User_names, Version, Comment, "
                                   "DialGSM) VALUES (?, ?, ?, NULL, '', '', 0)"),
                    {name, p.type, QByteArray(p.imageSize, '\0')});
    }
    const QStringList codes = SeedEntryPasscodes();
    for (int level = 1; level <= 4; ++level)
        db.Exec(QStringLiteral("INSERT INTO Log (Id_item, Type, passcode) VALUES (?, ?, ?)"),
                {level, level, HashPasscode(level == 4 ? defaultOperatorCode : codes[level - 1])});
}

}  // namespace

const QStringList& SharedTables()
{
    static const QStringList t{QStringLiteral("customer"), QStringLiteral("librarys"), QStringLiteral("setup"),
                               QStringLiteral("CPPar"),    QStringLiteral("DefFiles"), QStringLiteral("DefFilesProc"),
                               QStringLiteral("Log")};
    return t;
}

const QStringList& LocalTables()
{
    static const QStringList t{QStringLiteral("RepHV"), QStringLiteral("combo")};
    return t;
}

QString KnownTable(const QString& name)
{
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        n.chop(3);
    for (const QStringList* list : {&SharedTables(), &LocalTables()})
        for (const QString& t : *list)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return t;
    return QString();
}

const QList<PanelTypeSeed>& PanelTypeSeeds()
{
    static const QList<PanelTypeSeed> seeds = {
        {1, 4, 4, "Quimbo", 118},
        {2, 8, 16, "Tarsel 8", 500},
        {3, 16, 32, "Dravon", 500},
        {4, 6, 8, "Vesko 6", 138},
        {5, 16, 16, "Tarsel 16", 500},
        {6, 32, 32, "Ondrel", 4096},
        {7, 8, 16, "Vesko 8", 189},
        {8, 16, 32, "Vesko XL 16", 158},
        {9, 32, 32, "Vesko XL 32", 158},
        {10, 64, 64, "Ondrel Pelmar", 4096},
        {11, 64, 64, "Ondrel Pelmar Broadband", 4096},
        {12, 12, 16, "Tarsel 12", 500},
        {13, 0, 0, "Ondrel Relay", 0},
        {14, 32, 32, "Tarsel XL", 742},
        {15, 64, 64, "Sleddon", 4096},
    };
    return seeds;
}

const QStringList& SeedEntryPasscodes()
{
    static const QStringList codes{QStringLiteral("111111"), QStringLiteral("222222"), QStringLiteral("333333")};
    return codes;
}

void CreateOrUpgradeSharedSchema(Database& db, const QString& defaultOperatorCode)
{
    const int version = db.UserVersion();
    if (version >= kSchemaVersion && db.TableExists(QStringLiteral("customer")))
        return;
    db::Transaction t(db);
    const bool fresh = !db.TableExists(QStringLiteral("customer"));
    for (const char* ddl : kSharedDdl) {
        // An older customer table keeps its shape here; the upgrade of the customer table adds
        // the later columns.
        db.Exec(QString::fromLatin1(ddl));
    }
    if (fresh) {
        seedSharedTables(db, defaultOperatorCode);
    } else {
        // Counters and the default library that an older database may lack.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM librarys WHERE id_lib = 1")).isValid())
            db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, password) VALUES ('Default Files', 1, NULL)"));
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM CPPar")).isValid())
            for (const PanelTypeSeed& p : PanelTypeSeeds())
                db.Exec(QStringLiteral("INSERT INTO CPPar (Id_type, Zone_cou, User_cou, CP_Name) VALUES (?, ?, ?, ?)"),
                        {p.type, p.zones, p.users, QString::fromLatin1(p.name)});
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM Log")).isValid()) {
            const QStringList codes = SeedEntryPasscodes();
            for (int level = 1; level <= 4; ++level)
                db.Exec(QStringLiteral("INSERT INTO Log (Id_item, Type, passcode) VALUES (?, ?, ?)"),
                        {level, level, HashPasscode(level == 4 ? defaultOperatorCode : codes[level - 1])});
        }
        HashClearPasscodes(db);
    }
    db.SetUserVersion(kSchemaVersion);
    t.Commit();
}

void CreateLocalSchema(Database& db)
{
    if (!db.TableExists(QStringLiteral("RepHV")))
        CreateReportTable(db);
}

void CreateReportTable(Database& db)
{
    db::Transaction t(db);
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS RepHV"));
    db.Exec(QStringLiteral("CREATE TABLE RepHV (Address INTEGER, Value VARCHAR(3), Value2 VARCHAR(3))"));
    t.Commit();
}

const QStringList& LaterCustomerColumns()
{
    static const QStringList defs{QStringLiteral("DTime INTEGER"),     QStringLiteral("LogDT INTEGER"),
                                  QStringLiteral("City CHAR(25)"),     QStringLiteral("Address BLOB(1,1)"),
                                  QStringLiteral("EMail BLOB(1,1)"),   QStringLiteral("DialGSM BOOLEAN")};
    return defs;
}

namespace {

// The file lists read their columns from this index alone: a customer record holds its image,
// names and log before the columns the lists show, and reaching those through the record means
// reading the image's overflow pages of every file. Files of one library lie together in key
// order, as the lists ask for them.
const char* const kListIndexColumns[] = {"id_lib", "id_cust", "name_cust", "id_s_type", "Default",
                                         "DTime",  "Version", "phone",     "City",      "Address"};

void ensureListIndex(Database& db)
{
    const QStringList existing = db.ColumnNames(QStringLiteral("customer"));
    QStringList columns;
    for (const char* c : kListIndexColumns) {
        if (!existing.contains(QLatin1String(c), Qt::CaseInsensitive))
            return;  // an older table gets it once its later columns are added
        columns.append(Database::Identifier(QLatin1String(c)));
    }
    db.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS customer__List ON customer (%1)").arg(columns.join(QStringLiteral(", "))));
}

}  // namespace

QStringList AddMissingCustomerColumns(Database& db, const QDateTime& now)
{
    const QStringList existing = db.ColumnNames(QStringLiteral("customer"));
    QStringList added;
    db::Transaction t(db);
    for (const QString& def : LaterCustomerColumns()) {
        const QString column = def.section(QLatin1Char(' '), 0, 0);
        if (existing.contains(column, Qt::CaseInsensitive))
            continue;
        AlterTableColumns(db, QStringLiteral("customer.db"), QString(), def);
        if (column == QLatin1String("DTime") || column == QLatin1String("LogDT"))
            UpdateTableRows(db, QStringLiteral("customer.db"), {{column, DosDateTime(now)}});
        else if (column == QLatin1String("DialGSM"))
            UpdateTableRows(db, QStringLiteral("customer.db"), {{column, false}});
        added.append(column);
    }
    ensureListIndex(db);
    t.Commit();
    return added;
}

int TakeNextKey(Database& db, const QString& table)
{
    const QString name = KnownTable(table);
    const KeyCounter* counter = nullptr;
    for (const KeyCounter& c : kCounters)
        if (name == QLatin1String(c.table))
            counter = &c;
    if (!counter)
        throw DbError(DbErrorKind::Unknown, QStringLiteral("Table '%1' has no key counter.").arg(table));
    const QString key = QLatin1String(counter->key);
    db::Transaction t(db);
    const QVariant stored = db.Scalar(QStringLiteral("SELECT value FROM setup WHERE key_name = ?"), {key});
    const qint64 largest =
        db.Scalar(QStringLiteral("SELECT MAX(%1) FROM %2")
                      .arg(Database::Identifier(QLatin1String(counter->column)), Database::Identifier(name)))
            .toLongLong();
    qint64 next = largest + 1;
    if (stored.isValid() && !stored.isNull())
        next = qMax(next, stored.toLongLong());
    db.Exec(QStringLiteral("INSERT INTO setup (key_name, value) VALUES (?, ?) "
                           "ON CONFLICT (key_name) DO UPDATE SET value = excluded.value"),
            {key, next + 1});
    t.Commit();
    return int(next);
}

}  // namespace pravel
