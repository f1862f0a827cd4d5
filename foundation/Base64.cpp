/*
 * Converts bytes to Base64 text and back through a 24-bit number: three bytes are packed into it
 * and cut into four 6-bit indexes, or four characters are packed and cut into three bytes. The
 * alphabet table serves encoding, while sextet reverses it by ranges for decoding. Neither
 * direction reports an error.
 */
#include "foundation/Base64.h"

namespace pravel {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c)
{
    // Only the low seven bits count, so a byte of 0xC1 reads as 'A'. Padding falls through to 0
    // and adds no bits to its group.
    const unsigned char u = static_cast<unsigned char>(c) & 0x7F;
    if (u >= 'A' && u <= 'Z') return u - 'A';
    if (u >= 'a' && u <= 'z') return u - 'a' + 26;
    if (u >= '0' && u <= '9') return u - '0' + 52;
    if (u == '+') return 62;
    if (u == '/') return 63;
    return 0;
}

}  // namespace

QByteArray EncodeBase64(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned v = unsigned(p[i]) << 16 | unsigned(p[i + 1]) << 8 | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (n - i == 1) {
        // One byte fills two characters, the lower four bits of the second being zero: "M" (77)
        // gives the indexes 19 and 16, so "TQ==".
        const unsigned v = unsigned(p[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const unsigned v = unsigned(p[i]) << 16 | unsigned(p[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

QByteArray DecodeBase64(const QByteArray& text)
{
    QByteArray clean = text;
    // Line breaks go first, because the loop counts its groups of four from the start of the text.
    clean.replace('\r', QByteArray()).replace('\n', QByteArray());
    QByteArray out;
    out.reserve(clean.size() / 4 * 3);
    for (qsizetype i = 0; i + 3 < clean.size(); i += 4) {
        const char* g = clean.constData() + i;
        const unsigned v = unsigned(sextet(g[0])) << 18 | unsigned(sextet(g[1])) << 12 |
                           unsigned(sextet(g[2])) << 6 | unsigned(sextet(g[3]));
        // A group gives one byte when its third character is "=", two when its fourth is;
        // decoding stops only after a group that ends in "=".
        const bool last = (g[3] & 0x7F) == '=';
        out += char((v >> 16) & 0xFF);
        if ((g[2] & 0x7F) != '=') {
            out += char((v >> 8) & 0xFF);
            if (!last)
                out += char(v & 0xFF);
        }
        if (last)
            break;
    }
    return out;
}

}  // namespace pravel
