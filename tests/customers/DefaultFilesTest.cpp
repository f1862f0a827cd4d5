#include "CustomersFixture.h"

#include "customers/Schema.h"
#include "params/Versions.h"
#include "params/Maps.h"
#include "tests/params/NewestWirelessLayouts.h"

#include <QDir>

#include <functional>

using namespace pravel;
using namespace pravel::test;

namespace {

QStringList Column(db::Database& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q = db.Exec(sql);
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Default files as a delivery of the program would bring them.
void Deliver(db::Database& db, const QList<QPair<QString, int>>& files)
{
    db.Exec("DROP TABLE IF EXISTS DefFiles");
    db.Exec("CREATE TABLE DefFiles (id_cust INTEGER PRIMARY KEY, name_cust VARCHAR(40), id_s_type INTEGER, "
            "HexPar BLOB, User_names BLOB, Version VARCHAR(30), Comment TEXT, DialGSM BOOLEAN)");
    for (const auto& [name, type] : files)
        db.Exec("INSERT INTO DefFiles (name_cust, id_s_type, HexPar, User_names, Version, Comment, DialGSM) "
                "VALUES (?, ?, ?, ?, 'S5.02.10', 'template', 1)",
                {name, type, QByteArray(16, char(type)), QByteArray("\x00\xFFnames", 7)});
}

const QString kDefaults = "SELECT name_cust FROM customer WHERE \"Default\" = 1 ORDER BY name_cust";

TEST_F(CustomersTest, DefaultFilesAreInstalledOnceAsTheEditionWantsThem)
{
    struct Case {
        QByteArray site;
        QStringList installed;
    } cases[] = {
        {"", {"Beta", "Ondrel Pelmar", "Ondrel Pelmar Hybrid"}},
        {"USEdition=1\n", {"Alpha", "Ondrel Pelmar", "Ondrel Pelmar Hybrid"}},
        {"HybridDefaultsExcluded=1\n", {"Beta", "Ondrel Pelmar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site.constData());
        Site(c.site);
        auto data = Start();
        ASSERT_TRUE(data->Running());
        Deliver(data->Data, {{"%UAlpha", 11}, {"Beta", 11}, {"Ondrel Pelmar Hybrid", 10}, {"Ondrel Pelmar", 10}});
        data->OpenCustomerTables();
        EXPECT_EQ(Column(data->Data, kDefaults), c.installed);
        EXPECT_EQ(Column(data->Data, "SELECT DISTINCT id_lib || ',' || DialDly || ',' || Version || ',' || comment || "
                                     "',' || DialGSM || ',' || length(hexpar) || ',' || hex(User_names) "
                                     "FROM customer WHERE \"Default\" = 1"),
                  QStringList({"1,30,S5.02.10,template,1,16,00FF6E616D6573"}));
        // The source is kept under its processed name: the next start installs nothing.
        EXPECT_FALSE(data->Data.TableExists("DefFiles"));
        EXPECT_EQ(data->Data.Scalar("SELECT count(*) FROM DefFilesProc").toInt(), 4);
        const QStringList keys = Column(data->Data, "SELECT id_cust FROM customer ORDER BY id_cust");
        data.reset();
        data = Start();
        data->OpenCustomerTables();
        EXPECT_EQ(Column(data->Data, "SELECT id_cust FROM customer ORDER BY id_cust"), keys);
    }
}

TEST_F(CustomersTest, AFailureWhileInstallingDefaultFilesKeepsThePreviousOnes)
{
    auto data = Start();
    data->OpenCustomerTables();
    const QStringList seeded = Column(data->Data, kDefaults);
    // One per model (the US file of type 11 stays out).
    ASSERT_EQ(seeded.size(), DefaultFileSeeds().size() - 1);

    Deliver(data->Data, {{"Alpha", 2}, {"Broken", 5}});
    data->Data.Exec("CREATE TRIGGER injected BEFORE INSERT ON customer WHEN NEW.name_cust = 'Broken' "
                    "BEGIN SELECT RAISE(ABORT, 'injected write failure'); END");
    prompter.AnswerMessage(mrOk);
    data->OpenCustomerTables();
    EXPECT_TRUE(prompter.Messages().last().text.contains("injected write failure"));
    EXPECT_EQ(Column(data->Data, kDefaults), seeded);
    EXPECT_TRUE(data->Data.TableExists("DefFiles"));
    EXPECT_EQ(data->Customer->RecordCount(), seeded.size());

    data->Data.Exec("DROP TRIGGER injected");
    data->OpenCustomerTables();
    EXPECT_EQ(Column(data->Data, kDefaults), QStringList({"Alpha", "Broken"}));

    // After a restore the kept source installs them again.
    data->Data.Exec("DELETE FROM customer WHERE name_cust = 'Alpha'");
    data->RefreshDefaultFiles(1);
    EXPECT_EQ(Column(data->Data, kDefaults), QStringList({"Alpha", "Broken"}));
    EXPECT_TRUE(data->Data.TableExists("DefFilesProc"));
}

// A default file is saved as any file: one named like another is refused, and one without a
// name is reported as an untitled file.
TEST_F(CustomersTest, DefaultFilesWithATakenNameOrNoNameAreReportedAsTheirSaveWould)
{
    auto data = Start();
    Deliver(data->Data, {{"Alpha", 2}, {"ALPHA", 5}, {"", 5}, {"Beta", 5}});
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    data->OpenCustomerTables();
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"File has been opened by another user. Access denied.",
                           "You cannot save an untitled file.\nUse \"File/Rename Customer File\" to set file name."}));
    EXPECT_EQ(Column(data->Data, kDefaults), QStringList({"", "Alpha", "Beta"}));
    EXPECT_EQ(data->Data.Scalar("SELECT id_s_type FROM customer WHERE name_cust = 'Alpha'").toInt(), 2);
}

// The default files of library 1 as a text per file, and the kept source as a text per row.
QStringList DefaultFiles(db::Database& db)
{
    return Column(db, "SELECT name_cust || ',' || id_s_type || ',' || ifnull(Version, '') || ',' || hex(hexpar) "
                      "FROM customer WHERE id_lib = 1 AND \"Default\" = 1 ORDER BY name_cust");
}
QStringList KeptSource(db::Database& db)
{
    return Column(db, "SELECT name_cust || ',' || id_s_type || ',' || ifnull(Version, '') || ',' || hex(HexPar) "
                      "FROM DefFilesProc ORDER BY name_cust");
}

// An installation whose default files were installed and whose source is kept, started by a
// program with a newer schema: the upgrade and the next opening of the tables keep them all.
TEST_F(CustomersTest, TheDefaultFilesSurviveTheUpgradeOfTheirDatabase)
{
    const auto olderShape = [this] {
        QDir().mkpath(folder.File("Data"));
        db::Database old;
        old.Open(folder.File("Data/Pravel.sqlite"));
        CreateOlderShapeTables(old);
        old.Exec("CREATE TABLE DefFilesProc (id_cust INTEGER PRIMARY KEY, name_cust VARCHAR(40), id_s_type INTEGER, "
                 "HexPar BLOB, User_names BLOB, Version VARCHAR(30), Comment TEXT, DialGSM BOOLEAN)");
        old.Exec("INSERT INTO librarys VALUES ('Default Files', 1, NULL), ('Smith', 2, NULL)");
        old.Exec("INSERT INTO setup VALUES ('CUSTOMER', 4), ('LIBRARYS', 3)");
        struct Row {
            int id;
            const char* name;
            int type;
            const char* version;
        };
        for (const Row& r : {Row{1, "Alpha", 2, "H60 S205"}, Row{2, "Beta", 14, "FH020501"}}) {
            const QByteArray image(16, char(r.id + 0x40));
            old.Exec("INSERT INTO DefFilesProc (name_cust, id_s_type, HexPar, Version) VALUES (?, ?, ?, ?)",
                     {r.name, r.type, image, r.version});
            old.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type, hexpar, Version, \"Default\", DialDly) "
                     "VALUES (?, 1, ?, ?, ?, ?, 1, '30')",
                     {r.id, r.name, r.type, image, r.version});
        }
        old.Exec("INSERT INTO customer (id_cust, id_lib, name_cust, id_s_type) VALUES (3, 2, 'Shop', 2)");
    };
    const auto previousVersion = [this] {
        {
            auto data = Start();
            ASSERT_TRUE(data->Running());
            data->OpenCustomerTables();
        }
        db::Database db;
        db.Open(folder.File("Data/Pravel.sqlite"));
        db.SetUserVersion(kSchemaVersion - 1);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {{"an older shape", olderShape}, {"the previous schema version", previousVersion}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder.File("Data")).removeRecursively();
        c.make();
        QStringList files;
        QStringList source;
        {
            db::Database db;
            db.Open(folder.File("Data/Pravel.sqlite"));
            files = DefaultFiles(db);
            source = KeptSource(db);
        }
        ASSERT_FALSE(files.isEmpty());
        ASSERT_FALSE(source.isEmpty());

        auto data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        const QStringList after = DefaultFiles(data->Data);
        for (const QString& f : files)
            EXPECT_TRUE(after.contains(f)) << f.left(60).toStdString();
        const QStringList keptAfter = KeptSource(data->Data);
        for (const QString& s : source)
            EXPECT_TRUE(keptAfter.contains(s)) << s.left(60).toStdString();
        EXPECT_FALSE(data->Data.TableExists("DefFiles"));
        EXPECT_TRUE(prompter.Messages().isEmpty());

        // And the start after that changes nothing.
        data.reset();
        data = Start();
        data->OpenCustomerTables();
        EXPECT_EQ(DefaultFiles(data->Data), after);
    }
}

