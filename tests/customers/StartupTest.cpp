/*
 * Starts the data module in a temporary program folder and checks what the start creates,
 * upgrades, reads or refuses there. A test first prepares the folder, the site settings, the
 * probes and the answers to expected messages, because Start() runs the whole start-up in one
 * call; Running() or Outcome() then tells how it ended. Resetting the returned pointer ends the
 * module and closes its database, which has to happen before the same folder is started again. Two
 * tests call the list and schema functions directly, and SqliteTool looks at the database file
 * from outside the program.
 */
#include "CustomersFixture.h"

#include "customers/MsgTable.h"
#include "customers/Passcodes.h"
#include "customers/Schema.h"
#include "foundation/HintWin.h"
#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/db/UseLock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace pravel;
using namespace pravel::test;

namespace {

// Runs the query and collects the first column of the rows in the order they come. A null becomes
// an empty string, so a query that joins columns with || has to wrap a nullable one in ifnull, or
// a single null would blank the whole line.
QStringList Column(db::Database& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q = db.Exec(sql);
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

TEST_F(CustomersTest, ANewInstallationCreatesEveryTableAndSeedRowAndStartsCleanly)
{
    auto data = Start();
    ASSERT_TRUE(data->Running());
    EXPECT_FALSE(data->NetworkMode);
    EXPECT_TRUE(QFile::exists(folder.File("Data/Pravel.sqlite")));
    db::Database& db = data->Data;
    for (const char* table : {"customer", "librarys", "setup", "CPPar", "DefFiles", "Log", "pravel_locks"})
        EXPECT_TRUE(db.TableExists(table)) << table;
    EXPECT_TRUE(data->LocalData.TableExists("RepHV"));
    EXPECT_FALSE(data->LocalData.TableExists("combo"));
    EXPECT_EQ(db.UserVersion(), kSchemaVersion);
    EXPECT_EQ(db.ColumnNames("customer"),
              QStringList({"id_cust", "id_lib", "name_cust", "id_s_type", "hexpar", "Version", "phone", "comment", "Log",
                           "Default", "passcode", "DialDly", "User_names", "DTime", "LogDT", "City", "Address", "EMail",
                           "DialGSM", "name_cust_key"}));

    EXPECT_EQ(Column(db, "SELECT id_lib || ':' || name_lib || ':' || ifnull(password, '') FROM librarys"),
              QStringList({"1:Default Files:"}));
    // The counters fit the seeded rows: library 1 exists and LIBRARYS stands at 2, while there is
    // no customer yet and CUSTOMER stands at 1.
    EXPECT_EQ(Column(db, "SELECT key_name || '=' || value FROM setup ORDER BY key_name"),
              QStringList({"CUSTOMER=1", "LIBRARYS=2"}));
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM CPPar").toInt(), PanelTypeSeeds().size());
    EXPECT_EQ(db.Scalar("SELECT CP_Name FROM CPPar WHERE Id_type = 10").toString(), "Ondrel Pelmar");
    // A default file for every model, with an image of its type's size and a version of its model.
    EXPECT_EQ(db.Scalar("SELECT length(HexPar) FROM DefFiles WHERE id_s_type = 14").toInt(), 742);
    EXPECT_EQ(db.Scalar("SELECT length(HexPar) FROM DefFiles WHERE id_s_type = 1").toInt(), 118);
    EXPECT_EQ(Column(db, "SELECT name_cust FROM DefFiles WHERE id_s_type = 11"),
              QStringList({"Ondrel Pelmar Broadband", "%UOndrel Pelmar Broadband"}));
    EXPECT_EQ(Column(db, "SELECT name_cust || ' ' || Version FROM DefFiles WHERE id_s_type IN (10, 15)"),
              QStringList({"Ondrel Pelmar S1.05.12", "Ondrel Pelmar Hybrid S2.13.05", "Halvex S3.01.07",
                           "Brimlo S5.01.00", "Sleddon S4.01.33", "Marvix S4.10.08"}));
    // Scalar gives an invalid value when no row matches, so this says that no default file is
    // without a version. The next line is different: it reads a result that is there, and type 13
    // must have a null image.
    EXPECT_FALSE(db.Scalar("SELECT 1 FROM DefFiles WHERE Version IS NULL OR Version = ''").isValid());
    EXPECT_TRUE(db.Scalar("SELECT HexPar IS NULL FROM DefFiles WHERE id_s_type = 13").toBool());
    // The factory bytes a template sets: the hybrid model's control-panel type, and the three
    // timers of the Quimbo and Vesko models that allow no zero (one byte higher on type 7).
    const QByteArray hybrid = db.Scalar("SELECT HexPar FROM DefFiles WHERE name_cust = 'Ondrel Pelmar Hybrid'").toByteArray();
    // An assertion, because the next line reads position 4063 and would run past the end of a
    // shorter image.
    ASSERT_EQ(hybrid.size(), 4096);
    // The cast is needed because char may be signed; 0x80 would then read as -128 and never equal
    // 128.
    EXPECT_EQ(quint8(hybrid[4063]), 0x80);
    const QHash<int, int> timersAt = {{1, 7}, {4, 11}, {7, 12}, {8, 11}, {9, 11}};
    QSqlQuery others = db.Exec("SELECT id_s_type, HexPar FROM DefFiles WHERE name_cust <> 'Ondrel Pelmar Hybrid'");
    while (others.next()) {
        QByteArray image = others.value(1).toByteArray();
        const int type = others.value(0).toInt();
        // The wireless files start with blank texts, codes and timers (DefaultFilesTest).
        if (type == 6 || type == 11 || type == 10 || type == 15)
            continue;
        // Once the three timer bytes have been checked they are set to zero, so that the test
        // after this block can ask the same of each image: nothing but zeros. On type 1 these are
        // positions 7 to 9 of 118.
        if (timersAt.contains(type)) {
            EXPECT_EQ(image.mid(timersAt[type], 3), QByteArray(3, '\x01')) << type;
            image.replace(timersAt[type], 3, QByteArray(3, '\0'));
        }
        // Counts zeros against the size, so it fails on a single other byte. The null image of
        // type 13 passes with 0 against 0.
        EXPECT_EQ(image.count('\0'), image.size()) << type;
    }

    // Four entry passcodes, none stored in the clear; the operator code is the setting's default.
    const QStringList stored = Column(db, "SELECT passcode FROM Log ORDER BY Id_item");
    // The count is asserted first, as the loop below would pass on an empty list without having
    // checked anything.
    ASSERT_EQ(stored.size(), 4);
    for (const QString& s : stored)
        EXPECT_TRUE(IsPasscodeHash(s)) << s.toStdString();
    EXPECT_EQ(FindEntryPasscode(db, "111111"), 1);
    EXPECT_EQ(FindEntryPasscode(db, "333333"), 3);
    EXPECT_EQ(FindEntryPasscode(db, "847159"), 4);
    // The function returns the level that belongs to a passcode, and 0 stands for a passcode that
    // is not in the table.
    EXPECT_EQ(FindEntryPasscode(db, "123456"), 0);

    // Nothing of older installations was made up: no local settings were written.
    EXPECT_FALSE(QFile::exists(folder.File("Pravel.ini")));
    EXPECT_EQ(data->LocalIni->FileName(), folder.File("Pravel.ini"));
    EXPECT_EQ(data->AccessLevel, 3);
    EXPECT_FALSE(data->LoadSuspended);

    // The customer tables are opened in a step of their own after the start; the lists checked
    // below have their contents from here on.
    data->OpenCustomerTables();
    EXPECT_TRUE(data->LibrariesOpen());
    EXPECT_TRUE(data->LibTQ->IsEmpty());  // library 1 is never listed
    // The column with the library passcodes must not reach the data set that feeds the list.
    EXPECT_FALSE(data->LibTQ->FindField("password"));
    EXPECT_TRUE(data->RecentFiles.IsEmpty());

    // A second start finds everything in place and adds nothing.
    data.reset();
    data = Start();
    ASSERT_TRUE(data->Running());
    // The seed rows are not added again: still four entry passcodes and one library after the
    // second start.
    EXPECT_EQ(data->Data.Scalar("SELECT count(*) FROM Log").toInt(), 4);
    EXPECT_EQ(data->Data.Scalar("SELECT count(*) FROM librarys").toInt(), 1);
}

TEST_F(CustomersTest, SiteSettingsGiveTheStartupValuesAndTheirDefaults)
{
    // A list entry that does not read as a plain number is skipped and the others still count:
    // "x,7" gives 7 alone. In the last row "8 " fails for the blank behind it, the signed and 0x
    // forms fail too, 0000000009 is read as 9, and 2147483648 is one more than a 32-bit integer
    // holds.
    struct Case {
        QByteArray types;
        QString filter;
        QStringList list;
    } cases[] = {
        {"1,2,3", "id_s_type = 1 or id_s_type = 2 or id_s_type = 3", {"1", "2", "3"}},
        {"5", "id_s_type = 5", {"5"}},
        {"x,7", "id_s_type = 7", {"7"}},
        {"", "", {}},
        // Blanks may stand only in front of the digits; a number too big for an integer is none.
        {"-4, 12,8 ,+3,0x3,0000000009,2147483648", "id_s_type = 12 or id_s_type = 9", {"12", "9"}},
    };
    for (const Case& c : cases) {
        // The company name is written with 130 characters and must arrive cut to 127. The module
        // of one round ends before the next round writes its settings, so each start reads them
        // afresh.
        Site("CompanyInCaption=" + QByteArray(130, 'C') + "\n[SupportedCPs]\nSupportedCPTypes=" + c.types +
             "\n[CPSubstitutions]\nOndrel=Acme\nTarsel=Tx\n");
        auto data = Start();
        ASSERT_TRUE(data->Running());
        EXPECT_EQ(SupportedTypesFilter, c.filter) << c.types.constData();
        EXPECT_EQ(SupportedTypes.Lines(), c.list) << c.types.constData();
        EXPECT_EQ(CompanyCaption.size(), 127);
        EXPECT_EQ(CPSubstitutionList.Lines(), QStringList({"Ondrel=Acme", "Tarsel=Tx"}));
        EXPECT_EQ(QApplication::applicationDisplayName(), Caption());
    }
    QFile::remove(folder.File("PravelCS.ini"));
    // Another title than the other tests': the socket folder is this test's own anyway.
    auto data = Start();
    // With the site file gone the built-in values must return, and nothing may be left over from
    // the starts above, since these settings are globals that outlive a module. The default
    // operator code is the one the new installation stored as entry passcode 4.
    EXPECT_EQ(AppTitle, "Pravel");
    EXPECT_EQ(CompanyCaption, "QZ");
    EXPECT_TRUE(SupportedTypes.IsEmpty());
    EXPECT_EQ(data->TablePassword(), "WiKaMu");
    EXPECT_EQ(data->DefaultOperatorCode(), "847159");
}

// The installation's code page is a site setting, read before the description lists, which
// may be 8-bit text in it; without a setting that can be used the user's locale decides.
TEST_F(CustomersTest, TheSiteSetsTheCodePageOfTheInstallationsTexts)
{
    const int byLocale = DefaultSystemCodePage(QLocale::system());
    folder.Write("LangDesc.txt", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9=16\r\n");  // "Русский" in code page 1251
    const struct {
        QByteArray setting;
        int codePage;
    } cases[] = {{"SystemCodePage=1251\n", 1251}, {"SystemCodePage=936\n", 936}, {"SystemCodePage=1255\n", 1255},
                 {"SystemCodePage=1250\n", byLocale}, {"SystemCodePage=0\n", byLocale}, {"", byLocale}};
    // Code pages 1251, 936 and 1255 are taken as set. 1250, 0 and a missing line are not, and give
    // the same result as the locale.
    for (const auto& c : cases) {
        // The global is first set to a value other than the expected one: 1252 in general, 1255
        // when 1252 is expected. Without this a start that never touched the code page could pass.
        SetSystemCodePage(c.codePage == 1252 ? 1255 : 1252);
        Site(c.setting);
        auto data = Start();
        ASSERT_TRUE(data->Running());
        EXPECT_EQ(SystemCodePage(), c.codePage) << c.setting.constData();
        // The bytes of the file spell the name in code page 1251 alone, so the list is compared in
        // that round only. It also proves the order: reading the list before the setting would
        // have garbled the name.
        if (c.codePage == 1251)
            EXPECT_EQ(data->LangDesc->LookUpList().Lines(), QStringList({QString::fromUtf8("Русский=16")}));
    }
}

// Codes are read as hexadecimal and written as 0x with at least two capital digits. Equality goes
// by value, not by text: "1" and "01" are one code and so are "1f", "0x1F" and "1F", and the first
// name keeps it. Lines without an equals sign or with a code such as "zz" are dropped.
TEST(DefaultSetDescriptions, KeepEachCodeOnceAtItsFirstNameInFileOrder)
{
    EXPECT_EQ(TData1::NormaliseDefaultSetDescriptions({"English=1", "French=01", "Old=zz", "Greek=2"}).Lines(),
              QStringList({"English=0x01", "Greek=0x02"}));
    EXPECT_EQ(TData1::NormaliseDefaultSetDescriptions({"no equals", "A=1f", "B=0x1F", "C=1F", "D=100"}).Lines(),
              QStringList({"A=0x1F", "D=0x100"}));
}

TEST_F(CustomersTest, DescriptionListsAreReadBesideTheProgram)
{
    // The name is in small letters here and in mixed case in the code page test; both are found,
    // which matters on file systems that tell letter case apart. The two files also use different
    // line ends.
    folder.Write("langdesc.txt", "English=0\r\nDeutsch=1\r\n");
    folder.Write("DefsDesc.txt", "Standard=1\nOld=zz\nUS=2\n");
    auto data = Start();
    // The languages stay as they were written, while the default sets go through the normalising
    // shown above: "Old=zz" disappears and the codes get their 0x form.
    EXPECT_EQ(data->LangDesc->LookUpList().Lines(), QStringList({"English=0", "Deutsch=1"}));
    EXPECT_EQ(data->DefsDesc->LookUpList().Lines(), QStringList({"Standard=0x01", "US=0x02"}));
}

// The start-up makes the program's one clipped-text hint: a label of a window that gets label
// hints then shows its whole caption when the mouse rests on it; the hint goes with the module.
TEST_F(CustomersTest, TheStartupMakesTheHintWindowOfClippedTexts)
{
    auto data = Start();
    ASSERT_TRUE(data->Running());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Front door and hallway", &window);
    // Forty pixels are too few for this caption, so the label is clipped, and the hint is meant
    // for clipped texts.
    label->setFixedWidth(40);
    layout->addWidget(label);
    window.move(100, 100);
    window.resize(200, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    QGuiApplication::sync();
    AttachLabelHints(&window);
    for (const QPoint at : {QPoint(3, 3), QPoint(5, 5)}) {  // a move, wherever the mouse was
        // The real cursor is moved as well as the event sent, so code that asks for the cursor
        // position sees the same place as code that reads the event.
        QCursor::setPos(label->mapToGlobal(at));
        QTest::mouseMove(label, at);
    }
    ASSERT_NE(HintWin(), nullptr);
    EXPECT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Front door and hallway");
    HideHintWin();

    data.reset();
    // The hint belongs to the module: it must be gone with it, and the next start must make a new
    // one rather than leave a pointer to the old.
    EXPECT_EQ(HintWin(), nullptr);
    data = Start();
    EXPECT_NE(HintWin(), nullptr) << "a module started again has a hint of its own";
}

TEST_F(CustomersTest, TheEntryPasscodeGuardsUnlessTheSiteSettingsLiftIt)
{
    // Counts how often a logo is made. The lambda holds a reference to this local variable, so the
    // factory must not be called after the test has ended.
    int logos = 0;
    SetLogoFactory([&logos] {
        ++logos;
        return new QLabel("logo");
    });
    {
        // The user's own settings cannot lift it.
        folder.Write("Pravel.ini", "[Configuration]\nQZAccess=1\n");
        auto data = Start();
        EXPECT_TRUE(RestrictedMode);
        ASSERT_NE(data->Logo(), nullptr);
        EXPECT_TRUE(data->Logo()->isVisible());
        // The difference is taken as a signed number, so a deadline that had already passed would
        // show as negative rather than as a huge positive value.
        EXPECT_EQ(qint32(LogoDeadline - TickCount()), 1500);
        // Moves the test clock exactly to the deadline, which is enough for TakeDownLogo to remove
        // the logo. No real time is spent waiting.
        clock.Advance(1500);
        data->TakeDownLogo();
        EXPECT_EQ(data->Logo(), nullptr);
    }
    Site("QZAccess=1\n");
    auto data = Start();
    EXPECT_FALSE(RestrictedMode);
    EXPECT_EQ(data->Logo(), nullptr);
    // The one logo came from the restricted start. The start with the passcode lifted must not
    // even ask the factory for one.
    EXPECT_EQ(logos, 1);
}

TEST_F(CustomersTest, ANetworkInstallationKeepsItsLocalSettingsInTheUsersConfigFolder)
{
    // The first probe calls any folder a network one, so the test needs no network drive; the
    // second is left empty.
    SetInstallationProbes({[](const QString&) { return true; }, {}});
    auto data = Start();
    ASSERT_TRUE(data->Running());
    EXPECT_TRUE(data->NetworkMode);
    // Local settings and the local database move to the user's own folders, since the program
    // folder is shared, while the customer database stays in the common Data folder.
    EXPECT_EQ(data->LocalIni->FileName(), Env("config") + "/Pravel/Pravel.ini");
    EXPECT_EQ(data->DatabaseFolder(), folder.File("Data"));
    EXPECT_TRUE(data->LocalDatabaseFolder().startsWith(Env("tmp") + "/Pravel-"));
    // Other workstations share the tables meanwhile.
    db::UseLock other;
    // A second shared lock is granted while the module runs, so the module itself can hold no more
    // than a shared one. A start on a single workstation is stricter: the next test refuses it
    // even beside a shared holder.
    EXPECT_TRUE(other.Acquire(folder.File("Data/Pravel.lck"), db::UseLock::Mode::Shared));
}

TEST_F(CustomersTest, StartChecksEndTheStartWithTheirMessages)
{
    // The rows show which lock each kind of installation asks for. A single workstation wants the
    // files alone, so a shared holder stops it; a network start is stopped by an exclusive holder.
    // In the third row the lock would be granted and the second probe's false ends the start.
    struct Case {
        bool network;
        db::UseLock::Mode held;
        bool engine;
        StartupOutcome outcome;
        QString message;
    } cases[] = {
        {false, db::UseLock::Mode::Shared, true, StartupOutcome::FilesInUse, "Access denied. Customer Files are in use."},
        {true, db::UseLock::Mode::Exclusive, true, StartupOutcome::FilesInUse, "Access denied. Customer Files are in use."},
        {true, db::UseLock::Mode::Shared, false, StartupOutcome::WrongInstallation, "Wrong Network Installation."},
    };
    // The lock file needs its folder, and no start has made it yet. The lock is then taken through
    // a separate UseLock object, which stands for another running program.
    QDir().mkpath(folder.File("Data"));
    for (const Case& c : cases) {
        SetInstallationProbes({[&c](const QString&) { return c.network; }, [&c] { return c.engine; }});
        db::UseLock other;
        ASSERT_TRUE(other.Acquire(folder.File("Data/Pravel.lck"), c.held));
        prompter.AnswerMessage(mrOk);
        auto data = Start();
        EXPECT_EQ(data->Outcome(), c.outcome);
        ASSERT_FALSE(prompter.Messages().isEmpty());
        EXPECT_EQ(prompter.Messages().last().text, c.message);
        EXPECT_EQ(prompter.Messages().last().type, MsgDlgType::Information);
        // Nothing was opened or created before the check.
        EXPECT_FALSE(data->Data.IsOpen());
        // The lock has to be checked before the database is touched: a refused start may not even
        // leave an empty file, which later starts would take for a lost database.
        EXPECT_FALSE(QFile::exists(folder.File("Data/Pravel.sqlite")));
    }
}

// A new installation that finds no room on the disk leaves nothing behind, least of all an empty
// database that the next start would refuse; the next start with room makes it.
TEST_F(CustomersTest, ANewInstallationWithoutRoomLeavesNothingAndComesAtTheNextStart)
{
    {
        // A limit of 65536 bytes instead of 0 leaves room for the beginning of a database, so the
        // failure can come after the file has been created and there is something to clean up.
        pravel::test::FileSizeLimit full(64 * 1024);
        prompter.AnswerMessage(mrOk);
        auto data = Start();
        EXPECT_EQ(data->Outcome(), StartupOutcome::DatabaseFailed);
    }
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].text,
              QString("The database '%1' cannot be written: there is no room left on the disk.")
                  .arg(folder.File("Data/Pravel.sqlite")));
    // The lock file may stay, because it holds no data; the database and its working files must
    // not.
    EXPECT_EQ(QDir(folder.File("Data")).entryList(QDir::Files), QStringList({"Pravel.lck"}));
    auto data = Start();
    EXPECT_TRUE(data->Running());
}

TEST_F(CustomersTest, AnUnreadableDatabaseEndsTheStartWithAClearMessageAndIsLeftAlone)
{
    // The bytes are all alike and are no SQLite database. The start has to name the file in its
    // message and may not replace it with a new one, so the contents are compared at the end.
    const QByteArray junk(8192, 'j');
    folder.Write("Data/Pravel.sqlite", junk);
    prompter.AnswerMessage(mrOk);
    auto data = Start();
    EXPECT_EQ(data->Outcome(), StartupOutcome::DatabaseFailed);
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.Messages()[0].text.contains("Pravel.sqlite")) << prompter.Messages()[0].text.toStdString();
    EXPECT_EQ(folder.Read("Data/Pravel.sqlite"), junk);
}

TEST_F(CustomersTest, AReadOnlyDatabaseEndsTheStartWithItsCauseAndStartsOnceWritableAgain)
{
    // One start and an immediate end leave a complete database that is closed again. The file list
    // taken next is the state that later checks compare with.
    Start().reset();  // a database with files in it
    const QString database = folder.File("Data/Pravel.sqlite");
    const QStringList clean = QDir(folder.File("Data")).entryList(QDir::Files, QDir::Name);
    QStringList readOnly;
    // The probe looks names up in readOnly, which it holds by reference, so changing the list
    // changes the answer for the next start. Real file permissions are not touched, so the test
    // works for a user who may write everywhere, too.
    SetFileWritableProbe([&readOnly](const QString& file) { return !readOnly.contains(file); });
    // Expects exactly one new message per failed start, counted from those shown before, because
    // the prompter keeps the messages of the whole test.
    const auto failedStart = [&](const QString& message) {
        const qsizetype shown = prompter.Messages().size();
        prompter.AnswerMessage(mrOk);
        auto data = Start();
        EXPECT_EQ(data->Outcome(), StartupOutcome::DatabaseFailed);
        ASSERT_EQ(prompter.Messages().size(), shown + 1);
        EXPECT_EQ(prompter.Messages().last().text, message);
        EXPECT_FALSE(data->Data.IsOpen());
    };
    // Shows that the program can really work and not just start: it stores a library and a file
    // and opens the file.
    const auto runs = [&] {
        auto data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        data->Data.Exec("INSERT INTO librarys (name_lib, id_lib, name_lib_key) VALUES ('Smith', 2, 'smith')");
        const int id = data->NextTableId("customer");
        data->Data.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, name_cust_key) "
                        "VALUES (?, 2, 'Shop', 2, 'shop')",
                        {id});
        // The rows were inserted with plain SQL, so the open data set has to be refreshed before
        // the file can be found in it.
        data->Customer->Refresh();
        EXPECT_TRUE(data->OpenCustomerFile(id));  // takes the file's lock: a write
        // Removes the rows again because this lambda runs several times on one database, and the
        // same names and library number would otherwise clash at the next call.
        data->Data.Exec("DELETE FROM customer WHERE id_lib = 2");
        data->Data.Exec("DELETE FROM librarys WHERE id_lib = 2");
    };

    readOnly = {database};
    failedStart(QString("The database '%1' is read-only. Make it writable, then start Pravel again.").arg(database));
    // SQLite was kept away from it, so it left no read-only working files behind.
    EXPECT_EQ(QDir(folder.File("Data")).entryList(QDir::Files, QDir::Name), clean);
    readOnly.clear();
    runs();

    // Working files an earlier run left read-only: empty ones are tidied away, one holding
    // changes is not touched.
    folder.Write("Data/Pravel.sqlite-wal", "");
    // An empty write-ahead log has no changes to lose, and the index beside it can be rebuilt, so
    // both files may be deleted even though they are marked read-only.
    folder.Write("Data/Pravel.sqlite-shm", QByteArray(32768, '\0'));
    readOnly = {database + "-wal", database + "-shm"};
    runs();
    EXPECT_EQ(QDir(folder.File("Data")).entryList(QDir::Files, QDir::Name), clean);

    // Now the log has contents. Deleting it could lose saved work, so the start must refuse and
    // name this file rather than the database.
    const QByteArray changes(4152, 'w');
    folder.Write("Data/Pravel.sqlite-wal", changes);
    failedStart(QString("The file '%1' beside the database is read-only. Make it writable, then start Pravel again.")
                    .arg(database + "-wal"));
    EXPECT_EQ(folder.Read("Data/Pravel.sqlite-wal"), changes);
    // The test removes its made-up log itself before the last run, which has to work on the
    // database alone.
    QFile::remove(database + "-wal");
    readOnly.clear();
    runs();
}

