#pragma once

// The alternative texts of the installation: a dictionary from default text to alternative text
// that serves every window, and per-window sections whose entries (component\kind\line =
// text) override the dictionary for one line of one property of one window.
//
// They live in "Lang.olt.Uni" in the data folder (UTF-16 little-endian with its byte-order
// mark, lines ending CR LF): the dictionary lines "default<TAB>alternative" up to the first
// empty line, then one section "[window name]" per window. Where that file does not exist yet,
// the older 8-bit "Lang.olt" (a dictionary only) is read, and without that the table Lang of the
// database; the next save writes the current file. In a network installation the workstations
// share the file: it is always replaced whole, never rewritten in place.

#include "platform/StringList.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace pravel {

inline constexpr const char* kLangFileName = "Lang.olt.Uni";
inline constexpr const char* kOldLangFileName = "Lang.olt";
inline constexpr const char* kAppTextsFileName = "AppTexts.txt";
// Longest alternative text read from a dictionary line, and longest section value.
inline constexpr int kMaxAltText = 1000;
inline constexpr int kMaxSectionValue = 2047;

// A sorted list in the order of texts without regard to letter case, where texts that differ
// only in case are separate entries. True when the list holds the text exactly; position is then
// where it is, otherwise where it is to be inserted.
bool FindExact(const QStringList& sorted, const QString& text, int& position);
// Inserts text in its place unless the list holds it exactly; returns its position.
int InsertSorted(QStringList& sorted, const QString& text);

// A window's section: key=value lines in the order the keys were first set.
using WindowSection = StringList;
// The value of key in a section, keys compared without regard to letter case.
QString SectionValue(const WindowSection& section, const QString& key);

// The sections of the language file after its dictionary, by window name (letter case ignored),
// and their names in file order.
struct SectionFile {
    QHash<QString, WindowSection> sections;  // by name in lower case
    QStringList names;                       // as the file spells them
};

class LangStore {
public:
    // The dictionary in use (windows are translated from it).
    QStringList DefTexts;
    QStringList AltTexts;
    // The utility's working copies; the dictionary in use takes them at a save.
    QStringList EditDefTexts;
    QStringList EditAltTexts;
    // Every distinct default text of the collected windows (for "AppTexts.txt").
    QStringList AllTexts;

    // The pairs of the dictionary table; raises on any failure (the lines read so far count).
    using TableReader = std::function<void(const std::function<void(const QString&, const QString&)>& pair)>;

    // Reads the dictionary from the data folder (the sections are read when they are needed).
    // False, with the reason, when the language file exists but cannot be read or is damaged:
    // the dictionary is empty then and no section is read from that file.
    bool Load(const QString& folder, const TableReader& table, QString* error);
    // The dictionary comes from a language file whose sections can be read.
    bool HasSectionFile() const { return !sectionPath_.isEmpty(); }
    const QString& SectionPath() const { return sectionPath_; }

    // The section of a window as the language file holds it now (empty without the file).
    WindowSection ReadSection(const QString& window);
    // Every section of the file as it stands now.
    SectionFile ReadSections();

    // Writes the language file from the working lists and the given sections (window name and
    // lines, in form-index order; empty ones are left out). Sections the file holds for windows
    // not given are kept as they stand. Replaces the file whole; false with the reason when it
    // cannot be written, and then the file is as it was and nothing in memory changes.
    bool Save(const QString& folder, const QList<QPair<QString, WindowSection>>& sections, QString* error);

    // Writes AllTexts as "AppTexts.txt", 8-bit, one text a line.
    static bool WriteAppTexts(const QString& folder, const QStringList& texts, QString* error);

    // Dictionary text as it is read: lines up to the first empty one that is not the first line.
    static QStringList DictionaryLines(const QStringList& lines);
    // Adds one "default<TAB>alternative" line; a line without a TAB, or beginning with one, and
    // a default already present keep the dictionary as it is.
    void AddDictionaryLine(const QString& line);

private:
    void refreshSections();

    QString sectionPath_;
    // The parsed sections and the state of the file they were read from.
    SectionFile cache_;
    QDateTime cacheStamp_;
    qint64 cacheSize_ = -1;
    bool cacheValid_ = false;
};

}  // namespace pravel
