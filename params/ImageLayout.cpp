/*
 * Two switches over the panel type give the image block its place and size: SetParDataLayout sets
 * the address itself and takes the length from CPBlockSize, so a new type needs a case in both.
 */
#include "params/ImageLayout.h"

#include "params/DataInfo.h"
#include "params/Versions.h"

namespace pravel {

int CPBlockSize(int panelType, int number)
{
    switch (panelType) {
    case 1:
        return QuimboImageSize(number);
    case 2:
    case 3:
    case 5:
    case 12:
        return 500;
    case 4:
        return 138;
    case 6:
        // A number of 3168 is returned unchanged, while 4000 gives 4096.
        return number == 3168 || number == 4090 ? number : 4096;
    case 7:
        return 189;
    case 8:
    case 9:
        return 158;
    case 10:
    case 11:
    case 15:
        return 4096;
    case 14:
        return 742;
    default:
        return 0;
    }
}

void SetParDataLayout(TDataInfo& parData, int panelType, int versionLevel)
{
    switch (panelType) {
    case 2:
    case 3:
    case 5:
    case 12:
    case 14:
        parData.SetAddress(QStringLiteral("0xB600"));
        break;
    case 1:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
        parData.SetAddress(QStringLiteral("0"));
        break;
    default:
        break;
    }
    // Runs for unknown types too, which keep their address but get length 0.
    parData.SetLength(CPBlockSize(panelType, versionLevel));
}

}  // namespace pravel