// Installations of the previous version whose templates were delivered blank (no version, zero
// image), or whose default files were lost: the upgrade delivers this version's templates and
// keeps every default file of the installation's own.
TEST_F(CustomersTest, AnUpgradeDeliversTheTemplatesThatWereBlankOrLost)
{
    const auto blankTemplates = [](db::Database& db) {
        db.Exec("UPDATE DefFilesProc SET HexPar = zeroblob(length(HexPar)), Version = ''");
        db.Exec("DELETE FROM DefFilesProc WHERE name_cust IN ('Halvex', 'Marvix')");
        db.Exec("INSERT INTO DefFilesProc (name_cust, id_s_type, HexPar, Version) VALUES ('Own', 2, x'0102', 'H60 S031')");
    };
    const auto lost = [](db::Database& db) {
        db.Exec("DELETE FROM DefFilesProc");
        db.Exec("DELETE FROM customer WHERE \"Default\" = 1");
    };
    struct Case {
        const char* what;
        std::function<void(db::Database&)> make;
        bool own;
    } cases[] = {{"blank templates", blankTemplates, true}, {"lost default files", lost, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder.File("Data")).removeRecursively();
        {
            auto data = Start();
            ASSERT_TRUE(data->Running());
            data->OpenCustomerTables();
            c.make(data->Data);
            // What an earlier version installed from its source.
            data->RefreshDefaultFiles(1);
            data->Data.SetUserVersion(kSchemaVersion - 1);
        }
        auto data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        const QStringList files = DefaultFiles(data->Data);
        for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
            const QString name = QString::fromLatin1(seed.name);
            if (name.startsWith("%U"))
                continue;
            const QString expected = QStringList({name, QString::number(seed.type), seed.version,
                                                  QString::fromLatin1(DefaultFileImage(seed).toHex().toUpper())})
                                         .join(',');
            EXPECT_TRUE(files.contains(expected)) << name.toStdString();
        }
        EXPECT_EQ(files.contains("Own,2,H60 S031,0102"), c.own);
        EXPECT_EQ(KeptSource(data->Data).size(), files.size() + 1);  // with the US file of type 11
        EXPECT_TRUE(prompter.Messages().isEmpty());
    }
}

