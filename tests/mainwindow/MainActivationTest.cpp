// The main window's first activation and its closing.

#include "MainFixture.h"

#include "customers/MsgTable.h"
#include "foundation/StartupValues.h"
#include "link/CommModem.h"

#include <QKeySequence>
#include <QLabel>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// Creating the window and activating it are separate steps: the checks before show() see it
// disabled with the tables closed, and those after it see what the accepted passcode changed.
TEST_F(MainWindowTest, TheRightPasscodeOpensTheTablesAndOnlyThenEnablesTheWindow)
{
    StartData();
    WatchNotify();
    TMainForm& w = Window();
    EXPECT_FALSE(w.isEnabled());
    EXPECT_FALSE(data->LibrariesOpen());
    EXPECT_EQ(w.windowTitle(), "QZ Pravel Test");
    // The port keeps the window's own settings until a connect sets the line up; its number
    // comes from the local settings (none: port 1).
    EXPECT_EQ(w.Comm->CommPort(), 1);
    EXPECT_EQ(w.Comm->ConnTimeout, 125);
    EXPECT_EQ(w.Comm->Settings, "300,n,8,1");
    EXPECT_EQ(w.Comm->SpeakerMode, smDefault);

    w.show();
    // Here the activation arrives through the event loop after show(), so the test has to wait for
    // it; the other tests call FormActivate directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstActivation; }, 5000));
    EXPECT_EQ(passcodes.asked, 1);
    EXPECT_EQ(notifyTexts, QStringList({"Passcode accepted. Supervisor access."}));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(data->LibrariesOpen());
    // Collects the exit codes the program asks for; empty means that it goes on running.
    EXPECT_TRUE(ended.empty());
    // No window state yet: the window starts maximised; no file is open yet, and the page area
    // stays empty.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.DBItems->isHidden());
    EXPECT_EQ(w.NoFileNote->text().toStdString(), "");
    // The restricted mode hides the service commands.
    EXPECT_FALSE(w.Item("VErrCount")->isVisible());
    EXPECT_FALSE(w.Item("DefHexPar")->isVisible());

    // Activated once: a later activation asks nothing.
    w.FormActivate();
    EXPECT_EQ(passcodes.asked, 1);
}

TEST_F(MainWindowTest, AWrongOrCancelledPasscodeEndsTheProgramWithoutOpeningAnything)
{
    StartData();
    RegisterScreens();
    // An ask that returns true ends the start, so true stands for the passcode not being given.
    passcodes.ask = [] { return true; };
    TMainForm& w = Window();
    w.FormActivate();
    EXPECT_EQ(passcodes.asked, 1);
    EXPECT_EQ(ended, std::vector<int>({0}));
    EXPECT_FALSE(w.isEnabled());
    // The flag stays set after a failed start, so it cannot be what keeps the second FormActivate
    // below from asking again.
    EXPECT_TRUE(w.FirstActivation);
    EXPECT_FALSE(data->LibrariesOpen());
    EXPECT_TRUE(screenLog.isEmpty());
    // The window is gone; nothing is asked again.
    w.FormActivate();
    EXPECT_EQ(passcodes.asked, 1);
}

// Each row starts a new window at one access level and compares the notice and the offered
// commands. Level 4 alone loses the automatic disconnect, and level 3 alone gets the language and
// export commands.
TEST_F(MainWindowTest, TheAccessLevelIsNamedAfterThePasscode)
{
    StartData();
    WatchNotify();
    const struct {
        int level;
        const char* name;
        bool autoDisconnectOffered;
        bool translationUtility;
    } rows[] = {
        {1, "Supervisor", true, false},
        {2, "Technician", true, false},
        {3, "Translation Utility", true, true},
        {4, "Operator", false, false},
    };
    for (const auto& row : rows) {
        notifyTexts.clear();
        TMainForm& w = ActiveWindow(row.level);
        EXPECT_EQ(notifyTexts, QStringList({QString("Passcode accepted. %1 access.").arg(row.name)})) << row.level;
        EXPECT_EQ(w.Item("DiscADnLoad")->isVisible(), row.autoDisconnectOffered) << row.level;
        EXPECT_EQ(w.Item("Lang")->isVisible(), row.translationUtility) << row.level;
        EXPECT_EQ(w.Item("ExpTFiles")->isVisible(), row.translationUtility) << row.level;
        EXPECT_EQ(w.Item("FileNew")->isEnabled(), false) << "no New File dialog is registered";
        // The first activation happens once per window, so the next level needs a new one.
        main.reset();
    }
}

// The window is never activated here: captions and shortcuts have to be in place before any
// passcode.
TEST_F(MainWindowTest, TheMenusCarryTheCaptionsAndShortcutsOfTheirCommands)
{
    StartData();
    TMainForm& w = Window();
    const struct {
        const char* item;
        const char* caption;
        const char* shortcut;
    } rows[] = {
        {"CommConn", "&Connect", ""},
        {"CommDisc", "Disco&nnect", ""},
        {"OffHook", "Off-&Hook", "Ctrl+H"},
        {"CommMon", "&Monitor...", "Ctrl+M"},
        {"FilePrev", "Print Pre&view...", "Ctrl+Shift+P"},
        {"FilePrint", "&Print...", "Ctrl+P"},
        {"UplLog", "&Upload", ""},
        {"ViewLog", "&View...", ""},
        {"ClearLog", "&Clear", ""},
        {"SLimCode", "&Set Limited Code", ""},
        {"CBackup", "Create &Backup...", ""},
        {"RBackup", "Res&tore Backup...", ""},
        {"ConverttoVersion", "Convert to Version...", ""},
        {"EnAllGrpsMi", "Enable &All Groups", "Ctrl+A"},
        {"PeriphSN", "Peripherals SN", ""},
    };
    for (const auto& row : rows) {
        QAction* item = w.Item(row.item);
        // Stops the test at a missing command, which the next lines would otherwise dereference.
        ASSERT_NE(item, nullptr) << row.item;
        EXPECT_EQ(item->text().toStdString(), row.caption) << row.item;
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText).toStdString(), row.shortcut) << row.item;
    }
    // Download reads the check of the device item.
    EXPECT_TRUE(w.Item("PeriphSN")->isCheckable());
}

