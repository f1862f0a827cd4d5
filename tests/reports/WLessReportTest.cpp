// The wireless parameter report and the wireless compare report: files of panel types 6 and 10
// opened on their screens, printed through the main window's and the comparison dialog's
// commands to PDF and read back as text.

#include "customers/Data1.h"
#include "foundation/StandardComponents.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "reports/Compare.h"
#include "reports/Preview.h"
#include "tests/common/Shots.h"
#include "tests/reports/CommandsFixture.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

namespace pravel::test {
namespace {

// Checks what the wireless report and the wireless comparison print by reading the PDF text back
// and looking at the order, indentation and wording of its lines. A test opens a file so that its
// screen is docked, may hide or change controls there, and prints through printOpenFile or
// printComparison. The expected texts are often read from the live controls, so the report is held
// against the screen. The count of printed documents, pdf.printed, tells a fresh print from an
// older one.
struct WirelessFile {
    int type;
    QString version;
};
// The tests also pick from this list by index: entry 1 is the type 10 file used where one screen
// is enough, and entry 0 the type 6 file.
const QList<WirelessFile> kFiles = {{6, "S2.13"}, {10, "S2.05.00"}};

// The lines of a printed text with their blanks at the end removed; the leading ones stay, they
// show the indentation.
QStringList linesOf(const QString& text)
{
    QStringList out;
    // A line made of blanks alone becomes an empty string; other lines pass through whole, so
    // callers trim them before comparing.
    for (const QString& line : text.split(QLatin1Char('\n')))
        out.append(line.trimmed().isEmpty() ? QString() : line);
    return out;
}

// The first line that starts, after the page margin, with the text.
int lineStarting(const QStringList& lines, const QString& start, int from = 0)
{
    // Both sides are trimmed, so the indentation does not matter for the match. Passing the index
    // of a group header as from finds a label under that group, not an earlier one of the same
    // text.
    for (int i = from; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(start.trimmed()))
            return i;
    }
    return -1;
}

// The indentation of a printed line relative to the page margin, in characters.
int indentOf(const QString& line, int margin)
{
    int n = 0;
    while (n < line.size() && line[n] == QLatin1Char(' '))
        ++n;
    // With margin 0 this gives the raw count of leading blanks, which is how the tests take the
    // margin from a header line. A header at 8 blanks and a row at 12 give the row an indentation
    // of 4.
    return n - margin;
}

// Fixture that opens and prints wireless files, and finds controls of the docked screen that the
// report should print.
class WLessReportTest : public ReportsTest {
protected:
    void open(const WirelessFile& f, const QString& name = "Farm House")
    {
        OpenFile(AddFile(name, f.type, Pattern(4096), f.version));
    }

    QString printOpenFile()
    {
        // The count is taken first because PrintedText alone could not tell whether this command
        // printed something or an earlier one did.
        const int before = pdf.printed;
        EXPECT_TRUE(Trigger("FilePrint"));
        EXPECT_EQ(pdf.printed, before + 1);
        // The report form must be gone after printing, or the next print could meet a form filled
        // from an earlier screen.
        EXPECT_EQ(DynFormInstance(QStringLiteral("repWLess")), nullptr) << "freed after printing";
        return PrintedText();
    }

    QTabWidget* panes() const { return main_->DockedPanes(); }

    // The page of the docked screen that holds w.
    int pageOf(QWidget* w) const
    {
        // Climbs from the control through its parents until one of them is a page of the tab
        // widget. The result is -1 for a control outside the pages and for a null pointer.
        for (QWidget* p = w; p; p = p->parentWidget()) {
            const int i = panes()->indexOf(p);
            if (i >= 0)
                return i;
        }
        return -1;
    }

    // The first parameter editor of the docked screen that matches, on a page whose tab shows.
    template <typename T>
    T* first(const std::function<bool(T*)>& match) const
    {
        for (T* w : panes()->findChildren<T*>()) {
            const int page = pageOf(w);
            // Visibility is asked relative to the page, because a control on a page that is not in
            // front is not visible on the screen and still counts. The tab itself must be shown,
            // and a control inside a hidden parent is passed over.
            if (page >= 0 && panes()->isTabVisible(page) && w->isVisibleTo(panes()->widget(page)) && match(w))
                return w;
        }
        return nullptr;
    }

