// The user, zone, home-automation and system-option rules of the older wireless screen.

#include "tests/screens/WLess6Fixture.h"

#include "link/LinkState.h"
#include "tests/common/Shots.h"

#include <QLabel>
#include <QListWidget>

using namespace pravel;
using namespace pravel::test;

namespace {

// Loads prepared images into the older wireless screen, drives its grids and editors as a user
// would, and checks both the text shown and the bytes stored. Prepare sets the image, Open loads
// it for a firmware version and selects a page, and entries then go through the editors so that
// the screen's own rules run. Several tests compare neighbouring bytes as well, since settings
// share bytes or lie side by side.
constexpr int kScheduleByte = 196;  // unit 1; 8 bytes a unit
constexpr int kKeypadSelect = 3929;

// Grid columns that carry parameters start at 1, so the parameter at index 0 belongs to column 1.
// A name that is not found gives -1, which callers must check before using it as a column.
int ColumnOf(TParamGrid* g, const char* param)
{
    for (int i = 0; i < g->ColParams().size(); ++i) {
        if (g->ColParams()[i]->objectName() == QLatin1String(param))
            return i + 1;
    }
    return -1;
}

class WLess6Users : public WLess6Pages {
protected:
    // The firmware text belongs to the process-wide link state, which the base fixture leaves
    // alone, so a panel version set here would reach later tests.
    ~WLess6Users() override { Link().FirmwareVersionText.Clear(); }
};

// The slot is the row counted from the first limited row: 26 with feature 7, 27 with feature 3
// alone, 28 with neither. Row 27 on S2.05 gives 27 - 26 + 1 = 2. Past the last slot the result is
// 0, but rows before the first are not clamped: row 5 on S1.10 gives 5 - 28 + 1 = -22. Code that
// uses the slot must therefore test for a positive value.
TEST_F(WLess6Users, TheLimitedCodeRowFollowsTheConnectedPanelsFirmware)
{
    const struct {
        int type;
        const char* connected;
        int row, slot;
    } cases[] = {
        {6, "S2.05", 26, 1}, {6, "S2.05", 27, 2}, {6, "S2.05", 28, 0},  // feature 7
        {6, "S1.20", 27, 1}, {6, "S1.20", 28, 2}, {6, "S1.20", 29, 0},  // feature 3 alone
        {6, "S1.10", 28, 1}, {6, "S1.10", 29, 2}, {6, "S1.10", 30, 3}, {6, "S1.10", 31, 0},
        {6, "S1.10", 5, -22},
        {11, "S0.40.05", 26, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 row %3").arg(c.type).arg(c.connected).arg(c.row).toStdString());
        Prepare(c.type);
        // The type 6 file stays S2.05 whatever panel is connected, so a differing slot can come
        // from the link's firmware text alone.
        Open(c.type == 11 ? "S0.40.05" : "S2.05", "General");
        Link().FirmwareVersionText.Set(c.connected);
        TParamGrid* users = Grid("Users");
        Cell(users, 1, c.row);
        Screen().UsersEnter(users);
        EXPECT_EQ(Screen().LimitedCodeSlot(), c.slot);
        // Leaving the grid sets the slot back to 0, so it holds a row's value just while the grid
        // is in use.
        Screen().UsersExit(users);
        EXPECT_EQ(Screen().LimitedCodeSlot(), 0);
    }
}

// The cases build on each other and must keep their order: row 2 stores 1234, and row 3 is then
// refused for repeating it. Zero is refused in rows 1 and 32 but clears the code in row 5.
TEST_F(WLess6Users, CodesAreFourDigitsOnceAndTheMasterAndInstallerCodesNeverZero)
{
    const struct {
        int row;
        const char* entry;
        bool refused;
        const char* message;
    } cases[] = {
        {1, "0000", true, "'0' is not a valid value! Enter a value from 1 to 9999."},
        {32, "0000", true, "'0' is not a valid value! Enter a value from 1 to 9999."},
        {5, "0000", false, ""},
        {2, "1234", false, ""},
        {3, "1234", true, "Passcode '1234' already exists. Enter a different passcode."},
        {4, "12", true, "Only 4 digit Access Codes are acceptable."},
        {32, "9999", false, ""},
    };
    // The master and installer codes hold codes: an empty one could not be left either.
    Prepare(6, [&] {
        Write("UserCode", 1, "1111");
        Write("UserCode", 32, "3232");
    });
    Open("S2.05", "General");
    TParamGrid* users = Grid("Users");
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("row %1 %2").arg(c.row).arg(c.entry).toStdString());
        if (c.refused)
            prompter.AnswerMessage(mrOk);
        const QString before = Read("UserCode", c.row);
        TParEdit* e = Cell(users, 2, c.row);
        EXPECT_EQ(Enter(e, QLatin1String(c.entry)), c.refused);
        if (c.refused) {
            EXPECT_TRUE(LastMessage().startsWith(QLatin1String(c.message))) << LastMessage().toStdString();
            EXPECT_EQ(Read("UserCode", c.row), before);
            // A refused entry stays in the editor. Putting the old text back and clearing the
            // modified mark lets the next case leave this cell without raising the same message
            // again.
            e->setText(before);
            e->SetModified(false);
        } else {
            // 0000 is no code: it reads empty.
            EXPECT_EQ(Read("UserCode", c.row), QLatin1String(c.entry) == "0000" ? "" : c.entry);
        }
    }
}