// The blocks the maps name as "Data1.X", with a wireless image, for the time of a test.
struct WirelessData1 {
    explicit WirelessData1(const QByteArray& image)
    {
        module.setObjectName("Data1");
        for (const auto& [name, size] : {std::pair{"ParData", 4096}, {"Names", 512}, {"Status", 79}, {"Temp", 100},
                                         {"Log", 100}}) {
            auto* b = new TDataInfo(&module);
            b->setObjectName(QLatin1String(name));
            b->Allocate(size);
            if (QLatin1String(name) == QLatin1String("ParData"))
                ParData = b;
        }
        ParData->SetBuffer(image);
        RegisterParamModule("Data1", &module);
    }
    ~WirelessData1() { UnregisterParamModule(&module); }
    QObject module;
    TDataInfo* ParData = nullptr;
};

// What an editor of the parameter accepts of a value a default file shows: a lookup value that
// names a line, a number inside the parameter's limits (and at least minimum), digits only where
// only digits are typed.
void expectAccepted(const TParameter* p, const QString& text, int minimum, const std::string& name, int item)
{
    if (!p->GetLookUpList().IsEmpty()) {
        EXPECT_FALSE(text.isEmpty()) << name << " " << item << " holds an unnamed value";
    } else if (p->DataType() == dtInteger) {
        const int v = text.toInt();
        EXPECT_GE(v, std::max(p->MinValue(), minimum)) << name << " " << item;
        EXPECT_LE(v, p->MaxValue()) << name << " " << item;
    } else if (p->Range().Count() == 1 && p->Range()[0] == QLatin1String("[0-9]")) {
        for (const QChar c : text)
            EXPECT_TRUE(c.isDigit()) << name << " " << item << " shows " << text.toStdString();
    }
}

