/*
 * Drives a TpanDravon_3 screen over a 500-byte parameter image and a 700-byte names block, and
 * checks both what its editors show and which bytes they write. Load runs the version step, the
 * editors and the dependent fields in that order; Open also shows the window, which the tests that
 * type or choose rely on. The image, the map and the screen are shared through the fixture, so a
 * byte set before Load is what the screen reads. Two derived fixtures prepare the image further,
 * one with four telephone rows and one with random content.
 */
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "screens/Dravon.h"

#include "foundation/StartupValues.h"
#include "tests/screens/ScreenDriving.h"

#include <QLabel>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

constexpr int kImage = 500;
constexpr int kNames = 700;

class DravonScreen : public ScreenTestBase {
protected:
    DravonScreen() : ScreenTestBase(kImage, kNames) {}

    TDataModule& MapModule() override { return map; }

    // The screen is built on first use, so a test that resets the pointer gets a new screen from
    // its next call, over the same map and image. The panel type is set once per built screen,
    // ahead of any Load.
    TpanDravon_3& Screen()
    {
        if (!screen) {
            screen = std::make_unique<TpanDravon_3>();
            screen->SetPanelType(3);
        }
        return *screen;
    }

    // What the main window does for each loaded file.
    void Load(const QString& version = QStringLiteral(" S004"))
    {
        TpanDravon_3& s = Screen();
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
    }
    void Open(const QString& version = QStringLiteral(" S004"))
    {
        Load(version);
        ShowActive(Screen());
    }
    // Pending events are delivered after the switch, so what the page does on being shown, such as
    // selecting its first column, is done before a test touches a cell.
    void Page(QWidget* page)
    {
        Screen().Panes()->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }
    QByteArray Bytes(int address, int count) { return data1.ParData->Buffer().mid(address, count); }
    // A row's protocol is the high nibble of byte 197 + row, and the low nibble holds other
    // options that are kept. Nibble 14 for row 2 turns a byte 199 of 0x0A into 0xEA.
    void SetProtocol(int row, int nibble) { SetByte(197 + row, nibble << 4 | (Byte(197 + row) & 0x0F)); }

    // Members are destroyed in reverse order, so the map, declared first, outlives the screen that
    // works on it.
    TParameterDravon map;
    std::unique_ptr<TpanDravon_3> screen;
};

// --- adaptation ------------------------------------------------------------------------------------

TEST_F(DravonScreen, TheVersionDecidesTheLineTroubleIndicator)
{
    struct Case {
        const char* version;
        bool indicator;
    };
    // Each of the two keeps the height from the last case of its kind, for the comparison after
    // the loop.
    int withIndicator = 0;
    int without = 0;
    // Two spellings are covered: a number after " S", where 4 and 10 bring the indicator and 3
    // does not, and the characters after "xx", where 0A brings it and 03 does not. The shorter
    // "xx0A", the empty string and a non-number count as having none. One screen goes through them
    // all, so the indicator must also go away again.
    for (const Case c : {Case{" S004", true}, Case{"V1 S003", false}, Case{"xx0Axxxx", true}, Case{"xx03xxxx", false},
                         Case{"xx0A", false}, Case{"", false}, Case{" Szzz", false}, Case{"1.2 S010 beta", true}}) {
        SCOPED_TRACE(c.version);
        Load(QLatin1String(c.version));
        EXPECT_EQ(!Screen().TeLiTrInd->isHidden(), c.indicator);
        QWidget* remote = Screen().PravelParGB;
        // The two other groups must follow the height of TLParGB each time it grows or shrinks
        // with the indicator.
        EXPECT_EQ(remote->height(), Screen().TLParGB->height());
        EXPECT_EQ(Screen().CoRFPar->height(), Screen().TLParGB->height());
        (c.indicator ? withIndicator : without) = Screen().TLParGB->height();
    }
    // The groups end below the last editor that shows.
    EXPECT_GT(withIndicator, without);
}

TEST_F(DravonScreen, TheHouseCodesAreNamedOnceForTheMap)
{
    Load();
    TParameter* x10 = Param("DeX10");
    EXPECT_EQ(x10->LookUpGet(), nullptr);
    ASSERT_EQ(x10->LookUpList().Count(), 16);
    EXPECT_EQ(x10->LookUpList()[0], "A=65");
    EXPECT_EQ(x10->LookUpList()[15], "P=80");
    // The byte holds the character code of the letter, so 67 reads as C in a list that runs from
    // A=65 to P=80.
    SetByte(497, 67);
    EXPECT_EQ(Read("DeX10"), "C");

    // A later screen finds the list and leaves it as it is.
    x10->LookUpListRef().SetStrings(0, QStringLiteral("A (house)=65"));
    // The map stays while the screen goes, so the next Load builds a new screen that meets the
    // list with its changed first entry.
    screen.reset();
    Load();
    EXPECT_EQ(x10->LookUpList()[0], "A (house)=65");
    EXPECT_EQ(x10->LookUpList().Count(), 16);
}