TEST_F(WLess6Users, TheUSEditionShowsOnlyTheLastThreeRowsCodes)
{
    // The edition is a global, so it is put back right after the page opens. The codes read later
    // are still masked, which shows that the masking is settled by then. Rows 29 and 30 stand on
    // either side of the limit.
    USEdition = true;
    Prepare(6, [&] {
        for (int row : {1, 29, 30, 32})
            Write("UserCode", row, QStringLiteral("%1").arg(1000 + row));
    });
    Open("S2.05", "General");
    USEdition = false;
    TParamGrid* users = Grid("Users");
    EXPECT_EQ(users->GetEditText(2, 1), "****");
    EXPECT_EQ(users->GetEditText(2, 29), "****");
    EXPECT_EQ(users->GetEditText(2, 30), "1030");
    EXPECT_EQ(users->GetEditText(2, 32), "1032");
}

TEST_F(WLess6Users, OnlyOneZoneIs24HrX)
{
    Prepare(6);
    Open("S2.07", "TabSheet1");
    TParamGrid* zones = Grid("Zones");
    Choose(Cell(zones, 2, 1), "24HR-X");
    EXPECT_EQ(Read("ZoType", 1), "24HR-X");
    prompter.AnswerMessage(mrOk);
    // The list is worked step by step here because the choice has to fail: the click puts the text
    // into the editor, ErrorCheck returns true for a refusal, and zone 3 keeps its stored type.
    TParEdit* e = Cell(zones, 2, 3);
    e->ViewCombo();
    e->ComboList()->setCurrentItem(e->ComboList()->findItems("24HR-X", Qt::MatchExactly).value(0));
    e->ComboClick();
    EXPECT_TRUE(e->ErrorCheck());
    EXPECT_EQ(LastMessage(), "'24HR-X' Zone already exists. Enter a different Zone Type.");
    EXPECT_EQ(Read("ZoType", 3), "Not Used");
    // Other types may repeat.
    e->CloseCombo();
    // The same cell now takes another type, which replaces the refused text. Zone 4 then repeats
    // it, so the single-use rule is shown to belong to 24HR-X and not to zone types in general.
    Choose(e, "Fire");
    Choose(Cell(zones, 2, 4), "Fire");
    EXPECT_EQ(Read("ZoType", 4), "Fire");
}

