// The registered devices page of the older wireless screen on its own: how the registration
// numbers and their device kinds show, which entries the keyfob and smart-key grids refuse, and
// which grids may be written once a wireless monitor exists.

#include "foundation/DynForm.h"
#include "link/LinkState.h"
#include "params/ParEdit.h"
#include "platform/Prompter.h"
#include "screens/WLessRegistered.h"

#include "tests/screens/StandInMonitor.h"
#include "tests/screens/WLess6Fixture.h"

#include <gtest/gtest.h>

namespace pravel::test {
namespace {

const QString kType6Plain = "S2.05";      // features 4, 5 and 9; no 15
const QString kType6Repeaters = "S2.07";  // 15 without 18
const QString kType6Keyfobs = "S2.11";    // 15 and 18: 19 keyfobs and the wireless siren

// Puts the low byte first, as the image stores a number: 0x03712345 becomes 45 23 71 03. The
// result is four bytes long, so replacing four bytes of the image with it leaves the addresses
// behind it unmoved.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

class WLess6Devices : public WLess6Pages {
protected:
    WLess6Devices()
    {
        Link().Reset();
        resetFlags();
    }
    // The screen goes first, while the forms and the link state it was opened against still exist.
    // The base destructor resets the same pointer again, which does nothing once it is empty.
    ~WLess6Devices() override
    {
        screen.reset();
        ResetDynForms();
        Link().Reset();
        resetFlags();
    }

    // An image whose registration slots hold the numbers given, by address.
    void OpenWith(int panelType, const QString& version, const QList<std::pair<int, quint32>>& numbers)
    {
        // The numbers are written inside Prepare's callback because Prepare clears the modified
        // marks after it. Written later, they would miss the load or leave the image counted as
        // changed.
        Prepare(panelType, [&] {
            QByteArray image = data1.ParData->Buffer();
            for (const auto& [address, number] : numbers)
                image.replace(address, 4, le32(number));
            data1.ParData->SetBuffer(image);
        });
        Open(version, "TabSheet4");
    }

    static void ConnectedTo(int panelType, const char* version)
    {
        Link().LinkConnected.store(true);
        Link().LinkPanelType.store(panelType);
        Link().FirmwareVersionText.Set(QByteArray(version));
    }

    static void resetFlags()
    {
        SmartKeyWriteAllowed = false;
        KeyfobWriteAllowed = false;
        SmartKeyRangeFree = false;
        StandInMonitor::read = false;
        StandInMonitor::table.clear();
    }
};

// The kind is the second and third hexadecimal digits, and the first digit is left out of what is
// shown. 0xF5112345 thus shows as 05112345 with kind 0x51, "QZSK". Slots lie 16 bytes apart, so
// zone row 3 is at 320 + 2 * 16 = 352.
TEST_F(WLess6Devices, NumbersShowWithoutTheirTimeMarkAndTypesByTheFirstMatchingKind)
{
    struct Case {
        const char* grid;
        int row;
        int address;  // of the row's slot
        quint32 number;
        const char* shown;
        const char* kind;
    };
    const Case cases[] = {
        {"ZoneNum", 1, 320, 0, "Not Registered", ""},
        {"ZoneNum", 2, 336, 0xF0123456, "00123456", ""},  // kind 0x01 names nothing
        {"ZoneNum", 3, 352, 0x03712345, "03712345", "1BTP"},  // not "4BTN", which comes later
        {"ZoneNum", 4, 368, 0x0E712345, "0E712345", "FLOOD"},
        {"ZoneNum", 5, 384, 0x0EB12345, "0EB12345", "MISC"},
        {"KFobRN", 1, 832, 0, "", ""},  // stays empty while the time format is offered
        {"KFobRN", 2, 848, 0x02112345, "02112345", "2BTN"},
        {"SKeyRN", 1, 1024, 0, "", ""},
        {"SKeyRN", 2, 1040, 0xF5112345, "05112345", "QZSK"},
        {"KPadRN", 1, 960, 0x04512345, "04512345", "KYPD"},
    };
    QList<std::pair<int, quint32>> numbers;
    for (const Case& c : cases)
        numbers.append({c.address, c.number});
    OpenWith(6, kType6Plain, numbers);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " row " + std::to_string(c.row));
        TParamGrid* g = Grid(c.grid);
        EXPECT_EQ(g->GetEditText(1, c.row), QLatin1String(c.shown));
        EXPECT_EQ(g->GetEditText(2, c.row), QLatin1String(c.kind));
    }
    EXPECT_EQ(data1.ParData->Modified(), false) << "showing writes nothing";
}