TEST_F(DravonScreen, RestrictedModeLocksTheBellAndLogRoutes)
{
    SetByte(298, 0x20);  // bell patterns of rows 1 and 2 steady: their delays stay open
    SetByte(301, 0x20);
    // The flag is global, so it is put back straight after Load, before anything can fail and
    // leave it set for other tests. The locks checked below must therefore have been fixed during
    // loading.
    const bool was = RestrictedMode;
    RestrictedMode = true;
    Load();
    RestrictedMode = was;
    TParamGrid* g = Screen().EvRout;
    for (int row = 1; row <= 5; ++row) {
        for (int col = 1; col <= 7; ++col) {
            // Rows 3 and 4 lose columns 6 and 7, and row 5 loses columns 5 to 7. So cell (5,3) is
            // open while (5,5) is locked, and rows 1 and 2 stay open throughout.
            const bool locked = (row == 3 || row == 4) ? col >= 6 : row == 5 && col >= 5;
            EXPECT_EQ(g->CellEnabled(col, row), !locked) << col << "," << row;
        }
    }
}

TEST_F(DravonScreen, TheScreenBringsItsOwnDescriptorsAndCustomNames)
{
    SetByte(0, 60);  // zone 1: custom descriptor 1
    SetByte(4, 54);  // zone 2: "STORAGE"
    Write("GeLCDDesc", 1, QStringLiteral("GARDEN"));
    Load();
    EXPECT_EQ(Param("ZoLCD")->LookUpList().Count(), 64);
    EXPECT_EQ(Param("ZoLCD")->LookUpGet(), nullptr);
    // Zone 1 stands on row 1, so the count includes row 0: 25 rows hold 24 zones.
    EXPECT_EQ(Screen().Zones->RowCount(), 25);
    EXPECT_EQ(Screen().Zones->GetEditText(1, 1), "GARDEN (1)");
    EXPECT_EQ(Screen().Zones->GetEditText(1, 2), "STORAGE");
    EXPECT_EQ(Screen().Users->RowCount(), 21);
    EXPECT_EQ(Screen().DeZEGrid->RowCount(), 4);
    EXPECT_EQ(Screen().Part->RowCount(), 3);
}

// --- communication -------------------------------------------------------------------------------------

class DravonCommunication : public DravonScreen {
protected:
    // Rows 1, 3 and 4 report in Contact ID, row 2 over the cellular module; each has a number.
    DravonCommunication()
    {
        for (int row = 1; row <= 4; ++row) {
            // Nibble 14 is the cellular protocol and 10 is Contact ID. The numbers run from 555001
            // to 555004, so a number that turns up on the wrong row is recognised.
            SetProtocol(row, row == 2 ? 14 : 10);
            Write("CoTel", row, QStringLiteral("55500%1").arg(row));
        }
    }
};

TEST_F(DravonCommunication, SwitchingEventMessagesOnMakesEveryRowCellular)
{
    // Bit 7 of byte 196 is the event message switch; with it clear the grid and the dialling
    // editor start disabled.
    SetByte(196, 0x00);
    Open();
    EXPECT_FALSE(Screen().CommunHN->isEnabled());
    EXPECT_FALSE(Editor("CoDial")->isEnabled());

    Choose(Screen().EvMess, QStringLiteral("Enabled"));
    EXPECT_TRUE(Screen().CommunHN->isEnabled());
    EXPECT_TRUE(Editor("CoDial")->isEnabled());
    for (int row = 1; row <= 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Byte(197 + row) >> 4, 14);
        EXPECT_EQ(Read("CoProtE", row), "Cellular");
        EXPECT_EQ(Screen().CommunHN->GetEditText(3, row), "Cellular");
        // Row 2 was cellular before the switch, so its number survives. The other rows change
        // protocol and lose theirs.
        if (row == 2) {
            EXPECT_EQ(Read("CoTel", row), "555002");
        } else {
            // Each row has eight bytes from 140 on, so row 3 starts at 140 + 8 * 2 = 156. An
            // erased number is all 0xFF and shows as empty text.
            EXPECT_EQ(Bytes(140 + 8 * (row - 1), 8).toHex(), "ffffffffffffffff");
            EXPECT_EQ(Screen().CommunHN->GetEditText(2, row), "");
        }
    }

    // Accepting "Enabled" again rewrites nothing.
    SetProtocol(1, 10);
    Write("CoTel", 1, QStringLiteral("777"));
    // Row 1 is now back on Contact ID with a number, which the switch would convert and erase if
    // it acted again. Comparing the whole image catches either change.
    const QByteArray before = data1.ParData->Buffer();
    Choose(Screen().EvMess, QStringLiteral("Enabled"));
    EXPECT_EQ(data1.ParData->Buffer(), before);
}

