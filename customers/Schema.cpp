#include "customers/Schema.h"

#include "customers/Backup.h"
#include "customers/Passcodes.h"
#include "customers/TableHelpers.h"
#include "foundation/Utils.h"
#include "params/ImageLayout.h"
#include "params/Versions.h"
#include "platform/db/RecordLocks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pravel {

using db::Database;
using db::DbError;
using db::DbErrorKind;
using db::CaseBlindKey;

namespace {

const QString kDefaultFilesColumns =
    QStringLiteral("id_cust INTEGER PRIMARY KEY, name_cust VARCHAR(40), id_s_type INTEGER, HexPar BLOB, "
                   "User_names BLOB, Version VARCHAR(30), Comment TEXT, DialGSM BOOLEAN");

// Creation statements of the shared tables, with the field names the program uses. The default
// files are no part of them: only a new installation's seed delivers them (DefFiles), and an
// upgrade must never create that table empty, since installing it replaces the default files.
const char* const kSharedDdl[] = {
    "CREATE TABLE IF NOT EXISTS customer ("
    "id_cust INTEGER PRIMARY KEY, id_lib INTEGER, name_cust VARCHAR(40), id_s_type INTEGER, "
    "hexpar BLOB, Version VARCHAR(30), phone VARCHAR(16), comment TEXT, Log BLOB, \"Default\" BOOLEAN, "
    "passcode TEXT, DialDly VARCHAR(2), User_names BLOB, DTime INTEGER, LogDT INTEGER, City VARCHAR(25), "
    "Address TEXT, EMail TEXT, DialGSM BOOLEAN, name_cust_key TEXT, "
    "CHECK (name_cust IS NULL OR name_cust_key IS NOT NULL))",
    "CREATE TABLE IF NOT EXISTS librarys ("
    "name_lib VARCHAR(30), id_lib INTEGER PRIMARY KEY, password TEXT, name_lib_key TEXT, "
    "CHECK (name_lib IS NULL OR name_lib_key IS NOT NULL))",
    "CREATE TABLE IF NOT EXISTS setup (key_name VARCHAR(20) PRIMARY KEY, value INTEGER)",
    "CREATE TABLE IF NOT EXISTS CPPar (Id_type INTEGER PRIMARY KEY, Zone_cou INTEGER, User_cou INTEGER, CP_Name VARCHAR(30))",
    "CREATE TABLE IF NOT EXISTS Log (Id_item INTEGER PRIMARY KEY, Type INTEGER, passcode TEXT)",
};

// The names that are unique regardless of letter case: the column, and the column they are
// unique together with (none: unique in the whole table).
struct KeyedName {
    const char* table;
    const char* column;
    const char* within;
};
const KeyedName kKeyedNames[] = {{"customer", "name_cust", "id_lib"}, {"librarys", "name_lib", nullptr}};

QString keyColumn(const KeyedName& k)
{
    return QLatin1String(k.column) + QLatin1String(db::kCaseBlindKeySuffix);
}

void createNameIndexes(Database& db, const KeyedName& k)
{
    const QString table = QLatin1String(k.table);
    const QString key = Database::Identifier(keyColumn(k));
    const QString unique = k.within ? Database::Identifier(QLatin1String(k.within)) + QStringLiteral(", ") + key : key;
    db.Exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(Database::Identifier(table + QStringLiteral("__UniqName")), Database::Identifier(table), unique));
    // Finding a file by name across all libraries.
    if (k.within)
        db.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                    .arg(Database::Identifier(table + QStringLiteral("__ByName")), Database::Identifier(table), key));
}

void ensureListIndex(Database& db);

