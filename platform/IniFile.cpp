/*
 * Reads and writes INI files so that lines it does not change keep their bytes: each line is held
 * as decoded text for searching, its original bytes and its line end. Reads and writes start with
 * refresh, which loads the file again when its existence, time or size has changed, and then
 * search with findSection and findKey. Writers edit a copy of the lines and hand it to save, which
 * takes it over only after the file was written, so a failed write leaves the cached lines as they
 * were.
 */
#include "platform/IniFile.h"

#include "platform/IntParse.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace pravel {

namespace {

bool isComment(QStringView trimmed)
{
    return trimmed.startsWith(QLatin1Char(';'));
}

// Section name of a header line, or a null string when the line is no header.
QString headerName(QStringView trimmed)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    // A missing "]" is accepted: "[Port" names the section Port. Text after the "]" is ignored.
    const QStringView name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    // The name in "[]" must come back empty but not null, since null tells the callers that the
    // line is no header.
    QString result = name.trimmed().toString();
    if (result.isNull())
        result = QLatin1String("");
    return result;
}

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// Must agree with the marks DetectTextEncoding looks for: refresh cuts off this many bytes before
// the first line.
qsizetype markLength(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8WithMark: return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return 2;
    case TextEncoding::Utf8:
    case TextEncoding::SystemCodePage: break;
    }
    return 0;
}

