/*
 * Exercises the customer database's table helpers against a real SQLite file: key counters, unique
 * names, passcodes, column and row changes, and restructuring. Each test starts from a freshly
 * created schema and puts in its own rows, mostly by direct SQL so that it can set up states the
 * helpers must cope with. It then calls a helper and reads the tables back to see what was really
 * stored. Steps within a test build on each other, so their order matters. The restructuring test
 * compares two full text dumps of a table taken before and after the call.
 */
#include "CustomersFixture.h"

#include "customers/Passcodes.h"
#include "customers/Schema.h"
#include "customers/TableHelpers.h"
#include "platform/db/DataSet.h"

using namespace pravel;
using namespace pravel::test;

namespace {

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Open(dir.filePath("t.sqlite"));
        CreateOrUpgradeSharedSchema(db, "847159");
    }
    // Members are destroyed in reverse order, so db goes before dir and the directory is not
    // removed while the database object still exists. Keep this order.
    QTemporaryDir dir;
    db::Database db;
};

TEST_F(TablesTest, KeyCountersHandOutTheNextKeyAndNeverOneInUse)
{
    // The counter holds the next key to hand out: 41 is returned and 42 is stored. The lower-case
    // table name still finds the upper-case counter row.
    db.Exec("UPDATE setup SET value = 41 WHERE key_name = 'CUSTOMER'");
    EXPECT_EQ(TakeNextKey(db, "customer"), 41);
    EXPECT_EQ(db.Scalar("SELECT value FROM setup WHERE key_name = 'CUSTOMER'").toInt(), 42);
    // A counter behind the stored keys, or none at all, starts after the largest key.
    db.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, name_cust_key) VALUES (90, 1, 'a', 'a')");
    // The counter stands at 42 but key 90 is stored, so the result is 90 + 1 = 91. The ".DB"
    // ending and the case of the name make no difference.
    EXPECT_EQ(TakeNextKey(db, "CUSTOMER.DB"), 91);
    // With no counters left, customer yields 91 again, because no row was stored under the 91
    // handed out before.
    db.Exec("DELETE FROM setup");
    EXPECT_EQ(TakeNextKey(db, "customer"), 91);
    EXPECT_EQ(TakeNextKey(db, "librarys"), 2);
    // No library is stored between the two calls, so 3 can only come from the counter that the
    // first call left behind.
    EXPECT_EQ(TakeNextKey(db, "librarys"), 3);
    EXPECT_THROW(TakeNextKey(db, "setup"), db::DbError);
}

TEST_F(TablesTest, FileNamesAreUniquePerLibraryWithoutRegardToCaseInAnyAlphabet)
{
    // Rows as the program stores them: through data sets, which keep the names' keys.
    const auto add = [this](const char* table, const char* nameField, int lib, const QString& name) {
        db::DataSet ds(db);
        ds.SetTableName(QLatin1String(table));
        ds.Open();
        return StoreNamed(ds, nameField, lib, name);
    };
    ASSERT_EQ(add("librarys", "name_lib", 2, "Ärzte"), "stored");
    ASSERT_EQ(add("librarys", "name_lib", 3, "Other"), "stored");
    ASSERT_EQ(add("customer", "name_cust", 2, "Σπίτι"), "stored");
    // SQLite's own case folding covers ASCII only, so these Greek names would pass as different
    // without the stored key. The same name is refused within library 2 but accepted in library 3.
    struct Case {
        int lib;
        const char* name;
        bool unique;
    } cases[] = {{2, "ΣΠΊΤΙ", false}, {2, "σπίτι", false}, {3, "ΣΠΊΤΙ", true}, {2, "Σπίτια", true}};
    for (const Case& c : cases)
        EXPECT_EQ(add("customer", "name_cust", c.lib, c.name), c.unique ? "stored" : "UniqName") << c.name;
    // Library names are unique across the whole table: id 4 is new, yet the name clashes with that
    // of library 2.
    EXPECT_EQ(add("librarys", "name_lib", 4, "ärzte"), "UniqName");
    // A row written without its key is refused rather than left outside the unique index.
    EXPECT_THROW(db.Exec("INSERT INTO customer (id_cust, id_lib, name_cust) VALUES (50, 2, 'Bare')"), db::DbError);
}

