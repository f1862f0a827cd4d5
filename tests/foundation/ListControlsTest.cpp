/*
 * Runs the list, grid, combo and edit controls, for the greater part over a small SQLite table,
 * and checks what they show, how they sort and where they leave the data set. The ListTest fixture
 * builds the table anew for every test; derived fixtures add a shown window or a second table. A
 * control gets its columns, fields and source first, then Loaded(), and LoadItems() fills it. From
 * then on the focused row or chosen entry moves the shared data set, which tests read back through
 * CurrentName() or a field.
 */
#include "foundation/ColGrid.h"
#include "foundation/ColListView.h"
#include "foundation/ColListViewTxt.h"
#include "foundation/DBCBox.h"
#include "foundation/DBControls.h"
#include "foundation/DBStrGrid.h"
#include "foundation/FormLoader.h"
#include "foundation/HintWin.h"
#include "foundation/Utils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace pravel;

// Lets a failed comparison print the text itself. Googletest finds this function through the
// namespace of its argument, so it must stand in the global one, beside QString, and not in the
// unnamed namespace below.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Packs a moment into the 32-bit number that the stamp column stores and that the lists turn back
// into a date and time.
qint32 Stamp(int year, int month, int day, int hour, int minute, int second = 0)
{
    return DosDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

// A table of files on a real SQLite file: name, a number text, an edit time, a memo and a flag.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both formats are globals read by the controls. Fixing them here keeps the expected texts
        // independent of the machine's regional settings.
        ListDateFormat = QStringLiteral("dd/MM/yyyy");
        ListDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm");
        db.Open(dir.filePath("files.sqlite"));
        db.Exec("CREATE TABLE files (id INTEGER PRIMARY KEY, name VARCHAR(40), num VARCHAR(10), stamp INTEGER, "
                "memo TEXT, flag INTEGER)");
        // The rows are picked for their edge cases: ids run against the alphabet, one name has a
        // capital, "10" and "9" order differently as text and as numbers, "x" is no number, and
        // the last row has neither stamp nor memo.
        const QList<QVariantList> rows = {
            {1, "charlie", "10", Stamp(2024, 3, 1, 9, 30), "first line\r\nsecond", 0},
            {2, "Beta", "9", Stamp(1999, 12, 31, 23, 59), "one", 1},
            {3, "alpha", "x", QVariant(), QVariant(), 0},
        };
        for (const QVariantList& r : rows)
            db.Exec("INSERT INTO files (id, name, num, stamp, memo, flag) VALUES (?, ?, ?, ?, ?, ?)", r);
        files = std::make_unique<db::DataSet>(db);
        files->SetTableName("files");
    }

    void TearDown() override
    {
        // The formats outlive the fixture, so they are emptied to keep one test's choice from
        // reaching the next.
        ListDateFormat.clear();
        ListDateTimeFormat.clear();
    }

    // A list with the columns name, num, stamp and memo.
    std::unique_ptr<TColListView> MakeList(const StringList& fieldNames = {"name=0", "num=2", "stamp=1", "memo=3"})
    {
        // Each entry pairs a field with a type code, and the field name doubles as the column
        // caption. In these tests 0 shows text, 1 a date and time, 2 a number and 3 the first line
        // of a memo. Loaded() comes last, when columns, fields and source are all in place.
        auto list = std::make_unique<TColListView>();
        for (int c = 0; c < fieldNames.Count(); ++c)
            list->AddColumn(fieldNames.Names(c), 80);
        list->SetFieldNames(fieldNames);
        list->SetItemSource(files.get());
        list->Loaded();
        return list;
    }

    // Collects the shown texts from top to bottom, so one comparison checks contents and order
    // together.
    static QStringList Column(const ReportListView& list, int column)
    {
        QStringList out;
        for (int r = 0; r < list.RowCount(); ++r)
            out.append(list.Text(r, column));
        return out;
    }

    // Reads the record the data set stands on, not the focused row; comparing the two shows
    // whether they moved together.
    QString CurrentName() const { return files->FieldByName("name").AsString(); }

    // Members are destroyed in reverse order: the data set goes before its database, and the
    // database before the directory that holds its file.
    QTemporaryDir dir;
    db::Database db;
    std::unique_ptr<db::DataSet> files;
};

