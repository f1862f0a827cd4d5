// The band engine through report forms: rows, columns, page breaks, stretching rows and the
// repeating bands, read back from the printed PDF file.

#include "tests/reports/PrintFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QRegularExpression>

#include <map>

namespace pravel::test {
namespace {

// The row numbers on each line of a page, left to right.
QList<QList<int>> RowGrid(const QString& page)
{
    // Needs exactly four digits after the R, so "R0012" is read as 12 while the words "Row" and
    // "Rows" do not match.
    static const QRegularExpression rowRe(QStringLiteral("\\bR(\\d{4})\\b"));
    QList<QList<int>> lines;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        QList<int> numbers;
        for (auto it = rowRe.globalMatch(line); it.hasNext();)
            numbers.append(it.next().captured(1).toInt());
        // Titles, headings and footers leave no entry, so an index into the grid counts row lines
        // only, and an empty grid means a page without rows.
        if (!numbers.isEmpty())
            lines.append(numbers);
    }
    return lines;
}

using EngineTest = RowReportTest;

TEST_F(EngineTest, EveryRowPrintsOnceFillingColumnsDownThenAcross)
{
    // Enough rows to fill at least three pages of three columns, so that a first, a middle and a
    // last page are all checked.
    rows = 700;
    auto form = Build(FormText(3));
    ASSERT_TRUE(form->Report->Prepare());
    print::PageStore* store = form->Report->Pages();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Finished());
    const QString pdf = PrintToPdf(*store);
    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), store->PageCount());
    ASSERT_GE(pages.size(), 3);

    std::map<int, int> seen;
    // The row number the current page must begin with. It moves on by the count of rows found on
    // each page, so a row lost or repeated at a page break shifts the expectation and fails.
    int expectedFirst = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages.at(p);
        SCOPED_TRACE(p + 1);
        // The repeating bands are on every page; the title only on the first.
        EXPECT_TRUE(page.contains(QStringLiteral("Rows Header")));
        EXPECT_TRUE(page.contains(QStringLiteral("Page number %1").arg(p + 1)));
        EXPECT_EQ(page.contains(QStringLiteral("Rows Title")), p == 0);

        // Column c of line i holds row first + c * rowsPerColumn + i, under its own heading.
        const QList<QList<int>> grid = RowGrid(page);
        ASSERT_FALSE(grid.isEmpty());
        EXPECT_EQ(page.count(QRegularExpression(QStringLiteral("\\bRow\\b"))), grid.first().size());
        // The last page may run out of rows before its third column; the pages before it must be
        // full.
        if (p + 1 < pages.size()) {
            EXPECT_EQ(grid.first().size(), 3);
        }
        const int perColumn = int(grid.size());
        for (int i = 0; i < grid.size(); ++i) {
            for (int c = 0; c < grid.at(i).size(); ++c) {
                EXPECT_EQ(grid.at(i).at(c), expectedFirst + c * perColumn + i) << "line " << i << " column " << c;
                ++seen[grid.at(i).at(c)];
            }
        }
        int onPage = 0;
        for (const QList<int>& line : grid)
            onPage += int(line.size());
        expectedFirst += onPage;
    }
    // As many different numbers as rows, each seen once, with 1 the lowest and 700 the highest,
    // leave no room for a gap.
    ASSERT_EQ(int(seen.size()), rows);
    for (const auto& [number, count] : seen)
        EXPECT_EQ(count, 1) << number;
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, rows);
    EXPECT_EQ(runs, 1);
}

