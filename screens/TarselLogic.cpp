/*
 * Turns raw version texts and packed image values into what the screens show, and back, without
 * touching a window. The parsers reduce a version text to a number and, for one form, a two-letter
 * code; AdaptTarsel combines these with the panel type into a set of display switches. The
 * remaining functions work on the values passed to them and keep no state, so they can be called
 * in any order. The expander and account-number functions come in pairs that must stay inverse to
 * each other.
 */
#include "screens/TarselLogic.h"

#include <QLocale>
#include <QTime>

namespace pravel {

namespace {

int hexNumber(const QString& digits)
{
    // Text that is no hexadecimal number counts as 0, the same result as an unknown version.
    bool ok = false;
    const int n = digits.toInt(&ok, 16);
    return ok ? n : 0;
}

// " S" followed by three hexadecimal digits, or an 8-character text whose characters from the
// third on (codeDigits of them) are the number; -1 when the text is neither.
int versionNumber(const QString& versionText, int codeDigits)
{
    // The " S" form is tested first, so an 8-character text that contains " S" is read by that
    // rule and not by position.
    const qsizetype s = versionText.indexOf(QLatin1String(" S"));
    if (s >= 0)
        return hexNumber(versionText.mid(s + 2, 3));
    if (versionText.size() == 8)
        return hexNumber(versionText.mid(2, codeDigits));
    return -1;
}

}  // namespace

TarselVersion ParseTarselVersion(const QString& versionText)
{
    TarselVersion v;
    // The -1 of an unrecognised text becomes 0 here, so version comparisons treat it as the lowest
    // number.
    v.number = qMax(0, versionNumber(versionText, 3));
    if (!versionText.contains(QLatin1String(" S")) && versionText.size() == 8)
        v.code = versionText.left(2);
    return v;
}

int DravonVersionNumber(const QString& versionText)
{
    return qMax(0, versionNumber(versionText, 2));
}

TarselAdaptation AdaptTarsel(int panelType, const TarselVersion& version, bool xl)
{
    TarselAdaptation a;
    const bool dk = version.IsDK();
    const bool fdfa = version.IsFDFA();
    const int n = version.number;
    a.xl = xl;
    a.earlyExpanders = (panelType == 2 && n < 0x2F) || (panelType == 5 && !fdfa) || (xl && !fdfa);
    a.loopTypes30 = dk || fdfa || xl;
    a.bypassRows = panelType == 5 || panelType == 12 || xl || (panelType == 2 && (n < 0x31 || dk));
    a.sensorRows = xl;
    a.alarmChime = panelType == 2 && n >= 0x30 && !(dk || fdfa || xl);
    a.pulseReadOnly = dk;
    a.tamperAlarm = fdfa;
    a.countryLanguage = panelType == 5 || panelType == 12 || xl;
    a.languageLowBits = fdfa;
    // The AC power group gives way to the country and language editors, so the two are never both
    // on.
    a.acPower = !a.countryLanguage && n <= 0x2A;
    return a;
}

int UnpackExpanderType(int byte476, int byte497, int unit)
{
    // Type bit 0 sits at bit unit of byte 476, type bit 1 four bits higher, and type bit 2 at bit
    // unit+4 of byte 497. Unit 1 with type 5 is thus 0x02 in byte 476 and 0x20 in byte 497.
    return ((byte476 >> unit) & 1) | (((byte476 >> (unit + 4)) & 1) << 1) | (((byte497 >> (unit + 4)) & 1) << 2);
}

void PackExpanderType(int& byte476, int& byte497, int unit, int type)
{
    const auto put = [](int& byte, int bit, bool on) { byte = on ? (byte | (1 << bit)) : (byte & ~(1 << bit)); };
    put(byte476, unit, type & 1);
    put(byte476, unit + 4, type & 2);
    put(byte497, unit + 4, type & 4);
}

int ShownProtocolLine(int nibbleLine, int pulseData)
{
    if (nibbleLine != kPulseProtocolsLine)
        return nibbleLine;
    if (pulseData == 0)
        return kPulseProtocolsLine + 1;
    if (pulseData == 1)
        return kPulseProtocolsLine + 2;
    return kPulseProtocolsLine;
}

void PackDravonExpanderType(int& byte476, int unit, int type)
{
    // Type bit 2 lands in this throwaway byte, so only types 0 to 3 survive packing.
    int unused = 0;
    PackExpanderType(byte476, unused, unit, type);
    // Bits 3 and 7 belong to no unit of the three.
    byte476 &= 0x77;
}

bool IsRadioProtocol(int protocol)
{
    return protocol == 12 || protocol == 13;
}

QList<int> WindowSizeLines(int rawMidTime)
{
    switch (rawMidTime) {
    case 1: return {0, 1};
    case 46: return {0, 1, 2};
    case 47: return {0};
    case kNoMidTime: return {3};
    default: return {0, 1, 2, 3};
    }
}

QString WindowText(const QString& midTimeText, int rawMidTime, int rawSize, const QString& timeFormat)
{
    if (midTimeText.isEmpty() || rawMidTime >= kNoMidTime)
        return midTimeText;
    const int size = rawSize * 15 + 15;
    // Sizes 0 to 3 give 15, 30, 45 and 60 minutes on each side; larger ones stay at 60.
    const int half = size > 59 ? 60 : size;
    const int mid = midTimeText.mid(0, 2).toInt() * 60 + midTimeText.mid(3, 2).toInt();
    constexpr int day = 24 * 60;
    const auto format = [&timeFormat](int minutes) {
        QString t = QTime(0, 0).addSecs(qint64(minutes) * 60).toString(timeFormat).left(5);
        // "8:00:00" keeps "8:00", "7:30 PM" keeps "7:30".
        if (t.size() == 5 && !t[4].isLetterOrNumber())
            t.chop(1);
        return t.trimmed();
    };
    // The remainder of a negative number is negative in C++, hence the added day: 00:00 less 15
    // minutes is -15, which becomes 1425, or 23:45.
    return format(((mid - half) % day + day) % day) + QLatin1String(" - ") + format((mid + half) % day);
}

QString LocaleTimeFormat()
{
    return QLocale::system().timeFormat(QLocale::ShortFormat);
}

QString PadAccountNumber(const QString& entry)
{
    // Longer entries are not cut, and an empty one becomes eight zeros, which StripAccountNumber
    // turns back into an empty text.
    return entry.rightJustified(8, QLatin1Char('0'));
}

QString StripAccountNumber(const QString& stored)
{
    qsizetype i = 0;
    while (i < stored.size() && stored[i] == QLatin1Char('0'))
        ++i;
    return stored.mid(i);
}

QString CutAtFirstBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank + 1);
}

StringList HouseCodeList()
{
    QStringList lines;
    for (char letter = 'A'; letter <= 'P'; ++letter)
        lines.append(QStringLiteral("%1=%2").arg(QLatin1Char(letter)).arg(int(letter)));
    // The entries run from "A=65" to "P=80".
    return StringList(lines);
}

QString CustomDescriptorName(const QString& text, const QString& customWord, int number)
{
    // Blank text counts as empty; other text keeps its outer spaces.
    const QString name = text.trimmed().isEmpty() ? QLatin1Char('<') + customWord + QLatin1Char('>') : text;
    return QStringLiteral("%1 (%2)").arg(name).arg(number);
}

}  // namespace pravel