TEST(ListDateFormat, ComesFromTheShortDateFormatWithNumbersOnly)
{
    const struct {
        const char* shortFormat;
        const char* list;
    } cases[] = {
        {"dd-MMM-yy", "dd-MM-yy"},
        {"d/M/yyyy", "d/M/yyyy"},
        {"dd.MM.yyyy.", "dd.MM.yyyy"},         // a separator behind the last letter goes
        {"dd/MM/yyyy ", "dd/MM/yyyy"},         // and so does a trailing blank
        {"d. M. yyyy", "d.M.yyyy"},            // blanks between the parts go too
        {"ddd dd/MMMM/yyyy", "dddd/MM/yyyy"},  // first the names become numbers
        {"yyyy-MM-dd 'r.'", "yyyy-MM-dd"},     // quoted text is no part of the date
        {"d MMM yyyy", "d MM yyyy"},           // parts by blanks only: the blank stays
    };
    // Every case names its input on failure. In "dd-MMM-yy" the month name shrinks to "MM"; in
    // "ddd dd/MMMM/yyyy" the weekday becomes "dd" and, once the blank is gone, runs into the day
    // as "dddd".
    for (const auto& c : cases)
        EXPECT_EQ(DeriveListDateFormat(c.shortFormat), QString(c.list)) << c.shortFormat;
}

TEST(StampFormat, WritesWhatTheLocaleWrites)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const char* patterns[] = {"dd/MM/yyyy HH:mm", "M/d/yy h:mm AP", "d.M.yyyy H:mm:ss", "yyyy-MM-dd hh:mm ap",
                              "dd MMM yyyy"};
    // Five minutes past midnight and half past noon both have to read as hour 12 on a twelve-hour
    // clock, and the one-digit day and hour test the padding. UTC keeps daylight saving out of the
    // comparison.
    const QDateTime moments[] = {QDateTime(QDate(2024, 3, 1), QTime(0, 5), Qt::UTC),
                                 QDateTime(QDate(2031, 11, 9), QTime(12, 30, 8), Qt::UTC),
                                 QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58), Qt::UTC)};
    for (const char* pattern : patterns) {
        const StampFormat format(pattern, english);
        // QLocale is the reference: all five patterns are tried on all three moments, and both
        // ways of formatting must agree to the letter.
        for (const QDateTime& m : moments)
            EXPECT_EQ(format.Format(m.date(), m.time()), english.toString(m, pattern)) << pattern;
    }
}

TEST_F(ListTest, LoadingShowsTypedCellsSortedByTheFirstColumnAndStandsOnTheFirstRow)
{
    const auto list = MakeList({"name=0", "num=2", "stamp=1", "memo=3", "flag=7"});
    list->LoadItems();
    ASSERT_EQ(list->RowCount(), 3);
    // The table holds these names in the opposite order, so only a real sort gives this result; a
    // case-sensitive one would put "Beta" first.
    EXPECT_EQ(Column(*list, 0), QStringList({"alpha", "Beta", "charlie"}));  // letter case ignored
    EXPECT_EQ(Column(*list, 2), QStringList({"", "31/12/1999 23:59", "01/03/2024 09:30"}));
    EXPECT_EQ(Column(*list, 3), QStringList({"", "one", "first line"}));
    EXPECT_EQ(Column(*list, 4), QStringList({"", "", ""}));  // an unknown type code shows nothing
    // Loading also focuses the top row after sorting, which brings the data set to alpha, the last
    // record in the table.
    EXPECT_EQ(list->FocusedRow(), 0);
    EXPECT_TRUE(list->IsSelected(0));
    EXPECT_EQ(CurrentName(), "alpha");

    // Every load reads the data set again.
    db.Exec("INSERT INTO files (id, name, stamp) VALUES (4, 'aardvark', 12345)");  // no valid date
    list->LoadItems();
    ASSERT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->Caption(0), "aardvark");
    // A stamp that yields no date leaves an empty cell, just as the null stamp of alpha does.
    EXPECT_EQ(list->Text(0, 2), "");
}

TEST_F(ListTest, HeaderClicksSortByTypeAndReverseOnTheSameColumn)
{
    const auto list = MakeList();
    list->LoadItems();
    list->FocusRow(2);  // charlie
    ASSERT_EQ(CurrentName(), "charlie");

    list->CustSort(1);  // numbers by value, anything with x as text
    // As plain text "10" would come before "9"; the type code 2 makes the values count.
    EXPECT_EQ(Column(*list, 1), QStringList({"9", "10", "x"}));
    list->CustSort(1);
    EXPECT_EQ(Column(*list, 1), QStringList({"x", "10", "9"}));
    list->CustSort(2);  // another column starts ascending; the empty moment first
    EXPECT_EQ(Column(*list, 0), QStringList({"alpha", "Beta", "charlie"}));
    EXPECT_FALSE(list->Descending());

    // The focus stays with its record through every sort.
    EXPECT_EQ(list->Caption(list->FocusedRow()), "charlie");
    // Sorting moves charlie between rows, so the focus has to follow the record and not the row
    // number.
    EXPECT_EQ(CurrentName(), "charlie");

    list->SetSorting(false);
    list->CustSort(0);
    EXPECT_EQ(Column(*list, 0), QStringList({"alpha", "Beta", "charlie"}));
}

