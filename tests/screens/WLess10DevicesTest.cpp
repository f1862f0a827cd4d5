// The registered devices of the newest wireless screen without a panel: the device type of a
// number and the codes each grid takes in both numbering schemes, the slots and their bits, the
// numbers typed into the grids (refused ones leave the image as it was and say why), camera
// numbers, the dual-sensor registration with its dialog, the changed-device bits and the packed
// keyfob and smart-key settings.

#include "foundation/DynForm.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/MagUniDet.h"
#include "screens/ScreenForms.h"
#include "screens/WLe10Temp.h"
#include "screens/WLess10.h"
#include "screens/WLess10Devices.h"
#include "screens/WLessRegistered.h"

#include "tests/common/DriveDialog.h"
#include "tests/common/Shots.h"
#include "tests/screens/StandInMonitor.h"
#include "tests/screens/WLess10Fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace pravel;
using namespace pravel::test;
using namespace pravel::wle10dev;

namespace {

// Checks how device numbers on the wireless screen become image bytes, type names and messages.
// The first tests call the plain rules directly. The others use a fixture that fills the shared
// data1 image, sets the screen up for a panel type and firmware version, and works on its grids.
// Numbers are put into the image past the editors or typed through a double click, and the outcome
// is read back as bytes, cell text or prompter messages. Load comes first in these tests, since
// layout and numbering follow the version; replies to messages and dialogs are queued before the
// step that raises them.
const QString kT10Plain = "S1.00.00";  // the older numbering, 16-byte records from 560
const QString kZyb = "S5.00.00";       // feature 63 without 72
const QString kZyb72 = "S5.02.00";     // 63 and 72, 4-byte records from 2816
const QString kZyb80 = "S5.03.00";     // also 80 and 82
const QString kZyb85 = "S5.04.02";     // also 85
const QString kT15 = "S4.01.22";

// Lays a number out low byte first, the order in which the image keeps its registration numbers:
// 0x4C000005 becomes 05 00 00 4C. Shifting the value makes the result independent of the machine's
// own byte order.
QByteArray le(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// --- the rules ---------------------------------------------------------------------------------------

struct AcceptCase {
    const char* grid;
    // Wider than 32 bits so that -1, the answer for text that is no number, stays apart from
    // numbers with the top bit set, such as 0xFE000001.
    qint64 number;
    // Picks the bits that hold the type code. 0x15000001 has code 0x15 when this is true; when it
    // is false the code would be 0x50, and the top digit 1 would fit no grid.
    bool newer;
    // Two switches that widen what the zone grid takes in the newer numbering: the first admits
    // code 0x39, the second 0x4C. Code 0x34 stays out even with both set.
    ZoneExtras extras;
    bool accepted;
};

// TypeCodeOf and GridAccepts are tested together because a code has a meaning only in the
// numbering it was taken from. Traced for keyfobs in the older one: 0x01123456 gives code 0x11 and
// is accepted, 0x01012345 gives 0x10 and is refused.
TEST(WLess10DeviceRules, EachGridTakesTheDeviceCodesOfItsKindInBothSchemes)
{
    const AcceptCase cases[] = {
        // older numbering: bits 20 to 27, the top digit 0
        {"ZoneNum", 0x0810ABCD, false, {}, true},
        {"ZoneNum", 0x00A12345, false, {}, false},
        {"ZoneNum", 0x1081ABCD, false, {}, false},  // top digit 1 fits no grid
        {"KFobRN", 0x1123456, false, {}, true},
        {"KFobRN", 0x3F12345, false, {}, true},
        {"KFobRN", 0x3012345, false, {}, false},
        {"KFobRN", 0x1012345, false, {}, false},
        {"KPadRN", 0x4F00001, false, {}, true},
        {"WSirRN", 0x6800001, false, {}, true},
        {"WSirRN", 0x6400001, false, {}, false},
        {"WLRep", 0x6500001, false, {}, true},
        {"WLExpRN", 0x6000001, false, {}, true},
        {"WLSyren", 0x6100001, false, {}, true},
        // newer numbering: the top byte
        {"ZoneNum", 0x39000001, true, {}, false},
        {"ZoneNum", 0x39000001, true, {true, false}, true},
        {"ZoneNum", 0x4C000001, true, {}, false},
        {"ZoneNum", 0x4C000001, true, {false, true}, true},
        {"ZoneNum", 0x34000001, true, {true, true}, false},
        {"ZoneNum", 0x4B000001, true, {}, true},
        {"KFobRN", 0x13000001, true, {}, true},
        {"KFobRN", 0x15000001, true, {}, false},
        {"SKeyRN", 0x15000001, true, {}, true},
        {"SKeyRN", 0x00015000 << 8, false, {}, true},  // 0x01500000: bits 20-27 are 0x15
        {"WLRep", 0xFE000001, true, {}, true},
        {"WSirRN", 0x02000001, true, {}, true},
        {"KPadRN", 0x23000001, true, {}, false},
        {"ZoneNum", -1, true, {}, false},  // not a number
    };
    for (const AcceptCase& c : cases)
        EXPECT_EQ(GridAccepts(QLatin1String(c.grid), TypeCodeOf(c.number, c.newer), c.newer, c.extras), c.accepted)
            << c.grid << " " << std::hex << c.number;
    // Text that is not hexadecimal and an empty text both give -1, the value the last row of the
    // table shows to be refused, so a failed conversion cannot pass for a device number.
    EXPECT_EQ(NumberOf(QStringLiteral("xyz")), -1);
    EXPECT_EQ(NumberOf(QString()), -1);
    EXPECT_EQ(NumberOf(QStringLiteral("3900000A")), 0x3900000A);
}

// The slot is the distance from the base divided by the record size. The bit is slot % 8 and the
// byte index slot / 8 + 1, counted from 1. Address 1072 gives (1072 - 560) / 16 = 32, so bit 0 of
// byte 5; 1712 + 48 gives slot 75, so bit 3 of byte 10. Ten bytes hold slots 0 to 79, and an
// address below the base has no slot either.
TEST(WLess10DeviceRules, SlotsFromEightyOnHaveNoBit)
{
    int bit = -1;
    int byteIndex = -1;
    // The first keyfob of the 16-byte layout is slot 32; the fourth repeater slot 75.
    ASSERT_TRUE(SlotOf(1072, 560, 16, bit, byteIndex));
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(0, 5));
    ASSERT_TRUE(SlotOf(1712 + 3 * 16, 560, 16, bit, byteIndex));
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(3, 10));
    EXPECT_FALSE(SlotOf(560 + 80 * 16, 560, 16, bit, byteIndex));
    // With four bytes to a record this address would be slot (3088 - 560) / 4 = 632.
    EXPECT_FALSE(SlotOf(3088, 560, 4, bit, byteIndex)) << "the sirens' 4-byte records lie past slot 80";
    EXPECT_FALSE(SlotOf(500, 560, 16, bit, byteIndex));
}