// Day n is bit n - 1 of the unit's byte, so 157 gives 0x01 + 0x10 + 0x40 = 0x51. The order of
// typing is lost: 751 stores the same byte and reads back as 157. An empty entry stores 0.
TEST_F(WLess6Users, SchedulesAreTheDigitsOfTheirDays)
{
    // Unit 2 starts with all seven days set. It proves the reading side first, and at the end that
    // writing unit 1 did not spill into its neighbour.
    Prepare(6, [&] { SetByte(kScheduleByte + 8, 0x7F); });
    Open("S2.05", "TabSheet2");
    TParamGrid* ha = Grid("HA");
    const int col = ColumnOf(ha, "DeHASch");
    ASSERT_GT(col, 0);
    EXPECT_EQ(ha->GetEditText(col, 2), "1234567");
    EXPECT_EQ(ha->GetEditText(col, 1), "");
    const struct {
        const char* entry;
        int byte;
        const char* shown;
    } cases[] = {{"157", 0x51, "157"}, {"751", 0x51, "157"}, {"1", 0x01, "1"}, {"25", 0x12, "25"}, {"7", 0x40, "7"}, {"", 0x00, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_FALSE(Enter(Cell(ha, col, 1), QLatin1String(c.entry)));
        EXPECT_EQ(Byte(kScheduleByte), c.byte);
        // Reloads the grid from the image, so the text compared is built from the stored byte and
        // not left over from typing.
        ha->SetText();
        EXPECT_EQ(ha->GetEditText(col, 1), c.shown);
    }
    EXPECT_EQ(Byte(kScheduleByte + 8), 0x7F);
}

TEST_F(WLess6Users, HomeAutomationEditorsFollowItsControl)
{
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        // HA Control: bit 2 of byte 3935 set is "Disabled".
        Prepare(6, [&] { SetByte(3935, disabled ? 0x04 : 0); });
        Open("S2.05", "TabSheet2");
        for (const char* name : {"X10", "HASMSConf", "HATone"})
            EXPECT_EQ(Widget(name)->isEnabled(), !disabled) << name;
        EXPECT_EQ(Grid("HA")->isEnabled(), !disabled);
        // Picks the opposite of what was loaded, so the expectations below are the reverse of
        // those above. The editors must follow a change made on the open page as well as the state
        // read at load.
        Choose(Editor("HomeA"), disabled ? "Enabled" : "Disabled");
        EXPECT_EQ(Grid("HA")->isEnabled(), disabled);
        EXPECT_EQ(Widget("X10")->isEnabled(), disabled);
    }
}