TEST_F(ListTest, MomentsSortAsStoredEvenWhenTheYearShowsTwoDigits)
{
    ListDateTimeFormat = QStringLiteral("dd/MM/yy HH:mm");
    const auto list = MakeList();
    list->LoadItems();
    list->CustSort(2);
    // Going by the shown years, 99 would come after 24. The stored moments put 1999 first, and the
    // empty one before both.
    EXPECT_EQ(Column(*list, 2), QStringList({"", "31/12/99 23:59", "01/03/24 09:30"}));

    // Rows added by hand are read back from their texts.
    list->AddRow({"delta", "1", "01/01/00 00:00", ""}, nullptr);
    // Column 2 is already the sort column, so another click on it would reverse the order. Sorting
    // by column 3 in between makes the next call start ascending again.
    list->CustSort(3);
    list->CustSort(2);
    // The typed "01/01/00" is taken as the year 2000, so delta lands between 1999 and 2024.
    EXPECT_EQ(Column(*list, 0), QStringList({"alpha", "Beta", "delta", "charlie"}));
}

TEST_F(ListTest, FilterLinesAndTheAddEventSkipRecords)
{
    const auto list = MakeList();
    // The first line drops Beta, whose flag is 1. The second names a field that does not exist and
    // must be passed over instead of shutting out every record.
    list->SetFilter({"flag=0", "nosuchfield=5"});
    list->SetFiltered(true);
    list->LoadItems();
    EXPECT_EQ(Column(*list, 0), QStringList({"alpha", "charlie"}));

    list->SetFiltered(false);
    // The handler is asked while the data set stands on the record in question, so it can decide
    // from any field; clearing the flag leaves out id 3, alpha.
    list->OnAddColListViewItem = [this](QObject*, bool& add) { add = files->FieldByName("id").AsInteger() != 3; };
    list->LoadItems();
    EXPECT_EQ(Column(*list, 0), QStringList({"Beta", "charlie"}));
}

TEST_F(ListTest, AListWithoutColumnsShowsOneTextPerRow)
{
    TColListView list;
    list.SetFieldNames({"name=0"});
    list.SetItemSource(files.get());
    list.Loaded();
    list.LoadItems();
    // With no column there is no caption to show, yet the list still offers one text column that
    // sorts and selects as usual.
    EXPECT_TRUE(list.isHeaderHidden());
    EXPECT_EQ(Column(list, 0), QStringList({"alpha", "Beta", "charlie"}));
    list.SelectItem(QVariant("charlie"));
    EXPECT_EQ(CurrentName(), "charlie");
    // Two texts do not fit the single column, so the row is refused and the count stays at three.
    list.AddRow({"two", "texts"}, nullptr);
    EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(ListTest, FieldNamesThatDoNotFitLeaveTheListEmpty)
{
    // One unknown field among valid ones is enough to stop the load; the list does not fall back
    // to the columns it could fill.
    const auto unknown = MakeList({"name=0", "nosuchfield=0"});
    unknown->LoadItems();
    EXPECT_EQ(unknown->RowCount(), 0);

    const auto tooFew = MakeList({"name=0", "num=0"});
    // Leaves two columns with one field name, so the counts no longer match.
    tooFew->SetFieldNames({"name=0"});
    tooFew->LoadItems();
    EXPECT_EQ(tooFew->RowCount(), 0);

    const auto noSource = MakeList();
    noSource->SetItemSource(nullptr);
    noSource->LoadItems();
    EXPECT_EQ(noSource->RowCount(), 0);
}

TEST_F(ListTest, SelectItemFocusesTheRowAndMovesTheDataSet)
{
    const auto list = MakeList();
    list->LoadItems();
    // The name is matched without regard to letter case.
    list->SelectItem(QVariant("BETA"));
    EXPECT_EQ(list->Caption(list->FocusedRow()), "Beta");
    EXPECT_EQ(CurrentName(), "Beta");

    // Without a match both the focus and the data set stay where they were.
    list->SelectItem(QVariant("nobody"));
    EXPECT_EQ(list->Caption(list->FocusedRow()), "Beta");
    EXPECT_EQ(CurrentName(), "Beta");

    // Name and number must match in the same row: charlie has "10", whereas alpha has "x" and so
    // fails below.
    list->SelectItem(QVariant("charlie"), "10", 0);
    EXPECT_EQ(CurrentName(), "charlie");
    list->SelectItem(QVariant("alpha"), "10", 0);  // no such pair: nothing changes
    EXPECT_EQ(CurrentName(), "charlie");

    // This form finds the row by the data pointer that loading attached to it; row 1 of the sorted
    // list is Beta.
    list->SelectItem(QString(), list->RowData(1));
    EXPECT_EQ(CurrentName(), "Beta");

    // The data set left elsewhere is brought back by focusing the row again.
    files->First();
    list->SelectItem(QVariant("Beta"));
    EXPECT_EQ(CurrentName(), "Beta");
}

TEST_F(ListTest, RowsAddedByHandAndCaptionListsMustFitTheColumns)
{
    const auto list = MakeList();
    // Two texts for four columns: the row is refused whole, not padded with empty cells.
    list->AddRow({"only", "two"}, nullptr);
    EXPECT_EQ(list->RowCount(), 0);
    // The list only carries this pointer and hands it back through RowData, so the address of any
    // local will do.
    int marker = 0;
    list->AddRow({"a", "1", "", ""}, &marker);
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->RowData(0), &marker);
    list->FocusRow(0);  // a row the list did not load carries no record
    EXPECT_FALSE(list->GotoRowRecord(0));

    // Captions follow the same rule as rows: two for four columns change nothing, not even the
    // first two.
    list->SetColCap({"File Name", "Number"});
    EXPECT_EQ(list->ColumnCaption(0), "name");
    list->SetColCap({"File Name", "Number", "Date", "Notes"});
    EXPECT_EQ(list->ColumnCaption(0), "File Name");
    EXPECT_EQ(list->ColumnCaption(3), "Notes");
}

