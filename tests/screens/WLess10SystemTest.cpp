// The temperature range and unit, the controls that follow the standard, the PGM trigger lists,
// the supervision minutes, the wireless keypad volumes and the RF channel of the newest wireless
// screen, each entry read back from the image.

#include "screens/WLe10Temp.h"

#include "tests/common/Shots.h"
#include "tests/screens/WLess10ShownFileFixture.h"

#include <gtest/gtest.h>

using namespace pravel;
using namespace pravel::test;

namespace {

// Each test opens the screen over a fresh image of zeros, turns to a page, enters values through
// the editors or grid cells, and compares both the shown text and the bytes left behind. The two
// helpers here prepare the temperature group and list the values of a lookup parameter.
class WLess10System : public WLess10ShownFile {
protected:
    // The temperature group is shown where the firmware has the sensor.
    void OpenTemperatures(int maxByte, int minByte, bool fahrenheit)
    {
        // The bytes are written in the set-up step because Open first clears the image; anything
        // written before the call would be lost. The unit is the top bit of byte 1134, set for
        // Fahrenheit.
        Open(kZyb, [&] {
            SetByte(1132, maxByte);
            SetByte(1133, minByte);
            SetByte(1134, fahrenheit ? 0x80 : 0x00);
        });
        Page("SystemTS");
        Widget("TempGrp")->show();
        Editor("SyTeDeTy")->SetText();
    }
    // Reads the lookup list as it stands at the call, in list order, so a test has to call it
    // again after an action that may refit the list.
    QStringList Values(const char* param)
    {
        QStringList out;
        const StringList& lines = Param(param)->GetLookUpList();
        for (int i = 0; i < lines.Count(); ++i)
            out.append(QString::number(Param(param)->GetLookUpValue(i)));
        return out;
    }
};

// The image holds Celsius whichever unit is shown, with the top bit as the sign: -5 is 0x80 + 5 =
// 0x85 and -12 is 0x8C. An entry of -4 in Fahrenheit is (-4 - 32) * 5 / 9 = -20, stored as 0x94,
// and 140 becomes 60, stored as 0x3C.
TEST_F(WLess10System, TheTemperatureRangeIsShownAndStoredAsSignAndMagnitudeInEitherUnit)
{
    struct Case {
        const char* name;
        bool fahrenheit;
        const char* editor;
        QString entry;
        bool refused;
        int maxByte, minByte;  // after the entry; 30 and -5 (0x1E, 0x85) before
        QString maxShown, minShown;
        // Left null where the wording of the message is not checked, as for the entry beyond the
        // limit, which still has to raise one.
        const char* message = nullptr;
    };
    const char* const order = "'Range min.' should not be greater than 'Range max.'";
    const Case cases[] = {
        {"shown in Celsius", false, "SyTeRaMin", "", false, 0x1E, 0x85, "30", "-5"},
        {"minimum in Celsius", false, "SyTeRaMin", "-12", false, 0x1E, 0x8C, "30", "-12"},
        {"maximum in Celsius", false, "SyTeRaMax", "60", false, 0x3C, 0x85, "60", "-5"},
        {"maximum below the minimum", false, "SyTeRaMax", "-6", true, 0x1E, 0x85, "-6", "-5", order},
        {"minimum above the maximum", false, "SyTeRaMin", "31", true, 0x1E, 0x85, "30", "31", order},
        {"beyond the Celsius limit", false, "SyTeRaMax", "61", true, 0x1E, 0x85, "61", "-5"},
        {"shown in Fahrenheit", true, "SyTeRaMin", "", false, 0x1E, 0x85, "86", "23"},
        {"minimum in Fahrenheit", true, "SyTeRaMin", "-4", false, 0x1E, 0x94, "86", "-4"},
        {"maximum in Fahrenheit", true, "SyTeRaMax", "140", false, 0x3C, 0x85, "140", "23"},
    };
    // One file for each unit; every case starts from the same bytes, shown again.
    for (const bool f : {false, true}) {
        OpenTemperatures(0x1E, 0x85, f);
        for (const Case& c : cases) {
            if (c.fahrenheit != f)
                continue;
            SCOPED_TRACE(c.name);
            SetByte(1132, 0x1E);
            SetByte(1133, 0x85);
            // Reloading the unit editor alone must bring both range editors up to date with the
            // bytes just written; the cases without an entry test exactly this.
            Editor("SyTeDeTy")->SetText();
            // The answer is queued before the entry because the message appears while the entry is
            // being handled. The check that all answers were used then proves that the message did
            // appear.
            if (c.refused)
                prompter.AnswerMessage(1);
            if (!c.entry.isEmpty())
                EXPECT_EQ(Enter(Editor(c.editor), c.entry), c.refused);
            // A refused entry leaves both bytes as they were while the editor keeps the rejected
            // text, so 61 stays on show over a stored 0x1E.
            EXPECT_EQ(Byte(1132), c.maxByte);
            EXPECT_EQ(Byte(1133), c.minByte);
            EXPECT_EQ(Editor("SyTeRaMax")->text(), c.maxShown);
            EXPECT_EQ(Editor("SyTeRaMin")->text(), c.minShown);
            EXPECT_TRUE(prompter.AllAnswersUsed());
            if (c.message)
                EXPECT_EQ(prompter.MessageTexts().last(), c.message);
        }
        // Drops the screen so that the next unit is tested on a newly opened one.
        screen.reset();
    }
}

// The limits are converted like the values: 60 becomes 60 * 9 / 5 + 32 = 140, while -40 is the
// same temperature in both units. The hint has to follow the new limits too.
TEST_F(WLess10System, ChangingTheUnitShowsTheRangeAndItsLimitsInTheNewUnit)
{
    OpenTemperatures(0x1E, 0x85, false);
    EXPECT_EQ(Param("SyTeRaMax")->MaxValue(), 60);
    Choose(Editor("SyTeDeTy"), "F (Fahrenheit)");
    // Only the unit bit is compared; the other bits of the byte are not part of this test.
    EXPECT_EQ(Byte(1134) & 0x80, 0x80);
    EXPECT_EQ(Editor("SyTeRaMax")->text(), "86");
    EXPECT_EQ(Editor("SyTeRaMin")->text(), "23");
    EXPECT_EQ(Param("SyTeRaMin")->MinValue(), -40);
    EXPECT_EQ(Param("SyTeRaMax")->MaxValue(), 140);
    EXPECT_EQ(Editor("SyTeRaMax")->HintText(), "Value Range: [-40 - 140]");
    ShootWindow(Screen(), QStringLiteral("system"));
}

TEST_F(WLess10System, TheStandardEnablesTheControlsThatBelongToIt)
{
    struct Case {
        QString version;
        int type;
        QString standard;
        bool t014, timers;
    };
    const Case cases[] = {
        {kGprsParts, 10, "EN-50131", true, false},
        {kGprsParts, 10, "Regular Mode", false, false},
        {"S4.01.46", 15, "BS8243 2010", false, true},
        {"S4.01.46", 15, "Regular Mode", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard.toStdString());
        Open(c.version, {}, c.type);
        Page("SystemTS");
        Choose(Editor("SyStdTypeVal"), c.standard);
        // The panel type decides which controls are looked at: type 10 has the T014A box, the
        // other type the BS8243 group and its code option. Each is first required to be unhidden,
        // so that its enabled state is one the user can see.
        if (c.type == 10) {
            ASSERT_FALSE(Widget("SyT014AEn")->isHidden());
            EXPECT_EQ(Widget("SyT014AEn")->isEnabled(), c.t014);
        } else {
            ASSERT_FALSE(Widget("SyDisByCode")->isHidden());
            EXPECT_EQ(Widget("BS8243Gbx")->isEnabled(), c.timers);
            EXPECT_EQ(Widget("SyDisByCode")->isEnabled(), c.timers);
        }
        screen.reset();
    }
}

TEST_F(WLess10System, TheOutputGridsShareOneTriggerListFittedToTheGridSelected)
{
    struct Case {
        QString version;
        QStringList mainBoard;  // trigger values beyond 13 once a main-board cell is selected
        QStringList expanders;  // and once an expander cell is selected after it
    };
    const Case cases[] = {
        {kGprs41, {"14", "15", "16"}, {"14"}},
        {kZyb66, {"14", "15"}, {}},
        {kZyb71, {"14", "15"}, {"14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        Open(c.version);
        Page("PGMnTimers");
        // Collects the values afresh at each call, since selecting a cell changes the shared list.
        // Sorting makes the comparison independent of the list order; as text it is enough because
        // the expected values all have two digits.
        const auto beyond13 = [&] {
            QStringList out;
            for (const QString& v : Values("SyPGM_TO"))
                if (v.toInt() > 13)
                    out.append(v);
            out.sort();
            return out;
        };
        // Going away and back to the first cell fits the list repeatedly, so a trigger added
        // without regard to those already present would show up twice.
        Cell(Grid("MB_PGM"), 1, 1);
        Cell(Grid("MB_PGM"), 2, 1);
        Cell(Grid("MB_PGM"), 1, 1);
        EXPECT_EQ(beyond13(), c.mainBoard) << "each trigger once";
        // The expanders' outputs take a cell only with an expander registered; the choice of the
        // cell is what fits the list.
        ASSERT_FALSE(Grid("ZE_PGM")->isHidden());
        Grid("ZE_PGM")->SelectCell(1, 1);
        // The list must also shrink: for kGprs41 the main board's 15 and 16 go again and only 14
        // stays.
        EXPECT_EQ(beyond13(), c.expanders);
        if (c.version == kZyb71)
            ShootWindow(Screen(), QStringLiteral("pgm-timers"));
        screen.reset();
    }
}

// Entering zero hours raises the minutes to 12 only if they are lower: 5 becomes 12, but 30 stays.
// With two hours, 5 minutes are allowed and the range starts from 0 again.
TEST_F(WLess10System, UnderAnHourTheSupervisionTakesTwelveMinutesAtLeast)
{
    struct Case {
        const char* hours;
        const char* minutes;
        int storedMinutes;  // BCD
        QString entry;
        int minutesAfter;   // BCD
        QString hint;
    };
    const Case cases[] = {
        {"TiSVH", "TiSVM", 0x05, "0", 0x12, "Value Range: [12 - 59]"},
        {"TiSVH", "TiSVM", 0x30, "0", 0x30, "Value Range: [12 - 59]"},
        {"TiSVFirH", "TiSVFirM", 0x05, "0", 0x12, "Value Range: [12 - 59]"},
        {"TiSVFirH", "TiSVFirM", 0x05, "2", 0x05, "Value Range: [0 - 59]"},
    };
    Open(kZyb);
    Page("PGMnTimers");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " " + c.entry.toStdString());
        const int hoursAt = Editor(c.hours)->Parameter()->GetAddress(1);
        const int minutesAt = Editor(c.minutes)->Parameter()->GetAddress(1);
        // One hour is stored first, so that an entry of 0 or 2 is a real change.
        SetByte(hoursAt, 0x01);
        SetByte(minutesAt, c.storedMinutes);
        Editor(c.minutes)->SetText();
        Editor(c.hours)->SetText();
        EXPECT_FALSE(Enter(Editor(c.hours), c.entry));
        EXPECT_EQ(Byte(minutesAt), c.minutesAfter);
        EXPECT_EQ(Editor(c.minutes)->HintText(), c.hint);
    }
}

// Each keypad takes two bits, the first keypad the lowest. A different volume for each one gives 0
// + 4 + 32 + 192 = 228, so a swapped or overlapping field would change the sum.
TEST_F(WLess10System, TheFourKeypadVolumesArePackedIntoOneImageByte)
{
    Open(kZyb);
    Page("ArmDisTab");
    TParamGrid* g = Grid("WKPSVolGrd");
    ASSERT_FALSE(g->isHidden());
    const char* volumes[] = {"Mute", "Low", "Medium", "High"};
    for (int keypad = 1; keypad <= 4; ++keypad)
        Choose(Cell(g, 1, keypad), volumes[keypad - 1]);
    EXPECT_EQ(Byte(wle10::Addresses().spkVol), 0 + 1 * 4 + 2 * 16 + 3 * 64);
    // Open clears the modified flag at its end, so it can only have been set by the choices made
    // here.
    EXPECT_TRUE(data1.ParData->Modified());
}

// The byte holds a position, not the channel number, and the same position means different
// channels in different tables: in the 868 MHz(g1,2,3) band position 4 is channel 1 for an even
// serial and channel 5 for an odd one. A position beyond the table shows as empty text, and a
// valid entry replaces it.
TEST_F(WLess10System, TheRfChannelIsStoredAsItsPositionInTheTableOfTheBand)
{
    struct Case {
        const char* name;
        const char* band;
        bool odd;
        int stored;       // position before the entry
        QString shown;    // the channel it shows
        QString entry;
        bool refused;
        int storedAfter;
    };
    const Case cases[] = {
        {"868 MHz, even serial", "868 MHz(g1,2,3)", false, 4, "1", "6", false, 5},
        {"868 MHz, odd serial", "868 MHz(g1,2,3)", true, 4, "5", "1", false, 0},
        {"868 MHz, no such channel", "868 MHz(g1,2,3)", false, 4, "1", "7", true, 4},
        {"433 MHz", "433 MHz(f)", false, 6, "7", "14", false, 7},
        {"868 MHz(g), upper channels", "868 MHz(g)", false, 4, "15", "39", false, 28},
        {"Russia", "868 MHz RUSSIA", true, 0, "3", "4", true, 0},
        {"a position beyond the table", "868 MHz(g1,2,3)", false, 6, "", "2", false, 0},
    };
    // The firmware with the 868 MHz(g) and Russian bands; every case from its own bytes.
    Open(kZyb71);
    Page("Produc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two values differ in the lowest bit, which is what selects between the odd and even
        // tables.
        SetByte(4089, c.odd ? 0x31 : 0x30);
        SetByte(4094, c.stored);
        // The bytes are set before the band is chosen, because the choice is what makes the
        // channel editor show the stored position.
        Choose(Editor("FaCommFr"), c.band);
        EXPECT_EQ(Editor("FaRfFr")->text(), c.shown);
        if (c.refused)
            prompter.AnswerMessage(1);
        EXPECT_EQ(Enter(Editor("FaRfFr"), c.entry), c.refused);
        EXPECT_EQ(Byte(4094), c.storedAfter);
        EXPECT_TRUE(prompter.AllAnswersUsed());
        // Reloads the channel from the image, so that the rejected text does not stay in the
        // editor into the next case.
        if (c.refused)
            Editor("FaRfFr")->SetText();
    }
    // The refusal names the entry and the channels of the band.
    EXPECT_EQ(prompter.MessageTexts().first(), "'7' is not a valid value. Value Range: [1 - 6].");
}

// A zero byte shows both digits, and a lower-case entry is accepted, stored as the number 0x3C and
// shown again in upper case.
TEST_F(WLess10System, TheRfOffsetIsTwoUpperCaseHexDigits)
{
    Open(kZyb);
    Page("Produc");
    EXPECT_EQ(Editor("FaRfFrOff")->text(), "00");
    EXPECT_FALSE(Enter(Editor("FaRfFrOff"), "3c"));
    EXPECT_EQ(Byte(4095), 0x3C);
    EXPECT_EQ(Editor("FaRfFrOff")->text(), "3C");
}

}  // namespace