// A list is four zone numbers in one 32-bit value, the first in the low byte. What is dropped
// leaves no gap: 0x090302 reads as 2, 3, 9, 0 and comes back as 2, 9. The callback names the zones
// that are the camera's own detectors; empty places and numbers that are no zone of the list go
// regardless of its answer.
TEST(WLess10DeviceRules, ACameraListDropsTheDetectorsOfItsOwnCameraAndCloses)
{
    // Zones 2, 3 and 9, zone 3 being the camera's own detector.
    EXPECT_EQ(CloseCameraList(0x090302, [](int z) { return z == 3; }), 0x0902u);
    // 34 stays, 0, 33 and 35 go.
    EXPECT_EQ(CloseCameraList(0x23212205, [](int) { return false; }), 0x2205u);
    EXPECT_EQ(CloseCameraList(0, [](int) { return false; }), 0u);
}

// --- the screen ---------------------------------------------------------------------------------------

class WLess10Devices : public WLess10ScreenTest {
protected:
    // Link state, registered forms and write flags live outside the fixture object, so they are
    // brought to a known state before a test makes its screen.
    WLess10Devices()
    {
        Link().Reset();
        RegisterScreenForms();
        resetFlags();
    }
    // The screen goes first, while the form registry it was made with still stands; the registry,
    // the link and the flags are reset after it.
    ~WLess10Devices() override
    {
        screen.reset();
        ResetDynForms();
        Link().Reset();
        resetFlags();
    }
    // The flags are not members of one test object, so a value set by one test, as
    // SmartKeyRangeFree is below, would still hold in the next. For that reason this runs at both
    // ends of a test.
    static void resetFlags()
    {
        SmartKeyWriteAllowed = false;
        KeyfobWriteAllowed = false;
        SmartKeyRangeFree = false;
    }

    // Brings up a panel in a fixed order: image and names first, then panel type and version,
    // which settle the layout and numbering, and after that the editors, which read the image.
    // Called without an image, it starts with no device registered.
    void Load(int panelType, const QString& version, const QByteArray& image = QByteArray(kImageSize, '\0'))
    {
        type = panelType;
        data1.ParData->SetBuffer(image);
        data1.ParData->SetModified(false);
        data1.Names->SetBuffer(QByteArray(kNamesSize, '\0'));
        TpanWLess_10& s = Screen();
        s.SetPanelType(panelType);
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
        // Filling the editors is not an edit by the test, so the modified mark is cleared once
        // more after the screen has loaded.
        data1.ParData->SetModified(false);
        ShowActive(s);
        s.Panes()->setCurrentWidget(s.Get<QWidget>(QStringLiteral("TabSheet4")));
        // Lets Qt deliver the pending show and page events, so that later checks of what is
        // visible see the settled window.
        QCoreApplication::processEvents();
    }
    TParamGrid* Grid(const char* name) { return Screen().Get<TParamGrid>(QLatin1String(name)); }
    QByteArray Bytes(int address, int count) { return data1.ParData->Buffer().mid(address, count); }
    // Writes past the editors, without the checks and questions a typed number goes through. The
    // replaced stretch is as long as the new bytes, so the other addresses stay where they are.
    // Tests that read cell text afterwards call SetText or LoadEditors first.
    void Put(int address, const QByteArray& bytes)
    {
        QByteArray image = data1.ParData->Buffer();
        image.replace(address, bytes.size(), bytes);
        data1.ParData->SetBuffer(image);
    }
    // Items count from 1 and ItemOffset is the distance between two of them: with the first keyfob
    // at 1072 and 16-byte records, keyfob 2 lies at 1072 + 1 * 16 = 1088.
    int ItemAddress(const char* param, int item) { return Param(param)->Address() + (item - 1) * Param(param)->ItemOffset(); }

