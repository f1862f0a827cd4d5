/*
 * Turns raw event log records into the cells the log view shows, and reads firmware versions,
 * serial number and device signatures from the data that comes with the log. WLessLogStateOf
 * settles once which bit layout and which lists a log needs; WLessEventList and the record decoder
 * then work from that state. Decode normalizes each record into a row buffer holding code, report
 * state and date, and returns the source separately as text. The cell functions rework those
 * values for display, and WLessLogText exports finished lines. The firmware record sits at the end
 * of the log and is recognised by not looking like an event.
 */
#include "monitor/WLessLog.h"

#include "foundation/Utils.h"
#include "link/DeviceSignature.h"
#include "link/WirelessSignatures.h"
#include "mainwindow/DevSignatures.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/CodePage.h"

#include <QDate>

#include <algorithm>
#include <cstring>

namespace pravel {

namespace {

// Two bytes of the row buffer, low byte first, holding the six two-bit channel states. Only the
// channel layout writes them.
constexpr int kChannelsAt = 62;

// The ten digits end at 22 + 10 = 32, exactly where the signatures begin, so one size check
// against kSignaturesAt covers the whole serial number.
constexpr int kSerialAt = 22;
constexpr int kSerialDigits = 10;
constexpr int kSignaturesAt = 32;
constexpr int kSignaturesNeed = 512;  // a block this long holds the 24 records
// An index into the captions and also the key of the control panel's entry in the signature table.
constexpr int kControlPanelCaption = 10;

// Devices words the texts name.
enum Word : int {
    wControlPanel = 0, wHa = 1, wPstn = 2, wGsm = 3, wRemote = 4, wWiredKeypad = 5, wSiren = 6, wOneButton = 7,
    wTask = 11, wLan = 12, wZoneExpander = 13, wVoice = 14, wRf = 15, wTu = 16, wUnknown = 17, wGprs = 22,
    wKeySwitch = 23, wOutOfRange = 24, wWifi = 25, wSchedule = 26
};

// Source groups (rows of the Range lists).
enum Group : int { gNone = -1, gZone = 0, gUser = 1, gDevice = 2, gJamming = 3, gTask = 4, gGsm = 5, gRadioReset = 6 };

// Assembles the bytes low byte first, so the result depends on neither host byte order nor
// alignment. The casts come before the shifts so that a top byte of 0x80 or more does not shift
// into a sign bit.
quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 le64(const uchar* p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// Yields -1 for a line that LookUpLineValue finds no value in.
int lineValue(const QString& line)
{
    int value = -1;
    return TParameter::LookUpLineValue(line, value) ? value : -1;
}

// VersionFeature11 for panel type 11, VersionFeature with the type for the others.
bool feature(const QString& version, int number, int panelType)
{
    return panelType == 11 ? VersionFeature11(version, number) : VersionFeature(version, number, panelType);
}

// Writes at most room bytes and cuts before a character that would not fit whole, so a multi-byte
// character is never split. Padded fields are filled with blanks and get no terminator; unpadded
// ones get a zero byte only when there is space left for it.
void putBytes(uchar* row, int at, int room, const QString& text, bool pad)
{
    const QByteArray bytes = FromUnicode(text, ParamCodePage());
    const qsizetype used = WholeCharPrefix(bytes, room, ParamCodePage());
    std::memcpy(row + at, bytes.constData(), size_t(used));
    if (pad)
        std::memset(row + at + used, ' ', size_t(room - used));
    else if (used < room)
        row[at + used] = 0;
}

// The digit count is a minimum: 0x12 with 3 digits gives "012", while 0x1234 with 3 digits still
// gives all four.
QString hexText(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Entry number of a name list, " - " and the name, when it has one.
QString named(const QStringList& list, int number)
{
    if (number >= 1 && number <= list.size() && !list[number - 1].trimmed().isEmpty())
        return QStringLiteral(" - ") + list[number - 1];
    return QString();
}

// A slot beyond the end gives a short or empty array, so callers first check that the block has
// kSignaturesNeed bytes.
QByteArray signatureAt(const QByteArray& names, int slot)
{
    return names.mid(kSignaturesAt + kSignatureRecordSize * slot, kSignatureRecordSize);
}

// The caller's captions win; an index they do not reach falls back to the built-in ones, and one
// outside both gives an empty text.
QString captionOf(const QStringList& captions, int index)
{
    if (index >= 0 && index < captions.size())
        return captions[index];
    return WLessDefaultCaptions().value(index);
}

// A record whose date bytes make a date of its layout reads as an event; the firmware record
// the upload writes ends in 0xFF or has no date at all.
bool looksLikeEvent(const uchar* r)
{
    if (r[7] == 0xFF)
        return false;
    // The layout is not known here, so the date is tried in both packings: the one in bytes 4 to 7
    // and the channel one spread over the 64-bit value. The bit positions must stay the same as
    // those in Decode.
    const quint32 v = le32(r + 4);
    const quint64 w = le64(r);
    // Without the year: the firmware record is told from an event by whether its bytes could be
    // a date of any year.
    const bool basic =
        LogStamp{int((v >> 16) & 0x1F), int((v >> 21) & 0x0F), int((v >> 11) & 0x1F), int((v >> 5) & 0x3F)}.Possible();
    const bool channel =
        LogStamp{int((w >> 49) & 0x1F), int((w >> 54) & 0x0F), int((w >> 44) & 0x1F), int((w >> 38) & 0x3F)}.Possible();
    return basic || channel;
}

}  // namespace

// Cuts at the last equals sign, so "A=B=5" gives "A=B". A line without one is returned whole, and
// an index outside the list gives an empty text.
QString WLessWord(const StringList& list, int n)
{
    if (n < 0 || n >= list.Count())
        return QString();
    const QString& line = list[n];
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// --- the firmware record ----------------------------------------------------------------------

WLessTrailer WLessTrailerOf(const QByteArray& raw, int recordLength)
{
    // Both length checks come first: they rule out a division by zero and guarantee one full
    // record to read. Every early return hands back a trailer not marked as present.
    WLessTrailer t;
    if (recordLength < kWLessRecordBytes || raw.size() < recordLength)
        return t;
    // Finds the last whole record and ignores a remainder: 100 bytes in records of 16 give (6 - 1)
    // * 16 = 80, and the final 4 bytes are not looked at.
    const qsizetype last = (raw.size() / recordLength - 1) * recordLength;
    const auto* r = reinterpret_cast<const uchar*>(raw.constData() + last);
    // In the short form only byte 1 and the lowest bit of byte 2 may be set, everything else being
    // zero. Such a record is accepted without the date test.
    t.shortForm = r[0] == 0 && r[2] <= 1 && r[3] == 0 && r[4] == 0 && r[5] == 0 && r[6] == 0 && r[7] == 0;
    if (!t.shortForm && looksLikeEvent(r))
        return t;
    t.present = true;
    t.bytes = raw.mid(last, kWLessRecordBytes);
    // The short form keeps its number one byte later: 00 34 01 reads as 0x134, while in the long
    // form 34 01 at the start gives the same.
    t.firmware = t.shortForm ? (r[1] | r[2] << 8) : (r[0] | r[1] << 8);
    return t;
}

// The mask keeps the number to exactly four hex digits, of which the first is dropped: 0x1234
// gives "S234".
QString WLessFirmwareText(int firmware)
{
    return QLatin1Char('S') + hexText(firmware & 0xFFFF, 4).mid(1, 3);
}

QString WLessCaptionFirmware(const WLessTrailer& trailer, int panelType, const QByteArray& names,
                             const QStringList& captions)
{
    // Without a firmware record nothing is shown, even when the names block holds signatures.
    if (!trailer.present)
        return QString();
    const auto* r = reinterpret_cast<const uchar*>(trailer.bytes.constData());
    const auto word = [r](int at) { return r[at] | r[at + 1] << 8; };
    QString text;
    if (trailer.shortForm) {
        if (trailer.firmware != 0)
            text += QStringLiteral(" CP:") + hexText(trailer.firmware, 3);
        return text;
    }
    // For this type all versions come from the trailer itself, low byte first, and a zero version
    // is left out. Bytes 34 02 05 at the start give " CP:234H05".
    if (panelType == 6) {
        if (word(0) != 0)
            text += QStringLiteral(" CP:") + hexText(word(0), 3) + QLatin1Char('H') + hexText(r[2], 2);
        if (word(3) != 0)
            text += QStringLiteral(" PSTN:") + hexText(word(3), 3);
        if (word(5) != 0)
            text += QStringLiteral(" GSM:") + hexText(word(5), 3);
        return text;
    }
    // These types take their versions from the signatures in the names block; the trailer only had
    // to be present. Other types, or a block too short for all records, give an empty text.
    if ((panelType != 10 && panelType != 11 && panelType != 15) || names.size() < kSignaturesNeed)
        return text;
    const auto& groups = DeviceSignatureTable();
    for (int slot = 0; slot < int(groups.size()) && slot < kSignatureGroups; ++slot) {
        // A key below 1 ends the table walk, not just this slot.
        if (groups[size_t(slot)].key < 1)
            break;
        const QByteArray record = signatureAt(names, slot);
        if (IsEmptySignature(record))
            continue;
        // Signature versions are stored high byte first, the reverse of the trailer: 02 34
        // followed by 05 shows as "234.05".
        const int version = uchar(record[2]) << 8 | uchar(record[3]);
        text += QLatin1Char(' ') + captionOf(captions, groups[size_t(slot)].key) + QLatin1Char(':') + hexText(version, 3) +
                QLatin1Char('.') + hexText(uchar(record[4]), 2);
    }
    return text;
}

// --- the conversion -------------------------------------------------------------------------

WLessLogState WLessLogStateOf(int panelType, const QString& customerVersion, const QString& logFirmware,
                              const QString& panelVersion, bool restricted)
{
    WLessLogState s;
    s.panelType = panelType;
    s.restricted = restricted;
    // Two versions are asked on purpose: log answers for the firmware of the log, customer for the
    // version kept with the customer. Mixing them up would select the wrong layout or event lists.
    const auto log = [&](int f) { return feature(logFirmware, f, panelType); };
    const auto customer = [&](int f) { return feature(customerVersion, f, panelType); };
    s.logF7 = log(7);
    s.logF8 = log(8);
    s.logF10 = log(10);
    s.logF14 = log(14);
    s.logF17 = log(17);
    s.feature8 = s.logF8;

    // The first matching case wins, and without a match the layout stays the one the state starts
    // with. This must come before the event flags, which depend on whether the channel layout was
    // chosen.
    if (panelType == 6 && log(19)) {
        s.layout = WLessLayout::Report;
    } else if (panelType == 15) {
        s.layout = WLessLayout::Channel;
        s.restrictedFilter = true;
    } else if (panelType == 10 && (customer(35) || customer(63))) {
        s.layout = WLessLayout::Channel;
        s.restrictedFilter = customer(43);
    }
    const bool channel = s.layout == WLessLayout::Channel;

    s.extendedEvents = panelType == 11 || panelType == 15 ||
                       (panelType == 10 && (customer(34) || customer(38) || channel)) ||
                       (panelType == 6 && customer(28));
    s.hybrid = panelType == 10 && customer(29);
    const bool sourceSet10 = customer(34) || customer(35) || customer(63) || feature(panelVersion, 38, panelType);
    // Panel types other than 10 use the extended source ranges whatever their version; type 10
    // needs one of the listed features, one of them asked of the panel's own version.
    s.extendedSources = panelType != 10 || sourceSet10;
    // Applies only while the plain ranges are in use; SourceText then treats four codes as device
    // events whatever those ranges say.
    s.deviceException = panelType == 10 && !s.extendedSources && (customer(29) || customer(31));
    // Asked with type 10 for every panel, not with the panel's own type.
    s.sirenNames = feature(customerVersion, 63, 10) && feature(customerVersion, 68, 10);
    return s;
}

StringList WLessEventList(const WLessLogLists& lists, const WLessLogState& s)
{
    // The order of the lists matters: a line appended later does not displace an earlier one with
    // the same code, because the first is the one shown.
    StringList out = lists.typeWLess;
    const auto add = [&out](const StringList& more) {
        for (const QString& line : more)
            out.Add(line);
    };
    if (s.logF7)
        add(lists.type135);
    if (s.logF8)
        add(lists.type186);
    if (s.logF10)
        add(lists.type204);
    if (s.panelType == 6) {
        if (s.logF14)
            add(lists.type206);
        if (s.logF17)
            add(lists.type209);
    }
    if (s.extendedEvents) {
        add(lists.type250);
        // Codes 78 and 79 read as environmental events: the first line of each code is taken
        // over (the column shows the first line of a code), or one is added for it.
        for (const QString& misc : lists.miscEvents) {
            const int code = lineValue(misc);
            int at = -1;
            for (int i = 0; i < out.Count() && at < 0; ++i) {
                if (lineValue(out[i]) == code)
                    at = i;
            }
            if (at >= 0)
                out.SetStrings(at, misc);
            else
                out.Add(misc);
        }
        // Comes after the environmental lines, so those keep precedence over a line for the same
        // code in this list.
        add(lists.typeKRV);
    } else if (s.panelType == 10) {
        // A type 10 panel without extended events gets the common list plus one of two variants.
        // Other types without extended events get neither.
        add(lists.type250);
        add(s.hybrid ? lists.typeHyb : lists.typePelmar);
    }
    return out;
}

QString WLessRecordDecoder::word(int n) const
{
    return lists ? WLessWord(lists->devices, n) : QString();
}

// Fills w with the event code in byte 0, flags in byte 1 whose low three bits are the report
// state, the channel states where the layout has them, and the date. False means the restricted
// view hides the record; w is then already partly written and text is untouched. Bytes not
// mentioned keep what the caller put there.
bool WLessRecordDecoder::Decode(const uchar* record, int recordLength, uchar* w, QString& text) const
{
    if (recordLength < kWLessRecordBytes) {
        // Too short for any layout: the bytes it has, no event and no date.
        const QByteArray bytes(reinterpret_cast<const char*>(record), std::max(recordLength, 0));
        text = QString::fromLatin1(bytes.toHex(' ').toUpper());
        w[0] = 0;
        w[1] = 0;
        return true;
    }
    // The view's own copy: the channel layout's fields are moved into the bytes of the others.
    uchar r[kWLessRecordBytes];
    std::memcpy(r, record, sizeof r);
    // Must be taken before the channel layout shifts r, since channel states and the channel date
    // are read from the unshifted bits.
    const quint64 whole = le64(r);

    int report = 0;
    w[0] = r[1];
    switch (state.layout) {
    case WLessLayout::Report:
        // The low three bits are cleared for the report state. Any of bits 3 to 5 gives 1;
        // otherwise bits 1 and 2 count only with bit 7 set, and bit 0 decides the rest. So 0x08
        // gives 1, 0x84 gives 2, 0x81 gives 0 and 0x80 gives 4.
        w[1] = uchar(r[0] & ~0x07);
        if (r[0] & 0x38)
            report = 1;
        else if (r[0] & 0x80)
            report = ((r[0] >> 1) & 3) == 2 ? 2 : ((r[0] >> 1) & 3) == 3 ? 3 : (r[0] & 1) ? 0 : 4;
        else
            report = (r[0] & 1) ? 0 : 4;
        break;
    case WLessLayout::Channel: {
        w[1] = 0;
        // Bit 13 overrides the channel states and leaves the channel bytes of w unwritten.
        // WLessReportCell returns before using them when the state is 4.
        if (whole & (quint64(1) << 13)) {
            report = 4;
        } else {
            // Bits 0 to 11 hold six states of two bits, channel 1 lowest. Channel 1 at state 1 and
            // channel 2 at state 2 give 1 | 2 << 2 = 9, and the report state becomes 1.
            int channels = 0;
            bool any1 = false, any2 = false, any3 = false;
            for (int i = 1; i <= 6; ++i) {
                const int s = int((whole >> (2 * i - 2)) & 3);
                channels |= s << (2 * i - 2);
                // Channels 1 to 5 at state 1 set bits 3 to 7 of the flag byte. The sixth is left
                // out because its bit would fall outside the byte; its state is still kept in the
                // channel bytes.
                if (s == 1 && i <= 5)
                    w[1] = uchar(w[1] | (1 << (i + 2)));
                any1 |= s == 1;
                any2 |= s == 2;
                any3 |= s == 3;
            }
            w[kChannelsAt] = uchar(channels & 0xFF);
            w[kChannelsAt + 1] = uchar(channels >> 8);
            // One channel at state 1 outranks the others, then state 2, then state 3. The numbers
            // cross over here: channel state 2 becomes report state 3, and channel state 3 becomes
            // 2.
            report = any1 ? 1 : any2 ? 3 : any3 ? 2 : 0;
        }
        // Moves the fields starting at bit 14 to byte boundaries: code to byte 1, number to byte
        // 2, detail to byte 3, where the other layouts have them. Byte 0 must be read again
        // afterwards, as w[0] was set from the unshifted byte.
        const quint32 moved = le32(r + 1) >> 6;
        for (int i = 0; i < 4; ++i)
            r[1 + i] = uchar(moved >> (8 * i));
        w[0] = r[1];
        break;
    }
    case WLessLayout::Basic:
        // Bit 0 clear gives 4. With it set, bits 1 and 2 are the state, except that with feature 8
        // they count only when bit 7 is set: 0x05 gives 2 without the feature and 0 with it, while
        // 0x85 gives 2 either way.
        w[1] = uchar(r[0] & ~0x07);
        if (!(r[0] & 1))
            report = 4;
        else if (!(state.feature8 && !(r[0] & 0x80)))
            report = (r[0] >> 1) & 3;
        break;
    }
    // The state is at most 4, so it fits the three bits left free above.
    w[1] = uchar(w[1] | report);
    const int code = w[0];

    // Type 15 hides a fixed set of codes. For other types, row 1 of the hidden ranges is always
    // dropped and row 0 only while restrictedFilter is off. Without lists nothing is hidden.
    if (state.restricted && lists) {
        if (state.panelType == 15) {
            if (code == 32 || code == 33 || code == 58 || code == 59 || code == 60 || code == 89)
                return false;
        } else {
            const int row = LogRangeRow(code, lists->hidden);
            if (row == 1 || (row == 0 && !state.restrictedFilter))
                return false;
        }
    }

    // Relies on the number and detail being in bytes 2 and 3 by now, which the channel layout
    // achieves only through its shift.
    text = SourceText(code, r[2], r[3]);

    // The column shows no year, but the record has one: a 29 February of another year is no date.
    LogStamp stamp;
    // This packing has no seconds, so that field is left as the stamp starts with it.
    if (state.layout == WLessLayout::Channel) {
        stamp.minute = int((whole >> 38) & 0x3F);
        stamp.hour = int((whole >> 44) & 0x1F);
        stamp.day = int((whole >> 49) & 0x1F);
        stamp.month = int((whole >> 54) & 0x0F);
        stamp.year = int((whole >> 58) & 0x3F);
    } else {
        // Bytes C5 73 65 00 give 0x6573C5: day 5, month 3, 14:30, and 5 * 2 = 10 seconds, because
        // seconds are stored in steps of two.
        const quint32 v = le32(r + 4);
        stamp.seconds = int(v & 0x1F) * 2;
        stamp.minute = int((v >> 5) & 0x3F);
        stamp.hour = int((v >> 11) & 0x1F);
        stamp.day = int((v >> 16) & 0x1F);
        stamp.month = int((v >> 21) & 0x0F);
        stamp.year = int(v >> 25);
    }
    // Seconds are added only outside the restricted view and only to a possible date, without a
    // leading zero. A negative seconds value is shown as 0.
    QString date = LogDateText(stamp, false).trimmed();
    if (!state.restricted && stamp.Possible())
        date += QLatin1Char(':') + QString::number(std::max(stamp.seconds, 0));
    putBytes(w, kLogDateAt, kLogDateChars, date, true);
    return true;
}

// The row of the ranges in which the code falls decides what n and d mean: a zone, a user or
// device, a module, a task or plain numbers. A code in no row, or a decoder without lists, gives
// an empty text.
QString WLessRecordDecoder::SourceText(int code, int n, int d) const
{
    if (!lists)
        return QString();
    int group = LogRangeRow(code, state.extendedSources ? lists->rangeKRV : lists->rangeWLess);
    if (state.deviceException && (code == 38 || code == 39 || code == 82 || code == 83))
        group = gDevice;
    QString text = QLatin1Char(' ') + QString::number(n);
    switch (group) {
    case gZone:
        return zoneText(code, n, d);
    case gUser:
        // The number byte alone names a user's source: byte 3 (the way a remote command came, a
        // zone) never turns the wired keypads' numbering off, whatever it holds, 17 included.
        // Only the keypads' own device event (device value 17) numbers every keypad plainly.
        return deviceText(n >> 6, n & 0x3F, true, code, d);
    case gDevice:
        // The detail byte picks the kind of device and n its number; for 0, n itself encodes a
        // module. An unlisted value shows just the number, and sirens show no number unless
        // sirenNames is set.
        switch (d) {
        case 0: return moduleText(n);
        case 17: return deviceText(3, n, false, code, d);
        case 18: return deviceText(1, n, true, code, d);
        case 19: return deviceText(2, n, true, code, d);
        case 20: return state.sirenNames ? deviceText(6, n, true, code, d) : word(wSiren);
        case 21:
        case 22: return zoneText(code, n, d);
        case 24: return deviceText(4, n, true, code, d);
        case 25: return deviceText(5, n, true, code, d);
        default: return text;
        }
    case gJamming:
        return n >= 1 && n <= 3 ? word(n + 7) : text;
    case gTask:
        text = word(wTask) + text;
        if (sources.newestScreen && sources.f63)
            text += QStringLiteral(" (state ") + QString::number(d) + QLatin1Char(')');
        // The line number spans both bytes, n being the low one: n = 2 and d = 1 give 258.
        if (sources.newestScreen && sources.type15)
            text += QStringLiteral(" (line ") + QString::number(n | d << 8) + QLatin1Char(')');
        return text;
    case gGsm:
        return text;
    case gRadioReset:
        return QString::number(n) + QStringLiteral(", ") + QString::number(d);
    default:
        return QString();
    }
}

QString WLessRecordDecoder::zoneText(int code, int n, int d) const
{
    QString text = sources.zone + QLatin1Char(' ') + QString::number(n) + named(sources.zones, n);
    if (code >= 103 && code <= 106) {
        // Heat and freeze events carry the temperature: six bits of degrees, bit 7 the sign,
        // 63 and above out of the sensor's range.
        int t = d & 0x3F;
        QString value;
        if (t >= 63) {
            value = word(wOutOfRange);
        } else {
            // The sign is a separate bit, not two's complement: d = 0x94 holds 20 with bit 7 set
            // and reads as -20.
            if (d & 0x80)
                t = -t;
            const bool f = sources.newestScreen && sources.fahrenheit;
            value = QString::number(f ? ConvertTemperature(t, true) : t) + (f ? QStringLiteral(" F") : QStringLiteral(" C"));
        }
        // The carriage return marks where WLessSplitZoneText later moves the temperature over to
        // the event column.
        text += QStringLiteral("\r: ") + value;
    }
    return text;
}

// Kinds 0 to 3 are also what the top two bits of a user event's number select, so their order is
// fixed by the record format. The names lists count from 1; a number without a name is shown
// alone.
QString WLessRecordDecoder::deviceText(int kind, int number, bool wiredKeypadRule, int code, int d) const
{
    QString text = QLatin1Char(' ') + QString::number(number);
    switch (kind) {
    case 0:
        if (number == 0) {
            if (sources.newestScreen && sources.f63)
                return word(wSchedule);
            text += QStringLiteral(" - ") + word(wOneButton);
        } else if (number <= sources.users.size()) {
            text += named(sources.users, number);
            // For users the detail byte has two readings: on the newest screen with f63, codes 111
            // to 114 take it as a zone number; otherwise the channel layout maps 1 to 4 to device
            // words 18 to 21.
            if (d != 0 && sources.newestScreen && sources.f63 && code >= 111 && code <= 114)
                text += QStringLiteral(", ") + sources.zone + QLatin1Char(' ') + QString::number(d) + named(sources.zones, d);
            else if (state.layout == WLessLayout::Channel && d >= 1 && d <= 4)
                text += QLatin1Char(' ') + word(d + 17);
        } else if (number == 34) {
            // Reached only when the users list has fewer than 34 entries; a longer list treats 34
            // as an ordinary user.
            text += QStringLiteral(" - ") + word(wRemote);
        }
        return sources.user + text;
    case 1:
        if (number >= 32)
            return word(wKeySwitch);
        return sources.keyfob + text + named(sources.keyfobs, number);
    case 2:
        return sources.smartKey + text + named(sources.smartKeys, number);
    case 3:
        // A user event with n = 210 splits into kind 3 and number 18, which the rule turns into
        // wired keypad 2. With the rule off it stays keypad 18.
        if (wiredKeypadRule && number >= 17)
            return word(wWiredKeypad) + QLatin1Char(' ') + QString::number(number - 16);
        return sources.keypad + text + named(sources.keypads, number);
    case 4:
        return sources.repeater + text + named(sources.repeaters, number);
    case 5:
        return sources.expander + text + named(sources.expanders, number);
    default:
        return sources.siren + text + named(sources.sirens, number);
    }
}

// The high four bits select the module kind and the low four the unit or variant: 0x12 is wired
// keypad 2, while 0xF4 is the GSM module. Unlisted combinations read as unknown.
QString WLessRecordDecoder::moduleText(int n) const
{
    const int k = n >> 4;
    const int u = n & 0x0F;
    switch (k) {
    case 0:
        return u == 1 ? word(wControlPanel) : word(wUnknown);
    case 1:
        return word(wWiredKeypad) + QLatin1Char(' ') + QString::number(u);
    case 2:
        return word(wZoneExpander) + QLatin1Char(' ') + QString::number(u);
    case 4:
        return u == 1 ? word(wHa) : word(wUnknown);
    case 14:
        return u == 1 || u == 15 ? word(wVoice) : u == 2 ? word(wRf) : word(wUnknown);
    case 15:
        switch (u) {
        case 2: return sources.cmCaption;
        case 3: return word(wPstn);
        case 4: return word(wGsm);
        case 5: return word(wLan);
        case 7: return sources.tuCaption;
        case 8: return word(wTu);
        case 9: return word(wGprs);
        case 10: return word(wWifi);
        default: return word(wUnknown);
        }
    default:
        return word(wUnknown);
    }
}

// --- the cells of the grid ------------------------------------------------------------------

QString WLessReportCell(const QString& text, int state, int receiver, int channels, bool channelLayout, bool restricted)
{
    // States 0 and 4, as Decode sets them, leave the cell text as it is, as does the restricted
    // view.
    if (restricted || state == 0 || state == 4)
        return text;
    if (channelLayout) {
        static const char letters[] = {'N', 'R', 'C', 'F'};
        // Adds one letter per channel, lowest bits first, after the first three characters of the
        // text: channels = 9 gives "RCNNNN".
        QString out = text.left(3) + QLatin1Char(' ');
        for (int i = 0; i < 6; ++i)
            out += QLatin1Char(letters[(channels >> (2 * i)) & 3]);
        return out;
    }
    if (receiver > 0)
        return text.left(4) + QStringLiteral(" R") + QString::number(receiver);
    return text;
}

// Moves up to 20 characters after the carriage return to the end of the event and cuts the zone
// text there: "Zone 5\r: -20 C" leaves "Zone 5" and adds ": -20 C". A text without the mark is
// unchanged.
void WLessSplitZoneText(QString& zone, QString& event)
{
    const qsizetype cr = zone.indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return;
    event += zone.mid(cr + 1, 20);
    zone.truncate(cr);
}

// --- device signatures ------------------------------------------------------------------------

const QStringList& WLessDefaultCaptions()
{
    // Positions carry meaning: signature table keys and the fixed indexes in WLessSignaturesOf
    // point into this list, so an entry inserted in the middle would shift every later caption.
    static const QStringList captions = {
        QStringLiteral("Name"), QStringLiteral("Abbreviation"), QStringLiteral("Version"), QStringLiteral("Language"),
        QStringLiteral("Defaults"), QStringLiteral("SWHW"), QStringLiteral("Features"), QStringLiteral("QZHF"),
        QStringLiteral("N/A"), QStringLiteral("Prod. SN:"), QStringLiteral("CP"), QStringLiteral("Voice Memory"),
        QStringLiteral("GSM"), QStringLiteral("PSTN"), QStringLiteral("HA"), QStringLiteral("WRKPD1"),
        QStringLiteral("WRKPD2"), QStringLiteral("WRKPD3"), QStringLiteral("WRKPD4"), QStringLiteral("WRKPD5"),
        QStringLiteral("WRKPD6"), QStringLiteral("WRKPD7"), QStringLiteral("WRKPD8"), QStringLiteral("LANVETO"),
        QStringLiteral("Zone Exp. 1"), QStringLiteral("Zone Exp. 2"), QStringLiteral("Zone Exp. 3"),
        QStringLiteral("Zone Exp. 4"), QStringLiteral("Voice Module"), QStringLiteral("External RF"),
        QStringLiteral("TU Interface"), QStringLiteral("QZHV"), QStringLiteral("CP QZHW Hex:"), QStringLiteral("CM"),
        QStringLiteral("GPRS"), QStringLiteral("LAN"), QStringLiteral("Zone Expander"), QStringLiteral("Language File"),
        QStringLiteral("Defaults File")};
    return captions;
}

WLessSignatures WLessSignaturesOf(const QByteArray& names, int panelType, const QStringList& captions)
{
    WLessSignatures s;
    for (int c = 0; c < 8; ++c)
        s.header << captionOf(captions, c);
    // Makes nine columns, which is also the width of the empty row added at the end.
    s.header << captionOf(captions, 31);
    s.serialShown = panelType == 10 || panelType == 15;
    if (names.size() >= kSignaturesAt) {
        s.serialRead = true;
        QString digits;
        for (int i = kSerialAt; i < kSerialAt + kSerialDigits; ++i) {
            const char c = names[i];
            // One character that is not a digit discards the digits read so far and shows caption
            // 8 instead of a partial serial number.
            if (c < '0' || c > '9') {
                digits = captionOf(captions, 8);
                break;
            }
            digits += QLatin1Char(c);
        }
        s.serial = captionOf(captions, 9) + QStringLiteral("    ") + digits;
    }
    const bool newest = panelType == 10 || panelType == 15;
    if (names.size() >= kSignaturesNeed) {
        const auto& groups = DeviceSignatureTable();
        for (int slot = 0; slot < kSignatureGroups; ++slot) {
            const QByteArray record = signatureAt(names, slot);
            if (IsEmptySignature(record))
                continue;
            const int key = groups[size_t(slot)].key;
            const bool controlPanel = key == kControlPanelCaption;
            QStringList row = QStringList{captionOf(captions, key)} +
                              devsign::SignatureCells(record, controlPanel, newest, captionOf(captions, 8));
            // The hint describes the hardware of the control panel record; if several slots had
            // that key, the last would win. A record of nothing but zero bytes gives no hint.
            if (controlPanel && record.count('\0') != kSignatureRecordSize)
                s.hint = QLatin1Char('|') + captionOf(captions, 32) + QLatin1Char(' ') + devsign::HardwareCodeText(record);
            s.rows << row;
        }
    }
    // Guarantees at least one row, of nine empty cells, when no signature was found or the block
    // was too short.
    if (s.rows.isEmpty())
        s.rows << QStringList(9);
    return s;
}

// --- text export --------------------------------------------------------------------------------

QByteArray WLessLogText(const QList<QStringList>& lines, QChar separator)
{
    QString text;
    for (const QStringList& fields : lines) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += separator;
            QString field = fields[i];
            if (field.contains(separator) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\r')) ||
                field.contains(QLatin1Char('\n'))) {
                // Quotes are doubled before the enclosing ones are added; the other order would
                // double those too. A field a"b becomes "a""b".
                field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                field = QLatin1Char('"') + field + QLatin1Char('"');
            }
            text += field;
        }
        text += QStringLiteral("\r\n");
    }
    // The export uses the system code page, unlike the dates in the row buffers, which are in the
    // parameter code page. Every line, the last included, ends with a line break by then.
    return FromUnicode(text, SystemCodePage());
}

}  // namespace pravel
