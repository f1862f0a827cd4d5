#pragma once

// The values the newest wireless panels pack into bit fields of the image, as the screen shows
// them one item per byte in the Temp block, without a window: the image addresses of the fields
// (process-wide, set for the firmware the screen shows) and the derivation of the Temp items.

namespace pravel {

class TParameter;

namespace wle10 {

// Image addresses (byte offsets in ParData) of the packed values, with their base-layout values.
struct BitAddresses {
    int callCont = 246;
    int kfType = 184;
    int skType = 182;
    int evGrpRep = 252;
    int kpdSv = 4075;
    int modSv = 4076;
    int callAtt = 272;
    int spkVol = 688;
    int evGrp9Rep = 794;
};

// The addresses in force; the screen's adaptation sets them for the version shown.
BitAddresses& Addresses();

// The addresses of a firmware: the GPRS layout (feature 35, or the Zyb line of type 10) moves
// the call-continue, keyfob, smart-key and event-group fields; features 34 and 38 move the
// keypad and module supervision bytes down by one.
BitAddresses AddressesFor(bool gprsLayout, bool f34or38);

// What decides which packed values are derived and where some of them go.
struct TempConditions {
    bool gprsLayout = false;  // feature 35, or type 10 with feature 63
    bool hasExtSv = false;    // feature 29: eleven supervised modules
    bool f31 = false;
    bool f47 = false;         // the no-motion time-out in hours and minutes
    bool lanHidden = false;   // the LAN group of the screen is hidden: modules from bit 2
    // The Temp items of the speed-dial time-out and of the no-motion time-out, as the screen's
    // editors are bound to them; null takes the map's CoSDC_TOutS, CoSDC_TOutM, GeNMTiOut_HH and
    // GeNMTiOut_MM.
    TParameter* sdcSeconds = nullptr;
    TParameter* sdcMinutes = nullptr;
    TParameter* nmHours = nullptr;
    TParameter* nmMinutes = nullptr;
};

// Spreads the packed values of the image now in Data1.ParData over their Temp items (each into
// its own bits; the other bits of a Temp byte stay), at the addresses of Addresses(). The image is
// not touched. A value whose bytes lie outside the image, or whose map parameter is missing, is
// left out.
void DeriveTempValues(const TempConditions& c);

}  // namespace wle10
}  // namespace pravel