TEST_F(MainWindowTest, WithoutTheRestrictedModeNoPasscodeIsAskedAndTheSettingsApply)
{
    StartData(false);
    folder.Write("Pravel.ini", "[Configuration]\nLanguage=2\nWindowState=Normal\n");
    // The settings have to be replaced before Window() creates the window that applies them.
    // Language=2 then checks LngOther instead of LngEng, and WindowState=Normal prevents the
    // maximised start that the first test gets without a stored state.
    data->LocalIni = std::make_unique<IniFile>(folder.File("Pravel.ini"));
    TMainForm& w = Window();
    w.FormActivate();
    EXPECT_EQ(passcodes.asked, 0);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.LngOther->isChecked());
    EXPECT_FALSE(w.LngEng->isChecked());
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.Item("VErrCount")->isVisible());
    EXPECT_EQ(Ini("Configuration", "Language"), "2");
}

TEST_F(MainWindowTest, TablesThatCannotBeOpenedEndTheStartWithAnError)
{
    StartData();
    // Dropped while the tables are still unopened, so the failure comes up inside FormActivate,
    // which opens them.
    data->Data.Exec("DROP TABLE librarys");
    prompter.AnswerMessage(mrOk);
    TMainForm& w = Window();
    w.FormActivate();
    ASSERT_EQ(prompter.Messages().size(), 1);
    // Code 1 tells a failed start from a refused passcode, which ends with 0.
    EXPECT_EQ(ended, std::vector<int>({1}));
    EXPECT_FALSE(w.isEnabled());
}

// Runs the same close twice, maximised and then normal, each time with one file opened from the
// menu so that the recent list has exactly one line.
TEST_F(MainWindowTest, ClosingWritesTheWindowStateAndTheRecentFiles)
{
    StartData();
    for (const bool maximised : {true, false}) {
        TMainForm& w = ActiveWindow();
        const int id = AddFile("Shop", 2, "S2.13");
        OpenThroughMenu(id);
        if (maximised)
            w.showMaximized();
        else
            w.showNormal();
        EXPECT_TRUE(w.close());
        // A maximised window reads back as an empty value, which matches the maximised start when
        // no state is stored; only the normal state is written by name.
        EXPECT_EQ(Ini("Configuration", "WindowState"), maximised ? "" : "Normal");
        EXPECT_EQ(IniFile(folder.File("Pravel.ini")).ReadSectionLines("LastFiles").Lines(),
                  QStringList({QString("\"Shop=%1").arg(id)}));
        EXPECT_FALSE(data->Data.IsOpen());
        // The list grows over both rounds, so only its last entry belongs to this close.
        EXPECT_EQ(ended.back(), 0);
        // The window goes before the data it works on. Closing has also closed the database, so
        // the data module is started anew before the next round.
        main.reset();
        data.reset();
        data = Start();
        ASSERT_TRUE(data->Running());
        // Removes the customer and the recent entry of this round; a leftover line in LastFiles
        // would break the comparison with a single entry in the next one.
        data->Data.Exec("DELETE FROM customer WHERE id_cust = ?", {id});
        data->LocalIni->EraseSection("LastFiles");
    }
}

// Covers three closes in turn: during the access notice, during a progress window, and with the
// link connected. The first two are refused without ending the program, and the third goes through
// after one disconnect.
TEST_F(MainWindowTest, ClosingWaitsForTheProgressWindowAndDisconnectsFirst)
{
    StartData();
    MakeNotify();
    TMainForm& w = Window();
    // The access level shown at the first activation holds a close like any progress window;
    // the start goes on once the notice is dismissed.
    bool triedDuringNotice = false;
    bool closedDuringNotice = false;
    // FormActivate does not return while the notice is up, so the attempt to close has to come
    // from a timer that fires meanwhile. It must be started before that call.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!triedDuringNotice && notify->isVisible() && NotifyNotCancelled()) {
            // Set before the close so that a later tick cannot try again.
            triedDuringNotice = true;
            closedDuringNotice = w.close();
            // Dismisses the notice, without which FormActivate would keep waiting.
            CloseNotify();
        }
    });
    poll.start(5);
    w.FormActivate();
    poll.stop();
    ASSERT_TRUE(triedDuringNotice);
    EXPECT_FALSE(closedDuringNotice);
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(w.FirstActivation);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(data->LibrariesOpen());

    int disconnects = 0;
    // Stands in for the real disconnect: it counts the calls and clears the connected flag, as a
    // finished disconnect would.
    SetMainCommand("DisconBtnClick", [&](QObject*) {
        ++disconnects;
        Link().LinkConnected = false;
    });
    ShowNotify("Busy", "Working", true);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(ended.empty());
    CloseNotify();
    Link().LinkConnected = true;
    EXPECT_TRUE(w.close());
    // Exactly one call shows that the close ran the disconnect command itself and did not repeat
    // it.
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(ended, std::vector<int>({0}));
}

}  // namespace