    // Opens the number cell as a double click does and types the text; true when refused.
    bool Type(const char* gridName, int row, const QString& text)
    {
        TParamGrid* g = Grid(gridName);
        // The cell has to be made current before the double click, because the handler is given
        // only the grid and no row.
        TParEdit* e = Cell(g, 1, row);
        Screen().ZoneNumDblClick(g);
        // A handler that turns the double click down leaves the editor closed, and an entry would
        // then test nothing.
        EXPECT_TRUE(e->isVisible()) << gridName;
        return Enter(e, text);
    }

    TParamWLess older;
};

TEST_F(WLess10Devices, TheTypeColumnNamesTheDeviceInBothSchemes)
{
    Load(10, kT10Plain);
    TpanWLess_10& s = Screen();
    EXPECT_EQ(s.DeviceTypeName(0x02345678), QStringLiteral("2BTN"));
    EXPECT_EQ(s.DeviceTypeName(0x00345678), QString());
    EXPECT_EQ(s.DeviceTypeName(0x03712345), QStringLiteral("1BTP")) << "the first line that holds the code";
    Load(10, kZyb72);
    EXPECT_EQ(s.DeviceTypeName(0x10000001), QStringLiteral("Keyfob"));
    EXPECT_EQ(s.DeviceTypeName(0x4C000001), QStringLiteral("Dual Sensor"));
    Load(10, kZyb80);
    EXPECT_EQ(s.DeviceTypeName(0x10000001), QStringLiteral("4 Buttons"));
    EXPECT_EQ(s.DeviceTypeName(0x13000001), QStringLiteral("1 Button"));

    // The grid's type cell and an empty number.
    Put(ItemAddress("RNKFob", 2), le(0x11000005));
    Grid("KFobRN")->SetText();
    EXPECT_EQ(Grid("KFobRN")->GetEditText(2, 2), QStringLiteral("4 Buttons"));
    EXPECT_EQ(Grid("KFobRN")->GetEditText(1, 2), QStringLiteral("11000005"));
}

// Zone 1 is left at zero and zone 2 gets a number. Since the leading F is replaced for display,
// the text of a cell cannot be taken for the stored bytes.
TEST_F(WLess10Devices, AnEmptyNumberShowsNotRegisteredExceptOnType15)
{
    Load(10, kT10Plain);
    Put(ItemAddress("RNZone", 2), le(0xF810ABCD));
    Grid("ZoneNum")->SetText();
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 1), QStringLiteral("Not Registered"));
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 2), QStringLiteral("0810ABCD")) << "a first F shows as 0";
    Load(15, kT15);
    Grid("ZoneNum")->SetText();
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 1), QString());
}

// DeviceSlotOf needs only a parameter and a row and follows the layout of the loaded version. In
// the 4-byte layout expander 2 has slot 77, and 77 / 8 is 9 with remainder 5, so bit 5 of byte 10.
// Smart key 1 has slot 55, which is 6 with remainder 7, so bit 7 of byte 7.
TEST_F(WLess10Devices, TheScreenGivesEveryDeviceItsSlot)
{
    Load(10, kT10Plain);
    TpanWLess_10& s = Screen();
    int bit = 0;
    int byteIndex = 0;
    ASSERT_TRUE(s.DeviceSlotOf(Param("RNKFob"), 1, bit, byteIndex));
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(0, 5));
    ASSERT_TRUE(s.DeviceSlotOf(Param("RegWLRep"), 4, bit, byteIndex));
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(3, 10));
    Load(10, kZyb72);
    ASSERT_TRUE(s.DeviceSlotOf(Param("RNWLExp"), 2, bit, byteIndex)) << "slot 77 of the 4-byte layout";
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(5, 10));
    ASSERT_TRUE(s.DeviceSlotOf(Param("RNSkey"), 1, bit, byteIndex));
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(7, 7)) << "slot 55";
}

// A number typed by hand: a refused one leaves the image as it was and names the number; an
// accepted one is in the image and its device's bit set.
struct TypedCase {
    int type;
    const char* version;
    const char* grid;
    // Counted from 1; the same value serves as grid row, as item number for the address and as
    // device number for the slot.
    int row;
    const char* text;
    bool refused;
};

