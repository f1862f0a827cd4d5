// The map of the newest wireless families (panel types 10 and 15) and its three overlays, as the
// program creates them: the layout of every variant, the merges between them and the worked
// examples, read and written through the real parameters on a 4096-byte image.

#include "params/Maps.h"

#include "foundation/StartupValues.h"
#include "tests/params/MapLayout.h"
#include "tests/params/NewestWirelessLayouts.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

#include <QMap>

#include <memory>

using namespace pravel;
using pravel::test::CheckLayoutReserving;
using pravel::test::TestData1;
using pravel::test::choose;
using pravel::test::read;
using pravel::test::write;
using namespace pravel::test::newest;

namespace {

constexpr int kImage = 4096;

// Data1 with a wireless image, then the four maps in the order of the program's start-up.
struct NewestMaps {
    NewestMaps()
        : data1(kImage, 512),
          base(std::make_unique<TParamWLe10>()),
          gprs(std::make_unique<TParamWLeGPRS>()),
          orig(std::make_unique<TParamWLe10Orig>()),
          zyb(std::make_unique<TParamWLe10Zyb>())
    {
    }
    TParameter* operator[](const char* name) const { return base->Param(QLatin1String(name)); }

    // The merges of the screen's adaptation: the restore first, then the variant's overlays.
    void adapt(bool gprsLayout, bool zybLine)
    {
        base->MergeParamModule(orig.get());
        if (gprsLayout)
            base->MergeParamModule(gprs.get());
        if (zybLine)
            base->MergeParamModule(zyb.get());
    }

    TestData1 data1;
    std::unique_ptr<TParamWLe10> base;
    std::unique_ptr<TParamWLeGPRS> gprs;
    std::unique_ptr<TParamWLe10Orig> orig;
    std::unique_ptr<TParamWLe10Zyb> zyb;
};

QStringList lines(const StringList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list[i]);
    return out;
}

QSet<QPair<QString, QString>> pairs(std::initializer_list<std::pair<const char*, const char*>> list)
{
    QSet<QPair<QString, QString>> s;
    for (const auto& [a, b] : list)
        s.insert({QLatin1String(a), QLatin1String(b)});
    return s;
}

// Parameters that cover the same bits by design: the device table read as numbers of each kind
// and as types; the two languages and the two default lists over one byte; the voice-dial line as
// the fourth report line of the six-line layout; twelve smart keys leaving their last four slots
// and the siren's to the four sirens; the zone descriptors of two pages; the sensor bits read by
// the kind of device; the Temp bytes the speed-dial timeout and the siren cut-off take in turn;
// the module supervision of the extended layout over the keypad volumes of the other; the
// production registers that the screen moves off the frequency byte; the repeater descriptors and
// their types.
QSet<QPair<QString, QString>> sharing()
{
    auto s = pairs({{"SyLang", "SyLangNew"},
                    {"FaCurDefault", "SyFaCurDefault"},
                    {"CoTel", "CoVDTel"},
                    {"CoInterf", "CoVDInter"},
                    {"CoAccTWA", "CoVDTWA"},
                    {"RNSkey", "RNWSir"},
                    {"RNWLSyren", "RNWSir"},
                    {"ZoLCD", "ZoLCD2W"},
                    {"ZoPCou", "ZoSens"},
                    {"ZoPCouNu", "ZoMwSens"},
                    {"ZoPCouNu", "ZoPosSens"},
                    {"ZoPCouNu", "ZoAmDet"},
                    {"ZoCamNu", "ZoInpProt"},
                    {"CoSDC_TOutM", "SySCOTempTimeM"},
                    {"CoSDC_TOutS", "SySCOTempTimeS"},
                    {"FaMod_SV", "SyKPSpkVol"},
                    {"FaFreq", "PrRTON"},
                    // The RF channel, shown only on the firmware that keeps it in the serial
                    // number's last byte.
                    {"FaRfFr", "FaSN"},
                    {"RegWLDesc", "DeWLRep"}});
    for (const char* n : {"RNZone", "RNKFob", "RNKPad", "RNSkey", "RegWLRep", "RNWLSyren", "RNWLExp", "RNWSir"})
        s.insert({QLatin1String(n), QStringLiteral("RegDType")});
    return s;
}

