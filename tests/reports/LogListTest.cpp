// The event-log list report over the grid of a log view.

#include "foundation/PrintHelpers.h"
#include "mainwindow/WirelessScreenApi.h"
#include "reports/LogList.h"
#include "reports/ReportComponents.h"
#include "reports/ReportFonts.h"
#include "tests/reports/CommandsFixture.h"

namespace pravel::test {
namespace {

// Stands in for the log view: the report pulls its cells, caption and layout through this
// interface. The fixture registers the object before a test fills the fields, so a test sets them
// after SetUp and before it prints.
class FakeLogView : public LogListSource {
public:
    QList<QStringList> rows;  // row 0: the headings
    bool wireless = false;
    QString caption = "Event Log - 12/12/2026";
    // Length of the fixed start of the caption: "Event Log" is 9 characters, which leaves " -
    // 12/12/2026", the tail that the page header shows behind "Log List". A test that changes the
    // caption must keep the two in step.
    int baseLength = 9;
    int RowCount() const override { return int(rows.size()); }
    // The heading row sets the width; with no rows there is no rows[0] to ask, hence the 0.
    int ColumnCount() const override { return rows.isEmpty() ? 0 : int(rows[0].size()); }
    // A row shorter than the headings gives an empty text for its lacking columns, since value()
    // checks the index. The row itself is not checked and must be below RowCount().
    QString Cell(int column, int row) const override { return rows[row].value(column); }
    QString Caption() const override { return caption; }
    int BaseCaptionLength() const override { return baseLength; }
    bool Wireless() const override { return wireless; }
};

// A wireless screen that tells the language class the test gives.
class ClassScreen : public QWidget, public WirelessScreenApi {
public:
    explicit ClassScreen(int languageClass) : languageClass_(languageClass) {}
    int GetLanguageClass() const override { return languageClass_; }

private:
    int languageClass_;
};

class LogListTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        SetLogListSource(&view);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetLogListSource(nullptr);
        ReportsTest::TearDown();
    }

    // Prints the report as the log view does and gives its text.
    QString printed()
    {
        ShowDynForm(QStringLiteral("repLogList"), dfCreate);
        auto* rep = DynFormAs<TrepLogList>(QStringLiteral("repLogList"));
        EXPECT_NE(rep, nullptr);
        // A plain return, since the ASSERT macros return void and can't be used in a method that
        // gives a QString.
        if (!rep)
            return QString();
        EXPECT_TRUE(PrintReport(*rep->Report, true, main_));
        // Frees the form so that the next print begins with a new one; the text comes from the
        // printed output, not from the form.
        ShowDynForm(QStringLiteral("repLogList"), dfFree);
        return PrintedText();
    }

    // Column gaps shrink to one space, so tests compare cells and not positions. A cell with a
    // space in it would fall into two words, so the test grids keep to single words.
    static QStringList words(const QString& line) { return line.simplified().split(' ', Qt::SkipEmptyParts); }

    // The printed line that holds the text, split into words.
    static QStringList lineWith(const QString& text, const QString& part)
    {
        for (const QString& line : text.split('\n')) {
            if (line.contains(part))
                return words(line);
        }
        return {};
    }

    FakeLogView view;
};

TEST_F(LogListTest, PrintsTheHeadingsAndRowsOfTheGridUnderTheModelTitle)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    view.rows = {
        {"No", "When", "Event", "Sys", "Who", "Rep"},
        {"1", "12/12/26", "Alarm", "S1", "Zone7", "Yes"},
        {"2", "13/12/26", "Armed", "S2", "User3", "No"},
    };
    const QString text = printed();
    EXPECT_EQ(lineWith(text, "When"), QStringList({"No", "When", "Event", "Sys", "Who", "Rep"}));
    EXPECT_EQ(lineWith(text, "Alarm"), QStringList({"1", "12/12/26", "Alarm", "S1", "Zone7", "Yes"}));
    EXPECT_EQ(lineWith(text, "Armed"), QStringList({"2", "13/12/26", "Armed", "S2", "User3", "No"}));
    EXPECT_TRUE(text.contains("Log List - 12/12/2026")) << "the page header carries the upload date";
    EXPECT_TRUE(text.contains("Corner Shop"));
}

TEST_F(LogListTest, TheWirelessLayoutHasNoSystemColumn)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    view.wireless = true;
    view.rows = {
        {"No", "When", "Event", "Device", "Rep"},
        {"1", "12/12/26", "Alarm", "Keyfob", "Yes"},
    };
    const QString text = printed();
    EXPECT_EQ(lineWith(text, "When"), QStringList({"No", "When", "Event", "Device", "Rep"}));
    EXPECT_EQ(lineWith(text, "Alarm"), QStringList({"1", "12/12/26", "Alarm", "Keyfob", "Yes"}));
    EXPECT_FALSE(text.contains("Sys.")) << "the designed heading of column 4 is gone";
}

