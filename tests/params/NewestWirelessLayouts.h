#pragma once

// Which parameters of the newest wireless map each layout has: the map keeps every parameter at
// the place of the layout that has it, so the bytes of one layout's settings are another's.

#include <QStringList>

namespace pravel::test::newest {

// The settings that only the later layouts have: in the base layout their bytes are the device
// table and the user names.
inline const QStringList kLaterOnly = {
    "ZoBulRep", "ZoLCD2W", "ZoLED", "ZoPCou", "ZoAlDe", "ZoCamNu", "ZoSens", "ZoPCouNu", "ZoInpProt", "ZoMwSens", "ZoPosSens",
    "ZoAmDet", "ZoCaFla", "ZoCaCo", "ZoCaRes", "ZoCaExp", "ZoCaComp", "ZoCaSnNu", "ZoCaDiff", "ZoCaSnDel",
    "ZoCaUsMo", "ZoCaZoAsn", "ZoCaUsMedTrig", "ZoCaUsPanTrig", "ZoCaUsFirTrig", "CoIncTel", "CoSpTel", "CoCID",
    "CoAccType", "CoReSWUp", "CoSDC_TOut", "CoAcc1BUI", "CoSMS_SIA_Hea", "CoEvGR9", "CoEvGR10", "DeWLExp",
    "DeWSir", "SySCOTimeS", "SySCOTimeM", "SyStdTypeVal", "SyTeRaMax", "SyTeRaMin", "SyTeDeTy", "SyTeSeLCD",
    "SyP1_Desc", "SyP2_Desc", "SyAlMemRes", "SyShoCut8", "SyAutoReg", "SyPGMDesc", "SyCIDSpace", "SyHdaConf",
    "RNWLExp", "RNWSir", "EvAccG1", "EvAccG2", "EvAccG3", "EvAccG4", "EvAccG5", "EvAccG6", "EvAccG7", "EvAccG8",
    "EvAccG9", "EvAccG10", "InPrPort", "InPrIPAddr", "InEPWord", "InCPID", "InPWord", "InUsName", "InApn",
    "InWrTOut", "InDHCP", "InLanIP", "InLanMask", "InGateway", "InLanWrTOut", "InProHost", "InAutoApn",
    "TeSimReqMe", "TeSimExpPer", "TeSimCreMsg", "TeSimCreTe", "TeSimProvTe", "AdSchFAM", "AdSchFAH", "AdSchFDM",
    "AdSchFDH", "AdSchFSu", "AdSchFMo", "AdSchFTu", "AdSchFWe", "AdSchFTh", "AdSchFFr", "AdSchFSa", "AdSchPaAM",
    "AdSchPaAH", "AdSchPaDM", "AdSchPaDH", "AdSchPaSu", "AdSchPaMo", "AdSchPaTu", "AdSchPaWe", "AdSchPaTh",
    "AdSchPaFr", "AdSchPaSa", "AdSchPeSa", "AdSchPeFr", "AdSchPeTh", "AdSchPeWe", "AdSchPeTu", "AdSchPeMo",
    "AdSchPeSu", "AdSchPeDH", "AdSchPeDM", "AdSchPeAH", "AdSchPeAM"};
// The Wi-Fi settings of type 15 with feature 77 lie where the other layouts keep the
// temperatures and the home-automation units.
inline const QStringList kWiFi = {"InSSID", "InWFPWo", "InWFEnc", "InWFWrTOu", "InWFTroub"};
// The zone 2WRF page and the cameras belong to the feature-63 line only.
inline const QStringList kZybOnly = {"ZoLCD2W", "ZoLED", "ZoPCou", "ZoAlDe", "ZoCamNu", "ZoSens", "ZoPCouNu",
                              "ZoInpProt", "ZoMwSens", "ZoPosSens", "ZoAmDet", "ZoCaFla", "ZoCaCo", "ZoCaRes",
                              "ZoCaExp", "ZoCaComp", "ZoCaSnNu", "ZoCaDiff", "ZoCaSnDel", "ZoCaUsMo",
                              "ZoCaZoAsn", "ZoCaUsMedTrig", "ZoCaUsPanTrig", "ZoCaUsFirTrig"};
// The settings of the base layout that the GPRS overlay leaves where they are, on bytes the user
// names take there: the siren cut-off in tens of seconds, the keypad selection, and the
// repeaters' types.
inline const QStringList kBaseOnly = {"SySCOTime", "SyKpdTones", "RegWLDesc"};

// The parameters that the layout of a firmware line does not have.
inline QStringList LayoutLacks(bool gprsLayout, bool zybLine, bool wifi)
{
    if (!gprsLayout)
        return kLaterOnly + kWiFi;
    // The SMS CID space of type 10 is bit 0 of byte 780, the call continue of line 1: a parameter
    // the screen shows only on later firmware, where the layout is not confirmed.
    QStringList out = kBaseOnly + QStringList{"SyCIDSpace"};
    if (!zybLine)
        out += kZybOnly;
    else
        out += QStringList{"FaSN"};  // the feature-63 line takes its bytes for the frequency
    if (!wifi)
        out += kWiFi;
    else
        out += QStringList{"SyTeRaMax", "SyTeRaMin", "SyTeDeTy", "SyTeSeLCD", "DeX10", "DeHACon", "DeHAStartH",
                           "DeHAStartM", "DeHASch", "DeHAStopH", "DeHaStopM", "DeHAOnS1", "DeHAOnS2", "DeHAOnArm",
                           "DeHaRFCon", "DeHASMS", "DeHARand", "DeHAPTime", "DeHaOnByAlarm"};
    return out;
}

}  // namespace pravel::test::newest
