#pragma once

// Where the requests of the link carry a code, so that the communication debug log hides the
// code and nothing else. The place of the code in its frame decides:
//  - identification: the access code after "DP" (variants 0 and 3), between "PS" and "QZ"
//    (variant 2), after the one-byte command 0x00 or 0x20 (variant 1);
//  - the arm record that the monitors write to 0x2001 on the links of the earlier families:
//    its bytes 1 to 3, the start of the access code ("DD" after a "DA" to 0x2001 on variant
//    0, "DD" or "DC" to 0x2001 on variant 3, the write 0xA0 to 0x2001 on variant 1);
//  - the user-code record of a block-protocol remote command (command 12, variant 5): its 18
//    bytes of code data after the two leading bytes and the user number.

#include "app/CommLog.h"
#include "link/Frames.h"

#include <QByteArray>

namespace pravel {

// The runs of a request frame, as SendFrame puts it on the link for the variant (TCP envelope
// included), that carry a code. Called once for each frame sent: a variant-0 "DA" is noted for
// the "DD" frames after it.
CommLogSpans RequestCodeSpans(const RequestFrame& frame, int variant, bool tcp);

// The runs moved into a frame that carries the request frame inside it (the internal-bus frame
// of the direct cable); the whole outer frame when the request is not found in it whole.
CommLogSpans CodeSpansWithin(const QByteArray& outer, const QByteArray& frame, const CommLogSpans& spans);

}  // namespace pravel
