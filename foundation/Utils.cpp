/*
 * Implements list lookups, date and number conversions, file batches and hex text as free
 * functions that work on their arguments. The list searches return a line index or -1, and
 * deletion by value builds on that search. The shared state read here is the list date pattern,
 * which stamp formatting turns into a strftime pattern on each call, so a changed pattern takes
 * effect at once. The file batches carry on after a failed name and report one combined result,
 * and copying replaces a target only through a temporary file.
 */
#include "foundation/Utils.h"

#include "platform/IntParse.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <ctime>

namespace pravel {

QString ListDateFormat;
QString ListDateTimeFormat;

// Scans each line item by item and stops at the first hit, so later lines are not parsed. With the
// line "1,3,[10-20]" and number 15, the items 1 and 3 fail, then 10 and 20 are cut out around the
// dash and the line matches. Both bounds are inclusive.
int FindRangeEntry(int number, const StringList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const QString& line = list[i];
        qsizetype start = 0;
        // The limit is inclusive so that an empty item after a trailing comma is still visited;
        // the last pass sets start to size + 1, which ends the loop.
        while (start <= line.size()) {
            qsizetype end = line.indexOf(QLatin1Char(','), start);
            if (end < 0)
                end = line.size();
            const QStringView item = QStringView(line).mid(start, end - start);
            if (item.startsWith(QLatin1Char('['))) {
                // The dash is looked for in the rest of the line: a "[" item without a dash of
                // its own is passed over only when no dash follows at all; otherwise its first
                // number runs into the next item and the malformed line raises rather than
                // silently matching nothing.
                const qsizetype dash = line.indexOf(QLatin1Char('-'), start + 1);
                if (dash >= 0) {
                    const int first = StrToInt(QStringView(line).mid(start + 1, dash - start - 1));
                    QStringView last = QStringView(line).mid(dash + 1, end > dash ? end - dash - 1 : 0);
                    if (last.endsWith(QLatin1Char(']')))
                        last.chop(1);
                    if (number >= first && number <= StrToInt(last))
                        return i;
                }
            } else if (!item.isEmpty() && StrToInt(item) == number) {
                return i;
            }
            start = end + 1;
        }
    }
    return -1;
}

// The value only has to begin with text: searching for "1" also finds "x=10". Any "=" in the line
// can start the match, not just the first.
int FindListLine(const StringList& list, const QString& text)
{
    const QString needle = QLatin1Char('=') + text;
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].contains(needle, Qt::CaseSensitive))
            return i;
    }
    return -1;
}