// Puts the list into a shown, active window, which real mouse and key events need. The list has
// one column too narrow for a long name and one wide enough for its numbers.
class ListWindowTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        CreateHintWin(nullptr);
        // The window becomes the owner and deletes the list as its child, so the unique_ptr has to
        // let go of it here.
        list = MakeList({"name=0", "num=2"}).release();
        list->setParent(&window);
        list->setColumnWidth(0, 40);
        list->setColumnWidth(1, 80);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        window.move(100, 100);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QGuiApplication::sync();
    }
    void TearDown() override
    {
        HideHintWin();
        ListTest::TearDown();
    }
    void hover(QWidget* w, QPoint p)
    {
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
    }
    // The result is in viewport coordinates, as expected by mouse events sent to the viewport.
    QPoint cellCentre(int row, int column) const
    {
        return list->visualRect(list->model()->index(row, column)).center();
    }

    // Declared in the derived fixture, so it is destroyed, with the list inside it, before the
    // data set that the list reads from.
    QWidget window;
    TColListView* list = nullptr;
};

TEST_F(ListWindowTest, ClicksMoveTheDataSetAndClicksOnEmptySpaceKeepTheSelection)
{
    db.Exec("UPDATE files SET name = 'a name much too long for forty pixels' WHERE id = 2");
    list->LoadItems();
    // The long name sorts ahead of alpha, because a blank precedes "l", so charlie is still row 2.
    // The click lands in the second column to show that any cell selects its row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(2, 1));
    EXPECT_EQ(list->FocusedRow(), 2);
    EXPECT_EQ(CurrentName(), "charlie");
    // Three rows do not reach the bottom of the viewport, so this click hits no row; it must not
    // clear the selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, list->viewport()->height() - 5));
    EXPECT_TRUE(list->IsSelected(2));
    EXPECT_EQ(CurrentName(), "charlie");
    // The keyboard has to move the data set as the mouse does, here from row 2 to row 1.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(CurrentName(), list->Caption(1));
}

TEST_F(ListWindowTest, ClippedCellsAndCaptionsHintTheirWholeText)
{
    db.Exec("UPDATE files SET name = 'a name much too long for forty pixels' WHERE id = 2");
    list->LoadItems();
    // The row depends on the sort order, so it is looked up by its text.
    const int longRow = Column(*list, 0).indexOf("a name much too long for forty pixels");
    ASSERT_GE(longRow, 0);

    hover(list->viewport(), cellCentre(longRow, 0));
    // As with other grids, cell hints need this call after the move; the header below gets by with
    // the mouse move alone.
    ColLViewMouseMove(list, cellCentre(longRow, 0));
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "a name much too long for forty pixels");
    EXPECT_EQ(HintWin()->HintedControl(), list->viewport());

    hover(list->viewport(), cellCentre(longRow, 1));  // "9" fits its column
    ColLViewMouseMove(list, cellCentre(longRow, 1));
    EXPECT_FALSE(HintWin()->isVisible());

    // Over the header the caption of the column under the mouse.
    list->SetColumnCaption(0, "A caption wider than its column");
    // An x of 20 lies in the middle of the first column, which is 40 pixels wide.
    const QPoint overCaption(20, list->header()->height() / 2);
    hover(list->header()->viewport(), overCaption);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "A caption wider than its column");
    EXPECT_EQ(HintWin()->HintedControl(), list->header()->viewport());
}