// Bits the screen packs itself and shows through Data1.Temp, or that the link and the main window
// keep: no parameter of the image may claim them.
using Packed = test::ReservedBits;

// Keypad and module supervision (the module byte two below the supervision byte), in every layout.
const QList<Packed> kSupervision = {{4073, "11100000"}, {4074, "11111111"}, {4075, "11111111"}, {4076, "11111111"}};
// Smart-key and keyfob types, call continue, event-group reports and call attempts.
const QList<Packed> kPackedBase = {{182, "11111111"}, {183, "11111111"}, {184, "11111111"}, {185, "11111111"},
                                   {186, "11111111"}, {246, "00000111"}, {252, "11111111"}, {254, "11111111"},
                                   {272, "11111111"}, {273, "11110000"}};

QList<Packed> packedLater(bool zybLine)
{
    QList<Packed> out = {{688, "11111111"}, {704, "11111111"}, {705, "11111111"}, {706, "11111111"},
                         {707, "11111111"}, {708, "11111111"}, {780, "00000111"}, {788, "11111111"},
                         {790, "11111111"}, {794, "11111111"}, {796, "11111111"}};
    // The interfaces of the speed-dial numbers; the feature-63 line has no speed dial and keeps
    // the zones of camera 5 there.
    if (!zybLine)
        out += {{3408, "00111000"}, {3409, "00111111"}, {3410, "00111111"}};
    // The user, keyfob and smart-key partitions, and the changed-device bits.
    for (int at = 833; at <= 863; ++at)
        out.append({at, "11111111"});
    for (int at = 998; at <= 1007; ++at)
        out.append({at, "11111111"});
    return out;
}

// Parameters that a layout does not have: their addresses are those of another layout and lie on
// bytes this one uses otherwise (the screen never shows them there).
QHash<QString, int> notIn(const QStringList& names)
{
    QHash<QString, int> out;
    for (const QString& n : names)
        out.insert(n, 0);
    // Rows 7 to 9 of the production registers are never shown and lie on the supervision bytes.
    out.insert(QStringLiteral("PrRTON"), 6);
    return out;
}

void checkLayout(const NewestMaps& maps, const QString& layout, const QHash<QString, int>& absent,
                 const QList<Packed>& packed, const QSet<QPair<QString, QString>>& alsoShared = {})
{
    QHash<const TDataInfo*, qint64> sizes;
    for (TDataInfo* b : {maps.data1.ParData, maps.data1.Temp})
        sizes.insert(b, b->Buffer().size());
    for (TDataInfo* b : maps.base->Blocks())
        sizes.insert(b, b->Buffer().size());
    QList<TParameter*> placed = maps.base->Parameters();
    CheckLayoutReserving(placed, sizes, maps.data1.ParData, packed + kSupervision, sharing() + alsoShared, layout,
                         absent);
}

