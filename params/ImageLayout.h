#pragma once

// Where the parameter image lies in a panel's memory and how large it is, by panel type and,
// for some types, firmware level.

namespace pravel {

class TDataInfo;

// Bytes of the parameter image of a panel type. number is the firmware level for type 1 and
// a stored image size for type 6 (3168 and 4090 are taken as they are); other types ignore it.
// Types without an image (0, 13 and any unknown type) give 0.
int CPBlockSize(int panelType, int number);

// Gives the image block the panel address and length of the panel type: "0xB600" for the
// Tarsel and Dravon types, "0" for the others with an image; types 0, 13 and any type above 15
// keep the address they have.
void SetParDataLayout(TDataInfo& parData, int panelType, int versionLevel);

}  // namespace pravel