// Gives an older table its key column and takes the program's collation out of its definition
// and its indexes. Neither the collation nor the check of the key can be changed in place, so
// the table is built again with the same columns and rows (and row ids, which the record locks
// name).
void giveNamesTheirKeys(Database& db, const KeyedName& k)
{
    const QString table = QLatin1String(k.table);
    const QString key = keyColumn(k);
    if (!db.TableExists(table))
        return;
    const bool hasKey = db.ColumnNames(table).contains(key, Qt::CaseInsensitive);
    const bool usesCollation =
        db.Scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE AND sql LIKE '%UNICASE%'"),
                  {table})
            .isValid();
    if (hasKey && !usesCollation) {
        createNameIndexes(db, k);
        return;
    }
    // The keys first, in the table as it is; two names that only the letter case told apart (a
    // database older than the unique index) stop the upgrade with both names.
    const QString column = Database::Identifier(QLatin1String(k.column));
    if (!hasKey)
        db.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(Database::Identifier(table), Database::Identifier(key)));
    const QString within = k.within ? Database::Identifier(QLatin1String(k.within)) : QStringLiteral("0");
    QSqlQuery rows = db.Exec(QStringLiteral("SELECT rowid, %1, %2 FROM %3 WHERE %1 IS NOT NULL")
                                 .arg(column, within, Database::Identifier(table)));
    QHash<QPair<qint64, QString>, QString> seen;
    QList<QPair<qint64, QString>> keys;
    while (rows.next()) {
        const QString name = rows.value(1).toString();
        const QPair<qint64, QString> unique{rows.value(2).toLongLong(), CaseBlindKey(name)};
        const auto other = seen.constFind(unique);
        if (other != seen.cend())
            throw DbError(DbErrorKind::UniqueViolation,
                          QStringLiteral("The database cannot be upgraded: the names '%1' and '%2' (table %3) differ "
                                         "only in letter case. Rename one of them and start again.")
                              .arg(other.value(), name, table),
                          QStringLiteral("UniqName"));
        seen.insert(unique, name);
        keys.append({rows.value(0).toLongLong(), unique.second});
    }
    for (const auto& [rowId, folded] : keys)
        db.Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(Database::Identifier(table), Database::Identifier(key)),
                {folded, rowId});
    // The same columns (the key last, with the check that it is there) without the collation,
    // and the rows with their ids.
    QStringList definitions;
    QStringList columns;
    QSqlQuery info =
        db.Exec(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"), {table});
    while (info.next()) {
        const QString name = info.value(0).toString();
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            continue;
        QString definition = Database::Identifier(name);
        // The declared type is that of our own statements ("VARCHAR(40)", "INTEGER"); the
        // collation is no part of it. Our tables declare no defaults.
        const QString type = info.value(1).toString();
        static const QRegularExpression plainType(QStringLiteral("^[A-Za-z ]*(\\(\\s*\\d+(\\s*,\\s*\\d+)?\\s*\\))?$"));
        if (!plainType.match(type).hasMatch())
            throw DbError(DbErrorKind::Unknown, QStringLiteral("The column %1.%2 has an unknown type.").arg(table, name));
        if (!type.isEmpty())
            definition += QLatin1Char(' ') + type;
        if (info.value(3).toInt() == 1)
            definition += QStringLiteral(" PRIMARY KEY");
        if (info.value(2).toInt() != 0)
            definition += QStringLiteral(" NOT NULL");
        columns.append(Database::Identifier(name));
        definitions.append(definition);
    }
    columns.append(Database::Identifier(key));
    definitions.append(Database::Identifier(key) + QStringLiteral(" TEXT"));
    definitions.append(QStringLiteral("CHECK (%1 IS NULL OR %2 IS NOT NULL)").arg(column, Database::Identifier(key)));
    const QString rebuilt = Database::Identifier(table + QStringLiteral("_rebuilt"));
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(rebuilt));
    db.Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(rebuilt, definitions.join(QStringLiteral(", "))));
    db.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                .arg(rebuilt, columns.join(QStringLiteral(", ")), Database::Identifier(table)));
    db.Exec(QStringLiteral("DROP TABLE %1").arg(Database::Identifier(table)));
    db.Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, Database::Identifier(table)));
    createNameIndexes(db, k);
    if (table == QLatin1String("customer"))
        ensureListIndex(db);
}

struct KeyCounter {
    const char* table;
    const char* key;
    const char* column;
};
const KeyCounter kCounters[] = {{"customer", "CUSTOMER", "id_cust"}, {"librarys", "LIBRARYS", "id_lib"}};

void seedPanelTypes(Database& db)
{
    for (const PanelTypeSeed& p : PanelTypeSeeds())
        db.Exec(QStringLiteral("INSERT INTO CPPar (Id_type, Zone_cou, User_cou, CP_Name) VALUES (?, ?, ?, ?)"),
                {p.type, p.zones, p.users, QString::fromLatin1(p.name)});
}

