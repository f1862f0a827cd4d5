#pragma once

// The values the newest wireless panels pack into bit fields of the image, as the screen shows
// them one item per byte in the Temp block, without a window: the image addresses of the fields
// (process-wide, set for the firmware the screen shows) and the derivation of the Temp items.

namespace pravel::wle10 {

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

}  // namespace pravel::wle10