TEST_F(ListTest, TheTextFileVariantListsTheRecordsOfItsFile)
{
    QFile file(dir.filePath("records.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line without a tab opens a record and the tabbed lines under it are its fields, so record
    // 12 has three and record 13 one. The counts below show that the loose line "text" becomes
    // neither a record nor a field.
    file.write("12\n\tAlpha\n\t3\n\t" + QByteArray::number(Stamp(2024, 5, 6, 7, 8, 10)) + "\ntext\n13\n\tBeta\n");
    file.close();
    QTreeWidget tree;
    TColListViewTxt list;
    list.AddColumn("Name");
    list.AddColumn("Count");
    // Here the names are field positions counted from zero, so these are the first and second
    // tabbed lines of a record.
    list.SetFieldNames({"0=0", "1=0"});
    list.SetTreeView(&tree);
    list.SetTreeViewFile(file.fileName());
    list.Loaded();
    list.LoadItems();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "13");
    ASSERT_EQ(list.RowCount(), 1);  // record 13 has one field only
    EXPECT_EQ(Column(list, 0), QStringList({"Alpha"}));
    // The tree plays the part of the data set: focusing a row selects the matching record there.
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));

    // The old columns must go before the new mapping is set, since the number of field names has
    // to equal the number of columns.
    list.ClearColumns();
    list.AddColumn("Time");
    list.SetFieldNames({"2=4"});
    list.SetShowSeconds(true);
    list.LoadItems();
    ASSERT_EQ(list.RowCount(), 2);  // record 13 lacks that field: an empty cell
    // The stamp was made for 7:08:10, so its seconds appear as ":10" only when seconds are
    // switched on.
    EXPECT_TRUE(Column(list, 0).join(' ').contains(":10")) << Column(list, 0).join('|').toStdString();

    list.SetTreeViewFile(dir.filePath("missing.txt"));
    list.LoadItems();
    // A file that cannot be found empties both tree and list, so nothing from the previous file
    // stays on view.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(list.RowCount(), 0);
}

TEST(ColGrid, KeepsItsRowsSortedWithOneAlwaysSelected)
{
    TColGrid grid;
    grid.AddColumn("Name");
    grid.AddColumn("Zone");
    grid.Loaded();
    // The rows arrive as b, c, a, and each one is put into its sorted place at once; no separate
    // sort is asked for.
    grid.AddRow({"b", "2"}, nullptr);
    grid.AddRow({"c", "1"}, nullptr);
    grid.AddRow({"a", "3"}, nullptr);
    // Three texts for two columns are refused, which is why only three rows are counted.
    grid.AddRow({"too", "many", "texts"}, nullptr);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Caption(0), "a");
    EXPECT_EQ(grid.FocusedRow(), 0);
    EXPECT_EQ(grid.SelectedRows(), QList<int>{0});

    grid.DoColClick(0);  // a fresh grid's first click on column 0 reverses
    EXPECT_EQ(grid.Caption(0), "c");
    grid.DoColClick(0);
    EXPECT_EQ(grid.Caption(0), "a");
    // A click on another column starts ascending again, and the lowest zone, "1", belongs to c.
    grid.DoColClick(1);
    EXPECT_EQ(grid.Caption(0), "c");

    // Clearing the selection from outside must not leave the grid without a selected row; one is
    // selected again at once.
    grid.selectionModel()->clearSelection();
    EXPECT_EQ(grid.SelCount(), 1);

    TColGrid cased;
    cased.AddColumn("Name");
    cased.AddRow({"abc"}, nullptr);
    cased.AddRow({"ABC"}, nullptr);
    // Names that differ only in letter case do not count as equal, so their order is settled by
    // the comparison and not by the order of adding.
    EXPECT_NE(cased.DoCompare(0, 1), 0);
}

