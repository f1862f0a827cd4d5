// The timers and tones of the newest wireless screen: the siren cut-off in minutes and seconds
// over its one byte of tens (or its two bytes on the GPRS layout), the keypad-tones selection,
// the supervision minutes, and the editors that follow the tones, the siren type and the report
// after two-way audio.

#include "params/Parameter.h"

#include "tests/common/Shots.h"
#include "tests/screens/WLess10PagesFixture.h"

#include <gtest/gtest.h>

using namespace pravel;
using namespace pravel::test;

namespace {

const QString kT10Base = "S1.00.00";  // the cut-off in tens of seconds at byte 167
const QString kT10Gprs = "S3.00.00";  // minutes and seconds of their own
const QString kT10CP01 = "S1.04.00";  // feature 34: the keypad tones shown

// On the base layout this one byte holds the whole cut-off; the GPRS cases below read bytes 3957
// and 3958 instead.
constexpr int kCutOff = 167;
constexpr int kKeypadTones = 181;

using WLess10Timers = WLess10Pages;

}  // namespace

// An entry in one editor is joined with the part the other one holds, and the sum is stored as one
// number. From 12 (2:00), typing 30 seconds gives 2 x 6 + 3 = 15; from 15 (2:30), typing 4 minutes
// gives 4 x 6 + 3 = 27. At the limits the other part gives way: zero minutes over zero seconds
// become 1, and 20 minutes drop the 30 seconds to stay at 120.
TEST_F(WLess10Timers, TheSirenCutOffIsStoredAsMinutesTimesSixPlusTens)
{
    struct Case {
        int stored;  // 6 x minutes + tens
        const char* editor;
        const char* entry;
        int cutOff;
        const char* minutesShown;
        const char* secondsShown;
    } cases[] = {
        {12, "SyCutOffTimeS", "30", 15, "2", "30"},  // 2:30
        {12, "SyCutOffTimeS", "5", 13, "2", "10"},   // a few seconds are one ten
        {12, "SyCutOffTimeS", "0", 12, "2", "00"},
        {12, "SyCutOffTimeM", "0", 1, "0", "10"},    // never no cut-off at all
        {15, "SyCutOffTimeM", "20", 120, "20", "00"},  // the longest: no tens beyond it
        {15, "SyCutOffTimeM", "4", 27, "4", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.entry);
        screen.reset();
        Load(10, kT10Base, {{kCutOff, c.stored}});
        Page("PGMnTimers");
        // Taken once the page is open, so that the comparison below covers the entry alone and not
        // what loading or showing the page may write.
        const QByteArray before = data1.ParData->Buffer();
        EXPECT_FALSE(Enter(Editor(c.editor), c.entry));
        EXPECT_EQ(Byte(kCutOff), c.cutOff);
        EXPECT_EQ(Editor("SyCutOffTimeM")->text(), c.minutesShown);
        EXPECT_EQ(Editor("SyCutOffTimeS")->text(), c.secondsShown);
        ExpectOnlyChanged(before, {kCutOff});
        // An entry that leads back to the stored number leaves the file unmodified: 0 seconds
        // typed over 2:00 gives 12 again.
        EXPECT_EQ(data1.ParData->Modified(), c.cutOff != c.stored);
    }
}

TEST_F(WLess10Timers, WithoutMinutesTheCutOffTakesAtLeastTenSeconds)
{
    Load(10, kT10Base, {{kCutOff, 12}});
    Page("PGMnTimers");
    TParEdit* seconds = Editor("SyCutOffTimeS");
    EXPECT_EQ(seconds->toolTip(), "Value Range: [0 - 50]");
    // From 2:00 this would leave 0:00, so the minutes entry itself raises the byte to 1, ten
    // seconds. The refused 0 below must leave that 1 in place.
    EXPECT_FALSE(Enter(Editor("SyCutOffTimeM"), "0"));
    EXPECT_EQ(seconds->toolTip(), "Value Range: [10 - 50]");
    // The answer has to be waiting before the entry, because the refusal shows its message while
    // Enter runs.
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(seconds, "0"));
    EXPECT_EQ(Byte(kCutOff), 1);
    // Puts the held value back over the refused 0, so that no bad entry is left in the editor when
    // the minutes are typed next.
    seconds->SetText();
    EXPECT_FALSE(Enter(Editor("SyCutOffTimeM"), "20"));
    EXPECT_EQ(seconds->toolTip(), "Value Range: [0 - 0]");
}

