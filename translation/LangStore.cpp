#include "translation/LangStore.h"

#include "customers/Backup.h"
#include "platform/CodePage.h"
#include "platform/SaveFile.h"
#include "translation/TextTree.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <exception>

namespace pravel {

namespace {

const QCollator& collator()
{
    static const QCollator c = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseSensitive);
        return made;
    }();
    return c;
}

// The order of texts without regard to letter case, the user's locale deciding the rest; the
// texts are folded first so that every collation backend ignores case the same way.
int compareCaseBlind(const QString& a, const QString& b)
{
    return collator().compare(a.toCaseFolded(), b.toCaseFolded());
}

QString sectionName(QStringView trimmedLine)
{
    if (!trimmedLine.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = trimmedLine.indexOf(QLatin1Char(']'));
    const QStringView name = close < 0 ? trimmedLine.mid(1) : trimmedLine.mid(1, close - 1);
    QString result = name.trimmed().toString();
    return result.isNull() ? QStringLiteral("") : result;
}

QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// The sections of the file, read as settings sections wherever they stand: key before the first
// "=", both sides trimmed, a quoted value loses its quotes, the first of two equal keys counts. A
// dictionary line (it holds a TAB) never opens a section, even one whose text begins with "[".
SectionFile parseSections(const QStringList& lines)
{
    SectionFile file;
    WindowSection* current = nullptr;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QString name = line.contains(QLatin1Char('\t')) ? QString() : sectionName(line);
        if (!name.isNull()) {
            const QString key = name.toLower();
            if (file.sections.contains(key)) {
                current = nullptr;  // a repeated section counts only once, the first time
            } else {
                file.names.append(name);
                current = &file.sections[key];
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || current->IndexOfName(key) >= 0)
            continue;
        current->Add(key + QLatin1Char('=') + unquoted(line.mid(eq + 1).trimmed()).left(kMaxSectionValue));
    }
    return file;
}

// The position of the line that ends the dictionary, or the line count.
int dictionaryEnd(const QStringList& lines)
{
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            return i;
    }
    return int(lines.size());
}

