// The users, telephones, guard code and communication time-outs of the newest wireless screen:
// the bytes each entry leaves in the image, the entries refused, and the controls that follow.

#include "foundation/StartupValues.h"
#include "params/Parameter.h"

#include "tests/screens/WLe10NamesBlocks.h"
#include "tests/screens/WLess10PagesFixture.h"

#include <gtest/gtest.h>

using namespace pravel;
using namespace pravel::test;

namespace {

const QString kT10Base = "S1.00.00";  // the base layout
const QString kT10Gprs = "S3.00.00";  // feature 35: the GPRS layout
const QString kT10F59 = "S3.03.01";   // 35 with the guard-code settings (58) and partitions (59)

// First of three bytes that hold the telephones' interfaces on the GPRS layout; the base layout
// has a user name here.
constexpr int kSpeedDial = 3408;
// Low byte of the two-byte total; the high byte follows it.
constexpr int kSdcTotal = 792;

// Low byte first. The casts keep a byte of 0x80 or more from turning negative where char is
// signed: F7 00 must read as 247, not as -9. The array needs at least two bytes.
int word(const QByteArray& b)
{
    return uchar(b[0]) | uchar(b[1]) << 8;
}

using WLess10Users = WLess10Pages;

}  // namespace

// Two users share a byte counted from 833: the odd one has bits 0-2, the even one bits 3-5. In
// each three bits F is 1, P1 is 2 and P2 is 4. For user 4, "P1+P2" is 6, moved up three bits to
// 0x30, and user 3's 0x01 stays beside it: 0x31.
TEST_F(WLess10Users, APartitionIsPackedWithItsNeighbourIntoTheUsersByte)
{
    struct Case {
        int user;
        const char* partition;
        int address;
        int before;  // the byte as the file holds it
        int after;
    } cases[] = {
        {4, "P1+P2", 834, 0x01, 0x31},  // user 3 keeps "F" in the low bits
        {3, "F+P2", 834, 0x30, 0x35},   // user 4 keeps "P1+P2" in bits 3-5
        {2, "No", 833, 0x3F, 0x07},
        {27, "P2", 846, 0x00, 0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        screen.reset();
        Load(10, kT10F59, {{c.address, c.before}});
        Page("General");
        const QByteArray before = data1.ParData->Buffer();
        TParamGrid* users = Grid("Users");
        // Columns count from 0, so the partitions in column 3 exist only if the grid has four.
        ASSERT_EQ(users->ColCount(), 4);
        Choose(Cell(users, 3, c.user), c.partition);
        EXPECT_EQ(Byte(c.address), c.after);
        EXPECT_TRUE(data1.ParData->Modified());
        ExpectOnlyChanged(before, {c.address});
    }
}

TEST_F(WLess10Users, TheLastFourUsersShowTheirFixedPartitions)
{
    // Whatever the partition bytes after those of users 1 to 28 hold (they are the keyfobs').
    Load(10, kT10F59, {{847, 0x2D}, {848, 0x1B}});
    // By the packing of the other users, 847 would give users 29 and 30 "F+P2" and 848 would give
    // users 31 and 32 "F+P1". Neither matches the texts expected here, so a grid that read these
    // bytes would fail.
    TParamGrid* users = Grid("Users");
    EXPECT_EQ(users->GetEditText(3, 29), "No");
    EXPECT_EQ(users->GetEditText(3, 30), "No");
    EXPECT_EQ(users->GetEditText(3, 31), "F+P1+P2");
    EXPECT_EQ(users->GetEditText(3, 32), "F+P1+P2");
}

// PSTN is the value 1. Telephone 1 sits in bits 3-5 of the first byte, telephones 2 and 3 in bits
// 0-2 and 3-5 of the second, so for telephone 3 the byte goes from 0xC0 to 0xC8.
TEST_F(WLess10Users, TheSpeedDialInterfacesGoIntoTheirThreeBitsAndNothingElse)
{
    struct Case {
        int telephone;
        const char* interf;
        int address;
        int after;
    } cases[] = {
        {1, "PSTN", kSpeedDial, 0xC7 | 1 << 3},
        {2, "PSTN", kSpeedDial + 1, 0xC1},
        {3, "PSTN", kSpeedDial + 1, 0xC8},
        {5, "PSTN", kSpeedDial + 2, 0xC8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.telephone);
        screen.reset();
        // Other settings share the bytes: bits 0-2 and 6-7 of the first, 6-7 of the others.
        Load(10, kT10Gprs, {{kSpeedDial, 0xC7}, {kSpeedDial + 1, 0xC0}, {kSpeedDial + 2, 0xC0}});
        Page("OtherPho");
        const QByteArray before = data1.ParData->Buffer();
        Choose(Cell(Grid("SpTelGrd"), 2, c.telephone), c.interf);
        EXPECT_EQ(Byte(c.address), c.after);
        ExpectOnlyChanged(before, {c.address});
    }
}

TEST_F(WLess10Users, TheBaseLayoutKeepsItsFirstUserNameWhereTheInterfacesWouldGo)
{
    Load(10, kT10Base, {{kSpeedDial, 'A'}, {kSpeedDial + 1, 'B'}, {kSpeedDial + 2, 'C'}});
    Page("OtherPho");
    TParamGrid* speedDial = Grid("SpTelGrd");
    // The grid is the GPRS layout's; should it show, choosing an interface writes no name byte.
    if (speedDial->isHidden())
        GTEST_SKIP() << "no speed dial on the base layout";
    Choose(Cell(speedDial, 2, 2), "PSTN");
    // Written as on the GPRS layout, telephone 2 would turn the low bits of 'B' (0x42) from 2 to 1
    // and leave 'A' (0x41) in the name.
    EXPECT_EQ(Bytes(kSpeedDial, 3), QByteArray("ABC"));
}

// Typing one part recomputes the total from both: 130 is 2:10, so 1 minute gives 60 + 10 = 70. A
// total under 20 is raised to 20, which is why 0 minutes over 5 seconds shows "20".
TEST_F(WLess10Users, TheSpeedDialTimeoutIsOneTotalOfSeconds)
{
    struct Case {
        int stored;
        const char* editor;
        const char* entry;
        int total;
        const char* secondsShown;
    } cases[] = {
        {5, "SDC_TOutMM", "0", 20, "20"},        // never below the least time-out
        {59, "SDC_TOutMM", "99", 5999, "59"},
        {130, "SDC_TOutMM", "1", 70, "10"},
        {60, "SDC_TOutSS", "30", 90, "30"},
        {0x0100, "SDC_TOutSS", "7", 247, "07"},  // 4 minutes 16 seconds before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        screen.reset();
        Load(10, kT10Gprs, {{kSdcTotal, c.stored & 0xFF}, {kSdcTotal + 1, c.stored >> 8}});
        Page("CommTab");
        const QByteArray before = data1.ParData->Buffer();
        EXPECT_FALSE(Enter(Editor(c.editor), c.entry));
        EXPECT_EQ(word(Bytes(kSdcTotal, 2)), c.total);
        EXPECT_EQ(Editor("SDC_TOutSS")->text(), c.secondsShown);
        // Both bytes may change, as an entry can cross the byte border: 256 becoming 247 clears
        // the high byte.
        ExpectOnlyChanged(before, {kSdcTotal, kSdcTotal + 1});
    }
}

// The lower limit of the seconds depends on the minutes: 20 while there are none, 0 as soon as the
// minutes alone pass the least time-out.
TEST_F(WLess10Users, WithoutMinutesTheSecondsStartAtTheLeastTimeout)
{
    Load(10, kT10Gprs, {{kSdcTotal, 25}});
    Page("CommTab");
    TParEdit* seconds = Editor("SDC_TOutSS");
    EXPECT_EQ(seconds->toolTip(), "Value Range: [20 - 59]");
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(seconds, "19"));
    EXPECT_EQ(Byte(kSdcTotal), 25);
    // Brings back the stored 25 in place of the refused 19 before the minutes are typed; the last
    // entry then gives 2 x 60 + 5 = 125.
    seconds->SetText();
    EXPECT_FALSE(Enter(Editor("SDC_TOutMM"), "2"));
    EXPECT_EQ(seconds->toolTip(), "Value Range: [0 - 59]");
    EXPECT_FALSE(Enter(seconds, "5"));
    EXPECT_EQ(word(Bytes(kSdcTotal, 2)), 125);
}

