#pragma once

// The window-free rules of the registered devices of the newest wireless screen: the device
// type code of a registration number in both numbering schemes, the codes each registration
// grid accepts, the type name from a list of code ranges, and the device slot with its bit in
// the ten-byte changed-device map.

#include "platform/StringList.h"

#include <QString>
#include <QtGlobal>

namespace pravel::wle10dev {

// The registration number of a text of hexadecimal digits; -1 for an empty text, one that is
// not a number, or one of more than 32 bits.
qint64 NumberOf(const QString& text);

// The device type code of a number: with the newer numbering (type 10 with feature 63) its top
// byte; otherwise bits 20 to 27 of a number whose top hexadecimal digit is 0. -1 when the number
// has none (a negative number, or a non-zero top digit in the older numbering).
int TypeCodeOf(qint64 number, bool newer);

// What the firmware adds to the zones' codes in the newer numbering.
struct ZoneExtras {
    bool kestrun = false;  // feature 85: up to 0x39
    bool dual4C = false;   // feature 82: up to 0x4C
};

// Whether the grid (by component name: ZoneNum, KFobRN, SKeyRN, KPadRN, WLRep, WLExpRN, WSirRN,
// or the editor WLSyren) takes a device of code. An unknown grid takes nothing.
bool GridAccepts(const QString& grid, int code, bool newer, ZoneExtras extras = {});

// The name of the first line "name=low-high" (codes with "0x") whose range holds code; lines
// without "-" are passed over. Empty when no line holds it.
QString TypeNameOf(const StringList& ranges, int code);

// The device slot of an item address: (address - first zone's address) / item offset. False
// for slots 80 and above and for addresses before the first zone; otherwise bit = slot mod 8
// and byteIndex = slot div 8 + 1.
bool SlotOf(int itemAddress, int firstAddress, int itemOffset, int& bit, int& byteIndex);

// A camera detector (PIR camera, Kestrun sensor) by the top byte of its number.
inline bool IsCameraDetector(int top)
{
    return top == 0x32 || top == 0x39;
}
inline bool IsDualSensor(int top)
{
    return top == 0x4A || top == 0x4C;
}

// The camera lists (four zone bytes, least significant first) after the detectors of a camera
// left it: a byte of 1 to 32 stays unless ownDetector(zone) says the zone's camera detector
// belongs to this camera; 34 stays; every other byte goes. The remaining bytes close up from
// the least significant one.
template <class OwnDetector>
quint32 CloseCameraList(quint32 list, OwnDetector ownDetector)
{
    quint32 kept = 0;
    int shift = 0;
    quint32 rest = list;
    while (qint32(rest) > 0) {
        const int b = int(rest & 0xFF);
        rest >>= 8;
        const bool keep = (b >= 1 && b <= 32 && !ownDetector(b)) || b == 34;
        if (keep) {
            kept |= quint32(b) << shift;
            shift += 8;
        }
    }
    return kept;
}

}  // namespace pravel::wle10dev