TEST_F(DravonCommunication, TheGridIsNotEditableWhileEventMessagesAreOff)
{
    SetByte(196, 0x00);
    Open();
    Page(Screen().CommTab);
    TParamGrid* g = Screen().CommunHN;
    EXPECT_FALSE(g->isEnabled());
    const QByteArray before = data1.ParData->Buffer();
    // Even a handler call that reaches the grid changes nothing.
    g->SetRow(1);
    g->SetCol(3);
    // The handler is called directly because a disabled grid takes no input by itself. The
    // selected cell is the protocol of row 1, the one whose change would be packed into byte 198.
    Screen().CommunSetText(g);
    EXPECT_EQ(data1.ParData->Buffer(), before);
    EXPECT_EQ(g->GetEditText(2, 1), "555001");
}

TEST_F(DravonCommunication, FourTwoSlowPacksIntoTheProtocolByteAndLocksItsCells)
{
    SetByte(196, 0x80);
    SetByte(198, 0xAF);  // Contact ID, event oriented, every low bit set
    Open();
    Page(Screen().CommTab);
    TParamGrid* g = Screen().CommunHN;
    EXPECT_EQ(g->Col(), 2);  // the page opens on the telephone column
    Choose(Cell(g, 3, 1), QStringLiteral("4/2 Slow"));
    EXPECT_EQ(Byte(198), 0xF8);  // nibble 15, orientation kept, low bits 0
    EXPECT_EQ(Read("CoProtE", 1), "4/2 Slow");
    EXPECT_EQ(g->GetEditText(4, 1), "Event");
    // With the low three bits cleared, columns 5 to 7 read 1800 Hz, 10 pps and 1400 Hz, and these
    // are the cells that get locked. Column 4 shows bit 3, which 0xAF and 0xF8 both have set, and
    // it stays open.
    EXPECT_EQ(g->GetEditText(5, 1), "1800 Hz");
    EXPECT_EQ(g->GetEditText(6, 1), "10 pps");
    EXPECT_EQ(g->GetEditText(7, 1), "1400 Hz");
    EXPECT_TRUE(g->CellEnabled(4, 1));
    for (int c = 5; c <= 7; ++c)
        EXPECT_FALSE(g->CellEnabled(c, 1)) << c;
}

TEST_F(DravonCommunication, ARadioRowLocksItsTelephoneButNotItsPrefix)
{
    SetByte(196, 0x80);
    Open();
    Page(Screen().CommTab);
    TParamGrid* g = Screen().CommunHN;
    Choose(Cell(g, 3, 2), QStringLiteral("IRCSN IIIe"));
    // Choosing this protocol fills the number of row 2, at 140 + 8 * 1 = 148, with 16 digits, two
    // to a byte. The grid then shows them like a typed number.
    EXPECT_EQ(Bytes(148, 8).toHex(), "1300000000012335");
    EXPECT_EQ(g->GetEditText(2, 2), "1300000000012335");
    EXPECT_EQ(Screen().TelIndic->text(), "Telephone No. 2");
    // Read-only belongs to the column, not the cell, and is worked out again as the selection
    // moves. On cell (2,2) column 2 is locked; once (1,2) is selected it is open again, so the
    // Cell calls are part of the check.
    Cell(g, 2, 2);
    EXPECT_TRUE(g->IsReadOnlyCol(2));
    Cell(g, 1, 2);
    EXPECT_FALSE(g->IsReadOnlyCol(1));
    EXPECT_FALSE(g->IsReadOnlyCol(2));
}

TEST_F(DravonCommunication, CallbackAccessEnablesTheNumberAndItsPrefix)
{
    Open();
    EXPECT_FALSE(Screen().CBTelNo->isEnabled());
    EXPECT_FALSE(Screen().CBTelPref->isEnabled());
    Choose(Screen().AccType, QStringLiteral("Callback"));
    EXPECT_TRUE(Screen().CBTelNo->isEnabled());
    EXPECT_TRUE(Screen().CBTelPref->isEnabled());
    EXPECT_EQ(Byte(496) & 0x04, 0x04);
}

