#pragma once

// Raw event-log records of the Tarsel family as a panel stores them, for tests that put a log
// into a file or a simulated panel.

#include <QByteArray>

namespace pravel::test {

// A record of types 2, 5 and 14: event code, byte 1 as the event uses it, and the date.
inline QByteArray TarselRecord(int code, int byte1, int day, int month, int hour, int minute)
{
    QByteArray r(5, '\0');
    r[0] = char(code);
    r[1] = char(byte1);
    r[2] = char((minute & 0x3F) | ((hour >> 3) << 6));
    r[3] = char((day & 0x1F) | ((hour & 0x07) << 5));
    r[4] = char(month & 0x0F);
    return r;
}

// The format marker the log read puts after the last record.
inline QByteArray TarselMarker(int number)
{
    QByteArray r(5, '\0');
    r[1] = char(number & 0xFF);
    r[2] = char(number >> 8);
    return r;
}

}  // namespace pravel::test