int FindEntryByValue(const StringList* list, int number)
{
    if (!list)
        return -1;
    for (int i = 0; i < list->Count(); ++i) {
        const QString& line = (*list)[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is skipped before the conversion, so headings or blank lines do not
        // raise.
        if (eq >= 0 && StrToInt(QStringView(line).mid(eq + 1, 10)) == number)
            return i;
    }
    return -1;
}

bool DeleteEntryByValue(StringList* list, int number)
{
    // A null list also yields -1 here, so the pointer is used only when it is valid. Only the
    // first matching line goes; later duplicates stay.
    const int i = FindEntryByValue(list, number);
    if (i < 0)
        return false;
    list->Delete(i);
    return true;
}

void SetListEntryName(StringList& list, int index, const QString& name)
{
    const QString& line = list[index];
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    // The "=" itself is kept with the value: "a=b=c" renamed to "x" becomes "x=c".
    list.SetStrings(index, eq < 0 ? name + line : name + line.mid(eq));
}

void ReplaceListText(StringList& list, const QString& text, const QString& replacement)
{
    for (int i = 0; i < list.Count(); ++i) {
        const QString& line = list[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Searching only the part left of "=" keeps values out of reach. That part starts at 0, so
        // the position found is valid in the whole line too.
        const qsizetype at = QStringView(line).left(eq).indexOf(text, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        QString changed = line;
        changed.replace(at, text.size(), replacement);
        list.SetStrings(i, changed);
    }
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month is checked before it indexes the table. 29 February passes for 2000 but not for 1900,
// because a century year must divide by 400.
bool ValidDate(int day, int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const int length = month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
    return day <= length;
}

int ConvertTemperature(int degrees, bool toFahrenheit)
{
    if (toFahrenheit)
        return 9 * degrees / 5 + 32;
    // Integer division drops the remainder, so one step away from zero is added when there is one:
    // 70 gives 190 / 9 = 21 remainder 1, hence 22; 0 gives -160 / 9 = -17, hence -18.
    const int n = 5 * (degrees - 32);
    int q = n / 9;
    if (n % 9 != 0)
        q += n > 0 ? 1 : -1;
    return q;
}

QString GsmEngineText(const QByteArray& record)
{
    if (record.size() < 15)
        return QString();
    const QByteArray r = record.left(15);
    // A record filled entirely with zeros or with 0xFF counts as absent. Only the first 15 bytes
    // are judged, so longer input is accepted.
    if (r.count('\0') == 15 || r.count('\xFF') == 15)
        return QString();
    const int model = quint8(r[12]);
    if (model <= 7)
        return QString();
    static const char* names[] = {"Unknown", "MC55", "MC55i", "BGS2", "EHS6"};
    // The model number sits in the upper five bits; values up to 7 were rejected above as model 0.
    // Byte 12 = 0x10 gives 2, "MC55i"; with 1 and 5 in the next bytes the text ends in "version
    // 1.05".
    const int m = model >> 3;
    const char* name = m >= 1 && m <= 4 ? names[m] : names[0];
    return QStringLiteral("GSM Engine: %1 version %2.%3")
        .arg(QLatin1String(name))
        .arg(quint8(r[13]))
        .arg(quint8(r[14]), 2, 10, QLatin1Char('0'));
}

namespace {

// Removes every c from the pattern and puts replacement where the last one stood; returns the
// position of the replacement (or -1 when c did not occur).
qsizetype collapse(QString& pattern, QChar c, const QString& replacement)
{
    const qsizetype last = pattern.lastIndexOf(c);
    if (last < 0)
        return -1;
    // Removing the earlier occurrences shifts the last one left by their count. For M in
    // "%d/MM/yyyy" the last is at 4 with one before it, so "%m" goes in at 3.
    const qsizetype before = QStringView(pattern).left(last).count(c);
    pattern.remove(c);
    const qsizetype at = last - before;
    pattern.insert(at, replacement);
    return at;
}

}  // namespace

qint32 DosDateTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    if (!d.isValid() || d.year() < 1980)
        return qint32((1u << 21) | (1u << 16));
    // Seven bits hold at most 127, so years after 2107 are stored as 2107. Seconds are halved, so
    // an odd second loses one: 59 comes back as 58.
    const quint32 year = quint32(qMin(d.year() - 1980, 127));
    return qint32((year << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16) | (quint32(t.hour()) << 11) |
                  (quint32(t.minute()) << 5) | quint32(t.second() / 2));
}

QDateTime FromDosDateTime(qint32 packed)
{
    // From 2044 on the top bit is set and the packed value is negative; going through unsigned
    // keeps the shifts from spreading the sign. A packed 0 has month 0 and day 0 and gives an
    // invalid date.
    const quint32 v = quint32(packed);
    const QDate d(int((v >> 25) & 0x7f) + 1980, int((v >> 21) & 0x0f), int((v >> 16) & 0x1f));
    const QTime t(int((v >> 11) & 0x1f), int((v >> 5) & 0x3f), int(v & 0x1f) * 2);
    return QDateTime(d, t);
}

QString FormatDateStamp(const QDateTime& time, int flags)
{
    QString pattern = ListDateFormat;
    collapse(pattern, QLatin1Char('d'), QStringLiteral("%d"));
    collapse(pattern, QLatin1Char('M'), QStringLiteral("%m"));
    // The year is first replaced by nothing, so that its position is known before deciding whether
    // it is wanted.
    const qsizetype yearAt = collapse(pattern, QLatin1Char('y'), QString());
    if (yearAt >= 0) {
        if (flags & dsNoYear) {
            // One separator leaves with the year: the character before it, or the one after it
            // when the year came first. "dd/MM/yyyy" becomes "%d/%m", and "yyyy-MM-dd" becomes
            // "%m-%d".
            if (!pattern.isEmpty())
                pattern.remove(yearAt > 0 ? yearAt - 1 : 0, 1);
        } else {
            pattern.insert(yearAt, QStringLiteral("%Y"));
        }
    }
    if (!(flags & dsNoTime))
        pattern += QStringLiteral(" %H:%M");

    std::tm tm{};
    const QDate d = time.date();
    const QTime t = time.time();
    tm.tm_year = d.year() - 1900;
    tm.tm_mon = d.month() - 1;
    tm.tm_mday = d.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    char buffer[31];
    // strftime returns 0 when the text does not fit the buffer or the pattern is empty, and the
    // stamp is then empty.
    const size_t n = std::strftime(buffer, sizeof(buffer), pattern.toLocal8Bit().constData(), &tm);
    QString out = QString::fromLocal8Bit(buffer, qsizetype(n));
    // Quotes that mark literal text in a Qt date pattern mean nothing to strftime and would
    // otherwise show up in the result.
    out.remove(QLatin1Char('\''));
    return out;
}

QString FileNameFromText(const QString& text)
{
    QString name = text;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Trimming follows the replacement, so " A/B. " becomes "A_B". A text of only blanks and dots,
    // such as "..", ends up empty and cannot name the parent folder.
    qsizetype from = 0;
    qsizetype to = name.size();
    const auto trimmed = [](QChar c) { return c.isSpace() || c == QLatin1Char('.'); };
    while (from < to && trimmed(name[from]))
        ++from;
    while (to > from && trimmed(name[to - 1]))
        --to;
    return name.mid(from, to - from);
}

QString ProposedFilePath(const QString& folder, const QString& text, const QString& extension)
{
    const QString name = FileNameFromText(text);
    return name.isEmpty() ? folder : QDir(folder).filePath(name + extension);
}

void ListFiles(const QString& pathWithMask, StringList& list)
{
    list.Clear();
    const QFileInfo info(pathWithMask);
    QDir dir(info.path());
    const QString mask = info.fileName();
    // The expression is anchored at both ends, so the mask must cover the whole name. Matching
    // entries include subfolders and hidden ones.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                QRegularExpression::CaseInsensitiveOption);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                              QDir::System, QDir::Unsorted);
    for (const QString& name : entries) {
        if (re.match(name).hasMatch())
            list.Add(name);
    }
}

namespace {

// The copy goes into a temporary file beside the target, which replaces the target only once it
// is complete: a copy that fails (a missing or unreadable source, a full disk) leaves the target
// as it was. A restore copies the backup over the live tables this way.
bool copyFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    for (;;) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    // An empty chunk ends the loop both at the end of the file and on a read error; only this
    // check tells them apart and keeps a partial copy from replacing the target.
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    out.setPermissions(in.permissions());
    return CommitSaveFile(out);
}

}  // namespace

bool CopyFileList(const QString& targetFolder, const QString& sourceFolder, const StringList& names,
                  bool failIfExists)
{
    bool all = true;
    for (const QString& name : names) {
        const QString target = QDir(targetFolder).filePath(name);
        // With failIfExists an existing target counts as a failure and is not touched, since the
        // copy is then never started.
        if ((failIfExists && QFileInfo::exists(target)) || !copyFile(QDir(sourceFolder).filePath(name), target))
            all = false;
    }
    return all;
}

bool DeleteFileList(const QString& folder, const StringList& names)
{
    bool all = true;
    for (const QString& name : names) {
        // A file that is already missing counts as a failure too, because QFile::remove returns
        // false for it.
        if (!QFile::remove(QDir(folder).filePath(name)))
            all = false;
    }
    return all;
}

bool RenameFileList(const QString& folder, const StringList& names, const QString& newBaseName)
{
    const QDir dir(folder);
    const auto targetOf = [&](const QString& name) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return newBaseName + (dot < 0 ? QString() : name.mid(dot));
    };
    // Two files that would get one name keep theirs: neither may replace the other.
    QHash<QString, int> claims;
    // Names are counted in lower case, so targets differing only in letter case also clash.
    // Renaming "a.db" and "b.db" to "new" claims "new.db" twice, and both are refused.
    for (const QString& name : names)
        ++claims[targetOf(name).toLower()];
    bool all = true;
    for (const QString& name : names) {
        const QString target = targetOf(name);
        // A file that already has its target name counts as a success.
        if (target == name)
            continue;
        if (claims.value(target.toLower()) > 1 || QFileInfo::exists(dir.filePath(target)) ||
            !QFile::rename(dir.filePath(name), dir.filePath(target)))
            all = false;
    }
    return all;
}

QByteArray ConvertHexString(const QByteArray& text, bool toBytes)
{
    if (!toBytes) {
        QByteArray out;
        out.reserve(text.size() * 4);
        static const char digits[] = "0123456789ABCDEF";
        for (const char c : text) {
            out += digits[(quint8(c) >> 4) & 0xF];
            out += digits[quint8(c) & 0xF];
            out += "  ";
        }
        return out;
    }
    QByteArray out;
    const QList<QByteArray> tokens = text.split(' ');
    for (const QByteArray& token : tokens) {
        // Runs of blanks split into empty tokens; skipping them lets the two-blank text produced
        // above be read back, so "0D  0A  " gives two bytes.
        if (token.isEmpty())
            continue;
        bool ok = false;
        const uint v = token.toUInt(&ok, 16);
        if (!ok || v > 0xFF)
            return QByteArray();
        out += char(v);
    }
    return out;
}

}  // namespace pravel
