// The event groups and the other small settings of the newest wireless screen: the report
// options packed from Temp into the image, the groups per account and their clearing, the
// arm/disarm schedule's "Disable", the keyfob types, the account cells in CMS mode, the manual APN
// fields, the HDA confirmation time and the home-automation schedules.

#include "params/Parameter.h"

#include "tests/common/Shots.h"
#include "tests/screens/WLess10PagesFixture.h"

#include <gtest/gtest.h>

#include <QHeaderView>

using namespace pravel;
using namespace pravel::test;

namespace {

// Checks that the small settings of the screen's pages reach the right bits of the image and are
// shown back from them. A test loads an image from pairs of address and byte, opens a page, works
// an editor, grid or button, and compares the bytes; ExpectOnlyChanged guards the neighbours of a
// packed value. Tables of cases drop the screen between rows when each row needs a fresh load. The
// version constants choose the layout, so the same setting can lie at different addresses.
const QString kT10Base = "S1.00.00";   // the base layout: reports at 252 and 254
const QString kZyb72 = "S5.02.00";     // the Zyb line with the CMS reports (72)
const QString kZyb80 = "S5.03.00";     // 80: groups 9 and 10, schedule, groups per account
const QString kT15Bs = "S4.01.50";     // type 15 with the BS8243 timers (81)

// Two bytes for each account line, so line n starts at 3583 + 2 * (n - 1). A set bit disables a
// group; groups 1 to 8 fill the first byte, 9 and 10 the low bits of the second.
constexpr int kAccountGroups = 3583;

using WLess10Groups = WLess10Pages;

}  // namespace

// --- event-group reports --------------------------------------------------------------------------

TEST_F(WLess10Groups, AReportOptionIsPackedIntoItsTwoBitsOfTheReportBytes)
{
    struct Case {
        QString version;
        const char* editor;
        const char* option;
        int address;  // the first report byte; the second lies two above it
        // Expected values of the two bytes after the choice. Disabled sets the group's bit in
        // both, Enabled only in the second, Enabled TWA in neither. Reports with a single bit
        // leave the second byte alone.
        int first, second;
    } cases[] = {
        // Bits 1 of both bytes stand for another group, set in the file.
        {kT10Base, "EvGO1", "Disabled", 252, 0x03, 0x03},
        {kT10Base, "EvGO1", "Enabled", 252, 0x02, 0x03},
        {kT10Base, "EvGO1", "Enabled TWA", 252, 0x02, 0x02},
        {kZyb80, "EvGO8", "Enabled TWA", 788, 0x02, 0x02},
        {kZyb80, "EvGO8", "Disabled", 788, 0x82, 0x82},
        {kZyb80, "ParEdit16", "Disabled", 788, 0x0A, 0x02},  // service: one bit
        {kZyb80, "ParEdit53", "Disabled", 794, 0x03, 0x02},  // panic, group 9
        {kZyb80, "ParEdit56", "Enabled", 794, 0x00, 0x02},   // battery, group 10, bit 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.option);
        screen.reset();
        // Both report bytes start as 0x02, so a write that replaced the byte instead of one bit
        // would lose it. For EvGO8 Disabled adds 0x80 and gives 0x82. The 0x55 at 253 lies between
        // the two bytes of the base layout and must survive.
        Load(10, c.version, {{c.address, 0x02}, {c.address + 2, 0x02}, {252 + 1, 0x55}});
        Page("TabSheet3");
        const QByteArray before = data1.ParData->Buffer();
        Choose(Editor(c.editor), c.option);
        EXPECT_EQ(Byte(c.address), c.first);
        EXPECT_EQ(Byte(c.address + 2), c.second);
        // Some rows choose what the file already holds, such as Enabled TWA with both bits clear.
        // The bytes then stay equal, and the image must not be marked as changed.
        EXPECT_EQ(data1.ParData->Modified(), data1.ParData->Buffer() != before) << "modified exactly when changed";
        ExpectOnlyChanged(before, {c.address, c.address + 2});
    }
}

// The pair 1, 0 matches no option, so the report bit decides and the editor shows Disabled. Group
// 2 has both bits clear and shows Enabled TWA. Showing such a file must not rewrite it.
TEST_F(WLess10Groups, AReportWithoutAnOptionOfItsOwnShowsAsDisabled)
{
    // Report bit set, second bit clear: no line of the list.
    Load(10, kT10Base, {{252, 0x01}});
    EXPECT_EQ(Editor("EvGO1")->text(), "Disabled");
    EXPECT_EQ(Editor("EvGO2")->text(), "Enabled TWA");
    EXPECT_FALSE(data1.ParData->Modified());
}