TEST(NewestWirelessMap, LoadsCompleteWithBlocksAndBuffers)
{
    NewestMaps maps;
    EXPECT_EQ(ParamWLe10, maps.base.get());
    EXPECT_EQ(ParamWLeGPRS, maps.gprs.get());
    EXPECT_EQ(ParamWLe10Orig, maps.orig.get());
    EXPECT_EQ(ParamWLe10Zyb, maps.zyb.get());
    EXPECT_EQ(maps.base->Parameters().size(), 377);
    EXPECT_EQ(maps.base->Blocks().size(), 2);

    const TDataInfo* hw = maps.base->Block(QStringLiteral("HWVerInfo"));
    ASSERT_TRUE(hw);
    EXPECT_EQ(hw->Address(), QStringLiteral("0"));
    EXPECT_EQ(hw->Buffer(), QByteArray(8943, char(0xFF)));
    const TDataInfo* sensors = maps.base->Block(QStringLiteral("SensorsInfo"));
    ASSERT_TRUE(sensors);
    EXPECT_EQ(sensors->Address(), QStringLiteral("864"));
    EXPECT_EQ(sensors->Buffer(), QByteArray(64, '\0'));

    int inImage = 0, inTemp = 0, inRecords = 0;
    for (const TParameter* p : maps.base->Parameters()) {
        ASSERT_TRUE(p->DataInfo()) << p->objectName().toStdString();
        inImage += p->DataInfo() == maps.data1.ParData;
        inTemp += p->DataInfo() == maps.data1.Temp;
        inRecords += p->DataInfo() == hw;
        // No parameter reads the sensor copy: the main window and the link compare it whole.
        EXPECT_NE(p->DataInfo(), sensors) << p->objectName().toStdString();
    }
    EXPECT_EQ(inImage, 344);
    EXPECT_EQ(inTemp, 27);
    EXPECT_EQ(inRecords, 6);
    EXPECT_EQ(maps["SyCCC"]->Tag(), 100000);
    // Every overlay names only parameters of the map.
    for (const TDataModule* overlay : {static_cast<const TDataModule*>(maps.gprs.get()),
                                       static_cast<const TDataModule*>(maps.orig.get()),
                                       static_cast<const TDataModule*>(maps.zyb.get())}) {
        for (const TParameter* p : overlay->Parameters())
            EXPECT_TRUE(maps.base->Param(p->objectName())) << p->objectName().toStdString();
    }
}

TEST(NewestWirelessMap, NoTwoParametersShareBitsInAnyLayout)
{
    NewestMaps maps;
    checkLayout(maps, "base", notIn(LayoutLacks(false, false, false)), kPackedBase);
    maps.adapt(true, false);
    checkLayout(maps, "GPRS layout", notIn(LayoutLacks(true, false, false)), packedLater(false));
    checkLayout(maps, "type 15 with Wi-Fi", notIn(LayoutLacks(true, false, true)), packedLater(false));
    maps.adapt(true, true);
    // The repeater setting of the feature-63 line spans the bits of the loop and the speed.
    checkLayout(maps, "feature-63 line", notIn(LayoutLacks(true, true, false)), packedLater(true),
                pairs({{"ZoRepeat", "ZoLoop"}, {"ZoRepeat", "ZoSpeed"}}));
    maps.adapt(false, false);
    checkLayout(maps, "base again", notIn(LayoutLacks(false, false, false)), kPackedBase);
}

