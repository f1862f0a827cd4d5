// The adaptation of the newest wireless screen (panel types 10 and 15) to the firmware of the open
// file, over the test data module and the newest map with its overlays.

#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Temp.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10Fixture.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

// Versions by the features they have.
const QString kT10Base = "S1.00.00";   // none of the later features
const QString kT10CP01 = "S1.04.00";   // 34
const QString kT10Gprs = "S3.00.00";   // 35
const QString kT10F54 = "S3.02.01";    // 35, 41, 43, 49, 54
const QString kT10F59 = "S3.03.01";    // 35, 54, 58, 59
const QString kZyb = "S5.00.00";       // 63 with 40, 41, 54, 56
const QString kZyb66 = "S5.01.01";     // 64, 65, 66
// In the cases below the entry "Crash And Smash=14" first appears with this version and is still
// expected for S5.03.00.
const QString kZyb72 = "S5.02.00";     // 67, 68, 69, 70, 72
const QString kZyb80 = "S5.03.00";     // 76, 78, 79, 80
const QString kZyb85 = "S5.04.02";     // 84, 85
const QString kT15Old = "S4.01.00";    // type 15 without 77
const QString kT15New = "S4.10.00";    // type 15 with 77 (64, 73, 74, 75)

// A test usually calls Prepare for a blank file, changes bytes if it needs to, and then calls
// Load. The screen and the map live on between loads, so a second Load in one test also checks
// that nothing of the earlier firmware stays behind.
class WLess10Adapt : public WLess10ScreenTest {
protected:
    WLess10Adapt()
    {
        // RestrictedMode is a process-wide value: it is saved here and put back in the destructor,
        // so tests that run later see what they had.
        savedRestricted_ = RestrictedMode;
        RestrictedMode = false;
        Prepare(10);
    }
    ~WLess10Adapt() override
    {
        // The screen goes first, so that it is still destroyed under the mode it was used with.
        screen.reset();
        RestrictedMode = savedRestricted_;
    }

    // A blank file of the type with languages English only.
    void Prepare(int panelType)
    {
        type = panelType;
        data1.ParData->SetBuffer(QByteArray(kImageSize, '\0'));
        QByteArray names(kNamesSize, '\0');
        // Bytes 5 to 8 of Names hold four language codes. A 0 followed by three 0xFF leaves the
        // list with "English=0" alone, which the firmware table relies on.
        names[5] = 0;
        names[6] = char(0xFF);
        names[7] = char(0xFF);
        names[8] = char(0xFF);
        data1.Names->SetBuffer(names);
        // Cleared so that a later Modified() tells about the load or the edit under test and not
        // about this set-up.
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
        if (screen)
            screen->SetPanelType(panelType);
    }

    // Runs the steps of opening a file in their order: type, adaptation, editors, dependent
    // fields. The image is left as it is, so bytes set before the call are what the adaptation
    // reads. Addresses can move here, so a test that needs the layout of a version looks up its
    // addresses after a first Load.
    void Load(int panelType, const QString& version)
    {
        type = panelType;
        TpanWLess_10& s = Screen();
        s.SetPanelType(panelType);
        s.AdaptToVersion(version);
        s.LoadEditors();
        s.RefreshDependentFields();
    }

    bool TabShown(const char* name)
    {
        // A page that is not among the tabs has index -1, for which Qt answers false, so a wrong
        // name looks like a hidden page.
        QTabWidget* panes = Screen().Panes();
        return panes->isTabVisible(panes->indexOf(Screen().Get<QWidget>(QLatin1String(name))));
    }
    QStringList Lines(const char* param) { return Param(param)->LookUpList().Lines(); }

