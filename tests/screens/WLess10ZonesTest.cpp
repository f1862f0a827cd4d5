// The "Zones" and "Zone 2WRF" pages of the newest wireless screen: keyswitch zones, the
// entry/exit rows, the no-motion timeout, the wireless zone parameters by the kind of device
// registered in each zone, and the camera zone assignments, each entry read back from the image.

#include "tests/common/Shots.h"
#include "tests/screens/WLess10ShownFileFixture.h"

#include <gtest/gtest.h>

using namespace pravel;
using namespace pravel::test;

namespace {

class WLess10Zones : public WLess10ShownFile {
protected:
    // Partitions disabled: the zone columns keep their places on a version with feature 59.
    void PartitionsOff() { SetByte(Address("SyPartEn"), Byte(Address("SyPartEn")) | 0x02); }
    QString Names(const char* param) { return Param(param)->GetLookUpList().Lines().join(QLatin1Char('|')); }

    // One file for the version with one zone for each of its cases, in their order: the kind of
    // device registered there and the zone's two sensor bytes.
    template <class Case, size_t N, class BytesOf>
    QList<const Case*> OpenZones(const Case (&cases)[N], const QString& version, BytesOf bytes)
    {
        QList<const Case*> zones;
        for (const Case& c : cases)
            if (c.version == version)
                zones.append(&c);
        Open(version, [&] {
            for (int z = 1; z <= zones.size(); ++z) {
                Register(z, zones[z - 1]->kind);
                const auto b = bytes(*zones[z - 1]);
                SetByte(864 + 2 * (z - 1), b.first);
                SetByte(865 + 2 * (z - 1), b.second);
            }
        });
        Page("Zo2W");
        return zones;
    }
};

TEST_F(WLess10Zones, AKeyswitchZoneReusesItsSwingerAndForcedArmBitsAndCells)
{
    struct Case {
        QString version;
        bool partitions;
        int shift;
        QString modes;  // the Forced Arm list of a keyswitch zone
        int momentaryBit;
    };
    const Case cases[] = {
        {kGprsParts, false, 0, "Latching=0|Momentary=1", 1},
        {kGprsParts, true, -2, "Latching=0|Momentary=1", 1},
        {kZyb, false, 0, "Momentary=0|Latching=1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString() + (c.partitions ? " with partitions" : ""));
        Open(c.version, [&] {
            if (!c.partitions)
                PartitionsOff();
        });
        ASSERT_EQ(TpanWLess_10::ZoneColShift, c.shift);
        const int bell = 6 + c.shift, chime = 7 + c.shift, forced = 8 + c.shift, swinger = 9 + c.shift;
        Page("TabSheetZones");
        TParamGrid* zones = Grid("Zones");

        Choose(Cell(zones, 2, 9), "Keyswitch");
        EXPECT_EQ(Byte(Address("ZoType", 9)) & 0x0F, 13);
        // Bit 0: Latching, except on the Zyb line, where it is Momentary.
        EXPECT_EQ(zones->GetEditText(forced, 9), c.modes.section('=', 0, 0));
        EXPECT_EQ(zones->GetEditText(swinger, 9), "NC");
        EXPECT_FALSE(zones->CellEnabled(bell, 9));
        EXPECT_FALSE(zones->CellEnabled(chime, 9));
        if (c.version == kZyb)
            ShootWindow(Screen(), QStringLiteral("zones"));

        Cell(zones, swinger, 9);
        EXPECT_EQ(Names("ZoSwing"), "NC=0|NO=1");
        TParEdit* mode = Cell(zones, forced, 9);
        EXPECT_EQ(Names("ZoFArm"), c.modes);
        Choose(mode, "Momentary");
        EXPECT_EQ(Param("ZoFArm")->GetIntValue(9), c.momentaryBit);
        EXPECT_EQ(zones->GetEditText(forced, 9), "Momentary");

        // Back to a normal zone: the same bits are options again.
        Choose(Cell(zones, 2, 9), "Normal");
        EXPECT_EQ(zones->GetEditText(forced, 9), c.momentaryBit ? "Disabled" : "Enabled");
        EXPECT_TRUE(zones->CellEnabled(bell, 9));
        EXPECT_TRUE(zones->CellEnabled(chime, 9));
        Cell(zones, swinger, 9);
        EXPECT_EQ(Names("ZoSwing"), "Enabled=0|Disabled=1");
        screen.reset();
    }
}

TEST_F(WLess10Zones, TheKeyswitchListsOfACellGoWithTheFileThatHadThem)
{
    Open(kZyb, [&] { SetByte(Address("ZoType", 9), 13); });
    Page("TabSheetZones");
    Cell(Grid("Zones"), 8, 9);
    ASSERT_EQ(Names("ZoFArm"), "Momentary=0|Latching=1");
    screen.reset();
    Open(kPlain);
    EXPECT_EQ(Names("ZoFArm"), "Enabled=0|Disabled=1");
    EXPECT_EQ(Grid("Zones")->GetEditText(8, 1), "Enabled");
}

TEST_F(WLess10Zones, TheEntryExitRowsFollowThePartitions)
{
    struct Case {
        QString version;
        bool partitions;
        QStringList rows;
    };
    const Case cases[] = {
        {kGprsParts, true, {"Full", "Partition 1", "Partition 2"}},
        {kGprsParts, false, {"Full", "Part", "Perimeter"}},
        {kPlain, true, {"Full", "Part", "Perimeter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString() + (c.partitions ? " with partitions" : ""));
        Open(c.version, [&] {
            if (!c.partitions)
                PartitionsOff();
        });
        TParamGrid* g = Grid("EnExitGrd");
        EXPECT_EQ((QStringList{g->GetEditText(0, 1), g->GetEditText(0, 2), g->GetEditText(0, 3)}), c.rows);
        screen.reset();
    }
}

TEST_F(WLess10Zones, TheNoMotionTimeoutIsStoredAsOneTotalThatNeverPassesSeventyTwoHours)
{
    struct Case {
        const char* name;
        int stored;       // total minutes in the image before the entry
        const char* editor;
        QString entry;
        bool refused;
        int total;        // total minutes the image holds after it
        QString hours, minutes;
    };
    const Case cases[] = {
        {"hours", 90, "GeNMTiOut_HH", "2", false, 150, "2", "30"},
        {"minutes", 90, "GeNMTiOut_MM", "5", false, 65, "1", "05"},
        {"hours over the cap", 90, "GeNMTiOut_HH", "72", false, 4320, "72", "00"},
        {"minutes over the cap", 4320, "GeNMTiOut_MM", "30", false, 4320, "72", "00"},
        {"hours beyond 72", 90, "GeNMTiOut_HH", "73", true, 90, "73", "30"},
    };
    // One file; every case starts from its own total, shown again in both editors.
    Open(kGprs41);
    Page("TabSheetZones");
    const int at = Address("GeNMTiOutInMins");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetByte(at, c.stored & 0xFF);
        SetByte(at + 1, c.stored >> 8);
        Screen().DeriveTempValues();
        Editor("GeNMTiOut_HH")->SetText();
        Editor("GeNMTiOut_MM")->SetText();
        data1.ParData->SetModified(false);
        if (c.refused)
            prompter.AnswerMessage(1);
        EXPECT_EQ(Enter(Editor(c.editor), c.entry), c.refused);
        EXPECT_EQ(Bytes(at, 2), Pair(c.total & 0xFF, c.total >> 8));
        EXPECT_EQ(data1.ParData->Modified(), !c.refused);
        EXPECT_EQ(Editor("GeNMTiOut_HH")->text(), c.hours);
        EXPECT_EQ(Editor("GeNMTiOut_MM")->text(), c.minutes);
        if (!c.refused) {
            // Both parts as the next entry computes from them.
            EXPECT_EQ(60 * Param("GeNMTiOut_HH")->GetIntValue(1) + Param("GeNMTiOut_MM")->GetIntValue(1), c.total);
        }
        EXPECT_TRUE(prompter.AllAnswersUsed());
    }
}

TEST_F(WLess10Zones, TheWirelessZoneColumnsFollowTheKindOfDeviceRegistered)
{
    struct Case {
        const char* name;
        QString version;
        int kind;
        int first, second;  // the zone's two sensor bytes
        QStringList cells;  // grid columns 2 to 5 ("#" marks a disabled cell)
    };
    const Case cases[] = {
        {"nothing registered", kZyb66, 0x00, 0xFF, 0xFF, {"N/A#", "N/A#", "N/A#", "N/A"}},
        {"keyfob", kZyb66, 0x10, 0x07, 0x21, {"N/A#", "N/A#", "N/A#", "N/A"}},
        {"vibration sensor", kZyb66, 0x36, 50, 0x05, {"N/A#", "50", "N/A#", "N/A"}},
        {"Zelmor detector", kZyb66, 0x33, 0x03, 0x03, {"Disabled", "1", "3", "N/A"}},
        {"smoke and heat", kZyb66, 0x4B, 0x02, 0x00, {"Smoke and Heat", "N/A#", "N/A#", "N/A"}},
        {"PIR camera", kZyb66, 0x32, 0x04, 0x40 | 7, {"Enabled", "2", "7", "Camera #3"}},
        {"dual sensor", kZyb66, 0x4A, 0x01, 0x05, {"Universal", "N/A#", "N/A#", "Zone #5"}},
        {"dual sensor, roller shutter", kZyb66, 0x4C, 0x03 | (6 << 3), 0x02,
         {"Roller Shutter", "6", "N/A#", "Zone #2"}},
        {"additional zone", kZyb66, 0xFC, 0x01, 0x01, {"N/A#", "N/A#", "N/A#", "N/A"}},
        {"sensitivity by name", kZyb71, 0x33, 0x04, 0x01, {"Enabled", "Low", "1", "N/A"}},
        {"dual sensor type locked", kZyb85, 0x4A, 0x00, 0x03, {"Magnetic#", "N/A#", "N/A#", "Zone #3"}},
    };
    // One file for each version, one zone for each of its cases.
    for (const QString& version : {kZyb66, kZyb71, kZyb85}) {
        SCOPED_TRACE(version.toStdString());
        const QList<const Case*> zones =
            OpenZones(cases, version, [](const Case& c) { return qMakePair(c.first, c.second); });
        TParamGrid* g = Grid("ZonesWL");
        for (int z = 1; z <= zones.size(); ++z) {
            QStringList seen;
            for (int col = 2; col <= 4; ++col)
                seen.append(g->GetEditText(col, z) + (g->CellEnabled(col, z) ? "" : "#"));
            seen.append(g->GetEditText(g->ColCount() - 1, z));
            EXPECT_EQ(seen, zones[z - 1]->cells) << zones[z - 1]->name;
        }
        screen.reset();
    }
}

TEST_F(WLess10Zones, EditingAWirelessZoneWritesTheBitsItsDeviceUses)
{
    struct Case {
        const char* name;
        QString version;
        int kind;
        int col;
        QString entry;  // typed, or a list line to choose
        bool choose;
        bool refused;
        int first, second;  // the sensor bytes after the entry (0x13 and 0x21 before)
    };
    const Case cases[] = {
        {"vibration sensitivity", kZyb66, 0x36, 3, "100", false, false, 100, 0x21},
        {"vibration sensitivity too high", kZyb66, 0x36, 3, "101", false, true, 0x13, 0x21},
        {"Zelmor sensitivity", kZyb66, 0x33, 3, "0", false, false, 0x11, 0x21},
        {"Zelmor sensitivity too high", kZyb66, 0x33, 3, "2", false, true, 0x13, 0x21},
        {"PIR camera sensitivity", kZyb66, 0x32, 3, "2", false, false, 0x15, 0x21},
        {"smoke detector type", kZyb66, 0x4B, 2, "Smoke and Heat", true, false, 0x12, 0x21},
        {"dual sensor type", kZyb66, 0x4C, 2, "Magnetic+Roller Shutter", true, false, 0x14, 0x21},
        {"sensitivity by name", kZyb71, 0x32, 3, "Low", true, false, 0x15, 0x21},
        {"Kestrun alarm delay", kZyb85, 0x39, 4, "Fast", true, false, 0x13, 0x22},
        {"camera alarm delay", kZyb85, 0x32, 4, "9", false, false, 0x13, 0x29},
    };
    for (const QString& version : {kZyb66, kZyb71, kZyb85}) {
        SCOPED_TRACE(version.toStdString());
        const QList<const Case*> zones = OpenZones(cases, version, [](const Case&) { return qMakePair(0x13, 0x21); });
        for (int z = 1; z <= zones.size(); ++z) {
            const Case& c = *zones[z - 1];
            SCOPED_TRACE(c.name);
            // Along the column first: a cell of another kind's row on the way may be disabled.
            Grid("ZonesWL")->SetCol(c.col);
            TParEdit* e = Cell(Grid("ZonesWL"), c.col, z);
            if (c.refused)
                prompter.AnswerMessage(1);
            if (c.choose)
                Choose(e, c.entry);
            else
                EXPECT_EQ(Enter(e, c.entry), c.refused);
            if (c.refused) {
                // The refused entry is taken back, as the installer does.
                e->SetText();
            }
            EXPECT_EQ(Bytes(864 + 2 * (z - 1), 2), Pair(c.first, c.second));
            EXPECT_TRUE(prompter.AllAnswersUsed());
        }
        screen.reset();
    }
}

TEST_F(WLess10Zones, ACameraShowsItsZoneAssignmentAsZoneNumbers)
{
    struct Case {
        QByteArray bytes;  // least significant first
        QString shown;
    };
    const Case cases[] = {
        {QByteArray("\x03\x0A\x00\x00", 4), "3,10"},
        {QByteArray("\x00\x00\x02\x01", 4), "2,1"},
        {QByteArray(4, '\0'), ""},
        {QByteArray("\x01\x02\x03\x22", 4), "1,2,3,34"},
    };
    Open(kZyb66, [&] {
        // Devices of several kinds beside the cameras, for the picture of the page.
        const int kinds[] = {0x32, 0x4A, 0x36, 0x4B, 0x10, 0x33};
        for (int zone = 1; zone <= 6; ++zone)
            Register(zone, kinds[zone - 1]);
        for (int camera = 1; camera <= 4; ++camera) {
            const QByteArray& b = cases[camera - 1].bytes;
            for (int i = 0; i < 4; ++i)
                SetByte(3392 + 4 * (camera - 1) + i, uchar(b[i]));
        }
    });
    Page("Zo2W");
    TParamGrid* g = Grid("CamerasGrid");
    const int col = int(g->ColParams().indexOf(Param("ZoCaZoAsn"))) + 1;
    ASSERT_GT(col, 0);
    for (int camera = 1; camera <= 4; ++camera)
        EXPECT_EQ(g->GetEditText(col, camera), cases[camera - 1].shown) << camera;

    // Four zones of two digits take eleven characters.
    TParEdit* e = Cell(g, col, 5);
    EXPECT_FALSE(Enter(e, "12,13,14,15"));
    EXPECT_EQ(Bytes(3392 + 16, 4), QByteArray("\x0C\x0D\x0E\x0F", 4));
    EXPECT_EQ(g->GetEditText(col, 5), "12,13,14,15");
    ShootWindow(Screen(), QStringLiteral("zone-2wrf"));
}

}  // namespace