TEST(NewestWirelessMap, OverlaysPlaceTheirParameters)
{
    NewestMaps maps;
    struct Row {
        bool gprs, zyb;
        const char* param;
        int address;
        int items;
        int offset;
        const char* mask;
    };
    const Row rows[] = {
        {false, false, "UserName", 3408, 32, 16, ""},
        {false, false, "ZoType", 80, 33, 2, "00001111"},
        {false, false, "RegDType", 560, 76, 16, ""},
        {false, false, "CoAcRet", 3, 3, 1, "01111000"},
        {true, false, "UserName", 80, 32, 16, ""},
        {true, false, "ZoLCD", 1536, 33, 16, "11111111"},
        {true, false, "ZoArmPe", 593, 33, 2, "01000000"},
        {true, false, "CoTel", 3136, 6, 16, ""},
        {true, false, "CoProt", 768, 6, 2, "00001111"},
        {true, false, "CoInterf", 769, 6, 2, "11100000"},
        {true, false, "CoAcRet", 768, 6, 2, "11110000"},
        {true, false, "RNZone", 2816, 32, 4, ""},
        {true, false, "RegDType", 2816, 78, 4, ""},
        {true, false, "RNWLSyren", 3100, 1, 4, ""},
        {true, false, "DeHACon", 1135, 1, 0, "00001000"},
        {true, false, "SyPGM_TO2", 752, 2, 1, "00111111"},
        {true, false, "SyBaType", 682, 1, 0, "00000111"},
        {true, false, "SyStdTypeVal", 681, 1, 0, "00001111"},
        {true, false, "FaTWAMo", 780, 1, 0, "00010000"},
        {true, false, "CoEvGR5", 789, 1, 0, "00010000"},
        {true, false, "SyHWSirEn", 3955, 1, 1, "00000100"},
        {true, true, "ZoArmPe", 592, 33, 2, "10000000"},
        {true, true, "ZoRepeat", 593, 33, 2, "01110000"},
        {true, true, "ZoLCD", 1520, 34, 16, ""},
        {true, true, "SyPGM_TO", 670, 2, 2, "00111111"},
        {true, true, "SyPGM_CO2", 753, 2, 2, "11111111"},
        {true, true, "SyDiArSta", 678, 1, 0, "01110000"},
        {true, true, "FaFreq", 4093, 1, 0, "11110000"},
        {true, true, "SyBaner", 3424, 1, 0, ""},
        {true, true, "UserName", 80, 32, 16, ""},
    };
    for (const Row& r : rows) {
        maps.adapt(r.gprs, r.zyb);
        const TParameter* p = maps[r.param];
        const std::string where = std::string(r.gprs ? (r.zyb ? "feature 63 " : "GPRS ") : "base ") + r.param;
        EXPECT_EQ(p->Address(), r.address) << where;
        EXPECT_EQ(p->ItemCount(), r.items) << where;
        EXPECT_EQ(p->ItemOffset(), r.offset) << where;
        EXPECT_EQ(p->BoolinMask(), QLatin1String(r.mask)) << where;
    }

    // Lists, limits, links and blocks that the overlays bring.
    maps.adapt(true, false);
    EXPECT_EQ(maps["CoAcRet"]->DataInfo(), maps.data1.ParData);
    EXPECT_EQ(maps["CoRepRou"]->MaxValue(), 15);
    EXPECT_EQ(maps["SyBpExID"]->LookUpGet(), maps["SyBpEnID"]);
    EXPECT_EQ(lines(maps["SyBaType"]->LookUpList()), QStringList({"1.2 Ah=0", "1.5 Ah=1", "1.8 Ah=2", "3.0 Ah=3", "3.6 Ah=4", "External=5"}));
    EXPECT_EQ(maps["RegDType"]->Range().Count(), 14);
    EXPECT_EQ(maps["RegDType"]->Range()[8], QString());
    maps.adapt(true, true);
    EXPECT_EQ(lines(maps["ZoRepeat"]->LookUpList()), QStringList({"Disabled=0", "1=1", "2=2", "3=3", "4=4"}));
    EXPECT_EQ(lines(maps["FaFreq"]->LookUpList()), QStringList({"868 MHz(g1,2,3)=0", "433 MHz(f)=1"}));
    EXPECT_EQ(maps["SyWIATimeH"]->MinValue(), 0);
    EXPECT_EQ(maps["SyWIAFirTimeH"]->MinValue(), 0);
    EXPECT_EQ(maps["DeKFB1"]->BoolinMask(), QStringLiteral("00011111"));
    // Back to the base layout: the block, the lists and the limits of the resource.
    maps.adapt(false, false);
    EXPECT_EQ(maps["CoAcRet"]->DataInfo(), maps.data1.Temp);
    EXPECT_EQ(maps["CoAcRet"]->Address(), 3);
    EXPECT_EQ(lines(maps["SyBaType"]->LookUpList()), QStringList({"1.5 Ah=0", "3.0 Ah=1"}));
    EXPECT_EQ(maps["ZoRepeat"]->LookUpGet(), maps["YesNoVal"]);
    EXPECT_EQ(maps["SyWIATimeH"]->MinValue(), 4);
    EXPECT_EQ(maps["FaFreq"]->Address(), 4065);
    EXPECT_EQ(maps["ZoLCD"]->ItemCount(), 33);
    EXPECT_EQ(maps["RegDType"]->Range().Count(), 16);
    EXPECT_EQ(maps["RegDType"]->Range()[0], QStringLiteral("1BTN=0x11-0x1F"));
}