void seedEntryPasscodes(Database& db, const QString& defaultOperatorCode)
{
    const QStringList codes = SeedEntryPasscodes();
    for (int level = 1; level <= 4; ++level)
        db.Exec(QStringLiteral("INSERT INTO Log (Id_item, Type, passcode) VALUES (?, ?, ?)"),
                {level, level, HashPasscode(level == 4 ? defaultOperatorCode : codes[level - 1])});
}

void addDefaultLibrary(Database& db)
{
    const QString name = QStringLiteral("Default Files");
    db.Exec(QStringLiteral("INSERT INTO librarys (name_lib, id_lib, password, name_lib_key) VALUES (?, 1, NULL, ?)"),
            {name, CaseBlindKey(name)});
}

void insertDefaultFile(Database& db, const DefaultFileSeed& seed)
{
    const QByteArray image = DefaultFileImage(seed);
    db.Exec(QStringLiteral("INSERT INTO DefFiles (name_cust, id_s_type, HexPar, User_names, Version, Comment, DialGSM) "
                           "VALUES (?, ?, ?, NULL, ?, '', 0)"),
            {QString::fromLatin1(seed.name), seed.type, image.isEmpty() ? QVariant() : QVariant(image),
             QString::fromLatin1(seed.version)});
}

// A default file that an earlier version delivered without contents: no image bytes but zeros,
// and no version.
bool blankTemplate(const QVariant& image, const QVariant& version)
{
    const QByteArray bytes = image.toByteArray();
    return version.toString().trimmed().isEmpty() && std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0; });
}

// Brings the delivered default files up to this version as a new delivery (DefFiles), which the
// next opening of the tables installs in one step. The kept source stays the base: its rows stay
// as they are, except blank templates of an earlier version, which get this version's contents;
// templates it lacks are added. A database whose source was lost keeps the default files it has;
// one without any gets this version's. Nothing is delivered when nothing would change.
void deliverDefaultFiles(Database& db)
{
    if (db.TableExists(QStringLiteral("DefFiles")))
        return;  // a delivery waits to be installed
    const bool haveSource = db.TableExists(QStringLiteral("DefFilesProc")) &&
                            db.Scalar(QStringLiteral("SELECT 1 FROM DefFilesProc")).isValid();
    if (!haveSource && db.Scalar(QStringLiteral("SELECT 1 FROM customer WHERE id_lib = 1 AND \"Default\" = 1")).isValid())
        return;
    QHash<QString, QPair<qint64, bool>> kept;  // folded name -> row, blank
    if (haveSource) {
        QSqlQuery q = db.Exec(QStringLiteral("SELECT rowid, name_cust, HexPar, Version FROM DefFilesProc"));
        while (q.next())
            kept.insert(CaseBlindKey(q.value(1).toString()), {q.value(0).toLongLong(), blankTemplate(q.value(2), q.value(3))});
    }
    QList<DefaultFileSeed> added;
    QList<QPair<qint64, DefaultFileSeed>> refilled;
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        const auto row = kept.constFind(CaseBlindKey(QString::fromLatin1(seed.name)));
        if (row == kept.cend())
            added.append(seed);
        else if (row.value().second)
            refilled.append({row.value().first, seed});
    }
    if (added.isEmpty() && refilled.isEmpty())
        return;
    db.Exec(QStringLiteral("CREATE TABLE DefFiles (%1)").arg(kDefaultFilesColumns));
    if (haveSource)
        db.Exec(QStringLiteral("INSERT INTO DefFiles (id_cust, name_cust, id_s_type, HexPar, User_names, Version, Comment, "
                               "DialGSM) SELECT rowid, name_cust, id_s_type, HexPar, User_names, Version, Comment, DialGSM "
                               "FROM DefFilesProc ORDER BY rowid"));
    for (const auto& [rowId, seed] : refilled) {
        const QByteArray image = DefaultFileImage(seed);
        db.Exec(QStringLiteral("UPDATE DefFiles SET id_s_type = ?, HexPar = ?, Version = ? WHERE id_cust = ?"),
                {seed.type, image.isEmpty() ? QVariant() : QVariant(image), QString::fromLatin1(seed.version), rowId});
    }
    for (const DefaultFileSeed& seed : added)
        insertDefaultFile(db, seed);
}

