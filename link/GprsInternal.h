#pragma once

// Helpers the parts of the block protocol share.

#include "params/ParamModule.h"

#include <QByteArray>

namespace pravel::gprs {

template <typename T>
T* Component(const char* reference)
{
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

inline int Le16(const QByteArray& bytes, int at)
{
    if (at < 0 || at + 1 >= bytes.size())
        return 0;
    return quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8);
}

inline void PutLe16(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

// A read or write request body: three 16-bit values.
inline QByteArray Body16(int a, int b, int c)
{
    QByteArray body;
    PutLe16(body, a);
    PutLe16(body, b);
    PutLe16(body, c);
    return body;
}

// The link may go on with a transfer: the progress window is up and not cancelled, and the
// panel is connected and identified.
bool LinkUsable();

// The digest as the log shows it.
QByteArray DigestHex(const QByteArray& digest);

}  // namespace pravel::gprs