// What the overlays and the screen change between two files comes back with the restore merge:
// after any variant and the changes the screen makes, the map equals the map after a first
// restore. That first restore differs from the map as loaded only where the restore overlay
// itself does; among them the repeater column gets a list of its own with the names of YesNoVal,
// since a merge cannot take away the list the feature-63 line gives it.
TEST(NewestWirelessMap, RestoreOverlayGivesBackTheLoadedDefinitions)
{
    NewestMaps maps;
    const QMap<QString, QString> loaded = test::Definitions(*maps.base);
    maps.base->MergeParamModule(maps.orig.get());
    const QMap<QString, QString> restored = test::Definitions(*maps.base);
    QStringList changed;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        if (restored.value(it.key()) != it.value())
            changed.append(it.key());
    }
    EXPECT_EQ(changed.join(' '), QStringLiteral("FaBatType RegDType SyBpExID ZoRepeat"));
    EXPECT_EQ(maps["FaBatType"]->BoolinMask(), QStringLiteral("00001111"));

    for (const bool zybLine : {false, true}) {
        maps.adapt(true, zybLine);
        // What the adaptation of the screen does to the map for the open file.
        maps["ZoType"]->SetBoolinMask(QStringLiteral("00011111"));
        maps["ZoType"]->SetLookUpList(StringList{QStringLiteral("Keyswitch=13")});
        maps["ZoSwing"]->SetLookUpGet(maps["GeAOExit"]);
        maps["SySwing"]->SetBoolinMask(QStringLiteral("00000011"));
        maps["SyDiArSta"]->SetAddress(678);
        maps["SyRFTrTo"]->SetAddress(164);
        maps["FaCPType"]->SetAddress(4063);
        maps["FaBatType"]->SetAddress(4062);
        maps["FaSMSFo"]->SetAddress(4063);
        maps["PrRTON"]->SetAddress(4066);
        maps["SyPGM_TO2"]->SetItemCount(4);
        maps["SySDelay"]->SetMinValue(15);
        maps["GeExTime"]->SetMinValue(45);
        maps["TeSimCreTe"]->SetAddress(3427);
        maps["SyAutoReg"]->SetAddress(685);
        maps["SyCIDSpace"]->SetBoolinMask(QStringLiteral("00001000"));
        maps["InProHost"]->SetAddress(897);
        maps["ZoAlDe"]->SetMinValue(0);
        maps["ZoLED"]->SetBoolinMask(QStringLiteral("00000111"));
        maps["ZoCamNu"]->SetBoolinMask(QStringLiteral("00111111"));
        maps["ZoSens"]->SetMaxValue(100);
        maps["DeSmKey"]->SetItemCount(12);
        maps["RNSkey"]->SetItemCount(12);
        maps["DeKFB1"]->SetMaxValue(100);
        maps["UserCode"]->SetMaxValue(9999);
        maps["ZoLCD"]->SetItemCount(32);
        maps.base->MergeParamModule(maps.orig.get());
        const QMap<QString, QString> after = test::Definitions(*maps.base);
        for (auto it = restored.begin(); it != restored.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << (zybLine ? "feature 63: " : "GPRS: ");
    }
}