TEST(ColGrid, CaptionListsOfTheRightLengthCarryTheWidthsAlong)
{
    TColGrid grid;
    grid.AddColumn("Name", 120);
    grid.AddColumn("Zone", 60);
    grid.Loaded();
    // One caption for two columns is ignored. The full list below replaces the texts and must
    // leave the widths of 120 and 60 as they were.
    grid.SetColCap({"Nom"});
    EXPECT_EQ(grid.ColumnCaption(0), "Name");
    grid.SetColCap({"Nom", "Zone"});
    EXPECT_EQ(grid.ColumnCaption(0), "Nom");
    EXPECT_EQ(grid.columnWidth(0), 120);
    EXPECT_EQ(grid.columnWidth(1), 60);
}

// Adds a second table and a combo box that reads its entries from one of its fields.
class ComboTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        db.Exec("CREATE TABLE libs (id_lib INTEGER PRIMARY KEY, name_lib VARCHAR(30))");
        // "Beta" is there twice, with ids 2 and 4, to show which record a repeated entry leads to.
        // The ids do not follow the alphabet, so table order cannot pass for sorted order.
        for (const auto& [id, name] : {std::pair{2, "Beta"}, {3, "alpha"}, {1, "Default Library"}, {4, "Beta"}})
            db.Exec("INSERT INTO libs VALUES (?, ?)", {id, name});
        libs = std::make_unique<db::DataSet>(db);
        libs->SetTableName("libs");
        combo.SetItemSource(libs.get());
        combo.SetFieldName("name_lib");
    }
    QStringList Entries() const
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out.append(combo.itemText(i));
        return out;
    }
    // Declared before the combo so that it outlives it: the combo holds a plain pointer to this
    // data set.
    std::unique_ptr<db::DataSet> libs;
    TDBCBox combo;
};

TEST_F(ComboTest, EntriesAreTheFieldsValuesInAlphabeticalOrder)
{
    combo.LoadItems();
    EXPECT_EQ(Entries(), QStringList({"alpha", "Beta", "Beta", "Default Library"}));
    // Loading chooses nothing by itself, and reading the entries leaves the data set behind its
    // last record. Whoever needs a current record has to select an entry first.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(libs->Eof());

    // Unlike the list view, the combo keeps its old entries when the field is unknown.
    combo.SetFieldName("nosuchfield");
    combo.LoadItems();
    EXPECT_EQ(Entries().size(), 4);
}

TEST_F(ComboTest, ChoosingAnEntryMovesTheDataSetToItsFirstRecord)
{
    combo.LoadItems();
    int clicks = 0;
    QObject::connect(&combo, &TDBCBox::Clicked, [&] { ++clicks; });
    // The second argument asks for a click as well, and it is the click that moves the data set
    // and raises the signal.
    combo.SelectItem(QVariant("BETA"), true);
    EXPECT_EQ(combo.currentText(), "Beta");
    EXPECT_EQ(libs->FieldByName("id_lib").AsInteger(), 2);
    EXPECT_EQ(clicks, 1);

    // This entry was read from id 4, but the record is looked up by its text, so the search stops
    // at id 2.
    combo.setCurrentIndex(2);  // the second Beta
    combo.Click();
    EXPECT_EQ(libs->FieldByName("id_lib").AsInteger(), 2);

    // Puts the data set on alpha, so that the two calls below, without and with a click, give
    // different results.
    libs->Locate("id_lib", 3);
    combo.SelectItem(QVariant("nobody"), false);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.SelectItem(QVariant("nobody"), true);  // the click shows the current record's entry
    EXPECT_EQ(combo.currentText(), "alpha");
}

// The length limit of a form's edit, and the field width of a data-aware edit, never halve a
// character: one outside the basic plane that does not fit is left out whole.
TEST_F(ListTest, EditLengthLimitsNeverHalveACharacter)
{
    // The bound edit takes its limit from the width of the field, so the data set is opened before
    // the two are linked.
    files->Open();
    TDBEdit bound;
    bound.Link().SetDataSet(files.get());
    bound.Link().SetDataField("num");  // VARCHAR(10)
    QWidget form;
    const LoadedForm loaded = FormLoader::Load(&form, ParseFormText("QWidget f\n  TEdit Name MaxLength=10\n", "f.form"), {});
    // This character takes two UTF-16 units, and the limit of a QLineEdit counts units and not
    // characters.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (QLineEdit* edit : {loaded.Get<QLineEdit>("Name"), static_cast<QLineEdit*>(&bound)}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        ASSERT_EQ(edit->maxLength(), 10);
        // Nine units plus two make eleven, one over the limit, so the whole character has to stay
        // out.
        edit->setText("123456789");
        edit->end(false);
        edit->insert(emoji);
        EXPECT_EQ(edit->text(), "123456789");
        // Eight plus two make exactly ten: the character goes in whole and the "x" behind it is
        // cut off.
        edit->setText("12345678");
        edit->end(false);
        edit->insert(emoji + "x");
        EXPECT_EQ(edit->text(), "12345678" + emoji);
    }
}