// One line's bytes, without a byte-order mark, and back.
QString decodeLine(const QByteArray& bytes, TextEncoding encoding)
{
    if (isUtf16(encoding)) {
        // ConvertInitialBom keeps a U+FEFF at the start of a line as a character; by default the
        // decoder would drop it.
        QStringDecoder dec(encoding == TextEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return dec(bytes);
    }
    if (encoding == TextEncoding::SystemCodePage)
        return ToUnicode(bytes, 0);
    return QString::fromUtf8(bytes);
}

QByteArray encodeLine(const QString& text, TextEncoding encoding)
{
    if (isUtf16(encoding)) {
        QStringEncoder enc(encoding == TextEncoding::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                           QStringEncoder::Flag::Stateless);
        return enc(text);
    }
    if (encoding == TextEncoding::SystemCodePage)
        return FromUnicode(text, 0);
    return text.toUtf8();
}

QString unquote(QString value)
{
    // The length test keeps a value that is a single quote character. One matching pair is taken
    // off, so quotes inside it stay.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {}

QString IniFile::OneLine(QString text)
{
    // A line break inside a name or value would start a new line in the file, which the next read
    // could take for a key or section. CR LF becomes two spaces.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void IniFile::refresh() const
{
    const QFileInfo info(fileName_);
    const bool exists = info.exists();
    // A file that is still missing needs no comparison of time and size.
    if (exists == exists_ && (!exists || (info.lastModified() == stamp_ && info.size() == size_)))
        return;
    exists_ = exists;
    // Everything goes back to defaults before the read, so a missing file reads as empty, and the
    // first write to it uses UTF-8 with LF line ends.
    lines_.clear();
    mark_.clear();
    encoding_ = TextEncoding::Utf8;
    lineEnd_ = QStringLiteral("\n");
    // Time and size are taken before the content is read, so a change made during the read can
    // still be noticed by the next refresh.
    stamp_ = exists ? info.lastModified() : QDateTime();
    size_ = exists ? info.size() : -1;
    if (!exists)
        return;
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    encoding_ = DetectTextEncoding(bytes);
    mark_ = bytes.left(markLength(encoding_));
    // The lines are cut at CR, LF or CR LF in the file's own units; in every code page these
    // bytes stand only for themselves.
    const qsizetype unit = isUtf16(encoding_) ? 2 : 1;
    const bool bigEndian = encoding_ == TextEncoding::Utf16BE;
    const auto at = [&](qsizetype i) -> char16_t {
        if (unit == 1)
            return uchar(bytes[i]);
        // Bytes 0D 00 in little-endian and 00 0D in big-endian order both give 0x000D, a CR.
        const uchar a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
        return char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    // End of the last complete unit, so that at() never reads past the data. A UTF-16 file of 9
    // bytes with its 2-byte mark gives 9 - 7 % 2 = 8; the odd byte goes into the last line and is
    // written back with it.
    const qsizetype whole = bytes.size() - (bytes.size() - mark_.size()) % unit;
    bool crlf = false;
    qsizetype start = mark_.size();
    for (qsizetype i = start; i < whole;) {
        const char16_t c = at(i);
        if (c != u'\r' && c != u'\n') {
            i += unit;
            continue;
        }
        // CR LF is one line end of two units, which is 4 bytes in UTF-16; a CR or LF alone is one
        // unit.
        const qsizetype endLength = c == u'\r' && i + unit < whole && at(i + unit) == u'\n' ? 2 * unit : unit;
        crlf = crlf || endLength == 2 * unit;
        const QByteArray line = bytes.mid(start, i - start);
        lines_.append({decodeLine(line, encoding_), line, bytes.mid(i, endLength)});
        i += endLength;
        start = i;
    }
    // Text after the last line end becomes a line with an empty end. A file that finishes with a
    // line end gets no extra empty line.
    if (start < bytes.size()) {
        const QByteArray line = bytes.mid(start);
        lines_.append({decodeLine(line, encoding_), line, QByteArray()});
    }
    // A single CR LF in the file is enough for new lines to end in CR LF.
    lineEnd_ = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

IniFile::Line IniFile::newLine(const QString& text) const
{
    // Uses the encoding and line end that refresh() found, so refresh() must have run before.
    const QString line = OneLine(text);
    return {line, encodeLine(line, encoding_), encodeLine(lineEnd_, encoding_)};
}

// Finds the first section of that name, ignoring case; header stays negative when there is none.
// For the lines "[A]", "x=1", "" and "[B]", section a gives header 0 and end 3.
IniFile::Range IniFile::findSection(const QString& section) const
{
    Range r;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString name = headerName(QStringView(lines_[i].text).trimmed());
        if (name.isNull())
            continue;
        // Tested before the name, so the next header ends the section even when it repeats the
        // same name.
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0)
            r.header = i;
    }
    if (r.header >= 0)
        r.end = int(lines_.size());
    return r;
}

int IniFile::findKey(const Range& range, const QString& ident) const
{
    // Accepts the range of a section that was not found, so callers can pass on the result of
    // findSection unchecked.
    if (range.header < 0)
        return -1;
    for (int i = range.header + 1; i < range.end; ++i) {
        const QStringView line = QStringView(lines_[i].text).trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(ident, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& fallback) const
{
    refresh();
    const int line = findKey(findSection(section), ident);
    if (line < 0)
        return fallback;
    const QString& text = lines_[line].text;
    // The value is all that follows the first "=", so "a=b=c" gives "b=c". Spaces are trimmed
    // before the quotes come off, so quotes protect the spaces inside them.
    return unquote(text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed());
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int fallback) const
{
    // A missing key needs no check of its own: it reads as an empty text, and the fallback is left
    // to StrToIntDef.
    return StrToIntDef(ReadString(section, ident, QString()), fallback);
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool fallback) const
{
    return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    refresh();
    Lines lines = lines_;
    const Line entry = newLine(ident + QLatin1Char('=') + value);
    // Searches for the name as newLine writes it. Otherwise a name with a line break would not be
    // found again, and each write would add another section.
    const Range r = findSection(OneLine(section));
    if (r.header < 0) {
        // A blank line sets the new section off from the text before it, unless the file is empty
        // or already ends with one.
        if (!lines.isEmpty() && !lines.back().text.trimmed().isEmpty())
            lines.append(newLine(QString()));
        lines.append(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
        lines.append(entry);
    } else if (const int line = findKey(r, OneLine(ident)); line >= 0) {
        // The line keeps its own line end.
        lines[line] = {entry.text, entry.bytes, lines[line].end};
    } else {
        // The new key goes after the last non-blank line of the section. With the header at 0, a
        // key at 1, blanks at 2 and 3 and the next header at 4, at moves from 4 to 2. The lower
        // bound keeps it below the header.
        int at = r.end;
        while (at > r.header + 1 && lines[at - 1].text.trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    return save(std::move(lines));
}

bool IniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    return WriteString(section, ident, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    return WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const
{
    refresh();
    return findSection(section).header >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& ident) const
{
    refresh();
    return findKey(findSection(section), ident) >= 0;
}

StringList IniFile::ReadSection(const QString& section) const
{
    refresh();
    StringList keys;
    const Range r = findSection(section);
    // The header test in the condition makes a missing section give an empty list.
    for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        const QStringView line = QStringView(lines_[i].text).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || isComment(line) || eq < 0)
            continue;
        // A repeated key is listed once, at its first place, which is also the line findKey takes.
        const QString key = line.left(eq).trimmed().toString();
        if (keys.IndexOf(key) < 0)
            keys.Add(key);
    }
    return keys;
}

StringList IniFile::ReadSections() const
{
    refresh();
    StringList names;
    for (const Line& line : std::as_const(lines_)) {
        const QString name = headerName(QStringView(line.text).trimmed());
        if (!name.isNull() && names.IndexOf(name) < 0)
            names.Add(name);
    }
    return names;
}

StringList IniFile::ReadSectionValues(const QString& section) const
{
    StringList values;
    // The values come through ReadString and so without their quotes, unlike the lines from
    // ReadSectionLines.
    for (const QString& key : ReadSection(section))
        values.Add(key + QLatin1Char('=') + ReadString(section, key, QString()));
    return values;
}

StringList IniFile::ReadSectionLines(const QString& section) const
{
    refresh();
    StringList out;
    const Range r = findSection(section);
    for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        // Lines without "=" are kept here, though ReadSection leaves them out, so a section can
        // hold a plain list.
        const QString line = lines_[i].text.trimmed();
        if (!line.isEmpty() && !isComment(line))
            out.Add(line);
    }
    return out;
}

bool IniFile::EraseSection(const QString& section)
{
    refresh();
    const Range r = findSection(section);
    // A section that is not there counts as erased, and the file is not written.
    if (r.header < 0)
        return true;
    Lines lines = lines_;
    // Comments and blank lines up to the next header go with the section.
    lines.remove(r.header, r.end - r.header);
    return save(std::move(lines));
}

bool IniFile::WriteSectionLines(const QString& section, const StringList& lines)
{
    refresh();
    Lines all = lines_;
    const Range r = findSection(OneLine(section));
    int at = int(all.size());
    // An existing section keeps its header as the file spells it.
    const Line header = r.header >= 0 ? all[r.header] : newLine(QLatin1Char('[') + section + QLatin1Char(']'));
    if (r.header >= 0) {
        // The old block goes as a whole, comments included; at remembers its place, so the section
        // does not move in the file.
        all.remove(r.header, r.end - r.header);
        at = r.header;
    }
    // An empty list removes the section, header included.
    if (lines.IsEmpty())
        return save(std::move(all));
    Lines block;
    block.append(header);
    for (const QString& line : lines)
        block.append(newLine(line));
    // A section added at the end gets a blank line before it. One replaced in the middle gets a
    // blank line after it, because those before the next header went with the old block.
    if (r.header < 0 && !all.isEmpty() && !all.back().text.trimmed().isEmpty())
        block.prepend(newLine(QString()));
    else if (r.header >= 0 && at < all.size())
        block.append(newLine(QString()));
    for (qsizetype i = 0; i < block.size(); ++i)
        all.insert(at + i, block[i]);
    return save(std::move(all));
}

bool IniFile::DeleteKey(const QString& section, const QString& ident)
{
    refresh();
    const int line = findKey(findSection(section), ident);
    if (line < 0)
        return true;
    Lines lines = lines_;
    // Only the first line with the key goes; a repeat further down is then the one ReadString
    // finds.
    lines.removeAt(line);
    return save(std::move(lines));
}

bool IniFile::save(Lines lines)
{
    // The lines hold no byte-order mark, so the one refresh cut off is put back first.
    QByteArray bytes = mark_;
    const QByteArray lineEnd = encodeLine(lineEnd_, encoding_);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A last line without a line end gets one once another follows it.
        if (lines[i].end.isEmpty() && i + 1 < lines.size())
            lines[i].end = lineEnd;
        // Writes the kept bytes instead of encoding the text again, so bytes that did not decode
        // survive in untouched lines.
        bytes += lines[i].bytes;
        bytes += lines[i].end;
    }
    if (!WriteWholeFile(fileName_, bytes))
        return false;
    lines_ = std::move(lines);
    const QFileInfo info(fileName_);
    exists_ = true;
    // Recording the new time and size keeps the next refresh from loading the file just written.
    stamp_ = info.lastModified();
    size_ = info.size();
    return true;
}

}  // namespace pravel