// --- groups per account ---------------------------------------------------------------------------

TEST_F(WLess10Groups, CtrlAndClickOnALineEnablesAllItsGroups)
{
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool onFixedCell;
        bool cleared;
    } cases[] = {
        {"ctrl+left on the line", Qt::LeftButton, Qt::ControlModifier, true, true},
        {"left alone", Qt::LeftButton, Qt::NoModifier, true, false},
        {"ctrl+right", Qt::RightButton, Qt::ControlModifier, true, false},
        {"ctrl+left on a group", Qt::LeftButton, Qt::ControlModifier, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.reset();
        QList<QPair<int, int>> bytes;
        // Even offsets get 0xFF and odd ones 0x03, which disables the ten groups on each of the
        // six lines, so a cleared line stands out.
        for (int i = 0; i < 12; ++i)
            bytes.append({kAccountGroups + i, i % 2 == 0 ? 0xFF : 0x03});
        Load(10, kZyb80, bytes);
        Page("TabSheet3");
        TParamGrid* g = Grid("EvAccGrGrd");
        ASSERT_FALSE(g->isHidden());
        const QByteArray before = data1.ParData->Buffer();
        if (c.onFixedCell) {
            QHeaderView* lines = g->verticalHeader();
            const QPoint at(lines->width() / 2, lines->sectionViewportPosition(2) + lines->sectionSize(2) / 2);
            QTest::mouseClick(lines->viewport(), c.button, c.modifiers, at);
        } else {
            QTest::mouseClick(g->viewport(), c.button, c.modifiers, g->visualRect(g->model()->index(2, 0)).center());
        }
        QCoreApplication::processEvents();
        if (c.cleared) {
            EXPECT_EQ(Bytes(kAccountGroups + 4, 2), QByteArray(2, '\0'));
            ExpectOnlyChanged(before, {kAccountGroups + 4, kAccountGroups + 5});
            for (int col = 1; col < g->ColCount(); ++col)
                EXPECT_EQ(g->GetEditText(col, 3), "Enabled") << col;
        } else {
            EXPECT_EQ(data1.ParData->Buffer(), before);
        }
    }
}

TEST_F(WLess10Groups, TheMainWindowSeesTheAccountGridsFocus)
{
    Load(10, kZyb80);
    Page("TabSheet3");
    EXPECT_FALSE(Screen().EventGroupGridFocused());
    Grid("EvAccGrGrd")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Screen().EventGroupGridFocused());
    Editor("EvGO1")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Screen().EventGroupGridFocused());
    // The current line, as the main window's "Enable All Groups" asks.
    Grid("EvAccGrGrd")->SetRow(6);
    data1.ParData->Bytes()[kAccountGroups + 10] = 0x7F;
    Screen().ClearEventGroupRow(0);
    EXPECT_EQ(Byte(kAccountGroups + 10), 0);
}

// --- arm/disarm schedule --------------------------------------------------------------------------

TEST_F(WLess10Groups, DisableClearsTheDaysOfItsRowAndKeepsTheTimes)
{
    struct Case {
        const char* button;
        int days;
    } cases[] = {{"ADFulBtn", 3572}, {"ADPartBtn", 3577}, {"ADPeriBtn", 3582}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        screen.reset();
        QList<QPair<int, int>> bytes;
        // The three rows take five bytes each, with the days in the last one: 3572, 3577 and 3582.
        // The other bytes get 0x12, so a button that cleared a time as well would be noticed.
        for (int a = 3568; a <= 3582; ++a)
            bytes.append({a, a == 3572 || a == 3577 || a == 3582 ? 0x7F : 0x12});
        Load(10, kZyb80, bytes);
        Page("ArmDisTab");
        const QByteArray before = data1.ParData->Buffer();
        QTest::mouseClick(Screen().Get<QWidget>(QLatin1String(c.button)), Qt::LeftButton);
        EXPECT_EQ(Byte(c.days), 0);
        ExpectOnlyChanged(before, {c.days});
        EXPECT_TRUE(data1.ParData->Modified());
    }
}

// --- keyfob types ---------------------------------------------------------------------------------