TEST_F(EngineTest, StretchingRowsGrowAndAreNeverCutByAPageEnd)
{
    rows = 120;
    // Rows whose number is a multiple of 3 carry a note of several lines.
    notes = [](int n) {
        // A single arg call replaces every %1, so row 12 gets the ten words "n12a" to "n12j". Each
        // word names its row, which is how the words are matched up again in the PDF.
        return n % 3 == 0 ? QStringLiteral("n%1a n%1b n%1c n%1d n%1e n%1f n%1g n%1h n%1i n%1j").arg(n) : QString();
    };
    auto form = Build(FormText(1, QStringLiteral("      TQRLabel CurNote Left=120 Width=60 AutoStretch=true FontSize=8\n")));
    ASSERT_TRUE(form->Report->Prepare());
    const QList<PdfWord> words = PdfWords(PrintToPdf(*form->Report->Pages()));
    ASSERT_FALSE(words.isEmpty());

    // Where each row and each of its note's words lie; the footer's top on each page.
    std::map<int, PdfWord> rowWord;
    std::map<int, QList<PdfWord>> noteWords;
    std::map<int, double> footerTop;
    static const QRegularExpression rowRe(QStringLiteral("^R(\\d{4})$"));
    static const QRegularExpression noteRe(QStringLiteral("^n(\\d+)[a-j]$"));
    for (const PdfWord& w : words) {
        // Row numbers and note words differ in their first letter, so a word falls into one map at
        // most. For a repeated row number, emplace keeps the first word.
        if (const auto m = rowRe.match(w.text); m.hasMatch())
            rowWord.emplace(m.captured(1).toInt(), w);
        else if (const auto m2 = noteRe.match(w.text); m2.hasMatch())
            noteWords[m2.captured(1).toInt()].append(w);
    }
    // The date of the footer is the lowest text of a page.
    for (const PdfWord& w : words) {
        // Keeps the highest top edge of the footer words on each page. The count test matters:
        // operator[] would create a missing entry as 0, and the minimum would then stay at 0. The
        // limit of 700 keeps the title and headings at the top of the page out.
        if (!rowRe.match(w.text).hasMatch() && !noteRe.match(w.text).hasMatch() && w.yMin > 700)
            footerTop[w.page] = footerTop.count(w.page) ? std::min(footerTop[w.page], w.yMin) : w.yMin;
    }
    ASSERT_EQ(int(rowWord.size()), rows);
    // Without a page break among the rows the checks below would prove nothing about cutting.
    EXPECT_GE(rowWord.rbegin()->second.page, 2);
    for (int n = 3; n <= rows; n += 3) {
        SCOPED_TRACE(n);
        // If a note is missing altogether, operator[] yields an empty list and the size check
        // reports it.
        const QList<PdfWord>& note = noteWords[n];
        ASSERT_EQ(note.size(), 10);
        double lowest = 0;
        for (const PdfWord& w : note) {
            // The whole row on one page, above the footer.
            EXPECT_EQ(w.page, rowWord.at(n).page);
            ASSERT_TRUE(footerTop.count(w.page));
            EXPECT_LT(w.yMax, footerTop.at(w.page));
            lowest = std::max(lowest, w.yMax);
        }
        // The note wrapped onto several lines and the next row begins below its last line.
        EXPECT_GT(lowest - rowWord.at(n).yMax, 10.0);
        // The first test also guards at(n + 1): 120 is a multiple of 3 and the last row, so there
        // is no row 121 to look up. A next row on another page has no position that could be
        // compared. The 0.5 below is a tolerance for touching edges.
        if (n < rows && rowWord.at(n + 1).page == rowWord.at(n).page) {
            EXPECT_GT(rowWord.at(n + 1).yMin, lowest - 0.5);
        }
    }
}

TEST_F(EngineTest, EmptyReportPrintsNothingOnlyWhenAskedTo)
{
    // With PrintIfEmpty off, an empty report is still prepared successfully; it just has no pages,
    // and its store counts as finished.
    rows = 0;
    auto quiet = Build(FormText(2, QString(), QStringLiteral("PrintIfEmpty=false")));
    ASSERT_TRUE(quiet->Report->Prepare());
    EXPECT_EQ(quiet->Report->PageCount(), 0);
    EXPECT_TRUE(quiet->Report->Pages()->Finished());

    // Printed although empty: title, headers and the first column's heading, no rows.
    auto shown = Build(FormText(2));
    ASSERT_TRUE(shown->Report->Prepare());
    ASSERT_EQ(shown->Report->PageCount(), 1);
    const QStringList pages = PdfPages(PrintToPdf(*shown->Report->Pages()));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Rows Title")));
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Page number 1")));
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("Row")));
    EXPECT_TRUE(RowGrid(pages.at(0)).isEmpty());
}

