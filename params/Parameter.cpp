/*
 * Turns the bytes of one item in a memory block into text or a number and back. UpdValues carries
 * both directions: place finds the byte and mask, touchedBytes gives the span that is checked
 * against the block, and then the lookup list, data type and character length choose the coding.
 * The setters of the mask and the conversion list decode their input beforehand into packedBits_,
 * maskByte_ and the two character tables. A lookup read stores the matching line in lookUpIndex_,
 * and a lookup write takes its value from that line, not from the text.
 */
#include "params/Parameter.h"

#include "platform/CodePage.h"
#include "platform/IntParse.h"

#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>

namespace pravel {

namespace {

// Relaxed access is enough for this value: it stands alone, and no other data is published through
// it.
std::atomic<int> g_paramCodePage{0};

// Text items are built in a small buffer on the stack; longer ones spill to the heap once.
using ItemBytes = QVarLengthArray<uchar, 64>;

// The 8-bit character that a one-character list entry stands for, in the code page the lists
// are written in.
uchar byteOfChar(QChar c)
{
    if (c.unicode() < 0x80)
        return uchar(c.unicode());
    // The conversion uses code page 0 and not ParamCodePage(), so a change of the panel's language
    // does not alter what a list entry means.
    const QByteArray b = FromUnicode(QString(c), 0);
    // A character that does not convert to exactly one byte falls back to the low byte of its code
    // unit; U+4E2D would give 0x2D.
    return b.size() == 1 ? uchar(b[0]) : uchar(c.unicode() & 0xFF);
}

bool decimalDigit(QChar c, int& digit)
{
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return false;
    digit = c.unicode() - '0';
    return true;
}

}  // namespace

const char* UpdResultText(UpdResult result)
{
    switch (result) {
    case UpdResult::Ok: return "ok";
    case UpdResult::NoBlock: return "the parameter has no memory block";
    case UpdResult::OutOfBlock: return "the item lies outside its memory block";
    case UpdResult::BadText: return "the text cannot be stored in this parameter";
    }
    return "";
}

int ParamCodePage()
{
    return g_paramCodePage.load(std::memory_order_relaxed);
}

void SetParamCodePage(int codePage)
{
    // An unsupported code page is ignored and the previous one stays in force.
    if (IsSupportedCodePage(codePage))
        g_paramCodePage.store(codePage, std::memory_order_relaxed);
}

void ResetParamCodePage()
{
    g_paramCodePage.store(0, std::memory_order_relaxed);
}

qsizetype WholeCharPrefix(const QByteArray& bytes, qsizetype limit, int codePage)
{
    if (bytes.size() <= limit)
        return bytes.size();
    const int cp = codePage == 0 ? SystemCodePage() : codePage;
    if (cp != 936)
        return limit;
    // The walk has to start at the first byte, because the second byte of a pair can itself lie in
    // the lead range. With bytes 41 B0 A1 and limit 2, the pair would end at 3, so the result is
    // 1.
    qsizetype i = 0;
    while (i < bytes.size()) {
        const uchar b = uchar(bytes[i]);
        // A lead byte at the very end has no partner and counts as a single byte.
        const qsizetype len = (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + len > limit)
            break;
        i += len;
    }
    return i;
}

int CodePageOfLanguageClass(int languageClass, bool newestWireless)
{
    // Only the number that belongs to the given family means Chinese; class 20 on the older family
    // ends up at 1252.
    if (languageClass == (newestWireless ? 20 : 14))
        return 936;
    switch (languageClass) {
    case 4: return 1255;
    case 16: return 1251;
    default: return 1252;
    }
}

TParameter::TParameter(QObject* owner) : QObject(owner) {}

TParameter::~TParameter() = default;

void TParameter::SetBoolinMask(const QString& mask)
{
    boolinMask_ = mask;
    // Both decoded forms are reset first, so that nothing of an earlier mask survives. A mask that
    // is neither 1, 2, 4 nor eight characters long leaves the whole byte in use.
    packedBits_ = 0;
    maskByte_ = 0xFF;
    if (mask.size() == 1 && (mask[0] == QLatin1Char('1') || mask[0] == QLatin1Char('2') || mask[0] == QLatin1Char('4'))) {
        packedBits_ = mask[0].unicode() - '0';
    } else if (mask.size() == 8) {
        // The leftmost character is bit 7: "00001100" gives 0x0C.
        uchar m = 0;
        for (int k = 0; k < 8; ++k) {
            if (mask[k] == QLatin1Char('1'))
                m |= uchar(1u << (7 - k));
        }
        maskByte_ = m;
    }
}

void TParameter::SetCharConvert(const StringList& list)
{
    charConvert_ = list;
    SetConvTbls();
}

// Computes in 64 bits so that a large index cannot overflow. True does not mean that the address
// lies in the block: it may be negative or too high, and UpdValues checks that. Only packed items
// refuse an index below 1 here.
bool TParameter::place(int index, Place& out) const
{
    uchar mask = maskByte_;
    if (packedBits_) {
        // Packed items fill each byte from its low bits up. With 2 bits per item, item 6 starts at
        // bit 10, which is the next byte with mask 0x0C.
        const qint64 bit = qint64(packedBits_) * (qint64(index) - 1);
        if (bit < 0)
            return false;
        out.address = qint64(address_) + bit / 8;
        mask = uchar(((1u << packedBits_) - 1) << (bit % 8));
    } else {
        out.address = qint64(address_) + (qint64(index) - 1) * itemOffset_;
    }
    out.mask = mask;
    // A zero mask needs its own case, since countr_zero would return 32 for it.
    out.shift = mask ? uchar(std::countr_zero(unsigned(mask))) : 0;
    return true;
}

// Works from the properties alone and needs no block; an index that cannot be placed gives -1.
int TParameter::GetAddress(int index, QString* mask) const
{
    Place p;
    if (!place(index, p))
        p.address = -1;
    if (mask) {
        if (packedBits_ == 0) {
            *mask = boolinMask_;
        } else {
            // Written with bit 7 on the left, the same order that SetBoolinMask reads.
            QString m(8, QLatin1Char('0'));
            for (int k = 0; k < 8; ++k) {
                if (p.mask & (1u << (7 - k)))
                    m[k] = QLatin1Char('1');
            }
            *mask = m;
        }
    }
    return int(p.address);
}

int TParameter::GetByteLength() const
{
    if (!GetLookUpList().IsEmpty() || dataType_ == dtInteger)
        return 1;
    // Two digits share a byte and an odd last digit takes one of its own: 5 digits need 3 bytes.
    if (dataType_ == dtMBInt || charLength_ == cl4Bits)
        return (maxLength_ + 1) / 2;
    return maxLength_;
}

// The bytes one read or one write of an item touches. A multi-byte number is read whole (its
// first four bytes at most) even when a lookup list names its values, but a lookup write puts
// one byte; a nibble text reads every byte of its digits but writes only whole pairs.
qint64 TParameter::touchedBytes(bool writing) const
{
    // These spans must stay in step with the loops in readRaw, readText, writeText and UpdValues,
    // because the block check relies on them alone.
    const bool lookup = !GetLookUpList().IsEmpty();
    qint64 span = 1;
    // Multi-byte numbers are tested before lookup lists, since a lookup read of such a number
    // still loads up to four bytes. Nibble texts of 5 digits read 3 bytes and write 2.
    if (dataType_ == dtMBInt && !(writing && lookup))
        span = std::min<qint64>((qint64(maxLength_) + 1) / 2, 4);
    else if (lookup || dataType_ == dtInteger || (writing && dataType_ == dtString && maxLength_ == 1))
        span = 1;
    else if (charLength_ == cl4Bits && !charConvert_.IsEmpty() && charToCode_)
        span = writing ? qint64(maxLength_) / 2 : (qint64(maxLength_) + 1) / 2;
    else
        span = maxLength_;
    // Every read and write looks at the item's first byte at least.
    return std::max<qint64>(span, 1);
}

int TParameter::readRaw(const uchar* item) const
{
    if (dataType_ == dtMBInt) {
        // The lowest byte comes first: 34 12 with four digits gives 0x1234. Lengths above eight
        // digits keep the lowest four bytes, and a length of zero or less gives 0.
        const int bytes = std::clamp((maxLength_ + 1) / 2, 0, 4);
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint32(item[i]) << (8 * i);
        return int(v);
    }
    return 0;  // set by the caller from the mask
}

UpdResult TParameter::UpdValues(QString& text, int index, char mode)
{
    const bool lookup = !GetLookUpList().IsEmpty();
    TDataInfo* block = dataInfo_.data();
    Place p;
    UpdResult refusal = UpdResult::Ok;
    if (!block || !block->HasBuffer())
        refusal = UpdResult::NoBlock;
    else if (!place(index, p) || !block->Contains(p.address, touchedBytes(mode == 'W')))
        refusal = UpdResult::OutOfBlock;
    // Nothing has been touched yet. A refused write leaves the text, lookUpIndex_ and lastRaw_ as
    // they were and the block unmarked, while a refused read clears its results so that no stale
    // value is shown.
    if (refusal != UpdResult::Ok) {
        if (mode != 'W') {
            lastRaw_ = -1;
            if (mode == 'R') {
                text.clear();
                if (lookup)
                    lookUpIndex_ = -1;
            }
        }
        return refusal;
    }

    uchar* item = block->Bytes() + p.address;
    if (mode != 'W') {
        // Mask and shift apply to one-byte values only: 0x2C under mask 0x0C gives 3.
        const int raw = dataType_ == dtMBInt ? readRaw(item) : int((item[0] & p.mask) >> p.shift);
        lastRaw_ = raw;
        if (mode != 'R')
            return UpdResult::Ok;
        // A lookup list takes precedence over the data type. ValName also sets lookUpIndex_;
        // without a matching line the text is empty and the index -1.
        if (lookup) {
            text = ValName(GetLookUpList(), raw);
            return UpdResult::Ok;
        }
        switch (dataType_) {
        case dtMBInt:
            // Zero is shown as an empty text, which the write side turns back into 0. With four
            // digits, 0x1A becomes "001A"; the cast keeps values with the top bit set positive.
            text = raw == 0 ? QString()
                            : QString::number(quint32(raw), 16).toUpper().rightJustified(maxLength_, QLatin1Char('0'));
            return UpdResult::Ok;
        case dtInteger:
            // Each nibble is one decimal digit: 0x47 reads as 47.
            if (charLength_ == cl4Bits) {
                text = QString::number((raw / 16) * 10 + raw % 16);
            } else {
                // With increment 5 and minimum 10, raw 3 reads as 25. Without a positive increment
                // the raw value is shown as it is and the minimum takes no part.
                const int scale = increment_ > 0 ? increment_ : 1;
                const int offset = increment_ > 0 ? minValue_ : 0;
                text = QString::number(qint64(raw) * scale + offset);
            }
            return UpdResult::Ok;
        default:
            return readText(item, text);
        }
    }

    // Writing: the block counts as changed from here on, also when the text is then refused.
    const uchar kept = uchar(item[0] & ~p.mask);
    block->SetModified(true);
    if (lookup) {
        // Without a usable line, the byte stays as it is and the result is still Ok.
        const int v = GetLookUpValue(lookUpIndex_);
        if (v >= 0)
            item[0] = uchar((quint64(v) << p.shift) | kept);
        return UpdResult::Ok;
    }
    switch (dataType_) {
    case dtMBInt: {
        int value = 0;
        // The prefix makes the parser read the text as hexadecimal. "1A2B" is stored as 2B 1A, the
        // order that readRaw expects.
        if (!text.isEmpty() && !TryStrToInt(QString(QLatin1String("0x") + text), value))
            return UpdResult::BadText;
        const int bytes = std::clamp((maxLength_ + 1) / 2, 0, 4);
        for (int i = 0; i < bytes; ++i)
            item[i] = uchar(quint32(value) >> (8 * i));
        return UpdResult::Ok;
    }
    case dtInteger:
        if (charLength_ == cl4Bits) {
            // Padding guarantees the two digits that are read below: "7" becomes "07" and is
            // stored as 0x07. Characters after the second are ignored.
            QString t = text;
            if (t.isEmpty())
                t = QStringLiteral("00");
            else if (t.size() == 1)
                t.prepend(QLatin1Char('0'));
            int high = 0;
            int low = 0;
            if (!decimalDigit(t[0], high) || !decimalDigit(t[1], low))
                return UpdResult::BadText;
            item[0] = uchar(high * 16 + low);
        } else {
            int n = 0;
            if (!TryStrToInt(text, n))
                return UpdResult::BadText;
            // Reverses the scaling of the read. With increment 5 and minimum 10, both 25 and 27
            // store 3, as the division drops the remainder.
            const qint64 scale = increment_ > 0 ? increment_ : 1;
            const qint64 offset = increment_ > 0 ? minValue_ : 0;
            const qint64 v = (qint64(n) - offset) / scale;
            // The mask cuts a value that is too large, so it cannot spill into neighbouring bits:
            // 5 under mask 0x0C stores 1.
            item[0] = uchar((quint64(v) << p.shift) & p.mask) | kept;
        }
        return UpdResult::Ok;
    default:
        // An empty text is refused here, whereas longer items accept it and are filled with
        // blanks.
        if (dataType_ == dtString && maxLength_ == 1) {
            // A one-character item keeps the other bits of its byte and knows no code page.
            if (text.isEmpty())
                return UpdResult::BadText;
            item[0] = uchar((quint64(text[0].unicode() & 0xFF) << p.shift) | kept);
            return UpdResult::Ok;
        }
        return writeText(item, text);
    }
}

UpdResult TParameter::readText(const uchar* item, QString& text) const
{
    const int n = std::max(maxLength_, 0);
    ItemBytes chars(n);
    std::fill(chars.begin(), chars.end(), uchar(' '));
    // Without a conversion list the bytes are the characters themselves, and the first zero byte
    // ends the text.
    if (charConvert_.IsEmpty() || !codeToChar_) {
        int k = 0;
        for (; k < n && item[k] != 0; ++k)
            chars[k] = item[k];
        for (; k < n; ++k)
            chars[k] = 0;
    } else if (charLength_ == cl8Bits) {
        for (int k = 0; k < n; ++k)
            chars[k] = (*codeToChar_)[item[k]];
    } else {
        // The high nibble comes first: bytes 12 30 with three digits give the codes 1, 2 and 3.
        for (int k = 0; k < n; ++k) {
            const uchar b = item[k / 2];
            chars[k] = (*codeToChar_)[(k % 2 == 0) ? (b >> 4) : (b & 0x0F)];
        }
    }
    // Trailing blanks, zeros and control characters are dropped. The bytes are unsigned, so
    // characters from 0x80 up are not mistaken for small values.
    int end = n;
    while (end > 0 && chars[end - 1] < 33)
        --end;
    text = ToUnicode(QByteArray(reinterpret_cast<const char*>(chars.constData()), end), ParamCodePage());
    return UpdResult::Ok;
}

UpdResult TParameter::writeText(uchar* item, const QString& text)
{
    const int n = std::max(maxLength_, 0);
    const int cp = ParamCodePage();
    QByteArray bytes = FromUnicode(text, cp);
    // Leading control characters go only when a blank stands before them; a text that starts with
    // a tab keeps it.
    if (!bytes.isEmpty() && bytes[0] == ' ') {
        qsizetype lead = 0;
        while (lead < bytes.size() && uchar(bytes[lead]) < 33)
            ++lead;
        bytes.remove(0, lead);
    }
    // A text too long for the item loses whole characters only: half of a two-byte
    // character would make the stored field unreadable.
    const qsizetype used = WholeCharPrefix(bytes, n, cp);
    // Short texts are padded with blanks: "AB" in an item of four is stored with two blanks behind
    // it, which readText trims again.
    ItemBytes chars(n);
    std::fill(chars.begin(), chars.end(), uchar(' '));
    std::copy(bytes.cbegin(), bytes.cbegin() + used, chars.begin());

    if (charConvert_.IsEmpty() || !charToCode_) {
        int k = 0;
        for (; k < n && chars[k] != 0; ++k)
            item[k] = chars[k];
        for (; k < n; ++k)
            item[k] = 0;
    } else if (charLength_ == cl8Bits) {
        for (int k = 0; k < n; ++k)
            item[k] = (*charToCode_)[chars[k]];
    } else {
        // A byte is stored only once its second digit is known, so three digits 1, 2, 3 write just
        // 0x12. A character absent from the list has code 0x20 and becomes digit 0 here.
        uchar high = 0;
        for (int k = 0; k < n; ++k) {
            const uchar d = (*charToCode_)[chars[k]] & 0x0F;
            if (k % 2 == 0)
                high = d;
            else
                item[k / 2] = uchar(high * 16 + d);
        }
    }
    return UpdResult::Ok;
}

int TParameter::GetIntValue(int index)
{
    QString scratch;
    // 'V' is neither read nor write mode, so only lastRaw_ changes and lookUpIndex_ keeps its
    // line.
    UpdValues(scratch, index, 'V');
    return lastRaw_;
}

// --- lookup lists -------------------------------------------------------------------------

bool TParameter::LookUpLineValue(QStringView line, int& value)
{
    // Splitting at the last "=" allows the name to contain one: "A=B=3" has the value 3.
    const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    return TryStrToInt(line.mid(eq + 1, 10), value);
}

const StringList& TParameter::GetLookUpList() const
{
    // Only the other parameter's own list is used. Its LookUpGet is not followed, so two
    // parameters that refer to each other cannot loop.
    if (lookUpList_.IsEmpty()) {
        if (const TParameter* source = lookUpGet_.data())
            return source->lookUpList_;
    }
    return lookUpList_;
}

QString TParameter::ValName(const StringList& list, int value)
{
    // The index is stored as a position in the given list, so a later write fits only if that is
    // the effective list. Of two lines with the same value, the first is taken.
    lookUpIndex_ = -1;
    for (int i = 0; i < list.Count(); ++i) {
        const QString& line = list[i];
        int v = 0;
        if (LookUpLineValue(line, v) && v == value) {
            lookUpIndex_ = i;
            return line.left(line.lastIndexOf(QLatin1Char('=')));
        }
    }
    return QString();
}

int TParameter::GetLookUpValue(int line) const
{
    const StringList& list = GetLookUpList();
    int v = 0;
    if (line < 0 || line >= list.Count() || !LookUpLineValue(list[line], v))
        return -1;
    return v;
}

QString TParameter::GetLookUpName(int line) const
{
    const StringList& list = GetLookUpList();
    if (line < 0 || line >= list.Count())
        return QString();
    const qsizetype eq = list[line].lastIndexOf(QLatin1Char('='));
    return eq <= 0 ? QString() : list[line].left(eq);
}

int TParameter::GetLookUpValByName(const QString& name) const
{
    const StringList& list = GetLookUpList();
    for (const QString& line : list) {
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq <= 0 || QStringView(line).left(eq) != name)
            continue;
        // The line names the value, so a value that is no number is a fault of the list.
        return StrToInt(QStringView(line).mid(eq + 1, 10));
    }
    return -1;
}