TEST_F(LogListTest, AGridWithOnlyItsHeadingsPrintsTitleAndHeadings)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    view.rows = {{"No", "When", "Event", "Sys", "Who", "Rep"}};
    const QString text = printed();
    EXPECT_TRUE(text.contains("Log List"));
    EXPECT_EQ(lineWith(text, "When"), QStringList({"No", "When", "Event", "Sys", "Who", "Rep"}));
    EXPECT_TRUE(lineWith(text, "Alarm").isEmpty());
}

TEST_F(LogListTest, TheZoneColumnPrintsInTheFaceOfThePanelsLanguageInTheEnglishProgram)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    view.wireless = true;
    view.rows = {{"No", "When", "Event", "Device", "Rep"}, {"1", "12/12/26", "Alarm", "Keyfob", "Yes"}};
    // Of the faces that the classes ask for, only the Chinese one is installed.
    SetFontScriptCheck([](const QString& family, QFontDatabase::WritingSystem script) {
        return family == "SimSun" && script == QFontDatabase::SimplifiedChinese;
    });
    // Undoes the font check in its destructor, so a failed ASSERT that leaves the test early
    // doesn't carry the fake into later tests.
    struct Restore {
        ~Restore() { SetFontScriptCheck({}); }
    } restore;
    struct Case {
        const char* what;
        int languageClass;  // 0: no wireless screen
        bool english;
        bool simSun;
    };
    const Case cases[] = {
        {"a Chinese panel", 20, true, true},
        {"a Chinese panel in the other language", 20, false, false},
        {"a Hebrew panel keeps the label's face", 4, true, false},
        {"no wireless screen", 0, true, false},
    };
    // RegisterDynForm takes the number of the form while ShowDynForm takes its name; this looks
    // the number up.
    const int screen = DynForms().Values(QStringLiteral("panWLess_10")).toInt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.languageClass != 0) {
            const int languageClass = c.languageClass;
            RegisterDynForm(screen, [languageClass] { return new ClassScreen(languageClass); });
            ShowDynForm(QStringLiteral("panWLess_10"), dfCreate);
        }
        // Switches the program language before the report is created: class 20 gives SimSun with
        // English checked and the designed face without.
        main_->LngEng->setChecked(c.english);
        ShowDynForm(QStringLiteral("repLogList"), dfCreate);
        auto* rep = DynFormAs<TrepLogList>(QStringLiteral("repLogList"));
        ASSERT_NE(rep, nullptr);
        // kZoneColumn counts from 1, the label array from 0.
        TQRLabel* zone = rep->CurDataC[TrepLogList::kZoneColumn - 1];
        const QString designed = zone->font().family();
        // If the designed face were SimSun already, the comparison after printing would prove
        // nothing.
        ASSERT_NE(designed, "SimSun");
        EXPECT_TRUE(PrintReport(*rep->Report, true, main_));
        EXPECT_EQ(zone->font().family(), c.simSun ? QStringLiteral("SimSun") : designed);
        EXPECT_EQ(rep->CurDataC[0]->font().family(), designed) << "the other columns keep theirs";
        EXPECT_TRUE(PrintedText().contains("Keyfob"));
        ShowDynForm(QStringLiteral("repLogList"), dfFree);
        // Both forms go after each round: the next report must start from its designed fonts, and
        // the last case needs no wireless screen to exist.
        ShowDynForm(QStringLiteral("panWLess_10"), dfFree);
    }
}

TEST_F(LogListTest, APanelTypeMissingFromTheTableKeepsTheDesignedTexts)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    // Set after the file is open, so the file loads as type 14 and the unknown type is met when
    // the report prints.
    Data1->CPType = 99;
    view.rows = {{"No", "When", "Event", "Sys", "Who", "Rep"}, {"1", "12/12/26", "Alarm", "S1", "Zone7", "Yes"}};
    const QString text = printed();
    EXPECT_EQ(lineWith(text, "Log List").mid(0, 2), QStringList({"Log", "List"}));
    EXPECT_FALSE(text.contains("Log List -")) << "nor the view's date in the page header";
    EXPECT_FALSE(lineWith(text, "Date/Time").isEmpty()) << "headings as designed";
    EXPECT_FALSE(lineWith(text, "Alarm").isEmpty()) << "the rows still print";
}

}  // namespace
}  // namespace pravel::test