// A mark in the top digit means something else here than in the grids: zone number 0xF0123456
// still shows as 00123456, while the siren's 0xF3000001 counts as not registered. The firmware is
// the one with features 15 and 18, since the siren editor has to be visible.
TEST_F(WLess6Devices, TheSirenIsNotRegisteredWhenItsNumberIsZeroOrMarked)
{
    for (const auto& [number, shown] : {std::pair{0x00000000u, "Not Registered"}, std::pair{0xF3000001u, "Not Registered"},
                                         std::pair{0x06112345u, "06112345"}}) {
        SCOPED_TRACE(shown);
        OpenWith(6, kType6Keyfobs, {{1456, number}});
        ASSERT_FALSE(Editor("WLSyren")->isHidden());
        EXPECT_EQ(Editor("WLSyren")->text(), QLatin1String(shown));
    }
}

// One handler, SKeyRNBeforeUpdate, serves both grids and tells them apart by the grid passed in.
// For keyfobs, kinds 0x11 and 0x3F pass and 0x40 and 0xA1 do not; for smart keys 0x51 passes, and
// 0x11 passes once SmartKeyRangeFree is set. An empty entry passes, so a keyfob can be cleared.
TEST_F(WLess6Devices, KeyfobAndSmartKeyEntriesOfAnotherKindAreRefused)
{
    struct Case {
        const char* grid;
        const char* entry;
        bool rangeFree;
        bool refused;
    };
    const Case cases[] = {
        {"KFobRN", "1A123456", false, true},  // kind 0xA1
        {"KFobRN", "01112345", false, false},
        {"KFobRN", "03F12345", false, false},
        {"KFobRN", "04012345", false, true},
        {"KFobRN", "XYZ", false, true},  // no number: kind 255
        {"KFobRN", "", false, false},
        {"SKeyRN", "05112345", false, false},
        {"SKeyRN", "01112345", false, true},
        {"SKeyRN", "01112345", true, false},  // keypads that take every kind
    };
    OpenWith(6, kType6Plain, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.entry);
        SmartKeyRangeFree = c.rangeFree;
        TParamGrid* g = Grid(c.grid);
        // The mark stays on the editor between cases, so a refusal would otherwise be read again
        // as the result of the next entry.
        g->PEditor()->SetUpdateRejected(false);
        // An accepted entry must leave the message count as it was; an answer is queued just for
        // the refused ones, which do raise a message.
        const int before = int(prompter.Messages().size());
        if (c.refused)
            prompter.AnswerMessage(mrOk);
        QString text = QLatin1String(c.entry);
        Screen().SKeyRNBeforeUpdate(g, text);
        EXPECT_EQ(g->PEditor()->UpdateRejected(), c.refused);
        if (c.refused)
            EXPECT_EQ(LastMessage(), QStringLiteral("Reg. Number '%1' is wrong.").arg(QLatin1String(c.entry)));
        else
            EXPECT_EQ(int(prompter.Messages().size()), before);
    }
    // The grids' own editors report short and repeated numbers in the page's words.
    bool canSelect = true;
    // Selecting the cell is what gives the editor its message index and puts the page's texts into
    // the shared table, so the checks come after this call.
    Screen().SKeyRNSelectCell(Grid("SKeyRN"), 1, 1, canSelect);
    EXPECT_EQ(Grid("SKeyRN")->PEditor()->DifferIndex(), 101);
    EXPECT_EQ(EditMessages[EditMessageCount], QStringLiteral("Only 8 digit Reg. Numbers are acceptable."));
    EXPECT_EQ(EditMessages[EditMessageCount + 2], QStringLiteral("Reg. Number '?' already exists. Enter a different number."));
}