int TParameter::FindLookUpValue(int value) const
{
    for (int i = 0; i < lookUpList_.Count(); ++i) {
        const QString& line = lookUpList_[i];
        if (line.lastIndexOf(QLatin1Char('=')) <= 0)
            continue;
        int v = 0;
        // A named line without a number counts as -1, so a search for -1 finds such a line.
        if (!LookUpLineValue(line, v))
            v = -1;
        if (v == value)
            return i;
    }
    return -1;
}

// --- character conversion -----------------------------------------------------------------

void TParameter::SetConvTbls()
{
    // Old tables may stay behind here, but readers and writers check the list before they use
    // them.
    if (charConvert_.IsEmpty())
        return;
    if (!charToCode_) {
        charToCode_ = std::make_unique<std::array<uchar, 256>>();
        codeToChar_ = std::make_unique<std::array<uchar, 256>>();
    }
    // Characters and codes that the list does not mention convert to 0x20.
    charToCode_->fill(0x20);
    codeToChar_->fill(0x20);
    for (int i = 0; i < charConvert_.Count(); ++i) {
        const QString& line = charConvert_[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        int c = 0;
        int v = 0;
        if (eq >= 0) {
            const QString key = line.left(eq);
            // A one-character key is the character itself, a longer one its number: "A=10" and
            // "65=10" both tie character 65 to code 10. When several characters share a code,
            // reading it back gives the one listed last.
            c = key.size() == 1 ? byteOfChar(key[0]) : StrToIntDef(key, 0);
            // Like letters share one code: the code is that of the first line of this name.
            v = StrToIntDef(charConvert_.Values(key), 0);
        }
        (*charToCode_)[size_t(c & 0xFF)] = uchar(v);
        (*codeToChar_)[size_t(v & 0xFF)] = uchar(c);
    }
}

void TParameter::Loaded()
{
    SetConvTbls();
}

}  // namespace pravel