TEST_F(ListTest, TheStringGridWritesEditedCellsBackAndSortsByHeaderClicks)
{
    db.Exec("UPDATE files SET name = 'Żaneta Łódź' WHERE id = 2");
    TDBStrGrid grid;
    // Of the four columns the first is fixed, so three fields fill columns 1 to 3. Column names
    // and read-only marks are given for all four.
    grid.SetColCount(4);
    grid.SetFixedCols(1);
    grid.SetFieldNames({"name=0", "num=2", "memo=3"});
    grid.SetColNames({"", "Name", "Number", "Notes"});
    grid.SetReadOnlyCol({"1", "1", "0", "1"});
    grid.SetItemSource(files.get());
    grid.Loaded();
    grid.LoadItems();
    // Three records and the heading row. Cells takes column first and counts the heading as row 0,
    // while item() takes row first and starts below the heading, so Cells(2, 1) and item(0, 2) are
    // the same cell.
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cells(1, 0), "Name");
    EXPECT_EQ(grid.Cells(1, 1), "alpha");
    EXPECT_EQ(grid.Cells(1, 2), "charlie");
    EXPECT_EQ(grid.Cells(1, 3), "Żaneta Łódź");  // names outside any 8-bit code page survive
    EXPECT_EQ(CurrentName(), "alpha");

    // Only the middle column opens an editor.
    EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.item(0, 3)->flags() & Qt::ItemIsEditable);

    // The editor needs keyboard focus, which the grid can give it only when shown and active.
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    grid.setCurrentCell(0, 2);
    grid.editItem(grid.item(0, 2));
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "42");
    QTest::keyClick(editor, Qt::Key_Escape);  // Escape restores and writes nothing
    EXPECT_EQ(grid.Cells(2, 1), "x");
    EXPECT_EQ(files->State(), db::DataSetState::Browse);
    // A closed editor is deleted later, by an event. Without this flush the next findChild could
    // return the old editor instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    grid.editItem(grid.item(0, 2));
    editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed digits replace the old "x" instead of adding to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, "42");
    grid.setCurrentCell(1, 2);  // moving to another row writes the cell and posts the record
    EXPECT_EQ(grid.Cells(2, 1), "42");
    EXPECT_EQ(db.Scalar("SELECT num FROM files WHERE id = 3").toString(), "42");
    // Row 1 belongs to charlie, so the data set has moved on only after posting the number to
    // alpha's record.
    EXPECT_EQ(CurrentName(), "charlie");

    // A header click sorts by that column; a second one reverses; the record follows the row.
    QHeaderView* header = grid.horizontalHeader();
    const QPoint numberCaption(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, numberCaption);
    // The numbers are now 42, 10 and 9, which by value gives 9, 10, 42 from top to bottom.
    EXPECT_EQ(grid.Cells(2, 1), "9");
    EXPECT_EQ(grid.Cells(2, 3), "42");
    // The current row is counted without the heading and Cells counts it, hence the added one.
    EXPECT_EQ(grid.Cells(1, grid.currentRow() + 1), "charlie");
    EXPECT_EQ(CurrentName(), "charlie");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, numberCaption);
    EXPECT_EQ(grid.Cells(2, 1), "42");

    // A clipped caption shows whole in the hint, as a clipped cell does.
    CreateHintWin(nullptr);
    grid.setColumnWidth(3, 12);
    const QPoint notesCaption(header->sectionViewportPosition(3) + 6, header->height() / 2);
    QCursor::setPos(header->viewport()->mapToGlobal(notesCaption));
    QTest::mouseMove(header->viewport(), notesCaption);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Notes");
    HideHintWin();

    // A data set without records leaves the cells as they were.
    files->SetFilter("id = 99");
    files->SetFiltered(true);
    grid.LoadItems();
    // The last click sorted downwards, so 42 stands in the first row and has to remain there after
    // the empty load.
    EXPECT_EQ(grid.Cells(2, 1), "42");
}