TEST_F(WLess6Devices, GridsMayBeWrittenOnlyWithAMonitorOfAPanelOfTheFilesLayout)
{
    struct Case {
        const char* name;
        const char* panelVersion;
        bool monitor;
        bool read;
        quint32 keypad;  // the first keypad of the monitor's table
        bool rangeFree, smartKeys, keyfobs;
    };
    // The file is of S2.05: feature 9 (and with it the time format), no 15.
    const Case cases[] = {
        {"no monitor", "S2.05", false, false, 0, false, false, false},
        {"another layout", "S2.07", true, false, 0, false, false, false},
        {"table not read", "S2.05", true, false, 0, true, true, true},
        {"keypad of kind 0x45", "S2.05", true, true, 0x04512345, true, true, true},
        {"ordinary keypad", "S2.05", true, true, 0x04112345, false, true, true},
        {"ordinary keypad, no feature 9", "S1.30", true, true, 0x04112345, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Flags and forms left by the previous case would decide this one too, so both are cleared
        // before the link and the monitor are set up again.
        resetFlags();
        ResetDynForms();
        ConnectedTo(6, c.panelVersion);
        if (c.monitor)
            StandInMonitor::Open();
        StandInMonitor::read = c.read;
        // The monitor's table begins at image address 320, so the first keypad's slot at 960 lies
        // 640 bytes into it. Link, monitor and table must be ready before OpenWith, as the flags
        // are checked straight after it.
        StandInMonitor::table = QByteArray(1024, '\0').replace(960 - 320, 4, le32(c.keypad));
        OpenWith(6, c.panelVersion == QLatin1String("S1.30") ? QStringLiteral("S1.30") : kType6Plain, {});
        EXPECT_EQ(SmartKeyRangeFree, c.rangeFree);
        EXPECT_EQ(SmartKeyWriteAllowed, c.smartKeys);
        EXPECT_EQ(KeyfobWriteAllowed, c.keyfobs);
        // The smart-key column does not follow SmartKeyWriteAllowed: in the S1.30 case that flag
        // is false and the column is still open for typing. The keyfob column does follow its own
        // flag.
        EXPECT_EQ(Grid("SKeyRN")->IsReadOnlyCol(1), !c.monitor || !strcmp(c.name, "another layout"));
        EXPECT_EQ(Grid("KFobRN")->IsReadOnlyCol(1), !c.keyfobs);
        EXPECT_TRUE(Grid("SKeyRN")->IsReadOnlyCol(2)) << "the kind follows the number";
        EXPECT_TRUE(Grid("ZoneNum")->IsReadOnlyCol(1));
        ExpectReadOnlyListsFitTheirGrids(Screen());
    }
}

TEST_F(WLess6Devices, RAndWDoNothingWithoutAMonitor)
{
    OpenWith(6, kType6Plain, {{1040, 0x05112345}});
    // Opening without a monitor leaves this flag false. Setting it by hand shows that the missing
    // monitor alone is enough to stop the keys.
    SmartKeyWriteAllowed = true;
    const QByteArray image = data1.ParData->Buffer();
    TParamGrid* g = Grid("SKeyRN");
    g->SetRow(2);
    // One key is lower case and the other upper case, so the handler has to take both forms. It
    // takes a key by setting it to null, which keeps the letter out of the cell.
    for (QChar key : {QChar(u'r'), QChar(u'W')}) {
        Screen().SKeyRNKeyPress(g, key);
        EXPECT_TRUE(key.isNull()) << "the key is taken";
    }
    QChar other(u'5');
    Screen().SKeyRNKeyPress(g, other);
    EXPECT_EQ(other, QChar(u'5'));
    // "W" on the zones is typed as any other key.
    QChar w(u'w');
    // The zones let the letter through but turn it into upper case, so 'w' comes back as 'W'
    // instead of null.
    Screen().SKeyRNKeyPress(Grid("ZoneNum"), w);
    EXPECT_EQ(w, QChar(u'W'));
    EXPECT_EQ(data1.ParData->Buffer(), image);
    EXPECT_TRUE(prompter.Messages().isEmpty());
}

}  // namespace
}  // namespace pravel::test