// Keypad n is bit n + 3, and the low nibble belongs to something else and must survive. Entering
// 13 over 0xA3 gives 0x10 + 0x40 + 0x03 = 0x53. An empty high nibble shows as all four keypads.
TEST_F(WLess6Users, KeypadSelectShowsAndStoresTheHighNibble)
{
    const struct {
        int byte;
        const char* shown;
        const char* entry;
        int stored;
    } cases[] = {
        {0xA3, ".2.4", "13", 0x53},
        {0x03, "1234", "4", 0x83},  // no keypad reads as all
        {0xFF, "1234", "2", 0x2F},
        {0x10, "1...", "1234", 0xF0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Prepare(11, [&] { SetByte(kKeypadSelect, c.byte); });
        Open("S0.40.05", "SystemTS");
        TParEdit* e = Editor("SyKpdTones");
        EXPECT_EQ(e->text(), c.shown);
        // Showing 0x03 as 1234 must not write that reading back; the byte changes when an entry is
        // made.
        EXPECT_EQ(Byte(kKeypadSelect), c.byte);
        const QByteArray before = data1.ParData->Buffer();
        EXPECT_FALSE(Enter(e, QLatin1String(c.entry)));
        EXPECT_EQ(Byte(kKeypadSelect), c.stored);
        QByteArray after = data1.ParData->Buffer();
        // Copies the old value over the one byte that may differ, so the comparison covers the
        // rest of the image.
        after[kKeypadSelect] = before[kKeypadSelect];
        EXPECT_EQ(after, before);
    }
}

// Two results are checked apart. The star on the prompt goes with the 1-way siren for both panel
// types, while the notes are hidden for the 2-way siren on type 6 and stay visible on type 11.
TEST_F(WLess6Users, SirenNotesFollowTheSirenType)
{
    const struct {
        int type;
        const char* version;
        const char* editor;
        const char* siren;
        bool notes;
        const char* prompt;
    } cases[] = {
        {6, "S2.05", "SirenType", "2-way siren", false, "second(s)"},
        {6, "S2.05", "SirenType", "1-way siren", true, "second(s)*"},
        {6, "S2.07", "ParEditSySiType", "2-way siren", false, "second(s)"},
        {11, "S0.40.05", "ParEditSySiType", "2-way siren", true, "second(s)"},
        {11, "S0.40.05", "ParEditSySiType", "1-way siren", true, "second(s)*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.version, c.siren).toStdString());
        Prepare(c.type, [&] { SetByte(71, 0x40); });  // 2-way siren
        Open(QLatin1String(c.version), c.type == 6 && QLatin1String(c.version) == "S2.05" ? "TabDevices" : "TabDevices207");
        // Choosing the other type first makes the next choice a real change, even where the image
        // already holds the wanted siren type.
        Choose(Editor(c.editor), QLatin1String(c.siren == QLatin1String("2-way siren") ? "1-way siren" : "2-way siren"));
        Choose(Editor(c.editor), QLatin1String(c.siren));
        EXPECT_EQ(Widget("SirCutofLbl")->isHidden(), !c.notes);
        EXPECT_EQ(Widget("SirCutofNLbl")->isHidden(), !c.notes);
        EXPECT_EQ(Screen().Get<QLabel>(QStringLiteral("SyCoTimeOut212Prompt"))->text(), c.prompt);
    }
}

// The zero image loads with both options on, so the ruled editors start enabled. Switching off and
// on again shows that the rule works in both directions without a reload.
TEST_F(WLess6Users, OptionsEnableTheEditorsTheyRule)
{
    Prepare(6);
    Open("S2.16", "SystemTS");
    const struct {
        const char* option;
        const char* ruled;
    } rules[] = {{"TrbTones", "TelTrblTon"}, {"EvTWARep", "EvTWATime"}};
    for (const auto& r : rules) {
        SCOPED_TRACE(r.option);
        EXPECT_TRUE(Widget(r.ruled)->isEnabled());
        Choose(Editor(r.option), "Disabled");
        EXPECT_FALSE(Widget(r.ruled)->isEnabled());
        Choose(Editor(r.option), "Enabled");
        EXPECT_TRUE(Widget(r.ruled)->isEnabled());
    }
}

TEST_F(WLess6Users, SupervisionMinutesShowTwoDigitsAndTheFireHoursTheirRange)
{
    Prepare(11);
    Open("S0.40.05", "SystemTS");
    for (const auto& [editor, stored, shown] : {std::tuple{"TiSVM", "5", "05"}, std::tuple{"TiSVM", "0", "00"},
                                                std::tuple{"TiSVFirM", "12", "12"}}) {
        SCOPED_TRACE(stored);
        TParameter* p = Editor(editor)->Parameter();
        QString text = QLatin1String(stored);
        // Writes through the parameter and not the editor, so the two-digit form checked below
        // comes from reading the value back: 5 is stored and 05 is shown.
        ASSERT_EQ(p->UpdValues(text, 1, 'W'), UpdResult::Ok);
        Editor(editor)->SetText();
        EXPECT_EQ(Editor(editor)->text(), shown);
    }
    // The limits are taken from the parameter itself, so the tooltip has to agree with the range
    // in the map and not with numbers fixed here.
    TParameter* fireHours = Param("SyWIAFirTimeH");
    EXPECT_EQ(Editor("TiSVFirH")->toolTip(),
              QStringLiteral("Value Range: [%1 - %2]").arg(fireHours->MinValue()).arg(fireHours->MaxValue()));
}

}  // namespace

namespace {

// The pages as the installer sees them, for a person to judge (with PRAVEL_SHOT_DIR set).
TEST_F(WLess6Users, PagesForTheEye)
{
    // A variable that is set but empty also counts as missing. The skip leaves the test at once,
    // so no page is loaded.
    if (qEnvironmentVariableIsEmpty("PRAVEL_SHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    for (const auto& [panelType, version] : {std::pair{6, "S2.13"}, std::pair{11, "S0.40.08"}}) {
        Prepare(panelType, [&] {
            Write("SiteHead", 1, "WWW.ALARMS");
            Write("SiteTail", 1, ".EXAMPLE");
            Write("QZASPath", 1, "/IN/");
            Write("QZASFile", 1, "EVENT");
            Write("CoTel", 1, "5551234");
            Write("UserCode", 1, "1234");
            Write("UserCode", 32, "9876");
        });
        for (const char* page : {"General", "TabSheet1", "CommTab", "TabSheet3", "SystemTS", "TabSheetArming",
                                 "TabInternet", "TabSheet2"}) {
            // The file is loaded anew for each page, and the fixed window size that follows keeps
            // the pictures comparable between runs.
            Open(QLatin1String(version), page);
            Screen().resize(1280, 820);
            ShootWindow(Screen(), QStringLiteral("type%1_%2").arg(panelType).arg(QLatin1String(page)));
        }
    }
}

}  // namespace
