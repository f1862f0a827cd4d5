#pragma once

// The 15-byte signature record a wireless panel reports for each of its device groups:
// abbreviation (2), version major, minor, build (3), language code (3), default-set code (3),
// software/hardware byte, feature byte, hardware code (2).

#include <QByteArray>
#include <QString>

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

// The version a wireless panel reports in its signature record: "S", byte 2 in hexadecimal, ".",
// bytes 3 and 4 as two hexadecimal digits each (S2.13.05). Only panel types 10 and 11 report it
// there; a short, blank (never filled) or all-zero record gives the stored version instead, so a
// panel that has not been read never replaces the version of its file.
inline QString SignatureVersionText(const QByteArray& record, const QString& stored, int panelType)
{
    if ((panelType != 10 && panelType != 11) || IsEmptySignature(record) ||
        record.count('\0') == record.size())
        return stored;
    const auto hex2 = [&record](int i) { return QStringLiteral("%1").arg(uchar(record[i]), 2, 16, QLatin1Char('0')).toUpper(); };
    return QLatin1Char('S') + QString::number(uchar(record[2]), 16).toUpper() + QLatin1Char('.') + hex2(3) +
           QLatin1Char('.') + hex2(4);
}

}  // namespace pravel
