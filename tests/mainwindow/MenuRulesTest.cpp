/*
 * Checks the rules that decide which menu items of the main window are enabled and visible. A test
 * builds a MenuState, passes it to ComputeMenuRules and looks up one item by name in the returned
 * set. States start from Connected or Offline and change only the fields a case is about, so the
 * result can be traced to those fields. Both parts of a rule are optional: the first test takes a
 * missing enabled as disabled, the second takes a missing visible as visible.
 */
#include "mainwindow/MenuRules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pravel;

namespace {

// A Tarsel file open at level 1, connected to the same panel, identified, over the port.
MenuState Connected()
{
    // Type and version are the same on the file's side and on the connection's side, which is what
    // makes this the same panel. A case about a different panel changes just one side.
    MenuState s;
    s.fileOpen = true;
    s.librarySelected = true;
    s.level = 1;
    s.custType = 2;
    s.paramFamily = 2;
    s.fileVersion = "S2.13";
    s.connected = true;
    s.identified = true;
    s.connType = 2;
    s.connVersion = "S2.13";
    s.tickRunning = true;
    s.portOpen = true;
    s.modemType = 1;
    // With two libraries and the second one current, deleting and renaming are not held back by
    // the count or by the default library, which has id 1. The cases for those limits set the
    // count or the id to 1.
    s.libraryCount = 2;
    s.currentLibraryId = 2;
    return s;
}

// Offline, port open, Hayes modem: ready to connect.
MenuState Offline()
{
    // Starting from Connected keeps the file, the level, the open port and the modem, so the two
    // states differ only in the link itself. A connType of -1 stands for no panel and matches no
    // type used here.
    MenuState s = Connected();
    s.connected = false;
    s.identified = false;
    s.connType = -1;
    s.connVersion.clear();
    s.tickRunning = false;
    return s;
}

// The state is held as a function, so that a row can name Connected or Offline directly or carry a
// changed version of either.
struct Row {
    const char* what;
    std::function<MenuState()> state;
    const char* item;
    bool enabled;
};

// The CommConn rows cover which panel may use which line. With modemType 0, type 1 connects and
// type 5 does not. With modemType 2, types 6 and 15 connect and type 2 does not, and type 15 does
// so even with the port closed. In tcpMode, types 10 and 15 connect, while 2, 6, 13 and 14 do not,
// 14 not even with dialGsmChecked set.
TEST(MenuRules, EnablingFollowsTheLinkTheAccessLevelAndThePanelType)
{
    // Base and change are copied into the returned lambda, which builds a fresh state at each
    // call. No row can therefore alter the state of another.
    const auto with = [](MenuState (*base)(), std::function<void(MenuState&)> change) {
        return [base, change] {
            MenuState s = base();
            change(s);
            return s;
        };
    };
    // Level 4 blocks both transfer directions as well as new, save as, rename and import. A
    // download also needs matching panels: connType 5 against custType 2 turns it off, and so does
    // quimboLevel 3 against connLevel 4, while veskoLevel 4 against connLevel 4 leaves it on. A
    // default file can be exported and printed but not saved, moved or deleted.
    const Row rows[] = {
        // transfers need an identified connection, an editing level and the same panel
        {"upload while identified", Connected, "CommUpl", true},
        {"download to the same panel", Connected, "CommDnl", true},
        {"not identified", with(Connected, [](MenuState& s) { s.identified = false; }), "CommMon", false},
        {"operator level uploads nothing", with(Connected, [](MenuState& s) { s.level = 4; }), "CommUpl", false},
        {"operator level downloads nothing", with(Connected, [](MenuState& s) { s.level = 4; }), "CommDnl", false},
        {"another panel type", with(Connected, [](MenuState& s) { s.connType = 5; }), "CommDnl", false},
        {"the screen's level differs from the panel's",
         with(Connected, [](MenuState& s) { s.quimboLevel = 3; s.connLevel = 4; }), "CommDnl", false},
        {"the screen's level equals the panel's",
         with(Connected, [](MenuState& s) { s.veskoLevel = 4; s.connLevel = 4; }), "CommDnl", true},
        {"disconnect while the tick runs", Connected, "CommDisc", true},
        {"no disconnect while dialling", with(Connected, [](MenuState& s) { s.connecting = true; }), "CommDisc", false},
        // connecting
        {"connect over an open port", Offline, "CommConn", true},
        {"no connect while connected", Connected, "CommConn", false},
        {"no connect without a file", with(Offline, [](MenuState& s) { s.fileOpen = false; }), "CommConn", false},
        {"no connect while the progress window runs", with(Offline, [](MenuState& s) { s.notifyRunning = true; }),
         "CommConn", false},
        {"no connect on a closed port", with(Offline, [](MenuState& s) { s.portOpen = false; }), "CommConn", false},
        {"a slow panel with the line interface",
         with(Offline, [](MenuState& s) { s.custType = 1; s.paramFamily = 1; s.modemType = 0; }), "CommConn", true},
        {"a fast panel never over the line interface",
         with(Offline, [](MenuState& s) { s.custType = 5; s.modemType = 0; }), "CommConn", false},
        {"PC Connect serves the wireless types", with(Offline, [](MenuState& s) { s.custType = 6; s.modemType = 2; }),
         "CommConn", true},
        {"PC Connect does not serve Tarsel", with(Offline, [](MenuState& s) { s.modemType = 2; }), "CommConn", false},
        {"PC Connect's USB cable needs no open port",
         with(Offline, [](MenuState& s) { s.custType = 15; s.modemType = 2; s.portOpen = false; }), "CommConn", true},
        // Only the newest wireless panels are reached over TCP/IP; the others answer on a line.
        {"TCP serves type 10", with(Offline, [](MenuState& s) { s.tcpMode = true; s.custType = 10; }), "CommConn", true},
        {"TCP serves type 15", with(Offline, [](MenuState& s) { s.tcpMode = true; s.custType = 15; }), "CommConn", true},
        {"TCP does not serve Tarsel", with(Offline, [](MenuState& s) { s.tcpMode = true; }), "CommConn", false},
        {"TCP does not serve the older wireless family",
         with(Offline, [](MenuState& s) { s.tcpMode = true; s.custType = 6; }), "CommConn", false},
        {"TCP does not serve the cellular link",
         with(Offline, [](MenuState& s) { s.tcpMode = true; s.custType = 14; s.dialGsmChecked = true; }), "CommConn", false},
        {"TCP serves no panel without an image", with(Offline, [](MenuState& s) { s.tcpMode = true; s.custType = 13; }),
         "CommConn", false},
        {"modem init only while idle", Connected, "ModInit", false},
        {"modem init offline", Offline, "ModInit", true},
        // files
        {"a default file is not saved", with(Connected, [](MenuState& s) { s.defaultFile = true; }), "FileSave", false},
        {"a default file is exported", with(Connected, [](MenuState& s) { s.defaultFile = true; }), "FileExport", true},
        {"a default file is printed", with(Connected, [](MenuState& s) { s.defaultFile = true; }), "FilePrint", true},
        {"a default file is not moved", with(Offline, [](MenuState& s) { s.defaultFile = true; s.otherLibraries = true; }),
         "Move", false},
        {"a default file is not deleted", with(Offline, [](MenuState& s) { s.defaultFile = true; }), "DelFile", false},
        {"no file deleted while connected", Connected, "DelFile", false},
        {"an untitled file is not exported", with(Connected, [](MenuState& s) { s.untitled = true; }), "FileExport", false},
        {"no image, no print", with(Connected, [](MenuState& s) { s.imageMissing = true; }), "FilePrint", false},
        {"no report for the type, no preview", with(Offline, [](MenuState& s) { s.printReport = false; }), "FilePrev",
         false},
        {"a type without a print report is still compared", with(Offline, [](MenuState& s) { s.printReport = false; }),
         "Compare", true},
        {"a type without a comparison", with(Offline, [](MenuState& s) { s.comparison = false; }), "Compare", false},
        {"operator: no new file", with(Offline, [](MenuState& s) { s.level = 4; }), "FileNew", false},
        {"operator: no save as", with(Offline, [](MenuState& s) { s.level = 4; }), "SaveAs", false},
        {"operator: no rename", with(Offline, [](MenuState& s) { s.level = 4; }), "RenFile", false},
        {"operator: no import", with(Offline, [](MenuState& s) { s.level = 4; }), "FileImport", false},
        {"the default library is never renamed", with(Offline, [](MenuState& s) { s.currentLibraryId = 1; }), "RenLib",
         false},
        {"one library cannot be deleted", with(Offline, [](MenuState& s) { s.libraryCount = 1; }), "DelLib", false},
        {"move needs another library", Offline, "Move", false},
        // the log and the wireless commands
        {"a Tarsel log of another firmware line", with(Connected, [](MenuState& s) {
             s.tarselExists = true;
             // The file stays at S2.13, so only the panel's version departs from it, and the log
             // upload is off although the type still matches.
             s.connVersion = "S3.01";
         }), "UplLog", false},
        {"a Vesko panel of the older firmware keeps its log",
         with(Connected, [](MenuState& s) { s.custType = s.connType = 8; s.connVersion = "S116"; }), "ClearLog", false},
        {"a type 7 panel has no log command",
         with(Connected, [](MenuState& s) { s.custType = s.connType = 7; }), "ClearLog", false},
        {"a Vesko panel of newer firmware clears its log",
         with(Connected, [](MenuState& s) { s.custType = s.connType = 8; s.connVersion = "VZ025"; }), "ClearLog", true},
        {"download changes of a Zyb panel needs an upload first", with(Connected, [](MenuState& s) {
             // Both types are set together, as are both versions below, so a mismatch between file
             // and panel cannot be what disables the item.
             s.custType = s.connType = 10;
             s.fileVersion = s.connVersion = "S2.13.05";
             s.wless10Level = 0;
             s.isT10Zyb = true;
         }), "DnLoadChgs", false},
        {"... and is offered after it", with(Connected, [](MenuState& s) {
             s.custType = s.connType = 10;
             s.fileVersion = s.connVersion = "S2.13.05";
             s.wless10Level = 0;
             s.isT10Zyb = true;
             // This flag is the only difference from the row before, so it alone turns the item
             // on.
             s.uploadedThisConnection = true;
         }), "DnLoadChgs", true},
        {"the limited code needs a slot", with(Connected, [](MenuState& s) {
             s.custType = s.connType = 6;
             // A level of 0 means no slot for the limited code, so the item is off although the
             // panel is connected and identified.
             s.wless6Level = 0;
         }), "SLimCode", false},
        {"the event groups' command follows the grid's focus",
         with(Connected, [](MenuState& s) { s.eventGroupFocused = true; }), "EnAllGrpsMi", true},
        {"no modem configuration during a connection", Connected, "Config", false},
        {"no language menu while the utility is up",
         with(Connected, [](MenuState& s) { s.translationUtilityShown = true; }), "LangMenu", false},
    };
    for (const Row& row : rows) {
        const MenuRuleSet rules = ComputeMenuRules(row.state());
        // A mistyped item name would give an empty rule, which reads as disabled and would satisfy
        // the rows that expect false. The name is therefore checked first, and an unknown one ends
        // the test.
        ASSERT_TRUE(rules.contains(row.item)) << row.what;
        // An unset value counts as disabled, so a row that expects true needs a rule that says so
        // outright.
        EXPECT_EQ(rules.value(row.item).enabled.value_or(false), row.enabled) << row.what << " (" << row.item << ")";
    }
}

// Visibility is tested over the panel type, the US edition and the file version, with the link
// left connected throughout.
TEST(MenuRules, VisibilityFollowsThePanelType)
{
    // The defaults stand for an edition outside the US and version S2.13, so a call names only
    // what it varies. Only the file's side changes; connType keeps the value 2 from Connected.
    const auto visible = [](int type, const char* item, bool us = false, const char* version = "S2.13") {
        MenuState s = Connected();
        s.custType = type;
        s.fileVersion = version;
        // The family has to fit the type: types 1, 4, 7, 8 and 9 get family 1 and the others
        // family 2, so type 8 gives 1 and type 10 gives 2.
        s.paramFamily = type == 1 || type == 4 || type == 7 || type == 8 || type == 9 ? 1 : 2;
        s.usEdition = us;
        // The option is on in all of these cases, so LowCostPSTN depends on type and version
        // alone.
        s.lowCostOption = true;
        return ComputeMenuRules(s).value(item).visible.value_or(true);
    };
    EXPECT_TRUE(visible(5, "UplLang"));
    EXPECT_FALSE(visible(2, "UplLang"));
    EXPECT_TRUE(visible(2, "Log"));
    EXPECT_FALSE(visible(1, "Log"));
    EXPECT_FALSE(visible(1, "DialOnes"));
    EXPECT_TRUE(visible(10, "SLimCode"));
    // The US edition hides this item for type 10, while SDefUserCodes stays visible for the same
    // type and edition.
    EXPECT_FALSE(visible(10, "SLimCode", true));
    EXPECT_TRUE(visible(10, "SDefUserCodes", true));
    EXPECT_TRUE(visible(6, "PeriphSN"));
    EXPECT_FALSE(visible(2, "PeriphSN"));
    EXPECT_TRUE(visible(15, "ConverttoVersion"));
    // For type 10 the version decides: S1.05.00 shows the item and S2.13.05 hides it. Type 15 does
    // not show it with the default version.
    EXPECT_TRUE(visible(10, "LowCostPSTN", false, "S1.05.00"));
    EXPECT_FALSE(visible(10, "LowCostPSTN", false, "S2.13.05"));
    EXPECT_FALSE(visible(15, "LowCostPSTN"));
}

}  // namespace
