#pragma once

// Settings files in the old ini form: [Section] headers and key=value lines, section and key
// names compared without regard to letter case, the first of duplicate sections or keys counts,
// values trimmed and freed of one pair of enclosing quotes, lines starting with ";" ignored.
// Every write goes to the file at once (replacing it whole, so a failed write never leaves half
// a file) and changes only the lines it writes: every other line keeps its bytes as they stand,
// even bytes the file's code page has no character for. Written lines take the file's encoding
// and line end, and a line break in a section name, key or value becomes a blank, so that a
// write is always the one line it means. Every read sees what another object or process wrote
// before it. A new file is UTF-8 with line feeds.

#include "platform/CodePage.h"
#include "platform/StringList.h"

#include <QDateTime>
#include <QString>

namespace pravel {

class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& FileName() const { return fileName_; }

    // The text as a write puts it: its line breaks become blanks.
    static QString OneLine(QString text);

    QString ReadString(const QString& section, const QString& ident, const QString& fallback) const;
    // Decimal or "0x"/"$" hexadecimal; anything else gives the fallback.
    int ReadInteger(const QString& section, const QString& ident, int fallback) const;
    // Any non-zero number is true.
    bool ReadBool(const QString& section, const QString& ident, bool fallback) const;

    // False when the file cannot be written; the file is then as it was.
    bool WriteString(const QString& section, const QString& ident, const QString& value);
    bool WriteInteger(const QString& section, const QString& ident, int value);
    bool WriteBool(const QString& section, const QString& ident, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    // The keys of a section, in file order.
    StringList ReadSection(const QString& section) const;
    StringList ReadSections() const;
    // key=value for every key of a section (trimmed as ReadString gives it).
    StringList ReadSectionValues(const QString& section) const;
    // Every line of a section as it stands (trimmed), comments and blank lines left out.
    StringList ReadSectionLines(const QString& section) const;

    bool EraseSection(const QString& section);
    // Replaces the section by these lines as they stand, in one write (the section is erased
    // when lines is empty). Lines that share a key are all kept, unlike writes by key.
    bool WriteSectionLines(const QString& section, const StringList& lines);
    bool DeleteKey(const QString& section, const QString& ident);

private:
    struct Range {
        int header = -1;  // line of the [Section] header
        int end = -1;     // first line after the section
    };

    // A line of the file: its text, and its bytes as the file holds them, for a line that no
    // write changed.
    struct Line {
        QString text;
        QByteArray bytes;  // without the line end; null for a line written here
        QByteArray end;    // the line end as it stands; empty after a last line without one
    };
    using Lines = QList<Line>;

    void refresh() const;
    Range findSection(const QString& section) const;
    int findKey(const Range& range, const QString& ident) const;
    Line newLine(const QString& text) const;
    bool save(Lines lines);

    QString fileName_;
    mutable Lines lines_;
    mutable QByteArray mark_;  // the byte-order mark the file begins with
    mutable QDateTime stamp_;
    mutable qint64 size_ = -1;
    mutable bool exists_ = false;
    mutable TextEncoding encoding_ = TextEncoding::Utf8;
    mutable QString lineEnd_ = QStringLiteral("\n");
};

}  // namespace pravel