TEST_F(EngineTest, DataSetRowsAreReadFromFirstToLastWithTheRecordCurrent)
{
    db::Database database;
    database.Open(folder.File(QStringLiteral("rep.db")));
    database.Exec(QStringLiteral("CREATE TABLE rephv (Address INTEGER PRIMARY KEY, Value VARCHAR(3))"));
    // The value is the address modulo 256 as two upper-case hex digits: 171 gives "AB", 255 gives
    // "FF" and 256 starts again at "00".
    for (int a = 0; a < 300; ++a)
        database.Exec(QStringLiteral("INSERT INTO rephv VALUES (?, ?)"),
                      {a, QStringLiteral("%1").arg(a % 256, 2, 16, QLatin1Char('0')).toUpper()});
    db::DataSet table(database);
    table.SetTableName(QStringLiteral("rephv"));
    table.Open();
    // Leaves the table on its last record, so the report has to go back to the first one itself;
    // otherwise most of the rows would be missing.
    table.Last();
    // Has to be in place before the form is loaded, because the loader refuses a data set name
    // that cannot be resolved. The lambda holds a reference to the local table, so the resolver is
    // cleared again once the pages are prepared.
    SetReportDataSetResolver([&table](const QString& name) {
        return name.compare(QLatin1String("TestHV"), Qt::CaseInsensitive) == 0 ? &table : nullptr;
    });
    const QString text = QStringLiteral(
        "TReportForm repHV\n"
        "  TQuickRep Report DataSet=TestHV Columns=4 Zoom=140 ReportTitle=\"Pravel Parameters\"\n"
        "    TQRBand Detail BandType=Detail Height=14\n"
        "      TQRDBText A DataField=Address Left=0 Width=50 Alignment=Right FontSize=8\n"
        "      TQRLabel Sep Caption=\":\" Left=54 FontSize=8\n"
        "      TQRDBText V DataSet=TestHV DataField=Value Left=62 FontSize=8\n");
    const QString path = folder.Write(QStringLiteral("repHV.form"), text.toUtf8());
    TestReportForm form(path, HandlerTable());
    ASSERT_TRUE(form.Report->Prepare());
    SetReportDataSetResolver({});
    const QString all = PdfPages(PrintToPdf(*form.Report->Pages())).join(QLatin1Char('\n'));
    // The address, the separator and the value print as three fields that together read like "171
    // : AB". Four columns share a line, so each line can hold several pairs.
    static const QRegularExpression pairRe(QStringLiteral("(\\d+) : ([0-9A-F]{2})"));
    std::map<int, QString> printed;
    for (auto it = pairRe.globalMatch(all); it.hasNext();) {
        const auto m = it.next();
        // emplace reports false for an address that is already there, so a record printed twice
        // fails here.
        EXPECT_TRUE(printed.emplace(m.captured(1).toInt(), m.captured(2)).second) << m.captured(1).toStdString();
    }
    ASSERT_EQ(int(printed.size()), 300);
    for (const auto& [address, value] : printed)
        EXPECT_EQ(value, QStringLiteral("%1").arg(address % 256, 2, 16, QLatin1Char('0')).toUpper());
}

TEST_F(EngineTest, LoaderRefusesWhatAReportCannotPrint)
{
    // Each line is put into an otherwise empty report form, and why is a piece of text the error
    // message must contain. The second case places a label directly under the report, without a
    // band around it.
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"    TQRBand B BandType=Sideways", "BandType"},
        {"    TQRLabel L Caption=\"x\"", "belongs in a TQRBand"},
        {"    TQRBand B BandType=Detail\n      TQRLabel L Frame=Middle", "Frame"},
        {"    TQRBand B BandType=Detail\n      TQRDBText T DataSet=NoSuchSet DataField=x", "unknown data set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString text = QStringLiteral("TReportForm repBad\n  TQuickRep Report\n%1\n").arg(QLatin1String(c.line));
        const QString path = folder.Write(QStringLiteral("repBad.form"), text.toUtf8());
        try {
            TestReportForm form(path, HandlerTable());
            // Reached only when the constructor did not throw. The failure is recorded without
            // leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const FormError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.why))) << e.Message().toStdString();
        }
    }
}

}  // namespace
}  // namespace pravel::test
