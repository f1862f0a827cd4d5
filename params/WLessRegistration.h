#pragma once

// The device table of the older wireless family (types 6 and 11) as the connected panel lays it
// out: the monitor's and the screen's reads of the table take its length from the layout of the
// panel's own firmware, not from the layout the open file's firmware gave the common map.

#include <QString>

namespace pravel {

class TParameter;

// The registration list (RegDType) of the layout: its item count is the number of 16-byte
// records of the table. Type 11 the broadband map; type 6 with features 15 and 18 the
// 19-keyfob layout, with 15 alone the repeater layout, else the first layout. Null when the map
// is not loaded.
TParameter* OlderRegistrationList(int panelType, const QString& version);
// Where the table starts in the image (the first zone's entry): 326 on type 11, 320 on type 6;
// -1 when the map is not loaded.
int OlderRegistrationAddress(int panelType);

}  // namespace pravel
