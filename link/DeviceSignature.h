#pragma once

// The 15-byte signature record a wireless panel reports for each of its device groups:
// abbreviation (2), version major, minor, build (3), language code (3), default-set code (3),
// software/hardware byte, feature byte, hardware code (2).

#include <QByteArray>

namespace pravel {

inline constexpr int kSignatureRecordSize = 15;

// A record the panel left unfilled (a group that is disabled or was not read): bytes 0 to 7 and
// 11 to 14 all 0xFF; the default-set bytes 8 to 10 are not looked at. A short record is blank.
inline bool IsEmptySignature(const QByteArray& record)
{
    if (record.size() < kSignatureRecordSize)
        return true;
    for (int i = 0; i < kSignatureRecordSize; ++i) {
        if ((i < 8 || i > 10) && uchar(record[i]) != 0xFF)
            return false;
    }
    return true;
}

}  // namespace pravel
