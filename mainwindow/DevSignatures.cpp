/*
 * Turns raw panel bytes into display text, copies them into the names block and compares language
 * codes. SignatureCells and HeaderVersionText build their texts from the small helpers, after
 * checking that the record is whole. The two Sync functions write only to names and report whether
 * a byte differed; the two Matches functions then read the language bytes and tables kept there.
 * Nothing is stored between calls, so each result depends on the arguments alone.
 */
#include "mainwindow/DevSignatures.h"

#include "link/DeviceSignature.h"

namespace pravel::devsign {

namespace {

constexpr int kSlotCodes = 4;  // of the language record, the codes of language slots 0 to 3
constexpr int kOldPiece = 48;  // the old layout: three 16-byte names and the unused field
constexpr int kOldDefaultSets = 1056;
constexpr uchar kNoByte = 0xFF;
constexpr uchar kZeroKept = 0xFE;  // a 0 language code as the names block keeps it

// Gives -1 outside the block, which lets callers tell a missing byte from a stored 0.
int byteAt(const QByteArray& bytes, qsizetype at)
{
    return at >= 0 && at < bytes.size() ? uchar(bytes[at]) : -1;
}

QString hex2(uchar b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

// "%2X.%02X" of the version bytes, and ".%02X" of the build when whole.
QString versionText(const QByteArray& record, bool whole)
{
    // The bytes are indexed without a test, so callers check the record size first. Bytes 05, 12
    // and 03 (hexadecimal) give " 5.12.03" when whole: the major number is padded with a space,
    // the others with a zero.
    QString text = QStringLiteral("%1").arg(uchar(record[2]), 2, 16, QLatin1Char(' ')).toUpper() + QLatin1Char('.') +
                   hex2(uchar(record[3]));
    if (whole)
        text += QLatin1Char('.') + hex2(uchar(record[4]));
    return text;
}

QString abbreviation(const QByteArray& record)
{
    QString text;
    for (int i = 0; i < 2; ++i) {
        if (record[i] != '\0')
            text += QChar(uchar(record[i]));
    }
    return text;
}

// "%02X " of every byte but 255.
QString hexBytes(std::initializer_list<uchar> bytes)
{
    QString text;
    for (const uchar b : bytes) {
        if (b != kNoByte)
            text += hex2(b) + QLatin1Char(' ');
    }
    return text;
}

QString numbered(int number, uchar b1, uchar b2)
{
    return QStringLiteral("%1|").arg(number, 3, 10, QLatin1Char('0')) + hex2(b1) + hex2(b2);
}

bool notAvailable(const QByteArray& record)
{
    return record.size() >= kSignatureRecordSize && record.left(kSignatureRecordSize).count('\0') == kSignatureRecordSize;
}

}  // namespace

QString FormatDeviceCode(uchar b0, uchar b1, uchar b2)
{
    if (b0 != kNoByte && b0 <= 64)
        return numbered(b0, b1, b2);
    // 255 counts as a letter here because it is dropped from the text: 69, 78, 255 gives "EN". One
    // byte from 91 to 96, or from 123 to 254, sends all three to hexadecimal, so 69, 91, 255 gives
    // "45 5B ".
    const auto letter = [](uchar b) { return b == kNoByte || (b <= 122 && (b < 91 || b > 96)); };
    if (letter(b0) && letter(b1) && letter(b2)) {
        QString text;
        for (const uchar b : {b0, b1, b2}) {
            if (b != kNoByte)
                text += QChar(b);
        }
        return text;
    }
    return hexBytes({b0, b1, b2});
}

QString FormatDeviceCodeHex(uchar b0, uchar b1, uchar b2)
{
    if (b0 == kNoByte || b0 < 154)
        return hexBytes({b0, b1, b2});
    // 154 becomes number 1, so 160, 1, 2 gives "007|0102".
    return numbered(b0 - 153, b1, b2);
}

QString HardwareCodeText(const QByteArray& record)
{
    if (record.size() < kSignatureRecordSize)
        return QString();
    return hex2(uchar(record[13])) + hex2(uchar(record[14]));
}

QStringList SignatureCells(const QByteArray& record, bool controlPanel, bool newest, const QString& notAvailableText)
{
    QStringList cells(8);
    if (record.size() < kSignatureRecordSize)
        return cells;
    if (notAvailable(record)) {
        cells[0] = notAvailableText;
        return cells;
    }
    const auto b = [&record](int i) { return uchar(record[i]); };
    cells[0] = abbreviation(record);
    cells[1] = versionText(record, true);
    cells[2] = FormatDeviceCode(b(5), b(6), b(7));
    cells[3] = FormatDeviceCodeHex(b(8), b(9), b(10));
    cells[4] = hex2(b(11));
    cells[5] = hex2(b(12));
    cells[6] = HardwareCodeText(record);
    if (controlPanel && newest) {
        // The second byte is the board's revision: a letter for its high half, a digit for
        // its low one.
        cells[6] = hex2(b(13));
        const int high = b(14) >> 4;
        // 0x23 gives "B3". A high half of 0 or 15 has no letter and leaves the column empty.
        if (high >= 1 && high <= 14)
            cells[7] = QString(QChar('A' + high - 1)) + QChar('0' + (b(14) & 0x0F));
    }
    return cells;
}

QString HeaderVersionText(const QByteArray& record, bool controlPanel)
{
    if (record.size() < kSignatureRecordSize)
        return QString();
    return abbreviation(record) + QLatin1Char(' ') + versionText(record, controlPanel);
}

// Walks the table front to back, checking that each count lies inside bytes before using it to
// find the next. With the table at 490 and L = 48, NL is at 541; NL = 3 puts ND at 545; ND = 2
// ends the table at 548, which is 490 plus a Size() of 58.
std::optional<LanguageTable> ReadLanguageTable(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 3 > bytes.size() || bytes[at] != '\0')
        return std::nullopt;
    const qsizetype length = uchar(bytes[at + 1]) | (uchar(bytes[at + 2]) << 8);
    const qsizetype languageCount = at + 3 + length;
    if (languageCount >= bytes.size())
        return std::nullopt;
    const qsizetype nl = uchar(bytes[languageCount]);
    const qsizetype setCount = languageCount + 1 + nl;
    if (setCount >= bytes.size())
        return std::nullopt;
    const qsizetype nd = uchar(bytes[setCount]);
    // The end may equal the size of bytes, since a table can finish on the last byte; the earlier
    // tests are stricter because a count byte must still follow.
    if (setCount + 1 + nd > bytes.size())
        return std::nullopt;
    LanguageTable t;
    t.text = bytes.mid(at + 3, length);
    t.languageCodes = bytes.mid(languageCount + 1, nl);
    t.defaultSetCodes = bytes.mid(setCount + 1, nd);
    return t;
}

bool SyncDevInfoToNames(QByteArray& names, const QByteArray& hw, bool hwRead)
{
    if (!hwRead || names.size() < kNamesTables || hw.size() < kSignatureBytes)
        return false;
    const QByteArray records = hw.left(kSignatureBytes);
    // Equal records return false, so the caller sees a change only when bytes differ. The
    // replacement has the same length, which keeps every later offset in names valid.
    if (names.mid(kNamesSignatures, kSignatureBytes) == records)
        return false;
    names.replace(kNamesSignatures, kSignatureBytes, records);
    return true;
}

bool SyncLangTablesToNames(QByteArray& names, const QByteArray& hw, bool hwRead, const QByteArray& panelLanguages)
{
    bool changed = false;
    const auto copy = [&](int to, int from, qsizetype count) {
        if (names.mid(to, count) != hw.mid(from, count)) {
            names.replace(to, count, hw.mid(from, count));
            changed = true;
        }
    };
    // When hw ends before the tables the marker is -1 and neither layout is copied, but the
    // language record below is still handled.
    const int marker = byteAt(hw, kHwTables);
    if (marker > 0) {
        if (hwRead && names.size() >= kNamesTables + kOldPiece && hw.size() >= kHwTables + kOldPiece)
            copy(kNamesTables, kHwTables, kOldPiece);
        if (hwRead && names.size() >= kOldDefaultSets + kOldPiece && hw.size() >= kHwTables + 2 * kOldPiece)
            copy(kOldDefaultSets, kHwTables + kOldPiece, kOldPiece);
    } else if (marker == 0 && names.size() > kNamesTables) {
        // A table whose counts reach past the hardware information was not read whole: the file
        // keeps what it holds.
        if (const std::optional<LanguageTable> table = ReadLanguageTable(hw, kHwTables))
            copy(kNamesTables, kHwTables, std::min(table->Size(), names.size() - kNamesTables));
    }
    if (hwRead && names.size() >= kNamesLanguageBytes + kLanguageRecordSize) {
        for (int i = 0; i < kLanguageRecordSize && i < panelLanguages.size(); ++i) {
            char b = panelLanguages[i];
            // NewestLanguageMatches turns 254 back into 0 when it compares. Bytes 4 to 6 of the
            // record are kept unchanged.
            if (i < kSlotCodes && b == '\0')
                b = char(kZeroKept);
            if (names[kNamesLanguageBytes + i] != b) {
                names[kNamesLanguageBytes + i] = b;
                changed = true;
            }
        }
    }
    return changed;
}

// Works out one language code for the selection, then looks for it in the panel's own table or,
// failing that, in the first three bytes of its language record. A negative selection counts as a
// match.
bool NewestLanguageMatches(int connectedType, bool f64, int selected, const QByteArray& names, const QByteArray& hw,
                           const QByteArray& panelLanguages)
{
    if (selected < 0)
        return true;
    int a = selected;
    // The selection wraps over the four slots: 5 reads slot 1, names byte 6. A byte outside the
    // block counts as 255, no code.
    int b = byteAt(names, kNamesLanguageBytes + a % kSlotCodes);
    if (b < 0)
        b = kNoByte;
    if (const std::optional<LanguageTable> table = ReadLanguageTable(names, kNamesTables)) {
        if (connectedType == 15) {
            // A position past the file's own table selects none of the panel's languages.
            a = a < table->languageCodes.size() ? uchar(table->languageCodes[a]) : kNoByte;
        } else if (!f64) {
            // With f64 set and a type other than 15, a stays the selected value itself, already a
            // panel code.
            a = b == kZeroKept ? 0 : b;
        }
        if (const std::optional<LanguageTable> panel = ReadLanguageTable(hw, kHwTables))
            return panel->languageCodes.contains(char(a));
        // Without a panel table, the code found through the file's table replaces the slot's byte
        // for the search below.
        b = a;
    }
    if (b == kZeroKept)
        b = 0;
    if (b == kNoByte)
        return false;
    for (int i = 0; i < 3 && i < panelLanguages.size(); ++i) {
        if (uchar(panelLanguages[i]) == b)
            return true;
    }
    return false;
}

bool OlderLanguageMatches(int connectedType, int screenClass, const QByteArray& names, const QByteArray& panelLanguages)
{
    // Slots holding 0, 254, 255 or lying outside names count as empty. If all four are empty there
    // is nothing to compare and the result is true.
    bool holdsLanguages = false;
    for (int i = 0; i < kSlotCodes; ++i) {
        const int b = byteAt(names, kNamesLanguageBytes + i);
        holdsLanguages = holdsLanguages || (b >= 0 && b != kNoByte && b != kZeroKept && b != 0);
    }
    const int a = connectedType == 11 && screenClass == 16 ? 15 : screenClass;
    int b = 1;
    for (int i = 0; i < kSlotCodes && i < panelLanguages.size(); ++i) {
        const int code = uchar(panelLanguages[i]);
        // Later slots override earlier ones, and 1 stands when no listed code occurs: 4, 14, 0, 0
        // gives 14.
        if (code == 4 || code == 14 || code == 15 || code == 16)
            b = code;
    }
    return a == b || !holdsLanguages;
}

}  // namespace pravel::devsign
