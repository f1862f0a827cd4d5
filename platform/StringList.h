#pragma once

// An ordered list of texts with the Name=Value access the settings, description files and
// parameter lookup lists are built on. Name lookups ignore letter case and split a line at its
// first "="; a sorted list keeps itself in case-blind order and handles duplicates by policy.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace pravel {

enum class DuplicatesPolicy { Ignore, Accept, Error };

class DuplicateStringError : public std::runtime_error {
public:
    DuplicateStringError() : std::runtime_error("String list does not allow duplicates") {}
};

class StringList {
public:
    StringList() = default;
    StringList(const QStringList& lines) : lines_(lines) {}  // NOLINT: lists convert freely
    StringList(std::initializer_list<QString> lines) : lines_(lines) {}

    int Count() const { return int(lines_.size()); }
    bool IsEmpty() const { return lines_.isEmpty(); }
    const QString& operator[](int i) const { return lines_[i]; }
    const QString& Strings(int i) const { return lines_[i]; }
    void SetStrings(int i, const QString& s);

    // Appends (or, when sorted, inserts in order) and returns the index of the line; a sorted
    // list with the Ignore policy returns the index of the line already there.
    int Add(const QString& s);
    void AddStrings(const StringList& other);
    void Insert(int i, const QString& s);
    void Delete(int i);
    void Clear() { lines_.clear(); }
    void Exchange(int a, int b);

    // First line equal to s, letter case ignored; -1 when absent.
    int IndexOf(const QString& s) const;

    // Name=Value access. A line without "=" has an empty name and no value.
    QString Names(int i) const;
    QString ValueFromIndex(int i) const;
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // Setting an empty value removes the line; a new name is appended.
    void SetValue(const QString& name, const QString& value);
    void SetValueFromIndex(int i, const QString& value);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    DuplicatesPolicy Duplicates() const { return duplicates_; }
    void SetDuplicates(DuplicatesPolicy policy) { duplicates_ = policy; }
    void Sort();
    // Binary search of a sorted list: true when found; index is the match or the insert position.
    bool Find(const QString& s, int& index) const;

    // Every line followed by CR LF.
    QString Text() const;
    // Splits at CR LF, CR or LF; a last line without a line end counts when it is not empty.
    void SetText(const QString& text);

    // Items joined by ","; an item that is empty or holds a blank, a control character, a comma
    // or a double quote is quoted, with inner quotes doubled.
    QString CommaText() const { return DelimitedText(QLatin1Char(',')); }
    void SetCommaText(const QString& text) { SetDelimitedText(text, QLatin1Char(',')); }
    QString DelimitedText(QChar delimiter) const;
    void SetDelimitedText(const QString& text, QChar delimiter);

    // Reads a text file (UTF-8 with or without mark, or the system code page); false when it
    // cannot be read, leaving the list as it was.
    bool LoadFromFile(const QString& path);
    // Writes the lines with CR LF in UTF-8; false when the file cannot be written.
    bool SaveToFile(const QString& path) const;

    const QStringList& Lines() const { return lines_; }
    QStringList::const_iterator begin() const { return lines_.cbegin(); }
    QStringList::const_iterator end() const { return lines_.cend(); }

    bool operator==(const StringList& other) const { return lines_ == other.lines_; }

private:
    static int compare(const QString& a, const QString& b);

    QStringList lines_;
    bool sorted_ = false;
    DuplicatesPolicy duplicates_ = DuplicatesPolicy::Ignore;
};

}  // namespace pravel