TEST(NewestWirelessMap, WorkedExamplesOnAnImage)
{
    NewestMaps maps;
    uchar* image = maps.data1.ParData->Bytes();
    const auto bytes = [&](int at, int count) { return maps.data1.ParData->Buffer().mid(at, count); };

    // Zone 33: type in the low nibble of byte 144 (80 + 32 x 2), loop type in its top two bits.
    image[144] = 0x86;
    EXPECT_EQ(read(maps["ZoType"], 33), QStringLiteral("Fire"));
    EXPECT_EQ(read(maps["ZoLoop"], 33), QStringLiteral("EOL"));
    choose(maps["ZoType"], QStringLiteral("No Motion"), 33);
    choose(maps["ZoLoop"], QStringLiteral("DEOL"), 33);
    EXPECT_EQ(uchar(image[144]), 0xCC);
    EXPECT_EQ(uchar(image[142]), 0);
    EXPECT_EQ(uchar(image[145]), 0);

    // User codes: two bytes, little-endian digits, from byte 4; all zeros is no code.
    image[4] = 0x34;
    image[5] = 0x12;
    EXPECT_EQ(read(maps["UserCode"]), QStringLiteral("1234"));
    EXPECT_EQ(read(maps["UserCode"], 2), QString());

    // The control-panel type is bit 7 of byte 4064.
    EXPECT_EQ(read(maps["FaCPType"]), QStringLiteral("Pelmar"));
    image[4064] = char(0x80);
    EXPECT_EQ(read(maps["FaCPType"]), QStringLiteral("Pelmar Hybrid"));
    image[4064] = 0x7F;
    EXPECT_EQ(read(maps["FaCPType"]), QStringLiteral("Pelmar"));

    // A hardware record whose version bytes are 05 02 01 reads 010205; the next record is
    // fifteen bytes on.
    uchar* records = maps.base->Block("HWVerInfo")->Bytes();
    records[2] = 0x05;
    records[3] = 0x02;
    records[4] = 0x01;
    EXPECT_EQ(read(maps["HwiVer"]), QStringLiteral("010205"));
    EXPECT_EQ(maps["HwiVer"]->GetAddress(2), 17);

    // After the GPRS overlay the user names begin at byte 80 and the registration records are
    // four bytes apart from byte 2816; the call attempts are then read from the image itself.
    maps.adapt(true, false);
    write(maps["UserName"], QStringLiteral("ANNA"));
    EXPECT_EQ(bytes(80, 4), QByteArray("ANNA"));
    write(maps["RNZone"], QStringLiteral("12345678"), 2);
    EXPECT_EQ(bytes(2820, 4), QByteArray("\x78\x56\x34\x12", 4));
    EXPECT_EQ(maps["RNKFob"]->GetAddress(1), 2944);
    EXPECT_EQ(maps["RegDType"]->GetAddress(78), 2816 + 77 * 4);
    image[770] = 0x5A;
    EXPECT_EQ(read(maps["CoAcRet"], 2), QStringLiteral("5"));

    // The feature-63 line stores the supervision hours as shown (no minimum to add).
    maps.adapt(true, true);
    image[700] = 0x02;
    EXPECT_EQ(read(maps["SyWIATimeH"]), QStringLiteral("2"));
    maps.adapt(false, false);
}