TEST_F(CustomersTest, InANetworkInstallationReadOnlyWorkingFilesAreLeftToTheOtherWorkstations)
{
    Start().reset();
    const QString database = folder.File("Data/Pravel.sqlite");
    // This file was deleted without a word in the test above. In a network installation another
    // workstation may be using it, so the start has to refuse and leave it where it is.
    folder.Write("Data/Pravel.sqlite-shm", QByteArray(32768, '\0'));
    SetInstallationProbes({[](const QString&) { return true; }, {}});
    SetFileWritableProbe([&database](const QString& file) { return file != database + "-shm"; });
    prompter.AnswerMessage(mrOk);
    auto data = Start();
    EXPECT_EQ(data->Outcome(), StartupOutcome::DatabaseFailed);
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(prompter.Messages()[0].text,
              QString("The file '%1' beside the database is read-only. Make it writable, then start Pravel again.")
                  .arg(database + "-shm"));
    EXPECT_TRUE(QFile::exists(database + "-shm"));
}

// Builds tables without the later columns and lets the start bring them up to date. The inner
// block closes the old connection before the module opens the same file.
TEST_F(CustomersTest, AnOldShapeCustomerTableIsUpgradedOnce)
{
    {
        QDir().mkpath(folder.File("Data"));
        db::Database old;
        old.Open(folder.File("Data/Pravel.sqlite"));
        CreateOlderShapeTables(old);
        // The passcode is stored as plain text, in mixed letter case. After the start it must be a
        // hash that still accepts "abc123", so letter case does not count when a library is
        // opened.
        old.Exec("INSERT INTO librarys VALUES ('Default Files', 1, NULL), ('Smith', 2, 'AbC123')");
        old.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type) VALUES (1, 2, 'Shop', 2), (2, 2, 'Home', 5)");
        old.Exec("INSERT INTO setup VALUES ('CUSTOMER', 3), ('LIBRARYS', 3)");
    }
    auto data = Start();
    ASSERT_TRUE(data->Running());
    db::Database& db = data->Data;
    const QStringList columns = db.ColumnNames("customer");
    for (const char* c : {"DTime", "LogDT", "City", "Address", "EMail", "DialGSM"})
        EXPECT_TRUE(columns.contains(c)) << c;
    // The added date columns are filled with the time of the upgrade, taken from the test clock,
    // and DialGSM with 0. Both rows must show the same line.
    const qint32 stamp = DosDateTime(clock.LocalNow());
    EXPECT_EQ(Column(db, "SELECT DTime || ',' || LogDT || ',' || DialGSM FROM customer"),
              QStringList(2, QString("%1,%1,0").arg(stamp)));
    EXPECT_EQ(db.UserVersion(), kSchemaVersion);
    // The library passcode of the older database is no longer stored in the clear, and still opens.
    EXPECT_TRUE(IsPasscodeHash(db.Scalar("SELECT password FROM librarys WHERE id_lib = 2").toString()));
    EXPECT_TRUE(CheckLibraryPasscode(db, 2, "abc123"));
    // The files are all there and the data sets see the new columns.
    EXPECT_EQ(data->Customer->RecordCount(), 2);
    EXPECT_NE(data->Customer->FindField("EMail"), nullptr);
    // The file lists have their index once the later columns are there.
    EXPECT_TRUE(db.IndexExists("customer__List"));

    data.reset();
    // An hour later the stamp would be a different one. Finding the first stamp as the sole
    // distinct value proves that the second start did not fill the column again.
    clock.Advance(3600 * 1000);
    data = Start();
    EXPECT_EQ(Column(data->Data, "SELECT DISTINCT DTime FROM customer"), QStringList({QString::number(stamp)}));
}

