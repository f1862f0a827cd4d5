// The parameter maps of the three earlier families: Quimbo (panel type 1), Vesko (types 4, 7, 8
// and 9) and Dravon (type 3), read and written through their real parameters on images of the
// panels' sizes.

#include "params/Maps.h"

#include "tests/params/MapLayout.h"
#include "tests/params/ParamsFixture.h"

#include <gtest/gtest.h>

using namespace pravel;
using pravel::test::CheckLayout;
using pravel::test::TestData1;
using pravel::test::choose;
using pravel::test::read;
using pravel::test::write;

namespace {

QByteArray bytes(const TDataInfo* block, int at, int count)
{
    return block->Buffer().mid(at, count);
}

// The parameters that lie in a block; the list holders of a map have none.
QList<TParameter*> placed(const TDataModule& map)
{
    QList<TParameter*> out;
    for (TParameter* p : map.Parameters()) {
        if (p->DataInfo())
            out.append(p);
    }
    return out;
}

// --- Quimbo ----------------------------------------------------------------------------------------

constexpr int kQuimboImage = 118;
constexpr int kQuimboNames = 140;

TEST(QuimboMap, LoadsCompleteWithItsCharacterListsAndAddressTables)
{
    TestData1 data1(kQuimboImage, kQuimboNames);
    TParameterData map;
    EXPECT_EQ(ParameterData, &map);
    EXPECT_EQ(map.Parameters().size(), 75);
    EXPECT_EQ(map.Block("StaDTime")->Buffer(), QByteArray(10, '\0'));

    const auto sameChars = [&map](const char* source, std::initializer_list<const char*> targets) {
        const StringList& list = map.Param(QLatin1String(source))->CharConvert();
        ASSERT_FALSE(list.IsEmpty()) << source;
        for (const char* t : targets)
            EXPECT_EQ(map.Param(QLatin1String(t))->CharConvert(), list) << t;
    };
    sameChars("ZoneAl", {"ZoneRes", "LowBat", "LowBatRes", "ECBellCan", "ACLoss", "ACLossRes", "ECPTest", "ECTampAl",
                         "ECTampRe", "BellTrou", "BellTrouRes", "ECPKeyAl", "ECPKeyRe", "KeyTrou", "KeyTrouRes",
                         "ECFKeyAl", "ECFKeyRe", "ECDures", "ECAKeyAl", "ECAKeyRe", "UsCoArm", "UsCoDArm", "ZoneByp",
                         "ZoneUnb"});
    sameChars("UserCode", {"InstCode", "DurCode", "AccCodePravel"});
    sameChars("PrimTelNo", {"BackTelNo", "CallBackT"});

    // The address tables: every re-addressed parameter is the map's own and lies where the
    // default table says; the later firmware's table is one byte higher throughout.
    TParameter* defaults = map.Param("VerDefault");
    TParameter* later = map.Param("Ver120");
    ASSERT_EQ(defaults->LookUpList().Count(), 38);
    ASSERT_EQ(later->LookUpList().Count(), 38);
    for (int i = 0; i < 38; ++i) {
        const QString name = defaults->GetLookUpName(i);
        TParameter* p = map.Param(name);
        ASSERT_TRUE(p) << name.toStdString();
        EXPECT_EQ(p->Address(), defaults->GetLookUpValue(i)) << name.toStdString();
        EXPECT_EQ(later->GetLookUpName(i), name);
        EXPECT_EQ(later->GetLookUpValue(i), defaults->GetLookUpValue(i) + 1) << name.toStdString();
    }
    for (const char* name : {"Keypads", "PolicFun", "EmrgFun", "Protocol", "Dialing"})
        EXPECT_EQ(map.Param(QLatin1String(name))->BoolinMask(), defaults->Range().Values(QLatin1String(name))) << name;
    for (const char* holder : {"VerDefault", "Ver120", "Report"})
        EXPECT_EQ(map.Param(QLatin1String(holder))->DataInfo(), nullptr) << holder;
}

TEST(QuimboMap, WorkedExamplesOfItsParameters)
{
    TestData1 data1(kQuimboImage, kQuimboNames);
    TParameterData map;
    TDataInfo* image = data1.ParData;

    // An event code of one letter: the blank that completes it is code 0.
    write(map.Param("ZoneAl"), "A", 3);
    EXPECT_EQ(bytes(image, 13, 1).toHex(), "a0");
    // A user code of two digits: the blanks of its list are 15.
    write(map.Param("UserCode"), "12", 2);
    EXPECT_EQ(bytes(image, 110, 2).toHex(), "12ff");
    EXPECT_EQ(read(map.Param("UserCode"), 2), "12");
    // The access codes live at 102-103 and 106-117, where the link's code check reads them.
    write(map.Param("AccCodePravel"), "4321");
    write(map.Param("InstCode"), "5678");
    write(map.Param("DurCode"), "9012");
    EXPECT_EQ(bytes(image, 102, 2).toHex(), "4321");
    EXPECT_EQ(bytes(image, 106, 2).toHex(), "5678");
    EXPECT_EQ(bytes(image, 116, 2).toHex(), "9012");

    // Rounds and attempts share byte 0.
    image->Bytes()[0] = 0x07;
    choose(map.Param("RepRound"), "Endless");
    EXPECT_EQ(uchar(image->Bytes()[0]), 0xF7);
    EXPECT_EQ(read(map.Param("RepAtt")), "7");

    write(map.Param("EntrDel"), "30");
    EXPECT_EQ(uchar(image->Bytes()[7]), 0x1E);

    // The bell bit of zone 2, its neighbours kept.
    TParameter* bell = map.Param("Bell");
    image->Bytes()[4] = 0x1F;
    EXPECT_EQ(read(bell, 2), "Yes");
    choose(bell, "No", 2);
    EXPECT_EQ(uchar(image->Bytes()[4]), 0x0F);
    // The zone function reads through the bell's list until the screen gives it its own.
    EXPECT_EQ(map.Param("ZoneFunc")->GetLookUpList(), bell->LookUpList());

    // A telephone number: one code a byte, the pause 11, a blank 0xFF that reads back as nothing.
    TParameter* primary = map.Param("PrimTelNo");
    write(primary, "1,t#");
    EXPECT_EQ(bytes(image, 54, 5).toHex(), "010b0e1cff");
    EXPECT_EQ(read(primary), "1,T#");
    write(map.Param("CallBackT"), "9");
    EXPECT_EQ(bytes(image, 86, 2).toHex(), "09ff");
    EXPECT_EQ(bytes(image, 101, 1).toHex(), "ff") << "the last byte of the callback number";
}

TEST(QuimboMap, NoTwoParametersClaimTheSameBitsUnderEitherFirmwareMasks)
{
    TestData1 data1(kQuimboImage, kQuimboNames);
    TParameterData map;
    const QHash<const TDataInfo*, qint64> sizes = {{data1.ParData, kQuimboImage},
                                                   {data1.Names, kQuimboNames},
                                                   {data1.Status, data1.Status->ByteCount()},
                                                   {map.Block("StaDTime"), 10}};
    for (const char* table : {"VerDefault", "Ver120"}) {
        // Put the table's masks in place as the screen does for a firmware level.
        const StringList& masks = map.Param(QLatin1String(table))->Range();
        for (int i = 0; i < masks.Count(); ++i) {
            const QString line = masks[i];
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            map.Param(line.left(eq))->SetBoolinMask(line.mid(eq + 1));
        }
        CheckLayout(placed(map), sizes, {}, QLatin1String(table));
    }
}

// --- Vesko ------------------------------------------------------------------------------------------

constexpr int kVeskoNames = 140;

TEST(VeskoMap, LoadsCompleteWithItsCharacterLists)
{
    TestData1 data1(189, kVeskoNames);
    TParamVesko map;
    EXPECT_EQ(ParamVesko, &map);
    EXPECT_EQ(map.Parameters().size(), 58);
    EXPECT_TRUE(map.Blocks().isEmpty());
    const StringList& codes = map.Param("ZoneAl")->CharConvert();
    for (const char* name : {"ZoneRes", "UsCoArm", "UsCoDArm", "ECDures", "Trouble", "Restore", "ECBellCan", "ECPTest",
                             "ZoneByp", "ZoneUnb", "ZoneTa", "ZoneTaRes", "EvGSMOn", "EvGSMOff"})
        EXPECT_EQ(map.Param(QLatin1String(name))->CharConvert(), codes) << name;
    for (const char* name : {"InstCode", "DurCode", "AccCodePravel"})
        EXPECT_EQ(map.Param(QLatin1String(name))->CharConvert(), map.Param("UserCode")->CharConvert()) << name;
    for (const char* name : {"BackTelNo", "CallBackT", "SMS_CS", "SMS_FM"})
        EXPECT_EQ(map.Param(QLatin1String(name))->CharConvert(), map.Param("PrimTelNo")->CharConvert()) << name;
    EXPECT_EQ(map.Param("SyTestPeriodType")->DataInfo(), data1.Temp);
    EXPECT_EQ(map.Param("Report")->DataInfo(), nullptr);
    EXPECT_EQ(map.Param("ProtType")->LookUpGet(), map.Param("Bell"));
}

TEST(VeskoMap, WorkedExamplesOfItsParameters)
{
    TestData1 data1(158, kVeskoNames);
    TParamVesko map;
    TDataInfo* image = data1.ParData;
    QString mask;

    // Zone 8's function and type share byte 10.
    EXPECT_EQ(map.Param("ZoneFunc")->GetAddress(8, &mask), 10);
    EXPECT_EQ(mask, "00001111");
    EXPECT_EQ(map.Param("Type")->GetAddress(8, &mask), 10);
    EXPECT_EQ(mask, "00100000");
    image->Bytes()[10] = 0x05;
    choose(map.Param("Type"), "DEOLR", 8);
    EXPECT_EQ(uchar(image->Bytes()[10]), 0x25);

    // Ring detection and stopping a call are the same bit.
    choose(map.Param("RingDetect"), "Enabled");
    EXPECT_EQ(read(map.Param("StopComm")), "Enabled");
    choose(map.Param("StopComm"), "Disabled");
    EXPECT_EQ(read(map.Param("RingDetect")), "Disabled");

    // The test period: two decimal digits in one byte.
    write(map.Param("SyTestPeriod"), "24");
    EXPECT_EQ(uchar(image->Bytes()[157]), 0x24);
    EXPECT_EQ(read(map.Param("SyTestPeriod")), "24");

    // The telephone rows of types 8 and 9: "," is 11, "t" and "T" 14, a blank 0xFF.
    TParameter* tel = map.Param("TelNo");
    write(tel, "5,t*", 2);
    EXPECT_EQ(bytes(image, 93, 5).toHex(), "050b0e1bff");
    EXPECT_EQ(read(tel, 2), "5,T*");
    // A PIMA panel's transmission count and format are the first row's first bytes.
    write(map.Param("PimaTxCount"), "12");
    write(map.Param("PimaFormat"), "305");
    EXPECT_EQ(bytes(image, 77, 4).toHex(), "0c030005");
    EXPECT_EQ(read(map.Param("PimaFormat")), "305");

    // Protocol and GSM choices.
    image->Bytes()[2] = 0x25;
    map.Param("Protocol")->SetLookUpList(StringList{"4/2 10 BPS No Parity=0", "Follow Me=1", "Contact ID=2"});
    EXPECT_EQ(read(map.Param("Protocol")), "Contact ID");
    EXPECT_EQ(read(map.Param("Dialing")), "DTMF");
    image->Bytes()[3] = 0x04;
    EXPECT_EQ(read(map.Param("GSMOpt")), "SMS, Tel. Line, Voice");
}

// Places the parameters the screen re-addresses for types 8 and 9.
void placeForTypesEightAndNine(TParamVesko& map)
{
    for (auto [name, address] : {std::pair{"PrimTelNo", 77}, {"CallBackT", 125}, {"AccCodePravel", 141},
                                 {"AccNum", 143}, {"InstCode", 145}, {"UserCode", 147}, {"DurCode", 155}})
        map.Param(QLatin1String(name))->SetAddress(address);
}

TEST(VeskoMap, NoTwoParametersClaimTheSameBitsOnTheLayoutsOfTypesFourEightAndNine)
{
    TestData1 data1(158, kVeskoNames);
    TParamVesko map;
    // Type 7's own parameters lie at that type's bytes (its layout is the screen's to settle).
    const QSet<QString> typeSeven = {"ZoneFuN", "ZoneTa", "ZoneTaRes", "EvGSMOn", "EvGSMOff", "GSMRep", "GSMOpt",
                                     "SMS_CS", "SMS_FM"};
    const QSet<QString> eightAndNine = {"TelNo", "ProtType", "PimaTxCount", "PimaFormat", "SyTestPeriod",
                                        "RingDetect", "StopComm"};
    QSet<QPair<QString, QString>> sharing = {{"CallBackT", "Prim2TelNo"}, {"RingDetect", "StopComm"}};
    QList<TParameter*> typeFour, typeEight;
    for (TParameter* p : placed(map)) {
        const QString name = p->objectName();
        if (typeSeven.contains(name))
            continue;
        if (!eightAndNine.contains(name))
            typeFour.append(p);
        // The screen shows the three telephone rows in place of the primary and backup numbers,
        // each with its protocol, and ring detection or stopping a call where the protocol was.
        if (name != "BackTelNo" && name != "Prim2TelNo" && name != "Protocol")
            typeEight.append(p);
    }
    const QHash<const TDataInfo*, qint64> typeFourSizes = {
        {data1.ParData, 138}, {data1.Names, kVeskoNames}, {data1.Temp, 100}};
    CheckLayout(typeFour, typeFourSizes, sharing, QStringLiteral("type 4"));

    placeForTypesEightAndNine(map);
    // The first telephone row is the primary number, and a PIMA panel's settings.
    for (const char* first : {"PrimTelNo", "PimaTxCount", "PimaFormat"})
        sharing.insert({QLatin1String(first), QStringLiteral("TelNo")});
    sharing.insert({QStringLiteral("PimaTxCount"), QStringLiteral("PrimTelNo")});
    sharing.insert({QStringLiteral("PimaFormat"), QStringLiteral("PrimTelNo")});
    const QHash<const TDataInfo*, qint64> typeEightSizes = {
        {data1.ParData, 158}, {data1.Names, kVeskoNames}, {data1.Temp, 100}};
    CheckLayout(typeEight, typeEightSizes, sharing, QStringLiteral("types 8, 9"));

    // Panels with the RF-module choice: wider keyswitch definition, the zone type of two bits.
    for (auto [name, mask] : {std::pair{"KeyDef", "00001100"}, {"Keypads", "01100000"}, {"KeyFun", "00010000"},
                              {"Type", "01100000"}})
        map.Param(QLatin1String(name))->SetBoolinMask(QLatin1String(mask));
    CheckLayout(typeEight, typeEightSizes, sharing, QStringLiteral("types 8, 9 with the RF module"));
}

// --- Dravon ------------------------------------------------------------------------------------------

constexpr int kDravonImage = 500;
constexpr int kDravonNames = 700;

TEST(DravonMap, LoadsCompleteWithItsCharacterLists)
{
    TestData1 data1(kDravonImage, kDravonNames);
    TParameterDravon map;
    EXPECT_EQ(ParameterDravon, &map);
    EXPECT_EQ(map.Parameters().size(), 105);
    EXPECT_TRUE(map.Blocks().isEmpty());
    int names = 0, temp = 0, image = 0;
    for (TParameter* p : map.Parameters()) {
        names += p->DataInfo() == data1.Names;
        temp += p->DataInfo() == data1.Temp;
        image += p->DataInfo() == data1.ParData;
    }
    EXPECT_EQ(image, 102);
    EXPECT_EQ(names, 1);
    EXPECT_EQ(temp, 2);
    EXPECT_EQ(map.Param("AccCodePravel")->CharConvert(), map.Param("UserCode")->CharConvert());
    for (const char* name : {"CoCBTel", "CoCBPref", "CoCelPre", "CoCallID"})
        EXPECT_EQ(map.Param(QLatin1String(name))->CharConvert(), map.Param("CoTel")->CharConvert()) << name;
    EXPECT_EQ(map.Param("RoCodeZo")->CharConvert(), map.Param("RoCodeEv")->CharConvert());
    EXPECT_EQ(map.Param("ZoLCD")->LookUpGet(), map.Param("ZoBell"));
    EXPECT_EQ(map.Param("DePolar")->LookUpGet(), nullptr);
    // The zone columns of the grid.
    QStringList chain;
    for (TParameter* p = map.Param("ZoDelay"); p && chain.size() < 6; p = p->NextColParam())
        chain.append(p->objectName());
    EXPECT_EQ(chain, QStringList({"ZoDelay", "ZoSpeed", "ZoLoop", "ZoCntr", "ZoSwing", "ZoBass"}));
}

TEST(DravonMap, WorkedExamplesOfItsParameters)
{
    TestData1 data1(kDravonImage, kDravonNames);
    TParameterDravon map;
    TDataInfo* image = data1.ParData;

    // User 20's passcode is bytes 372 to 374.
    TParameter* code = map.Param("UserCode");
    EXPECT_EQ(code->GetAddress(20), 372);
    write(code, "1234", 20);
    EXPECT_EQ(bytes(image, 372, 3).toHex(), "1234ff");
    EXPECT_EQ(read(code, 20), "1234");
    EXPECT_EQ(bytes(image, 375, 1).toHex(), "00") << "the access code after it is untouched";

    // The relay mode reads its two-digit values; a value without a line reads as nothing.
    TParameter* relay = map.Param("DeRFunc");
    image->Bytes()[477] = char(0xF2);
    EXPECT_EQ(read(relay), "SMS Control");
    image->Bytes()[477] = 0x03;
    EXPECT_EQ(read(relay), "");
    EXPECT_EQ(relay->LookUpIndex(), -1);

    // GSM/CDMA offers "Enabled" first, and its first line writes 1.
    TParameter* gsm = map.Param("DeGsm");
    EXPECT_EQ(gsm->GetLookUpName(0), "Enabled");
    gsm->SetLookUpIndex(0);
    write(gsm, "Enabled");
    EXPECT_EQ(uchar(image->Bytes()[498]), 0x08);
    EXPECT_EQ(read(map.Param("DeHomeA")), "Disabled");
    // The house code is the whole byte 497, the report delay elsewhere.
    image->Bytes()[497] = 0x41;
    map.Param("DeX10")->SetLookUpList(StringList{"A=65", "B=66"});
    EXPECT_EQ(read(map.Param("DeX10")), "A");
    write(map.Param("SyRepD"), "9");
    EXPECT_EQ(uchar(image->Bytes()[497]), 0x41);

    // The protocol list names 14 "Cellular"; the zone-oriented codes after zone 24 start at 235.
    TParameter* protocol = map.Param("CoProtE");
    EXPECT_EQ(protocol->GetLookUpName(protocol->FindLookUpValue(14)), "Cellular");
    TParameter* events = map.Param("RoCodeEv");
    events->SetAddress(210);
    write(events, "3A", 26);
    EXPECT_EQ(bytes(image, 235, 1).toHex(), "3a");
    events->SetAddress(202);
    EXPECT_EQ(events->GetAddress(25), 226);
}

TEST(DravonMap, NoTwoParametersClaimTheSameBits)
{
    TestData1 data1(kDravonImage, kDravonNames);
    TParameterDravon map;
    QSet<QPair<QString, QString>> sharing;
    for (const char* radio : {"TWTime", "SysId", "IBTimInt", "IBRanInt", "NumBurst", "NumRound"})
        sharing.insert({QLatin1String(radio), QStringLiteral("CoTel")});
    for (const char* bit : {"CoDataF", "CoDataR", "CoAckF"})
        sharing.insert({QLatin1String(bit), QStringLiteral("CoPuData")});
    // The records of zones 25 to 32 hold the users' systems and levels on this 24-zone panel.
    QHash<QString, int> shown;
    for (TParameter* p : map.Parameters()) {
        if (p->objectName().startsWith(QLatin1String("Zo")))
            shown.insert(p->objectName(), 24);
    }
    const QHash<const TDataInfo*, qint64> sizes = {
        {data1.ParData, kDravonImage}, {data1.Names, kDravonNames}, {data1.Temp, 100}};
    CheckLayout(placed(map), sizes, sharing, QStringLiteral("zone codes at 202"), shown);
    // Rows 26 to 52 of the zone-oriented codes.
    map.Param("RoCodeEv")->SetAddress(210);
    CheckLayout(placed(map), sizes, sharing, QStringLiteral("zone codes at 210"), shown);
}

}  // namespace