    // Prints the comparison with the named file; the printed text, empty when nothing printed.
    QString printComparison(const QString& other, bool allData = false)
    {
        const int before = pdf.printed;
        Compare([&](TfrmCompare& d) {
            ChooseFile(d, other);
            // Item 0 lists the differences and item 1 all data, as the "List Contains" line of the
            // printed text confirms.
            d.View->SetItemIndex(allData ? 1 : 0);
            ShootWindow(d, QStringLiteral("CompareDialog"));
            d.PrintClick(d.Print);
        });
        // When nothing was printed the text is left empty; reading the PDF then could return the
        // result of an earlier print.
        return pdf.printed > before ? PrintedText() : QString();
    }

    // An editor of a single image value shown on a group box of the docked screen, one that
    // shows a choice of a list.
    TParEdit* groupedEdit(bool) const
    {
        // The conditions narrow the choice to an edit directly on a group box that belongs to the
        // image, not to a grid or to the names block. It must have a label and a text, as the
        // caller looks for the label in the print.
        return first<TParEdit>([](TParEdit* e) {
            const TParameter* p = e->Parameter();
            return p && e->LookupMode() &&
                   p->DataInfo() == Data1->ParData && !e->Grid() && qobject_cast<QGroupBox*>(e->parentWidget()) &&
                   p->ItemCount() <= 1 && !p->ParamName().isEmpty() && !e->text().isEmpty();
        });
    }
};

TEST_F(WLessReportTest, TheReportPrintsTheScreenUnderItsGroupsWithTheToneColumns)
{
    StartProgram();
    for (const WirelessFile& f : kFiles) {
        SCOPED_TRACE(f.type);
        open(f, QStringLiteral("Farm %1").arg(f.type));
        const QStringList lines = linesOf(printOpenFile());
        const int title = lineStarting(lines, "Parameter List");
        // The internal name of the report must not leak into the printed text.
        EXPECT_EQ(lines.join('\n').count("WLess"), 0) << "the model's name stands in the caption";
        ASSERT_GE(lineStarting(lines, "Customer: Farm"), 0);
        ASSERT_GE(lineStarting(lines, "Version: " + f.version), 0);
        (void)title;
        // The tone group: its header, then each labelled edit with the external column's
        // caption and the unlabelled one beside it with the internal one, indented.
        const int tones = lineStarting(lines, "Arming Tones");
        ASSERT_GE(tones, 0);
        // The header stands at the page margin, so its leading blanks are the reference for the
        // indented lines under it.
        const int margin = indentOf(lines[tones], 0);
        const QString ext = lines[tones + 1];
        const QString in = lines[tones + 2];
        EXPECT_GT(indentOf(ext, margin), 0) << qPrintable(ext);
        // Asks for one blank between label and caption and for a blank or the line end after it,
        // so a longer word that begins with External does not match.
        EXPECT_TRUE(ext.contains(QRegularExpression("\\S External(\\s|$)"))) << qPrintable(ext);
        EXPECT_TRUE(in.contains(QRegularExpression("\\S Internal(\\s|$)"))) << qPrintable(in);
        // Cuts both lines at their caption and compares what stands before it: "Entry External"
        // and "Entry Internal" both leave "Entry".
        EXPECT_EQ(ext.trimmed().section(" External", 0, 0), in.trimmed().section(" Internal", 0, 0))
            << "the internal edit takes the label of the edit before it";
        EXPECT_EQ(lines.join('\n').count("Arming Tones"), 1) << "one header for the group";
    }
}

TEST_F(WLessReportTest, HiddenPagesGroupsAndControlsAreNotPrinted)
{
    StartProgram();
    open(kFiles[1]);
    auto* tones = panes()->findChild<QGroupBox*>(QStringLiteral("TonesGrb"));
    ASSERT_NE(tones, nullptr);
    // Proves that the group prints while it is shown; without this the checks for its absence
    // could pass for the wrong reason.
    ASSERT_TRUE(printOpenFile().contains("Arming Tones"));

    tones->hide();
    EXPECT_FALSE(printOpenFile().contains("Arming Tones")) << "a hidden group";
    // The group is shown again before the tab is hidden, so that the next print tests the tab
    // alone.
    tones->show();

    const int page = pageOf(tones);
    panes()->setTabVisible(page, false);
    const QString text = printOpenFile();
    EXPECT_FALSE(text.contains("Arming Tones")) << "a page whose tab is hidden";
    EXPECT_FALSE(text.contains("Entry External")) << "nothing of that page";
    panes()->setTabVisible(page, true);

    // Picked after the tab is back, since first() passes over pages whose tab is hidden.
    TParEdit* edit = groupedEdit(false);
    ASSERT_NE(edit, nullptr);
    const QString label = edit->Parameter()->ParamName();
    // The same label can occur several times in the report, so the test counts it and expects one
    // fewer once the edit is hidden.
    const qsizetype shown = printOpenFile().count(label);
    ASSERT_GT(shown, 0);
    edit->hide();
    EXPECT_EQ(printOpenFile().count(label), shown - 1) << "a hidden control";
}

TEST_F(WLessReportTest, ControlsInsideAHiddenPanelAreNotPrinted)
{
    StartProgram();
    // This firmware has no Panic and Battery event groups: the screen hides the panel around
    // them, not the groups themselves.
    OpenFile(AddFile("Farm House", 10, Pattern(4096), "S1.05.12"));
    AddFile("Other", 10, Pattern(4096, 1), "S1.05.12");
    auto* panel = panes()->findChild<QWidget*>(QStringLiteral("EvGrpsPan2"));
    auto* panic = panes()->findChild<QGroupBox*>(QStringLiteral("PanicGroupBox"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panic, nullptr);
    // In Qt isHidden tells of the widget's own flag, so the group box reports false although its
    // panel is hidden. A report that asked the group alone would print it.
    ASSERT_TRUE(panel->isHidden());
    ASSERT_FALSE(panic->isHidden());
    const auto headers = [](const QString& text) {
        QStringList found;
        for (const QString& line : linesOf(text)) {
            // Takes whole lines that equal the caption, so the words inside other labels or values
            // are not counted as headers.
            if (line.trimmed() == "Panic" || line.trimmed() == "Battery")
                found.append(line.trimmed());
        }
        return found;
    };
    const QString printed = printOpenFile();
    // Shows that the report has content, so the empty list of headers is not due to an empty
    // print.
    ASSERT_TRUE(printed.contains("Arming Tones"));
    EXPECT_EQ(headers(printed), QStringList());
    const QString compared = printComparison("Other", true);
    ASSERT_TRUE(compared.contains("Arming Tones"));
    EXPECT_EQ(headers(compared), QStringList()) << "nor in the comparison of every value";
}

TEST_F(WLessReportTest, GridsPrintATitleLinePerRowAndACellPerColumn)
{
    StartProgram();
    open(kFiles[1]);
    // Cells are addressed column first, then row. The grid must have header texts and a value in
    // column 2 of row 1, since the test reads two cells of that row, and must not sit directly on
    // a group box.
    TParamGrid* grid = first<TParamGrid>([](TParamGrid* g) {
        return g->RowCount() > 2 && g->ColCount() > 2 && !g->GetEditText(0, 1).isEmpty() &&
               !g->GetEditText(1, 0).isEmpty() && !g->GetEditText(2, 1).trimmed().isEmpty() &&
               !qobject_cast<QGroupBox*>(g->parentWidget());
    });
    ASSERT_NE(grid, nullptr);
    const QStringList lines = linesOf(printOpenFile());
    // The title line joins the header of column 0 with the text of that column in the row, here
    // row 1.
    const QString rowTitle = grid->GetEditText(0, 0) + " " + grid->GetEditText(0, 1);
    const int at = lineStarting(lines, rowTitle);
    ASSERT_GE(at, 0) << qPrintable(rowTitle);
    const int margin = indentOf(lines[at], 0);
    for (int col = 1; col <= 2; ++col) {
        const QString cell = lines[at + col];
        EXPECT_GT(indentOf(cell, margin), 0) << qPrintable(cell);
        // A cell line begins with the column's header and ends with the value; what fills the
        // space between them is left open.
        EXPECT_TRUE(cell.trimmed().startsWith(grid->GetEditText(col, 0).trimmed())) << qPrintable(cell);
        EXPECT_TRUE(cell.trimmed().endsWith(grid->GetEditText(col, 1).trimmed())) << qPrintable(cell);
    }
    const QString nextRow = grid->GetEditText(0, 0) + " " + grid->GetEditText(0, 2);
    // A row takes one title line and one line for each further column, so it covers ColCount
    // lines. With 4 columns the title is at line at, its cells at +1 to +3, and the next title at
    // +4.
    EXPECT_EQ(lineStarting(lines, nextRow, at), at + grid->ColCount()) << "the next row follows its last cell";
}

TEST_F(WLessReportTest, AGridWithOnlyItsHeaderRowIsPassedOver)
{
    StartProgram();
    open(kFiles[1]);
    AddFile("Other", 10, Pattern(4096, 1), kFiles[1].version);
    TParamGrid* grid = first<TParamGrid>([](TParamGrid* g) { return g->RowCount() > 1 && !g->GetEditText(0, 1).isEmpty(); });
    ASSERT_NE(grid, nullptr);
    // The title has to be read before the rows are removed, as its text comes from the first row
    // under the header.
    const QString rowTitle = grid->GetEditText(0, 0) + " " + grid->GetEditText(0, 1);
    // setRowCount leaves the header out and RowCount includes it, so 0 set here is read back as 1.
    grid->setRowCount(0);
    ASSERT_EQ(grid->RowCount(), 1);
    const QString text = printOpenFile();
    EXPECT_FALSE(text.contains(rowTitle));
    EXPECT_TRUE(text.contains("Arming Tones")) << "the controls after it still print";
    const QString compared = printComparison("Other", true);
    // The comparison walks the grid by a path of its own, so an empty grid is tried there as well;
    // a later group in the text shows that the walk went on.
    EXPECT_TRUE(compared.contains("Arming Tones")) << "the comparison of every value ends too";
    EXPECT_FALSE(compared.contains(rowTitle));
}

TEST_F(WLessReportTest, ThePreviewShowsTheReport)
{
    StartProgram();
    open(kFiles[1]);
    int pages = 0;
    QTimer poll;
    // The preview holds up the Trigger call below until it closes, so the checks run from a timer
    // that fires while the preview is open.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmPreview* preview = PreviewForm();
        // Comes back on the next tick until the preview is visible and its Print button is
        // enabled.
        if (!preview || !preview->isVisible() || !preview->Print->isEnabled())
            return;
        // Stopped before anything else, so that the body does not run a second time while the
        // window is resized and captured.
        poll.stop();
        preview->resize(900, 1000);
        ShootWindow(*preview, QStringLiteral("WirelessReportPreview"));
        // The page count is taken before closing, because the report form no longer exists once
        // the command returns.
        if (auto* rep = DynFormAs<TReportForm>(QStringLiteral("repWLess")))
            pages = rep->Report->PageCount();
        preview->close();
    });
    poll.start(20);
    ASSERT_TRUE(Trigger("FilePrev"));
    EXPECT_GT(pages, 1);
    EXPECT_EQ(DynFormInstance(QStringLiteral("repWLess")), nullptr);
}