// The standard SQLite command-line tool on the database file, as an administrator runs it:
// its output (and errors), and whether it succeeded.
bool SqliteTool(const QString& path, const QString& sql, QString& output)
{
    QProcess tool;
    // Errors are merged into the output, so a failure explains itself where the caller prints the
    // text. With -bail the tool stops at the first error instead of going on to the next
    // statement.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path, sql});
    if (!tool.waitForStarted(30000)) {
        output = QStringLiteral("sqlite3 is not installed (scripts/deps.sh installs it)");
        return false;
    }
    const bool finished = tool.waitForFinished(60000);
    output = QString::fromUtf8(tool.readAll()).trimmed();
    // True means that the tool ran to its end and returned 0. An integrity check gives its
    // findings as ordinary rows, so callers also have to compare the output.
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Databases the start must not use, each damaged by the test in its own way: the start tells what
// it found, naming the file once, and leaves the file as it was: the same bytes, and the same
// findings of the SQLite tool's own check.
TEST_F(CustomersTest, ADamagedEmptyOrNewerDatabaseIsRefusedAtStartAndLeftAsItWas)
{
    {
        auto data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();  // the default files: customer pages with their images
    }
    const QString database = folder.File("Data/Pravel.sqlite");
    // Read after the module has gone, so the file is closed and complete. The damaged variants are
    // made from this copy in memory, not from whatever is on the disk at that moment.
    const QByteArray whole = folder.Read("Data/Pravel.sqlite");
    QString out;
    ASSERT_TRUE(SqliteTool(database, "PRAGMA page_size; SELECT rootpage FROM sqlite_master WHERE name = 'customer';", out))
        << out.toStdString();
    const QStringList numbers = out.split('\n');
    ASSERT_EQ(numbers.size(), 2);
    const int pageSize = numbers[0].toInt();
    const int customerPage = numbers[1].toInt();
    const int pages = int(whole.size() / pageSize);
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(customerPage, 1);
    // Together with the check before it this keeps the customer page apart from the first and the
    // last page, so the three damaged files are really three different cases.
    ASSERT_LT(customerPage, pages);
    // SQLite numbers pages from 1, so page 1 starts at byte 0 and page n at (n - 1) times the page
    // size. The bytes written vary with the position, starting with 0x5A and 0x7F, and the length
    // of the file stays the same.
    const auto garbage = [&](int page) {
        QByteArray bytes = whole;
        for (int i = 0; i < pageSize; ++i)
            bytes[qsizetype(page - 1) * pageSize + i] = char(0x5A ^ (i * 37));
        return bytes;
    };
    const auto newer = [&] {
        folder.Write("Data/Pravel.sqlite", whole);
        // A rollback journal, as a network installation or a backup has it: switching it would
        // rewrite the header.
        EXPECT_TRUE(SqliteTool(database, "PRAGMA journal_mode=DELETE; PRAGMA user_version=99;", out)) << out.toStdString();
        return folder.Read("Data/Pravel.sqlite");
    };
    const QString damaged = " Pravel leaves it as it is. Move the file out of its folder and start Pravel again, then "
                            "bring the customer files back with File/Backup/Restore Backup.";
    // The file name is filled in at once. A %1 added after that remains in the text on purpose, as
    // the place of SQLite's own finding.
    const QString named = QString("The database '%1' ").arg(database);
    struct Case {
        const char* what;
        QByteArray file;
        QString message;
        bool found = false;  // %1 of the message stands for what SQLite found
    } cases[] = {
        {"a customer page in the middle", garbage(customerPage), named + "is damaged: %1." + damaged, true},
        {"its last page", garbage(pages), named + "is damaged: %1." + damaged, true},
        {"its first page", garbage(1), named + "is damaged: file is not a database." + damaged},
        {"a newer version", newer(), named + "is of a newer version (99) than this program knows (up to 2). Pravel leaves "
                                            "it as it is: use the newer version of Pravel that wrote it."},
        {"empty", QByteArray(), named + "is empty; it may be what is left of a lost database." + damaged},
    };
    // SQLite may leave its working files of a refused database behind, but nothing in them: a
    // write would stand there rather than in the file.
    const auto filesBeside = [&] {
        QStringList files = QDir(folder.File("Data")).entryList(QDir::Files, QDir::Name);
        for (const char* suffix : {"-wal", "-shm"}) {
            // Both working files are taken out of the list, but the size is checked for the log
            // alone, because a write that missed the database would be found there.
            if (files.removeOne(QString("Pravel.sqlite") + suffix) && QString(suffix) == "-wal")
                EXPECT_EQ(QFileInfo(database + suffix).size(), 0);
        }
        return files;
    };
    const QStringList files = filesBeside();
    const auto refused = [&](const Case& c) {
        // Working files of the case before must go first, or SQLite might apply them to the next
        // database, to which they do not belong.
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(database + suffix);
        folder.Write("Data/Pravel.sqlite", c.file);
        QString checkBefore;
        // The tool's success is not checked, as it may well fail on a damaged file. Its output is
        // kept and must be the same after the start.
        SqliteTool(database, "PRAGMA integrity_check;", checkBefore);
        const QByteArray sum = QCryptographicHash::hash(folder.Read("Data/Pravel.sqlite"), QCryptographicHash::Sha256);
        // Makes sure that the outside check did not change the file itself; otherwise a later
        // difference could not be blamed on the start.
        ASSERT_EQ(sum, QCryptographicHash::hash(c.file, QCryptographicHash::Sha256));

        const qsizetype shown = prompter.Messages().size();
        prompter.AnswerMessage(mrOk);
        auto data = Start();
        EXPECT_EQ(data->Outcome(), StartupOutcome::DatabaseFailed);
        EXPECT_FALSE(data->Data.IsOpen());
        // The module is ended before the file is read again, so anything it might still write on
        // closing is caught by the comparison as well.
        data.reset();
        EXPECT_EQ(QCryptographicHash::hash(folder.Read("Data/Pravel.sqlite"), QCryptographicHash::Sha256), sum);
        QString checkAfter;
        SqliteTool(database, "PRAGMA integrity_check;", checkAfter);
        EXPECT_EQ(checkAfter, checkBefore);
        EXPECT_EQ(filesBeside(), files);

        ASSERT_EQ(prompter.Messages().size(), shown + 1);
        const QString text = prompter.Messages().last().text;
        if (!c.found) {
            EXPECT_EQ(text, c.message);
        } else {
            // What SQLite found may be worded in different ways, so only the text around it is
            // fixed. The 2 skips the characters %1, and the length must exceed both parts
            // together, so an empty finding fails.
            const QString before = c.message.left(c.message.indexOf("%1"));
            const QString after = c.message.mid(before.size() + 2);
            EXPECT_TRUE(text.startsWith(before) && text.endsWith(after) && text.size() > before.size() + after.size())
                << text.toStdString();
        }
        EXPECT_EQ(text.count(database), 1) << text.toStdString();
        EXPECT_EQ(prompter.Messages().last().type, MsgDlgType::Error);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refused(c);
    }
    // The whole database starts again as it did.
    folder.Write("Data/Pravel.sqlite", whole);
    auto data = Start();
    EXPECT_TRUE(data->Running());
}

TEST_F(CustomersTest, AnySqliteToolReadsAndChecksTheDatabaseAndNamesStayUniqueInEveryLetterCase)
{
    // The first schema declared the name columns and their unique indexes with a collation that
    // only the program registered.
    const auto firstSchema = [this] {
        QDir().mkpath(folder.File("Data"));
        db::Database old;
        old.Open(folder.File("Data/Pravel.sqlite"));
        for (const char* ddl : {
                 "CREATE TABLE customer (id_cust INTEGER PRIMARY KEY, id_lib INTEGER, name_cust VARCHAR(40) COLLATE "
                 "UNICASE, id_s_type INTEGER, hexpar BLOB, Version VARCHAR(30), phone VARCHAR(16), comment TEXT, Log "
                 "BLOB, \"Default\" BOOLEAN, passcode TEXT, DialDly VARCHAR(2), User_names BLOB, DTime INTEGER, LogDT "
                 "INTEGER, City VARCHAR(25), Address TEXT, EMail TEXT, DialGSM BOOLEAN)",
                 "CREATE UNIQUE INDEX customer__UniqName ON customer (id_lib, name_cust COLLATE UNICASE)",
                 "CREATE INDEX customer__ByName ON customer (name_cust COLLATE UNICASE)",
                 "CREATE INDEX customer__List ON customer (id_lib, id_cust, name_cust, id_s_type, \"Default\", DTime, "
                 "Version, phone, City, Address)",
                 "CREATE TABLE librarys (name_lib VARCHAR(30) COLLATE UNICASE, id_lib INTEGER PRIMARY KEY, password TEXT)",
                 "CREATE UNIQUE INDEX librarys__UniqName ON librarys (name_lib COLLATE UNICASE)",
                 "CREATE TABLE setup (key_name VARCHAR(20) PRIMARY KEY, value INTEGER)",
                 "CREATE TABLE CPPar (Id_type INTEGER PRIMARY KEY, Zone_cou INTEGER, User_cou INTEGER, CP_Name VARCHAR(30))",
                 "CREATE TABLE Log (Id_item INTEGER PRIMARY KEY, Type INTEGER, passcode TEXT)",
                 "INSERT INTO librarys (name_lib, id_lib) VALUES ('Default Files', 1), ('Ärzte', 2)",
                 "INSERT INTO setup VALUES ('CUSTOMER', 3), ('LIBRARYS', 3)",
                 "INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, DTime, LogDT, DialGSM) "
                 "VALUES (1, 2, 'Σπίτι', 2, 7, 7, 0), (2, 2, 'shop', 5, 7, 7, 0)",
             })
            old.Exec(QString::fromUtf8(ddl));
        old.SetUserVersion(1);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        QStringList names;
    } cases[] = {{"a new installation", [] {}, {}}, {"the first schema", firstSchema, {"shop", "Σπίτι"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins without a Data folder, so the second does not find the database of the
        // first.
        QDir(folder.File("Data")).removeRecursively();
        c.make();
        auto data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        data.reset();

        const QString path = folder.File("Data/Pravel.sqlite");
        QString output;
        EXPECT_TRUE(SqliteTool(path, "PRAGMA integrity_check;", output)) << output.toStdString();
        EXPECT_EQ(output, "ok");
        // Sorting by the name makes the tool use the column's collation, and it would fail on one
        // it does not know. The plain byte order puts "shop" before the Greek name. Library 2
        // alone is asked for, which leaves other libraries' files out.
        EXPECT_TRUE(SqliteTool(path, "SELECT name_cust FROM customer WHERE id_lib = 2 ORDER BY name_cust;", output))
            << output.toStdString();
        EXPECT_EQ(output.split('\n', Qt::SkipEmptyParts), c.names);

        // Through the program a name is still taken in any letter case of any alphabet.
        data = Start();
        ASSERT_TRUE(data->Running());
        db::DataSet libraries(data->Data);
        libraries.SetTableName("librarys");
        libraries.Open();
        db::DataSet files(data->Data);
        files.SetTableName("customer");
        files.Open();
        // StoreNamed tells whether the row was stored or which rule refused it. The second library
        // differs in number and in letter case, so the name is all it can be refused for.
        EXPECT_EQ(StoreNamed(libraries, "name_lib", 7, "Ölwerk"), "stored");
        EXPECT_EQ(StoreNamed(libraries, "name_lib", 8, "öLWERK"), "UniqName");
        if (!c.names.isEmpty()) {
            EXPECT_EQ(StoreNamed(libraries, "name_lib", 9, "ärzte"), "UniqName");
            EXPECT_EQ(StoreNamed(files, "name_cust", 2, "ΣΠΊΤΙ"), "UniqName");
            EXPECT_EQ(StoreNamed(files, "name_cust", 2, "SHOP"), "UniqName");
        }
        // Names are unique within a library and not across them: library 7 takes the name that
        // library 2 has in the upgraded database, refuses it twice in other spellings, and library
        // 8 takes it again.
        EXPECT_EQ(StoreNamed(files, "name_cust", 7, "Σπίτι"), "stored");
        EXPECT_EQ(StoreNamed(files, "name_cust", 7, "ΣΠΊΤΙ"), "UniqName");
        EXPECT_EQ(StoreNamed(files, "name_cust", 7, "σπίτι"), "UniqName");
        EXPECT_EQ(StoreNamed(files, "name_cust", 8, "ΣΠΊΤΙ"), "stored");
        // A file is found by its name in another letter case.
        EXPECT_TRUE(files.Locate("id_lib;name_cust", {7, "σΠΊτΙ"}, {.caseInsensitive = true}));
        // The search gives the record with the spelling it was stored with. Library 8 holds the
        // same name in capitals, so this also shows that the library number was respected.
        EXPECT_EQ(files.FieldByName("name_cust").AsString(), "Σπίτι");
    }
}

// The full schema is made first, so the first call has nothing to add and returns an empty list.
// One column is then dropped, and the function must report and fill that one only; the 77 in DTime
// has to stay.
TEST(CustomerColumns, OnlyTheMissingColumnsAreAddedAndFilled)
{
    QTemporaryDir dir;
    db::Database db;
    db.Open(dir.filePath("t.sqlite"));
    CreateOrUpgradeSharedSchema(db, "847159");
    db.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, DTime, name_cust_key) VALUES (1, 1, 'a', 77, 'a')");
    // The second is even for a reason: DOS time counts seconds in steps of two, so an odd one
    // would not come back from the conversion at the end.
    const QDateTime now(QDate(2026, 12, 16), QTime(14, 3, 8));
    EXPECT_TRUE(AddMissingCustomerColumns(db, now).isEmpty());
    db.Exec("ALTER TABLE customer DROP COLUMN LogDT");
    EXPECT_EQ(AddMissingCustomerColumns(db, now), QStringList({"LogDT"}));
    EXPECT_EQ(db.Scalar("SELECT LogDT FROM customer").toInt(), DosDateTime(now));
    EXPECT_EQ(db.Scalar("SELECT DTime FROM customer").toInt(), 77);
    EXPECT_EQ(FromDosDateTime(DosDateTime(now)), now);
}

TEST_F(CustomersTest, LegacyLocalSettingsMoveOnlyIntoLocalSettingsWithoutConfiguration)
{
    // Builds the older settings table in the user's temporary folder, whose name ends in the
    // user's number, before the module looks there. An existing table is dropped first, so the
    // helper can be called again for each part of the test.
    const auto makeCombo = [this](bool withRow = true) {
        QDir().mkpath(Env("tmp") + "/Pravel-" + QString::number(::getuid()));
        db::Database local;
        local.Open(Env("tmp") + "/Pravel-" + QString::number(::getuid()) + "/PravelLocal.sqlite");
        local.Exec("DROP TABLE IF EXISTS combo");
        local.Exec("CREATE TABLE combo (id_param INTEGER, ComPort INTEGER, ModemT INTEGER, ModemS INTEGER, "
                   "DialPref VARCHAR(10), DialM INTEGER, Language INTEGER, LastAcc TEXT)");
        if (withRow)
            local.Exec("INSERT INTO combo VALUES (1, 3, 2, 5, NULL, 1, 2, 'Shop=12\r\nBad=x\r\nZero=0\r\nA=b=7')");
    };
    makeCombo();
    auto data = Start();
    ASSERT_TRUE(data->Running());
    IniFile ini(folder.File("Pravel.ini"));
    // The null DialPref gives no line at all, while the other values appear under their new names.
    EXPECT_EQ(ini.ReadSectionValues("Configuration").Lines(),
              QStringList({"CommPort=3", "ModemType=2", "ModemName=5", "DialMode=1", "Language=2"}));
    // Of the four recent files two remain: "x" is no number and 0 is no valid id. In "A=b=7" the
    // last equals sign separates the name "A=b" from the id 7. The stored lines begin with a
    // quotation mark.
    EXPECT_EQ(ini.ReadSectionValues("LastFiles").Lines(), QStringList({"\"Shop=12", "\"A=b=7"}));
    data.reset();

    // A Configuration section that is already there wins over the older table: the file must keep
    // exactly these bytes, although the table offers another port.
    folder.Write("Pravel.ini", "[Configuration]\nCommPort=9\n");
    makeCombo();
    data = Start();
    EXPECT_EQ(folder.Read("Pravel.ini"), "[Configuration]\nCommPort=9\n");
    data.reset();

    // An empty legacy table is moved too, as an empty language, so it is not looked at again.
    QFile::remove(folder.File("Pravel.ini"));
    makeCombo(false);
    data = Start();
    ASSERT_TRUE(data->Running());
    EXPECT_EQ(IniFile(folder.File("Pravel.ini")).ReadSectionValues("Configuration").Lines(), QStringList({"Language="}));
    EXPECT_TRUE(IniFile(folder.File("Pravel.ini")).ReadSectionValues("LastFiles").IsEmpty());
}

// The first file has one line that does not read as an entry, so none of it is used, its two good
// lines included. It stays where it is and the seeded passcodes go on working.
TEST_F(CustomersTest, NewEntryPasscodesFromLocDataReplaceTheTableOnlyWhenTheyReadRight)
{
    folder.Write("LocData/Log.txt", "1,1,Boss01\n2,2,tech02\nthis is not a line\n");
    auto data = Start();
    EXPECT_TRUE(QFile::exists(folder.File("LocData/Log.txt")));
    EXPECT_EQ(FindEntryPasscode(data->Data, "111111"), 1);
    data.reset();

    folder.Write("LocData/Log.txt", "1,1,Boss01\r\n2,2,tech02\r\n");
    // A leftover Log.old must not get in the way, and neither file may remain afterwards, since
    // they hold the passcodes in plain text.
    folder.Write("LocData/Log.old", "x");
    data = Start();
    EXPECT_FALSE(QFile::exists(folder.File("LocData/Log.txt")));
    EXPECT_FALSE(QFile::exists(folder.File("LocData/Log.old")));
    // The new passcode works in capitals too, and the seeded one no longer does. The count of 2
    // shows that the table was replaced and not added to.
    EXPECT_EQ(FindEntryPasscode(data->Data, "BOSS01"), 1);
    EXPECT_EQ(FindEntryPasscode(data->Data, "111111"), 0);
    EXPECT_EQ(data->Data.Scalar("SELECT count(*) FROM Log").toInt(), 2);
}

TEST_F(CustomersTest, MessagesByNumberAndShowMsg)
{
    auto data = Start();
    // Numbers run from 0 to 134, so 135 is the first one outside the table and gives an empty text
    // rather than an error. Message 21 is filled with a single value here, and its second place
    // reads as a question mark.
    EXPECT_EQ(MsgTable.size(), 135u);
    EXPECT_EQ(MessageOr(0, "x"), "Empty File");
    EXPECT_EQ(MessageOr(24, "x"), "You cannot save an untitled file.\nUse \"File/Rename Customer File\" to set file name.");
    EXPECT_EQ(MessageOr(134, "x"), "If you continue, the registered devices will also be downloaded.");
    EXPECT_EQ(FillMsg(MsgText(21), "Shop"), "The file,'Shop', has been moved to '?'.");
    EXPECT_EQ(MsgText(135), "");

    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    data->ShowMsg(63);
    data->ShowMsg(38);  // empty, and shown as such
    ASSERT_EQ(prompter.Messages().size(), 2);
    EXPECT_EQ(prompter.Messages()[0].text, "File has been opened by another user. Access denied.");
    EXPECT_EQ(prompter.Messages()[0].type, MsgDlgType::Information);
    EXPECT_EQ(prompter.Messages()[1].text, "");
    // No answer is queued for this call: with Quiet set ShowMsg must not ask at all, and the count
    // stays at 2.
    data->Quiet = true;
    data->ShowMsg(63);
    EXPECT_EQ(prompter.Messages().size(), 2);
    data.reset();
    // The module offers itself as the message service while it lives and must withdraw on its way
    // out, or later callers would use a dead object.
    EXPECT_EQ(MessageService(), nullptr);
}

TEST_F(CustomersTest, TheParameterValuesReportFindsItsEventNamesAndRowHeadingsInTheDataModule)
{
    auto data = Start();
    // The report belongs to the data module, so the pointer is good only as long as data is.
    const TParameter* report = data->Report;
    EXPECT_EQ(report->ItemCount(), 69);
    struct Name {
        int item;
        const char* name;
    } names[] = {{5, "Zone 1"}, {12, "Bell CutOff"}, {23, "[E] Key Alarm"}, {49, "Bell Camcel"}, {62, "Pravel Callback"}};
    // A name is reached in two steps: the event number gives a position in the list, and the
    // position gives the name. The numbers have gaps, so they cannot serve as positions
    // themselves.
    for (const Name& n : names)
        EXPECT_EQ(report->GetLookUpName(report->FindLookUpValue(n.item)), n.name) << n.item;
    // A negative position means that the number has no name. The numbers tried lie at both ends
    // and in the gaps, among them 4 and 63, direct neighbours of the named 5 and 62.
    for (const int item : {0, 4, 9, 59, 63, 68})
        EXPECT_LT(report->FindLookUpValue(item), 0) << item;
    const QStringList headings = report->Range().Lines();
    // There is one heading for each of the 69 items, and the slices below rely on that count: the
    // last one starts at 63 and must hold exactly six lines, 63 to 68.
    ASSERT_EQ(headings.size(), 69);
    EXPECT_EQ(headings.mid(0, 5), QStringList({"SYSTEM PARAMETERS", "(01) ", "TELEPHONE PARAMETERS", "(02) ", "ZONE DEFINITION"}));
    EXPECT_EQ(headings.mid(15, 2), QStringList({"EVENT CODES", "(11) "}));
    EXPECT_EQ(headings.mid(57, 3), QStringList({"(52) ", "(53)", "TELEPHONE NUMBERS "}));
    EXPECT_TRUE(headings[60].startsWith("(54)  "));
    EXPECT_EQ(headings.mid(63), QStringList({"Pravel ACCESS CODE", "(57)", "ACCOUNT NUMBER ", "(58)", "INSTALLER CODE ", "(59) "}));
}

}  // namespace
