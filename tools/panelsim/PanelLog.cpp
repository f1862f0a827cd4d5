/*
 * Builds the event log a simulated panel starts with and turns logs of 8-byte records into the
 * panel's circular form. LoadLogOption settles the record length from the panel type, then either
 * generates records or reads them from a file and checks them before handing them over. Records
 * stay newest first throughout; only XlLogEntries reverses them, because the circular log is
 * written oldest first. XlLogRing places those entries in slots and relies on the log having been
 * cut to LogRecordsKept beforehand. There is no shared state, so the same arguments give the same
 * generated log.
 */
#include "tools/panelsim/PanelLog.h"

#include "tools/panelsim/WirelessLog.h"

#include <QFile>

#include <algorithm>
#include <iterator>

namespace pravel::sim {

namespace {

bool tarselFamily(int type)
{
    return type == 2 || type == 3 || type == 5 || type == 12 || type == 14;
}

bool veskoXl(int type)
{
    return type == 8 || type == 9;
}

bool wireless(int type)
{
    return type == 6 || type == 10 || type == 11 || type == 15;
}

// What an event code of the Tarsel family carries in byte 1. Codes 18 and 19 are zone events
// although they lie among the unit events; types 3's codes 22 and 23 carry a user and a unit.
enum class TarselKind { Zone, User, Unit, UserAndUnit, Keypad, Other };

// The order of the tests decides: 18 and 19 must be taken as zones before the range 16 to 21, and
// 16, 17, 20 and 21 go to the unit range before the user test that also lists them.
TarselKind tarselKind(int type, int code)
{
    if ((code >= 1 && code <= 10) || code == 0x12 || code == 0x13 || code == 0x2D || code == 0x2E)
        return TarselKind::Zone;
    if (code >= 16 && code <= 21)
        return TarselKind::Unit;
    if ((code >= 0x0B && code <= 0x11) || code == 0x14 || code == 0x15 || code == 0x1F || code == 0x26)
        return TarselKind::User;
    if (type == 3 && (code == 22 || code == 23))
        return TarselKind::UserAndUnit;
    if (code >= 32 && code <= 37)
        return TarselKind::Keypad;
    return TarselKind::Other;
}

// Record k of a Tarsel-family log counted from the oldest, at time t.
QByteArray tarselRecord(int type, int k, const QDateTime& t)
{
    // Types 2, 5 and 14 keep user, partition and report state in byte 1; 3 and 12 the report
    // state in byte 0 and the partition in bits 5-6 of byte 1.
    const bool byteOneReport = type == 2 || type == 5 || type == 14;
    const int zones = type == 3 ? 24 : (type == 2 || type == 5) ? 16 : 32;
    const int parts = type == 14 ? 4 : 2;
    // 7 and 46 share no factor, so 46 records in a row run through the codes 1 to 46 once each: k
    // = 0 gives 1, k = 1 gives 8, k = 7 gives 4. The leading 1 keeps the code off 0, which would
    // end the log.
    const int code = 1 + (k * 7) % 46;
    const int zone = 1 + (k * 5) % zones;
    const int user = (k * 3) % (byteOneReport ? 16 : 32);
    const int part = (k % parts);
    const int report = k % 4;
    const int unit = (k * 11) % 32;
    const int hour = t.time().hour();

    quint8 b0 = quint8(code);
    quint8 b1 = 0;
    quint8 b4 = quint8(t.date().month());
    const quint8 partBits = byteOneReport ? quint8(part << 4) : quint8(part << 5);
    switch (tarselKind(type, code)) {
    case TarselKind::Zone: b1 = quint8((zone - 1) | partBits); break;
    case TarselKind::User: b1 = quint8(user | partBits); break;
    case TarselKind::Unit: b1 = quint8(unit & 0x0F); break;
    case TarselKind::UserAndUnit:
        // The five-bit unit number is split: three low bits above the user, two high bits above
        // the month. For type 3, k = 36 gives code 23, user 12 and unit 12, so b1 is 0x0C | 0x80 =
        // 0x8C and b4 gains 0x10.
        b1 = quint8(user | ((unit & 0x07) << 5));
        b4 = quint8(b4 | (((unit >> 3) & 0x03) << 4));
        break;
    case TarselKind::Keypad: b1 = quint8(part | partBits); break;
    case TarselKind::Other: b1 = partBits; break;
    }
    // This has to follow the switch, which assigns b1 as a whole. In byte 0 the report state fits
    // above the code, since 46 stays below bit 6.
    if (byteOneReport)
        b1 = quint8(b1 | (report << 6));
    else
        b0 = quint8(b0 | (report << 6));
    QByteArray r(5, '\0');
    r[0] = char(b0);
    r[1] = char(b1);
    // The hour is spread over two bytes: at 22:05 on the 27th, 22 >> 3 = 2 makes this byte 0x85,
    // and 22 & 7 = 6 makes the next one 0xDB.
    r[2] = char(t.time().minute() | ((hour >> 3) << 6));
    r[3] = char(t.date().day() | ((hour & 0x07) << 5));
    r[4] = char(b4);
    return r;
}

// Record k of a type-8 or type-9 log counted from the oldest, at time t.
QByteArray xlRecord(int type, int k, const QDateTime& t)
{
    enum Number { Zone, User, Duress, Keypad, Panel };
    // Every event code, and the numbers each comes with.
    static const struct {
        int code;
        Number number;
    } kinds[] = {
        {1, Zone},    {2, Zone},  {3, User},  {4, User},   {5, Duress}, {6, Keypad}, {7, Keypad},
        {8, Keypad},  {9, Panel}, {10, Panel}, {11, Panel}, {12, User},  {13, Zone},  {14, Zone},
        {3, Keypad},  {4, Panel}, {11, User}, {2, Panel},  {12, Keypad}, {3, Panel},
    };
    // The table has 20 rows, so 20 records in a row use each once. A code appears again where it
    // can come with another kind of number.
    const auto& kind = kinds[k % int(std::size(kinds))];
    int number = 0;
    switch (kind.number) {
    case Zone: number = 1 + k % (type == 9 ? 4 : 8); break;
    case User: number = 1 + k % 4; break;
    case Duress: number = 5; break;
    case Keypad: number = 42 + k % 3; break;
    case Panel: number = 0; break;
    }
    // 14 March 2026 gives 26 | (2 << 10) = 0x081A, stored as 0x1A, 0x08.
    const int word = (t.date().year() - 2000) | ((t.date().month() - 1) << 10);
    QByteArray r(8, '\0');
    r[0] = char(word & 0xFF);
    r[1] = char(word >> 8);
    r[2] = char(t.date().day());
    r[3] = char(t.time().hour());
    r[4] = char(t.time().minute());
    // Two records in three are marked as reported, so both states occur. Byte 7 keeps its initial
    // 0, which XlRecordProblem demands.
    r[5] = char(kind.code | (k % 3 != 2 ? 0x80 : 0));
    r[6] = char(number);
    return r;
}

struct XlDate {
    int year;   // minus 2000
    int month;  // from 0
    int day;
    bool operator==(const XlDate&) const = default;
};

XlDate xlDate(const QByteArray& record, int at)
{
    const int word = quint8(record[at]) | (quint8(record[at + 1]) << 8);
    return {word & 0x3FF, (word >> 10) & 0x0F, quint8(record[at + 2]) & 0x1F};
}

// The year gets only five bits here. The result stays below bit 19, where an event has its code,
// so a date reads as code 0 and cannot be mistaken for an event with a code from 1 up. 14 March
// 2026 becomes 0x6820E.
quint32 xlDateEntry(const XlDate& d)
{
    return (quint32(d.year & 0x1F) << 14) | (quint32(d.month & 0x0F) << 8) | quint32(d.day & 0xFF);
}

// The date is left out, as the date entry before it supplies it. Code 1, zone 1, reported, at
// 08:03 is minute 483 and gives 0x80000 | 0x2000 | 0x78C | 1 = 0x8278D. Bit 1 stays clear, so an
// entry never equals the empty slot's 0xFFFFFF.
quint32 xlEventEntry(const QByteArray& records, int at)
{
    const auto b = [&](int i) { return quint32(quint8(records[at + i])); };
    const quint32 minutes = (b(3) & 0x1F) * 60 + (b(4) & 0x3F);
    return ((b(5) & 0x1F) << 19) | ((b(6) & 0x3F) << 13) | ((minutes & 0x7FF) << 2) | (b(5) >> 7);
}

}  // namespace

int LogRecordLength(int panelType)
{
    if (tarselFamily(panelType))
        return 5;
    if (veskoXl(panelType) || wireless(panelType))
        return 8;
    return 0;
}

int LogCapacity(int panelType)
{
    switch (panelType) {
    case 2: case 3: case 5: case 12: return 100;
    case 14: return 256;
    case 8: case 9: return kXlLogEntries - 1;
    default: return 0;
    }
}

// With 59 records of type 8 or 9 the newest falls at 14:49, so one date entry and 59 events fill
// the 60 entries exactly.
QByteArray GeneratedLog(int panelType, int records)
{
    // Types 8 and 9: one event every 7 minutes keeps their largest log within one date.
    if (veskoXl(panelType))
        return GeneratedLog(panelType, records, QDateTime(QDate(2026, 3, 14), QTime(8, 3), Qt::UTC), 7);
    // The Tarsel family: every hour and minute bit, and a change of month within 100 records.
    return GeneratedLog(panelType, records, QDateTime(QDate(2026, 1, 27), QTime(6, 0), Qt::UTC), 97);
}

QByteArray GeneratedLog(int panelType, int records, const QDateTime& oldest, int stepMinutes)
{
    if (!tarselFamily(panelType) && !veskoXl(panelType))
        return QByteArray();
    QByteArray log;
    // Counts down so that the newest record, with the highest k, is appended first. A negative
    // number of records gives an empty log.
    for (int k = std::max(records, 0) - 1; k >= 0; --k) {
        const QDateTime t = oldest.addSecs(qint64(k) * stepMinutes * 60);
        log += veskoXl(panelType) ? xlRecord(panelType, k, t) : tarselRecord(panelType, k, t);
    }
    return log;
}

int LogRecordsKept(int panelType, const QByteArray& records, int recordLength)
{
    const int count = recordLength > 0 ? int(records.size() / recordLength) : 0;
    if (tarselFamily(panelType))
        return std::min(count, LogCapacity(panelType));
    if (!veskoXl(panelType) || recordLength != 8)
        return count;
    // From the newest back: each event takes an entry, and so does each date it starts.
    int entries = 0;
    for (int n = 0; n < count; ++n) {
        entries += 1;
        // A date is charged to its newest event here, while XlLogEntries writes it before its
        // oldest; the total is the same.
        if (n == 0 || !(xlDate(records, n * 8) == xlDate(records, (n - 1) * 8)))
            entries += 1;
        // Record n no longer fits, so the n newer ones are kept. With 60 events of one date, n =
        // 58 brings the count to 60 and n = 59 to 61, so 59 are kept.
        if (entries > kXlLogEntries)
            return n;
    }
    return count;
}

QList<quint32> XlLogEntries(const QByteArray& records)
{
    QList<quint32> entries;
    const int count = int(records.size() / 8);
    // Decoded fields are never negative, so the oldest record differs from this and gets its date
    // entry.
    XlDate previous{-1, -1, -1};
    for (int i = count - 1; i >= 0; --i) {
        const XlDate date = xlDate(records, i * 8);
        if (!(date == previous))
            entries.append(xlDateEntry(date));
        previous = date;
        entries.append(xlEventEntry(records, i * 8));
    }
    return entries;
}

QByteArray XlLogRing(const QByteArray& records, int written)
{
    QByteArray ring(kXlLogSlots * 3, char(0xFF));
    QList<quint32> entries = XlLogEntries(records);
    // Only the newest 60 entries have room. Cutting here could drop the date entry of the oldest
    // events left, which is why the caller trims by LogRecordsKept first.
    if (entries.size() > kXlLogEntries)
        entries = entries.mid(entries.size() - kXlLogEntries);
    if (entries.isEmpty())
        return ring;
    // Before the log has gone round, the entries fill the slots from 0 up.
    int newestSlot = int(entries.size()) - 1;
    if (written > kXlLogEntries) {
        // Gone round: every slot but the one after the newest is written, the oldest of them
        // with the date the kept events start with.
        while (entries.size() < kXlLogEntries)
            entries.prepend(entries.first());
        // Entry number w lands in slot (w - 1) % 61: the 61st in slot 60, the 62nd in slot 0
        // again.
        newestSlot = (written - 1) % kXlLogSlots;
    }
    const int n = int(entries.size());
    for (int j = 0; j < n; ++j) {
        // Counts back from the newest slot; adding 61 keeps the value from going negative. With
        // written = 62 the newest is in slot 0 and the oldest in slot (0 - 59 + 61) % 61 = 2,
        // which leaves slot 1 empty.
        const int slot = (newestSlot - (n - 1 - j) + kXlLogSlots) % kXlLogSlots;
        ring[slot * 3] = char((entries[j] >> 16) & 0xFF);
        ring[slot * 3 + 1] = char((entries[j] >> 8) & 0xFF);
        ring[slot * 3 + 2] = char(entries[j] & 0xFF);
    }
    return ring;
}

// The record's fields are wider than those of the 24-bit entries, so a value that would be cut on
// the way into the ring is refused here. The first problem found is the one returned.
QString XlRecordProblem(const QByteArray& record)
{
    if (record.size() != 8)
        return QStringLiteral("it is %1 bytes, not 8").arg(record.size());
    const auto b = [&](int i) { return int(quint8(record[i])); };
    const int word = b(0) | (b(1) << 8);
    // The entry keeps five bits of the year, so 2032 would come back as 2000.
    if ((word & 0x3FF) > 31)
        return QStringLiteral("its year %1 is after 2031").arg(2000 + (word & 0x3FF));
    if (word & 0xC000)
        return QStringLiteral("bits 14-15 of its date word are set");
    if (((word >> 10) & 0x0F) > 11)
        return QStringLiteral("its month field %1 is not 0 to 11").arg((word >> 10) & 0x0F);
    if (b(2) < 1 || b(2) > 31)
        return QStringLiteral("its day %1 is not 1 to 31").arg(b(2));
    if (b(3) > 23)
        return QStringLiteral("its hour %1 is not 0 to 23").arg(b(3));
    if (b(4) > 59)
        return QStringLiteral("its minute %1 is not 0 to 59").arg(b(4));
    if (b(5) & 0x40)
        return QStringLiteral("bit 6 of its event byte is set");
    if ((b(5) & 0x3F) < 1 || (b(5) & 0x3F) > 30)
        return QStringLiteral("its event code %1 is not 1 to 30").arg(b(5) & 0x3F);
    if (b(6) > 63)
        return QStringLiteral("its number %1 is above 63").arg(b(6));
    if (b(7) != 0)
        return QStringLiteral("its last byte is not 0");
    return QString();
}

// The error pointer may be null. On failure records is left untouched, but recordLength has
// already been set.
bool LoadLogOption(const QString& value, int panelType, QByteArray& records, int& recordLength, QString* error)
{
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    recordLength = LogRecordLength(panelType);
    if (recordLength == 0)
        return fail(QStringLiteral("panel type %1 keeps no event log that the program reads").arg(panelType));
    if (value == QLatin1String("generated") || value.startsWith(QLatin1String("generated:"))) {
        // LogCapacity gives 0 for the wireless types, so their limit comes from
        // kWirelessLogCapacity.
        int count = wireless(panelType) ? kWirelessLogCapacity : LogCapacity(panelType);
        if (value != QLatin1String("generated")) {
            bool ok = false;
            count = value.mid(int(qstrlen("generated:"))).toInt(&ok);
            // A bare "generated:" fails too, since an empty text is no number. A count above the
            // panel's capacity is accepted and not trimmed here.
            if (!ok || count < 0 || count > 10000)
                return fail(QStringLiteral("--log generated:N takes a number of records from 0 to 10000, not \"%1\"").arg(value));
        }
        records = wireless(panelType) ? GeneratedWirelessLog(DefaultWirelessLayout(panelType), count)
                                      : GeneratedLog(panelType, count);
        return true;
    }
    QFile file(value);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the log file %1: %2").arg(value, file.errorString()));
    const QByteArray bytes = file.readAll();
    // An empty file passes and gives a log without records. The division is safe from zero because
    // such types were turned away above.
    if (bytes.size() % recordLength != 0)
        return fail(QStringLiteral("the log file %1 holds %2 bytes, which is no whole number of the %3-byte records "
                                   "of panel type %4")
                        .arg(value)
                        .arg(bytes.size())
                        .arg(recordLength)
                        .arg(panelType));
    for (int i = 0; i < bytes.size() / recordLength; ++i) {
        const QByteArray record = bytes.mid(qsizetype(i) * recordLength, recordLength);
        if (tarselFamily(panelType) && record[0] == 0)
            return fail(QStringLiteral("record %1 of the log file %2 starts with 0, which would end the log there")
                            .arg(i + 1)
                            .arg(value));
        if (veskoXl(panelType)) {
            const QString problem = XlRecordProblem(record);
            if (!problem.isEmpty())
                return fail(QStringLiteral("record %1 of the log file %2 cannot be kept in the circular log of panel "
                                           "type %3: %4")
                                .arg(i + 1)
                                .arg(value)
                                .arg(panelType)
                                .arg(problem));
        }
    }
    // Assigned only after the whole file has passed, so one bad record rejects all of it.
    records = bytes;
    return true;
}

}  // namespace pravel::sim