TEST_F(WLessReportTest, TheCompareReportListsTheValuesThatDifferUnderTheirGroup)
{
    StartProgram();
    // A value of each screen under its group, with the texts of both images.
    struct Case {
        WirelessFile file;
        QString group;
        QString label;
        QString b;
        QString a;
    };
    // The last two texts are in the order of the printed columns: the other file (B) first, then
    // the open file (A).
    const QList<Case> cases = {
        {kFiles[0], "Home Automation", "House Code", "M", "L"},
        {kFiles[1], "Bus Devices", "HA", "Enabled", "Disabled"},
    };
    for (const Case& c : cases) {
        const WirelessFile& f = c.file;
        SCOPED_TRACE(f.type);
        // The two images use neighbouring pattern arguments, f.type and f.type + 1, to make their
        // values differ.
        const QByteArray a = Pattern(4096, f.type);
        const QString nameA = QStringLiteral("Shop A%1").arg(f.type);
        const QString nameB = QStringLiteral("Shop B%1").arg(f.type);
        OpenFile(AddFile(nameA, f.type, a, f.version));
        AddFile(nameB, f.type, Pattern(4096, f.type + 1), f.version);
        // Temp may be null, in which case its content is not checked afterwards.
        const QByteArray temp = Data1->Temp ? Data1->Temp->Buffer() : QByteArray();

        const QStringList lines = linesOf(printComparison(nameB));
        ASSERT_FALSE(lines.isEmpty());
        const QString text = lines.join('\n');
        EXPECT_TRUE(text.contains("Compare To (B): " + nameB)) << qPrintable(text);
        EXPECT_TRUE(text.contains("Current File (A): " + nameA));
        EXPECT_TRUE(text.contains("List Contains: Only Differences"));
        const int header = lineStarting(lines, c.group);
        ASSERT_GE(header, 0) << qPrintable(text);
        const int row = lineStarting(lines, c.label, header);
        // The differing value must come directly under its group header, with no equal value
        // listed between them.
        ASSERT_EQ(row, header + 1) << qPrintable(text);
        // Columns are separated by two or more blanks, so a label with a single blank such as
        // "House Code" stays one cell.
        EXPECT_EQ(lines[row].trimmed().split(QRegularExpression("\\s{2,}")), QStringList({c.label, c.b, c.a}));
        EXPECT_GT(indentOf(lines[row], indentOf(lines[header], 0)), 0);
        // The comparison may work with the loaded data while it prints, so both the image and Temp
        // must hold their former bytes afterwards.
        EXPECT_EQ(Data1->ParData->Buffer(), a) << "the open image is back";
        if (Data1->Temp) {
            EXPECT_EQ(Data1->Temp->Buffer(), temp);
        }

        const QString all = printComparison(nameB, true);
        EXPECT_TRUE(all.contains("List Contains: All Data"));
        EXPECT_GT(all.count('\n'), text.count('\n')) << "every value";
    }
}