// The grid and the firmware decide together with the code. 0x15 is refused among the keyfobs and
// accepted among the smart keys, and 0x4C is refused here on S5.02.00 although a later test
// registers it on S5.03.00.
TEST_F(WLess10Devices, TypedNumbersAreCheckedByTheGridsKind)
{
    const TypedCase cases[] = {
        {15, "S4.01.22", "ZoneNum", 3, "0810ABCD", false},
        {15, "S4.01.22", "ZoneNum", 3, "00A12345", true},
        {15, "S4.01.22", "KPadRN", 1, "10412345", true},
        {15, "S4.01.22", "WLRep", 2, "06500001", false},
        {10, "S5.02.00", "ZoneNum", 4, "30000001", false},
        {10, "S5.02.00", "ZoneNum", 4, "4C000001", true},
        {10, "S5.02.00", "KFobRN", 2, "12000001", false},
        {10, "S5.02.00", "KFobRN", 2, "15000001", true},
        {10, "S5.02.00", "SKeyRN", 5, "15000007", false},
        {10, "S5.02.00", "WLExpRN", 1, "60000001", false},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.text);
        Load(c.type, QLatin1String(c.version));
        TParamGrid* g = Grid(c.grid);
        // Worked out after Load, because the version decides where the grid's parameter lies and
        // how far apart its items are.
        const int at = ItemAddress(qPrintable(g->Parameter()->objectName()), c.row);
        const QByteArray before = data1.ParData->Buffer();
        // The reply is queued before typing, since the message comes up while Type is still
        // running.
        prompter.AnswerMessage(mrOk);
        const int messages = int(prompter.Messages().size());
        EXPECT_EQ(Type(c.grid, c.row, QLatin1String(c.text)), c.refused);
        if (c.refused) {
            EXPECT_EQ(data1.ParData->Buffer(), before);
            ASSERT_EQ(int(prompter.Messages().size()), messages + 1);
            EXPECT_EQ(prompter.Messages().last().text,
                      QStringLiteral("Reg. Number '%1' is not a compatible sensor/device for this position.").arg(c.text));
            // A refused entry leaves its flag and its text in the editor. Both are cleared so that
            // the next case does not load over an unfinished edit.
            g->PEditor()->SetUpdateRejected(false);
            g->PEditor()->setText(QString());
            g->PEditor()->SetModified(false);
        } else {
            EXPECT_EQ(Bytes(at, 4), le(quint32(NumberOf(QLatin1String(c.text)))));
            int bit = 0;
            int byteIndex = 0;
            ASSERT_TRUE(Screen().DeviceSlotOf(g->Parameter(), c.row, bit, byteIndex));
            // The byte index starts at 1, so the image bytes begin at 998, while the screen's own
            // copy is indexed from 0. Byte index 7, for example, means address 1004 and copy index
            // 6.
            EXPECT_TRUE(Byte(997 + byteIndex) & (1 << bit)) << "the device counts as changed";
            EXPECT_TRUE(Screen().Bytes998Copy()[byteIndex - 1] & (1 << bit));
        }
    }
}

// A camera number sits in the top three bits of the zone's second sensor byte, at 865 + 2 * (zone
// - 1). Three bits give the numbers 0 to 7, hence the limit of eight detectors.
TEST_F(WLess10Devices, NinthCameraDetectorIsRefused)
{
    QByteArray image(kImageSize, '\0');
    Load(10, kZyb85, image);
    // Detectors in zones 2 (camera 0) and 6 (camera 1).
    Put(ItemAddress("RNZone", 2), le(0x32000001));
    Put(ItemAddress("RNZone", 6), le(0x39000002));
    Put(865 + 2 * 1, QByteArray(1, char(0 << 5)));
    Put(865 + 2 * 5, QByteArray(1, char(1 << 5)));
    TpanWLess_10& s = Screen();
    // Zones 2 and 6 hold the numbers 0 and 1, so 2 is the lowest one free. Zone 6 asking for
    // itself gets its 1 back, because its own detector does not count as taking the number.
    EXPECT_EQ(s.FreeCameraNumber(9), 2);
    EXPECT_EQ(s.FreeCameraNumber(6), 1);
    // Zones 10 to 15 take the numbers 2 to 7; zone 15 stores 7 << 5 = 0xE0. Together with 0 and 1
    // that uses up the eight, which FreeCameraNumber reports as -1.
    for (int z = 10; z <= 15; ++z) {
        Put(ItemAddress("RNZone", z), le(0x32000000 + quint32(z)));
        Put(865 + 2 * (z - 1), QByteArray(1, char((z - 8) << 5)));
    }
    EXPECT_EQ(s.FreeCameraNumber(20), -1);
    // Typed into zone 20: refused with the message, nothing written.
    const QByteArray before = data1.ParData->Buffer();
    prompter.AnswerMessage(mrOk);
    EXPECT_TRUE(Type("ZoneNum", 20, QStringLiteral("32000099")));
    EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("More than 8 RIR Camera detectors are not allowed."));
    EXPECT_EQ(data1.ParData->Buffer(), before);
}

TEST_F(WLess10Devices, ANewCameraDetectorTakesAFreeCameraAndLeavesTheListsOfItsOldOne)
{
    Load(10, kZyb85);
    // Camera 1's list holds zones 2, 3 and 9; zone 3 is camera 1's own detector.
    Put(ItemAddress("RNZone", 3), le(0x32000003));
    // Stored camera numbers count from 0 but the items of ZoCaZoAsn from 1, so the 0 written for
    // zone 3 goes with the list in item 1.
    Put(865 + 2 * 2, QByteArray(1, char(0 << 5)));
    Put(ItemAddress("ZoCaZoAsn", 1), le(0x090302));
    // Put does not tidy the lists, so this call is what takes zone 3 out and moves 9 up into its
    // place: 2, 3, 9 becomes 2, 9.
    Screen().AdjustCameraAssignments(0);
    EXPECT_EQ(Bytes(ItemAddress("ZoCaZoAsn", 1), 4), le(0x0902));
    // A detector typed into zone 4 gets camera 1 (0 is zone 3's).
    EXPECT_FALSE(Type("ZoneNum", 4, QStringLiteral("39000004")));
    EXPECT_EQ((Byte(865 + 2 * 3) >> 5) & 7, 1);
    EXPECT_EQ(Bytes(ItemAddress("RNZone", 4), 4), le(0x39000004));
}

