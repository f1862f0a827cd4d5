// The Communications page of the newest wireless screen: the central-station grid's protocol,
// interface and account rules and the bytes they leave in the image, the packed call-continue
// and call-attempt bits, and the address check of the Internet page.

#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10PageFixture.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace pravel;
using namespace pravel::test;

namespace {

const QString kT10Base = "S1.00.00";  // the plain layout: call continue and attempts at 246, 272
const QString kT10Gprs = "S3.00.00";  // feature 35: the GPRS layout with the account type

// The GPRS layout: line 1's protocol (low nibble), and its interface (bits 5-7) and backup bit (1).
constexpr int kGprsLine1 = 768;
// An example of the packing: 0x62 here means interface 3 on a backup line, since 0x62 >> 5 is 3
// and bit 1 is set. A plain 0x60 is the same interface on a primary line.
constexpr int kGprsLine1Type = 769;

// Helpers around the "Commun" grid, whose rows 1 to 3 are the reporting lines. The tests rely on
// fixed columns for the telephone (1), protocol (2), interface (3) and account (4). Columns for
// the other parameters are looked up with ColumnOf.
class WLess10Comm : public WLess10PageTest {
protected:
    TParamGrid* Commun() { return Screen().grid("Commun"); }
    // Column 0 of the grid has no parameter, so a parameter's place in ColParams is shifted by
    // one. A parameter that the loaded layout does not show gives -1, which callers must rule out
    // before using the result as a column.
    int ColumnOf(const char* param)
    {
        const qsizetype at = Commun()->ColParams().indexOf(Param(param));
        return at < 0 ? -1 : int(at) + 1;
    }
    // The tests use the visibility of a group box to stand for a fitted or absent module, so call
    // this after Load and before the cell under test is selected.
    void ShowBox(const char* name, bool shown) { Screen().widget(name)->setVisible(shown); }
    // Returns the stored numbers behind the lookup lines, in list order, not their texts. The
    // screen narrows this list for the selected cell, so select the cell first or the result
    // belongs to an earlier selection.
    QList<int> Values(const char* param)
    {
        QList<int> out;
        const StringList& lines = Param(param)->LookUpList();
        for (int i = 0; i < lines.Count(); ++i)
            out.append(Param(param)->GetLookUpValue(i));
        return out;
    }

