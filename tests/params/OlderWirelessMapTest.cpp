// The map of the older wireless family (panel types 6 and 11) and its four overlays, as the
// program creates them: the layout of every variant, the merges between them and the worked
// examples, read and written through the real parameters on a 4096-byte image.

#include "params/Maps.h"

#include "foundation/StartupValues.h"
#include "tests/params/MapLayout.h"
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

namespace {

constexpr int kImage = 4096;

// Data1 with a wireless image, then the five maps in the order of the program's start-up.
struct WirelessMaps {
    WirelessMaps()
        : data1(kImage, 512),
          base(std::make_unique<TParamWLess>()),
          w207(std::make_unique<TParamWLess207>()),
          w211(std::make_unique<TParamWLess211>()),
          orig(std::make_unique<TParamOrigWLess>()),
          krv(std::make_unique<TParamWLessKRV>())
    {
    }
    TParameter* operator[](const char* name) const { return base->Param(QLatin1String(name)); }

    TestData1 data1;
    std::unique_ptr<TParamWLess> base;
    std::unique_ptr<TParamWLess207> w207;
    std::unique_ptr<TParamWLess211> w211;
    std::unique_ptr<TParamOrigWLess> orig;
    std::unique_ptr<TParamWLessKRV> krv;
};

// Parameters that cover the same bytes by design: the device table read as numbers of each kind
// and as types, the network texts as a list and by name, the repeater descriptors and their
// types, and the battery type whose bit 0 is the CP01 reports once the battery type moves away.
QSet<QPair<QString, QString>> sharing()
{
    QSet<QPair<QString, QString>> s;
    for (const char* n : {"RNZone", "RNKFob", "RNKPad", "RNSkey", "RegWLRep", "RNWLSyren"})
        s.insert({QLatin1String(n), QStringLiteral("RegDType")});
    for (const char* n : {"IPAddr", "DNSServ", "Gateway", "DHCPSer", "NETMask", "SiteHead", "SiteTail", "QZASPath",
                          "QZASFile"})
        s.insert({QLatin1String(n), QStringLiteral("InParams")});
    s.insert({QStringLiteral("RegWLDesc"), QStringLiteral("DeWLRep")});
    s.insert({QStringLiteral("FaCP01Reports"), QStringLiteral("FaBatType")});
    return s;
}

// Bits the screen packs itself (call attempts and call continue, event-group reports, keyfob
// and smart-key types, keypad supervision), shown through Data1.Temp: no parameter of the image
// may claim them.
using Packed = test::ReservedBits;

const QList<Packed> kPackedType6 = {{83, "11111111"}, {84, "11110000"}, {88, "00000111"}, {92, "11111111"}};
const QList<Packed> kPackedType11 = {{88, "11111111"}, {89, "11110000"}, {93, "00000111"}, {97, "11111111"},
                                     {4090, "00001111"}};

QList<Packed> deviceTypes(int smartKeys, int keyfobBytes)
{
    QList<Packed> out;
    for (int at = smartKeys; at < smartKeys + 2 + keyfobBytes + 1; ++at)
        out.append({at, "11111111"});
    return out;
}

void checkLayout(const WirelessMaps& maps, const QString& layout, const QHash<QString, int>& absent,
                 const QList<Packed>& packed)
{
    QHash<const TDataInfo*, qint64> sizes;
    for (TDataInfo* b : {maps.data1.ParData, maps.data1.Temp, maps.data1.Status})
        sizes.insert(b, b->Buffer().size());
    for (TDataInfo* b : maps.base->Blocks())
        sizes.insert(b, b->Buffer().size());
    QList<TParameter*> placed;
    for (TParameter* p : maps.base->Parameters()) {
        if (p->DataInfo())
            placed.append(p);
    }
    CheckLayoutReserving(placed, sizes, maps.data1.ParData, packed, sharing(), layout, absent);
}

// Parameters that a layout does not have: their addresses are those of another layout and lie
// on bytes this one uses otherwise (the screen never shows them there).
QHash<QString, int> notIn(std::initializer_list<const char*> names)
{
    QHash<QString, int> out;
    for (const char* n : names)
        out.insert(QLatin1String(n), 0);
    return out;
}

TEST(OlderWirelessMap, LoadsCompleteWithBlocksAndBuffers)
{
    WirelessMaps maps;
    EXPECT_EQ(ParamWLess, maps.base.get());
    EXPECT_EQ(ParamOrigWLess, maps.orig.get());
    EXPECT_EQ(ParamWLessKRV, maps.krv.get());
    EXPECT_EQ(maps.base->Parameters().size(), 225);

    struct Row {
        const char* block;
        const char* address;
        int bytes;
        char fill;
    };
    for (const Row& r : {Row{"ConCPInfo", "0", 4096, 0}, Row{"StaDTime", "0x2000", 10, 0}, Row{"WDevInfo", "0", 78, 0},
                         Row{"HWVerInfo", "0", 586, char(0xFF)}, Row{"WLDevExtraInfo", "255", 78, 0},
                         Row{"ZoExpInfo", "255", 4, 0}}) {
        const TDataInfo* b = maps.base->Block(QLatin1String(r.block));
        ASSERT_TRUE(b) << r.block;
        EXPECT_EQ(b->Address(), QLatin1String(r.address)) << r.block;
        EXPECT_EQ(b->Buffer(), QByteArray(r.bytes, r.fill)) << r.block;
    }
    // Every parameter points at a block, and those of Data1 at the module's own blocks.
    for (const TParameter* p : maps.base->Parameters())
        EXPECT_TRUE(p->DataInfo()) << p->objectName().toStdString();
    EXPECT_EQ(maps["UserCode"]->DataInfo(), maps.data1.ParData);
    EXPECT_EQ(maps["CoAcRet"]->DataInfo(), maps.data1.Temp);
    EXPECT_EQ(maps["StaZOpen"]->DataInfo(), maps.data1.Status);
    EXPECT_EQ(maps["StaRDDes"]->DataInfo(), maps.base->Block("ConCPInfo"));
}

TEST(OlderWirelessMap, NoTwoParametersShareBitsInAnyLayout)
{
    WirelessMaps maps;
    // The repeaters, the siren and the options of later firmware lie, in the older layout, on
    // bytes of the descriptors.
    const auto older = notIn({"RegWLRep", "RNWLSyren", "DeWLRep", "RegWLDesc", "SyToOutput", "SyRFTrTo", "InSSLEna"});
    const QList<Packed> older6 = kPackedType6 + deviceTypes(1306, 1);
    checkLayout(maps, "older type 6", older, older6);
    maps.base->MergeParamModule(maps.w207.get());
    checkLayout(maps, "type 6 with feature 15", notIn({"RNWLSyren", "SyToOutput", "SyRFTrTo", "InSSLEna"}),
                kPackedType6 + deviceTypes(1370, 1));
    maps.base->MergeParamModule(maps.orig.get());
    maps.base->MergeParamModule(maps.w211.get());
    // The SSL switch of type 11 lies on the keyfob types of this layout.
    checkLayout(maps, "type 6 with feature 18", notIn({"InSSLEna"}), kPackedType6 + deviceTypes(1544, 3));
    maps.base->MergeParamModule(maps.orig.get());
    maps.base->MergeParamModule(maps.krv.get());
    checkLayout(maps, "type 11", {}, kPackedType11 + deviceTypes(1550, 3));
    maps.base->MergeParamModule(maps.orig.get());
    checkLayout(maps, "older type 6 again", older, older6);
}

TEST(OlderWirelessMap, OverlaysPlaceTheirParameters)
{
    WirelessMaps maps;
    struct Row {
        TDataModule* overlay;
        const char* param;
        int address;
        int items;
        const char* mask;
    };
    const Row rows[] = {
        {maps.w207.get(), "UserName", 2720, 32, ""},
        {maps.w207.get(), "RegDType", 320, 65, ""},
        {maps.w207.get(), "CoEvGR8", 1361, 1, "10000000"},
        {maps.w207.get(), "SyArmInd", 1375, 1, "00010000"},
        {maps.w207.get(), "ZoLCD", 1408, 33, "11111111"},
        {maps.w211.get(), "DeKFDesc", 2160, 19, ""},
        {maps.w211.get(), "DeKFB2", 1569, 19, "01111111"},
        {maps.w211.get(), "RNKFob", 832, 19, ""},
        {maps.w211.get(), "RNKPad", 1136, 4, ""},
        {maps.w211.get(), "RegWLRep", 1472, 4, ""},
        {maps.w211.get(), "DeWLRep", 2784, 4, ""},
        {maps.w211.get(), "SyToOutput", 1551, 1, "00100000"},
        {maps.w211.get(), "UserCode", 3616, 32, ""},
        {maps.krv.get(), "RegDType", 326, 76, ""},
        {maps.krv.get(), "RNKFob", 838, 8, ""},
        {maps.krv.get(), "CoProt", 90, 3, "00011111"},
        {maps.krv.get(), "CoAccount", 103, 3, ""},
        {maps.krv.get(), "CoLMon", 93, 1, "00001000"},
        {maps.krv.get(), "Co2WAud", 98, 1, "00000100"},
        {maps.krv.get(), "FaTWAMo", 98, 1, "00100000"},
        {maps.krv.get(), "SyRFTrTo", 68, 1, "00100000"},
        {maps.krv.get(), "DeHAPTime", 205, 16, "00000111"},
        {maps.krv.get(), "DeHaOnByAlarm", 205, 16, "00001000"},
        {maps.krv.get(), "SyTimeFo", 69, 1, "00000011"},
        {maps.krv.get(), "UserCode", 3621, 32, ""},
        {maps.orig.get(), "StaZLCD", 0, 33, ""},
        {maps.orig.get(), "StaRDSig", 0, 60, "11100000"},
        {maps.orig.get(), "DeKFDesc", 1888, 8, ""},
        {maps.orig.get(), "RegDType", 320, 60, ""},
    };
    for (const Row& r : rows) {
        maps.base->MergeParamModule(maps.orig.get());
        maps.base->MergeParamModule(r.overlay);
        const TParameter* p = maps[r.param];
        const std::string where = r.overlay->objectName().toStdString() + " " + r.param;
        EXPECT_EQ(p->Address(), r.address) << where;
        EXPECT_EQ(p->ItemCount(), r.items) << where;
        EXPECT_EQ(p->BoolinMask(), QLatin1String(r.mask)) << where;
    }
    // The overlays' own table starts stay in the map for the rest of the run.
    for (const char* name : {"StarDDes207", "StarDDes211", "StaRDDesOrig"})
        ASSERT_TRUE(maps[name]) << name;
    EXPECT_EQ(maps["StarDDes207"]->Address(), 1296);
    EXPECT_EQ(maps["StarDDes211"]->Address(), 1472);
    EXPECT_EQ(maps["StaRDDesOrig"]->Address(), 1216);
    EXPECT_EQ(maps["StaRDDesOrig"]->ItemCount(), 71);
    EXPECT_EQ(maps["StaRDDesOrig"]->DataInfo(), nullptr);
    // The type-11 range of the telephone numbers and the account's letters come and go.
    maps.base->MergeParamModule(maps.krv.get());
    EXPECT_EQ(maps["CoTel"]->Range()[0], QStringLiteral("[0-9],'P','T',',','+','#'"));
    EXPECT_EQ(maps["CoAccount"]->Range()[0], QStringLiteral("[0-9],'B','C','D','E','F','A'"));
    EXPECT_EQ(maps["DeHARand"]->NextColParam(), maps["DeHaOnByAlarm"]);
    maps.base->MergeParamModule(maps.orig.get());
    EXPECT_EQ(maps["CoTel"]->Range()[0], QStringLiteral("[0-9],'P','T',',','+'"));
    EXPECT_EQ(maps["CoAccount"]->Range()[0], QStringLiteral("[0-9]"));
    EXPECT_EQ(maps["DeHARand"]->NextColParam(), maps["DeHAPTime"]);
}

// What the screen and the link change between two files must come back with the restore merge:
// after any variant and the changes the screen makes, the map equals the map as loaded except
// where the restore overlay itself differs.
TEST(OlderWirelessMap, RestoreOverlayGivesBackTheLoadedDefinitions)
{
    WirelessMaps maps;
    const QMap<QString, QString> loaded = test::Definitions(*maps.base);
    maps.base->MergeParamModule(maps.orig.get());
    const QMap<QString, QString> restored = test::Definitions(*maps.base);

    QStringList changed;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        if (restored.value(it.key()) != it.value())
            changed.append(it.key());
    }
    EXPECT_EQ(changed.join(' '), QStringLiteral("StaRDLowBa StaRDOSy StaRDOn StaRDSig StaRDTam StaZLCD SyWIAFirTimeH"));
    EXPECT_EQ(maps["StaZLCD"]->ItemCount(), 33);
    EXPECT_EQ(maps["SyWIAFirTimeH"]->MinValue(), 1);

