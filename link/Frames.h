#pragma once

// The frames of the framed memory protocol (link variants 0 to 3) and its TCP envelope, as the
// program builds them and as its receivers check them.
//
// Requests:
//  - short (one command byte; variant 1): high four bits of the command, low four bits the
//    number of data bytes (0-15), then the data; no marker, no check.
//  - long (any other command): header N | 0x80, or N | 0xC0 for "DP" and "UA" off TCP (the
//    form after which a variant-0 panel ends its answer with an end frame); marker 'X'; the
//    command characters; the data; the check. N = command and data bytes.
//  - TCP envelope: 0x00; L (little-endian) = 1 + n + inner length; n; the client identifier
//    (n bytes); the inner frame; the check.
// The check of a frame is the bitwise NOT of the XOR of every byte before it.

#include <QByteArray>

namespace pravel {

quint8 FrameCheck(const unsigned char* bytes, int count);
quint8 FrameCheck(const QByteArray& bytes);
// The last of count bytes is the check of the bytes before it.
bool FrameCheckValid(const unsigned char* frame, int count);

// Empty when the request cannot be expressed (more than 15 data bytes).
QByteArray BuildShortRequest(quint8 command, const QByteArray& data);
// Empty when N does not fit the header (128 or more; 64 or more in the end-frame form).
QByteArray BuildLongRequest(const QByteArray& command, const QByteArray& data, bool endFrameForm);
// Empty when the envelope's length field cannot hold it.
QByteArray WrapTcpEnvelope(const QByteArray& inner, const QByteArray& clientId);

// A request as SendFrame puts it on the link.
struct RequestFrame {
    QByteArray bytes;            // empty: the request cannot be sent in this form
    bool endFrameForm = false;   // the 0xC0 header was used
    bool shortRequest = false;
};
// The frame of command and data for the variant: a one-byte command is a short request; on
// variant 5 the command is a whole block-protocol frame, prefixed with 0x55 0xAA on a serial
// link; everything but a short request goes into the envelope on TCP.
RequestFrame BuildRequestFrame(const QByteArray& command, const QByteArray& data, int variant, bool tcp,
                               const QByteArray& clientId);

// The commands whose long form asks a variant-0 panel for an end frame.
bool UsesEndFrameForm(const QByteArray& command, bool tcp);

}  // namespace pravel