TEST_F(ListTest, AnEditReachesTheFieldOfItsOwnCellWhenCodeMovesTheCurrentCell)
{
    TDBStrGrid grid;
    grid.SetColCount(3);
    grid.SetFixedCols(1);
    grid.SetFieldNames({"name=0", "num=2"});
    grid.SetReadOnlyCol({"1", "0", "0"});
    grid.SetItemSource(files.get());
    grid.Loaded();
    grid.LoadItems();
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();

    // On the same row and on another row: the edit belongs to the number of alpha.
    for (const QPoint moveTo : {QPoint(1, 0), QPoint(1, 1)}) {
        // The point holds the column in x and the row in y: first the name cell of alpha itself,
        // then that of charlie one row below.
        SCOPED_TRACE(moveTo.y());
        grid.setCurrentCell(0, 2);
        grid.editItem(grid.item(0, 2));
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        // The rounds type 40 and 41, so a value left over from the first cannot pass for the
        // second.
        QTest::keyClicks(editor, QString::number(40 + moveTo.y()));
        grid.setCurrentCell(moveTo.y(), moveTo.x());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid.Cells(1, 1), "alpha");
        EXPECT_EQ(grid.Cells(2, 1), QString::number(40 + moveTo.y()));
        // Moving within a row may leave the record in edit mode, so it is posted here before the
        // table is read; after a change of row it can already be posted.
        if (files->State() != db::DataSetState::Browse)
            files->Post();
        // The number must not end up in the cell the focus moved to: neither in alpha's name nor,
        // as the last check shows, in charlie's number.
        EXPECT_EQ(db.Scalar("SELECT name FROM files WHERE id = 3").toString(), "alpha");
        EXPECT_EQ(db.Scalar("SELECT num FROM files WHERE id = 3").toString(), QString::number(40 + moveTo.y()));
        EXPECT_EQ(db.Scalar("SELECT num FROM files WHERE id = 1").toString(), "10");
    }
}

// A dialog that declares the controls in its resource, with their events.
class TfrmLists : public QDialog {
    Q_OBJECT
public:
    // Each handler leaves its mark here, which tells the test that an event named in the form text
    // reached its method.
    QStringList calls;
    void FilesChange(QObject*) { calls.append("change"); }
    void LibClick(QObject*) { calls.append("lib"); }
};

TEST_F(ListTest, FormsDeclareTheControlsWithTheirFieldsAndEvents)
{
    // The form text refers to its data set by name, and this function turns the name into the
    // object. Any other name gives null.
    SetReferenceResolver([&](const QString& ref, QObject*) -> QObject* {
        return ref == "Data1.Files" ? files.get() : nullptr;
    });
    TfrmLists form;
    HandlerTable handlers;
    // The names in this table must match those behind OnChange and OnClick in the form text; that
    // is how the loader finds the methods.
    handlers.Add(QStringLiteral("FilesChange"), &form, &TfrmLists::FilesChange);
    handlers.Add(QStringLiteral("LibClick"), &form, &TfrmLists::LibClick);
    const LoadedForm loaded = FormLoader::Load(
        &form,
        ParseFormText("TfrmLists frmLists layout=vbox\n"
                      "  TDBCBox LibSel ItemSource=Data1.Files FieldName=name OnClick=LibClick\n"
                      "  TColListView ColLView Columns=[ \"File Name=205\", \"Number=60\" ] ColResize=false\n"
                      "    FieldNames=[ \"name=0\", \"num=2\" ] ItemSource=Data1.Files OnChange=FilesChange\n"
                      "  TColGrid Grid Columns=[ \"Zone\" ]\n",
                      "lists.form"),
        handlers);
    // The resolver is shared state and its lambda holds references into this test, so it is taken
    // out as soon as the form is loaded.
    SetReferenceResolver(nullptr);
    auto* list = loaded.Get<TColListView>("ColLView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ColumnCaption(0), "File Name");
    EXPECT_EQ(list->columnWidth(0), 205);
    EXPECT_EQ(list->ColumnCaptions().Count(), 2);  // captions as designed, for the translation
    list->LoadItems();
    EXPECT_EQ(list->RowCount(), 3);
    // The first row has the focus after loading, so going to row 1 is a real change and raises the
    // change event.
    list->FocusRow(1);
    EXPECT_TRUE(form.calls.contains("change"));
    auto* combo = loaded.Get<TDBCBox>("LibSel");
    ASSERT_NE(combo, nullptr);
    combo->LoadItems();
    // Both controls read the same data set; the click argument is what runs the handler named in
    // OnClick.
    combo->SelectItem(QVariant("Beta"), true);
    EXPECT_TRUE(form.calls.contains("lib"));

    // No resolver is set any more, so the reference cannot be resolved; loading must then throw
    // instead of leaving the list without a source.
    TfrmLists other;
    EXPECT_THROW(FormLoader::Load(&other, ParseFormText("TfrmLists f\n  TColListView L ItemSource=Data1.Nope\n", "x.form"),
                                  handlers),
                 FormError);
}

}  // namespace

#include "ListControlsTest.moc"
