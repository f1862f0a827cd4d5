/*
 * Closes a main window over running customer data and checks what outlasts it: the saved recent
 * files and the released database.
 */
#include "mainwindow/Main.h"

#include "platform/IniFile.h"
#include "tests/customers/CustomersFixture.h"

using namespace pravel;
using namespace pravel::test;

namespace {

TEST_F(CustomersTest, ClosingTheMainWindowKeepsTheRecentFilesAndClosesTheDatabase)
{
    auto data = Start();
    ASSERT_TRUE(data->Running());
    data->OpenCustomerTables();
    data->RecentFiles.Add("Shop=12");
    {
        TMainForm main;
        main.close();
    }
    // Each list line is stored behind a leading quote, so Shop=12 reads back as "Shop=12.
    EXPECT_EQ(IniFile(folder.File("Pravel.ini")).ReadSectionLines("LastFiles").Lines(), QStringList({"\"Shop=12"}));
    EXPECT_FALSE(data->Data.IsOpen());
    EXPECT_FALSE(data->LibrariesOpen());
}

}  // namespace