    // Picks a line of the cell's list and validates it; true when the entry was refused.
    bool ChooseInCell(int col, int row, const QString& name)
    {
        // Drives the editor as a user would: open the list, mark a line, click it, then run the
        // entry check. A cell that opens no list counts as refused. A name that is missing or
        // found twice also adds a test failure, so a wrong name in a table cannot pass as an
        // expected refusal.
        TParEdit* e = Cell(Commun(), col, row);
        e->ViewCombo();
        QListWidget* list = e->ComboList();
        if (!list)
            return true;
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        if (found.size() != 1) {
            ADD_FAILURE() << name.toStdString() << " is not offered";
            e->CloseCombo();
            return true;
        }
        list->setCurrentItem(found[0]);
        e->ComboClick();
        QApplication::setActiveWindow(e->window());
        return e->ErrorCheck();
    }
    // Follows the same convention as ChooseInCell: true means the entry was refused.
    bool TypeInCell(int col, int row, const QString& text) { return Enter(Cell(Commun(), col, row), text); }
};

// --- the packed bits of the lines -------------------------------------------------------------------

TEST_F(WLess10Comm, CallContinueAndAttemptsArePackedIntoTheirImageBytes)
{
    struct Case {
        const char* name;
        QString version;
        const char* param;
        int row;
        QString entry;  // a list line or a typed number
        QByteArray at246, at272;  // the byte at 246 and the two at 272 afterwards
        // Zero means the byte must stay at its starting 0x03. With nine attempts it becomes 0x93:
        // the attempts go to the high nibble and the protocol 3 stays in the low one.
        int lineByte;             // the GPRS layout: line 1's byte 768, which holds its attempts
    };
    // Lines 1 to 3 start with no call continue and 1, 2 and 3 attempts; the other bits are kept.
    const Case cases[] = {
        {"call continue of line 2", kT10Base, "CoCCont", 2, "Yes", "\xAA", "\x12\x3C", 0},
        {"call continue of line 3", kT10Base, "CoCCont", 3, "Yes", "\xAC", "\x12\x3C", 0},
        {"nine attempts on line 1", kT10Base, "CoAcRet", 1, "9", "\xA8", "\x92\x3C", 0},
        {"fifteen attempts on line 3", kT10Base, "CoAcRet", 3, "15", "\xA8", "\x12\xFC", 0},
        {"the GPRS layout keeps the attempts with the line", kT10Gprs, "CoAcRet", 1, "9", "\xA8", "\x12\x3C", 0x93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting bytes have bits set beside the tested fields, such as the low C of 0x3C, so
        // a write that overwrites its neighbours shows up as a wrong byte.
        Load(c.version, [&] {
            SetByte(246, 0xA8);
            SetByte(272, 0x12);
            SetByte(273, 0x3C);
            SetByte(kGprsLine1, 0x03);
        });
        const int col = ColumnOf(c.param);
        ASSERT_GT(col, 0);
        // A parameter without a lookup list is typed in as a number; one with a list has to be
        // picked by its text.
        const bool refused = Param(c.param)->GetLookUpList().IsEmpty() ? TypeInCell(col, c.row, c.entry)
                                                                       : ChooseInCell(col, c.row, c.entry);
        EXPECT_FALSE(refused);
        EXPECT_EQ(data1.ParData->Buffer().mid(246, 1).toHex(), c.at246.toHex());
        EXPECT_EQ(data1.ParData->Buffer().mid(272, 2).toHex(), c.at272.toHex());
        EXPECT_EQ(int(Byte(kGprsLine1)), c.lineByte ? c.lineByte : 0x03);
        EXPECT_TRUE(data1.ParData->Modified());
    }
}

// --- the lists of protocols and interfaces -----------------------------------------------------------

TEST_F(WLess10Comm, EachLineIsOfferedOnlyTheProtocolsItCanReport)
{
    struct Case {
        const char* name;
        QString version;
        bool gprsBox;
        int row;
        // Protocol numbers as stored, for instance 3 for Contact ID, 5 for IP and 6 for voice. The
        // two lists need not cover everything: a value in neither of them is not checked.
        QList<int> absent;
        QList<int> present;
    };
    const Case cases[] = {
        {"line 1 never reports by voice", kT10Gprs, true, 1, {6}, {5, 0, 2}},
        {"line 2 never reports over IP", kT10Gprs, true, 2, {5}, {6, 3}},
        {"line 3 never reports over IP", kT10Base, true, 3, {5}, {3}},
        {"no SMS without the GPRS module", kT10Gprs, false, 1, {0, 2, 7, 6}, {5, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.version);
        ShowBox("GroupBoxGRPS", c.gprsBox);
        // Called for its effect on the list, so the returned editor is dropped. Column 2 is the
        // protocol, and the values are read only after this cell has been set up for the row.
        Cell(Commun(), 2, c.row);
        const QList<int> offered = Values("CoProt");
        for (int v : c.absent)
            EXPECT_FALSE(offered.contains(v)) << v;
        for (int v : c.present)
            EXPECT_TRUE(offered.contains(v)) << v;
    }
}

TEST_F(WLess10Comm, TheInterfacesFollowTheLineItsProtocolAndTheModules)
{
    struct Case {
        const char* name;
        int row;
        bool ip;  // line 1 reports over IP
        bool gprsBox, lanBox;
        QList<int> offered;
    };
    const Case cases[] = {
        {"an IP line without LAN goes over GPRS alone", 1, true, true, false, {2}},
        {"an IP line with LAN", 1, true, true, true, {2, 3}},
        {"a telephone line 1", 1, false, true, true, {0, 1}},
        {"line 2", 2, true, true, true, {0, 1}},
        {"line 2 without the GPRS module", 2, true, false, true, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kT10Gprs, [&] { SetByte(kGprsLine1, c.ip ? 5 : 3); });
        ShowBox("GroupBoxGRPS", c.gprsBox);
        ShowBox("GroupBoxLAN", c.lanBox);
        bool canSelect = true;
        // Calls the grid's selection handler directly for the interface column, without opening an
        // editor. The comparison after it is exact, so both the values and their order count.
        Screen().CommunSelectCell(Commun(), 3, c.row, canSelect);
        EXPECT_EQ(Values("CoInterf"), c.offered);
    }
}

// A line that turns to IP reports over the interface the layout gives it, as a primary account, and
// its telephone number is no longer entered; leaving IP goes back to the first interface.
TEST_F(WLess10Comm, ChangingTheProtocolSetsTheInterfaceAndTheCellsOfTheLine)
{
    struct Case {
        const char* name;
        // Byte 769 traced: 0x02 is interface 0 with the backup bit, and turning to IP gives 0x40,
        // interface 2 with the bit cleared. 0x60 is interface 3, and leaving IP brings it to 0x00.
        // 0x20 is interface 1, which a change between two telephone protocols leaves as it was.
        int protocolBefore, line1Before;  // byte 768, and 769: interface in bits 5-7, backup in bit 1
        const char* choice;
        int protocolAfter, line1After;
        bool telEnabled;
    };
    const Case cases[] = {
        {"a backup Contact ID line to IP: over GPRS, made primary", 0x03, 0x02, "IP Protocol", 0x05, 0x40, false},
        {"IP over LAN back to Contact ID: the first interface", 0x05, 0x60, "Contact ID", 0x03, 0x00, true},
        {"Contact ID over PSTN to SIA keeps PSTN", 0x03, 0x20, "SIA", 0x01, 0x20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kT10Gprs, [&] {
            SetByte(kGprsLine1, c.protocolBefore);
            SetByte(kGprsLine1Type, c.line1Before);
        });
        ShowBox("GroupBoxLAN", true);
        EXPECT_FALSE(ChooseInCell(2, 1, QLatin1String(c.choice)));
        // Only the low nibble is compared, because the high nibble of this byte holds the line's
        // call attempts.
        EXPECT_EQ(Byte(kGprsLine1) & 0x0F, c.protocolAfter);
        EXPECT_EQ(Byte(kGprsLine1Type), c.line1After) << std::hex << int(Byte(kGprsLine1Type));
        // The grid must show the new interface at once, although only the protocol cell was
        // edited.
        EXPECT_EQ(Commun()->GetEditText(3, 1), Read("CoInterf"));
        EXPECT_EQ(Commun()->CellEnabled(1, 1), c.telEnabled);
        EXPECT_TRUE(data1.ParData->Modified());
    }
}

// --- refusals -------------------------------------------------------------------------------------

TEST_F(WLess10Comm, ContactIdAsksToClearAnAccountWithTheDigitA)
{
    struct Case {
        const char* name;
        int answer;  // 6 Yes, 7 No
        bool refused;
        int protocol;
        QString account;
    };
    const Case cases[] = {
        {"Yes clears the account", 6, false, 3, ""},
        {"No keeps the old protocol", 7, true, 1, "12A4BCDE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kT10Base);
        WriteChoice("CoProt", 2, "SIA");
        Write("CoAccount", 2, "12A4BCDE");
        // The values were written straight to the parameters, so the grid text is refreshed from
        // them before the cell is edited.
        Commun()->SetText();
        // The answer is queued first because the question comes up inside ChooseInCell, while the
        // entry is being checked.
        prompter.AnswerMessage(c.answer);
        EXPECT_EQ(ChooseInCell(2, 2, "Contact ID"), c.refused);
        // Both outcomes are checked in the parameters and in the account cell: Yes stores Contact
        // ID (3) with an empty account, No leaves SIA (1) and the account untouched.
        EXPECT_EQ(Param("CoProt")->GetIntValue(2), c.protocol);
        EXPECT_EQ(Read("CoAccount", 2), c.account);
        EXPECT_EQ(Commun()->GetEditText(4, 2), c.account);
        ASSERT_FALSE(prompter.Messages().isEmpty());
        EXPECT_EQ(prompter.Messages().last().text, Screen().Msg(16));
    }
}

TEST_F(WLess10Comm, ABackupAccountNeedsAnActivePrimaryLineBeforeIt)
{
    struct Case {
        const char* name;
        int row;
        QString line1Tel;
        int line1Protocol;  // 3 Contact ID, 5 IP, 6 Voice Report
        bool refused;
    };
    const Case cases[] = {
        {"after a primary line with a number", 2, "5551234", 3, false},
        {"after a primary line over IP", 2, "", 5, false},
        {"after a primary line without a number", 2, "", 3, true},
        {"after a primary line that reports by voice", 2, "5551234", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kT10Gprs);
        Write("CoTel", 1, c.line1Tel);
        SetByte(kGprsLine1, c.line1Protocol);
        const int type = ColumnOf("CoAccType");
        ASSERT_EQ(type, 5);
        // Line 1 is never a backup: its account type is not entered at all.
        EXPECT_FALSE(Commun()->CellEnabled(type, 1));
        const QByteArray before = data1.ParData->Buffer();
        if (c.refused)
            prompter.AnswerMessage(1);
        EXPECT_EQ(ChooseInCell(type, c.row, "Backup"), c.refused);
        EXPECT_EQ(Param("CoAccType")->GetIntValue(c.row), c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(data1.ParData->Buffer(), before);
            ASSERT_FALSE(prompter.Messages().isEmpty());
            EXPECT_EQ(prompter.Messages().last().text, Screen().Msg(20));
        }
        // Catches a queued answer that no message consumed.
        EXPECT_TRUE(prompter.AllAnswersUsed());
    }
}

TEST_F(WLess10Comm, AnEmptyAccountShowsAsZerosWithoutTheSmsCentre)
{
    for (const bool smsCentre : {true, false}) {
        SCOPED_TRACE(smsCentre ? "with the SMS centre" : "without it");
        Load(kT10Base);
        // The box is switched before SetText because the zeros are chosen when the cell texts are
        // built. The stored account is empty in both passes; only its display differs.
        Screen().show("SMSCeGB", smsCentre);
        Write("CoAccount", 3, "");
        Commun()->SetText();
        EXPECT_EQ(Commun()->GetEditText(4, 3), smsCentre ? QString() : QStringLiteral("00000000"));
    }
}

// --- the addresses of the Internet page -------------------------------------------------------------

TEST_F(WLess10Comm, AnAddressIsWrittenAsFourPaddedPartsOrRefused)
{
    struct Case {
        QString typed;
        QString written;  // empty: refused
    };
    // The refused entries cover a part above 255, too few parts, too many parts, an empty part and
    // a part of four digits.
    const Case cases[] = {
        {"192.168.1.10", "192.168.001.010"},
        {"1.2.3.4", "001.002.003.004"},
        {"255.255.255.0", "255.255.255.000"},
        {"10.0.0.256", ""},
        {"10.0.0", ""},
        {"1.2.3.4.5", ""},
        {"1..3.4", ""},
        {"1.2.3.1000", ""},
    };
    Load(kT10Base);
    TParEdit* lan = Screen().edit("InLanIP");
    ASSERT_NE(lan, nullptr);
    lan->setVisible(true);
    TParameter* p = Param("InLanIP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Puts back a known address for each case, as the image is loaded only once and an
        // accepted address would otherwise carry over into the next case.
        Write("InLanIP", 1, "000.000.000.000");
        const QByteArray before = data1.ParData->Buffer();
        // Messages pile up over the loop, so a refusal is recognised by exactly one more than this
        // count.
        const qsizetype told = prompter.Messages().size();
        if (c.written.isEmpty())
            prompter.AnswerMessage(1);
        const bool refused = Enter(lan, c.typed);
        EXPECT_EQ(refused, c.written.isEmpty());
        if (refused) {
            EXPECT_EQ(data1.ParData->Buffer(), before);
            ASSERT_EQ(prompter.Messages().size(), told + 1);
            EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("Incorrect IP address."));
        } else {
            // The stored text is 15 characters: four parts of three digits and three dots, with no
            // separate length to read.
            EXPECT_EQ(data1.ParData->Buffer().mid(p->Address(), 15), c.written.toLatin1());
        }
    }
}

}  // namespace
