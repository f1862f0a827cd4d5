/*
 * Turns text into 32-bit or 64-bit integers through one parser that takes the width as a flag and
 * reports success as a bool. The Try functions pass that bool on, StrToInt and StrToInt64 turn a
 * failure into a ConvertError carrying the text, and StrToIntDef gives the fallback instead. A
 * result is written only once the whole text was accepted, so a failed Try call leaves the
 * caller's variable as it was.
 */
#include "platform/IntParse.h"

#include <limits>

namespace pravel {

ConvertError::ConvertError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString()),
      text_(text)
{
}

namespace {

// Reads into an unsigned magnitude so that the most negative value parses too; hexadecimal
// texts may fill all bits ("$FFFFFFFF" is -1 as a 32-bit value, as the old conversion read it).
bool parse(QStringView s, qint64& value, bool wide)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // No digit is left to read: the text was empty, only blanks, or a bare "-", "$" or "0x".
    if (i >= n)
        return false;
    const quint64 bits = wide ? 64 : 32;
    const quint64 hexLimit = bits == 64 ? std::numeric_limits<quint64>::max() : 0xFFFFFFFFull;
    const quint64 decLimit = (bits == 64 ? quint64(std::numeric_limits<qint64>::max())
                                         : quint64(std::numeric_limits<qint32>::max())) + (negative ? 1 : 0);
    const quint64 limit = base == 16 ? hexLimit : decLimit;
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tested before multiplying, so the magnitude cannot wrap. With a limit of 2147483647,
        // 214748364 may still take a 7; for an 8 the quotient falls to 214748363 and the text is
        // refused.
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    if (base == 16 && !wide) {
        // The 32 bits become a signed value before the sign in the text applies, so "-$FFFFFFFF"
        // gives 1.
        const qint64 v = qint32(quint32(magnitude));
        value = negative ? -v : v;
    } else {
        // Negating the unsigned magnitude avoids signed overflow: 2^63 turns into the lowest
        // qint64.
        value = qint64(negative ? 0 - magnitude : magnitude);
    }
    return true;
}

}  // namespace

bool TryStrToInt(QStringView text, int& value)
{
    qint64 v = 0;
    if (!parse(text, v, false))
        return false;
    value = int(v);
    return true;
}

bool TryStrToInt64(QStringView text, qint64& value)
{
    return parse(text, value, true);
}

int StrToInt(QStringView text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw ConvertError(text.toString());
    return v;
}

qint64 StrToInt64(QStringView text)
{
    qint64 v = 0;
    if (!TryStrToInt64(text, v))
        throw ConvertError(text.toString());
    return v;
}

int StrToIntDef(QStringView text, int fallback)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : fallback;
}

}  // namespace pravel