TEST_F(TablesTest, PasscodesCompareWithoutCaseAndAClearOneIsHashedAtItsFirstUse)
{
    // Written by plain SQL so that the passcode lies in the table unhashed. NULL stands for a
    // library without a passcode.
    db.Exec("INSERT INTO librarys (name_lib, id_lib, password, name_lib_key) VALUES ('Smith', 2, 'AbC123', 'smith'), "
            "('Open', 3, NULL, 'open')");
    EXPECT_FALSE(CheckLibraryPasscode(db, 2, "abc124"));
    // A failed check must leave the clear value as it was; only the matching check that follows
    // replaces it with a hash.
    EXPECT_EQ(db.Scalar("SELECT password FROM librarys WHERE id_lib = 2").toString(), "AbC123");
    EXPECT_TRUE(CheckLibraryPasscode(db, 2, "ABC123"));
    const QString hashed = db.Scalar("SELECT password FROM librarys WHERE id_lib = 2").toString();
    EXPECT_TRUE(IsPasscodeHash(hashed));
    // This check runs against the hash, so case must be evened out before hashing and not just
    // when clear values are compared.
    EXPECT_TRUE(CheckLibraryPasscode(db, 2, "abc123"));
    EXPECT_FALSE(CheckLibraryPasscode(db, 2, "abc12"));
    EXPECT_FALSE(LibraryHasPasscode(db, 3));
    EXPECT_TRUE(CheckLibraryPasscode(db, 3, ""));
    // An unknown library is refused even with an empty passcode, unlike library 3, which exists
    // and has none.
    EXPECT_FALSE(CheckLibraryPasscode(db, 99, ""));
    SetLibraryPasscode(db, 3, "Zz9zz9");
    EXPECT_TRUE(CheckLibraryPasscode(db, 3, "zZ9ZZ9"));
    // The same passcode twice gives two different stored values (salted).
    EXPECT_NE(HashPasscode("abc123"), HashPasscode("abc123"));

    // Relies on schema creation having put an entry with Id_item 2 into Log; otherwise the update
    // would touch nothing and the lookup would fail.
    db.Exec("UPDATE Log SET passcode = 'Tech22' WHERE Id_item = 2");
    int item = 0;
    EXPECT_EQ(FindEntryPasscode(db, "TECH22", &item), 2);
    EXPECT_EQ(item, 2);
    EXPECT_TRUE(IsPasscodeHash(db.Scalar("SELECT passcode FROM Log WHERE Id_item = 2").toString()));
    SetEntryPasscode(db, 4, "op4444");
    EXPECT_EQ(FindEntryPasscode(db, "OP4444"), 4);
    // 0 means that no entry matches.
    EXPECT_EQ(FindEntryPasscode(db, "847159"), 0);
}

TEST_F(TablesTest, TableHelpersChangeOnlyKnownTablesWithPlainNames)
{
    AlterTableColumns(db, "customer.db", "City", "Region CHAR(12)");
    QStringList columns = db.ColumnNames("customer");
    EXPECT_FALSE(columns.contains("City"));
    EXPECT_TRUE(columns.contains("Region"));
    // Empty arguments mean nothing to drop and nothing to add, so the columns stay as they were.
    AlterTableColumns(db, "customer.db", "", "");
    EXPECT_EQ(db.ColumnNames("customer"), columns);
    // A failing half leaves the other undone.
    EXPECT_THROW(AlterTableColumns(db, "customer", "Region", "Bad TYPE(2)"), db::DbError);
    EXPECT_TRUE(db.ColumnNames("customer").contains("Region"));

    db.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, \"Default\", name_cust_key) VALUES (1, 1, 'a', 1, 'a'), "
            "(2, 2, 'b', 0, 'b')");
    // The second argument holds the values to set, the third the conditions a row must meet. Only
    // row 1 has Default set, so the count below must be 1, not 2.
    UpdateTableRows(db, "customer", {{"DialGSM", false}, {"phone", "555"}}, {{"Default", true}});
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM customer WHERE phone = '555' AND DialGSM = 0").toInt(), 1);
    UpdateTableRows(db, "customer", {});
    // Table and column names cannot be bound as SQL parameters, so they must be checked before
    // they go into the statement. The first pair has an unacceptable table, the second an
    // unacceptable column.
    for (const auto& bad : {std::make_pair(QString("sqlite_master"), QString("phone")),
                            std::make_pair(QString("customer"), QString("phone = 1; DROP TABLE customer --"))}) {
        EXPECT_THROW(UpdateTableRows(db, bad.first, {{bad.second, 1}}), db::DbError);
    }
    // The second number in the brackets decides between these two results: 1 gives TEXT, 2 gives
    // BLOB. The size is dropped.
    EXPECT_EQ(ColumnDefinition("Address BLOB(1,1)"), "\"Address\" TEXT");
    EXPECT_EQ(ColumnDefinition("Image BLOB(10,2)"), "\"Image\" BLOB");
}

