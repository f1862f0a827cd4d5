// The main window's Print, Print Preview and Compare commands.

#include "reports/Preview.h"
#include "reports/ReportComponents.h"
#include "tests/reports/CommandsFixture.h"

#include <QPushButton>
#include <QTimer>

namespace pravel::test {
namespace {

// Runs the main window's commands through their menu items over files stored in the test database,
// and checks which items are enabled, what gets printed and that the report form is gone
// afterwards. Each test starts the program first, because adding a file and looking up an item
// both need the objects that start creates. A file is then added and opened before the command is
// triggered.
class CommandsTest : public ReportsTest {};

TEST_F(CommandsTest, PrintPreviewAndCompareForTypesWithAReport)
{
    StartProgram();
    struct Case {
        int type;
        int size;
        QString version;
        bool print;
        bool compare;
    };
    const QList<Case> cases = {
        {14, 742, "FH020400", true, true},
        {1, 118, "S150", true, true},
        {10, 4096, "S2.05.00", true, true},
    };
    for (const Case& c : cases) {
        OpenFile(AddFile(QStringLiteral("Type %1").arg(c.type), c.type, Pattern(c.size), c.version));
        EXPECT_EQ(ItemEnabled("FilePrint"), c.print) << c.type;
        EXPECT_EQ(ItemEnabled("FilePrev"), c.print) << c.type;
        EXPECT_EQ(ItemEnabled("Compare"), c.compare) << c.type;
    }
}

TEST_F(CommandsTest, PreviewEndsWithTheReportFreedAndIgnoresAPrintMeanwhile)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    bool sawReport = false;
    bool closed = false;
    QTimer poll;
    // The test counts on Trigger not returning until the preview has closed, so what happens
    // meanwhile is checked from this timer. The closed flag turns later ticks into no-ops.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmPreview* preview = PreviewForm();
        if (closed || !preview || !preview->isVisible() || !preview->Print->isEnabled())
            return;
        sawReport = DynFormInstance(QStringLiteral("repHexVal")) != nullptr;
        // The command is under way: a second one does nothing.
        main_->Item(QStringLiteral("FilePrint"))->trigger();
        closed = true;
        preview->close();
    });
    poll.start(20);
    // If the poll never meets its conditions, this closes the preview after 30 seconds, so the
    // test fails on closed instead of hanging.
    QTimer::singleShot(30000, [&] {
        if (PreviewForm())
            PreviewForm()->stdCloseBtn->click();
    });
    ASSERT_TRUE(Trigger("FilePrev"));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(sawReport);
    EXPECT_EQ(pdf.printed, 0);
    EXPECT_EQ(DynFormInstance(QStringLiteral("repHexVal")), nullptr);
}

TEST_F(CommandsTest, AFailureIsShownAndTheReportStillFreed)
{
    StartProgram();
    OpenFile(AddFile("Corner Shop", 14, Pattern(742), "FH020400"));
    // With its table dropped the report cannot be filled. The answer to the resulting message is
    // queued before the trigger.
    Data1->RepHV->Close();
    Data1->LocalData.Exec("DROP TABLE RepHV");
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("FilePrint"));
    EXPECT_EQ(prompter.Messages().size(), 1);
    EXPECT_EQ(pdf.printed, 0);
    EXPECT_EQ(DynFormInstance(QStringLiteral("repHexVal")), nullptr);
}

}  // namespace
}  // namespace pravel::test