// The seconds are kept as typed here, so 7 stays 7 where the base layout would round to a ten. The
// limits still hold: with no minutes, 5 seconds are raised to 10 while 45 stay, and 20 minutes set
// the seconds to 0.
TEST_F(WLess10Timers, OnTheGprsLayoutTheSecondsAreSecondsOfTheirOwn)
{
    struct Case {
        int minutes, seconds;
        const char* editor;
        const char* entry;
        int minutesAfter, secondsAfter;
        const char* secondsShown;
    } cases[] = {
        {3, 5, "SyCutOffTimeM", "0", 0, 10, "10"},
        {3, 45, "SyCutOffTimeM", "0", 0, 45, "45"},
        {3, 45, "SyCutOffTimeM", "20", 20, 0, "00"},
        {3, 45, "SyCutOffTimeS", "7", 3, 7, "07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.entry);
        screen.reset();
        Load(10, kT10Gprs, {{3958, c.minutes}, {3957, c.seconds}});
        Page("PGMnTimers");
        const QByteArray before = data1.ParData->Buffer();
        EXPECT_FALSE(Enter(Editor(c.editor), c.entry));
        EXPECT_EQ(Byte(3958), c.minutesAfter);
        EXPECT_EQ(Byte(3957), c.secondsAfter);
        EXPECT_EQ(Editor("SyCutOffTimeS")->text(), c.secondsShown);
        ExpectOnlyChanged(before, {3957, 3958});
    }
}

// Keypads 1 to 4 are bits 2 to 5, and a set bit is a chosen keypad: "24" sets bits 3 and 5, which
// with the kept 0x03 gives 0x2B. All four bits clear reads as every keypad, so 0xC3 and 0xFC both
// show "1234". The order typed and the dots do not matter: "4.1" is stored as bits 2 and 5.
TEST_F(WLess10Timers, TheKeypadTonesAreTypedAsKeypadDigits)
{
    struct Case {
        int stored;
        const char* shown;
        const char* typed;
        int after;
        const char* shownAfter;
    } cases[] = {
        {0x03, "1234", "24", 0x2B, ".2.4"},   // bits 0, 1, 6 and 7 belong to other settings
        {0xD4, "1.3.", "1234", 0xFC, "1234"},
        {0xFF, "1234", "", 0xC3, "1234"},     // none chosen: every keypad
        {0x00, "1234", "4.1", 0x24, "1..4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        screen.reset();
        Load(10, kT10CP01, {{kKeypadTones, c.stored}});
        Page("SystemTS");
        TParEdit* tones = Editor("SyKpdTones");
        ASSERT_FALSE(tones->isHidden());
        EXPECT_EQ(tones->text(), c.shown);
        const QByteArray before = data1.ParData->Buffer();
        EXPECT_FALSE(Enter(tones, c.typed));
        EXPECT_EQ(Byte(kKeypadTones), c.after);
        EXPECT_EQ(tones->text(), c.shownAfter);
        ExpectOnlyChanged(before, {kKeypadTones});
    }
    // The pictures show the file of the last case, which the loop leaves open.
    ShootWindow(Screen(), QStringLiteral("wless10-cp01-SystemTS"));
    Page("PGMnTimers");
    ShootWindow(Screen(), QStringLiteral("wless10-cp01-PGMnTimers"));
}

TEST_F(WLess10Timers, TheSupervisionMinutesShowTwoDigits)
{
    // Minutes as two decimal digits in one byte.
    Load(10, kT10Base, {{Param("SyWIATimeM")->Address(), 0x05}, {Param("SyWIAFirTimeM")->Address(), 0x30}});
    // Each half of the byte is one digit, so 0x30 reads as 30 and not as 48.
    EXPECT_EQ(Editor("TiSVM")->text(), "05");
    EXPECT_EQ(Editor("TiSVFirM")->text(), "30");
}

TEST_F(WLess10Timers, EditorsFollowTheSettingTheyDependOn)
{
    struct Case {
        const char* page;
        const char* editor;
        const char* choice;
        QStringList dependents;
        bool enabled;
    } cases[] = {
        {"SystemTS", "TrbTones", "Disabled", {"TelTrblTon", "FirTrTones"}, false},
        {"SystemTS", "TrbTones", "Enabled", {"TelTrblTon", "FirTrTones"}, true},
        {"TabSheet3", "EvTWARep", "Disabled", {"EvTWATime"}, false},
        {"TabSheet3", "EvTWARep", "Enabled", {"EvTWATime"}, true},
    };
    // One file serves all the rows, so their order counts: each "Disabled" row comes before its
    // "Enabled" row, which has to open the same editors again.
    Load(10, kT10Base);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + c.choice);
        Page(c.page);
        Choose(Editor(c.editor), c.choice);
        for (const QString& name : c.dependents)
            EXPECT_EQ(Editor(name.toLatin1().constData())->isEnabled(), c.enabled) << name.toStdString();
    }
    Page("TabSheet8");
    TParameter* siren = Param("SySiType");
    // Goes through the whole list of siren types, choosing by name but judging by the stored
    // value, since a line's place in the list need not equal its value.
    for (int line = 0; line < siren->GetLookUpList().Count(); ++line) {
        const int value = siren->GetLookUpValue(line);
        Choose(Editor("SirenType"), siren->GetLookUpName(line));
        EXPECT_EQ(Editor("DeCamTrig")->isEnabled(), value == 1 || value == 3) << value;
    }
}
