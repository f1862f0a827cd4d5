// The packed values of the newest wireless image as the Temp block shows them, on the real map:
// where each bit group of the image lands, by firmware line.

#include "screens/WLe10Temp.h"

#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/Maps.h"
#include "params/Parameter.h"

#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <utility>

using namespace pravel;
using namespace pravel::wle10;

namespace {

// The image must reach past the supervision bytes at 4074 to 4076, the highest addresses these
// tests set.
constexpr int kImageSize = 4096;

// Temp items of the map (their design addresses).
constexpr int kLines = 3;       // CoCCont
constexpr int kGroups = 7;      // CoEvGO1
constexpr int kInterfaces = 15; // CoSpTInterf, SyKPSpkVol
constexpr int kPartitions = 26; // UserPart
constexpr int kGroups9 = 63;    // CoEvGO9

// count groups of n bits at bit shift of the Temp bytes from first.
struct Groups {
    int first;
    int shift;
    int n;
    int count;
    // The groups packed into one number, with the first group in the lowest bits. Three 4-bit
    // call-attempt groups that hold 9, A and C in Temp bytes 3, 4 and 5 read as 0xCA9.
    quint32 value;
};

// DeriveTempValues gets neither the data module nor the map as an argument, and the bit addresses
// are process-wide. The fixture therefore holds both objects for the whole test and puts the
// addresses back at its start and end.
class WLe10Temp : public ::testing::Test {
protected:
    WLe10Temp() : data1(kImageSize, 9444) { Reset(); }
    ~WLe10Temp() override { Addresses() = BitAddresses(); }

    // A blank image, and a Temp block whose bits are all set, so that a bit the derivation does
    // not own shows that it was kept.
    void Reset()
    {
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        data1.Temp->SetBuffer(QByteArray(100, char(0xFF)));
        Addresses() = BitAddresses();
    }
    // Writes the low byte first: Set(792, 7230, 2) puts 0x3E at 792 and 0x1C at 793, since 7230 is
    // 0x1C3E.
    void Set(int address, quint32 value, int bytes = 1)
    {
        for (int i = 0; i < bytes; ++i)
            data1.ParData->Bytes()[address + i] = uchar(value >> (8 * i));
    }
    // Ignores g.value, so a caller that only wants the bits passes 0 there. A read that
    // TempBitField refuses also fails the test, so the 0 it leaves cannot pass for a real value.
    quint32 Read(const Groups& g)
    {
        quint32 v = 0;
        EXPECT_TRUE(TempBitField(data1.Temp, v, g.n, g.first, false, g.shift, g.first + g.count - 1));
        return v;
    }
    int Temp(int address) { return data1.Temp->Bytes()[address]; }

    test::TestData1 data1;
    TParamWLe10 map;
};

// A line of the derivation table: the firmware, the image bytes, and where they must land.
struct Step {
    const char* what;
    TempConditions conditions;
    // Independent of the conditions: those choose which steps run, while this moves the image
    // bytes that the steps read.
    bool gprsAddresses;
    QList<std::pair<int, quint32>> image;  // address, byte
    // Also lists groups a step must leave alone. They expect all ones, which is what Reset put
    // there.
    QList<Groups> expected;
};

TempConditions gprs(bool lanHidden = false)
{
    TempConditions c;
    c.gprsLayout = true;
    c.lanHidden = lanHidden;
    return c;
}

// The pointer to member lets a table row name the one flag it turns on; the other conditions keep
// their defaults.
TempConditions with(bool TempConditions::*flag)
{
    TempConditions c;
    c.*flag = true;
    return c;
}

}  // namespace