    // What a load leaves in the map and the process-wide values, as text.
    QStringList MapState()
    {
        // Two loads are compared through this text. State that outlives a load has to appear in
        // it, or a leftover from another firmware would go unnoticed.
        QStringList out = MapDefinitions(map);
        const wle10::BitAddresses& a = wle10::Addresses();
        out << QStringLiteral("addresses %1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(a.callCont)
                   .arg(a.kfType)
                   .arg(a.skType)
                   .arg(a.evGrpRep)
                   .arg(a.kpdSv)
                   .arg(a.modSv)
                   .arg(a.callAtt)
                   .arg(a.spkVol)
                   .arg(a.evGrp9Rep);
        // These values are kept outside the parameter definitions, in the screen and in its static
        // column shift, so MapDefinitions would not show a stale one.
        out << QStringLiteral("shift %1 level %2 ext %3 sdc %4 nm %5 bytes %6")
                   .arg(TpanWLess_10::ZoneColShift)
                   .arg(Screen().VerLevel())
                   .arg(Screen().HasExtSv())
                   .arg(Screen().SdcMin())
                   .arg(Screen().NmMin())
                   .arg(QString::fromLatin1(Screen().Bytes998Copy().toHex()));
        return out;
    }

private:
    bool savedRestricted_ = true;
};

// The expected look-up lists, one "text=stored value" per line in display order. The table below
// builds the longer lists by appending to these, and drops the first siren line for type 15.
const QStringList kZoTypeBase = {"Not Used=0", "Normal=1",   "Entry/Exit=2", "Follower=3",       "Panic Zone=4",
                                 "Medical=5",  "Fire=6",     "24 Hours=7",   "24HR-X=8",         "Gas=9",
                                 "Flood=10",   "Environmental=11", "No Motion=12"};
const QStringList kPgmBase = {"PGM Not Used=0", "Full Arm=1",   "Perimeter Arm=2",  "Part Arm=3",
                              "Arm Status=4",   "Power Trouble=5", "Telephone Line Trouble=6",
                              "System Trouble=7", "Medical=8",  "Burglary=9",       "Fire Alarm=10",
                              "Zone Status=11", "Entry / Exit=12", "Siren=13",      "Wireless Siren=14"};
const QStringList kSwingBase = {"No Swinger=0", "1 Per Arm Period=1", "1 Per Hour=2", "1 Per Day=3", "1 Per Week=4"};
const QStringList kProtBase = {"SMS SIA=0", "SIA=1", "SMS Follow Me=2", "Contact ID=3", "TWA Follow Me=4"};
const QStringList kProtIp = kProtBase + QStringList{"IP Protocol=5", "Voice Report=6"};
const QStringList kStdBase = {"Regular Mode=0", "EN-50131=1", "Scafor=2"};
const QStringList kSirenBase = {"1-way Siren=0", "2-way Siren=1", "No Siren=2", "2-way Siren/KPD=3"};

// --- the firmware table ---------------------------------------------------------------------------

TEST_F(WLess10Adapt, AdaptsFlagsListsAndAddressesToTypeAndFirmware)
{
    struct Case {
        const char* name;
        int type;
        QString version;
        bool gprs35, t15, t15New, zyb;
        QStringList zoType, pgmTo, swing, coProt, coInterf, stdType, siType;
        // A diArSta of -1 means that the address is not checked for that version.
        int callCont, kpdSv, faBatType, diArSta, teSimCreTe, autoReg, cidSpace, zoneCount;
        bool internet, zo2w, haTab;
    };
    // Value 2 changes its meaning with the firmware: the same stored byte reads as TU Interface on
    // the base line and as GPRS on the later ones.
    const QStringList ifBase = {"GSM=0", "PSTN=1", "TU Interface=2", "LAN=3"};
    const QStringList ifGprs = {"GSM=0", "PSTN=1", "GPRS=2", "LAN=3"};
    const QStringList pgmTele = kPgmBase + QStringList{"Telecontrol=15"};
    const QStringList zoKey = kZoTypeBase + QStringList{"Keyswitch=13"};
    // Values 2 and 3 are counts per arm period here, while the base list uses them for one per
    // hour and one per day.
    const QStringList swingZyb = {"No Swinger=0", "1 Per Arm Period=1", "2 Per Arm Period=2", "3 Per Arm Period=3"};
    // Read before the first Load, so it is the address the map has of itself, and the base version
    // is expected to keep it.
    const int diBase = Param("SyDiArSta")->Address();
    // The call address moves to 780 for the Zyb rows too, although their gprs35 flag is false, so
    // the two must not be derived from each other. The supervision byte is 4075 in each of these
    // rows; the firmware that lowers it has its own test.
    const QList<Case> cases = {
        {"type 10 base", 10, kT10Base, false, false, false, false, kZoTypeBase, kPgmBase, kSwingBase, kProtBase,
         ifBase, kStdBase, kSirenBase, 246, 4075, 4064, diBase, 3360, 676, 780, 33, false, false, true},
        {"type 10 GPRS", 10, kT10Gprs, true, false, false, false, kZoTypeBase, kPgmBase, kSwingBase, kProtIp, ifGprs,
         kStdBase, kSirenBase, 780, 4075, 4063, -1, 3360, 676, 780, 33, true, false, true},
        {"type 10 feature 54", 10, kT10F54, true, false, false, false, kZoTypeBase,
         pgmTele + QStringList{"WL Vintora Siren=16"}, kSwingBase, kProtIp, ifGprs, kStdBase, kSirenBase, 780, 4075,
         4063, 678, 3360, 676, 780, 33, true, false, true},
        {"Zyb", 10, kZyb, false, false, false, true, zoKey, pgmTele, kSwingBase, kProtIp + QStringList{"SMS Contact ID=7"},
         ifGprs, kStdBase, kSirenBase, 780, 4075, 4063, -1, 3360, 676, 780, 34, true, true, false},
        {"Zyb 66", 10, kZyb66, false, false, false, true, zoKey, pgmTele, swingZyb,
         kProtIp + QStringList{"SMS Contact ID=7"}, ifGprs, kStdBase, kSirenBase, 780, 4075, 4063, -1, 3360, 676, 780,
         34, true, true, false},
        {"Zyb 72", 10, kZyb72, false, false, false, true, zoKey + QStringList{"Crash And Smash=14"}, pgmTele, swingZyb,
         kProtIp + QStringList{"SMS Contact ID=7"}, ifGprs, kStdBase, kSirenBase, 780, 4075, 4063, -1, 3360, 676, 780,
         34, true, true, false},
        {"Zyb 80", 10, kZyb80, false, false, false, true, zoKey + QStringList{"Crash And Smash=14"}, pgmTele, swingZyb,
         kProtIp + QStringList{"SMS Contact ID=7"}, ifGprs, kStdBase, kSirenBase, 780, 4075, 4063, -1, 3360, 685, 780,
         34, true, true, false},
        {"type 15", 15, kT15Old, true, true, false, false, kZoTypeBase, pgmTele + QStringList{"Siren Module=16"},
         kSwingBase, kProtIp + QStringList{"SMS Contact ID=7"}, ifGprs, {"Regular Mode=0", "EN-50131=1"},
         kSirenBase.mid(1), 780, 4075, 4063, 678, 3360, 676, 685, 33, true, false, false},
        {"type 15 with 77", 15, kT15New, true, true, true, false, kZoTypeBase,
         pgmTele + QStringList{"Siren Module=16"}, kSwingBase, kProtIp + QStringList{"SMS Contact ID=7"},
         ifGprs + QStringList{"WiFi=4"}, {"Regular Mode=0", "EN-50131=1"}, kSirenBase.mid(1), 780, 4075, 4063, 678,
         3427, 676, 685, 33, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a blank file, but the screen stays the same, so the rows also run
        // as a chain of firmware changes.
        Prepare(c.type);
        Load(c.type, c.version);
        TpanWLess_10& s = Screen();
        EXPECT_EQ(s.IsGprs35(), c.gprs35);
        EXPECT_EQ(s.IsT15(), c.t15);
        EXPECT_EQ(s.IsT15New(), c.t15New);
        // The old and the new type 15 exclude each other, so the table needs no separate column
        // for the old one.
        EXPECT_EQ(s.IsT15Old(), c.t15 && !c.t15New);
        EXPECT_EQ(s.IsT10Zyb(), c.zyb);
        // Each panel type has its own function that turns a version into a level, so the type
        // decides which one applies.
        EXPECT_EQ(s.VerLevel(), c.t15 ? VersionLevel15(c.version) : VersionLevel10(c.version));
        EXPECT_EQ(Lines("ZoType"), c.zoType);
        EXPECT_EQ(Lines("SyPGM_TO"), c.pgmTo);
        EXPECT_EQ(Lines("SySwing"), c.swing);
        // The refresh fits the protocol list to the line the grid stands on; the whole list is
        // the version's.
        s.FillProtocolList();
        EXPECT_EQ(Lines("CoProt"), c.coProt);
        EXPECT_EQ(Param("CoProt")->LookUpGet(), nullptr);
        // The refresh fits the interface list to the editor it serves; the whole list is the
        // version's.
        s.FillInterfaceList(Param("CoInterf"));
        EXPECT_EQ(Lines("CoInterf"), c.coInterf);
        EXPECT_EQ(Lines("SyStdTypeVal"), c.stdType);
        EXPECT_EQ(Lines("SySiType"), c.siType);
        EXPECT_EQ(Lines("SyLang"), QStringList{"English=0"});
        EXPECT_EQ(wle10::Addresses().callCont, c.callCont);
        // The keyfob, smart-key and event-group bytes move together with call continue, so one
        // address in the table stands for the four: 780 goes with 706, 704 and 788, and 246 with
        // 184, 182 and 252.
        EXPECT_EQ(wle10::Addresses().kfType, c.callCont == 780 ? 706 : 184);
        EXPECT_EQ(wle10::Addresses().skType, c.callCont == 780 ? 704 : 182);
        EXPECT_EQ(wle10::Addresses().evGrpRep, c.callCont == 780 ? 788 : 252);
        EXPECT_EQ(wle10::Addresses().kpdSv, c.kpdSv);
        EXPECT_EQ(wle10::Addresses().modSv, c.kpdSv + 1);
        // Three neighbouring bytes that shift as a block: 4064, 4065 and 4066 on the base line,
        // 4063 to 4065 on most later ones.
        EXPECT_EQ(Param("FaBatType")->Address(), c.faBatType);
        EXPECT_EQ(Param("FaClrLog")->Address(), c.faBatType + 1);
        EXPECT_EQ(Param("PrRTON")->Address(), c.faBatType + 2);
        if (c.diArSta >= 0) {
            EXPECT_EQ(Param("SyDiArSta")->Address(), c.diArSta);
        }
        EXPECT_EQ(Param("TeSimCreTe")->Address(), c.teSimCreTe);
        // The three SIM texts keep a distance of 16 bytes. With 3360 in the middle the others are
        // at 3376 and 3344; with 3427 they are at 3443 and 3411.
        EXPECT_EQ(Param("TeSimProvTe")->Address(), c.teSimCreTe + 16);
        EXPECT_EQ(Param("TeSimCreMsg")->Address(), c.teSimCreTe - 16);
        EXPECT_EQ(Param("SyAutoReg")->Address(), c.autoReg);
        EXPECT_EQ(Param("SyCIDSpace")->Address(), c.cidSpace);
        EXPECT_EQ(Param("ZoLCD")->ItemCount(), c.zoneCount);
        // The Zyb line stores the speed the other way round: 0 means fast elsewhere and slow
        // there. Reading a file with the wrong list would swap the two.
        EXPECT_EQ(Lines("ZoSpeed"), c.zyb ? QStringList({"Slow=0", "Fast=1"}) : QStringList({"Slow=1", "Fast=0"}));
        EXPECT_EQ(TabShown("Internet"), c.internet);
        EXPECT_EQ(TabShown("OtherPho"), c.internet);
        EXPECT_EQ(TabShown("Zo2W"), c.zo2w);
        EXPECT_EQ(TabShown("HA_TS"), c.haTab);
        EXPECT_TRUE(TabShown("Produc"));
        // A zero byte means that partitions are on, yet no version in this table shows the
        // partition column, so the zone columns must not be shifted.
        EXPECT_EQ(TpanWLess_10::ZoneColShift, 0);
    }
}

// The names and values that follow single features.
TEST_F(WLess10Adapt, FeaturesRenameAndRelimitParameters)
{
    // The base line comes first to fix the names and limits that the later loads change.
    Load(10, kT10Base);
    EXPECT_EQ(Param("DeHASMS")->ParamName(), "SMS Control");
    EXPECT_EQ(Param("EvAccG5")->ParamName(), "Power");
    EXPECT_EQ(Param("ZoSwing")->ParamName(), "Swinger");
    EXPECT_EQ(Param("DeKFB1")->MaxValue(), 16);
    EXPECT_EQ(Param("ZoAlDe")->MinValue(), 1);
    EXPECT_EQ(Param("DeSmKey")->ItemCount(), 16);
    EXPECT_EQ(Lines("CoAccType"), QStringList({"Primary=0", "Backup=1"}));
    // On this line the copy is ten zero bytes.
    EXPECT_EQ(Screen().Bytes998Copy(), QByteArray(10, '\0'));

    Load(10, kT10F54);
    EXPECT_EQ(Param("DeHASMS")->ParamName(), "Tel. Control");
    EXPECT_EQ(Param("DeKFB2")->MaxValue(), 100);
    EXPECT_EQ(Lines("SyDiArSta"), QStringList({"Enabled=0", "Disabled=1", "30 Seconds=2"}));
    // Mask characters run from bit 7 on the left to bit 0 on the right, so this field takes bits
    // 6, 5 and 4.
    EXPECT_EQ(Param("SyDiArSta")->BoolinMask(), "01110000");

    // The changed-device map is the image's on the line that keeps one there.
    QByteArray image(kImageSize, '\0');
    // Bytes 998 to 1007 become A0 to A9, ten different values, so a copy that is shifted or cut
    // short is noticed. They must be in the image before Load, which takes the copy.
    for (int i = 0; i < 10; ++i)
        image[998 + i] = char(0xA0 + i);
    data1.ParData->SetBuffer(image);
    Load(10, kZyb72);
    EXPECT_EQ(Screen().Bytes998Copy(), image.mid(998, 10));
    EXPECT_EQ(Param("DeSmKey")->ItemCount(), 12);
    EXPECT_EQ(Param("RNSkey")->ItemCount(), 12);
    EXPECT_EQ(Param("ZoSwing")->ParamName(), "Swinger/Loop Type");
    EXPECT_EQ(Param("ZoAlDe")->MinValue(), 0);
    EXPECT_EQ(Param("SySwing")->BoolinMask(), "00000011");
    EXPECT_EQ(Lines("FaFreq").mid(Lines("FaFreq").size() - 2), QStringList({"868 MHz(g)=2", "868 MHz RUSSIA=3"}));
    // The Zyb line takes its guard codes from a parameter of its own, and SyGaCode must then show
    // exactly those lines.
    EXPECT_EQ(Lines("SyGaCode"), Screen().Get<TParameter>(QStringLiteral("SyGaCodeZyb"))->LookUpList().Lines());
    EXPECT_EQ(Param("SyGaCode")->LookUpGet(), nullptr);
    EXPECT_EQ(Param("DeKPad")->NextColParam(), Param("WLKpdRep"));

    Load(10, kZyb80);
    EXPECT_EQ(Param("EvAccG5")->ParamName(), "AC power");
    // A single bit, bit 0 of the byte. SyAutoReg is at 685 for this version and at 676 for the
    // earlier ones in the table.
    EXPECT_EQ(Param("SyAutoReg")->BoolinMask(), "00000001");

    Load(10, kZyb85);
    EXPECT_EQ(Lines("SyStdTypeVal"), kStdBase + QStringList{"NON GRADED=3"});
    EXPECT_EQ(Param("ZoAlDe")->NextColParam(), Param("ZoMwSens"));
    // Going back to the earlier version has to link the column after ZoAlDe again, otherwise the
    // newer sensor column would stay in the chain.
    Load(10, kZyb80);
    EXPECT_EQ(Param("ZoAlDe")->NextColParam(), Param("ZoCamNu"));

    Load(15, kT15New);
    EXPECT_EQ(Param("InProHost")->Address(), 897);
    EXPECT_EQ(Param("InPrIPAddr")->ParamName(), "DNS IP");
    EXPECT_EQ(Param("SyWIATimeH")->MinValue(), 2);
    EXPECT_EQ(Param("SyAlMemRes")->Address(), 685);
    // A type 10 file after a type 15 one must get the old name back, because both use the same
    // parameter object.
    Load(10, kT10Base);
    EXPECT_EQ(Param("InPrIPAddr")->ParamName(), "Proxy IP Address");
}

// --- edge cases ----------------------------------------------------------------------------------

TEST_F(WLess10Adapt, LanguageListFromTheNamesCodes)
{
    struct Case {
        QByteArray codes;
        QStringList lines;
    };
    // The number in a line is the position of the code, not the code itself: 03 in the third place
    // gives "Spanish=2". FE gives English once, at the first place it stands, so four of them make
    // one line. FF adds no line, and if nothing else is there the list falls back to "English=0".
    const QList<Case> cases = {
        {QByteArray::fromHex("FEFE03FE"), {"English=0", "Spanish=2"}},
        {QByteArray::fromHex("FFFFFFFF"), {"English=0"}},
        {QByteArray::fromHex("FEFEFEFE"), {"English=0"}},
        {QByteArray::fromHex("10FF04FF"), {"Russian=0", "Hebrew=2"}},
        // A code past the language table names no language.
        {QByteArray::fromHex("60FE01FF"), {"English=1", "Dutch=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.toHex().toStdString());
        QByteArray names = data1.Names->Buffer();
        // Replaces just the four code bytes at 5 to 8; the rest of Names stays as Prepare left it.
        names.replace(5, 4, c.codes);
        data1.Names->SetBuffer(names);
        Load(10, kT10Base);
        EXPECT_EQ(Lines("SyLang"), c.lines);
    }
}

TEST_F(WLess10Adapt, PartitionsChainThePartitionColumn)
{
    // SyPartEn reads 0 on a blank image: partitions on.
    Load(10, kT10F59);
    // One column comes in for three that go out, hence 1 - 3 = -2.
    EXPECT_EQ(TpanWLess_10::ZoneColShift, -2);
    EXPECT_EQ(Param("ZoType")->NextColParam(), Param("ZoPart"));
    EXPECT_EQ(Param("UserCode")->NextColParam(), Param("UserPart"));
    EXPECT_EQ(Param("DeKFB2")->NextColParam(), Param("DeKFPart"));
    EXPECT_EQ(Param("DeSKType")->NextColParam(), Param("DeSKPart"));
    // The stored values 2 and 3 stay the same; their texts change from the two partial arming
    // modes to the two partitions.
    EXPECT_EQ(Lines("SyPGM_TO").mid(2, 2), QStringList({"Partition 1 Arm=2", "Partition 2 Arm=3"}));

    // Disabled: the arming columns come back and nothing stays shifted.
    const int at = Param("SyPartEn")->Address();
    // Setting the whole byte turns the switch off without looking up which bit of it is used. The
    // address is taken after the first Load because the layout of this version decides it.
    SetByte(at, 0xFF);
    // The column chain is built during a load, so the changed byte has no effect until the file is
    // loaded again.
    Load(10, kT10F59);
    EXPECT_EQ(TpanWLess_10::ZoneColShift, 0);
    EXPECT_EQ(Param("ZoType")->NextColParam(), Param("ZoArmPe"));
    // A null next parameter ends the chain. A pointer left from the load with partitions would
    // still bring the partition column in.
    EXPECT_EQ(Param("UserCode")->NextColParam(), nullptr);
    EXPECT_EQ(Param("DeKFB2")->NextColParam(), nullptr);
    EXPECT_EQ(Param("DeSKType")->NextColParam(), nullptr);
    EXPECT_EQ(Lines("SyPGM_TO").mid(2, 2), QStringList({"Perimeter Arm=2", "Part Arm=3"}));

    // Without the expander outputs and type 15 the partition column is not chained.
    Load(10, kT10Base);
    EXPECT_EQ(TpanWLess_10::ZoneColShift, 0);
    EXPECT_EQ(Param("ZoType")->NextColParam(), Param("ZoArmPe"));
}

TEST_F(WLess10Adapt, CP01LimitsFollowTheFactorySwitch)
{
    // FaANSI reads 0 on a blank image: CP01 enabled.
    Load(10, kT10CP01);
    // The CP01 rules narrow the range from 0-63 to 15-45 and raise the lower limits of the entry
    // and exit times.
    EXPECT_EQ(Param("SySDelay")->MinValue(), 15);
    EXPECT_EQ(Param("SySDelay")->MaxValue(), 45);
    EXPECT_EQ(Param("GeEnTime")->MinValue(), 30);
    EXPECT_EQ(Param("GeExTime")->MinValue(), 45);
    EXPECT_EQ(Lines("SySwing"), QStringList({"No Swinger=0", "1 Per Arm Period=1", "2 Per Arm Period=2"}));
    // The one line left keeps its value 2, so a selection still stores the same number as it would
    // from a longer list.
    EXPECT_EQ(Lines("SyBpEnID"), QStringList({"Continuous Tones=2"}));
    EXPECT_EQ(Lines("SyCancelAlarm"), QStringList({"Enabled=0"}));
    EXPECT_EQ(Lines("SyPGM_TO").last(), "Tone Follower=15");
    EXPECT_EQ(Param("FaBatType")->Address(), 4062);
    // This firmware lowers both supervision bytes by one, so keypads are at 4074 and modules at
    // 4075.
    EXPECT_EQ(wle10::Addresses().kpdSv, 4074);
    EXPECT_EQ(wle10::Addresses().modSv, 4075);

    const TParameter* ansi = Param("FaANSI");
    QString mask = ansi->BoolinMask();
    // Builds a byte with just the switch bit set. A 1 at index 1 of the mask, for example, means
    // bit 6, thus 0x40. The mask must contain a 1, since indexOf gives -1 otherwise.
    SetByte(ansi->Address(), 1 << (7 - int(mask.indexOf(QLatin1Char('1')))));
    Load(10, kT10CP01);
    // An assertion that stops the test: if the switch did not read as disabled, the limits below
    // would be checked for the wrong case.
    ASSERT_EQ(Read("FaANSI"), "Disabled");
    EXPECT_EQ(Param("SySDelay")->MinValue(), 0);
    EXPECT_EQ(Param("SySDelay")->MaxValue(), 63);
    EXPECT_EQ(Param("GeEnTime")->MinValue(), 0);
    EXPECT_EQ(Lines("SySwing"), kSwingBase);
    EXPECT_EQ(Lines("SyCancelAlarm"), QStringList({"Enabled=0", "Disabled=1"}));
}

TEST_F(WLess10Adapt, AccessLevelFourKeepsTheGprsPagesHidden)
{
    // The level is set before the load on purpose. This GPRS version shows all four pages in the
    // firmware table, so the test proves that the adaptation does not bring them back.
    Screen().HideByAccessLevel(4);
    Load(10, kT10Gprs);
    EXPECT_FALSE(TabShown("Internet"));
    EXPECT_FALSE(TabShown("OtherPho"));
    EXPECT_FALSE(TabShown("Produc"));
    EXPECT_FALSE(TabShown("HA_TS"));
    EXPECT_TRUE(TabShown("General"));
}

// --- the map is shared: the result never depends on the file shown before --------------------------

TEST_F(WLess10Adapt, AdaptingABAGivesWhatAAloneGives)
{
    // Eleven versions give 110 ordered pairs, and each pair loads two files. A version added here
    // makes the test longer by twice the current length of the list or more.
    const QList<std::pair<int, QString>> versions = {
        {10, kT10Base}, {10, kT10Gprs}, {10, kT10F54}, {10, kT10F59}, {10, kT10CP01}, {10, kZyb},
        {10, kZyb66},   {10, kZyb72},   {10, kZyb85},  {15, kT15Old},  {15, kT15New}};
    for (const auto& [typeA, a] : versions) {
        Prepare(typeA);
        Load(typeA, a);
        // The states are kept as text because the objects behind them change as soon as B is
        // loaded.
        const QStringList mapOnce = MapState();
        const QStringList shownOnce = ScreenState(Screen());
        for (const auto& [typeB, b] : versions) {
            if (b == a)
                continue;
            SCOPED_TRACE((a + " then " + b).toStdString());
            // Both files are blank again, so a difference can only come from the map, the
            // process-wide values or the screen, not from the data.
            Prepare(typeB);
            Load(typeB, b);
            Prepare(typeA);
            Load(typeA, a);
            ExpectSameState(MapState(), mapOnce);
            ExpectSameState(ScreenState(Screen()), shownOnce);
        }
    }
}

TEST_F(WLess10Adapt, AReusedScreenEqualsAFreshOne)
{
    Load(10, kZyb85);
    Load(15, kT15New);
    Load(10, kT10Gprs);
    const QStringList mapReused = MapState();
    const QStringList shownReused = ScreenState(Screen());
    // The reused state is captured before this point, because the screen is gone afterwards. The
    // map stays as it is, so what is compared is a new screen over a used map.
    screen.reset();
    Load(10, kT10Gprs);
    ExpectSameState(MapState(), mapReused);
    ExpectSameState(ScreenState(Screen()), shownReused);
}

// A firmware of no known line opens as the base layout and says so, once for each version.
TEST_F(WLess10Adapt, AnUnknownFirmwareOpensAsTheBaseLayoutAndIsToldOnce)
{
    Load(10, kT10Base);
    const QStringList base = MapState();
    // The answer is queued beforehand, since the message comes up while Load is running.
    prompter.AnswerMessage(1);
    Load(10, "S6.02.00");
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.MessageTexts().value(0).startsWith("The firmware version 'S6.02.00' is not known"));
    // The comparison includes the version level, so the unknown firmware must also get the level
    // of the base line.
    ExpectSameState(MapState(), base);
    // The message list keeps growing over the test, so a count of 1 at the end covers both this
    // repeat and the known version after it.
    Load(10, "S6.02.00");
    Load(10, kT10Base);
    EXPECT_EQ(prompter.Messages().size(), 1) << "a reload of the same file says nothing new";
}

TEST_F(WLess10Adapt, LoadingWritesNothingAndAnEditChangesOnlyItsOwnBytes)
{
    // One version from each of the three lines, since they place the same parameters at different
    // addresses.
    for (const auto& [t, v] : {std::pair{10, kT10Base}, std::pair{10, kZyb85}, std::pair{15, kT15New}}) {
        SCOPED_TRACE(v.toStdString());
        // On a blank image a stray write of 0 would change nothing and stay hidden; random bytes
        // make it visible.
        data1.ParData->SetBuffer(RandomImage(kImageSize, 7));
        data1.ParData->SetModified(false);
        // The init-captures copy t and v because C++17 does not let a lambda capture structured
        // bindings by default capture.
        ExpectLoadWritesNothing([&, t = t, v = v] { Load(t, v); });

        ShowActive(Screen());
        Screen().Panes()->setCurrentWidget(Screen().widget("PGMnTimers"));
        TParEdit* delay = Screen().edit("SySDelay");
        ASSERT_NE(delay, nullptr);
        // Looked up after the load, as the layout just applied decides where the parameter lies. A
        // fixed address would fit just some of the versions.
        const int address = delay->Parameter()->GetAddress(1);
        // A snapshot for the byte-by-byte comparison below, taken after the load so that it holds
        // exactly what the edit starts from.
        const QByteArray before = data1.ParData->Buffer();
        // Inside the limits of every firmware line (0 to 63, or 15 to 45 with the CP01 rules).
        EXPECT_FALSE(Enter(delay, QStringLiteral("20")));
        EXPECT_EQ(Read("SySDelay"), QStringLiteral("20"));
        EXPECT_TRUE(data1.ParData->Modified());
        const QByteArray after = data1.ParData->Buffer();
        // The edited byte is left out because Read has checked its value. The assertion stops at
        // the first other byte that differs, so a misplaced write does not give thousands of
        // failures.
        for (int i = 0; i < kImageSize; ++i) {
            if (i != address) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
    }
}

// --- the grids and controls of the form ---------------------------------------------------------

// Column and row counts and the controls that tell the firmware lines apart.
TEST_F(WLess10Adapt, GridsAndControlsFollowTheFirmware)
{
    struct Case {
        const char* name;
        int type;
        QString version;
        int users, deKFob, deSKey, zonesWL, moduRows, kpadRows;
        QStringList shown, hidden;
    };
    // In each row that names both battery controls, SyBaType and FaBatType, one is shown and the
    // other is hidden. Partitions add one column to the user, keyfob and smart-key grids: 3, 5 and
    // 3 become 4, 6 and 4. The lists name telling controls and are not complete.
    const QList<Case> cases = {
        {"type 10 base", 10, kT10Base, 3, 5, 3, 6, 5, 9, {"FaBatType", "FaSN", "SKGrpBox", "ModuSV", "gbSpeedDial"},
         {"SyBaType", "CoReSWUp", "SyCancelAlarm", "ZE_PGM", "GeNMTiOut_HH", "CSGPRSGrd", "SDC_TOutColLbl"}},
        {"type 10 CP01", 10, kT10CP01, 3, 5, 3, 6, 6, 9, {"SyCancelAlarm", "SyBaType", "FaANSI"}, {"FaBatType"}},
        {"type 10 GPRS", 10, kT10Gprs, 3, 5, 3, 6, 7, 9, {"CoReSWUp", "CSGPRSGrd", "FaBatType"}, {"CSGrd", "SyBaType"}},
        {"type 10 feature 54", 10, kT10F54, 3, 5, 3, 6, 9, 9, {"ZE_PGM", "SyBaType", "GroupBoxLAN"}, {"FaBatType"}},
        {"type 10 partitions", 10, kT10F59, 4, 6, 4, 6, 9, 9, {"SyPartEn", "SyP1_Desc"}, {}},
        {"Zyb", 10, kZyb, 3, 5, 3, 6, 8, 5, {"SyBaType", "GeNMTiOut_HH", "FaRfFr", "SyStdTypeVal"},
         {"FaSN", "FaBatType", "gbSpeedDial", "GeNMTiOut"}},
        {"Zyb 85", 10, kZyb85, 3, 5, 3, 9, 8, 5, {"WLExpDeGrp", "DeWSirGrp", "SyCCC", "EvGrpsPan2"}, {"WLSyren"}},
        {"type 15", 15, kT15Old, 3, 4, 3, 6, 7, 9, {"KFobRN"},
         {"BS8243Gbx", "ModuSV", "SKGrpBox", "SKeyRN", "ProdGrd", "SDC_TOutColLbl"}},
        {"type 15 with 77", 15, kT15New, 3, 4, 3, 6, 7, 9, {"InWFiGrp", "CoAcc1BUI"}, {"ModuSV", "SKGrpBox"}},
    };
    const auto hidden = [this](const QString& name) {
        QWidget* w = Screen().Get<QWidget>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        // isHidden asks whether the control itself was hidden, while isVisible would be false for
        // every control until the form is on the screen. A missing control is reported above and
        // then counts as hidden, so the test goes on without using a null pointer.
        return !w || w->isHidden();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.type);
        Load(c.type, c.version);
        TpanWLess_10& s = Screen();
        // The counts are read from the same grids after each load, so a column added for one
        // version and not removed for the next shows up here.
        EXPECT_EQ(s.grid("Users")->ColCount(), c.users);
        EXPECT_EQ(s.grid("DeKFob")->ColCount(), c.deKFob);
        EXPECT_EQ(s.grid("DeSKey")->ColCount(), c.deSKey);
        EXPECT_EQ(s.grid("ZonesWL")->ColCount(), c.zonesWL);
        EXPECT_EQ(s.grid("ModuSV")->RowCount(), c.moduRows);
        EXPECT_EQ(s.grid("KPadSV")->RowCount(), c.kpadRows);
        for (const QString& name : c.shown)
            EXPECT_FALSE(hidden(name)) << name.toStdString();
        for (const QString& name : c.hidden)
            EXPECT_TRUE(hidden(name)) << name.toStdString();
        // The speed-dial time-out's row comes and goes whole, its ":" too.
        EXPECT_EQ(hidden("SDC_TOutColLbl"), hidden("SDC_TOutMM"));
    }
}

// The zone columns: the expander outputs bring the loop and speed columns, the Zyb line the bulk
// report, type 15 its own order, partitions the partition column.
TEST_F(WLess10Adapt, ZoneColumnsFollowTheFirmware)
{
    TParamGrid* zones = Screen().grid("Zones");
    ASSERT_NE(zones, nullptr);
    const auto names = [&] {
        QStringList out;
        // Column 0 is the heading and has no parameter, so there is one name fewer than columns.
        // The second limit keeps the index inside ColParams when the grid has more columns than
        // parameters.
        for (int c = 0; c < zones->ColCount() - 1 && c < zones->ColParams().size(); ++c)
            out.append(zones->ColParams()[c]->objectName());
        return out;
    };
    const QStringList arming = {"ZoLCD", "ZoType", "ZoArmPe", "ZoArmPa", "ZoArmFu", "ZoBell", "ZoChim", "ZoFArm"};
    struct Case {
        int type;
        QString version;
        QStringList columns;
        int rows;
    };
    // The base version comes again at the end, after type 15 has left out the swinger column and
    // Zyb has added others, to see that the first layout returns. Rows are the zone count plus a
    // heading: 33 zones give 34 rows, the 34 zones of Zyb give 35.
    const QList<Case> cases = {
        {10, kT10Base, arming + QStringList{"ZoSwing", "ZoRepeat"}, 34},
        {10, kT10F54, arming + QStringList{"ZoSwing", "ZoRepeat", "ZoLoop", "ZoSpeed"}, 34},
        {10, kZyb, arming + QStringList{"ZoSwing", "ZoRepeat", "ZoLoop", "ZoSpeed", "ZoBulRep"}, 35},
        {15, kT15Old, arming + QStringList{"ZoRepeat", "ZoLoop"}, 34},
        {10, kT10Base, arming + QStringList{"ZoSwing", "ZoRepeat"}, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        Prepare(c.type);
        Load(c.type, c.version);
        EXPECT_EQ(names(), c.columns);
        EXPECT_EQ(zones->ColCount(), c.columns.size() + 1);
        EXPECT_EQ(zones->RowCount(), c.rows);
    }
    Prepare(10);
    Load(10, kT10F59);
    // The shift is checked along with the columns, since both have to change together for code
    // that finds a column by number.
    EXPECT_EQ(TpanWLess_10::ZoneColShift, -2);
    // The partition column takes the place of the three arming columns, so the columns after it
    // stand two places to the left.
    EXPECT_EQ(names().mid(0, 4), QStringList({"ZoLCD", "ZoType", "ZoPart", "ZoBell"}));
}

// Which zone cells may be edited: by zone kind, on the firmware lines that show the columns.
TEST_F(WLess10Adapt, ZoneCellsFollowTheZoneKind)
{
    // The pointer is fetched once and used over several loads, which works because Load adapts the
    // existing screen and does not build a new one.
    TParamGrid* zones = Screen().grid("Zones");
    ASSERT_NE(zones, nullptr);
    // Positions in the type 10 column order, counted after the heading in column 0: ZoLCD is 1,
    // ZoBell 6 and ZoSpeed 12.
    enum { Bell = 6, Chime = 7, Swinger = 9, Repeater = 10, Loop = 11, Speed = 12 };
    // Zyb: zone 3 a keyswitch, the others wireless.
    Prepare(10);
    // The first load only puts the addresses in place, the type is then written to the right byte,
    // and the second load lets the screen see it.
    Load(10, kZyb);
    // The zone types lie where the layout of that line puts them.
    SetByte(Param("ZoType")->GetAddress(3), 13);
    Load(10, kZyb);
    // A keyswitch, type 13, loses its bell, chime and loop cells but keeps the swinger.
    EXPECT_FALSE(zones->CellEnabled(Bell, 3));
    EXPECT_FALSE(zones->CellEnabled(Chime, 3));
    EXPECT_TRUE(zones->CellEnabled(Swinger, 3));
    EXPECT_FALSE(zones->CellEnabled(Loop, 3));
    EXPECT_TRUE(zones->CellEnabled(Bell, 4));
    EXPECT_TRUE(zones->CellEnabled(Repeater, 4));
    EXPECT_FALSE(zones->CellEnabled(Speed, 4));
    // Zone 33 behaves as a wired zone: its loop can be set, and it has no repeater. The wireless
    // zone 4 is the opposite for the repeater.
    EXPECT_FALSE(zones->CellEnabled(Repeater, 33));
    EXPECT_TRUE(zones->CellEnabled(Loop, 33));
    // Feature 54: zones from 9 on count as wireless.
    Prepare(10);
    Load(10, kT10F54);
    EXPECT_TRUE(zones->CellEnabled(Repeater, 9));
    EXPECT_FALSE(zones->CellEnabled(Speed, 9));
    EXPECT_FALSE(zones->CellEnabled(Loop, 9));
    EXPECT_FALSE(zones->CellEnabled(Repeater, 33));
    // Type 15: no repeater column to edit; the swinger everywhere.
    Prepare(15);
    Load(15, kT15Old);
    // Type 15 has no ZoSwing column, so the numbers move up by one: 9 is ZoRepeat and 10 is
    // ZoLoop. Zone 5 thus has its repeater open and its loop closed, and zone 33 the reverse.
    EXPECT_FALSE(zones->CellEnabled(Repeater, 5));
    EXPECT_TRUE(zones->CellEnabled(Swinger, 5));
    EXPECT_TRUE(zones->CellEnabled(Repeater, 33));
    EXPECT_FALSE(zones->CellEnabled(Swinger, 33));
}

TEST_F(WLess10Adapt, TemperatureListNamesTheRegisteredEnvironmentalZones)
{
    Load(10, kT10Base);
    ASSERT_NE(Screen().widget("TempGrp"), nullptr);
    TParameter* zoType = Param("ZoType");
    // Value 11 is Environmental. Zones 2, 3 and 4 get it, but just 2 and 4 get a registration
    // number below, so zone 3 has to be missing from the list.
    for (int z : {2, 3, 4})
        SetByte(zoType->GetAddress(z), 11);
    for (int z : {2, 4})
        Write("RNZone", z, "47000001");
    Write("ZoLCD", 2, "KITCHEN");
    Screen().show("TempGrp", true);
    Screen().FillTemperatureZoneList();
    // The stored value is the zone number minus one: zone 2 gives 1 and zone 4 gives 3. A zone
    // without a descriptor gets a text made from its number, and "Disabled" ends the list with 32.
    EXPECT_EQ(Lines("SyTeSeLCD"), QStringList({"KITCHEN=1", "Zone 4 - no descriptor=3", "Disabled=32"}));
    // A second fill starts again from the last line.
    Screen().FillTemperatureZoneList();
    // Still three lines, so a refill replaces the zones and does not append them again.
    EXPECT_EQ(Lines("SyTeSeLCD").size(), 3);
}

TEST_F(WLess10Adapt, SensorColumnsComeAndGoWithTheirFeature)
{
    TParamGrid* zonesWL = Screen().grid("ZonesWL");
    ASSERT_NE(zonesWL, nullptr);
    Load(10, kZyb80);
    EXPECT_EQ(zonesWL->ColCount(), 6);
    // Kept to compare with the width after the three sensor columns have come and gone.
    const int narrow = zonesWL->minimumWidth();
    Load(10, kZyb85);
    EXPECT_EQ(zonesWL->ColCount(), 9);
    // A count above 7 means that the read-only list has been extended to reach the added columns.
    EXPECT_GT(zonesWL->ReadOnlyCol().Count(), 7);
    EXPECT_GT(zonesWL->minimumWidth(), narrow);
    // A second load of the same version must not add the three columns again.
    Load(10, kZyb85);
    EXPECT_EQ(zonesWL->ColCount(), 9);
    Load(10, kZyb80);
    EXPECT_EQ(zonesWL->ColCount(), 6);
    // The read-only entries have to go with their columns, or they would apply to whatever stands
    // there next.
    EXPECT_LE(zonesWL->ReadOnlyCol().Count(), 5);
    EXPECT_EQ(zonesWL->minimumWidth(), narrow);
}

// --- the form -----------------------------------------------------------------------------------

// Every control the adaptation names, as the form must provide it.
TEST_F(WLess10Adapt, EveryControlTheAdaptationNamesIsInTheForm)
{
    // The names are plain strings, so the compiler cannot tell when a control is renamed in the
    // form. A control that the adaptation starts to use must be added here to be covered.
    static const char* const names[] = {
        // controls of the rules
        "Internet", "Zo2W", "TabSheetZones", "OtherPho", "HA_TS", "Produc", "SyLangNew", "Lang", "GroupBoxLAN",
        "InWFiGrp", "ProdGrd", "FaSN", "FaVer", "SyHWIntSirenEn", "SyIntSirenEn", "WiredSir", "ZE_PGM", "CPType",
        "Zones", "EventToReportWater", "FaCMSRep", "SyCancelAlarm", "SyKFArm", "FaANSI", "FaCP01Reports",
        "FaSysInTest", "SyKpdTones", "SyCrossZon", "GeExitRestart", "SyVerFir", "SyVerFirLable", "SyBaType",
        "FaBatType", "FaSMSFo", "FaRepSou", "FaClrLog", "SVLossTim", "SyStdTypeVal", "EnExTro", "SyWUImmArm",
        "SySupArmDevices", "FaLowBatInd", "FaCommFr", "FaRfFr", "FaRfFrOff", "AccPhEdit", "SyPartEn", "SyP1_Desc",
        "SyP2_Desc", "GardCdCo", "GardCdEv", "SyDiArSta", "Co2WAud", "Country", "RepCyc", "MicSp", "SDC_TOutMM",
        "SDC_TOutSS", "M_SS_Lbl1", "CoCID", "SMS_SIA_Hea", "PrepSimGB", "AutoApn", "PgmDescrGrd", "SyShoTrou",
        "CoGSMMeLossTo", "LblCoGSMMeLossTo", "CoReSWUp", "GeNMTiOut", "GeNMTiOut_HH", "GeNMTiOut_MM", "HH_MM_Lbl1",
        "HH_MM_Lbl2", "DeCamTrig", "TranPart", "SyT014AEn", "BS8243Gbx", "gbSpeedDial", "LangGrBox",
        "SyAutoViewLog", "FaCurDef", "FaCurLang", "SKGrpBox", "SKeyRN", "KFobRN", "SySwing", "ModuSV", "KPadSV",
        "SyAutoReg", "SyQuickDel", "SyServMode", "SyCIDSpace", "SirenType", "CoRDMPer", "SyAlMemRes", "SyShoCut8",
        "SyCCC", "SyDisByCode", "SySchArm", "SyCamByp", "FaMLangFeat", "RF_Sync", "QuickReg", "CoAcc1BUI",
        "InPrIPAddr", "ProHost", "DNS_IP", "InQZASConn", "InCPID", "ArmInd", "WLExpDeGrp", "WLExpRN", "DeWSirGrp",
        "WSirRN", "WLSyren", "SyFaCurDef", "grpBoxBusSup", "EvGrpsPan2", "ADSchGrb", "EvAccGrGrb", "InWFTroub",
        "WLKpdGrpBox", "WLRepGrpBox",
        // the restack lists
        "SyCLckOut", "SyPKAlarm", "SySEDel", "SyEDevia", "GaCode", "TimeForm", "TrbTones", "TelTrblTon",
        "FirTrTones", "SyRFTrTo", "SySVLoInd", "SyJamDtc", "SyMessCenter", "SyInstallAcs", "SyDayLight", "TempGrp",
        "JamMeth", "InEPWord", "InPrPort", "GroupBoxGRPS", "InLanIP", "InLanMask", "InGateway", "InLanWrTOut",
        "SyFArm", "Sy1BArm", "SyInstArm", "SyKFDis",
        // controls of the steps
        "CSGPRSGrd", "CSGrd", "Commun", "VD_Set", "CSNoGPRSLbl", "CSNoTeGPRSLbl", "CSNoLbl", "CSNoTeLbl", "MB_PGM",
        "Users", "SyCutOffTimeM", "SyCutOffTimeS", "SyCutOffLbl", "TiSVH", "TiSVFirH", "SySDelay", "SK_KF_GrpBox",
        "PowerEG", "ArmSpVol", "WKPSVolGrd", "ZonesWL", "LblRegDev", "Label20", "DNloadRN", "UploadRN", "DeSKey",
        "DeKFob", "DeKPad", "DeWLExp", "DeWSirGrd", "CamerasGrid", "ZoneNum", "KPadRN", "WLRep", "EvAccGrGrd",
        "PravelInter", "ServInter", "SpTelGrd", "VoiceMessGrd", "SyTeSeLCD"};
    QStringList missing;
    for (const char* name : names) {
        // Looked up as a widget, so an object of that name which is not a widget counts as missing
        // too.
        if (!Screen().Get<QWidget>(QLatin1String(name)))
            missing.append(QLatin1String(name));
    }
    // The whole list is gathered before the check, so one run reports every missing name.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