bool readFile(const QString& path, QByteArray* bytes, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("'%1' cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    *bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("'%1' cannot be read: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

}  // namespace

bool FindExact(const QStringList& sorted, const QString& text, int& position)
{
    // The first entry that does not sort before the text: the start of the run of entries equal
    // to it without regard to case, when there is one.
    int low = 0;
    int high = int(sorted.size());
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (compareCaseBlind(sorted[mid], text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    const int first = low;
    for (int i = first; i < sorted.size() && compareCaseBlind(sorted[i], text) == 0; ++i) {
        if (sorted[i] == text) {
            position = i;
            return true;
        }
    }
    position = first;
    if (first < sorted.size() && compareCaseBlind(sorted[first], text) == 0 &&
        collator().compare(sorted[first], text) > 0)
        position = first + 1;
    return false;
}

int InsertSorted(QStringList& sorted, const QString& text)
{
    int position = 0;
    if (!FindExact(sorted, text, position))
        sorted.insert(position, text);
    return position;
}

QString SectionValue(const WindowSection& section, const QString& key)
{
    const int i = section.IndexOfName(key);
    return i < 0 ? QString() : section.ValueFromIndex(i);
}

QStringList LangStore::DictionaryLines(const QStringList& lines)
{
    return lines.mid(0, dictionaryEnd(lines));
}

void LangStore::AddDictionaryLine(const QString& line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    if (tab <= 0)
        return;
    const QString def = line.left(tab);
    int position = 0;
    if (FindExact(DefTexts, def, position))
        return;
    DefTexts.insert(position, def);
    AltTexts.insert(position, line.mid(tab + 1).left(kMaxAltText));
}

bool LangStore::Load(const QString& folder, const TableReader& table, QString* error)
{
    DefTexts.clear();
    AltTexts.clear();
    sectionPath_.clear();
    cacheValid_ = false;
    QStringList lines;
    const QString current = FindFileInFolder(folder, QLatin1String(kLangFileName));
    const QString older = current.isEmpty() ? FindFileInFolder(folder, QLatin1String(kOldLangFileName)) : QString();
    if (!current.isEmpty()) {
        QByteArray bytes;
        QString text;
        if (!readFile(current, &bytes, error))
            return false;
        if (!DecodeMarkedText(bytes, &text)) {
            *error = QStringLiteral("'%1' is damaged: its texts cannot be read.").arg(QDir::toNativeSeparators(current));
            return false;
        }
        lines = TextTree::SplitLines(text);
        sectionPath_ = current;
    } else if (!older.isEmpty()) {
        QByteArray bytes;
        if (!readFile(older, &bytes, error))
            return false;
        lines = TextTree::SplitLines(ToUnicode(bytes, 0));
        // Its sections are those of the current file, which the next save writes.
        sectionPath_ = QDir(folder).filePath(QLatin1String(kLangFileName));
    } else if (table) {
        // The table is the oldest form; whatever it cannot give is simply not there.
        try {
            table([&lines](const QString& def, const QString& alt) {
                if (!alt.isEmpty())
                    lines.append(def + QLatin1Char('\t') + alt);
            });
        } catch (const std::exception&) {
        }
    }
    for (const QString& line : DictionaryLines(lines))
        AddDictionaryLine(line);
    return true;
}

namespace {

// False when the file cannot be read just now (another workstation may be replacing it).
bool readSectionFile(const QString& path, SectionFile* file)
{
    QByteArray bytes;
    QString text;
    QString ignored;
    if (!readFile(path, &bytes, &ignored) || !DecodeMarkedText(bytes, &text))
        return false;
    *file = parseSections(TextTree::SplitLines(text));
    return true;
}

}  // namespace

void LangStore::refreshSections()
{
    const QFileInfo info(sectionPath_);
    const bool exists = !sectionPath_.isEmpty() && info.isFile();
    const QDateTime stamp = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    if (cacheValid_ && stamp == cacheStamp_ && size == cacheSize_)
        return;
    cache_ = SectionFile();
    cacheStamp_ = stamp;
    cacheSize_ = size;
    cacheValid_ = !exists || readSectionFile(sectionPath_, &cache_);
}

WindowSection LangStore::ReadSection(const QString& window)
{
    refreshSections();
    return cache_.sections.value(window.toLower());
}

SectionFile LangStore::ReadSections()
{
    refreshSections();
    return cache_;
}

bool LangStore::Save(const QString& folder, const QList<QPair<QString, WindowSection>>& sections, QString* error)
{
    const QString existing = FindFileInFolder(folder, QLatin1String(kLangFileName));
    const QString path = existing.isEmpty() ? QDir(folder).filePath(QLatin1String(kLangFileName)) : existing;
    QStringList lines;
    const qsizetype pairs = qMin(EditDefTexts.size(), EditAltTexts.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        // Every pair with an alternative stays, also one whose window was not collected in this
        // run (texts of other firmware versions); a TAB in a default text could not be read back.
        if (!EditAltTexts[i].isEmpty() && !EditDefTexts[i].contains(QLatin1Char('\t')))
            lines.append(EditDefTexts[i] + QLatin1Char('\t') + EditAltTexts[i]);
    }
    QSet<QString> written;
    for (const auto& [name, section] : sections) {
        written.insert(name.toLower());
        if (section.IsEmpty())
            continue;
        lines.append(QString());
        lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
        lines.append(section.Lines());
    }
    // Sections of windows this run does not know (another version of the program wrote them).
    SectionFile file;
    if (!existing.isEmpty() && readSectionFile(existing, &file)) {
        for (const QString& name : std::as_const(file.names)) {
            const WindowSection section = file.sections.value(name.toLower());
            if (written.contains(name.toLower()) || section.IsEmpty())
                continue;
            lines.append(QString());
            lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
            lines.append(section.Lines());
        }
    }
    QString text;
    for (const QString& line : std::as_const(lines))
        text += line + QLatin1String("\r\n");
    if (!WriteWholeFile(path, EncodeText(text, TextEncoding::Utf16LE))) {
        *error = QStringLiteral("'%1' cannot be written.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    SyncFolder(folder);
    DefTexts = EditDefTexts;
    AltTexts = EditAltTexts;
    sectionPath_ = path;
    cacheValid_ = false;
    return true;
}

bool LangStore::WriteAppTexts(const QString& folder, const QStringList& texts, QString* error)
{
    QString text;
    for (const QString& line : texts)
        text += line + QLatin1String("\r\n");
    const QString path = QDir(folder).filePath(QLatin1String(kAppTextsFileName));
    if (!WriteWholeFile(path, FromUnicode(text, 0))) {
        *error = QStringLiteral("'%1' cannot be written.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

}  // namespace pravel