TEST_F(WLe10Temp, EachBitGroupLandsInItsTempByteAndBit)
{
    // In step 2 the bytes 21 43 0D form 0x0D4321, and its low 19 bits are 0x54321; the 0x80 at 187
    // must not show. In step 8a the module byte 0x5A gives bits 0-7, while bits 5, 6 and 7 of byte
    // 4074 become bits 10, 8 and 9, so 0x60 adds 0x500. In step 8f 0xB7 keeps its high nibble,
    // 0xB. In step 9b 125 units of ten seconds split into 20 minutes and 5 tens.
    const QList<Step> steps = {
        {"1 call continue: bits 0-2 only", {}, false, {{246, 0x0D}}, {{kLines, 0, 1, 3, 0x5}}},
        {"2 keyfob types: 19 bits", {}, false, {{184, 0x21}, {185, 0x43}, {186, 0x0D}, {187, 0x80}}, {{kLines, 1, 1, 19, 0x54321}}},
        {"3 smart-key types", {}, false, {{182, 0xEF}, {183, 0xBE}}, {{kLines, 2, 1, 16, 0xBEEF}}},
        {"4 call attempts: high, low, next high", {}, false, {{272, 0x9A}, {273, 0xC3}}, {{kLines, 3, 4, 3, 0xCA9}}},
        {"5 event-group reports", {}, false, {{252, 0x81}}, {{kGroups, 4, 1, 8, 0x81}}},
        {"6 second event-group bit", {}, false, {{254, 0x42}}, {{kGroups, 3, 1, 8, 0x42}}},
        {"7 keypad supervision", {}, false, {{4075, 0x3C}}, {{kGroups, 5, 1, 8, 0x3C}}},
        {"8a eleven modules", with(&TempConditions::hasExtSv), false, {{4076, 0x5A}, {4074, 0x60}},
         {{kGroups, 6, 1, 11, 0x55A}}},
        {"8a bit 9 from bit 7", with(&TempConditions::hasExtSv), false, {{4074, 0x80}}, {{kGroups, 6, 1, 11, 0x200}}},
        {"8b LAN shown: bits 0-7", gprs(), true, {{4076, 0xA5}}, {{kGroups, 6, 1, 8, 0xA5}}},
        {"8b LAN hidden: bits 2-7, two items kept", gprs(true), true, {{4076, 0xA5}},
         {{kGroups, 6, 1, 6, 0x29}, {kGroups + 6, 6, 1, 2, 0x3}}},
        {"8c speed-dial interfaces", gprs(), true, {{3408, 0xCF}, {3409, 0x1A}, {3410, 0x24}, {3411, 0x00}},
         {{kInterfaces, 3, 3, 5, 1 | 2 << 3 | 3 << 6 | 4 << 9 | 4 << 12}}},
        {"8d keypad speaker volumes", gprs(), true, {{688, 0xE4}}, {{kInterfaces, 6, 2, 4, 0xE4}}},
        {"8e five modules, the rest kept", with(&TempConditions::f31), false, {{4076, 0xE8}},
         {{kGroups, 6, 1, 5, 0x1D}, {kGroups + 5, 6, 1, 6, 0x3F}}},
        {"8f four modules, the rest kept", {}, false, {{4076, 0xB7}}, {{kGroups, 6, 1, 4, 0xB}, {kGroups + 4, 6, 1, 7, 0x7F}}},
        {"9b siren cut-off in minutes and tens", {}, false, {{167, 125}}, {{22, 0, 8, 1, 20}, {23, 0, 8, 1, 5}}},
        {"10 no-motion time-out", with(&TempConditions::f47), false, {{230, 0x7D}, {231, 0x00}}, {{24, 0, 8, 1, 2}, {25, 0, 8, 1, 5}}},
        {"11 user partitions", {}, false, {{833, 0x2B}, {846, 0x07}},
         {{kPartitions, 0, 3, 2, 0x2B}, {kPartitions + 26, 0, 3, 2, 0x07}}},
        {"12 keyfob and smart-key partitions", {}, false, {{847, 0x1A}, {864, 0x3F}},
         {{kPartitions, 3, 3, 2, 0x1A}, {kPartitions + 34, 3, 3, 2, 0x3F}}},
        {"13 reports of groups 9-16", {}, false, {{794, 0x55}}, {{kGroups9, 7, 1, 8, 0x55}}},
        {"14 their second bit", {}, false, {{796, 0xAA}}, {{kGroups9, 6, 1, 8, 0xAA}}},
        {"GPRS call continue at 780", gprs(), true, {{780, 0x06}}, {{kLines, 0, 1, 3, 0x6}}},
        {"GPRS keyfob types at 706", gprs(), true, {{706, 0xFF}, {707, 0xFF}, {708, 0x07}}, {{kLines, 1, 1, 19, 0x7FFFF}}},
        {"GPRS smart-key types at 704", gprs(), true, {{704, 0x34}, {705, 0x12}}, {{kLines, 2, 1, 16, 0x1234}}},
        {"GPRS: no call attempts, the bits kept", gprs(), true, {{272, 0x11}, {273, 0x11}}, {{kLines, 3, 4, 3, 0xFFF}}},
        {"GPRS event groups at 788 and 790", gprs(), true, {{788, 0x18}, {790, 0x24}},
         {{kGroups, 4, 1, 8, 0x18}, {kGroups, 3, 1, 8, 0x24}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Clears the bytes, Temp bits and moved addresses of the row before. It has to precede the
        // address choice below, because it sets the base addresses again.
        Reset();
        if (s.gprsAddresses)
            Addresses() = AddressesFor(true, false);
        for (const auto& [address, byte] : s.image)
            Set(address, byte);
        // Taken after the row's bytes are written, so the comparison shows a write made by the
        // derivation itself.
        const QByteArray image = data1.ParData->Buffer();
        DeriveTempValues(s.conditions);
        EXPECT_EQ(data1.ParData->Buffer(), image) << "the image is not touched";
        for (const Groups& g : s.expected)
            EXPECT_EQ(Read(g), g.value) << "from Temp " << g.first << " bit " << g.shift;
        // Bits no step owns keep what they held.
        EXPECT_EQ(Temp(kLines) & 0x80, 0x80);
        // The steps use bits 3 to 6 of this byte: second bit, report, keypad and module.
        EXPECT_EQ(Temp(kGroups) & 0x80, 0x80);
        // Two 3-bit partition groups fill bits 0 to 5, which leaves the top two bits without an
        // owner.
        EXPECT_EQ(Temp(kPartitions) & 0xC0, 0xC0);
    }
}

TEST_F(WLe10Temp, StepsOfAnotherLineLeaveTheirItemsAlone)
{
    // Every image bit set, no Temp bit: what a step skips stays 0.
    data1.ParData->SetBuffer(QByteArray(kImageSize, char(0xFF)));
    // The reverse of Reset: with zeros here and ones in the image, a step that runs when it should
    // not leaves a set bit behind.
    data1.Temp->SetBuffer(QByteArray(100, '\0'));
    DeriveTempValues(TempConditions());
    // The mask covers bits 3 to 7: three bits for the speed-dial interface and two for the speaker
    // volume.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Temp(kInterfaces + i) & 0xF8, 0) << "interfaces and volumes belong to the GPRS layout";
    EXPECT_EQ(Temp(22), 255 / 6);
    EXPECT_EQ(Temp(23), 255 % 6);
    EXPECT_EQ(Temp(24), 0) << "no-motion hours need feature 47";
    EXPECT_EQ(Temp(25), 0);
    // Of the eleven module bits the default conditions fill the lowest four; the other seven stay
    // 0.
    EXPECT_EQ(Read({kGroups, 6, 1, 11, 0}), 0xFu) << "four modules";

    // Cleared again so that the values of the first derivation are not taken for results of the
    // second.
    data1.Temp->SetBuffer(QByteArray(100, '\0'));
    DeriveTempValues(gprs());
    EXPECT_EQ(Read({kLines, 3, 4, 3, 0}), 0u) << "no call attempts in the GPRS layout";
    EXPECT_EQ(Temp(22), 255) << "65535 seconds: the minutes stop at 255";
    EXPECT_EQ(Temp(23), 65535 % 60);
}

// Minutes stop at 255, but the seconds are still the plain remainder: 20000 seconds are 333
// minutes and 20 seconds and give 255 and 20. 15300 is exactly 255 minutes, the largest time-out
// that fits.
TEST_F(WLe10Temp, SpeedDialTimeOutInMinutesAndSeconds)
{
    const struct {
        int seconds;
        int minutes;
        int rest;
    } cases[] = {{7230, 120, 30}, {20000, 255, 20}, {59, 0, 59}, {15300, 255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Set(792, quint32(c.seconds), 2);
        DeriveTempValues(gprs());
        EXPECT_EQ(Temp(22), c.minutes);
        EXPECT_EQ(Temp(23), c.rest);
    }
}

TEST_F(WLe10Temp, TheEditorsParametersTakeTheSplitValues)
{
    // The screen may bind the editors to other Temp items than the map's own.
    TParameter sdcS, sdcM, nmH, nmM;
    // Addresses 80 to 83 lie inside the 100-byte Temp block and away from the map's items at 22 to
    // 25, so it shows which of the two sets was written.
    int address = 80;
    for (TParameter* p : {&sdcS, &sdcM, &nmH, &nmM}) {
        p->SetDataInfo(data1.Temp);
        p->SetAddress(address++);
    }
    TempConditions c = gprs();
    c.f47 = true;
    c.sdcSeconds = &sdcS;
    c.sdcMinutes = &sdcM;
    c.nmHours = &nmH;
    c.nmMinutes = &nmM;
    Set(792, 7230, 2);
    // 61 minutes give 1 hour and 1 minute.
    Set(230, 61, 2);
    DeriveTempValues(c);
    EXPECT_EQ(Temp(80), 30);
    EXPECT_EQ(Temp(81), 120);
    EXPECT_EQ(Temp(82), 1);
    EXPECT_EQ(Temp(83), 1);
    EXPECT_EQ(Temp(22), 0xFF) << "the map's items were not the editors'";
    EXPECT_EQ(Temp(24), 0xFF);
}

TEST_F(WLe10Temp, TheOverlaysMoveTheNoMotionMinutes)
{
    TParamWLe10Orig orig;
    TParamWLeGPRS gprsMap;
    TParamWLe10Zyb zyb;
    TempConditions c = gprs();
    c.f47 = true;
    // The two addresses hold different times, 10:00 at 230 and 16:40 at 683, so the result tells
    // which one the merged map pointed to.
    Set(230, 600, 2);
    Set(683, 16 * 60 + 40, 2);

    map.MergeParamModule(&gprsMap);
    DeriveTempValues(c);
    EXPECT_EQ(Temp(24), 16);
    EXPECT_EQ(Temp(25), 40);

    // The base layout goes in first, then the overlays in order, since each merge changes the same
    // map object.
    map.MergeParamModule(&orig);
    map.MergeParamModule(&gprsMap);
    map.MergeParamModule(&zyb);
    // 18007 minutes are 300 hours and 7 minutes. The hours are cut to 255 and the minutes stay 7.
    Set(683, 300 * 60 + 7, 2);
    DeriveTempValues(c);
    EXPECT_EQ(Temp(24), 255) << "the hours stop at 255";
    EXPECT_EQ(Temp(25), 7);

    map.MergeParamModule(&orig);
    DeriveTempValues(c);
    EXPECT_EQ(Temp(24), 10) << "the base layout's 230";
    EXPECT_EQ(Temp(25), 0);
}

TEST_F(WLe10Temp, ASecondDerivationReadsTheAddressesNowInForce)
{
    // The old and the new address of each item hold different bits, so a derivation that kept an
    // earlier address would show the wrong value.
    Set(246, 0x01);
    Set(780, 0x06);
    Set(252, 0x0F);
    Set(788, 0xF0);
    Set(254, 0x03);
    Set(790, 0xC0);
    DeriveTempValues(TempConditions());
    EXPECT_EQ(Read({kLines, 0, 1, 3, 0}), 0x1u);
    EXPECT_EQ(Read({kGroups, 4, 1, 8, 0}), 0x0Fu);
    EXPECT_EQ(Read({kGroups, 3, 1, 8, 0}), 0x03u);

    Addresses() = AddressesFor(true, false);
    DeriveTempValues(gprs());
    EXPECT_EQ(Read({kLines, 0, 1, 3, 0}), 0x6u) << "call continue from 780";
    EXPECT_EQ(Read({kGroups, 4, 1, 8, 0}), 0xF0u) << "reports from 788";
    EXPECT_EQ(Read({kGroups, 3, 1, 8, 0}), 0xC0u) << "second bits from 790";
}

TEST_F(WLe10Temp, AddressesOfEachFirmwareLine)
{
    const BitAddresses base = AddressesFor(false, false);
    EXPECT_EQ(base.callCont, 246);
    EXPECT_EQ(base.kpdSv, 4075);
    EXPECT_EQ(base.modSv, 4076);
    // The first argument moves the call, keyfob, smart-key and event-group bytes; the second
    // lowers both supervision bytes by one.
    const BitAddresses moved = AddressesFor(true, true);
    EXPECT_EQ(moved.callCont, 780);
    EXPECT_EQ(moved.kfType, 706);
    EXPECT_EQ(moved.skType, 704);
    EXPECT_EQ(moved.evGrpRep, 788);
    EXPECT_EQ(moved.kpdSv, 4074);
    EXPECT_EQ(moved.modSv, 4075);
    // These three stay where they are under both switches.
    EXPECT_EQ(moved.callAtt, 272);
    EXPECT_EQ(moved.spkVol, 688);
    EXPECT_EQ(moved.evGrp9Rep, 794);

    // Supervision bytes one lower: the modules' extra bits come from two bytes below them.
    Addresses() = moved;
    Set(4075, 0x01);
    Set(4073, 0x20);
    // This bit belongs to the keypads now. If the modules still took their extra bits from 4074,
    // it would turn up as module bit 9 and the result would not be 0x401.
    Set(4074, 0x80);
    DeriveTempValues(with(&TempConditions::hasExtSv));
    EXPECT_EQ(Read({kGroups, 6, 1, 11, 0}), 0x401u);
    EXPECT_EQ(Read({kGroups, 5, 1, 8, 0}), 0x80u) << "keypads from 4074";
}

TEST_F(WLe10Temp, AShortImageGivesOnlyWhatItHolds)
{
    // Bytes 0 to 999 exist, so call continue at 246 can be read while the supervision bytes at
    // 4075 and 4076 cannot. Their Temp bits must keep the ones from Reset, not turn to 0.
    QByteArray image(1000, '\0');
    image[246] = 0x07;
    data1.ParData->SetBuffer(image);
    DeriveTempValues(TempConditions());
    EXPECT_EQ(Read({kLines, 0, 1, 3, 0}), 0x7u);
    EXPECT_EQ(Read({kGroups, 5, 1, 8, 0}), 0xFFu) << "the keypad byte lies past the image";
    EXPECT_EQ(Read({kGroups, 6, 1, 8, 0}), 0xFFu) << "so do the modules";

    data1.ParData->ReleaseBuffer();
    // Zeros this time, so that any bit written without an image would show.
    data1.Temp->SetBuffer(QByteArray(100, '\0'));
    DeriveTempValues(TempConditions());
    EXPECT_EQ(data1.Temp->Buffer(), QByteArray(100, '\0')) << "no image, nothing derived";
}