// A new file of the older wireless family loads through every parameter of its layout without a
// value its editor would refuse: numbers inside their limits (the type-11 CP01 limits included),
// lookups on a named value, digits where only digits are typed, and the master and installer
// codes set; the three call attempts that the screen unpacks lie between 1 and 15.
TEST(OlderWirelessDefaultFiles, LoadThroughEveryParameterWithinItsLimits)
{
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        if (seed.type != 6 && seed.type != 11)
            continue;
        SCOPED_TRACE(seed.name);
        const QString version = QString::fromLatin1(seed.version);
        const QByteArray image = DefaultFileImage(seed);
        ASSERT_EQ(image.size(), 4096);
        WirelessData1 data1(image);
        ASSERT_EQ(data1.ParData->Buffer(), image);
        TParamWLess base;
        TParamWLess207 w207;
        TParamWLess211 w211;
        TParamOrigWLess orig;
        TParamWLessKRV krv;
        base.MergeParamModule(&orig);
        if (seed.type == 11)
            base.MergeParamModule(&krv);
        else if (VersionFeature(version, 18, 6))
            base.MergeParamModule(&w211);
        else if (VersionFeature(version, 15, 6))
            base.MergeParamModule(&w207);

        // What CP01 firmware asks beyond the map's own limits.
        const QHash<QString, int> cp01Minimum{{"SySDelay", 15}, {"GeEnTime", 30}, {"GeExTime", 45}};
        for (TParameter* p : base.Parameters()) {
            if (p->DataInfo() != data1.ParData)
                continue;
            const std::string name = p->objectName().toStdString();
            for (int item = 1; item <= p->ItemCount(); ++item) {
                QString text;
                ASSERT_EQ(p->UpdValues(text, item, 'R'), UpdResult::Ok) << name << " " << item;
                expectAccepted(p, text, seed.type == 11 ? cp01Minimum.value(p->objectName()) : 0, name, item);
            }
        }
        TParameter* codes = base.Param("UserCode");
        for (int slot : {1, 32}) {
            QString code;
            codes->UpdValues(code, slot, 'R');
            EXPECT_GE(code.toInt(), 1) << "user " << slot;
        }
        const int attempts = seed.type == 11 ? 88 : 83;
        for (const int nibble : {uchar(image[attempts]) >> 4, uchar(image[attempts]) & 15, uchar(image[attempts + 1]) >> 4}) {
            EXPECT_GE(nibble, 1);
            EXPECT_LE(nibble, 15);
        }
        // Descriptors and names are blank, as the panel keeps them.
        EXPECT_EQ(image.mid(base.Param("ZoLCD")->Address(), 16), QByteArray(16, ' '));
        EXPECT_EQ(image.mid(base.Param("UserName")->GetAddress(32), 16), QByteArray(16, ' '));
    }
}

