/*
 * Converts between 8-bit text and Unicode and works out how a text file is encoded. Each
 * conversion first resolves the code page number, then takes one of two paths: 1251, 1252 and 1255
 * go through shared tables, 936 through an iconv descriptor of the calling thread. decode and
 * encode report loss through a flag, which CanDecode and CanEncode return and the plain
 * conversions drop. The file functions choose an encoding from the bytes and fall back on the
 * system code page, a process-wide atomic setting.
 */
#include "platform/CodePage.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>

namespace pravel {

namespace {

std::atomic<int> g_systemCodePage{1252};

// The null result doubles as the test for an unsupported page. A page added here takes the iconv
// path unless singleByteTable knows it too.
const char* iconvName(int codePage)
{
    switch (codePage) {
    case 936: return "GBK";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1255: return "CP1255";
    default: return nullptr;
    }
}

int effectiveCodePage(int codePage)
{
    // An unknown number is treated like 0: with the system page at 1251, both 0 and 437 give 1251.
    if (codePage == 0 || !iconvName(codePage))
        codePage = g_systemCodePage.load(std::memory_order_relaxed);
    return iconvName(codePage) ? codePage : 1252;
}

// The byte order is spelled out because plain "UTF-16" can make iconv write a byte-order mark
// before the text; the output is used directly as char16_t units.
constexpr const char* kUtf16 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// iconv descriptors carry conversion state, so each thread keeps its own, opened once.
class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, not as null. Callers must check valid() before
    // get(), which already uses the descriptor.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& converter(int codePage, bool toUnicode)
{
    // One map per thread needs no lock, but the returned reference must stay in its thread. A
    // failed open is cached as well, so it is not tried again.
    thread_local std::map<std::pair<int, bool>, std::unique_ptr<Converter>> cache;
    auto& slot = cache[{codePage, toUnicode}];
    if (!slot) {
        const char* cp = iconvName(codePage);
        slot = toUnicode ? std::make_unique<Converter>(kUtf16, cp)
                         : std::make_unique<Converter>(cp, kUtf16);
    }
    return *slot;
}

// The single-byte code pages convert through tables built once. A byte the code page leaves
// undefined stands for the character of the same number, as on the platform the files and
// panels come from, so that every byte survives a round trip.
struct SingleByteTable {
    std::array<char16_t, 256> decode{};
    QHash<char16_t, char> encode;
};

SingleByteTable buildTable(int codePage)
{
    SingleByteTable t;
    Converter conv(kUtf16, iconvName(codePage));
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        // The byte's own number stays when iconv has no character for it. In 1252, byte 0x80
        // becomes U+20AC.
        char16_t out = char16_t(b);
        if (conv.valid()) {
            char* inPtr = &in;
            size_t inLeft = 1;
            char16_t unit = 0;
            char* outPtr = reinterpret_cast<char*>(&unit);
            size_t outLeft = sizeof(unit);
            // Code pages with combining marks hold a letter back until they see what follows;
            // the flush hands it out.
            iconv_t cd = conv.get();
            // outLeft == 0 means that exactly one UTF-16 unit came out; a byte that gives none,
            // even after the flush, keeps its own number.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1) && outLeft == 0)
                out = unit;
        }
        t.decode[size_t(b)] = out;
        // If two bytes decode to the same character, the lower byte is the one written back.
        if (!t.encode.contains(out))
            t.encode.insert(out, char(b));
    }
    return t;
}

const SingleByteTable* singleByteTable(int codePage)
{
    // The first call builds all three tables, whichever page it asks for. Static initialization
    // runs once even with several threads, and the tables are only read afterwards.
    static const SingleByteTable t1251 = buildTable(1251);
    static const SingleByteTable t1252 = buildTable(1252);
    static const SingleByteTable t1255 = buildTable(1255);
    switch (codePage) {
    case 1251: return &t1251;
    case 1252: return &t1252;
    case 1255: return &t1255;
    default: return nullptr;
    }
}

// Clears *whole when text is replaced but never sets it, so the caller must start it as true.
QString decode(const QByteArray& bytes, int codePage, bool* whole)
{
    if (bytes.isEmpty())
        return QString();
    const int cp = effectiveCodePage(codePage);
    // Each byte has a table entry, so this path gives one UTF-16 unit per byte and leaves *whole
    // alone.
    if (const SingleByteTable* t = singleByteTable(cp)) {
        QString out(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = QChar(t->decode[uchar(bytes[i])]);
        return out;
    }
    Converter& conv = converter(cp, true);
    if (!conv.valid()) {
        *whole = false;
        return QString::fromLatin1(bytes);
    }
    iconv_t cd = conv.get();

    QString out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        // iconv moves in and inLeft past what it has converted, so after E2BIG the next round goes
        // on from there with an empty buffer.
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Taken before anything else can set it.
        const int error = r == size_t(-1) ? errno : 0;
        // Appended before the error is handled, so the good text in front of a bad byte is kept
        // and stays in order.
        out.append(reinterpret_cast<const QChar*>(buffer), qsizetype((sizeof(buffer) - outLeft) / 2));
        if (r == size_t(-1)) {
            if (error == E2BIG)
                continue;
            // An invalid or truncated sequence: one replacement character, then go on.
            out.append(QChar::ReplacementCharacter);
            *whole = false;
            // Only one byte is skipped, so that a bad lead byte does not swallow what follows: in
            // 936, 0x81 0x20 gives U+FFFD and a space.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

QByteArray encode(const QString& text, int codePage, bool* whole)
{
    if (text.isEmpty())
        return QByteArray();
    const int cp = effectiveCodePage(codePage);
    // Looks up each UTF-16 unit by itself, so the result has as many bytes as the text has units.
    if (const SingleByteTable* t = singleByteTable(cp)) {
        QByteArray out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto b = t->encode.constFind(text[i].unicode());
            if (b == t->encode.constEnd()) {
                out[i] = '?';
                *whole = false;
            } else {
                out[i] = *b;
            }
        }
        return out;
    }
    Converter& conv = converter(cp, false);
    if (!conv.valid()) {
        *whole = false;
        return text.toLatin1();
    }
    iconv_t cd = conv.get();

    QByteArray out;
    out.reserve(text.size());
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    // iconv counts bytes, two for each UTF-16 unit.
    size_t inLeft = size_t(text.size()) * 2;
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = r == size_t(-1) ? errno : 0;
        out.append(buffer, qsizetype(sizeof(buffer) - outLeft));
        if (r == size_t(-1)) {
            if (error == E2BIG)
                continue;
            // A character the code page lacks (a whole surrogate pair counts as one).
            out.append('?');
            *whole = false;
            const char16_t unit = *reinterpret_cast<const char16_t*>(in);
            // The character at which iconv stopped must be stepped over, or the loop would meet it
            // again without end: 4 bytes for a surrogate pair, 2 for a single unit.
            const size_t skip = (QChar::isHighSurrogate(unit) && inLeft >= 4) ? 4 : 2;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace

int SystemCodePage()
{
    // Relaxed order is enough, as the number stands alone and no other data depends on it.
    return g_systemCodePage.load(std::memory_order_relaxed);
}

void SetSystemCodePage(int codePage)
{
    if (iconvName(codePage))
        g_systemCodePage.store(codePage, std::memory_order_relaxed);
}

int DefaultSystemCodePage(const QLocale& locale)
{
    // The script is tested before the language, so Serbian gets 1251 only where the locale is
    // written in Cyrillic.
    if (locale.script() == QLocale::CyrillicScript)
        return 1251;
    switch (locale.language()) {
    case QLocale::Hebrew:
        return 1255;
    case QLocale::Chinese:
        return 936;
    default:
        return 1252;
    }
}

bool IsSupportedCodePage(int codePage)
{
    return codePage == 0 || iconvName(codePage) != nullptr;
}

QString ToUnicode(const QByteArray& bytes, int codePage)
{
    bool whole = true;
    return decode(bytes, codePage, &whole);
}

QByteArray FromUnicode(const QString& text, int codePage)
{
    bool whole = true;
    return encode(text, codePage, &whole);
}

bool CanEncode(const QString& text, int codePage)
{
    // Runs the whole conversion and looks only at the flag, so a "?" that was already in the text
    // does not count as a loss.
    bool whole = true;
    encode(text, codePage, &whole);
    return whole;
}

bool CanDecode(const QByteArray& bytes, int codePage)
{
    // Only page 936 can give false here; the table pages have a character for each byte.
    bool whole = true;
    decode(bytes, codePage, &whole);
    return whole;
}

TextEncoding DetectTextEncoding(const QByteArray& bytes)
{
    // The marks are tested first. Unmarked bytes count as UTF-8 when they decode without error,
    // which includes plain ASCII and an empty array; 0xE9 followed by a space does not and gives
    // the system code page.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8WithMark;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder decodes (and finds errors) only when its result is taken.
    const QString decoded = utf8(bytes);
    Q_UNUSED(decoded);
    return utf8.hasError() ? TextEncoding::SystemCodePage : TextEncoding::Utf8;
}

QString DecodeText(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Utf8WithMark:
        return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringDecoder dec(encoding == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
        // The mark is optional: it is cut off when present, and bytes without it decode the same
        // way.
        const bool mark = bytes.startsWith(encoding == TextEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF");
        return dec(mark ? bytes.mid(2) : bytes);
    }
    case TextEncoding::SystemCodePage:
        break;
    }
    return ToUnicode(bytes, 0);
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QStringEncoder enc(encoding == TextEncoding::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                           QStringEncoder::Flag::Stateless);
        // The mark is added by hand because the encoder writes none unless its WriteBom flag is
        // set.
        return (encoding == TextEncoding::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) +
               QByteArray(enc(text));
    }
    case TextEncoding::SystemCodePage:
        break;
    }
    return FromUnicode(text, 0);
}

QString DecodeTextFile(const QByteArray& bytes)
{
    return DecodeText(bytes, DetectTextEncoding(bytes));
}

bool DecodeMarkedText(const QByteArray& bytes, QString* text)
{
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    qsizetype mark = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        mark = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        mark = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        mark = 3;
    } else {
        *text = DecodeTextFile(bytes);
        return true;
    }
    const QByteArray body = bytes.mid(mark);
    // UTF-16 units take two bytes, so a body of 5 bytes was cut. A failure here leaves *text
    // untouched, while the later ones leave the decoded text in it.
    if (mark == 2 && body.size() % 2 != 0)
        return false;
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    *text = decoder(body);
    if (decoder.hasError())
        return false;
    // The decoder lets halves of surrogate pairs through; a file cut or overwritten has them.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        // A high surrogate followed by a low one is a good pair, and both are passed over. D83D
        // DE00 is accepted; D83D 0041 returns false.
        if (c.isHighSurrogate() && i + 1 < text->size() && text->at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

}  // namespace pravel
