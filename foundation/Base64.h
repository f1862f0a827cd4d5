#pragma once

#include <QByteArray>

namespace pravel {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
QByteArray EncodeBase64(const QByteArray& bytes);
// Ignores CR and LF anywhere; decodes groups of four up to the first group ending in "=";
// an incomplete last group is dropped. A character outside the alphabet counts as 0.
QByteArray DecodeBase64(const QByteArray& text);

}  // namespace pravel