// Parameters that the screens and the monitor read by their own rules: the factory upload of the
// feature-63 line reads the RF sync word from byte 747, the monitor's instant-arm check takes bit 5
// of the instant-arm byte as the setting, and the zone type gives up its fifth bit wherever the
// burglary report is shown next to it. In every layout that has them, the map must agree.
TEST(NewestWirelessMap, ParametersLieWhereTheScreenAndTheMonitorReadThem)
{
    NewestMaps maps;
    struct Row {
        bool gprs, zyb;
        const char* param;
        int address;
        const char* mask;
    };
    const Row rows[] = {
        {false, false, "RF_Sync", 747, ""},     {true, false, "RF_Sync", 747, ""},
        {true, true, "RF_Sync", 747, ""},       {false, false, "SyIArmEn", 164, "00100000"},
        {true, false, "SyIArmEn", 676, "00100000"}, {true, true, "SyIArmEn", 676, "00100000"},
        {true, false, "ZoBulRep", 592, "00010000"}, {true, true, "ZoBulRep", 592, "00010000"},
    };
    for (const Row& r : rows) {
        maps.adapt(r.gprs, r.zyb);
        const TParameter* p = maps[r.param];
        const std::string where = std::string(r.gprs ? (r.zyb ? "feature 63 " : "GPRS ") : "base ") + r.param;
        EXPECT_EQ(p->Address(), r.address) << where;
        EXPECT_EQ(p->BoolinMask(), QLatin1String(r.mask)) << where;
    }

    uchar* image = maps.data1.ParData->Bytes();
    maps.adapt(true, true);
    write(maps["RF_Sync"], QStringLiteral("1A2B"));
    EXPECT_EQ(maps.data1.ParData->Buffer().mid(747, 2), QByteArray("\x2B\x1A", 2));
    choose(maps["SyIArmEn"], QStringLiteral("Disabled"));
    EXPECT_EQ(uchar(image[676]), 0x20);
    // Zone 2 of type Fire with its burglary report disabled: one byte, the type unchanged.
    image[594] = 0x06;
    choose(maps["ZoBulRep"], QStringLiteral("Disabled"), 2);
    EXPECT_EQ(uchar(image[594]), 0x16);
    EXPECT_EQ(read(maps["ZoType"], 2), QStringLiteral("Fire"));
    maps.adapt(false, false);

    // The proxy host name holds 31 characters.
    EXPECT_EQ(maps["InProHost"]->MaxLength(), 31);
}

// The alarm confirmation time is a number of minutes from 30, one unit per step: 45 is stored as
// 15, and a stored 15 reads 45.
TEST(NewestWirelessMap, AlarmConfirmationIsStoredAsMinutesAboveThirty)
{
    NewestMaps maps;
    TParameter* p = maps["SyAlaConf"];
    EXPECT_EQ(p->DataType(), dtInteger);
    EXPECT_EQ(p->BoolinMask(), QStringLiteral("11111111"));
    write(p, QStringLiteral("45"));
    EXPECT_EQ(uchar(maps.data1.ParData->Bytes()[p->Address()]), 15);
    maps.data1.ParData->Bytes()[p->Address()] = 15;
    EXPECT_EQ(read(p), QStringLiteral("45"));
    maps.data1.ParData->Bytes()[p->Address()] = 0;
    EXPECT_EQ(read(p), QStringLiteral("30"));
}

TEST(NewestWirelessMap, UsEditionNamesTheMedicalAlarmEmergencyAfterEveryMerge)
{
    const bool was = USEdition;
    USEdition = true;
    {
        NewestMaps maps;
        const auto names = [&](const char* p) { return maps[p]->LookUpList().Text(); };
        EXPECT_TRUE(names("ZoType").contains(QStringLiteral("Emergency=5")));
        EXPECT_TRUE(names("SyPGM_TO").contains(QStringLiteral("Emergency=8")));
        EXPECT_EQ(maps["EvVDGR4"]->ParamName(), QStringLiteral("Emergency"));
        maps.adapt(true, true);
        maps.adapt(false, false);
        EXPECT_FALSE(names("ZoType").contains(QStringLiteral("Medical")));
        EXPECT_FALSE(names("SyPGM_TO").contains(QStringLiteral("Medical")));
        EXPECT_EQ(maps["EvVDGR4"]->ParamName(), QStringLiteral("Emergency"));
    }
    USEdition = was;
    NewestMaps plain;
    EXPECT_TRUE(plain["ZoType"]->LookUpList().Text().contains(QStringLiteral("Medical=5")));
    EXPECT_EQ(plain["EvVDGR4"]->ParamName(), QStringLiteral("Medical"));
}

}  // namespace