TEST_F(WLess10Groups, MedicalAndPanicKeyfobsHaveTheirOwnTypes)
{
    struct Case {
        QString version;
        int kind;  // top byte of the registered number
        QStringList lines;
    } cases[] = {
        {kZyb80, 0x13, {"Medical=0", "Panic=1"}},
        {kZyb80, 0x12, {"Medical=0", "Panic=1"}},
        {kZyb80, 0x10, {"Controlled=0", "Uncontrolled=1"}},
        {kZyb72, 0x13, {"Controlled=0", "Uncontrolled=1"}},  // no feature 80
        {kT10Base, 0x13, {"Controlled=0", "Uncontrolled=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString() + " " + std::to_string(c.kind));
        screen.reset();
        Load(10, c.version);
        TParameter* number = Param("RNKFob");
        QString id = QString::number(c.kind, 16).rightJustified(2, '0') + "000001";
        // The number is written through the parameter, not the grid, so no check of its kind
        // stands in the way: kind 0x13 becomes "13000001" in row 2 even on the base layout.
        ASSERT_EQ(number->UpdValues(id, 2, 'W'), UpdResult::Ok);
        Screen().KeyfobTypeList(2);
        EXPECT_EQ(Param("DeKFType")->LookUpList().Lines(), c.lines);
        // The row's own list also stands behind the cell the grid shows.
        Grid("DeKFob")->SetText();
        // The stored type is 0, so the cell must show the name of the list's first line, the part
        // before the equals sign.
        EXPECT_EQ(Grid("DeKFob")->GetEditText(2, 2), c.lines[0].section('=', 0, 0));
    }
}

// --- communication and internet -------------------------------------------------------------------

TEST_F(WLess10Groups, TheAccountCellsFollowTheCmsModeAndTheVoiceReport)
{
    Load(10, kZyb72);
    Page("CommTab");
    TParamGrid* commun = Grid("Commun");
    ASSERT_FALSE(Editor("FaCMSRep")->isHidden());
    // Line 2 reports by voice (protocol 6 in the low bits of its byte).
    const int line2 = Param("CoProt")->GetAddress(2);
    // Only the low four bits hold the protocol; the high half of the byte is kept as it was.
    data1.ParData->Bytes()[line2] = char((Byte(line2) & 0xF0) | 6);
    ASSERT_EQ(Param("CoProt")->GetIntValue(2), 6);

    Page("Produc");
    Choose(Editor("FaCMSRep"), "Disabled");  // value 1: CMS mode
    for (int r = 1; r < commun->RowCount(); ++r)
        EXPECT_FALSE(commun->CellEnabled(4, r)) << r;
    Choose(Editor("FaCMSRep"), "Enabled");
    for (int r = 1; r < commun->RowCount(); ++r)
        EXPECT_EQ(commun->CellEnabled(4, r), r != 2) << r;
    // Refreshing the cells must not leave the screen in its loading state.
    EXPECT_FALSE(Screen().Loading());
}

TEST_F(WLess10Groups, TheManualApnFieldsAreForAnAutomaticApnSwitchedOff)
{
    Load(10, kZyb80);
    Page("Internet");
    TParEdit* autoApn = Editor("AutoApn");
    ASSERT_TRUE(autoApn->isEnabled());
    // Enabled is chosen first and Disabled after it, so the three fields are seen closing and
    // opening again.
    for (const auto& [choice, manual] : {std::pair{"Enabled", false}, std::pair{"Disabled", true}}) {
        Choose(autoApn, choice);
        for (const char* name : {"InApn", "InUsName", "InPWord"})
            EXPECT_EQ(Editor(name)->isEnabled(), manual) << choice << " " << name;
    }
}

TEST_F(WLess10Groups, TheHdaConfirmationIsOffOrEightToTwentyHours)
{
    Load(15, kT15Bs);
    Page("SystemTS");
    // The timers belong to the BS8243 standard.
    Choose(Editor("SyStdTypeVal"), "BS8243 2010");
    TParEdit* hda = Editor("SyHdaConf");
    ASSERT_FALSE(hda->isHidden());
    ASSERT_TRUE(hda->isEnabled());
    const int address = hda->Parameter()->Address();
    EXPECT_EQ(hda->toolTip(), "Value Range: 0,[8-20]");
    struct Case {
        const char* entry;
        bool refused;
        const char* message;
    } cases[] = {
        {"0", false, nullptr},
        {"8", false, nullptr},
        {"20", false, nullptr},
        {"7", true, "'7' is not a valid value. The allowed range is 0,[8-20]."},
        {"21", true, nullptr},  // beyond the parameter itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Every entry starts from 12, a valid value that none of the cases types, so a refused
        // entry can be told from one that was stored.
        data1.ParData->Bytes()[address] = 12;
        hda->SetText();
        if (c.refused)
            prompter.AnswerMessage(1);
        const qsizetype told = prompter.Messages().size();
        EXPECT_EQ(Enter(hda, c.entry), c.refused);
        EXPECT_EQ(Byte(address), c.refused ? 12 : QString(c.entry).toInt());
        if (c.message) {
            // Only 7 has its message checked. It lies within the parameter's range and is caught
            // by the field's own rule, while 21 already fails at the parameter.
            ASSERT_EQ(prompter.Messages().size(), told + 1);
            EXPECT_EQ(prompter.MessageTexts().last(), c.message);
        }
    }
    ShootWindow(Screen(), QStringLiteral("wless15-SystemTS"));
}

// --- home automation ------------------------------------------------------------------------------

TEST_F(WLess10Groups, AScheduleIsTypedAsTheDigitsOfItsDays)
{
    // Day n is bit n - 1, so the order of typing does not matter: "71" sets bits 6 and 0, which is
    // 0x41, and reads back as "17". An empty entry clears the days.
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    } cases[] = {{"71", 0x41, "17"}, {"1234567", 0x7F, "1234567"}, {"3", 0x04, "3"}, {"", 0x00, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        screen.reset();
        Load(10, kT10Base, {{436 + 8, 0x15}});
        Page("HA_TS");
        TParamGrid* ha = Grid("HA");
        // Column 0 holds the titles, so the parameter's place is moved by one. A parameter that is
        // not in the grid would give -1 + 1 = 0, which the next check catches.
        const int col = int(ha->ColParams().indexOf(Param("DeHASch"))) + 1;
        ASSERT_GT(col, 0);
        // The loaded 0x15 has bits 0, 2 and 4 set, hence days 1, 3 and 5.
        EXPECT_EQ(ha->GetEditText(col, 2), "135");
        const QByteArray before = data1.ParData->Buffer();
        TParEdit* cell = Cell(ha, col, 2);
        EXPECT_EQ(cell->text(), "135");
        EXPECT_FALSE(Enter(cell, c.typed));
        EXPECT_EQ(Byte(436 + 8), c.stored);
        EXPECT_EQ(cell->text(), c.shown);
        ExpectOnlyChanged(before, {436 + 8});
    }
}

TEST_F(WLess10Groups, TheUnitsFollowTheHomeAutomationControl)
{
    Load(10, kT10Base);
    Page("HA_TS");
    // Switching off and then on again shows that the editors and the grid are released as well as
    // closed.
    for (const auto& [choice, on] : {std::pair{"Disabled", false}, std::pair{"Enabled", true}}) {
        Choose(Editor("HomeA"), choice);
        for (const char* name : {"X10", "HATone"})
            EXPECT_EQ(Editor(name)->isEnabled(), on) << choice << " " << name;
        EXPECT_EQ(Grid("HA")->isEnabled(), on) << choice;
    }
}

// --- a whole file on the pages ----------------------------------------------------------------------

TEST_F(WLess10Groups, ALoadedFileShowsItsPackedValuesOnEveryPage)
{
    // Burglary disabled and fire enabled after two-way audio; keypads 1 and 3 sound the tones;
    // unit 1 switches on Mondays and Wednesdays (days 2 and 4); line 1 reports only burglary.
    // (The GPRS layout keeps the units' schedules from 1140 on.)
    Load(10, kZyb80, {{788, 0x01}, {790, 0x01}, {181, 0x14}, {1140, 0x0A},
                      {kAccountGroups, 0xFE}, {kAccountGroups + 1, 0x03}});
    EXPECT_EQ(Editor("EvGO1")->text(), "Disabled");
    EXPECT_EQ(Editor("EvGO2")->text(), "Enabled TWA");
    EXPECT_EQ(Editor("SyKpdTones")->text(), "1.3.");
    TParamGrid* ha = Grid("HA");
    EXPECT_EQ(ha->GetEditText(int(ha->ColParams().indexOf(Param("DeHASch"))) + 1, 1), "24");
    TParamGrid* groups = Grid("EvAccGrGrd");
    // One title column and ten groups; the firmware with feature 80 has groups 9 and 10.
    ASSERT_EQ(groups->ColCount(), 11);
    EXPECT_EQ(groups->GetEditText(1, 1), "Enabled");
    for (int col = 2; col <= 10; ++col)
        EXPECT_EQ(groups->GetEditText(col, 1), "Disabled") << col;
    EXPECT_EQ(groups->GetEditText(10, 0), "Battery");
    // Checked before the pages are turned for the pictures: loading and showing packed values
    // alone must not count as a change.
    EXPECT_FALSE(data1.ParData->Modified());
    for (const char* page : {"General", "CommTab", "OtherPho", "TabSheet3", "TabSheet8", "Internet", "HA_TS",
                             "SystemTS", "PGMnTimers", "ArmDisTab"}) {
        Page(page);
        ShootWindow(Screen(), QStringLiteral("wless10-") + QLatin1String(page));
    }
}
