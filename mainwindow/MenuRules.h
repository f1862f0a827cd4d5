#pragma once

// Which command of the main window is enabled, and which is visible, as a function of the open
// file, the user's access level and the panel link. Nothing here reads the window: the window
// gathers the state, the rules decide, the window applies the result to its items by name.

#include <QHash>
#include <QString>

#include <optional>

namespace pravel {

struct MenuState {
    bool notifyRunning = false;  // the progress window is in use

    // the open file
    bool fileOpen = false;
    bool librarySelected = false;
    int level = 3;  // access level 1 to 4
    bool defaultFile = false;
    bool untitled = false;
    bool imageMissing = false;
    bool printReport = true;   // a print report exists for the file's panel type
    bool comparison = true;    // the file's panel type can be compared
    int paramFamily = 2;
    int custType = 0;
    QString fileVersion;

    // the link
    bool connected = false;
    bool identified = false;
    int connType = -1;
    QString connVersion;
    int connLevel = 0;
    bool tickRunning = false;  // a connection has been started
    bool connecting = false;   // the connect command runs
    bool tcpMode = false;
    int modemType = 1;
    bool bell103 = false;
    bool portOpen = false;
    bool uploadedThisConnection = false;

    // editions and modes
    bool usEdition = false;
    bool lowCostOption = false;
    bool restricted = true;

    // the screens that exist, with the firmware level each derived from the file
    std::optional<int> quimboLevel, veskoLevel, wless6Level, wless10Level;
    bool tarselExists = false;
    bool isT10Zyb = false;
    int limitedCodeSlot6 = 0;
    int limitedCodeSlot10 = 0;
    bool eventGroupFocused = false;
    bool factoryGroupEnabled = false;  // FaGrpSettings of the newest wireless screen
    bool curDefEnabled = false;        // SyFaCurDef of the newest wireless screen
    bool factoryBlockReady = false;    // the block protocol holds the factory clear-log block

    // the window
    bool dialGsmVisible = false;
    bool dialGsmChecked = false;
    bool lowCostBoxChecked = false;
    bool canPaste = false;
    int libraryCount = 0;
    bool otherLibraries = false;  // LibMove is not empty
    int currentLibraryId = 0;     // id_lib of the library table's current record
    bool translationUtilityShown = false;
};

struct ItemRule {
    std::optional<bool> enabled;
    std::optional<bool> visible;
};

// Rules by item name: the actions (FileNew, CommConn ...), the menu items (DelLib, ModInit ...),
// the check boxes DialOnes and LowCostPSTN, and the transfer buttons of the wireless screens,
// named after their screen ("panWLess_10.UploadRN", "panWLess_10.FaGrpSettings").
using MenuRuleSet = QHash<QString, ItemRule>;
MenuRuleSet ComputeMenuRules(const MenuState& s);

// The panel uses the USB variant of the direct cable.
bool UsbCablePanel(int panelType, const QString& version);

}  // namespace pravel