TEST_F(DravonCommunication, StoredNumbersWithABlankShowCutThere)
{
    // 1 2 3 filler 4 5 6 in the caller-ID number: only a stored image holds this.
    const QByteArray interrupted = QByteArray::fromHex("123f456fffffffff");
    std::copy(interrupted.begin(), interrupted.end(), data1.ParData->Bytes() + 188);
    // Clearing the flag after the raw write means that a flag found set below can only come from
    // Load.
    data1.ParData->SetModified(false);
    Load();
    // The text ends at the filler nibble f, so 456 is not shown. It must still be in the image
    // afterwards: storing the shortened text during a load would lose it.
    EXPECT_EQ(Screen().CallerID->text(), "123");
    EXPECT_EQ(Bytes(188, 8), interrupted);
    EXPECT_FALSE(data1.ParData->Modified());
}

// --- devices and event codes --------------------------------------------------------------------------

TEST_F(DravonScreen, ExpanderTypesPackIntoTheOneByte)
{
    // 0x12 has bits 4 and 1 set. Bit 4 makes row 1 wireless, bit 1 makes row 2 hardwire, and row 3
    // has neither of its bits.
    SetByte(476, 0x12);
    Open();
    Page(Screen().Get<QWidget>(QStringLiteral("TabSheet8")));
    TParamGrid* g = Screen().DeZEGrid;
    EXPECT_EQ(g->GetEditText(1, 1), "Wireless");
    EXPECT_EQ(g->GetEditText(1, 2), "Hardwire");
    EXPECT_EQ(g->GetEditText(1, 3), "None");

    // Starting from all ones makes each bit that the choice clears visible, and the same value in
    // byte 497 shows that the write stays within byte 476.
    SetByte(476, 0xFF);
    SetByte(497, 0xFF);
    data1.ParData->SetModified(false);
    Choose(Cell(g, 1, 2), QStringLiteral("Wireless"));
    EXPECT_EQ(Byte(476), 0x75);  // bit 1 off, bit 5 on, bits 3 and 7 off
    EXPECT_EQ(Byte(497), 0xFF);  // the house code
    EXPECT_TRUE(data1.ParData->Modified());
}

TEST_F(DravonScreen, HomeAutomationEnablesTheHouseCode)
{
    Open();
    EXPECT_FALSE(Screen().X10->isEnabled());
    Choose(Screen().HomeA, QStringLiteral("Enabled"));
    EXPECT_TRUE(Screen().X10->isEnabled());
    EXPECT_EQ(Byte(498) & 0x20, 0x20);
    Choose(Screen().X10, QStringLiteral("D"));
    EXPECT_EQ(Byte(497), 68);
}

TEST_F(DravonScreen, ZoneCodesSkipTheBytesOfZonesTwentyFiveToThirtyTwo)
{
    // Every code is first 0x11 and the eight skipped bytes 0xAA, so a row that reads a skipped
    // byte shows AA. Rows 1 to 25 lie at 201 + row, up to byte 226; rows 26 to 52 lie at 209 +
    // row, from 235 to 261.
    for (int a = 202; a <= 261; ++a)
        SetByte(a, 0x11);
    for (int a = 227; a <= 234; ++a)
        SetByte(a, 0xAA);
    SetByte(226, 0x25);
    SetByte(235, 0x26);
    SetByte(261, 0x52);
    Open();
    Page(Screen().RoutEvent);
    TParamGrid* g = Screen().EvCodes;
    ASSERT_EQ(g->RowCount(), 53);
    EXPECT_EQ(g->GetEditText(0, 25), "Alarm Zone 24");
    EXPECT_EQ(g->GetEditText(1, 25), "25");
    EXPECT_EQ(g->GetEditText(0, 26), "Opening (disarming)");
    EXPECT_EQ(g->GetEditText(1, 26), "26");
    EXPECT_EQ(g->GetEditText(1, 52), "52");
    for (int r = 1; r <= 52; ++r)
        EXPECT_NE(g->GetEditText(1, r), "AA") << r;

    // Enter returns true when the entry is refused, so false here means accepted. The lower-case
    // digit is stored as 0x9B.
    EXPECT_FALSE(Enter(Cell(g, 1, 26), QStringLiteral("9b")));
    EXPECT_EQ(Byte(235), 0x9B);
    EXPECT_FALSE(Enter(Cell(g, 1, 25), QStringLiteral("3C")));
    EXPECT_EQ(Byte(226), 0x3C);
    EXPECT_FALSE(Enter(Cell(g, 1, 1), QStringLiteral("01")));
    EXPECT_EQ(Byte(202), 0x01);
    for (int a = 227; a <= 234; ++a)
        EXPECT_EQ(Byte(a), 0xAA) << a;
    // A one-digit code is refused with the event-code message and changes nothing.
    const QByteArray before = data1.ParData->Buffer();
    // The answer is queued first, because the message opens inside Enter.
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Cell(g, 1, 3), QStringLiteral("5")));
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 2 digit Event Codes are acceptable.");
    g->PEditor()->SetText();
    EXPECT_EQ(data1.ParData->Buffer(), before);
}

