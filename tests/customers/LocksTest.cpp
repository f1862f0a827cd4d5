/*
 * Checks which record locks the program holds as customer files are opened, saved and listed, how
 * the list of recent files is kept, and when closing packs the database. A second connection to
 * the same database file plays the other workstation and asks whether a record is locked. The
 * installation probes are set before the data module starts, because it settles on local or
 * network mode at the start. What outlives a run is read back from Pravel.ini or from the reopened
 * database file.
 */
#include "RecordFixture.h"

#include "params/DisplayNames.h"
#include "platform/IniFile.h"

using namespace pravel;
using namespace pravel::test;

namespace {

QStringList LastFiles(const QString& path)
{
    // Returns the lines as they stand in the file, including the quotation mark that each stored
    // entry begins with.
    return IniFile(path).ReadSectionLines("LastFiles").Lines();
}

TEST_F(RecordTest, OpeningAnotherFileReleasesTheLockOfTheOneBefore)
{
    // The whole sequence runs in both modes, and the few steps that hold for one mode only are
    // marked by a condition.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network installation" : "local installation");
        SetInstallationProbes({[network](const QString&) { return network; }, {}});
        StartData();
        ASSERT_EQ(data->NetworkMode, network);
        const QString suffix = network ? " N" : " L";
        const int shop = Add({2, "Shop" + suffix, 2, QVariant(), QVariant(), QVariant(), "S2.10"});
        const int home = Add({2, "Home" + suffix, 5, QVariant(), QVariant(), QVariant(), "S2.10"});
        db::Database other;
        other.Open(data->Data.Path());
        db::RecordLocks theirs(other);

        ASSERT_TRUE(data->OpenCustomerFile(shop));
        EXPECT_EQ(data->CurCustId, shop);
        EXPECT_EQ(data->CurLibId, 2);
        EXPECT_TRUE(theirs.LockedByOther("customer", shop));
        // Opening the second file moves the lock: the first record is free again and the second is
        // taken.
        ASSERT_TRUE(data->OpenCustomerFile(home));
        EXPECT_FALSE(theirs.LockedByOther("customer", shop));
        EXPECT_TRUE(theirs.LockedByOther("customer", home));
        // A post of the open file, and a new listing of the files, take its lock again.
        data->ParData->SetModified(true);
        ASSERT_TRUE(data->SaveCustomerFile());
        EXPECT_TRUE(theirs.LockedByOther("customer", home));
        if (network) {
            // The lock is dropped by hand here so that the new listing has something to restore.
            data->Customer->ReleaseRecordLocks();
            EXPECT_FALSE(theirs.LockedByOther("customer", home));
            data->ReopenDataSet(data->CustQ);
            EXPECT_TRUE(theirs.LockedByOther("customer", home));
        }
        // A cancelled edit of the panel type shows what is stored by then in a local installation.
        const QString typeName = data->CPPar->FieldByName("CP_Name").AsString();
        data->CPPar->Edit();
        // The other connection changes the row while it is being edited here, so a cancel that
        // only restored the old values would still show the former name.
        other.Exec("UPDATE CPPar SET CP_Name = 'Renamed' WHERE Id_type = 5");
        data->CPPar->Cancel();
        if (!network) {
            EXPECT_EQ(data->CPPar->FieldByName("CP_Name").AsString(), "Renamed");
        }
        // Puts the name back, so the next pass starts from the same table.
        other.Exec("UPDATE CPPar SET CP_Name = ? WHERE Id_type = 5", {typeName});

        // A file another workstation holds is not opened, and the open one stays as it was,
        // unsaved changes included.
        ASSERT_TRUE(theirs.Lock("customer", shop));
        // A marked byte in an unsaved block: if the refused opening reloaded anything, the byte or
        // the modified flag would be lost.
        data->ParData->Bytes()[0] = 0x5A;
        data->ParData->SetModified(true);
        prompter.AnswerMessage(mrOk);
        EXPECT_FALSE(data->OpenCustomerFile(shop));
        EXPECT_EQ(prompter.Messages().last().text, "File has been opened by another user. Access denied.");
        EXPECT_EQ(data->CurCustId, home);
        EXPECT_EQ(data->CPType, 5);
        EXPECT_EQ(data->Customer->Value("id_cust").toInt(), home);
        EXPECT_EQ(data->ParData->Bytes()[0], 0x5A);
        EXPECT_TRUE(data->IsModified());
        EXPECT_TRUE(theirs.LockedByOther("customer", home));
        // Opening the file that is open already needs nothing.
        EXPECT_TRUE(data->OpenCustomerFile(home));
        theirs.UnlockAll();
        // Ends the pass without unsaved changes, which would otherwise be carried into the restart
        // of the next one.
        data->ParData->SetModified(false);
    }
}

