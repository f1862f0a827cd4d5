#include "platform/IniFile.h"

#include "platform/IntParse.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>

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
    const QStringView name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    QString result = name.trimmed().toString();
    if (result.isNull())
        result = QLatin1String("");
    return result;
}

QString unquote(QString value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {}

void IniFile::refresh() const
{
    const QFileInfo info(fileName_);
    const bool exists = info.exists();
    if (exists == exists_ && (!exists || (info.lastModified() == stamp_ && info.size() == size_)))
        return;
    exists_ = exists;
    lines_.clear();
    encoding_ = TextEncoding::Utf8;
    lineEnd_ = QStringLiteral("\n");
    stamp_ = exists ? info.lastModified() : QDateTime();
    size_ = exists ? info.size() : -1;
    if (!exists)
        return;
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    encoding_ = DetectTextEncoding(bytes);
    const QString text = DecodeText(bytes, encoding_);
    lineEnd_ = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    StringList list;
    list.SetText(text);
    lines_ = list.Lines();
}

IniFile::Range IniFile::findSection(const QString& section) const
{
    Range r;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString name = headerName(QStringView(lines_[i]).trimmed());
        if (name.isNull())
            continue;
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
    if (range.header < 0)
        return -1;
    for (int i = range.header + 1; i < range.end; ++i) {
        const QStringView line = QStringView(lines_[i]).trimmed();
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
    const QString& text = lines_[line];
    return unquote(text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed());
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int fallback) const
{
    return StrToIntDef(ReadString(section, ident, QString()), fallback);
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool fallback) const
{
    return ReadInteger(section, ident, fallback ? 1 : 0) != 0;
}

bool IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    refresh();
    QStringList lines = lines_;
    const QString entry = ident + QLatin1Char('=') + value;
    const Range r = findSection(section);
    if (r.header < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    } else if (const int line = findKey(r, ident); line >= 0) {
        lines[line] = entry;
    } else {
        int at = r.end;
        while (at > r.header + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    return save(lines);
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
    for (int i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        const QStringView line = QStringView(lines_[i]).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || isComment(line) || eq < 0)
            continue;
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
    for (const QString& line : std::as_const(lines_)) {
        const QString name = headerName(QStringView(line).trimmed());
        if (!name.isNull() && names.IndexOf(name) < 0)
            names.Add(name);
    }
    return names;
}

StringList IniFile::ReadSectionValues(const QString& section) const
{
    StringList values;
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
        const QString line = lines_[i].trimmed();
        if (!line.isEmpty() && !isComment(line))
            out.Add(line);
    }
    return out;
}

bool IniFile::EraseSection(const QString& section)
{
    refresh();
    const Range r = findSection(section);
    if (r.header < 0)
        return true;
    QStringList lines = lines_;
    lines.remove(r.header, r.end - r.header);
    return save(lines);
}

bool IniFile::WriteSectionLines(const QString& section, const StringList& lines)
{
    refresh();
    QStringList all = lines_;
    const Range r = findSection(section);
    int at = int(all.size());
    // An existing section keeps its header as the file spells it.
    const QString header = r.header >= 0 ? all[r.header] : QLatin1Char('[') + section + QLatin1Char(']');
    if (r.header >= 0) {
        all.remove(r.header, r.end - r.header);
        at = r.header;
    }
    if (lines.IsEmpty())
        return save(all);
    QStringList block;
    block.append(header);
    block.append(lines.Lines());
    if (r.header < 0 && !all.isEmpty() && !all.back().trimmed().isEmpty())
        block.prepend(QString());
    else if (r.header >= 0 && at < all.size())
        block.append(QString());
    for (qsizetype i = 0; i < block.size(); ++i)
        all.insert(at + i, block[i]);
    return save(all);
}

bool IniFile::DeleteKey(const QString& section, const QString& ident)
{
    refresh();
    const int line = findKey(findSection(section), ident);
    if (line < 0)
        return true;
    QStringList lines = lines_;
    lines.removeAt(line);
    return save(lines);
}

bool IniFile::save(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += lineEnd_;
    }
    if (!WriteWholeFile(fileName_, EncodeText(text, encoding_)))
        return false;
    lines_ = lines;
    const QFileInfo info(fileName_);
    exists_ = true;
    stamp_ = info.lastModified();
    size_ = info.size();
    return true;
}

}  // namespace pravel