// A new file of the newest wireless families loads, in the layout of its firmware line, through
// every parameter of the map: each parameter reads its bytes, and each one the layout has shows a
// value its editor accepts (numbers inside their limits, also the CP01 limits of feature 34,
// lookups on a named value, digits where only digits are typed); the master and installer codes
// are set, the texts blank, and the call attempts the screen unpacks lie between 1 and 15.
TEST(NewestWirelessDefaultFiles, LoadThroughEveryParameterWithinItsLimits)
{
    int seen = 0;
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        if (seed.type != 10 && seed.type != 15)
            continue;
        ++seen;
        SCOPED_TRACE(seed.name);
        const QString version = QString::fromLatin1(seed.version);
        const QByteArray image = DefaultFileImage(seed);
        ASSERT_EQ(image.size(), 4096);
        WirelessData1 data1(image);
        TParamWLe10 base;
        TParamWLeGPRS gprs;
        TParamWLe10Orig orig;
        TParamWLe10Zyb zyb;
        const bool zybLine = seed.type == 10 && VersionFeature(version, 63, 10);
        const bool gprsLayout = seed.type == 15 || zybLine || VersionFeature(version, 35, 10);
        const bool wifi = seed.type == 15 && VersionFeature(version, 77, 15);
        base.MergeParamModule(&orig);
        if (gprsLayout)
            base.MergeParamModule(&gprs);
        if (zybLine)
            base.MergeParamModule(&zyb);
        const QStringList lacks = newest::LayoutLacks(gprsLayout, zybLine, wifi);

        const QHash<QString, int> cp01Minimum{{"SySDelay", 15}, {"GeEnTime", 30}, {"GeExTime", 45}};
        for (TParameter* p : base.Parameters()) {
            if (p->DataInfo() != data1.ParData)
                continue;
            const std::string name = p->objectName().toStdString();
            const bool checked = !lacks.contains(p->objectName());
            for (int item = 1; item <= p->ItemCount(); ++item) {
                QString text;
                ASSERT_EQ(p->UpdValues(text, item, 'R'), UpdResult::Ok) << name << " " << item;
                if (!checked)
                    continue;
                expectAccepted(p, text, cp01Minimum.value(p->objectName()), name, item);
            }
        }
        TParameter* codes = base.Param("UserCode");
        for (int slot : {1, 32}) {
            QString code;
            codes->UpdValues(code, slot, 'R');
            EXPECT_GE(code.toInt(), 1) << "user " << slot;
        }
        QList<int> attempts;
        if (gprsLayout) {
            TParameter* perLine = base.Param("CoAcRet");
            for (int line = 1; line <= perLine->ItemCount(); ++line) {
                QString n;
                perLine->UpdValues(n, line, 'R');
                attempts.append(n.toInt());
            }
        } else {
            attempts = {uchar(image[272]) >> 4, uchar(image[272]) & 15, uchar(image[273]) >> 4};
        }
        for (const int n : attempts) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, 15);
        }
        for (const char* text : {"ZoLCD", "UserName", "CoTel", "DeKFDesc", "SyBaner"}) {
            TParameter* p = base.Param(text);
            EXPECT_EQ(image.mid(p->GetAddress(p->ItemCount()), 16), QByteArray(16, ' ')) << text;
        }
    }
    EXPECT_EQ(seen, 6);
}

}  // namespace
