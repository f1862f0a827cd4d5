// The registered-devices, system, PGM and timer, arming, internet, home-automation and factory
// pages of the newest wireless screen, as its form builds them over the map of panel types 10
// and 15: every control the screen's code reaches by name stands on its page, every editor and
// grid there is bound to the parameter it edits, and loading a new file writes nothing.

#include "customers/Schema.h"
#include "foundation/FormLoader.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/WLess10.h"

#include "tests/screens/WLess10Fixture.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include <memory>

using namespace pravel;
using namespace pravel::test;

namespace {

// Adds only the page lookup to the shared fixture. GoogleTest makes a fresh fixture for each
// TEST_F, so the two tests below share no map or screen. The fixture's panel type stays at 10
// here, which is the type the screen is built for.
class WLess10FormB : public WLess10ScreenTest {
protected:
    // The page (tab sheet) that holds the control, or none.
    QString PageOf(QWidget* w)
    {
        // Climbs from the control through its parents until it meets a widget the tab widget knows
        // as a page; indexOf gives -1 for anything else, such as a group box in between. The climb
        // starts at the control itself, so a sheet passed in returns its own name, and a null
        // pointer skips the loop.
        QTabWidget* panes = Screen().Panes();
        for (; w; w = w->parentWidget()) {
            if (panes->indexOf(w) >= 0)
                return w->objectName();
        }
        // Reached when the climb runs out of parents. The empty name matches no page in the table,
        // so a control standing outside the tab sheets fails the page check.
        return {};
    }

};

// One expected control. The control and its parameter often differ in name, as with GaCode bound
// to SyGaCode, and two controls may share a parameter: InPrIPAddr and DNS_IP both edit InPrIPAddr.
// An unbound control takes an empty string for its parameter, never a null pointer, because the
// test reads the first character.
struct Placed {
    const char* name;
    // The object name of the tab sheet, not its caption, since that is what PageOf returns.
    const char* page;
    // The map parameter an editor or grid is bound to; empty for other controls.
    const char* param;
};

// The controls the screen's code finds by name on these pages, with their pages and bindings.
const Placed kControls[] = {
    // Registered Devices
    {"ZoneNum", "TabSheet4", "RNZone"},
    {"SK_KF_GrpBox", "TabSheet4", ""},
    {"SKeyRN", "TabSheet4", "RNSkey"},
    {"KFobRN", "TabSheet4", "RNKFob"},
    {"KPadRN", "TabSheet4", "RNKPad"},
    {"WLRep", "TabSheet4", "RegWLRep"},
    {"WLExpRN", "TabSheet4", "RNWLExp"},
    {"WSirRN", "TabSheet4", "RNWSir"},
    {"WLSyren", "TabSheet4", "RNWLSyren"},
    {"UploadRN", "TabSheet4", ""},
    {"DNloadRN", "TabSheet4", ""},
    {"LblRegDev", "TabSheet4", ""},
    {"Label20", "TabSheet4", ""},
    {"PressMLbl", "TabSheet4", ""},
    // System: the two restacked columns, then the rest
    {"SySwing", "SystemTS", "SySwing"},
    {"SyCLckOut", "SystemTS", "SyCLckOut"},
    {"SyPKAlarm", "SystemTS", "SyPKAlarm"},
    {"SySEDel", "SystemTS", "SySEDel"},
    {"SyEDevia", "SystemTS", "SyEDevia"},
    {"GaCode", "SystemTS", "SyGaCode"},
    {"TimeForm", "SystemTS", "SyTimeFo"},
    {"TrbTones", "SystemTS", "SyTrbTones"},
    {"TelTrblTon", "SystemTS", "SyTeTrTo"},
    {"FirTrTones", "SystemTS", "SyFirTrTones"},
    {"SyRFTrTo", "SystemTS", "SyRFTrTo"},
    {"SySVLoInd", "SystemTS", "SySVLoInd"},
    {"SyJamDtc", "SystemTS", "SyJamDtc"},
    {"SyMessCenter", "SystemTS", "SyMessCenter"},
    {"SyInstallAcs", "SystemTS", "SyInstallAcs"},
    {"SyDayLight", "SystemTS", "SyDayLight"},
    {"SyHWIntSirenEn", "SystemTS", "SyHWSirEn"},
    {"SyIntSirenEn", "SystemTS", "SyIntSirenEn"},
    {"WiredSir", "SystemTS", "SyHWSirSV"},
    {"SyAutoViewLog", "SystemTS", "SyAutoVLog"},
    {"SyCancelAlarm", "SystemTS", "SyCancelAlarm"},
    {"SyStdTypeVal", "SystemTS", "SyStdTypeVal"},
    {"SyKpdTones", "SystemTS", "SyKpdTones"},
    {"EnExTro", "SystemTS", "SyEnExTro"},
    {"SyCrossZon", "SystemTS", "SyCrossZon"},
    {"SyWUImmArm", "SystemTS", "SyWUImmArm"},
    {"SyVerFir", "SystemTS", "SyVerFir"},
    {"SyVerFirLable", "SystemTS", ""},
    {"SyBaType", "SystemTS", "SyBaType"},
    {"GardCdCo", "SystemTS", "SyGardCdCo"},
    {"GardCdEv", "SystemTS", "SyGardCdEv"},
    {"SyPartEn", "SystemTS", "SyPartEn"},
    {"SyP1_Desc", "SystemTS", "SyP1_Desc"},
    {"SyP2_Desc", "SystemTS", "SyP2_Desc"},
    {"SyAlMemRes", "SystemTS", "SyAlMemRes"},
    {"SyShoCut8", "SystemTS", "SyShoCut8"},
    {"SyCCC", "SystemTS", "SyCCC"},
    {"SyAutoReg", "SystemTS", "SyAutoReg"},
    {"SyShoTrou", "SystemTS", "SyShoTrou"},
    {"SyQuickDel", "SystemTS", "SyQuickDel"},
    {"SyServMode", "SystemTS", "SyServMode"},
    {"SyCIDSpace", "SystemTS", "SyCIDSpace"},
    {"SyCamByp", "SystemTS", "SyCamByp"},
    {"SyDisByCode", "SystemTS", "SyDisByCode"},
    {"LangGrBox", "SystemTS", ""},
    {"Lang", "SystemTS", "SyLang"},
    {"SyLangNew", "SystemTS", "SyLangNew"},
    {"SyFaCurDef", "SystemTS", "SyFaCurDefault"},
    {"DnlLangDef", "SystemTS", ""},
    {"TempGrp", "SystemTS", ""},
    {"SyTeRaMax", "SystemTS", "SyTeRaMax"},
    {"SyTeRaMin", "SystemTS", "SyTeRaMin"},
    {"SyTeDeTy", "SystemTS", "SyTeDeTy"},
    {"SyTeSeLCD", "SystemTS", "SyTeSeLCD"},
    {"Baner", "SystemTS", "SyBaner"},
    {"SyT014AEn", "SystemTS", "SyT014AEn"},
    {"BS8243Gbx", "SystemTS", ""},
    {"SyHdaConf", "SystemTS", "SyHdaConf"},
    // PGM/Timers
    {"MB_PGM", "PGMnTimers", "SyPGM_TO"},
    {"ZE_PGM", "PGMnTimers", "SyPGM_TO2"},
    {"PgmDescrGrd", "PGMnTimers", "SyPGMDesc"},
    {"TiSVH", "PGMnTimers", "SyWIATimeH"},
    {"TiSVM", "PGMnTimers", "SyWIATimeM"},
    {"TiSVFirH", "PGMnTimers", "SyWIAFirTimeH"},
    {"TiSVFirM", "PGMnTimers", "SyWIAFirTimeM"},
    {"SySDelay", "PGMnTimers", "SySDelay"},
    {"SyCutOffTimeM", "PGMnTimers", "SySCOTempTimeM"},
    {"SyCutOffTimeS", "PGMnTimers", "SySCOTempTimeS"},
    {"SyCutOffLbl", "PGMnTimers", ""},
    // Arm/Disarm: the restacked column, tones, volumes and the schedule
    {"SyDiArSta", "ArmDisTab", "SyDiArSta"},
    {"ArmInd", "ArmDisTab", "SyArmInd"},
    {"SyFArm", "ArmDisTab", "SyFArm"},
    {"Sy1BArm", "ArmDisTab", "Sy1BArm"},
    {"SyInstArm", "ArmDisTab", "SyIArmEn"},
    {"SyKFDis", "ArmDisTab", "SyKFDis"},
    {"SyKFArm", "ArmDisTab", "SyKFArm"},
    {"SySupArmDevices", "ArmDisTab", "SySupArmDevices"},
    {"SySchArm", "ArmDisTab", "SySchArm"},
    {"TonesGrb", "ArmDisTab", ""},
    {"IntToLbl", "ArmDisTab", ""},
    {"ExtToLbl", "ArmDisTab", ""},
    {"ArmSpVol", "ArmDisTab", "SySpkBeepVol"},
    {"WKPSVolGrd", "ArmDisTab", "SyKPSpkVol"},
    {"ADSchGrb", "ArmDisTab", ""},
    {"ADFulBtn", "ArmDisTab", ""},
    {"ADPartBtn", "ArmDisTab", ""},
    {"ADPeriBtn", "ArmDisTab", ""},
    {"ADFullEdt", "ArmDisTab", "AdSchFMo"},
    {"ADPartEdt", "ArmDisTab", "AdSchPaMo"},
    {"ADPeriEdt", "ArmDisTab", "AdSchPeMo"},
    // Internet: the restacked column and the LAN box's own
    {"InQZASConn", "Internet", "InQZASConn"},
    {"InCPID", "Internet", "InCPID"},
    {"InEPWord", "Internet", "InEPWord"},
    {"InPrIPAddr", "Internet", "InPrIPAddr"},
    {"ProHost", "Internet", "InProHost"},
    {"InPrPort", "Internet", "InPrPort"},
    {"CoAcc1BUI", "Internet", "CoAcc1BUI"},
    {"GroupBoxGRPS", "Internet", ""},
    {"InApn", "Internet", "InApn"},
    {"InUsName", "Internet", "InUsName"},
    {"InPWord", "Internet", "InPWord"},
    {"AutoApn", "Internet", "InAutoApn"},
    {"InWFiGrp", "Internet", ""},
    {"InWFTroub", "Internet", "InWFTroub"},
    {"GroupBoxLAN", "Internet", ""},
    {"InLanIP", "Internet", "InLanIP"},
    {"InLanMask", "Internet", "InLanMask"},
    {"InGateway", "Internet", "InGateway"},
    {"DNS_IP", "Internet", "InPrIPAddr"},
    {"InLanWrTOut", "Internet", "InLanWrTOut"},
    {"InLanWrTOutLabel", "Internet", ""},
    // HA
    {"HomeA", "HA_TS", "DeHACon"},
    {"X10", "HA_TS", "DeX10"},
    {"HATone", "HA_TS", "DeHaTone"},
    {"HA", "HA_TS", "DeHADesc"},
    // Factory: the restacked column and the two editors above it, the transfers, the registers,
    // the bus supervision and the signatures
    {"FaGrpSettings", "Produc", ""},
    {"CPType", "Produc", "FaCPType"},
    {"FaANSI", "Produc", "FaANSI"},
    {"FaSMSFo", "Produc", "FaSMSFo"},
    {"FaSN", "Produc", "FaSN"},
    {"FaRepSou", "Produc", "FaRepSou"},
    {"FaBatType", "Produc", "FaBatType"},
    {"JamMeth", "Produc", "FaJamMeth"},
    {"FaClrLog", "Produc", "FaClrLog"},
    {"FaMLangFeat", "Produc", "FaMulLangFeat"},
    {"FaCurLang", "Produc", "SyLangNew"},
    {"FaCurDef", "Produc", "FaCurDefault"},
    {"SVLossTim", "Produc", "FaSVLossTam"},
    {"AccPhEdit", "Produc", "FaAccPhEdit"},
    {"FaVer", "Produc", "FaVer"},
    {"FaLowBatInd", "Produc", "FaLowBatInd"},
    {"FaCommFr", "Produc", "FaFreq"},
    {"FaCP01Reports", "Produc", "FaCP01Reports"},
    {"FaRfFr", "Produc", "FaRfFr"},
    {"FaSysInTest", "Produc", "FaSysInTest"},
    {"FaRfFrOff", "Produc", "FaRfFrOff"},
    {"FaCMSRep", "Produc", "FaCMSRep"},
    {"RF_Sync", "Produc", "RF_Sync"},
    {"QuickReg", "Produc", "FaQuickReg"},
    {"UplProd", "Produc", ""},
    {"DnlProd", "Produc", ""},
    {"ProdGrd", "Produc", "PrRTON"},
    {"LabelProdSN", "Produc", ""},
    {"ModuSV", "Produc", "FaMod_SV"},
    {"KPadSV", "Produc", "FaKP_SV"},
    {"grpBoxBusSup", "Produc", ""},
    {"HWDevSignatures", "Produc", ""},
};

// The sheets swept for editors that the table does not name. A page used in the table but left out
// here would still have its listed controls checked, but not its other editors and grids.
const char* const kPages[] = {"TabSheet4", "SystemTS", "PGMnTimers", "ArmDisTab", "Internet", "HA_TS", "Produc"};

TEST_F(WLess10FormB, ControlsStandOnTheirPagesBoundToTheirParameters)
{
    // The first call builds the screen, so an exception while the form loads ends the test here
    // with its own message; later calls return the same object.
    ASSERT_NO_THROW(Screen());
    for (const Placed& c : kControls) {
        SCOPED_TRACE(c.name);
        auto* w = Screen().Get<QWidget>(QLatin1String(c.name));
        // Stops the whole test at the first missing control, as the lines below need the pointer.
        // A wrong page or binding is only recorded, and the loop goes on to the next entry.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(PageOf(w), QLatin1String(c.page));
        if (*c.param == '\0')
            continue;
        // Stays null when the widget is neither an editor nor a grid, so a control of the wrong
        // class shows up as unbound.
        TParameter* bound = nullptr;
        if (auto* e = qobject_cast<TParEdit*>(w))
            bound = e->Parameter();
        else if (auto* g = qobject_cast<TParamGrid*>(w))
            bound = g->Parameter();
        // Compares pointers, so a second parameter object with the same name would not pass.
        EXPECT_EQ(bound, Param(c.param));
    }
    // Every other editor and grid of these pages edits a parameter of the map or of the form.
    for (const char* page : kPages) {
        QWidget* sheet = Screen().Get<QWidget>(QLatin1String(page));
        ASSERT_NE(sheet, nullptr) << page;
        QList<QWidget*> editors;
        // findChildren searches the whole subtree, so editors nested in group boxes are found as
        // well as those directly on the sheet.
        for (auto* e : sheet->findChildren<TParEdit*>()) {
            // An editor that belongs to a grid is left out; the grid itself is collected below and
            // answers for the parameter.
            if (!e->Grid())
                editors.append(e);
        }
        for (auto* g : sheet->findChildren<TParamGrid*>())
            editors.append(g);
        for (QWidget* w : editors) {
            SCOPED_TRACE(w->objectName().toStdString());
            auto* e = qobject_cast<TParEdit*>(w);
            // The list holds only editors and grids, so when the first cast gives null the second
            // one cannot.
            TParameter* p = e ? e->Parameter() : qobject_cast<TParamGrid*>(w)->Parameter();
            ASSERT_NE(p, nullptr);
            // Looking the name up must lead back to this very object, or else the parameter must
            // be a direct child of the screen. A parameter that merely shares its name with one in
            // the map fails the first half.
            EXPECT_TRUE(Param(p->objectName().toLatin1().constData()) == p || p->parent() == &Screen());
        }
    }
}

// A new file of each type-10 model, as the main window opens it.
TEST_F(WLess10FormB, LoadingANewFileWritesNothing)
{
    // All seeds run through one map and one screen, so each pass after the first also covers
    // moving from one model's file to another.
    for (const DefaultFileSeed& seed : DefaultFileSeeds()) {
        if (seed.type != 10)
            continue;
        SCOPED_TRACE(seed.name);
        QByteArray image = DefaultFileImage(seed);
        // Brings the image to the size the fixture was built with, filling any added bytes with
        // zeros. The fill matters because a plain resize leaves new bytes undefined, and the
        // screen has parameters near the end: the factory tests find the bus supervision bytes at
        // 4074 to 4076 of 4096.
        image.resize(kImageSize, '\0');
        data1.ParData->SetBuffer(image);
        // Cleared after SetBuffer, so that putting the image in place cannot count as a write by
        // the screen. The names block keeps its contents from seed to seed; only its flag is
        // reset.
        data1.ParData->SetModified(false);
        data1.Names->SetModified(false);
        ExpectLoadWritesNothing([&] {
            // Puts the original parameters back before adapting, because the previous seed's
            // version may have moved addresses in the shared map. The fixture's destructor undoes
            // the last adaptation with the same merge.
            map.MergeParamModule(&orig);
            // Must come before the editors load, since the version decides where parameters lie:
            // keypad supervision is at 4075 for S1.00.00 but at 4074 for S1.04.00. On the first
            // seed this call also builds the screen, so its construction falls inside the watched
            // steps.
            Screen().AdaptToVersion(QString::fromLatin1(seed.version));
            Screen().LoadEditors();
            // Runs last, once the editors hold the values of the new image.
            Screen().RefreshDependentFields();
        });
    }
}

}  // namespace
