#pragma once

// What the command and page halves of the wireless monitor share: the map lookups by panel type
// and the small byte helpers of the framed replies.

#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <QByteArray>
#include <QString>

namespace pravel::wless {

template <typename T>
T* Component(const QString& reference)
{
    return qobject_cast<T*>(ResolveParamReference(reference, nullptr));
}

inline QString LinkVersion()
{
    return QString::fromLatin1(Link().FirmwareVersionText.Get());
}

// The parameter of the connected panel type's own map (types 10 and 15 the newest map, type
// 11 its overlay), or of the common wireless map where the own map has none.
inline TParameter* TypeParameter(const char* name)
{
    const int type = Link().LinkPanelType.load();
    const char* map = (type == 10 || type == 15) ? "ParamWLe10" : type == 11 ? "ParamWLessKRV" : "ParamWLess";
    if (auto* p = Component<TParameter>(QString::fromLatin1(map) + QLatin1Char('.') + QLatin1String(name)))
        return p;
    return Component<TParameter>(QStringLiteral("ParamWLess.") + QLatin1String(name));
}

// The main window's caption, which the monitor's message boxes carry.
inline QString LinkWindowCaption()
{
    const LinkWindowServices* window = LinkWindowService();
    return window ? window->Caption() : QString();
}

inline QByteArray Le16(int value)
{
    return QByteArray(1, char(value & 0xFF)) + char((value >> 8) & 0xFF);
}

inline quint32 Le32(const QByteArray& b, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4 && at + i < b.size(); ++i)
        v |= quint32(quint8(b[at + i])) << (8 * i);
    return v;
}

inline quint8 Bcd(int value)
{
    return quint8(((value / 10 % 10) << 4) | (value % 10));
}

// The payload of a framed reply (header, 'X', payload, check byte) as its header announces it;
// empty when the frame is cut short or is no framed reply.
inline QByteArray FramedPayload(const QByteArray& frame)
{
    if (frame.size() < 3 || frame[1] != 'X')
        return QByteArray();
    const int announced = quint8(frame[0]) & (Link().TcpMode.load() ? 0x7F : 0x3F);
    if (frame.size() < announced + 3)
        return QByteArray();
    return frame.mid(2, announced);
}

// One framed request without data and the wait for its reply: the reply's payload when it
// echoes the command and carries minLength bytes, else empty. The caller holds the link.
QByteArray FramedExchange(const QByteArray& command, int minLength);

// The "HS" answer: the echo and the 32-bit state word.
inline constexpr int kHomeAutomationReply = 6;

}  // namespace pravel::wless
