/*
 * Turns a customer file's contents into the bytes of a parameter file and back. ReadParamFile
 * walks the buffer with one offset, checking sizes before it reads, then undoes the header's
 * coding and cuts the text into pieces by the length fields. ParamFileBytes does the reverse for
 * the newer layout, and WriteParamFile puts its result on disk. The order of the pieces is the
 * format itself: the array in the writer and the next() calls in the reader must agree.
 */
#include "customers/ParamFile.h"

#include "foundation/Utils.h"
#include "foundation/scramble/ScrambleText.h"
#include "params/ImageLayout.h"
#include "params/Versions.h"
#include "platform/CodePage.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace pravel {

namespace {

// Low byte first on any machine, so -10 is written as F6 FF FF FF. The unsigned copy keeps the
// shifts of negative values well defined.
void appendInt32(QByteArray& out, qint32 value)
{
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller makes sure that four bytes are left at this offset.
qint32 int32At(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

constexpr qint64 kMaxLengthFields = 50;
constexpr qint64 kMinLengthFields = 5;
constexpr qint64 kPasscodeLength = 6;
const char* const kLogTimeFormat = "yyyy-MM-dd hh:mm:ss";

}  // namespace

const QList<DetailText>& DetailTexts()
{
    static const QList<DetailText> texts = {
        {"Name", &ParamFileContents::fileName},   {"Telephone", &ParamFileContents::telephone},
        {"Version", &ParamFileContents::version}, {"Comment", &ParamFileContents::comment},
        {"Dial Delay", &ParamFileContents::dialDelay}, {"City", &ParamFileContents::city},
        {"Address", &ParamFileContents::address}, {"E-mail", &ParamFileContents::email},
    };
    return texts;
}

// Gives an empty string for a field the table does not list, such as names or log.
QString DetailCaption(QByteArray ParamFileContents::*field)
{
    for (const DetailText& t : DetailTexts()) {
        if (t.field == field)
            return QLatin1String(t.caption);
    }
    return QString();
}

QStringList UnreadableDetails(const ParamFileContents& c, int codePage)
{
    QStringList captions;
    for (const DetailText& t : DetailTexts()) {
        if (!CanDecode(c.*t.field, codePage))
            captions.append(QLatin1String(t.caption));
    }
    return captions;
}

int ParamFileImageSize(int panelType, const QByteArray& version, qint64 bytesLeft)
{
    if (panelType == 1)
        return CPBlockSize(1, QuimboVersionLevel(QString::fromLatin1(version)));
    // Sizes from 1 to 65535 are passed on as they are; anything else becomes 0.
    const int number = bytesLeft > 0 && bytesLeft < 0x10000 ? int(bytesLeft) : 0;
    return CPBlockSize(panelType, number);
}

// Contents are cleared at the start but filled before the image checks, so after a late fault they
// hold the texts without an image. Use them only when the result is None.
ParamFileFault ReadParamFile(const QByteArray& bytes, ParamFileContents& c, const PanelTypeKnownCheck& typeKnown)
{
    c = ParamFileContents();
    const qint64 size = bytes.size();
    if (size < 4)
        return ParamFileFault::Truncated;
    qint64 at = 0;
    const qint64 word = int32At(bytes, at);
    at += 4;
    // The sign of the first word tells the layouts apart. Negative is the newer one, so -10 means
    // ten length fields with the panel type next; otherwise the word is already the first of five
    // lengths and the type follows the header.
    const bool newer = word < 0;
    qint64 count = kMinLengthFields;
    qint64 type = 0;
    QList<qint64> lengths;
    if (newer) {
        // Negated in 64 bits, so even the lowest 32-bit value gives a large count that the limit
        // refuses instead of overflowing.
        count = -word;
        // Every reader takes the first five pieces: a file with fewer fields was never written
        // whole.
        if (count > kMaxLengthFields || count < kMinLengthFields)
            return ParamFileFault::Layout;
        if (size - at < 4)
            return ParamFileFault::Truncated;
        type = int32At(bytes, at);
        at += 4;
    } else {
        lengths.append(word);
    }
    // Counts what is still to read: 40 bytes for ten fields in the newer layout, 16 in the older
    // one, whose first length is already taken.
    if (size - at < 4 * (count - lengths.size()))
        return ParamFileFault::Truncated;
    while (lengths.size() < count) {
        lengths.append(int32At(bytes, at));
        at += 4;
    }
    // Summed in 64 bits and each held against what the file has: fifty large lengths cannot
    // wrap round to a small header.
    qint64 header = kPasscodeLength;
    for (const qint64 length : lengths) {
        if (length < 0 || length > size - at)
            return ParamFileFault::Lengths;
        header += length;
    }
    // The 8 bytes beyond the header also cover the type word that the older layout reads after it.
    if (size - at < header + 8)
        return ParamFileFault::Truncated;
    QByteArray text = bytes.mid(at, header);
    at += header;
    if (newer) {
        ScrambleText(reinterpret_cast<std::uint8_t*>(text.data()), size_t(text.size()), false);
    } else {
        // Added as unsigned bytes and cut back to eight bits, so values past 255 wrap round as the
        // stored ones did.
        for (char& b : text)
            b = char(uchar(b) + kOlderHeaderOffset);
        type = int32At(bytes, at);
        at += 4;
    }
    // An empty check function refuses every type.
    if (!typeKnown || !typeKnown(int(type)))
        return ParamFileFault::UnknownType;

    qint64 piece = kPasscodeLength;
    // Each call starts where the last one ended, so the pieces must be taken in file order. With
    // lengths 4 and 7, piece 0 is bytes 6 to 9 and piece 1 bytes 10 to 16, after the six of the
    // passcode.
    const auto next = [&](int index) {
        const QByteArray part = text.mid(piece, lengths[index]);
        piece += lengths[index];
        return part;
    };
    c.passcode = text.left(kPasscodeLength);
    c.panelType = int(type);
    c.fileName = next(0);
    c.telephone = next(1);
    c.version = next(2);
    c.comment = next(3);
    c.dialDelay = next(4);

    const qint64 left = size - at;
    // Needs the version text, which sets the size for type 1, so the pieces are cut before the
    // image is checked.
    const int imageSize = ParamFileImageSize(c.panelType, c.version, left);
    if (imageSize == 0)
        return ParamFileFault::NoImage;
    if (c.version.isEmpty())
        return ParamFileFault::NoVersion;
    // An exact match: a single byte too many after the image is refused as well.
    if (left != imageSize)
        return ParamFileFault::ImageSize;
    c.image = bytes.mid(at, imageSize);

    if (count > 5)
        c.names = next(5);
    if (count > 6)
        c.cellular = next(6);
    if (count > 7)
        c.log = next(7);
    if (count > 8)
        c.logTime = next(8);
    if (count > 9) {
        // Three texts share this piece, and value() gives an empty one for a part that is absent.
        // The writer ends each with a zero byte, so the split yields a fourth, empty part that is
        // ignored.
        const QList<QByteArray> parts = next(9).split('\0');
        c.city = parts.value(0);
        c.address = parts.value(1);
        c.email = parts.value(2);
    }
    return ParamFileFault::None;
}

QByteArray LogTimeText(qint32 dosDateTime)
{
    if (dosDateTime == 0)
        return QByteArray();
    return FromDosDateTime(dosDateTime).toString(QLatin1String(kLogTimeFormat)).toLatin1();
}

qint32 LogTimeFromText(const QByteArray& text)
{
    const QString t = QString::fromLatin1(text).trimmed();
    if (t.isEmpty())
        return 0;
    // The fixed format is tried first; the locale's short and long forms follow only while no
    // valid time was found.
    QDateTime time = QDateTime::fromString(t, QLatin1String(kLogTimeFormat));
    const QLocale locale;
    for (const QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (!time.isValid())
            time = locale.toDateTime(t, format);
    }
    return time.isValid() ? DosDateTime(time) : 0;
}

QByteArray ParamFileBytes(const ParamFileContents& c)
{
    QByteArray cityAddressEmail = c.city + '\0' + c.address + '\0' + c.email + '\0';
    // The log time belongs to a log: without records neither is written.
    const bool hasLog = !c.log.isEmpty();
    const QByteArray pieces[] = {
        c.fileName, c.telephone, c.version, c.comment, c.dialDelay, c.names, c.cellular,
        hasLog ? c.log : QByteArray(), hasLog ? c.logTime : QByteArray(), cityAddressEmail,
    };
    constexpr qint32 kPieces = qint32(std::size(pieces));

    QByteArray out;
    appendInt32(out, -kPieces);
    appendInt32(out, c.panelType);
    // The passcode has no length field, so it must fill exactly six bytes: "AB" gets four spaces,
    // longer ones are cut.
    QByteArray header = c.passcode.left(6).leftJustified(6, ' ');
    for (const QByteArray& piece : pieces) {
        // Lengths go straight to the output while the texts gather in header, which is then
        // scrambled in one go. The length fields themselves stay readable, as the reader needs
        // them first.
        appendInt32(out, qint32(piece.size()));
        header += piece;
    }
    ScrambleText(reinterpret_cast<std::uint8_t*>(header.data()), size_t(header.size()), true);
    out += header;
    out += c.image;
    return out;
}

bool WriteParamFile(const QString& path, const ParamFileContents& contents, QString* error)
{
    QSaveFile file(path);
    const QByteArray bytes = ParamFileBytes(contents);
    // A disk that fills up shows only when the buffered bytes are flushed; a file cut short
    // never takes the place of the target.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    // Kept now, since cancelling and committing below may replace the error text. After
    // cancelWriting, commit discards the temporary file.
    const QString why = file.errorString();
    if (!written) {
        file.cancelWriting();
        file.commit();
    } else if (file.commit()) {
        return true;
    }
    if (error)
        *error = written ? file.errorString() : why;
    return false;
}

}  // namespace pravel
