#include "monitor/LogRecords.h"

#include "foundation/Utils.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"
#include "platform/IntParse.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <array>
#include <cstring>

namespace pravel {

namespace {

constexpr int kTextAt = kLogTextAt;
constexpr int kTextBytes = kLogTextBytes;
constexpr int kDateAt = kLogDateAt;
constexpr int kDateChars = kLogDateChars;
// Event codes take six bits in both record forms.
constexpr int kCodeCount = 64;

// The name part of a lookup line, as the grid's lookup takes it: everything before the last "=".
QString lineName(const QString& line)
{
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString lineAt(const StringList& list, int i)
{
    return i >= 0 && i < list.Count() ? list[i] : QString();
}

int rangeRow(int code, const StringList& ranges)
{
    return LogRangeRow(code, ranges);
}

// Every code no line names gets a line of its own, so that the event column never stays blank
// for a record whose code this firmware's lists do not know.
void addUnknownLines(StringList& list, const QString& unknown)
{
    std::array<bool, kCodeCount> named{};
    for (const QString& line : list) {
        int value = 0;
        if (TParameter::LookUpLineValue(line, value) && value >= 0 && value < kCodeCount)
            named[size_t(value)] = true;
    }
    for (int code = 0; code < kCodeCount; ++code) {
        if (named[size_t(code)])
            continue;
        QString name = unknown;
        name.replace(QLatin1Char('?'), QString::number(code));
        list.Add(name + QLatin1Char('=') + QString::number(code));
    }
}

// 1 to 3 hexadecimal digits and nothing else, else 0: a version text that does not hold a
// format number counts as the oldest format of its kind.
int hexOrZero(QStringView digits)
{
    if (digits.isEmpty())
        return 0;
    int value = 0;
    for (QChar c : digits) {
        const int d = QStringView(QStringLiteral("0123456789abcdef")).indexOf(c.toLower());
        if (d < 0)
            return 0;
        value = value * 16 + d;
    }
    return value;
}

// The zone/user text field: at most 45 bytes, NUL-terminated when shorter. A long name or a
// translated prefix is cut here rather than running on into the date field.
void putText(uchar* row, const QString& text)
{
    const QByteArray bytes = FromUnicode(text, ParamCodePage());
    const qsizetype used = WholeCharPrefix(bytes, kTextBytes, ParamCodePage());
    std::memcpy(row + kTextAt, bytes.constData(), size_t(used));
    if (used < kTextBytes)
        row[kTextAt + used] = 0;
}

// The date field: exactly 15 bytes, space-padded, no terminator.
void putDate(uchar* row, const QString& text)
{
    const QByteArray bytes = FromUnicode(text, ParamCodePage());
    const qsizetype used = WholeCharPrefix(bytes, kDateChars, ParamCodePage());
    std::memcpy(row + kDateAt, bytes.constData(), size_t(used));
    std::memset(row + kDateAt + used, ' ', size_t(kDateChars - used));
}

// The character that parts the year from the day and month; none where the format runs them
// together.
QString separatorAt(const QString& format, qsizetype i)
{
    return i >= 0 && i < format.size() && !format[i].isLetterOrNumber() ? QString(format[i]) : QString();
}

}  // namespace

int LogRangeRow(int code, const StringList& ranges)
{
    try {
        return FindRangeEntry(code, ranges);
    } catch (const ConvertError&) {
        return -1;
    }
}

// --- Tarsel family and type 3 ---------------------------------------------------------------------

TarselLogFormat TarselLogFormatOf(int panelType, const QString& version, const QByteArray& raw, int recordLength)
{
    TarselLogFormat f;
    const qsizetype s = version.indexOf(QLatin1String(" S"));
    if (s >= 0) {
        f.number = hexOrZero(QStringView(version).mid(s + 2, 3));
    } else if (version.size() == 8) {
        f.number = hexOrZero(QStringView(version).mid(2, 3));
        f.dk = version.startsWith(QLatin1String("DK"));
    }
    // The marker's number sits in bytes 1 and 2, so a record must have them; an empty block
    // has no last record to test.
    if (recordLength >= 3 && raw.size() >= recordLength) {
        const qsizetype last = (raw.size() / recordLength - 1) * recordLength;
        if (raw[last] == 0) {
            f.marker = true;
            f.number = qint16(quint16(uchar(raw[last + 1])) | quint16(uchar(raw[last + 2])) << 8);
        }
    }
    if (panelType == 3 || panelType == 5 || panelType == 12 || panelType == 14)
        f.number = 37;
    f.textClass = f.number < 35 ? 0 : (f.number >= 49 && !f.dk ? 2 : 1);
    return f;
}

StringList TarselEventList(const TarselLogLists& lists, int textClass, int panelType)
{
    StringList out;
    const int n = lists.type25.Count() + (textClass == 2 ? 2 : 0);
    for (int i = 0; i < n; ++i) {
        QString line;
        if (textClass == 2) {
            // Zone bypassed and its restore take codes 11 and 12; every later event moves up two.
            if (i < 10)
                line = lineAt(lists.type25, i);
            else if (i < 12)
                line = lineAt(lists.type31, i - 10);
            else
                line = lineName(lineAt(lists.type25, i - 2)) + QLatin1Char('=') + QString::number(i + 1);
        } else if (textClass == 0 && i >= 17 && i <= 20) {
            line = lineAt(lists.type24, i - 17);
        } else if ((i == 21 || i == 22) && panelType != 2 && panelType != 5) {
            line = lineAt(lists.type30, i - 21);
        } else {
            line = lineAt(lists.type25, i);
        }
        // A list a translation left short has no line to give; the unknown lines cover its codes.
        if (!line.isEmpty())
            out.Add(line);
    }
    addUnknownLines(out, lists.unknown);
    return out;
}

LogPrefixes TarselPrefixesOf(const QString& zoneUserName)
{
    QString rest = zoneUserName;
    const auto word = [&rest](bool last) {
        const qsizetype slash = last ? -1 : rest.indexOf(QLatin1Char('/'));
        const QString w = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QString() : rest.mid(slash + 1);
        return w.trimmed() + QLatin1Char(' ');
    };
    LogPrefixes p;
    p.zone = word(false);
    p.user = word(false);
    p.unit = word(true);
    return p;
}

void TarselRecordDecoder::Decode(const uchar* r, uchar* w) const
{
    const bool byte1Partition = panelType == 2 || panelType == 5 || panelType == 14;
    const int cls = textClass == 0 || textClass == 2 ? textClass : 1;
    const int c = r[0] & 0x3F;
    w[0] = uchar(c);
    // The Sys column reads bits 3-5, so partition p lands in bits 4-5 and shows p + 1; bit 3
    // set shows no partition at all.
    if (byte1Partition)
        w[1] = uchar(r[1] & 0xF0);
    else
        w[1] = uchar((r[0] & 0xC0) | (((r[1] >> 5) & 0x03) << 4));

    QString text(30, QLatin1Char(' '));
    int k = -1;
    if (lists)
        k = rangeRow(c, cls == 0 ? lists->range24 : (cls == 1 ? lists->range25 : lists->range31));
    // Home automation on and off of type 3 name a user and the unit it switched.
    const bool unitCarrying = cls == 1 && panelType == 3 && (c == 22 || c == 23);
    if (unitCarrying)
        k = 0;

    const int shift = cls == 2 ? 2 : 0;
    if (k == 0) {
        const bool unitEvent = c >= 16 + shift && c <= 21 + shift;
        if (unitEvent || c == 31 + shift)
            w[1] |= 0x08;
        if (unitEvent) {
            const int number = (cls == 0 && panelType == 2) ? (r[1] & 0x0F) : (r[1] & 0x3F);
            text = prefixes.unit + QString::number(number + 1);
        } else {
            const int number = byte1Partition ? (r[1] & 0x0F) : (r[1] & 0x1F);
            text = QString::number(number);
            if (number == 0) {
                text += QLatin1String(" - Pravel/System");
            } else if (number <= userNames.size() && !userNames[number - 1].trimmed().isEmpty()) {
                text += QLatin1String(" - ") + userNames[number - 1];
            }
            if (unitCarrying) {
                const int unit = ((r[1] >> 5) & 0x07) | (((r[4] >> 4) & 0x03) << 3);
                text += QLatin1String("; ") + prefixes.unit + QString::number(unit);
                w[1] |= 0x08;
            }
            text = prefixes.user + text;
        }
    } else {
        if (c >= 32 + shift && c <= 37 + shift)
            w[1] = uchar((w[1] & 0xC0) | ((r[1] & 0x03) << 4));
        else
            w[1] |= 0x08;
        if (k == 1) {
            const int zone = r[1] & 0x1F;
            text = QString::number(zone + 1);
            if (zone < zoneNames.size() && !zoneNames[zone].trimmed().isEmpty())
                text += QLatin1String(" - ") + zoneNames[zone];
            text = prefixes.zone + text;
        }
    }
    putText(w, text);

    const int minute = r[2] & 0x3F;
    const int hour = ((r[3] >> 5) & 0x07) + 8 * ((r[2] >> 6) & 0x03);
    putDate(w, LogDateText(r[3] & 0x1F, r[4] & 0x0F, hour, minute));
}

// --- panel types 8 and 9 --------------------------------------------------------------------------

StringList XlEventList(const XlLogLists& lists)
{
    StringList out = lists.events;
    addUnknownLines(out, lists.unknown);
    return out;
}

LogPrefixes XlPrefixesOf(const XlLogLists& lists)
{
    const auto word = [&lists](int k) {
        return QLatin1Char(' ') + lineName(lineAt(lists.devices, k)) + QLatin1Char(' ');
    };
    LogPrefixes p;
    p.zone = word(0);
    p.user = word(1);
    p.keypad = word(2);
    p.panel = word(3);
    return p;
}

void XlRecordDecoder::Decode(const uchar* r, int recordLength, uchar* w) const
{
    if (recordLength < kNeededBytes) {
        // Too short for the layout: show what the record holds rather than read past it.
        w[0] = 0;
        w[1] = 0;
        const QByteArray bytes(reinterpret_cast<const char*>(r), qMax(recordLength, 0));
        putText(w, QString::fromLatin1(bytes.toHex(' ').toUpper()));
        std::memset(w + kDateAt, 0, kDateChars);
        return;
    }
    const auto deviceWord = [this](int k) { return lists ? lineName(lineAt(lists->devices, k)) : QString(); };

    const int c = r[5] & 0x3F;
    const int n = r[6];
    w[0] = uchar(c);
    w[1] = (r[5] & 0x80) ? 1 : 0;

    const int k = lists ? rangeRow(c, lists->eventRanges) : -1;
    QString text = QLatin1Char(' ') + QString::number(n);
    if (k == 0) {
        text = prefixes.zone + text;
    } else if (k == 1 && c == 11 && n == 0) {
        text = QLatin1Char(' ') + deviceWord(6);
    } else if (n >= 1 && n <= 4) {
        text = prefixes.user + QString::number(n) + QLatin1String(" - ") + userNames.value(n - 1);
    } else if (n == 5) {
        text = prefixes.user + QString::number(n) + QLatin1Char(' ') + deviceWord(7);
    } else if (n >= 42 && n <= 44) {
        text = prefixes.keypad + QString::number(n - 41);
        if (k == 2)
            text += QLatin1Char(' ') + deviceWord(5);
    } else if (n == 0) {
        text = prefixes.panel;
    }
    putText(w, text);

    const int date = r[0] | (r[1] << 8);
    putDate(w, LogDateText(r[2] & 0x1F, ((date >> 10) & 0x0F) + 1, r[3] & 0x1F, r[4] & 0x3F, date & 0x3FF));
}

// --- dates ----------------------------------------------------------------------------------------

bool LogStamp::Possible() const
{
    // 2000 is a leap year: a record without a year may be of any.
    const int inYear = 2000 + std::max(year, 0);
    return month >= 1 && month <= 12 && day >= 1 && day <= QDate(inYear, month, 1).daysInMonth() && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && seconds <= 59;
}

QString LogDateText(int day, int month, int hour, int minute, int yearFrom2000)
{
    return LogDateText(LogStamp{day, month, hour, minute, yearFrom2000, -1}, true);
}

QString LogDateText(const LogStamp& s, bool showYear)
{
    if (!s.Possible())
        return QStringLiteral("Invalid date").leftJustified(kDateChars, QLatin1Char(' '), true);

    const int yearFrom2000 = showYear ? s.year : -1;
    // Day and month alone are shown: any leap year holds them.
    const QDateTime stamp(QDate(2000, s.month, s.day), QTime(s.hour, s.minute));
    QString text = FormatDateStamp(stamp, dsNoYear);
    const QString& format = ListDateFormat;
    const qsizetype firstY = format.indexOf(QLatin1Char('y'));
    if (yearFrom2000 >= 0 && firstY >= 0) {
        // The year goes where the short date format has it, with the separator the year-less
        // text dropped; the time part " HH:MM" is always six characters.
        const QString year = QStringLiteral("%1").arg(yearFrom2000, 2, 10, QLatin1Char('0'));
        const qsizetype lastY = format.lastIndexOf(QLatin1Char('y'));
        const QStringView before = QStringView(format).left(firstY);
        const bool yearFirst = !before.contains(QLatin1Char('d')) && !before.contains(QLatin1Char('M'));
        if (yearFirst) {
            const QString sep = separatorAt(format, lastY + 1);
            text.prepend(year + sep);
        } else {
            const QString sep = separatorAt(format, firstY - 1);
            text.insert(qMax<qsizetype>(text.size() - 6, 0), sep + year);
        }
    }
    return text.leftJustified(kDateChars, QLatin1Char(' '), true);
}

}  // namespace pravel