// --- loading ---------------------------------------------------------------------------------------------

class DravonLoad : public DravonScreen {
protected:
    // Fills both blocks from the seed, then fixes the few bits on which the loading tests depend,
    // so that random content cannot decide which case is run.
    void Prepare(quint32 seed, bool eventMessages)
    {
        data1.ParData->SetBuffer(RandomImage(kImage, seed));
        data1.Names->SetBuffer(RandomImage(kNames, seed + 100));
        SetByte(196, eventMessages ? Byte(196) | 0x80 : Byte(196) & 0x7F);
        SetProtocol(1, 15);  // a 4/2 row
        SetProtocol(2, 10);  // not cellular: only the installer's switch rewrites it
        // The flags are cleared last, so that none of the writes above counts as a change made by
        // the load.
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
    }
};

TEST_F(DravonLoad, LoadingWritesNothingAndLeavesTheFileUnmodified)
{
    for (const char* version : {" S004", " S003", "xx0Axxxx", ""}) {
        for (quint32 seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(QStringLiteral("%1 seed %2").arg(QLatin1String(version)).arg(seed).toStdString());
            // Seed 2 runs with event messages off, seeds 1 and 3 with them on. In the latter, row
            // 2 is not cellular, so a load that acted like the installer's switch would be caught
            // writing.
            Prepare(seed, seed != 2);
            ExpectLoadWritesNothing([&] { Load(QLatin1String(version)); });
        }
    }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join('\n').toStdString();
}

TEST_F(DravonLoad, AnEditChangesOnlyItsOwnBytes)
{
    Prepare(5, true);
    Open();
    const QByteArray before = data1.ParData->Buffer();
    EXPECT_FALSE(Enter(Editor("ETimer2"), QStringLiteral("45")));
    EXPECT_FALSE(Enter(Editor("LCDDesc1"), QStringLiteral("GARDEN")));
    const QByteArray after = data1.ParData->Buffer();
    EXPECT_EQ(after[383], char(45));
    for (int a = 0; a < kImage; ++a) {
        // The timer is the single byte 383 and the descriptor the 16 bytes 412 to 427. GARDEN
        // fills the first six of these, and the remaining ten are left out of the comparison.
        if (a == 383 || (a >= 412 && a < 428))
            continue;
        EXPECT_EQ(after[a], before[a]) << a;
    }
    EXPECT_EQ(after.mid(412, 6), "GARDEN");
    EXPECT_TRUE(data1.ParData->Modified());

    // What was saved opens again as it was left.
    const QStringList edited = ScreenState(Screen());
    Load();
    EXPECT_EQ(data1.ParData->Buffer(), after);
    ExpectSameState(ScreenState(Screen()), edited);
}

TEST_F(DravonLoad, AReusedScreenShowsWhatAFreshOneShows)
{
    Prepare(11, true);
    Write("GeLCDDesc", 2, QStringLiteral("SHED"));
    SetByte(476, 0x77);
    Load(QStringLiteral(" S004"));
    Prepare(12, false);
    // The image is copied before the second load, so that the fresh screen later starts from
    // exactly the same bytes.
    const QByteArray second = data1.ParData->Buffer();
    Load(QStringLiteral(" S003"));
    const QStringList reused = ScreenState(Screen());
    const QStringList mapAfter = MapDefinitions(map);

    screen.reset();
    // Temp belongs to data1 and not to the screen, so resetting the screen leaves it alone; it is
    // allocated anew at its present length before the fresh screen loads.
    data1.Temp->Allocate(data1.Temp->Length());
    data1.ParData->SetBuffer(second);
    Load(QStringLiteral(" S003"));
    const QStringList fresh = ScreenState(Screen());
    EXPECT_EQ(MapDefinitions(map), mapAfter);
    ExpectSameState(reused, fresh);
}

}  // namespace