// Zero is taken although it is below 3; only 1 and 2 are turned away, and the 7 loaded before
// stays in the byte.
TEST_F(WLess10Users, AGsmMediaLossTimeOfOneOrTwoMinutesIsRefused)
{
    struct Case {
        const char* entry;
        bool refused;
        int stored;
    } cases[] = {{"2", true, 7}, {"1", true, 7}, {"0", false, 0}, {"3", false, 3}, {"45", false, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        screen.reset();
        Load(10, kT10Base, {{279, 7}});
        Page("CommTab");
        // The prompter outlives the loop's screens, so new messages are counted from here and not
        // from zero.
        const qsizetype told = prompter.Messages().size();
        if (c.refused)
            prompter.AnswerMessage(1);
        EXPECT_EQ(Enter(Editor("CoGSMMeLossTo"), c.entry), c.refused);
        EXPECT_EQ(Byte(279), c.stored);
        // Has to stop the test on a wrong count, since the text below is read from the last
        // message.
        ASSERT_EQ(prompter.Messages().size(), told + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(prompter.MessageTexts().last(), "Values lower than 3 minutes are not acceptable.");
        }
    }
}

TEST_F(WLess10Users, TheProxyPortIsKeptWithLeadingZerosAndTheHostInCapitals)
{
    Load(10, kT10Gprs);
    Page("Internet");
    TParEdit* port = Editor("InPrPort");
    EXPECT_FALSE(Enter(port, "80"));
    EXPECT_EQ(port->text(), "00080");
    // Two digits to a byte, the lowest pair first: 00080 is stored as 80 00 00.
    EXPECT_EQ(Bytes(port->Parameter()->Address(), 3), QByteArray::fromHex("800000"));

    TParEdit* host = Editor("ProHost");
    EXPECT_FALSE(Enter(host, "proxy.example"));
    EXPECT_EQ(host->text(), "PROXY.EXAMPLE");
}

// With the guard code enabled, both the control setting and the report are closed and user 31
// keeps the passcode. With it disabled, the control setting opens and decides the rest: enabled,
// it opens the report and closes passcode 31; disabled, it does the reverse.
TEST_F(WLess10Users, TheGuardCodeSettingsDecideOverTheReportAndTheThirtyFirstPasscode)
{
    struct Case {
        const char* guardCode;
        const char* control;  // null: left as it is
        bool controlOn, reportOn, passcodeOn;
    } cases[] = {
        {"Enabled", nullptr, false, false, true},
        {"Disabled", "Enabled", true, true, false},
        {"Disabled", "Disabled", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.guardCode) + "/" + (c.control ? c.control : "-"));
        screen.reset();
        Load(10, kT10F59);
        Page("SystemTS");
        Choose(Editor("GaCode"), c.guardCode);
        if (c.control)
            Choose(Editor("GardCdCo"), c.control);
        EXPECT_EQ(Editor("GardCdCo")->isEnabled(), c.controlOn);
        EXPECT_EQ(Editor("GardCdEv")->isEnabled(), c.reportOn);
        EXPECT_EQ(Grid("Users")->CellEnabled(2, 31), c.passcodeOn);
    }
}