    for (TDataModule* variant : {static_cast<TDataModule*>(maps.w207.get()), static_cast<TDataModule*>(maps.w211.get()),
                                 static_cast<TDataModule*>(maps.krv.get())}) {
        maps.base->MergeParamModule(variant);
        // What the screen does to the map for the open file.
        maps["ZoType"]->SetLookUpList(StringList{QStringLiteral("24HR-X=8")});
        maps["CoEvGO1"]->SetLookUpGet(maps["DeKFType"]);
        maps["CoEvGO1"]->SetBoolinMask(QStringLiteral("00011000"));
        maps["CoInterf"]->SetBoolinMask(QStringLiteral("11000000"));
        maps["FaTWAMo"]->SetAddress(4080);
        maps["GeExitRestart"]->SetAddress(3694);
        maps["DeKFType"]->SetItemCount(19);
        maps["UserCode"]->SetMaxValue(9999);
        maps["PrRTON"]->SetRange(StringList{QStringLiteral("[0-9]")});
        maps["SySDelay"]->SetMinValue(15);
        maps["StaRDSig"]->SetItemCount(76);
        maps["StaRDDes"]->SetAddress(1472);
        maps.base->MergeParamModule(maps.orig.get());
        const QMap<QString, QString> after = test::Definitions(*maps.base);
        for (auto it = restored.begin(); it != restored.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << variant->objectName().toStdString();
    }
}

TEST(OlderWirelessMap, WorkedExamplesOnAnImage)
{
    WirelessMaps maps;
    uchar* image = maps.data1.ParData->Bytes();
    const auto bytes = [&](int at, int count) { return maps.data1.ParData->Buffer().mid(at, count); };

    // Zone 33: type in the low nibble of byte 64, loop type in bits 4-6.
    image[64] = 0xA5;
    EXPECT_EQ(read(maps["ZoType"], 33), QStringLiteral("Medical"));
    EXPECT_EQ(read(maps["ZoLoop"], 33), QStringLiteral("DEOL"));
    choose(maps["ZoType"], QStringLiteral("Fire"), 33);
    choose(maps["ZoLoop"], QStringLiteral("EOL"), 33);
    EXPECT_EQ(uchar(image[64]), 0x96);
    EXPECT_EQ(uchar(image[62]), 0);

    // User codes: two bytes, little-endian digits; all zeros is no code.
    image[3104] = 0x34;
    image[3105] = 0x12;
    EXPECT_EQ(read(maps["UserCode"]), QStringLiteral("1234"));
    EXPECT_EQ(read(maps["UserCode"], 2), QString());
    write(maps["UserCode"], QStringLiteral("0507"), 32);
    EXPECT_EQ(bytes(3104 + 62, 2), QByteArray("\x07\x05", 2));

    // Keyfob descriptor 19 of the feature-18 layout, and back to 8 keyfobs.
    maps.base->MergeParamModule(maps.w211.get());
    EXPECT_EQ(maps["DeKFDesc"]->GetAddress(19), 2160 + 18 * 16);
    write(maps["DeKFDesc"], QStringLiteral("GARAGE"), 19);
    EXPECT_EQ(bytes(2448, 6), QByteArray("GARAGE"));
    maps.base->MergeParamModule(maps.orig.get());
    EXPECT_EQ(maps["DeKFDesc"]->Address(), 1888);
    EXPECT_EQ(maps["DeKFDesc"]->ItemCount(), 8);

    // Signal strength: raw 2 reads "3", raw 7 reads "9"; the low bits belong to other states.
    uchar* devices = maps.base->Block("WDevInfo")->Bytes();
    devices[0] = uchar((2 << 5) | 0x1F);
    devices[77] = uchar(7 << 5);
    EXPECT_EQ(read(maps["StaRDSig"], 1), QStringLiteral("3"));
    EXPECT_EQ(read(maps["StaRDSig"], 78), QStringLiteral("9"));
    EXPECT_EQ(read(maps["StaRDLowBa"], 78), QStringLiteral("Yes"));

    // Supervision hours are two BCD digits; the type-11 layout moves them to byte 76.
    write(maps["SyWIATimeH"], QStringLiteral("12"));
    EXPECT_EQ(uchar(image[73]), 0x12);
    maps.base->MergeParamModule(maps.krv.get());
    image[76] = 0x23;
    EXPECT_EQ(read(maps["SyWIATimeH"]), QStringLiteral("23"));
    maps.base->MergeParamModule(maps.orig.get());
}

TEST(OlderWirelessMap, UsEditionNamesTheMedicalAlarmEmergencyAfterEveryMerge)
{
    const bool was = USEdition;
    USEdition = true;
    {
        WirelessMaps maps;
        const auto names = [&](const char* p) { return maps[p]->LookUpList().Text(); };
        EXPECT_TRUE(names("ZoType").contains(QStringLiteral("Emergency=5")));
        EXPECT_TRUE(names("SyPGM_TO").contains(QStringLiteral("Emergency=8")));
        maps.base->MergeParamModule(maps.orig.get());
        EXPECT_TRUE(names("ZoType").contains(QStringLiteral("Emergency=5")));
        EXPECT_FALSE(names("ZoType").contains(QStringLiteral("Medical")));
        EXPECT_FALSE(names("SyPGM_TO").contains(QStringLiteral("Medical")));
    }
    USEdition = was;
    WirelessMaps plain;
    EXPECT_TRUE(plain["ZoType"]->LookUpList().Text().contains(QStringLiteral("Medical=5")));
}

}  // namespace
