#include "CustomersFixture.h"

#include "customers/Schema.h"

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
    // One per panel type with an image (type 13 has none; the US file of type 11 stays out).
    ASSERT_EQ(seeded.size(), PanelTypeSeeds().size() - 1);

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

TEST_F(CustomersTest, ADefaultFileNamedLikeAnotherIsRefusedAsAFileOfThatName)
{
    auto data = Start();
    Deliver(data->Data, {{"Alpha", 2}, {"ALPHA", 5}, {"Beta", 5}});
    prompter.AnswerMessage(mrOk);
    data->OpenCustomerTables();
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"File has been opened by another user. Access denied."}));
    EXPECT_EQ(Column(data->Data, kDefaults), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(data->Data.Scalar("SELECT id_s_type FROM customer WHERE name_cust = 'Alpha'").toInt(), 2);
}

}  // namespace