// The same two choices leave passcode 31 open in the last case of the test above; here the edition
// alone closes it and masks its text, while user 30 stays readable.
TEST_F(WLess10Users, TheGuardTakesOverTheThirtyFirstPasscodeInTheUsEdition)
{
    // The edition is a global flag, set before the file is loaded and put back at the end for the
    // tests that follow.
    const bool saved = USEdition;
    USEdition = true;
    Load(10, kT10F59);
    Page("SystemTS");
    Choose(Editor("GaCode"), "Disabled");
    Choose(Editor("GardCdCo"), "Disabled");
    TParamGrid* users = Grid("Users");
    EXPECT_FALSE(users->CellEnabled(2, 31));
    users->SetText();
    EXPECT_EQ(users->GetEditText(2, 31), "****");
    EXPECT_NE(users->GetEditText(2, 30), "****");
    // Reached even when a check above fails, because EXPECT goes on; an ASSERT there would return
    // first and leave the flag set.
    USEdition = saved;
}

TEST_F(WLess10Users, InTheChineseClassTheDescriptorsAreFittedToTheDisplay)
{
    // The names block carries the language class, so it has to be in place before the screen is
    // loaded.
    data1.Names->SetBuffer(OldNamesBlock({20, 255, 255, 255}, {0, 0, 0}));
    Load(10, kT10F59);
    ASSERT_EQ(Screen().GetLanguageClass(), 20);
    // Capitals, as the display's cells show them (the field keeps no trailing blanks).
    const QString fitted = QStringLiteral("ABC");
    struct Case {
        const char* sender;
        int col;  // the grid cell the editor stands on; 0: as it is
        QString after;
    } cases[] = {
        {"Users", 1, fitted},
        {"Users", 2, "abc"},  // the passcode column
        {"Baner", 0, fitted},
        {"SyP2_Desc", 0, fitted},
        {"DeKPad", 0, fitted},  // any column of the other device grids
        {"PgmDescrGrd", 0, "abc"},  // the outputs' descriptors are the panel's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " " + std::to_string(c.col));
        QObject* sender = Screen().Component(QLatin1String(c.sender));
        ASSERT_NE(sender, nullptr);
        // The handler is given only the sender and the text, so the grid's current cell has to
        // tell it the column.
        if (c.col > 0)
            Cell(qobject_cast<TParamGrid*>(sender), c.col, 1);
        QString text = QStringLiteral("abc");
        // Called directly, without typing: the handler changes the text in place, and passcodes
        // and output descriptors must come back untouched.
        Screen().UsersBeforeUpdate(sender, text);
        EXPECT_EQ(text, c.after);
    }
}