TEST_F(RecordTest, TheRecentFilesKeepTheFourNewestOpenedAndSkipLinesWithoutAFile)
{
    QList<int> ids;
    for (const char* name : {"One", "Two", "Three", "Four", "Five"})
        ids.append(Add({2, name, 2, QVariant(), QVariant(), QVariant(), "S2.10"}));
    for (int id : ids)
        ASSERT_TRUE(data->OpenCustomerFile(id));
    // Entries have the form name=id with the newest first. Five files were opened and four are
    // kept, so One has dropped out.
    EXPECT_EQ(data->RecentFiles.Lines(), QStringList({QString("Five=%1").arg(ids[4]), QString("Four=%1").arg(ids[3]),
                                                       QString("Three=%1").arg(ids[2]), QString("Two=%1").arg(ids[1])}));
    // Opening one of them again moves it to the top without a second line.
    ASSERT_TRUE(data->OpenCustomerFile(ids[2]));
    EXPECT_EQ(data->RecentFiles.Lines(), QStringList({QString("Three=%1").arg(ids[2]), QString("Five=%1").arg(ids[4]),
                                                       QString("Four=%1").arg(ids[3]), QString("Two=%1").arg(ids[1])}));
    // Deleting a file takes it off the list at once.
    ASSERT_TRUE(data->Customer->Locate("id_cust", ids[3]));
    // Four is deleted through the table while another file is open. Its entry goes without any
    // file being opened afterwards.
    data->Customer->Delete();
    EXPECT_EQ(data->RecentFiles.Count(), 3);
    EXPECT_FALSE(data->RecentFiles.Text().contains("Four="));

    data->SaveAndCloseDatabase();
    EXPECT_EQ(LastFiles(folder.File("Pravel.ini")),
              QStringList({QString("\"Three=%1").arg(ids[2]), QString("\"Five=%1").arg(ids[4]),
                           QString("\"Two=%1").arg(ids[1])}));

    // Lines that name no file are left out when the list is read, and not written back.
    data.reset();
    // The module was dropped before this, so the file can be rewritten without a running instance
    // holding the older list. The id follows the last equals sign, so "A=b=7" is the file "A=b"
    // with id 7. The bad lines do not use up places: four valid ones are kept, and Z, the fifth,
    // is cut.
    folder.Write("Pravel.ini", "[LastFiles]\n\"Bad=abc\n\"NoKey\n\"A=b=7\n\"Home=12\n\"X=3\n\"Y=4\n\"Z=5\n");
    StartData();
    EXPECT_EQ(data->RecentFiles.Lines(), QStringList({"A=b=7", "Home=12", "X=3", "Y=4"}));
    data->SaveAndCloseDatabase();
    EXPECT_EQ(LastFiles(folder.File("Pravel.ini")), QStringList({"\"A=b=7", "\"Home=12", "\"X=3", "\"Y=4"}));
}

TEST_F(RecordTest, ADefaultFileIsRememberedByItsModelName)
{
    // The last value marks the file as a default file. The list then uses the model name made from
    // name, type and version, the same one the name field displays.
    const int def = Add({1, "Pelmar Model", 10, QVariant(), QVariant(), QVariant(), "S5.02.10", true});
    ASSERT_TRUE(data->OpenCustomerFile(def));
    EXPECT_TRUE(data->IsDefaultFile);
    const QString model = CPModelName("Pelmar Model", 10, "S5.02.10");
    EXPECT_EQ(data->RecentFiles.Lines(), QStringList({QString("%1=%2").arg(model).arg(def)}));
    EXPECT_EQ(data->Customer->FieldByName("name_cust").DisplayText(), model);
}

TEST_F(CustomersTest, ARunThatNeverOpenedTheTablesLeavesTheRecentFilesAlone)
{
    folder.Write("Pravel.ini", "[LastFiles]\n\"Shop=12\n");
    auto data = Start();
    ASSERT_TRUE(data->Running());
    // Destroying the module must not write out the list: it was not filled in this run, and an
    // empty one would wipe the stored line.
    data.reset();
    EXPECT_EQ(LastFiles(folder.File("Pravel.ini")), QStringList({"\"Shop=12"}));
}

TEST_F(CustomersTest, ClosingPacksALocalDatabaseOnly)
{
    // The second case deletes a single file and still expects packing, so there is no least number
    // of deletions. The last two differ from the first in network mode or in the quiet flag alone.
    struct Case {
        bool network;
        bool quiet;
        int deleted;  // of 400 files
        bool packed;
    } cases[] = {{false, false, 400, true}, {false, false, 1, true}, {true, false, 400, false}, {false, true, 400, false}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("network %1, quiet %2, %3 deleted").arg(c.network).arg(c.quiet).arg(c.deleted).toStdString());
        const QString bulk = QString("Bulk %1 ").arg(++run);
        SetInstallationProbes({[&c](const QString&) { return c.network; }, {}});
        auto data = Start();
        ASSERT_TRUE(data->Running());
        data->OpenCustomerTables();
        {
            // One transaction for all 400 rows spares a commit per row. Each row has a 4096-byte
            // image, so deleting even one frees pages.
            db::Transaction t(data->Data);
            for (int i = 0; i < 400; ++i)
                data->Data.Exec("INSERT INTO customer (id_lib, name_cust, hexpar, name_cust_key) VALUES (1, ?, ?, ?)",
                                {bulk + QString::number(i), QByteArray(4096, 'x'),
                                 db::CaseBlindKey(bulk + QString::number(i))});
            t.Commit();
        }
        // The rows are picked in a subquery because plain SQLite builds accept no LIMIT on DELETE
        // itself.
        data->Data.Exec("DELETE FROM customer WHERE id_cust IN (SELECT id_cust FROM customer WHERE name_cust LIKE ? LIMIT ?)",
                        {bulk + "%", c.deleted});
        // Without free pages beforehand, a count of 0 at the end would prove nothing about
        // packing.
        ASSERT_GT(data->Data.Scalar("PRAGMA freelist_count").toInt(), 0);
        data->Quiet = c.quiet;
        data->SaveAndCloseDatabase();
        // The database is closed at this point only in the cases that pack it; in a network or
        // quiet run it is still open.
        EXPECT_EQ(data->Data.IsOpen(), c.network || c.quiet);
        data.reset();

        db::Database check;
        check.Open(folder.File("Data/Pravel.sqlite"));
        // Read through a fresh connection after the module is gone. Packing leaves no free pages,
        // so a count of 0 has to go with the expected flag in both directions.
        EXPECT_EQ(check.Scalar("PRAGMA freelist_count").toInt() == 0, c.packed);
        check.Close();
    }
}

}  // namespace
