// Which controls of the newest wireless screen the firmware of the open file shows and enables.
// Each rule runs at its step of the adaptation. The form places alternatives in one cell and
// columns of controls in single-column layouts, so a rule only decides what is shown and
// enabled; the columns that are not in a layout are closed up by RestackControls.

#include "screens/WLess10.h"

#include "foundation/StartupValues.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"

#include <QTabWidget>

namespace pravel {

namespace {

// Each row is one column of controls from top to bottom. Shorter rows are filled with null
// pointers, which end the collecting loop. The second row uses all 25 places, so another name
// there needs a wider array.
const char* const kRestackNames[6][25] = {
    {"SySwing", "SyCLckOut", "SyPKAlarm", "SySEDel", "SyEDevia", "GaCode", "TimeForm", "TrbTones", "TelTrblTon",
     "FirTrTones", "SyRFTrTo", "SySVLoInd", "SyJamDtc", "SyMessCenter", "SyInstallAcs", "SyDayLight",
     "SyHWIntSirenEn", "SyIntSirenEn", "WiredSir", "SyAutoViewLog"},
    {"SyCancelAlarm", "SyStdTypeVal", "SyKpdTones", "EnExTro", "SyCrossZon", "SyWUImmArm", "SyVerFir", "SyBaType",
     "GardCdCo", "GardCdEv", "SyPartEn", "SyP1_Desc", "SyP2_Desc", "SyAlMemRes", "SyShoCut8", "SyCCC", "SyAutoReg",
     "SyShoTrou", "SyQuickDel", "SyServMode", "SyCIDSpace", "SyCamByp", "SyDisByCode", "LangGrBox", "TempGrp"},
    {"FaSMSFo", "FaSN", "FaRepSou", "FaBatType", "JamMeth", "FaClrLog", "FaMLangFeat", "FaCurLang", "FaCurDef",
     "SVLossTim", "AccPhEdit", "FaVer", "FaLowBatInd", "FaCommFr", "FaCP01Reports", "FaRfFr", "FaSysInTest",
     "FaRfFrOff", "FaCMSRep", "RF_Sync", "QuickReg"},
    {"InQZASConn", "InCPID", "InEPWord", "InPrIPAddr", "ProHost", "InPrPort", "CoAcc1BUI", "GroupBoxGRPS", "InWFiGrp",
     "GroupBoxLAN"},
    {"InLanIP", "InLanMask", "InGateway", "DNS_IP", "InLanWrTOut"},
    {"SyDiArSta", "ArmInd", "SyFArm", "Sy1BArm", "SyInstArm", "SyKFDis", "SyKFArm", "SySupArmDevices", "SySchArm"},
};

}  // namespace

// Must run before the rules that call RestackControls, which read restack_. The lists are cleared
// first, so it can run again, and names without a widget are skipped.
void TpanWLess_10::collectRestackLists()
{
    for (int i = 0; i < 6; ++i) {
        restack_[i].clear();
        for (const char* name : kRestackNames[i]) {
            if (!name)
                break;
            if (QWidget* w = widget(name))
                restack_[i].append(w);
        }
    }
}

namespace {

// The distance between the tops of two controls of a column: the step of its restack.
int stepBetween(QWidget* upper, QWidget* lower)
{
    // A missing control gives a step of 0. Measure before restacking, since the two controls may
    // stand in the column about to be moved.
    return upper && lower ? lower->y() - upper->y() : 0;
}

void showTab(QTabWidget* panes, QWidget* page, bool visible)
{
    // A missing tab widget or page gives -1 and nothing happens; a tab already in the wanted state
    // is not touched.
    const int at = panes && page ? panes->indexOf(page) : -1;
    if (at >= 0 && panes->isTabVisible(at) != visible)
        panes->setTabVisible(at, visible);
}

bool tabShown(QTabWidget* panes, QWidget* page)
{
    const int at = panes && page ? panes->indexOf(page) : -1;
    // A page that is missing counts as not shown, so the tabs that depend on it stay hidden.
    return at >= 0 && panes->isTabVisible(at);
}

}  // namespace

void TpanWLess_10::ruleInternetTab()
{
    showTab(Panes(), widget("Internet"), GprsLayout() && accessLevel_ != 4);
}

void TpanWLess_10::ruleZone2WTab()
{
    // Takes the zones tab's present state as a condition, so that tab has to be settled before
    // this rule runs.
    showTab(Panes(), widget("Zo2W"), tabShown(Panes(), widget("TabSheetZones")) && isT10Zyb_);
}

void TpanWLess_10::ruleLanguageEditors()
{
    // These two are alternatives, and the choice is the same for all models: the new editor is
    // shown and the old one is hidden.
    show("SyLangNew", true);
    show("Lang", false);
}

void TpanWLess_10::ruleLanAndWiFi()
{
    const auto setShown = [this](const char* name, bool visible) {
        QWidget* w = widget(name);
        // ShowControl is called only when the state really changes, that is, when hidden equals
        // the wanted visible.
        if (w && w->isHidden() == visible)
            ShowControl(w, visible);
    };
    // The hidden state of these two boxes is also what CommunSelectCell and CommunSetText go by,
    // so this rule decides too whether LAN and WiFi can be chosen for IP.
    setShown("GroupBoxLAN", feature(49) || isT10Zyb_);
    setShown("InWFiGrp", isT15New_);
}

void TpanWLess_10::ruleFactoryAndSirens()
{
    // V5
    QWidget* produc = widget("Produc");
    // Access level 4 keeps every page but the first hidden, the factory page too.
    showTab(Panes(), produc, !RestrictedMode && accessLevel_ != 4);
    // Follows the factory tab, so it must come after showTab. ruleType15 sets the same grid again
    // by model, and the later of the two rules wins.
    show("ProdGrd", tabShown(Panes(), produc));
    show("FaSN", !isT10Zyb_);
    UpdateRegisteredState();
    // V6
    show("FaVer", false);
    // V7
    show("SyHWIntSirenEn", hasExtSv_);
    show("SyIntSirenEn", !hasExtSv_);
    EnableControl(widget("WiredSir"), hasExtSv_);
}

void TpanWLess_10::ruleExpanderPgm()
{
    show("ZE_PGM", hasExtSv_ || f54_);
}

void TpanWLess_10::ruleZoneControls()
{
    show("CPType", hasExtSv_);
    if (TParamGrid* zones = grid("Zones"); zones && zones->PEditor())
        zones->PEditor()->hide();
    show("EventToReportWater", feature(30));
}

void TpanWLess_10::ruleCmsReport()
{
    // CommunSetText tests this control's hidden state: while it is hidden, its value cannot lock
    // the account column.
    show("FaCMSRep", isT10Zyb_ && feature(72));
}

void TpanWLess_10::ruleCp01Controls()
{
    // V11
    for (const char* name : {"SyCancelAlarm", "SyKFArm", "FaANSI", "FaCP01Reports", "FaSysInTest", "SyKpdTones",
                             "SyCrossZon", "GeExitRestart", "SyVerFir", "SyVerFirLable"})
        show(name, f34_);
    // V12
    const bool baType = !isT15_ && (f34_ || isT10Zyb_ || (isGprs35_ && feature(41)));
    show("SyBaType", baType);
    show("FaBatType", !isT15_ && !isT10Zyb_ && !baType);
}

void TpanWLess_10::ruleTelephonesTab()
{
    showTab(Panes(), widget("OtherPho"), GprsLayout() && accessLevel_ != 4);
}

// Feature 43 and the T15 flag split the models three ways. Defaults are set first and the matching
// branch then overrides them, so the order of the blocks matters.
void TpanWLess_10::ruleFactoryAndSystem()
{
    // V14
    show("FaSMSFo", !isT15_ && !isT10Zyb_);
    show("FaRepSou", !isT15_);
    show("FaClrLog", !isT15_);
    // V15
    const bool f43 = feature(43);
    if (!f43) {
        show("SVLossTim", !isT15_ && !isT10Zyb_);
        show("SyStdTypeVal", isT10Zyb_);
        show("EnExTro", false);
        show("SyWUImmArm", isT10Zyb_);
        show("SySupArmDevices", isT10Zyb_);
    }
    show("FaLowBatInd", !isT15_);
    show("FaCommFr", isT15_ || isT10Zyb_);
    show("FaRfFr", isT10Zyb_);
    show("FaRfFrOff", isT10Zyb_);
    // V16
    for (const char* name : {"SyPartEn", "SyP1_Desc", "SyP2_Desc"})
        show(name, false);
    bool v17 = true;
    if (isT15_) {
        show("GardCdCo", false);
        show("GardCdEv", false);
    } else if (!f43) {
        show("GardCdCo", false);
        show("GardCdEv", false);
        // Without feature 43 a model other than T15 skips the last step, so SySupArmDevices keeps
        // the value set above and SyDiArSta keeps its address and mask.
        v17 = false;
    } else {
        show("SVLossTim", false);
        show("SyStdTypeVal", true);
        show("EnExTro", feature(53));
        show("SyWUImmArm", feature(41));
        show("GardCdCo", feature(58));
        show("GardCdEv", feature(58));
        if (feature(59)) {
            for (const char* name : {"SyPartEn", "SyP1_Desc", "SyP2_Desc"})
                show(name, true);
        }
    }
    // V17 and the arming-station list of its step.
    if (v17) {
        show("SySupArmDevices", true);
        TParameter* diArSta = nullptr;
        // The parameter behind the editor on the form comes first; the one found by name serves
        // only when there is no editor or it has no parameter.
        if (TParEdit* e = edit("SyDiArSta"))
            diArSta = e->Parameter();
        if (!diArSta)
            diArSta = mapParam("SyDiArSta");
        if (diArSta) {
            TParameter* desc = ownParam("Desc");
            // The added choice is the fifth line of the Desc list. A shorter list or an empty line
            // adds nothing, but the new address and mask are set all the same.
            const QString line = desc && desc->LookUpList().Count() > 4 ? desc->LookUpList()[4] : QString();
            if (!line.isEmpty())
                diArSta->LookUpListRef().Add(line);
            diArSta->SetAddress(678);
            diArSta->SetBoolinMask(QStringLiteral("01110000"));
        }
    }
}

void TpanWLess_10::ruleCommunicationColumn()
{
    const bool q = GprsLayout() && feature(45);
    show("Co2WAud", true);
    // Hidden in one case only: a T10Zyb without feature 67.
    show("Country", !(isT10Zyb_ && !feature(67)));
    show("RepCyc", true);
    show("MicSp", !isT15_);
    for (const char* name : {"SDC_TOutMM", "SDC_TOutSS", "M_SS_Lbl1"})
        show(name, q);
    show("CoCID", isGprs35_);
    const bool r = (isT10Zyb_ && feature(76)) || isT15New_;
    show("SMS_SIA_Hea", r && !isT15_);
    show("PrepSimGB", r);
    show("AutoApn", isT10Zyb_ || isT15New_);
    // Shown more widely than it is enabled: a T10Zyb without feature 76 shows the control greyed
    // out, and with the feature it can be used.
    EnableControl(widget("AutoApn"), r || isT15New_);
    show("PgmDescrGrd", r && !isT15_);
    show("SyShoTrou", r);
    show("CoGSMMeLossTo", feature(39));
    show("LblCoGSMMeLossTo", feature(39));
}

void TpanWLess_10::ruleSoftwareUpdate()
{
    show("CoReSWUp", GprsLayout());
}

void TpanWLess_10::ruleNoMotionTimeout()
{
    const bool hhmm = feature(47);
    // Feature 47 swaps the single timeout control for separate HH and MM controls with their
    // labels, so one set or the other is shown.
    show("GeNMTiOut", !hhmm);
    for (const char* name : {"GeNMTiOut_HH", "GeNMTiOut_MM", "HH_MM_Lbl1", "HH_MM_Lbl2"})
        show(name, hhmm);
}

void TpanWLess_10::ruleCamerasAndSpeedDial()
{
    // V20
    show("DeCamTrig", feature(60));
    show("TranPart", false);
    showTab(Panes(), widget("HA_TS"), tabShown(Panes(), widget("TabSheetZones")) && !isT15_ && !isT10Zyb_);
    // V21
    show("SyT014AEn", isT10Zyb_ || feature(62));
    show("BS8243Gbx", false);
    // V22
    show("gbSpeedDial", !isT15_ && !isT10Zyb_);
}

// Hides the box whatever the model. ruleType15 shows it again on other models, so it has to come
// after this when both run.
void TpanWLess_10::hideSmartKeyBox()
{
    show("SKGrpBox", false);
}

void TpanWLess_10::ruleType15()
{
    // Both branches set nearly the same controls to opposite states, so opening a file of another
    // model leaves nothing behind from the last one. A control added to one branch usually needs
    // its counterpart in the other.
    if (isT15_) {
        // Overrides ruleFactoryAndSystem, which ties these three to features or to T10Zyb, so on a
        // T15 this rule has to run later.
        for (const char* name : {"SyStdTypeVal", "EnExTro", "SyWUImmArm"})
            show(name, true);
        show("LangGrBox", feature(64));
        EnableControl(widget("SyAutoViewLog"), false);
        EnableControl(widget("FaCurDef"), feature(64));
        EnableControl(widget("FaCurLang"), feature(64));
        hideSmartKeyBox();
        show("SKeyRN", false);
        for (const char* name : {"SySwing", "WiredSir", "SyAutoViewLog", "ProdGrd", "ModuSV"})
            show(name, false);
        show("SyAutoReg", feature(74));
        return;
    }
    show("SyAutoReg", isT10Zyb_ && feature(78));
    show("LangGrBox", true);
    EnableControl(widget("SyAutoViewLog"), true);
    for (const char* name : {"FaCurDef", "FaCurLang"}) {
        QWidget* w = widget(name);
        // Enabled only if the control is not hidden at this moment, so its visibility must be
        // decided beforehand.
        EnableControl(w, w && !w->isHidden());
    }
    show("SKGrpBox", true);
    show("SKeyRN", true);
    for (const char* name : {"SySwing", "WiredSir", "SyAutoViewLog"})
        show(name, true);
    show("ProdGrd", !isT10Zyb_);
    show("ModuSV", true);
}

void TpanWLess_10::ruleSystemOptions()
{
    const bool newLine = isT10Zyb_ || isT15_;
    show("SyQuickDel", newLine && feature(78));
    show("SyServMode", newLine && feature(78));
    show("SyCIDSpace", newLine && feature(79));
    show("SirenType", !isT10Zyb_);
    EnableControl(widget("CoRDMPer"), !isT15_);
    // Three separate ways lead to this control: feature 64 on a T10Zyb, feature 67 on any model,
    // or feature 75 on a T15.
    show("SyAlMemRes", (isT10Zyb_ && feature(64)) || feature(67) || (isT15_ && feature(75)));
    show("SyShoCut8", feature(73) || feature(72));
    show("SyCCC", isT10Zyb_ && feature(72));
    show("SyDisByCode", isT15Old_ && feature(81));
    show("SySchArm", isT10Zyb_ && feature(80));
    show("SyCamByp", isT10Zyb_ && feature(80));
    // Both controls measured stand in the second column, so the step is taken before that column
    // moves. The first column uses the same spacing.
    const int step = stepBetween(widget("SyCancelAlarm"), widget("SyKpdTones"));
    // Rules that show or hide members of these two columns, such as SyShoTrou or LangGrBox, need
    // to run before this point for the columns to close up correctly.
    RestackControls(restack_[0], step);
    RestackControls(restack_[1], step);
}

void TpanWLess_10::ruleFactoryColumn()
{
    // V25
    show("FaMLangFeat", !isT15_ && !(isT10Zyb_ && feature(66)));
    show("RF_Sync", !isT15_);
    show("QuickReg", isT10Zyb_ && feature(76) && !feature(78));
    // CPType and FaANSI are not members of this column; they only lend their spacing. If either is
    // missing the step is 0.
    RestackControls(restack_[2], stepBetween(widget("CPType"), widget("FaANSI")));
    // V26 is the form's: the label stands in the editor's row. V27:
    show("CoAcc1BUI", isT10Zyb_ || isT15New_);
}

void TpanWLess_10::ruleInternetPage()
{
    const bool f73 = feature(73);
    // With neither feature 65 nor 73 the proxy address is shown. Feature 65 alone gives ProHost
    // and DNS_IP, and feature 73 gives ProHost without DNS_IP, whether or not 65 is present.
    const bool proxyShown = !(feature(65) || f73);
    show("InPrIPAddr", proxyShown);
    show("ProHost", !proxyShown);
    show("DNS_IP", !f73 && !proxyShown);
    TParameter* proxy = nullptr;
    if (TParEdit* e = edit("InPrIPAddr"))
        proxy = e->Parameter();
    if (!proxy)
        proxy = mapParam("InPrIPAddr");
    // The parameter is renamed even while its editor is hidden, so its name agrees with the
    // variant in use.
    if (proxy)
        proxy->SetParamName(Msg(proxyShown ? 24 : 25));
    // Measured in the column restacked second and used for both, so it has to be read before
    // either call.
    const int step = stepBetween(widget("InQZASConn"), widget("InCPID"));
    RestackControls(restack_[4], step);
    RestackControls(restack_[3], step);
    RestackControls(restack_[5], stepBetween(widget("SyDiArSta"), widget("ArmInd")));
}

void TpanWLess_10::ruleExpanders()
{
    QWidget* zePgm = widget("ZE_PGM");
    // The state left by ruleExpanderPgm is read before anything changes. On a T10Zyb this rule can
    // only take the control away when feature 66 is missing; it does not show one that was hidden.
    const bool wasShown = zePgm && !zePgm->isHidden();
    show("WLExpDeGrp", feature(66));
    show("WLExpRN", feature(66));
    if (isT10Zyb_)
        show("ZE_PGM", wasShown && feature(66));
}

void TpanWLess_10::ruleSirens()
{
    const bool twoWay = isT10Zyb_ && feature(68);
    show("DeWSirGrp", twoWay);
    show("WSirRN", twoWay);
    // The plain siren control and the two-way siren group with its WSirRN are alternatives, both
    // decided by twoWay.
    show("WLSyren", !twoWay);
    show("SyFaCurDef", !(isT10Zyb_ && feature(64)));
}

void TpanWLess_10::ruleEventPanels()
{
    show("grpBoxBusSup", !isT15_);
    for (const char* name : {"EvGrpsPan2", "ADSchGrb", "EvAccGrGrb"})
        show(name, isT10Zyb_ && feature(80));
    // Depends on feature 83 alone, whatever the model, unlike the panels above, which need a
    // T10Zyb with feature 80.
    show("InWFTroub", feature(83));
}

}  // namespace pravel
