/*
 * Keeps lines in a QStringList and layers sorting, Name=Value access and text conversion on top.
 * Add is the central step: bulk additions, both parsers and changes to a sorted list go through
 * it, so order and duplicate policy are applied there. Find supplies the position Add inserts at
 * and relies on the order made by Sort, and both use the same case-blind compare. Files are
 * decoded into SetText on loading and written from Text through WriteWholeFile.
 */
#include "platform/StringList.h"

#include "platform/CodePage.h"
#include "platform/SaveFile.h"

#include <QFile>

#include <algorithm>

namespace pravel {

int StringList::compare(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// In a sorted list the line may end up at another index, and under the Ignore policy the list gets
// one shorter when s equals a line that remains.
void StringList::SetStrings(int i, const QString& s)
{
    if (sorted_) {
        // Replacing a line of a sorted list keeps the order: take it out and add it anew.
        lines_.removeAt(i);
        Add(s);
        return;
    }
    lines_[i] = s;
}

int StringList::Add(const QString& s)
{
    if (!sorted_) {
        lines_.append(s);
        return Count() - 1;
    }
    int index = 0;
    if (Find(s, index)) {
        switch (duplicates_) {
        case DuplicatesPolicy::Ignore:
            return index;
        case DuplicatesPolicy::Error:
            throw DuplicateStringError();
        // index is then the first of the equal lines, so the new one goes in front of them.
        case DuplicatesPolicy::Accept:
            break;
        }
    }
    lines_.insert(index, s);
    return index;
}

void StringList::AddStrings(const StringList& other)
{
    for (const QString& s : other.lines_)
        Add(s);
}

void StringList::Insert(int i, const QString& s)
{
    // A sorted list picks the place itself; i is ignored.
    if (sorted_) {
        Add(s);
        return;
    }
    lines_.insert(i, s);
}

void StringList::Delete(int i)
{
    if (i >= 0 && i < Count())
        lines_.removeAt(i);
}

// Meant for unsorted lists: swapping unequal lines of a sorted one would break the order Find
// depends on.
void StringList::Exchange(int a, int b)
{
    lines_.swapItemsAt(a, b);
}

int StringList::IndexOf(const QString& s) const
{
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i) {
        if (compare(lines_[i], s) == 0)
            return i;
    }
    return -1;
}

QString StringList::Names(int i) const
{
    const QString& line = lines_[i];
    // Only the first "=" separates, so "a=b=c" has the name "a" and the value "b=c".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString StringList::ValueFromIndex(int i) const
{
    const QString& line = lines_[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Searches line by line even in a sorted list, because the order is that of whole lines, not of
// names. The first match wins, and blanks around a name count as part of it.
int StringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& line = lines_[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An absent name and a name with an empty value both give an empty text; IndexOfName tells them
// apart.
QString StringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

// Only the first line with the name is changed or removed. Clearing a name that is absent does
// nothing.
void StringList::SetValue(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i < 0)
        Add(line);
    else
        SetStrings(i, line);
}

void StringList::SetValueFromIndex(int i, const QString& value)
{
    if (value.isEmpty()) {
        Delete(i);
        return;
    }
    SetStrings(i, Names(i) + QLatin1Char('=') + value);
}

// Lines are sorted before the flag is set, so Find can rely on the order from then on. Duplicates
// already present stay, whatever the policy, and switching sorting off leaves the lines where they
// are.
void StringList::SetSorted(bool sorted)
{
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

void StringList::Sort()
{
    // A stable sort keeps lines that differ only in letter case in their earlier order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

// Looking for "b" in "a", "c": mid 0 is smaller, so lo becomes 1; mid 1 is greater, so hi becomes
// 0, and the loop ends with index 1, the place to insert.
bool StringList::Find(const QString& s, int& index) const
{
    int lo = 0;
    int hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compare(lines_[mid], s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Setting lo to mid ends the loop at this match. Under Accept the search goes on
                // to the left instead, so in "b", "b", "b" it finds index 0 rather than 1.
                if (duplicates_ != DuplicatesPolicy::Accept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

QString StringList::Text() const
{
    QString out;
    for (const QString& s : lines_) {
        out += s;
        out += QLatin1String("\r\n");
    }
    return out;
}

// The old lines go first, but sorting and policy stay in force for the new ones. "a\r\n\r\nb"
// gives "a", an empty line and "b"; the CR LF pair is skipped as one line end.
void StringList::SetText(const QString& text)
{
    lines_.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            Add(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        Add(text.mid(start));
}

QString StringList::DelimitedText(QChar delimiter) const
{
    // Two quotes tell a list with one empty line from an empty list, which gives an empty text.
    if (lines_.size() == 1 && lines_[0].isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += delimiter;
        const QString& s = lines_[i];
        // Blanks must be quoted as well as delimiters, because SetDelimitedText also splits at
        // blanks. The item a"b is written as "a""b".
        const bool quote = s.isEmpty() || std::any_of(s.begin(), s.end(), [&](QChar c) {
            return c.unicode() <= ' ' || c == delimiter || c == QLatin1Char('"');
        });
        if (quote) {
            QString q = s;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            out += QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out += s;
        }
    }
    return out;
}

// Blanks separate items just as the delimiter does, so "a b" and "a, b" both give two items, while
// "a,,b" gives three with an empty one in the middle.
void StringList::SetDelimitedText(const QString& text, QChar delimiter)
{
    lines_.clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto isBlank = [&](qsizetype at) { return at < n && text[at].unicode() >= 1 && text[at].unicode() <= ' '; };
    while (isBlank(p))
        ++p;
    while (p < n) {
        QString item;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    // A doubled quote inside a quoted item stands for one quote; a single one
                    // closes the item.
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
            // Anything glued to a closing quote belongs to no item; skip to the next separator.
            while (p < n && text[p].unicode() > ' ' && text[p] != delimiter)
                ++p;
        } else {
            const qsizetype start = p;
            while (p < n && text[p].unicode() > ' ' && text[p] != delimiter)
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        while (isBlank(p))
            ++p;
        if (p < n && text[p] == delimiter) {
            // A delimiter at the very end announces one more, empty item, which the loop would not
            // reach: "a," gives "a" and an empty text.
            if (p + 1 == n)
                Add(QString());
            ++p;
            while (isBlank(p))
                ++p;
        }
    }
}

bool StringList::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    SetText(DecodeTextFile(f.readAll()));
    return true;
}

bool StringList::SaveToFile(const QString& path) const
{
    return WriteWholeFile(path, Text().toUtf8());
}

}  // namespace pravel