TEST_F(WLess10Devices, ANewKestrunSensorTakesTheDefaultsAndPressingMChangesNone)
{
    Load(10, kZyb85);
    EXPECT_FALSE(Type("ZoneNum", 3, QStringLiteral("39000001")));
    // Zone 3's sensor bytes: type entry 0 (bit 0), sensitivity High (bits 1-2: 1), microwave
    // sensitivity entry 3 (bits 3-5), position and anti-masking entry 0 (bits 6, 7); alarm delay
    // Normal (second byte bits 0-4: 1).
    const int mw = Param("ZoMwSens")->GetLookUpValue(3);
    ASSERT_GE(mw, 0);
    EXPECT_EQ(Byte(864 + 4), (1 << 1) | (mw << 3));
    // The mask leaves out the top three bits, where a camera detector keeps its camera number.
    EXPECT_EQ(Byte(865 + 4) & 0x1F, 1);
    // Sensitivity moved by hand; "M" on the registered number changes nothing.
    Write("ZoMwSens", 3, Param("ZoMwSens")->GetLookUpName(1));
    const QByteArray before = Bytes(864, 64);
    TParamGrid* g = Grid("ZoneNum");
    TParEdit* e = Cell(g, 1, 3);
    Screen().ZoneNumDblClick(g);
    ASSERT_TRUE(e->isVisible());
    QChar key = QLatin1Char('m');
    Screen().ZoneNumKeyPress(g, key);
    // A nulled key means the handler has used up the keystroke, so "m" does not go on into the
    // cell as a letter.
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(Bytes(864, 64), before);
}

// A 0x4C sensor in zone 5 with kind 4 and additional zone 7: zone 7 gets "FC000005", zone 5's
// second sensor byte 7 in its low six bits; another number in zone 5 clears zone 7 again.
TEST_F(WLess10Devices, ADualSensorRegistersItsAdditionalZone)
{
    Load(10, kZyb80);
    // The checks in the callback run only if the dialog opens, and without this flag a dialog that
    // stays away would look like a pass.
    bool shown = false;
    prompter.AnswerDialog([&](QDialog& d) {
        // Casting to a reference throws if some other dialog comes up, so the checks below cannot
        // run on the wrong one.
        auto& dialog = dynamic_cast<TfrmMagUniDet&>(d);
        return DriveDialog(d, [&] {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dual Sensor Parameters"));
        EXPECT_EQ(dialog.TypePe->Parameter(), Param("ZoLED"));
        EXPECT_EQ(Param("ZoLED")->LookUpList().Count(), 5) << "a 0x4C sensor offers five kinds";
        EXPECT_EQ(dialog.ZoneCbo->currentText(), QStringLiteral("Zone5")) << "its own zone first";
        // A combined kind is what enables the zone list and shows ZoPCou, so it has to be chosen
        // before the additional zone.
        Choose(dialog.TypePe, QStringLiteral("Magnetic+Roller Shutter"));
        EXPECT_TRUE(dialog.ZoneCbo->isEnabled());
        EXPECT_FALSE(dialog.ZoPCou->isHidden());
        dialog.ZoneCbo->setCurrentIndex(dialog.ZoneCbo->findText(QStringLiteral("Zone7")));
        ShootWindow(dialog, QStringLiteral("DualSensor"));
        dialog.done(mrOk);
        });
    });
    EXPECT_FALSE(Type("ZoneNum", 5, QStringLiteral("4C000005")));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Bytes(ItemAddress("RNZone", 5), 4), le(0x4C000005));
    // The two zones refer to each other: the number in zone 7 ends in 5, the zone of its sensor,
    // and the low six bits of zone 5's second byte hold 7.
    EXPECT_EQ(Bytes(ItemAddress("RNZone", 7), 4), le(0xFC000005));
    EXPECT_EQ(Byte(865 + 2 * 4) & 0x3F, 7);
    EXPECT_EQ(Byte(864 + 2 * 4) & 0x07, 4);
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 7), QStringLiteral("FC000005"));

    // Another number in zone 5 frees zone 7.
    Grid("ZoneNum")->PEditor()->SetModified(false);
    // With a plain sensor in zone 5 the entry in zone 7 would refer to a partner that is gone, so
    // it must be zeroed together with the new number.
    EXPECT_FALSE(Type("ZoneNum", 5, QStringLiteral("30000009")));
    EXPECT_EQ(Bytes(ItemAddress("RNZone", 7), 4), le(0));
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(1, 7), QString());
}

