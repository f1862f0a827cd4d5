/*
 * Fills a list from a data set, sorts it and moves the data set to the record of the focused row.
 * LoadItems turns each accepted record into a row of texts, sort keys and a bookmark address;
 * finishLoad then sorts the rows, hands them to the model and focuses the first. From there a
 * change of focus runs through currentChanged and Change to GotoRowRecord. The flag updating_
 * keeps the list's own changes from being taken for the user's. Field names and date formats have
 * to be set before a load, because they decide how each column is read, shown and compared.
 */
#include "foundation/ColListView.h"

#include "foundation/HintWin.h"
#include "foundation/Utils.h"
#include "platform/IntParse.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>

namespace pravel {

namespace {

bool isDateLetter(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
}

// The longer run is tried first because it contains the shorter one: looking for "MMM" first in
// "MMMM" would leave a stray M behind the replacement. At most one place in the text is changed.
void replaceFirst(QString& text, const QString& longer, const QString& shorter, const QString& by)
{
    qsizetype at = text.indexOf(longer);
    if (at >= 0) {
        text.replace(at, longer.size(), by);
        return;
    }
    at = text.indexOf(shorter);
    if (at >= 0)
        text.replace(at, shorter.size(), by);
}

// Shows the hourglass while it lives.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs exactly one restore. A copy of this object
    // would restore twice, which is why copying is ruled out.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Sets a flag while it lives (and clears it on every way out, errors included).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Clears the flag instead of bringing back its earlier value, so two scopes on one flag must
    // not nest: the inner one would end the outer one's protection. LoadItems therefore closes its
    // scope before finishLoad opens another.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// The wall-clock moment of a stamp, kept out of any time zone (zone look-ups cost more than
// the rest of a row).
QDateTime stampMoment(qint32 stamp)
{
    // From the top the bits hold 7 for the year since 1980, 4 for the month, 5 for the day, 5 for
    // the hour, 6 for the minute and 5 for the seconds in steps of two. 0x282F6BCA is thus 15
    // January 2000, 13:30:20. A stamp of 0 has month 0 and day 0 and gives a null moment.
    const quint32 v = quint32(stamp);
    const QDate d(int((v >> 25) & 0x7f) + 1980, int((v >> 21) & 0x0f), int((v >> 16) & 0x1f));
    const QTime t(int((v >> 11) & 0x1f), int((v >> 5) & 0x3f), int(v & 0x1f) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

// A stamp's place in time; 0 for none, so that empty cells sort first.
qint64 momentKey(qint32 stamp)
{
    // The fields run from year down to seconds, so the plain number already sorts by time. It is
    // widened as unsigned because stamps from 2044 on set the top bit and would otherwise come out
    // negative, ahead of all earlier ones.
    return stampMoment(stamp).isValid() ? qint64(quint32(stamp)) : 0;
}

qint64 timeKey(qint32 stamp)
{
    // The low 16 bits are the time of day: 13:30:00 gives 13 * 2048 + 30 * 32 = 27584 on whatever
    // date. Midnight gives 0, the key of an empty cell as well.
    return stampMoment(stamp).isValid() ? qint64(quint32(stamp) & 0xffff) : 0;
}

// The text of a field value as the field shows it, from a value already read.
QString fieldText(const db::Field& field, const QVariant& value)
{
    // With a text handler the field makes its own text and the value passed in is not used, so the
    // data set must still stand on the record that the value was read from.
    if (field.OnGetText)
        return field.DisplayText();
    switch (field.DataType()) {
    case db::FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::FieldType::Blob:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

}  // namespace

StampFormat::StampFormat(const QString& pattern, const QLocale& locale)
    : pattern_(pattern), locale_(locale), am_(locale.amText()), pm_(locale.pmText())
{
    // Format writes its numbers with the digits 0 to 9. A locale with other digits takes the
    // slower way through QLocale, as does a pattern with parts this parser does not handle. The
    // loop stops as soon as that is known; the parts gathered so far are then not used.
    fast_ = locale.zeroDigit() == QLatin1Char('0');
    bool twelveHours = false;
    for (qsizetype i = 0; i < pattern.size() && fast_;) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            // 'literal', with '' standing for one quote
            QString literal;
            qsizetype j = i + 1;
            if (j < pattern.size() && pattern[j] == QLatin1Char('\'')) {
                parts_.append({Literal, QStringLiteral("'")});
                i = j + 1;
                continue;
            }
            for (; j < pattern.size(); ++j) {
                if (pattern[j] == QLatin1Char('\'')) {
                    if (j + 1 < pattern.size() && pattern[j + 1] == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        ++j;
                        continue;
                    }
                    break;
                }
                literal += pattern[j];
            }
            parts_.append({Literal, literal});
            i = j + 1;
            continue;
        }
        if ((c == QLatin1Char('A') || c == QLatin1Char('a'))) {
            const bool pair = i + 1 < pattern.size() && pattern[i + 1].toLower() == QLatin1Char('p');
            parts_.append({c == QLatin1Char('A') ? AmPmUpper : AmPmLower, QString()});
            // The marker may stand behind the hour, so the choice between clocks is stored for the
            // whole pattern and applied when formatting. At 13:05 "h:mm" shows 13:05, while "h:mm
            // AP" shows 1:05 followed by the locale's PM text.
            twelveHours = true;
            i += pair ? 2 : 1;
            continue;
        }
        if (!c.isLetter()) {
            if (!parts_.isEmpty() && parts_.last().kind == Literal)
                parts_.last().text += c;
            else
                parts_.append({Literal, QString(c)});
            ++i;
            continue;
        }
        // Equal letters form one part whose length picks the kind: "dd.MM.yyyy" becomes Day2, ".",
        // Month2, "." and Year4. A length without a kind of its own, such as "ddd", stays Literal
        // and turns the fast way off.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        Kind kind = Literal;
        switch (c.unicode()) {
        case 'd': kind = run == 1 ? Day : (run == 2 ? Day2 : Literal); break;
        case 'M': kind = run == 1 ? Month : (run == 2 ? Month2 : Literal); break;
        case 'y': kind = run == 2 ? Year2 : (run == 4 ? Year4 : Literal); break;
        case 'h': kind = run == 1 ? Hour : (run == 2 ? Hour2 : Literal); break;
        case 'H': kind = run == 1 ? Hour24 : (run == 2 ? Hour24Two : Literal); break;
        case 'm': kind = run == 1 ? Minute : (run == 2 ? Minute2 : Literal); break;
        case 's': kind = run == 1 ? Second : (run == 2 ? Second2 : Literal); break;
        default: break;
        }
        // Names, zones and fractions are left to the locale.
        if (kind == Literal)
            fast_ = false;
        parts_.append({kind, QString()});
        i += run;
    }
    twelveHours_ = twelveHours;
}

QString StampFormat::Format(const QDate& date, const QTime& time) const
{
    if (!fast_)
        return locale_.toString(QDateTime(date, time, Qt::UTC), pattern_);
    QString out;
    out.reserve(pattern_.size() + 4);
    const auto number = [&out](int value, bool two) {
        if (two && value < 10)
            out += QLatin1Char('0');
        out += QString::number(value);
    };
    // Hours 0 and 12 both leave the remainder 0 and are shown as 12; hour 15 gives 3.
    int hour12 = time.hour() % 12;
    if (hour12 == 0)
        hour12 = 12;
    for (const Part& p : parts_) {
        switch (p.kind) {
        case Literal: out += p.text; break;
        case Day: number(date.day(), false); break;
        case Day2: number(date.day(), true); break;
        case Month: number(date.month(), false); break;
        case Month2: number(date.month(), true); break;
        case Year2: number(date.year() % 100, true); break;
        case Year4: out += QString::number(date.year()).rightJustified(4, QLatin1Char('0')); break;
        case Hour: number(twelveHours_ ? hour12 : time.hour(), false); break;
        case Hour2: number(twelveHours_ ? hour12 : time.hour(), true); break;
        case Hour24: number(time.hour(), false); break;
        case Hour24Two: number(time.hour(), true); break;
        case Minute: number(time.minute(), false); break;
        case Minute2: number(time.minute(), true); break;
        case Second: number(time.second(), false); break;
        case Second2: number(time.second(), true); break;
        case AmPmUpper: out += (time.hour() < 12 ? am_ : pm_).toUpper(); break;
        case AmPmLower: out += (time.hour() < 12 ? am_ : pm_).toLower(); break;
        }
    }
    return out;
}

QString DeriveListDateFormat(const QString& shortDateFormat)
{
    // Quoted literal text is no part of the date.
    QString format;
    bool quoted = false;
    for (const QChar c : shortDateFormat) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted)
            format += c;
    }
    // Month and weekday names become two-digit numbers. Names would send StampFormat to the locale
    // for each cell.
    replaceFirst(format, QStringLiteral("MMMM"), QStringLiteral("MMM"), QStringLiteral("MM"));
    replaceFirst(format, QStringLiteral("dddd"), QStringLiteral("ddd"), QStringLiteral("dd"));