TEST_F(WLessReportTest, FilesWithoutANamesBlockNameTheirLanguageAlike)
{
    StartProgram();
    OpenFile(AddFile("Shop A", 10, Pattern(4096, 10), kFiles[1].version));
    AddFile("Shop B", 10, Pattern(4096, 11), kFiles[1].version);
    // The language rows: the label, then the (B) and the (A) name (a group of that caption has
    // its header row alone).
    const auto languageRows = [](const QString& text) {
        QList<QStringList> rows;
        for (const QString& line : linesOf(text)) {
            const QStringList cells = line.trimmed().split(QRegularExpression("\\s{2,}"));
            // A lone "Language" is a group header and splits into a single cell, so asking for
            // more than one keeps the value rows.
            if (cells.size() > 1 && cells.first() == "Language")
                rows.append(cells);
        }
        return rows;
    };
    const QString differences = printComparison("Shop B");
    ASSERT_FALSE(differences.isEmpty());
    // Equal names are no difference, so the short list must have no language row although the
    // images differ.
    EXPECT_EQ(languageRows(differences), QList<QStringList>());
    const QList<QStringList> all = languageRows(printComparison("Shop B", true));
    ASSERT_FALSE(all.isEmpty());
    for (const QStringList& row : all) {
        // The size is asserted before cells 1 and 2 are compared; they hold the (B) and the (A)
        // name.
        ASSERT_EQ(row.size(), 3) << qPrintable(row.join('|'));
        EXPECT_EQ(row[1], row[2]) << qPrintable(row.join('|'));
    }
}

TEST_F(WLessReportTest, EqualFilesPrintNothing)
{
    StartProgram();
    OpenFile(AddFile("Shop A", 10, Pattern(4096), "S2.05.00"));
    AddFile("Twin", 10, Pattern(4096), "S2.05.00");
    // Queued before printing, since the message appears while the comparison runs.
    prompter.AnswerMessage(mrOk);
    // printComparison returns an empty text because the count of printed documents did not rise.
    EXPECT_TRUE(printComparison("Twin").isEmpty());
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"There is nothing to print."}));
}

}  // namespace
}  // namespace pravel::test