TEST_F(WLess10Devices, ADualSensorDialogCancelledKeepsTheKindItShowed)
{
    Load(10, kZyb80);
    prompter.AnswerDialog([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmMagUniDet&>(d);
        return DriveDialog(d, [&] {
            Choose(dialog.TypePe, QStringLiteral("Magnetic+Universal"));
            EXPECT_TRUE(dialog.ZoneCbo->isEnabled());
            dialog.ZoneCbo->setCurrentIndex(dialog.ZoneCbo->count() - 1);
            // Going back to a plain kind must also undo the zone picked a moment ago, or a sensor
            // without an additional zone would still name one.
            Choose(dialog.TypePe, QStringLiteral("Universal"));
            EXPECT_FALSE(dialog.ZoneCbo->isEnabled());
            EXPECT_EQ(dialog.ZoneCbo->currentText(), QStringLiteral("Zone5")) << "back to its own zone";
            EXPECT_TRUE(dialog.ZoPCou->isHidden());
            // A combined kind and another zone are chosen again so that there is something to
            // throw away when the dialog is cancelled.
            Choose(dialog.TypePe, QStringLiteral("Magnetic+Universal"));
            dialog.ZoneCbo->setCurrentIndex(dialog.ZoneCbo->count() - 1);
            dialog.done(mrCancel);
            EXPECT_EQ(dialog.ChosenType(), 0) << "the kind shown at first";
        });
    });
    EXPECT_FALSE(Type("ZoneNum", 5, QStringLiteral("4A000005")));
    // Cancelling drops only the choices made in the dialog. The typed number stays registered, and
    // none of the 32 zones receives 0xFC000005.
    EXPECT_EQ(Bytes(ItemAddress("RNZone", 5), 4), le(0x4A000005));
    for (int z = 1; z <= 32; ++z)
        EXPECT_NE(Bytes(ItemAddress("RNZone", z), 4), le(0xFC000005)) << "no additional zone";
}

// One number in zone 12 is enough to keep row 2 closed, while row 1 does not depend on those
// zones. The second Cell call only moves the current row; e can still be checked because the grid
// shows the same editor there.
TEST_F(WLess10Devices, ExpanderRowTwoNeedsZonesNineToSixteenFree)
{
    Load(10, kZyb72);
    Put(ItemAddress("RNZone", 12), le(0x30000012));
    TParamGrid* g = Grid("WLExpRN");
    TParEdit* e = Cell(g, 1, 2);
    Screen().ZoneNumDblClick(g);
    EXPECT_FALSE(e->isVisible());
    Cell(g, 1, 1);
    Screen().ZoneNumDblClick(g);
    EXPECT_TRUE(e->isVisible());
}

TEST_F(WLess10Devices, ChangingARegisteredNumberAsksFirst)
{
    Load(10, kZyb72);
    Put(ItemAddress("RNKPad", 1), le(0x20000001));
    TParamGrid* g = Grid("KPadRN");
    g->SetText();
    TParEdit* e = Cell(g, 1, 1);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(g->GetEditText(1, 1), QStringLiteral("20000001"));
    // The question stands before the editor opens: No leaves the cell closed, and the same double
    // click answered with Yes opens it.
    prompter.AnswerMessage(mrNo);
    Screen().ZoneNumDblClick(g);
    ASSERT_FALSE(prompter.Messages().isEmpty());
    EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("You intend to modify Registered Device number. Are you sure?"));
    EXPECT_FALSE(e->isVisible());
    prompter.AnswerMessage(mrYes);
    Screen().ZoneNumDblClick(g);
    EXPECT_TRUE(e->isVisible());
}

// The keyfob grid has a number and a type column: a click never opens them, a double click on a
// registered keyfob asks first, and a number typed into another row is compared with the others.
TEST_F(WLess10Devices, KeyfobNumbersOpenByDoubleClickAskFirstAndAreComparedWithTheOthers)
{
    struct Case {
        int type;
        const char* version;
        quint32 keyfob;
    } cases[] = {
        {10, "S5.04.02", 0x10000001},
        {15, "S4.10.08", 0x01100001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Load(c.type, QLatin1String(c.version));
        Put(ItemAddress("RNKFob", 1), le(c.keyfob));
        TParamGrid* g = Grid("KFobRN");
        g->SetText();
        // Taken in the form the grid displays, so the same text can be typed into row 2 and looked
        // for in the message in both numberings.
        const QString number = g->GetEditText(1, 1);
        TParEdit* e = Cell(g, 1, 2);
        EXPECT_FALSE(e->isVisible()) << "a click leaves the number closed";
        Cell(g, 2, 1);
        EXPECT_FALSE(e->isVisible());

        Cell(g, 1, 1);
        prompter.AnswerMessage(mrNo);
        const qsizetype messages = prompter.Messages().size();
        Screen().ZoneNumDblClick(g);
        ASSERT_EQ(prompter.Messages().size(), messages + 1);
        EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("You intend to modify Registered Device number. Are you sure?"));
        EXPECT_FALSE(e->isVisible());

        const QByteArray before = data1.ParData->Buffer();
        prompter.AnswerMessage(mrOk);
        // The code fits the keyfob grid and row 2 itself is empty, so the refusal comes from the
        // comparison with row 1.
        EXPECT_TRUE(Type("KFobRN", 2, number));
        EXPECT_EQ(prompter.Messages().last().text,
                  QStringLiteral("Reg. Number '%1' already exists. Enter a different number.").arg(number));
        EXPECT_EQ(data1.ParData->Buffer(), before);
        e->setText(QString());
        e->SetModified(false);
        // The next case has another panel type and gets a screen of its own.
        screen.reset();
    }
}