void seedSharedTables(Database& db, const QString& defaultOperatorCode)
{
    addDefaultLibrary(db);
    db.Exec(QStringLiteral("INSERT INTO setup (key_name, value) VALUES ('CUSTOMER', 1), ('LIBRARYS', 2)"));
    seedPanelTypes(db);
    db.Exec(QStringLiteral("CREATE TABLE DefFiles (%1)").arg(kDefaultFilesColumns));
    for (const DefaultFileSeed& seed : DefaultFileSeeds())
        insertDefaultFile(db, seed);
    seedEntryPasscodes(db, defaultOperatorCode);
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

const QList<DefaultFileSeed>& DefaultFileSeeds()
{
    // Each version is written as the identification of a panel of its type writes it. The
    // models of the newest wireless types are told apart by the firmware line: 1.x Pelmar, 2.x
    // Pelmar Hybrid, 3.x Halvex, 5.x Brimlo; Sleddon below 4.10, Marvix from 4.10 on.
    static const QList<DefaultFileSeed> seeds = {
        {1, "Quimbo", "S125"},
        {2, "Tarsel 8", "H60 S205"},
        {3, "Dravon", "H90 S203"},
        {4, "Vesko 6", "S207"},
        {5, "Tarsel 16", "FD020500"},
        {6, "Ondrel", "S2.13"},
        {7, "Vesko 8", "S207"},
        {8, "Vesko XL 16", "VZ040000"},
        {9, "Vesko XL 32", "VJ040000"},
        {10, "Ondrel Pelmar", "S1.05.12"},
        {10, "Ondrel Pelmar Hybrid", "S2.13.05"},
        {10, "Halvex", "S3.01.07"},
        {10, "Brimlo", "S5.01.00"},
        {11, "Ondrel Pelmar Broadband", "S4.0.06"},
        {11, "%UOndrel Pelmar Broadband", "S4.0.06"},
        {12, "Tarsel 12", "ZZ020501"},
        {13, "Ondrel Relay", "OC R1"},
        {14, "Tarsel XL", "FH020501"},
        {15, "Sleddon", "S4.01.33"},
        {15, "Marvix", "S4.10.08"},
    };
    return seeds;
}

namespace {

// A new file of the older wireless family as the panel leaves the factory: blank texts, the
// master and installer codes set, and every timer at a value its editor accepts, also under the
// CP01 limits that type-11 firmware with feature 27 applies (siren delay 15 to 45, entry time
// from 30, exit time from 45).
void olderWirelessDefaults(QByteArray& image, int type, const QString& version)
{
    const bool broadband = type == 11;
    // The texts follow the device tables, so they lie where the firmware's layout puts them.
    const int later = broadband ? 5 : VersionFeature(version, 18, 6) ? 0 : -1;
    const int shift = broadband ? 6 : 0;  // the type-11 header is longer
    const auto fill = [&image](int from, int to, char value) {
        image.replace(from, to - from + 1, QByteArray(to - from + 1, value));
    };
    // Report, callback and service telephone numbers.
    fill(112 + shift, 191 + shift, ' ');
    int banner = 1312, texts = 1344, codes = 3104;
    if (later >= 0) {
        banner = 1552 + later;
        texts = 1616 + later;
        codes = 3616 + later;
    } else if (VersionFeature(version, 15, 6)) {
        banner = 1376;
        texts = 1408;
        codes = 3232;
    }
    fill(banner, banner + 15, ' ');
    // Zone descriptors, SMS centre, keyfob, smart-key, keypad, repeater and home-automation
    // descriptors, user names: one run of texts up to the user codes.
    fill(texts, codes - 1, ' ');
    // Master code 1234 and installer code 5678 (two BCD bytes, low digits first).
    image[codes] = char(0x34);
    image[codes + 1] = char(0x12);
    image[codes + 62] = char(0x78);
    image[codes + 63] = char(0x56);
    // Exit and entry times of the three arming modes, siren delay, supervision hours.
    const int header = broadband ? 5 : 0;
    fill(76 + header, 78 + header, char(45));
    fill(79 + header, 81 + header, char(30));
    image[71 + (broadband ? 3 : 0)] = char(15);
    image[73 + (broadband ? 3 : 0)] = char(0x12);
    // Three call attempts on each report line.
    image[83 + header] = char(0x33);
    image[84 + header] = char(0x30);
    // Fire supervision hours (type 11), two BCD digits.
    image[3924] = char(0x12);
}

// A new file of the newest wireless families in the layout of its firmware line: blank texts, the
// master and installer codes set, every timer at a value its editor accepts (also under the CP01
// limits of firmware with feature 34), and the zone sensors and cameras of the feature-63 line on
// settings their lists name. The base layout keeps the settings from byte 160 and 16-byte device
// records; type 15 and the GPRS lines of type 10 keep the user names in front and the settings from
// byte 670.
void newestWirelessDefaults(QByteArray& image, int type, const QString& version)
{
    const bool gprs = type == 15 || VersionFeature(version, 35, 10) || VersionFeature(version, 63, 10);
    const bool zyb = type == 10 && VersionFeature(version, 63, 10);
    const auto fill = [&image](int from, int to, char value) {
        image.replace(from, to - from + 1, QByteArray(to - from + 1, value));
    };
    // Master code 1234 and installer code 5678 (two BCD bytes, low digits first), in every layout.
    image[4] = char(0x34);
    image[5] = char(0x12);
    image[66] = char(0x78);
    image[67] = char(0x56);
    if (!gprs) {
        // Report, voice-dial, callback, service and SMS-centre telephone numbers.
        fill(288, 351, ' ');
        fill(384, 431, ' ');
        // Banner, zone, keyfob, smart-key, keypad and repeater descriptors; home-automation
        // descriptors and user names.
        fill(1856, 3087, ' ');
        fill(3152, 3919, ' ');
        fill(174, 176, char(45));  // exit times
        fill(177, 179, char(30));  // entry times
        image[168] = char(15);     // siren delay
        image[170] = char(0x12);   // supervision hours (BCD)
        image[188] = char(0x12);   // fire supervision hours (BCD)
        // Three call attempts on each report line.
        image[272] = char(0x33);
        image[273] = char(0x30);
        return;
    }
    fill(80, 591, ' ');                        // user names
    fill(1264, zyb ? 1519 : 1535, ' ');        // home-automation descriptors, banner
    fill(zyb ? 1520 : 1536, 2783, ' ');        // zone, keyfob, smart-key, keypad, repeater, expander descriptors
    fill(3136, 3279, ' ');                     // report, voice-dial, callback, SMS-centre and incoming numbers
    fill(3312, 3327, ' ');                     // service telephone
    fill(3344, 3391, ' ');                     // SIM credit message and telephones
    fill(3472, 3567, ' ');                     // speed-dial numbers, SMS SIA header
    fill(3600, 3727, ' ');                     // siren descriptors, partitions, output descriptors
    fill(1008, 1039, ' ');                     // proxy host
    fill(3732, 3843, ' ');                     // proxy address, server and GPRS texts
    fill(3846, 3893, ' ');                     // LAN addresses
    if (zyb)
        fill(3424, 3439, ' ');  // banner
    fill(689, 691, char(45));  // exit times
    fill(692, 694, char(30));  // entry times
    image[698] = char(15);     // siren delay
    image[700] = char(0x12);   // supervision hours (BCD)
    image[702] = char(0x12);   // fire supervision hours (BCD)
    // Three call attempts on each of the six report lines (high nibble beside the protocol).
    for (int line = 0; line < 6; ++line)
        image[768 + 2 * line] = char(0x30);
    // No zone shown on the display as a temperature sensor.
    image[1134] = char(32);
    if (zyb) {
        // Each zone's sensor: one pulse, pulse count 1, alarm delay 1, camera 1.
        for (int zone = 0; zone < 32; ++zone) {
            image[864 + 2 * zone] = char(0x0A);
            image[865 + 2 * zone] = char(0x21);
        }
        // One snapshot per camera.
        for (int camera = 0; camera < 8; ++camera)
            image[3441 + 4 * camera] = char(0x01);
    }
}

}  // namespace

QByteArray DefaultFileImage(const DefaultFileSeed& seed)
{
    const QString version = QString::fromLatin1(seed.version);
    QByteArray image(CPBlockSize(seed.type, seed.type == 1 ? QuimboVersionLevel(version) : 0), '\0');
    // The control-panel type of the newest wireless map (FaCPType, bit 7: "Pelmar=0",
    // "Pelmar Hybrid=1"); versions with feature 38 keep it one byte lower.
    if (seed.type == 10 && VersionFeature(version, 29, 10)) {
        const int at = VersionFeature(version, 38, 10) ? 4063 : 4064;
        if (at < image.size())
            image[at] = char(quint8(image[at]) | 0x80);
    }
    // Entry delay, exit delay and bell cutoff of the Quimbo and Vesko families allow no zero;
    // they start at the lowest value their editors accept. Type 7 keeps them one byte higher.
    int timers = -1;
    switch (seed.type) {
    case 1: timers = 7; break;
    case 4: case 8: case 9: timers = 11; break;
    case 7: timers = 12; break;
    default: break;
    }
    if (timers >= 0 && timers + 3 <= image.size())
        image.replace(timers, 3, QByteArray(3, '\x01'));
    if ((seed.type == 6 || seed.type == 11) && image.size() >= 4096)
        olderWirelessDefaults(image, seed.type, version);
    if ((seed.type == 10 || seed.type == 15) && image.size() >= 4096)
        newestWirelessDefaults(image, seed.type, version);
    return image;
}

const QStringList& SeedEntryPasscodes()
{
    static const QStringList codes{QStringLiteral("111111"), QStringLiteral("222222"), QStringLiteral("333333")};
    return codes;
}

void CreateOrUpgradeSharedSchema(Database& db, const QString& defaultOperatorCode)
{
    if (db.UserVersion() >= kSchemaVersion && db.TableExists(QStringLiteral("customer")))
        return;
    db::Transaction t(db);
    // Another workstation may have created or upgraded the tables while this one waited for
    // the write lock; what it did is not done twice.
    const int version = db.UserVersion();
    const bool fresh = !db.TableExists(QStringLiteral("customer"));
    if (!fresh && version >= kSchemaVersion) {
        t.Commit();
        return;
    }
    for (const char* ddl : kSharedDdl) {
        // An older customer table keeps its shape here; the upgrade of the customer table adds
        // the later columns.
        db.Exec(QString::fromLatin1(ddl));
    }
    for (const KeyedName& k : kKeyedNames)
        giveNamesTheirKeys(db, k);
    if (fresh) {
        seedSharedTables(db, defaultOperatorCode);
    } else {
        // Counters and the default library that an older database may lack.
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM librarys WHERE id_lib = 1")).isValid())
            addDefaultLibrary(db);
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM CPPar")).isValid())
            seedPanelTypes(db);
        if (!db.Scalar(QStringLiteral("SELECT 1 FROM Log")).isValid())
            seedEntryPasscodes(db, defaultOperatorCode);
        HashClearPasscodes(db);
        if (version < 2)
            deliverDefaultFiles(db);
    }
    db.SetUserVersion(kSchemaVersion);
    t.Commit();
}

void CreateSharedDatabaseFile(const QString& path, const QString& defaultOperatorCode)
{
    const QString part = QStringLiteral("%1.new-%2-%3")
                             .arg(path)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const auto removePart = [&part] {
        for (const char* suffix : {"", "-journal"})
            QFile::remove(part + QLatin1String(suffix));
    };
    try {
        Database fresh;
        // A rollback journal: once closed, the new database is this one file.
        fresh.Open(part, {.sharedFolder = true});
        CreateOrUpgradeSharedSchema(fresh, defaultOperatorCode);
        fresh.Close();
    } catch (const DbError& e) {
        removePart();
        // The user knows the database by its own name.
        throw DbError(e.Kind(), QString(e.Message()).replace(QDir::cleanPath(part), QDir::cleanPath(path)), e.Index());
    }
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(path);
    // A link never replaces a file: the workstation that comes first keeps its database.
    bool placed = ::link(from.constData(), to.constData()) == 0;
    int err = placed ? 0 : errno;
    if (!placed && err != EEXIST && !QFileInfo::exists(path)) {
        // A file system without hard links: a rename, which would replace a file that appeared
        // since the look just now.
        placed = ::rename(from.constData(), to.constData()) == 0;
        err = placed ? 0 : errno;
    }
    removePart();
    if (!placed && !QFileInfo::exists(path))
        throw DbError(DbErrorKind::IoError, QStringLiteral("The database '%1' cannot be created: %2")
                                                .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    SyncFolder(QFileInfo(path).absolutePath());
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