    // The date separator: the first mark behind a date letter.
    // A format that parts its fields by blanks only ("d MMM yyyy") keeps the blank: without
    // it the numbers would run together and could not be read back.
    QChar separator = QLatin1Char('/');
    bool seenLetter = false;
    bool blankSeparated = false;
    bool found = false;
    for (const QChar c : format) {
        if (isDateLetter(c)) {
            seenLetter = true;
        } else if (seenLetter && c.isSpace()) {
            blankSeparated = true;
        } else if (seenLetter && !c.isLetter()) {
            separator = c;
            found = true;
            break;
        }
    }
    if (!found && blankSeparated)
        separator = QLatin1Char(' ');
    QString out;
    bool keptLetter = false;
    // Working from the end drops marks behind the last date letter. "yyyy. MM. dd." has "." as its
    // separator: the final dot is passed over before a letter has been kept, the blanks match
    // nothing, and "yyyy.MM.dd" remains.
    for (qsizetype i = format.size() - 1; i >= 0; --i) {
        const QChar c = format[i];
        if (isDateLetter(c)) {
            out.prepend(c);
            keptLetter = true;
        } else if (keptLetter && (c == separator || c == QLatin1Char('/'))) {
            out.prepend(c);
        }
    }
    // A separator in front of the first letter is no separator either.
    while (!out.isEmpty() && !isDateLetter(out.front()))
        out.remove(0, 1);
    return out;
}

void InitListDateFormats()
{
    // The first call fixes both formats for all lists, and a format that is already set is kept.
    // The combined format is the test, so it is assigned last, after the date part it is built
    // from.
    if (!ListDateTimeFormat.isEmpty())
        return;
    const QLocale locale;
    ListDateFormat = DeriveListDateFormat(locale.dateFormat(QLocale::ShortFormat));
    ListDateTimeFormat = ListDateFormat + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

// --- TColListView ------------------------------------------------------------------------------

TColListView::TColListView(QWidget* parent) : ReportListView(parent), collator_(QLocale())
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    // Without tracking, Qt sends mouse moves only while a button is held, and the hints need them
    // at other times too. The header has a viewport of its own and is set up separately, with a
    // filter that passes its events to ChildControl.
    setMouseTracking(true);
    header()->viewport()->setMouseTracking(true);
    header()->viewport()->installEventFilter(this);
    connect(this, &ReportListView::ColumnClicked, this, [this](int column) { CustSort(column); });
}

TColListView::~TColListView()
{
    // Selection signals of the teardown are no changes of the user's.
    updating_ = true;
}

void TColListView::SetSorting(bool sorting)
{
    SetSortingNoUpd(sorting);
    header()->setSectionsClickable(sorting);
    header()->setSortIndicatorShown(sorting && lastSortColumn_ >= 0);
}

void TColListView::SetSortingNoUpd(bool sorting)
{
    sorting_ = sorting;
    // Forgetting the last column hides the sort mark in SetSorting and makes the next CustSort
    // start in ascending order, whichever column it gets.
    if (!sorting)
        lastSortColumn_ = -1;
}

void TColListView::Loaded()
{
    captions_.Clear();
    for (int c = 0; c < ColumnCount(); ++c)
        captions_.Add(ColumnCaption(c));
    // Cells are written and read back with these formats, so they have to exist before the first
    // row arrives.
    InitListDateFormats();
}

void TColListView::clearBookmarks()
{
    bookmarks_.clear();
}

void TColListView::SetFieldNames(const StringList& names)
{
    fieldNames_ = names;
    // Each line is a field name, "=" and a type number. The types are kept by position for
    // comparing rows and for AddRow; LoadItems reads the numbers from the lines again for itself.
    columnTypes_.clear();
    for (int i = 0; i < names.Count(); ++i) {
        int type = lcText;
        TryStrToInt(names.Values(names.Names(i)).trimmed(), type);
        columnTypes_.append(type);
    }
}

int TColListView::typeOfColumn(int column) const
{
    // Columns outside the list count as text, so comparing works even before field names are set.
    return columnTypes_.value(column, lcText);
}

// Gives a key to a cell that has only its shown text. It has to use the same scale as momentKey
// and timeKey, because compareRows may set such a key against one taken from a stored stamp. Empty
// or unreadable text gives 0 and sorts first.
qint64 TColListView::keyOfText(const QString& text, int type) const
{
    if (text.isEmpty())
        return 0;
    const QLocale locale;
    if (type == lcTime) {
        QTime t = locale.toTime(text, locale.timeFormat(QLocale::ShortFormat));
        if (!t.isValid())
            t = QTime::fromString(text, QStringLiteral("H:mm:ss"));
        // The date only completes the moment, since a stamp without a valid date would count as
        // none; timeKey then drops the date bits again.
        return t.isValid() ? timeKey(DosDateTime(QDateTime(QDate(2000, 1, 1), t))) : 0;
    }
    QDateTime moment = locale.toDateTime(text, ListDateTimeFormat);
    if (!moment.isValid())
        moment = QDateTime(locale.toDate(text, ListDateFormat), QTime(0, 0));
    // Two-digit years read as the last century; stamps begin in 1980.
    if (moment.isValid() && moment.date().year() < 1980)
        moment = moment.addYears(100);
    return moment.isValid() ? momentKey(DosDateTime(moment)) : 0;
}

void TColListView::LoadItems()
{
    std::vector<ListRow> rows;
    {
        // Covers the emptying and reading only. It must end before finishLoad, whose focus on the
        // first row has to count as a real change so that the data set follows.
        FlagScope updating(updating_);
        clearBookmarks();
        lastFocused_ = QPersistentModelIndex();
        rows_->Clear();

        db::DataSet* source = itemSource_.data();
        const int expected = expectedColumns();
        // Field names and columns have to match in number, since cells are assigned by position.
        // Otherwise the list is left empty, as it is without a data set.
        if (source && !fieldNames_.IsEmpty() && fieldNames_.Count() == expected) {
            WaitCursor wait;
            // Every load re-reads the rows (a grid that owns the list opens the data set itself).
            if (reopenOnLoad_) {
                source->Close();
                source->Open();
            }
            QList<db::Field*> fields;
            QList<int> types;
            bool typed = false;
            for (int i = 0; i < fieldNames_.Count(); ++i) {
                db::Field* field = source->FindField(fieldNames_.Names(i).trimmed());
                if (!field) {
                    // One unknown field gives up the whole load: leaving out just that field would
                    // shift the cells behind it into the wrong columns.
                    fields.clear();
                    break;
                }
                int type = -1;
                if (!TryStrToInt(fieldNames_.ValueFromIndex(i).trimmed(), type))
                    type = -1;
                fields.append(field);
                types.append(type);
                // Keys are stored only when some column holds moments, so lists of plain text
                // carry none. It also guarantees that keys has a place for each date or time cell
                // written below.
                typed = typed || type == lcDateTime || type == lcTime;
            }
            struct FilterLine {
                db::Field* field;
                qint64 value;
            };
            QList<FilterLine> filters;
            if (filtered_) {
                // A filter line is a field name and a whole number. Lines with an unknown field or
                // another kind of value are skipped and restrict nothing; a record must meet all
                // the others.
                for (int i = 0; i < filter_.Count(); ++i) {
                    db::Field* field = source->FindField(filter_.Names(i).trimmed());
                    int value = 0;
                    if (field && TryStrToInt(filter_.ValueFromIndex(i).trimmed(), value))
                        filters.append({field, value});
                }
            }
            if (!fields.isEmpty() && source->Active()) {
                const QLocale locale;
                // The patterns are taken apart once here, not again for each record and cell.
                const StampFormat dateTimeFormat(ListDateTimeFormat, locale);
                const StampFormat timeFormat(locale.timeFormat(QLocale::ShortFormat), locale);
                static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
                rows.reserve(size_t(source->RecordCount()));
                source->ForEachRecord([&] {
                    bool accept = true;
                    // The handler is asked before any field is read, so a refused record costs
                    // little. Returning from the lambda skips just this record, not the rest of
                    // the load.
                    if (OnAddColListViewItem)
                        OnAddColListViewItem(this, accept);
                    if (!accept)
                        return;
                    QStringList texts;
                    texts.reserve(fields.size());
                    std::vector<qint64> keys;
                    if (typed)
                        keys.resize(size_t(fields.size()));
                    for (int i = 0; i < fields.size(); ++i) {
                        const db::Field* field = fields[i];
                        const QVariant value = field->Value();
                        QString text;
                        if (!value.isNull()) {
                            switch (types[i]) {
                            case lcText:
                            case lcNumber:
                                text = fieldText(*field, value);
                                break;
                            case lcMemo: {
                                text = fieldText(*field, value);
                                // A memo shows its first line only: "Call back\r\nafter noon"
                                // appears as "Call back".
                                const qsizetype end = text.indexOf(lineBreak);
                                if (end >= 0)
                                    text.truncate(end);
                                break;
                            }
                            case lcDateTime:
                            case lcTime: {
                                // Cutting the value to 32 bits gives the same stamp whether the
                                // field delivers it as a signed or an unsigned number.
                                const qint32 stamp = qint32(field->AsLargeInt());
                                const QDateTime moment = stampMoment(stamp);
                                if (moment.isValid()) {
                                    text = (types[i] == lcDateTime ? dateTimeFormat : timeFormat)
                                               .Format(moment.date(), moment.time());
                                    // The key comes from the stamp and not from the text, which
                                    // may have lost the seconds or the century.
                                    keys[size_t(i)] = types[i] == lcDateTime ? momentKey(stamp) : timeKey(stamp);
                                }
                                break;
                            }
                            // A type that none of the cases knows leaves the cell empty, but the
                            // text is still appended so that later columns keep their places.
                            default:
                                break;
                            }
                        }
                        texts.append(text);
                    }
                    for (const FilterLine& f : filters) {
                        // A null field never matches, not even a filter value of 0.
                        if (f.field->IsNull() || f.field->AsLargeInt() != f.value) {
                            accept = false;
                            break;
                        }
                    }
                    if (!accept)
                        return;
                    // The row keeps the address of this entry, so bookmarks_ must be a container
                    // whose elements stay where they are while it grows. Refused records get no
                    // bookmark.
                    bookmarks_.push_back(source->GetBookmark());
                    addLoadedRow(rows, std::move(texts), &bookmarks_.back(), -1, std::move(keys));
                });
            }
        }
    }
    finishLoad(std::move(rows));
}

void TColListView::addLoadedRow(std::vector<ListRow>& rows, QStringList&& texts, void* data, int image,
                                std::vector<qint64>&& keys)
{
    ListRow row;
    row.texts = std::move(texts);
    row.data = data;
    row.image = image;
    row.keys = std::move(keys);
    rows.push_back(std::move(row));
}

void TColListView::finishLoad(std::vector<ListRow>&& rows)
{
    {
        FlagScope updating(updating_);
        if (sorting_ && rows.size() > 1) {
            const auto less = [this](const ListRow& a, const ListRow& b) { return compareRows(a, b) < 0; };
            // Records often arrive in the wanted order already, and then one pass of comparisons
            // is enough. The stable sort leaves rows with equal cells in the order of the data
            // set.
            if (!std::is_sorted(rows.begin(), rows.end(), less))
                std::stable_sort(rows.begin(), rows.end(), less);
        }
        rows_->ResetRows(std::move(rows));
        if (sorting_ && lastSortColumn_ >= 0)
            header()->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    lastFocused_ = QPersistentModelIndex();
    // Runs after the scope has ended, so that focusing the first row also moves the data set to
    // its record.
    if (RowCount() > 0)
        focusFound(0);
}

// Puts a row at the end without sorting it in. The data pointer stays the caller's and is never
// followed as a bookmark. A list with the wrong number of texts is dropped without notice.
void TColListView::AddRow(const QStringList& texts, void* data, int imageIndex)
{
    if (texts.size() != expectedColumns())
        return;
    ListRow row;
    row.texts = texts;
    row.data = data;
    row.image = imageIndex;
    bool typed = false;
    for (int c = 0; c < texts.size(); ++c)
        typed = typed || typeOfColumn(c) == lcDateTime || typeOfColumn(c) == lcTime;
    if (typed) {
        // Moments are worked out once here; otherwise compareRows would have to parse both texts
        // at each comparison of a sort.
        row.keys.resize(size_t(texts.size()));
        for (int c = 0; c < texts.size(); ++c) {
            const int type = typeOfColumn(c);
            if (type == lcDateTime || type == lcTime)
                row.keys[size_t(c)] = keyOfText(texts[c], type);
        }
    }
    rows_->Append(std::move(row));
}

int TColListView::compareRows(const ListRow& a, const ListRow& b) const
{
    const int column = sortColumn_;
    // A row too short for the sort column counts as having an empty cell there. The shared empty
    // string lets both references bind without copying a text.
    static const QString none;
    const QString& text1 = column >= 0 && column < a.texts.size() ? a.texts[column] : none;
    const QString& text2 = column >= 0 && column < b.texts.size() ? b.texts[column] : none;
    const int type = typeOfColumn(column);
    int result = 0;
    if (type == lcDateTime || type == lcTime) {
        // Moments compare as stored, not as shown: a two-digit year or a 12-hour clock in the
        // display would otherwise misorder them.
        const qint64 k1 = size_t(column) < a.keys.size() ? a.keys[size_t(column)] : keyOfText(text1, type);
        const qint64 k2 = size_t(column) < b.keys.size() ? b.keys[size_t(column)] : keyOfText(text2, type);
        result = k1 < k2 ? -1 : (k1 > k2 ? 1 : 0);
    } else {
        bool numbers = false;
        if (type == lcNumber) {
            bool ok1 = false;
            bool ok2 = false;
            const qint64 v1 = text1.trimmed().toLongLong(&ok1);
            const qint64 v2 = text2.trimmed().toLongLong(&ok2);
            // Numbers count only when both cells are whole numbers: 9 then comes before 10, which
            // text order would reverse. If either is something else, such as "n/a", the two are
            // compared as text.
            if (ok1 && ok2) {
                numbers = true;
                result = v1 < v2 ? -1 : (v1 > v2 ? 1 : 0);
            }
        }
        if (!numbers)
            result = collator_.compare(text1, text2);
    }
    return descending_ ? -result : result;
}

int TColListView::DoCompare(int row1, int row2) const
{
    return compareRows(rows_->Row(row1), rows_->Row(row2));
}

void TColListView::CustSort(int column)
{
    if (!sorting_)
        return;
    sortColumn_ = column;
    // Clicks on one column alternate between ascending and descending; changing to another column
    // starts with ascending again.
    descending_ = column == lastSortColumn_ && !descending_;
    rows_->SortRows([this](const ListRow& a, const ListRow& b) { return compareRows(a, b); });
    lastSortColumn_ = sortColumn_;
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void TColListView::focusFound(int row)
{
    // Forgetting the last row makes Change treat the target as new, so the data set moves and the
    // row is selected even if it had the focus before.
    lastFocused_ = QPersistentModelIndex();
    const int before = FocusedRow();
    FocusRow(row);
    // Focusing the row that has the focus already changes nothing: move the data set anyway.
    if (before == row)
        Change(row);
    // Scrolling a list that is not on screen yet may come to nothing, so showEvent repeats it
    // once.
    pendingScroll_ = true;
    scrollTo(rows_->index(row, 0));
}

void TColListView::SelectItem(const QVariant& value)
{
    const QString text = value.toString();
    for (int r = 0; r < RowCount(); ++r) {
        if (Caption(r).compare(text, Qt::CaseInsensitive) == 0) {
            focusFound(r);
            return;
        }
    }
}

void TColListView::SelectItem(const QString& text, void* data)
{
    // A text takes precedence and the data pointer is then ignored; only an empty text leads to
    // the search by pointer. Without a match the focus stays where it was.
    if (!text.isEmpty()) {
        SelectItem(QVariant(text));
        return;
    }
    for (int r = 0; r < RowCount(); ++r) {
        if (RowData(r) == data) {
            focusFound(r);
            return;
        }
    }
}

void TColListView::SelectItem(const QVariant& value, const QString& subText, int subIndex)
{
    const QString text = value.toString();
    int first = -1;
    for (int r = 0; r < RowCount() && first < 0; ++r) {
        if (Caption(r).compare(text, Qt::CaseInsensitive) == 0)
            first = r;
    }
    // The first row with the caption also tells whether subIndex exists. The second search starts
    // from that row and compares the sub-item with letter case, unlike the caption.
    if (first < 0 || subIndex < 0 || subIndex >= SubItemCount(first))
        return;
    for (int r = first; r < RowCount(); ++r) {
        if (Caption(r).compare(text, Qt::CaseInsensitive) == 0 && SubItem(r, subIndex) == subText) {
            focusFound(r);
            return;
        }
    }
}

void TColListView::SetColCap(const StringList& captions)
{
    if (captions.Count() != captions_.Count())
        return;
    captions_ = captions;
    UpdColCap();
}

void TColListView::UpdColCap()
{
    // Captions belong to the columns as designed, wherever the user has dragged them.
    for (int c = 0; c < ColumnCount() && c < captions_.Count(); ++c)
        SetColumnCaption(c, captions_[c]);
}

void TColListView::UpdateColumn(int column)
{
    if (column >= 0)
        header()->viewport()->update();
}

bool TColListView::GotoRowRecord(int row)
{
    db::DataSet* source = itemSource_.data();
    if (!source || !source->Active() || row < 0 || row >= RowCount())
        return false;
    // This pointer may be anything an AddRow caller passed, so it is only compared with the
    // addresses of the list's own bookmarks until one matches, and used as a bookmark after that.
    const auto* mark = static_cast<const db::Bookmark*>(RowData(row));
    // Only rows this list loaded carry bookmarks; AddRow's data pointers are the caller's.
    bool ours = false;
    for (const db::Bookmark& b : bookmarks_) {
        if (&b == mark) {
            ours = true;
            break;
        }
    }
    if (!ours)
        return false;
    try {
        source->GotoBookmark(*mark);
        return true;
    } catch (const db::DbError& e) {
        // The record went away under another user's hand; the list shows it until reloaded.
        qWarning("list: record of row %d not reached: %s", row, qUtf8Printable(e.Message()));
        return false;
    }
}

void TColListView::Change(int row)
{
    // Read before lastFocused_ is replaced below, because the selection step needs to know whether
    // this is the first focus since a load or a search.
    const bool hadLast = lastFocused_.isValid();
    if (!hadLast || lastFocused_.row() != row) {
        GotoRowRecord(row);
        lastFocused_ = rows_->index(row, 0);
    }
    if ((ColumnCount() == 0 || !hadLast) && !IsSelected(row)) {
        // Guards the selection made here, so that selectionChanged does not report it as a further
        // change.
        FlagScope updating(updating_);
        selectionModel()->select(rows_->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TColListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    ReportListView::currentChanged(current, previous);
    if (updating_)
        return;
    if (current.isValid())
        Change(current.row());
    // Sent after Change, so a listener that reads the data set at this signal finds the move
    // already tried.
    emit Changed();
}

void TColListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    ReportListView::selectionChanged(selected, deselected);
    if (!updating_)
        emit Changed();
}

bool TColListView::ChildControl(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // Over the edge between two columns the header shows a resize cursor, so asking for the
        // arrow keeps hints away from there, as from dragging and from moves with a modifier key
        // held.
        const bool plain = move->buttons() == Qt::NoButton && move->modifiers() == Qt::NoModifier &&
                           header()->viewport()->cursor().shape() == Qt::ArrowCursor;
        if (plain && HintWin()) {
            // Header positions reach the hint code above the rows, with y below zero.
            ColLViewMouseMove(this, viewport()->mapFromGlobal(header()->viewport()->mapToGlobal(move->position().toPoint())));
        } else {
            HideHintWin();
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
    case QEvent::Wheel:
        HideHintWin();
        break;
    default:
        break;
    }
    // No event is swallowed, so the header still sorts, resizes and moves its columns as usual.
    return false;
}

bool TColListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport() && ChildControl(event))
        return true;
    return ReportListView::eventFilter(watched, event);
}

void TColListView::mousePressEvent(QMouseEvent* event)
{
    // A click on empty space keeps the selection.
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    ReportListView::mousePressEvent(event);
}

void TColListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here and not to mousePressEvent, so empty
    // space has to be checked again.
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    ReportListView::mouseDoubleClickEvent(event);
}

void TColListView::mouseMoveEvent(QMouseEvent* event)
{
    if (HintWin())
        ColLViewMouseMove(this, event->position().toPoint());
    ReportListView::mouseMoveEvent(event);
}

void TColListView::keyPressEvent(QKeyEvent* event)
{
    // The handlers come first, and a key they take never reaches the list's own navigation.
    if (KeyTakenByHandlers(this, event, OnKeyDown, OnKeyPress))
        return;
    ReportListView::keyPressEvent(event);
}

void TColListView::showEvent(QShowEvent* event)
{
    ReportListView::showEvent(event);
    if (pendingScroll_) {
        // Cleared before scrolling so that showing the list again later leaves the user's scroll
        // position alone.
        pendingScroll_ = false;
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }
}

}  // namespace pravel
