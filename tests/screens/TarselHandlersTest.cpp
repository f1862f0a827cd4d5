/*
 * Plays an installer's edits on the Tarsel screen and checks what they do to the parameter image,
 * the shown texts, the lookup lists and the enabled state of other controls. A test first writes
 * raw bytes or parameters, then Open loads and shows the screen, Page brings up a tab, and Enter
 * or Choose edits an editor or grid cell. The image has to be ready before Open, because the load
 * builds lists and texts from it. The checks then compare the stored bytes with what neighbouring
 * controls display.
 */
#include "tests/screens/ScreenDriving.h"
#include "tests/screens/ScreenFixture.h"

#include <QLabel>
#include <QListWidget>

using namespace pravel;
using namespace pravel::test;

namespace {

class TarselHandlers : public TarselScreenTest {
protected:
    // Opens the file (after the test prepared its image) and shows the screen.
    void Open(const QString& version = QStringLiteral(" S030"))
    {
        Load(version);
        Show();
    }

    // Handles the pending events after the switch, so the page is laid out and has had its show
    // events before a test edits a cell on it.
    void Page(QWidget* page)
    {
        Screen().Panes()->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    TParEdit* Editor(const char* name) { return Screen().Get<TParEdit>(QLatin1String(name)); }
};

// --- zones ---------------------------------------------------------------------------------------

TEST_F(TarselHandlers, EntryTimersNameTheEntryDelays)
{
    // Zone records are four bytes long, so zone 5 starts at (5 - 1) * 4 = 16.
    SetByte(16, 0x80);  // zone 5: entry delay 2
    Write("GeETimer", 2, QStringLiteral("45"));
    Open();
    EXPECT_EQ(Param("ZoDelay")->LookUpList()[2], "45 seconds (2)=2");
    // Enter returns true when the editor refuses the text, so false here means that the new time
    // was accepted.
    EXPECT_FALSE(Enter(Editor("ETimer2"), QStringLiteral("50")));
    EXPECT_EQ(Param("ZoDelay")->LookUpList()[2], "50 seconds (2)=2");
    EXPECT_EQ(Screen().Zones->GetEditText(5, 5), "50 seconds (2)");
    EXPECT_EQ(Byte(383), 50);
}

TEST_F(TarselHandlers, CustomDescriptorsAreFoundInASortedList)
{
    // Zones 1 and 2 take descriptor codes 60 and 61, the first two custom ones, whose names come
    // from the installer's texts.
    SetByte(0, 60);
    SetByte(4, 61);
    Screen().SetOtherLanguage(true);
    Open();
    const StringList& list = Param("ZoLCD")->LookUpList();
    EXPECT_EQ(list[0], "1st FLOOR=1");
    EXPECT_EQ(Screen().Zones->GetEditText(1, 1), "<custom> (1)");

    EXPECT_FALSE(Enter(Editor("LCDDesc1"), QStringLiteral("GARDEN")));
    EXPECT_FALSE(Enter(Editor("ParEdit20"), QStringLiteral("POOL HOUSE")));
    EXPECT_EQ(Screen().Zones->GetEditText(1, 1), "GARDEN (1)");
    EXPECT_EQ(Screen().Zones->GetEditText(1, 2), "POOL HOUSE (2)");
    EXPECT_EQ(Param("ZoLCD")->LookUpList()[0], "1st FLOOR=1");
    // The list is ordered by text, so a line's position says nothing about its code. Value 61 has
    // to be found by search, and must lead to the line that carries the renamed text.
    EXPECT_EQ(Param("ZoLCD")->FindLookUpValue(61), Param("ZoLCD")->LookUpList().IndexOf("POOL HOUSE (2)=61"));
    // An emptied descriptor is the custom one again.
    EXPECT_FALSE(Enter(Editor("LCDDesc1"), QString()));
    EXPECT_EQ(Screen().Zones->GetEditText(1, 1), "<custom> (1)");
}

// --- windows ---------------------------------------------------------------------------------------

TEST_F(TarselHandlers, WindowSizesFollowTheMidTime)
{
    // The upper six bits count half hours from midnight and the lower two give the size, (size +
    // 1) * 15 minutes to either side. Here 47 * 30 minutes is 23:30 and size 0 is 15 minutes.
    SetByte(389, 47 << 2);     // open window 1: 23:30, +/- 15 min
    SetByte(390, 16 << 2 | 3);  // open window 2: 08:00, +/- 60 min
    Open();
    Page(Screen().WinArmTab);
    TParamGrid* g = Screen().WinDefOGrid;
    EXPECT_EQ(g->GetEditText(3, 2), "07:00 - 09:00");
    EXPECT_EQ(Param("WinOpP1")->LookUpList()[2], "07:00 - 09:00=2");

    // Selecting the size cell narrows its list to what fits the row's mid time. From 23:30 even 30
    // minutes would reach midnight, so one line is left.
    Cell(g, 2, 1);
    EXPECT_EQ(Param("WinOSize")->LookUpList().Lines(), QStringList{"+/- 15 min=0"});

    Cell(g, 1, 2);
    // Window 2 still has size 3, which would now end at 00:30. The handler therefore has to reset
    // the size bits along with storing the new mid time.
    Choose(g->PEditor(), QStringLiteral("23:30"));
    EXPECT_EQ(Byte(390), 47 << 2);  // the size that ran past midnight became +/- 15 min
    EXPECT_EQ(g->GetEditText(2, 2), "+/- 15 min");
    EXPECT_EQ(g->GetEditText(3, 2), "23:15 - 23:45");
    EXPECT_EQ(Param("WinOpP1")->LookUpList()[2], "23:15 - 23:45=2");
    // The daily grid offers the new window text.
    EXPECT_EQ(Screen().WinSysGrid->GetEditText(1, 1), Read("WinOpP1", 1));
}

TEST_F(TarselHandlers, NoOpeningWindowClosesTheDayOfItsSystem)
{
    SetByte(396, 0x06);  // Monday, system 2: open window 1, close window 3
    SetByte(394, 16 << 2);  // close window 3: 08:00, +/- 15 min
    Open();
    Page(Screen().WinArmTab);
    TParamGrid* g = Screen().WinSysGrid;
    // Columns 3 and 4 of row 1 are Monday's opening and closing windows for system 2.
    EXPECT_EQ(g->GetEditText(4, 1), "07:45 - 08:15");
    EXPECT_TRUE(g->CellEnabled(4, 1));
    Choose(Cell(g, 3, 1), QStringLiteral("No Windows"));
    // Both choices share this byte, so zero proves that the closing window was cleared together
    // with the opening one.
    EXPECT_EQ(Byte(396), 0x00);
    EXPECT_EQ(g->GetEditText(4, 1), "No Windows");
    EXPECT_FALSE(g->CellEnabled(4, 1));
}

// --- periodic test -----------------------------------------------------------------------------------

TEST_F(TarselHandlers, ThePeriodicTestDayFollowsTheInterval)
{
    // The low three bits hold the interval (0 none, 4 daily, 5 weekly, 6 monthly) and the bits
    // above them the day.
    SetByte(491, 9 << 3 | 4);  // daily
    Open();
    TpanTarsel_2& s = Screen();
    EXPECT_FALSE(s.Day->isEnabled());
    EXPECT_TRUE(s.Hour->isEnabled());

    Choose(s.Interval, QStringLiteral("Weekly"));
    // The stored day 9 is no weekday, so the change of interval restarts the day at 0: 0 << 3 | 5
    // = 5.
    EXPECT_EQ(Byte(491), 5);  // Monday, weekly
    EXPECT_TRUE(s.Day->isEnabled());
    EXPECT_EQ(s.Day->text(), "Monday");
    EXPECT_TRUE(s.Day->LookupMode());

    Choose(s.Interval, QStringLiteral("Monthly"));
    // Days of the month count from 1, unlike weekdays, so the restarted day is 1 and the byte
    // becomes 14.
    EXPECT_EQ(Byte(491), 1 << 3 | 6);
    EXPECT_EQ(s.Day->text(), "1");

    Choose(s.Interval, QStringLiteral("No Test"));
    EXPECT_EQ(Byte(491), 0);
    EXPECT_FALSE(s.Day->isEnabled());
    EXPECT_FALSE(s.Hour->isEnabled());
    EXPECT_FALSE(s.Min->isEnabled());
    EXPECT_FALSE(s.TimeLbl->isEnabled());
    EXPECT_TRUE(s.Day->text().isEmpty());
}

// --- communication ------------------------------------------------------------------------------------

class TarselCommunication : public TarselHandlers {
protected:
    // Runs before the test body and loads nothing, so a test can still overwrite these bytes
    // before it calls Open, as the ones that need another protocol or messages switched off do.
    void SetUp() override
    {
        SetByte(196, 0x80);  // telephone event messages on
        Write("CoTel", 1, QStringLiteral("0312345678"));
        SetByte(198, 0xA0);  // row 1: Contact ID
        SetByte(199, 0xA0);  // row 2: Contact ID
        Write("CoTel", 2, QStringLiteral("5551234"));
    }
};

TEST_F(TarselCommunication, ARowBecomesARadioRowAndBack)
{
    Open();
    Page(Screen().CommTab);
    TParamGrid* g = Screen().Commun;
    // isHidden() reports the widget's own state, whereas isVisible() would also depend on the
    // parents.
    EXPECT_TRUE(Screen().CoRFPar->isHidden());
    Choose(Cell(g, 2, 2), QStringLiteral("IRCSN IIIe"));
    EXPECT_EQ(Byte(199) >> 4, 12);
    // Row 2 has its eight bytes at 140 + 8 = 148. The switch replaces the telephone number there
    // with the defaults of the radio protocol.
    EXPECT_EQ(data1.ParData->Buffer().mid(148, 8).toHex(), "1300000000012335");
    EXPECT_EQ(g->GetEditText(1, 2), "1300000000012335");
    EXPECT_FALSE(Screen().CoRFPar->isHidden());
    EXPECT_EQ(Screen().TelIndic->text(), "Telephone No. 2");
    EXPECT_EQ(Editor("CoSysID")->text(), "1");
    EXPECT_EQ(Editor("TWTimeEd")->text(), "500");

    // An edited radio parameter shows at once in the row's hexadecimal field.
    EXPECT_FALSE(Enter(Editor("CoSysID"), QStringLiteral("7")));
    EXPECT_EQ(g->GetEditText(1, 2), "1300000000072335");

    Choose(Cell(g, 2, 2), QStringLiteral("Contact ID"));
    EXPECT_EQ(Byte(199) >> 4, 10);
    // The number that the row held before the radio protocol does not come back: the field is all
    // filler, which shows as empty.
    EXPECT_EQ(data1.ParData->Buffer().mid(148, 8).toHex(), "ffffffffffffffff");
    EXPECT_EQ(g->GetEditText(1, 2), "");
    EXPECT_TRUE(Screen().CoRFPar->isHidden());
}

TEST_F(TarselCommunication, PulseFormatsPackIntoTheProtocolByte)
{
    SetByte(198, 0xA8);  // Contact ID, event oriented
    Open();
    Page(Screen().CommTab);
    TParamGrid* g = Screen().Commun;
    Choose(Cell(g, 2, 1), QStringLiteral("4/2 Fast"));
    EXPECT_EQ(Byte(198), 0xF9);  // nibble 15, orientation kept, low bits 1
    // A 4/2 variant fixes the pulse settings, so these three cells show its values but cannot be
    // edited.
    for (int c = 4; c <= 6; ++c)
        EXPECT_FALSE(g->CellEnabled(c, 1)) << c;
    EXPECT_EQ(g->GetEditText(4, 1), "1800 Hz");
    EXPECT_EQ(g->GetEditText(5, 1), "20 pps");
    EXPECT_EQ(g->GetEditText(6, 1), "1400 Hz");
    EXPECT_EQ(Read("CoProtE", 1), "4/2 Fast");

    Choose(Cell(g, 2, 1), QStringLiteral("Pulse Protocols"));
    // The nibble is the same as for the 4/2 variants. What differs is that the pulse settings are
    // now free to edit.
    EXPECT_EQ(Byte(198) >> 4, 15);
    EXPECT_TRUE(g->CellEnabled(4, 1));

    // Reopened, the packed byte shows as the 4/2 variant again; other low bits as pulse protocols.
    SetByte(198, 0xF9);
    // The low three bits decide: 0xF9 gives 1, which is 4/2 Fast, and 0xF5 gives 5, which belongs
    // to no 4/2 variant.
    SetByte(199, 0xF5);
    Load(QStringLiteral(" S030"));
    EXPECT_EQ(g->GetEditText(2, 1), "4/2 Fast");
    EXPECT_EQ(g->GetEditText(2, 2), "Pulse Protocols");
}

TEST_F(TarselCommunication, AStoredNumberWithABlankShowsCutThereAndIsNormalisedOnlyByAnEdit)
{
    // 1 2 3 filler 4 5 6: only a stored image holds this.
    const uchar field[] = {0x12, 0x3F, 0x45, 0x6F, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 8; ++i)
        SetByte(140 + i, field[i]);
    // Clears what the preparation may have set, so that Modified() below speaks of the load and
    // the edit.
    data1.ParData->SetModified(false);
    Open();
    Page(Screen().CommTab);
    TParamGrid* g = Screen().Commun;
    EXPECT_EQ(g->GetEditText(1, 1), "123");
    TParEdit* e = Cell(g, 1, 1);
    // Placing the editor on the cell reads the cut text but must not write it back, or merely
    // looking at a number would alter the file.
    EXPECT_EQ(e->text(), "123");
    EXPECT_EQ(data1.ParData->Buffer().mid(140, 8).toHex(), "123f456fffffffff");
    EXPECT_FALSE(data1.ParData->Modified());

    // Entering the text already shown still counts as an edit. The whole field is rewritten from
    // it, so the digits after the blank are replaced by filler.
    EXPECT_FALSE(Enter(e, QStringLiteral("123")));
    EXPECT_EQ(data1.ParData->Buffer().mid(140, 8).toHex(), "123fffffffffffff");
    EXPECT_TRUE(data1.ParData->Modified());
    EXPECT_EQ(g->GetEditText(1, 1), "123");
}

TEST_F(TarselCommunication, EventMessagesOffDisableTheRowsAndTheLineParameters)
{
    // Overrides the setting made in SetUp.
    SetByte(196, 0x00);
    Open();
    EXPECT_FALSE(Screen().Commun->isEnabled());
    EXPECT_FALSE(Editor("CoDial")->isEnabled());
    EXPECT_FALSE(Screen().findChild<QLabel*>(QStringLiteral("CoDialLabel"))->isEnabled());
    // Goes through the editor's handler without a new load, so the rows have to be enabled by the
    // edit itself.
    Choose(Screen().EvMess, QStringLiteral("Enabled"));
    EXPECT_TRUE(Screen().Commun->isEnabled());
    EXPECT_TRUE(Editor("CoDial")->isEnabled());
}

TEST_F(TarselCommunication, TheCallbackNumberNeedsCallbackAccess)
{
    Open();
    EXPECT_FALSE(Screen().CBTelNo->isEnabled());
    Choose(Screen().AccType, QStringLiteral("Callback"));
    EXPECT_TRUE(Screen().CBTelNo->isEnabled());
    // Tests the one bit that the choice sets, leaving the rest of the byte out of the check.
    EXPECT_EQ(Byte(496) & 0x04, 0x04);
}

// --- routes, sub-systems and expanders ------------------------------------------------------------

TEST_F(TarselHandlers, AnInactiveBellPatternLocksItsDelay)
{
    SetByte(298, 0x20);  // burglary alarms: bell steady
    Open();
    Page(Screen().RoutEvent);
    TParamGrid* g = Screen().EvRout;
    // Column 7 is the delay belonging to the bell pattern in column 6.
    EXPECT_TRUE(g->CellEnabled(7, 1));
    Choose(Cell(g, 6, 1), QStringLiteral("Inactive"));
    EXPECT_FALSE(g->CellEnabled(7, 1));
    Choose(Cell(g, 6, 1), QStringLiteral("Pulsed"));
    EXPECT_TRUE(g->CellEnabled(7, 1));
}

TEST_F(TarselHandlers, AccountNumbersAreStoredWithLeadingZeros)
{
    Open();
    Page(Screen().Get<QWidget>(QStringLiteral("TabSheet9")));
    TParamGrid* g = Screen().Part;
    EXPECT_FALSE(Enter(Cell(g, 8, 1), QStringLiteral("1234")));
    // Eight digits are packed two to a byte, so each system takes four bytes: 180 for row 1, 184
    // for row 2.
    EXPECT_EQ(data1.ParData->Buffer().mid(180, 4).toHex(), "00001234");
    EXPECT_EQ(g->PEditor()->text(), "1234");
    EXPECT_FALSE(Enter(Cell(g, 8, 1), QStringLiteral("0000")));
    EXPECT_EQ(data1.ParData->Buffer().mid(180, 4).toHex(), "00000000");
    EXPECT_EQ(g->PEditor()->text(), "");
    // Letters of an account number are typed in capitals.
    EXPECT_FALSE(Enter(Cell(g, 8, 2), QStringLiteral("12ab")));
    // toHex() prints small letters whatever was typed, so the capitals are proved by the editor's
    // text below.
    EXPECT_EQ(data1.ParData->Buffer().mid(184, 4).toHex(), "000012ab");
    EXPECT_EQ(g->PEditor()->text(), "12AB");
}

TEST_F(TarselHandlers, ExpanderTypesPackIntoTheirTwoBytes)
{
    // Expander 1 reads bit 0 of byte 476, giving type 1. Expander 2 has bit 5 set in both bytes,
    // giving 2 + 4 = 6.
    SetByte(476, 0x21);
    SetByte(497, 0x20);
    Open();
    Page(Screen().Get<QWidget>(QStringLiteral("TabSheet8")));
    TParamGrid* g = Screen().DeZEGrid;
    EXPECT_EQ(g->GetEditText(1, 1), "8429(hardwire)");
    EXPECT_EQ(g->GetEditText(1, 2), "");  // type 6 names no line

    // Changes the image under the loaded screen. The edit has to start from these bytes, keeping
    // the bits of the other expanders and the low half of byte 497.
    SetByte(476, 0xFF);
    SetByte(497, 0x0F);
    Choose(Cell(g, 1, 2), QStringLiteral("QZ-7563(Dravon)"));
    EXPECT_EQ(Byte(476), 0xDD);
    EXPECT_EQ(Byte(497), 0x2F);
    EXPECT_TRUE(data1.ParData->Modified());
}

TEST_F(TarselHandlers, EarlyExpandersLeaveTheSecondByteToItsOwnSetting)
{
    SetByte(497, 0x0F);  // the AC loss report delay of these versions
    Open(QStringLiteral(" S02A"));
    Page(Screen().Get<QWidget>(QStringLiteral("TabSheet8")));
    Choose(Cell(Screen().DeZEGrid, 1, 2), QStringLiteral("Wireless"));
    // Type 2 fits into the two bits of byte 476, so these versions need no third bit from byte
    // 497.
    EXPECT_EQ(Byte(476), 0x20);
    EXPECT_EQ(Byte(497), 0x0F);
    EXPECT_EQ(Read("SyRepD"), "15");
}

// --- validation messages ------------------------------------------------------------------------------

TEST_F(TarselHandlers, EachEditorRefusesWithItsOwnMessage)
{
    Write("UserCode", 1, QStringLiteral("1234"));
    Open();
    const QByteArray before = data1.ParData->Buffer();

    Page(Screen().CommTab);
    // The answer is queued before the entry, as the message appears while Enter is still running.
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Screen().PravelAccCode(), QStringLiteral("12")));
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 3 to 6 digit Access Codes are acceptable.");
    // Resets the refused text before the next page is opened. The comparison at the end shows that
    // this writes nothing.
    Screen().PravelAccCode()->SetText();

    Page(Screen().RoutEvent);
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Cell(Screen().EvCodesE, 1, 1), QStringLiteral("5")));
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 2 digit Event Codes are acceptable.");
    Screen().EvCodesE->PEditor()->SetText();

    Page(Screen().General());
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Cell(Screen().Users, 2, 2), QStringLiteral("123")));
    // The typed 123 is the beginning of user 1's code 1234. That already counts as a duplicate,
    // and the message names the stored code instead of the typed one.
    EXPECT_EQ(prompter.MessageTexts().last(), "Passcode '1234' already exists. Enter a different passcode.");
    Screen().Users->PEditor()->SetText();

    Page(Screen().Get<QWidget>(QStringLiteral("TabSheet9")));
    prompter.AnswerMessage(1);
    EXPECT_TRUE(Enter(Cell(Screen().Part, 8, 1), QStringLiteral("12")));
    EXPECT_EQ(prompter.MessageTexts().last(), "Only 3 to 8 digit Account Numbers are acceptable.");
    Screen().Part->PEditor()->SetText();

    EXPECT_EQ(data1.ParData->Buffer(), before);
    // An answer left over would mean that one of the refusals came without its message.
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

}  // namespace