// Without the monitor the older numbering keeps the keyfobs for reading; with it the number
// column takes the "W" path's entry, and the type column stays closed.
TEST_F(WLess10Devices, OnTheOlderNumberingOnlyTheMonitorOpensTheKeyfobNumbers)
{
    for (const bool monitor : {false, true}) {
        SCOPED_TRACE(monitor);
        screen.reset();
        // Forms are dropped and registered anew so that the two passes share none. The monitor is
        // opened before Load, so it is already there when the screen sets up its columns.
        ResetDynForms();
        RegisterScreenForms();
        if (monitor)
            StandInMonitor::Open();
        Load(10, QStringLiteral("S3.04.07"));
        Put(ItemAddress("RNKFob", 1), le(0x01100001));
        TParamGrid* g = Grid("KFobRN");
        g->SetText();
        EXPECT_EQ(g->IsReadOnlyCol(1), !monitor);
        EXPECT_TRUE(g->IsReadOnlyCol(2));
        TParEdit* e = Cell(g, 2, 1);
        EXPECT_FALSE(e->isVisible());
        // Making the cell current is enough to open it here; no double click is needed, unlike on
        // the newer firmware above.
        e = Cell(g, 1, 2);
        EXPECT_EQ(e->isVisible(), monitor);
        // Without the monitor there is no open cell to type into, so the comparison with row 1 is
        // left to the second pass.
        if (!monitor)
            continue;
        const QByteArray before = data1.ParData->Buffer();
        prompter.AnswerMessage(mrOk);
        EXPECT_TRUE(Enter(e, QStringLiteral("01100001")));
        EXPECT_EQ(prompter.Messages().last().text,
                  QStringLiteral("Reg. Number '01100001' already exists. Enter a different number."));
        EXPECT_EQ(data1.ParData->Buffer(), before);
        e->setText(QString());
        e->SetModified(false);
    }
}

// The keyfob and smart-key numbers of the older check (no newer numbering on this firmware).
TEST_F(WLess10Devices, KeyfobAndSmartKeyNumbersOfTheOlderCheck)
{
    struct Case {
        const char* version;
        const char* grid;
        const char* text;
        bool rangeFree;
        bool refused;
    } cases[] = {
        {"S5.00.00", "KFobRN", "12000001", false, true},
        {"S5.00.00", "SKeyRN", "12000001", false, false},
        {"S1.00.00", "SKeyRN", "05012345", false, true},
        {"S1.00.00", "SKeyRN", "05012345", true, false},
        {"S1.00.00", "SKeyRN", "05112345", false, false},
        {"S1.00.00", "KFobRN", "01112345", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " " + c.text);
        Load(10, QLatin1String(c.version));
        // 05012345 has code 0x50 and is taken only while this flag is set; 05112345 has code 0x51
        // and passes without it.
        SmartKeyRangeFree = c.rangeFree;
        TParamGrid* g = Grid(c.grid);
        Cell(g, 1, 1);
        QString text = QLatin1String(c.text);
        prompter.AnswerMessage(mrOk);
        // The handler gives its verdict through this flag, so it has to be clear before the call.
        g->PEditor()->SetUpdateRejected(false);
        Screen().SKeyRNBeforeUpdate(g, text);
        EXPECT_EQ(g->PEditor()->UpdateRejected(), c.refused);
        if (c.refused)
            EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("Reg. Number '%1' is wrong.").arg(c.text));
        g->PEditor()->SetUpdateRejected(false);
    }
}

TEST_F(WLess10Devices, KeyfobAndSmartKeySettingsArePackedIntoTheImage)
{
    Load(10, kT10Plain);
    TDataInfo* temp = data1.Temp;
    // Temp spends a byte on each device where the image packs several together. From offset 3, bit
    // 1 is a keyfob's type and bit 2 that of the smart key with the same number. From 26 and 46,
    // the partitions of keyfobs and smart keys start at bit 3.
    QByteArray t(100, '\0');
    t[3 + 0] = 0x02;   // keyfob 1 controlled type bit
    t[3 + 9] = 0x02 | 0x04;  // keyfob 10, smart key 10
    t[3 + 18] = 0x02;  // keyfob 19
    t[26 + 2] = char(5 << 3);  // keyfob 3 partition 5
    t[26 + 3] = char(2 << 3);  // keyfob 4 partition 2
    t[46 + 15] = char(3 << 3); // smart key 16 partition 3
    temp->SetBuffer(t);
    TParamGrid* keyfobs = Grid("DeKFob");
    TParamGrid* smartKeys = Grid("DeSKey");
    // The handlers learn from the editor's parameter and row which setting was touched, so both
    // are set here in place of a real entry.
    const auto setText = [](TParamGrid* g, TParameter* p, int row) {
        g->PEditor()->SetParameter(p);
        g->PEditor()->SetParamIndex(row);
    };
    setText(keyfobs, Param("DeKFType"), 1);
    Screen().DeKFobSetText(keyfobs);
    // Keyfob n goes to bit (n - 1) % 8 of byte (n - 1) / 8: number 1 gives 0x01 in the first byte,
    // 10 gives 0x02 in the second, 19 gives 0x04 in the third. A single call for row 1 fills the
    // three bytes, so the packing covers the list and not just the row.
    EXPECT_EQ(Bytes(184, 3), QByteArray("\x01\x02\x04", 3));
    setText(keyfobs, Param("DeKFPart"), 4);
    Screen().DeKFobSetText(keyfobs);
    // Two keyfobs share a byte, the odd one in bits 0 to 2 and the even one from bit 3 on. Keyfobs
    // 3 and 4 with partitions 5 and 2 give 5 | 16 = 21.
    EXPECT_EQ(Byte(847 + 1), 5 | (2 << 3));
    setText(smartKeys, Param("DeSKType"), 1);
    Screen().DeSKeySetText(smartKeys);
    // The length is given because the expected bytes begin with a zero, which would otherwise end
    // the string. Smart key 10 is bit 1 of the second byte.
    EXPECT_EQ(Bytes(182, 2), QByteArray("\x00\x02", 2));
    setText(smartKeys, Param("DeSKPart"), 16);
    Screen().DeSKeySetText(smartKeys);
    // Smart key 16 is the even half of the eighth pair, so its partition 3 stands in byte 7 as 3
    // << 3 = 24.
    EXPECT_EQ(Byte(857 + 7), 3 << 3);
    EXPECT_TRUE(data1.ParData->Modified());
}

