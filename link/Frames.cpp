/*
 * Turns a command and its data into the bytes to send, and tests the check byte of a frame.
 * BuildRequestFrame picks the short, long or variant-5 form and, on TCP, hands the result of the
 * last two to WrapTcpEnvelope. The builders share no state; an empty array means the request does
 * not fit, and it is passed up as it is.
 */
#include "link/Frames.h"

namespace pravel {

quint8 FrameCheck(const unsigned char* bytes, int count)
{
    quint8 x = 0;
    for (int i = 0; i < count; ++i)
        x ^= bytes[i];
    // Bytes 0x81 0x58 XOR to 0xD9, so the check is 0x26; no bytes at all give 0xFF.
    return quint8(~x);
}

quint8 FrameCheck(const QByteArray& bytes)
{
    return FrameCheck(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
}

bool FrameCheckValid(const unsigned char* frame, int count)
{
    return count >= 2 && FrameCheck(frame, count - 1) == frame[count - 1];
}

QByteArray BuildShortRequest(quint8 command, const QByteArray& data)
{
    if (data.size() > 15)
        return QByteArray();
    QByteArray frame;
    frame.reserve(1 + data.size());
    // Command 0xB3 with two data bytes gives 0xB2: the command's own low bits are lost.
    frame.append(char((command & 0xF0) | quint8(data.size())));
    frame.append(data);
    return frame;
}

QByteArray BuildLongRequest(const QByteArray& command, const QByteArray& data, bool endFrameForm)
{
    const qsizetype n = command.size() + data.size();
    // The count shares its byte with the form's flag bits, so a larger one would overwrite them.
    if (n >= (endFrameForm ? 64 : 128))
        return QByteArray();
    QByteArray frame;
    frame.reserve(n + 3);
    frame.append(char(quint8(n) | (endFrameForm ? 0xC0 : 0x80)));
    frame.append('X');
    frame.append(command);
    frame.append(data);
    frame.append(char(FrameCheck(frame)));
    return frame;
}

QByteArray WrapTcpEnvelope(const QByteArray& inner, const QByteArray& clientId)
{
    const qsizetype length = 1 + clientId.size() + inner.size();
    if (clientId.size() > 255 || length > 0xFFFF)
        return QByteArray();
    QByteArray envelope;
    envelope.reserve(length + 4);
    envelope.append('\0');
    envelope.append(char(length & 0xFF));
    envelope.append(char((length >> 8) & 0xFF));
    envelope.append(char(clientId.size()));
    envelope.append(clientId);
    envelope.append(inner);
    envelope.append(char(FrameCheck(envelope)));
    return envelope;
}

bool UsesEndFrameForm(const QByteArray& command, bool tcp)
{
    return !tcp && (command == "DP" || command == "UA");
}

RequestFrame BuildRequestFrame(const QByteArray& command, const QByteArray& data, int variant, bool tcp,
                               const QByteArray& clientId)
{
    RequestFrame frame;
    if (command.size() == 1) {
        frame.shortRequest = true;
        frame.bytes = BuildShortRequest(quint8(command[0]), data);
        return frame;
    }
    if (variant == 5) {
        frame.bytes = tcp ? command : QByteArray("\x55\xAA", 2) + command;
    } else {
        frame.endFrameForm = UsesEndFrameForm(command, tcp);
        frame.bytes = BuildLongRequest(command, data, frame.endFrameForm);
    }
    // An envelope around nothing would not be empty and would hide the failure.
    if (tcp && !frame.bytes.isEmpty())
        frame.bytes = WrapTcpEnvelope(frame.bytes, clientId);
    return frame;
}

}  // namespace pravel
