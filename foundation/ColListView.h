#pragma once

// The data-aware list view: a report-style list that fills itself from a data set, one row per
// record and one column per configured field. It sorts by a typed comparison when a column
// header is clicked, can skip records by an equality filter or an event, keeps the data set on
// the record of the focused row, and hints clipped cells through the hint window.
//
// FieldNames holds one line per column, "field=type":
//   0  the field's text               sorted as text
//   1  a packed file date-time stamp  sorted by moment
//   2  the field's text               by number when both cells are integers, else as text
//   3  the first line of a memo       as text
//   4  a packed stamp's time of day   by time of day
// Text order is the user locale's, without regard to letter case.

#include "foundation/KeyEvents.h"
#include "foundation/ReportList.h"
#include "platform/StringList.h"
#include "platform/db/DataSet.h"

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <QTime>
#include <QPointer>
#include <QVariant>

#include <deque>
#include <functional>

namespace pravel {

enum ListColumnType { lcText = 0, lcDateTime = 1, lcNumber = 2, lcMemo = 3, lcTime = 4 };

// The date pattern of lists from a short date format: month and weekday names become numbers,
// and everything but the day, month and year letters and the separators between them goes.
QString DeriveListDateFormat(const QString& shortDateFormat);
// Sets ListDateFormat and ListDateTimeFormat from the user's locale unless they are set.
void InitListDateFormats();

// Formats the dates and times of list cells; the numeric patterns of lists are built up
// directly, anything else goes to the locale (long lists show tens of thousands of stamps).
class StampFormat {
public:
    StampFormat(const QString& pattern, const QLocale& locale);
    QString Format(const QDate& date, const QTime& time) const;

private:
    enum Kind {
        Literal, Day, Day2, Month, Month2, Year2, Year4, Hour, Hour2, Hour24, Hour24Two,
        Minute, Minute2, Second, Second2, AmPmUpper, AmPmLower
    };
    struct Part {
        Kind kind;
        QString text;
    };
    QString pattern_;
    QLocale locale_;
    QString am_;
    QString pm_;
    QList<Part> parts_;
    bool fast_ = true;
    bool twelveHours_ = false;
};

class TColListView : public ReportListView {
    Q_OBJECT
public:
    using AddItemEvent = std::function<void(QObject* sender, bool& add)>;
    using KeyDownEvent = pravel::KeyDownEvent;
    using KeyPressEvent = pravel::KeyPressEvent;

    explicit TColListView(QWidget* parent = nullptr);
    ~TColListView() override;

    // --- properties
    const StringList& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const StringList& names);
    const StringList& Filter() const { return filter_; }
    void SetFilter(const StringList& filter) { filter_ = filter; }
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered) { filtered_ = filtered; }
    bool Sorting() const { return sorting_; }
    void SetSorting(bool sorting);
    void SetSortingNoUpd(bool sorting);
    bool ShowSeconds() const { return showSeconds_; }
    void SetShowSeconds(bool show) { showSeconds_ = show; }
    db::DataSet* ItemSource() const { return itemSource_.data(); }
    void SetItemSource(db::DataSet* source) { itemSource_ = source; }
    // Whether each load closes and reopens the data set so that it re-reads the rows (on by
    // default; a grid that opens the data set itself turns it off).
    void SetReopenOnLoad(bool reopen) { reopenOnLoad_ = reopen; }

    AddItemEvent OnAddColListViewItem;
    KeyDownEvent OnKeyDown;
    KeyPressEvent OnKeyPress;

    // --- sorting state
    int SortColumn() const { return sortColumn_; }
    void SetSortColumn(int column) { sortColumn_ = column; }
    int LastSortColumn() const { return lastSortColumn_; }
    void SetLastSortColumn(int column) { lastSortColumn_ = column; }
    bool Descending() const { return descending_; }

    // Completes the control after its columns are set (form loading calls it).
    virtual void Loaded();
    // Rebuilds every row from ItemSource.
    virtual void LoadItems();
    // Appends one row: in report style one text per column, in list style exactly one.
    void AddRow(const QStringList& texts, void* data, int imageIndex = -1);
    void CustSort(int column);
    // Negative, zero or positive as row1 sorts before, with or after row2.
    int DoCompare(int row1, int row2) const;

    // Focuses the first row whose caption equals the value's text (letter case ignored).
    void SelectItem(const QVariant& value);
    // With an empty text, the row whose data pointer is data; otherwise as above.
    void SelectItem(const QString& text, void* data);
    // The first row with that caption whose sub-item at subIndex equals subText.
    void SelectItem(const QVariant& value, const QString& subText, int subIndex);

    // The translation form replaces the column captions (only a list of the same length).
    void SetColCap(const StringList& captions);
    void UpdColCap();
    const StringList& ColumnCaptions() const { return captions_; }
    // Events of the header control; the list view routes them here itself. True swallows.
    bool ChildControl(QEvent* event);
    void UpdateColumn(int column);
    // Moves ItemSource to the record of the row; false when the row has no record or the
    // record is gone.
    bool GotoRowRecord(int row);

signals:
    // The focused row or the selection changed (not while loading).
    void Changed();

protected:
    // Called when the focused row changes; the text-file variant selects its tree node.
    virtual void Change(int row);
    void addLoadedRow(std::vector<ListRow>& rows, QStringList&& texts, void* data, int image,
                      std::vector<qint64>&& keys);
    // Ends a load: sorts, puts the rows in, focuses the first.
    void finishLoad(std::vector<ListRow>&& rows);
    int typeOfColumn(int column) const;
    int expectedColumns() const { return qMax(1, ColumnCount()); }
    qint64 keyOfText(const QString& text, int type) const;
    void clearBookmarks();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

    bool updating_ = false;
    QPersistentModelIndex lastFocused_;
    bool pendingScroll_ = false;

private:
    void focusFound(int row);
    int compareRows(const ListRow& a, const ListRow& b) const;

    bool filtered_ = false;
    bool sorting_ = true;
    bool showSeconds_ = false;
    bool reopenOnLoad_ = true;
    StringList fieldNames_;
    QList<int> columnTypes_;  // the type code of each FieldNames line, by the line's name
    StringList filter_;
    QPointer<db::DataSet> itemSource_;
    // The bookmark of each row's record; a row's data pointer points to its entry.
    std::deque<db::Bookmark> bookmarks_;
    bool descending_ = false;
    StringList captions_;
    int sortColumn_ = 0;
    int lastSortColumn_ = -1;
    QCollator collator_;
};

}  // namespace pravel