TEST_F(WLess10Devices, KeyfobButtonsAbove16AreRefusedBut30)
{
    Load(10, "S5.02.00");
    TParamGrid* keyfobs = Grid("DeKFob");
    keyfobs->PEditor()->SetParameter(Param("DeKFB1"));
    for (const auto& [text, refused] : {std::pair{"17", true}, {"30", false}, {"31", false}, {"16", false}}) {
        keyfobs->PEditor()->SetUpdateRejected(false);
        QString t = QLatin1String(text);
        prompter.AnswerMessage(mrOk);
        Screen().DeKFobBeforeUpdate(keyfobs, t);
        EXPECT_EQ(keyfobs->PEditor()->UpdateRejected(), refused) << text;
    }
    // 17 was tried first and its message is still the last one, so 30, 31 and 16 raised none after
    // it.
    EXPECT_EQ(prompter.Messages().last().text, QStringLiteral("'17' is not a valid value. The allowed range is [0 - 16],30,31."));
}

// A device changed on this screen keeps its bit; one back at its snapshot value takes the
// image's bit.
TEST_F(WLess10Devices, TheChangedDeviceBitsFollowTheImage)
{
    Load(10, kZyb72);
    TParamGrid* g = Grid("KPadRN");
    EXPECT_FALSE(Type("KPadRN", 2, QStringLiteral("21000002")));
    int bit = 0;
    int byteIndex = 0;
    ASSERT_TRUE(Screen().DeviceSlotOf(Param("RNKPad"), 2, bit, byteIndex));
    EXPECT_EQ(std::make_pair(bit, byteIndex), std::make_pair(4, 7)) << "slot 52";
    // Bit 4 of byte 7 is 0x10 at address 1004. Comparing the whole byte also shows that no
    // neighbouring device was marked.
    EXPECT_EQ(Byte(997 + byteIndex), 1 << bit);
    EXPECT_EQ(Screen().Bytes998Copy()[byteIndex - 1], char(1 << bit));
    // The marked row shows it in its title.
    g->SetText();
    EXPECT_EQ(g->GetEditText(0, 2), QStringLiteral("2 *"));
}

TEST_F(WLess10Devices, ShotOfTheRegisteredDevicesAndDevicesPages)
{
    QByteArray image(kImageSize, '\0');
    Load(10, kZyb80, image);
    Put(ItemAddress("RNZone", 1), le(0x30001234));
    Put(ItemAddress("RNZone", 2), le(0x4C000002));
    // Marks zone 3 as the additional zone of the dual sensor in zone 2, the pair that a
    // registration through the dialog would leave.
    Put(ItemAddress("RNZone", 3), le(0xFC000002));
    Put(ItemAddress("RNKFob", 1), le(0x10000077));
    Put(ItemAddress("RNSkey", 1), le(0x15000011));
    Put(ItemAddress("RNKPad", 1), le(0x20000042));
    Put(ItemAddress("RegWLRep", 1), le(0xFE000001));
    // The numbers went in past the editors, so these are loaded again before the picture is taken.
    Screen().LoadEditors();
    ShowActive(Screen());
    Screen().Panes()->setCurrentWidget(Screen().Get<QWidget>(QStringLiteral("TabSheet4")));
    QCoreApplication::processEvents();
    EXPECT_EQ(Grid("ZoneNum")->GetEditText(2, 2), QStringLiteral("Dual Sensor"));
    ShootWindow(Screen(), QStringLiteral("RegisteredDevices"));
    Screen().Panes()->setCurrentWidget(Screen().Get<QWidget>(QStringLiteral("TabSheet8")));
    QCoreApplication::processEvents();
    ShootWindow(Screen(), QStringLiteral("Devices"));
}

}  // namespace