// Every column with its declared type, every index, and every row with the type and value of
// each field, in key order.
QStringList TableDump(db::Database& db, const QString& table)
{
    QStringList out;
    for (const db::ColumnInfo& c : db.Columns(table))
        out.append(QStringLiteral("column %1 %2%3").arg(c.name, c.declaredType, c.primaryKey ? " key" : ""));
    QSqlQuery indexes = db.Exec("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY name",
                                {table});
    while (indexes.next())
        out.append("index " + indexes.value(0).toString() + " " + indexes.value(1).toString());
    const QStringList columns = db.ColumnNames(table);
    QStringList quoted;
    // The type is written beside the value so that a changed storage class shows up: the number 5
    // gives integer:5, the text gives text:'5', and NULL gives null:NULL. Blobs come out as hex,
    // so every byte counts.
    for (const QString& c : columns)
        quoted.append(QStringLiteral("typeof(\"%1\") || ':' || quote(\"%1\")").arg(c));
    QSqlQuery rows = db.Exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(quoted.join(", "), table));
    while (rows.next()) {
        QStringList fields;
        for (int i = 0; i < columns.size(); ++i)
            fields.append(rows.value(i).toString());
        out.append(fields.join(" | "));
    }
    return out;
}

TEST_F(TablesTest, RestructuringPacksTheTableAndKeepsItsShapeAndEveryValue)
{
    // Large enough that deleting rows releases whole pages, which the restructuring can then give
    // back.
    const QByteArray image(6000, '\x5A');
    for (int id = 1; id <= 40; ++id) {
        const QString name = QString::fromUtf8("Kunde Ä%1").arg(id);
        db.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, name_cust_key, id_s_type, hexpar, Version, comment, "
                "\"Default\", DTime, DialGSM, City) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, 1 + id % 3, name, db::CaseBlindKey(name), id % 16, image + QByteArray::number(id),
                 id % 2 ? QVariant("S2.10") : QVariant(), QString("line 1\nline %1").arg(id), id % 5 == 0, 1000000 + id,
                 id % 2 == 0, id % 7 ? QVariant(QString::fromUtf8("Zürich")) : QVariant()});
    }
    // Keeps ids 1, 5, 9 and so on up to 37, which makes 10 rows. Id 21 is the one among them with
    // a NULL City.
    db.Exec("DELETE FROM customer WHERE id_cust % 4 <> 1");
    const qint64 pages = db.Scalar("PRAGMA page_count").toLongLong();
    // Without free pages beforehand, the later check for an empty free list would prove nothing.
    ASSERT_GT(db.Scalar("PRAGMA freelist_count").toLongLong(), 0);
    const QStringList before = TableDump(db, "customer");
    // Only row lines contain the separator, so the filter counts rows and guards against comparing
    // two dumps that hold none.
    ASSERT_EQ(before.filter(" | ").size(), 10);

    RestructureTable(db, "Customer", "WiKaMu");
    EXPECT_EQ(TableDump(db, "customer"), before);
    EXPECT_EQ(db.Scalar("PRAGMA freelist_count").toLongLong(), 0);
    EXPECT_LT(db.Scalar("PRAGMA page_count").toLongLong(), pages);
    EXPECT_THROW(RestructureTable(db, "sqlite_master", ""), db::DbError);
}

}  // namespace
