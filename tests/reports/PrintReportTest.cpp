// Printing a report through the print dialog: page range and copies, cancel, failures, and
// the printer checks.

#include "tests/reports/PrintFixture.h"

#include "foundation/PrintHelpers.h"

#include <QFile>
#include <QWidget>

namespace pravel::test {
namespace {

// Runs reports of numbered rows through PrintReport with scripted answers and checks the PDF
// written, the messages shown and whether the generated pages survive. Dialog and message answers
// are queued before the call that uses them, since both are asked for inside it. With the prepare
// flag true, PrintReport generates the pages itself and frees them; with false, it prints pages
// the caller has prepared and leaves them in place. The runs counter of the base fixture tells
// these cases apart. The last test calls PrintPages directly, without dialog or message.
class PrintReportTest : public RowReportTest {
protected:
    void SetUp() override
    {
        printers.names = {QStringLiteral("office")};
        // The note about a missing printer is remembered from one print to the next, so it is
        // reset here to keep tests independent of their order.
        ResetNoPrinterNote();
    }
    ScriptedPrompter prompter;
    // Both fakes install themselves on construction and uninstall on destruction, so the global
    // services never point at a finished test's objects.
    ScriptedPrintDialog dialog;
    FakePrinters printers;
};

const QString kFailed = QStringLiteral("Printing failed. Check if the printer is attached or accessible through network.");

TEST_F(PrintReportTest, ChosenRangeAndCopiesReachTheOutput)
{
    rows = 600;
    auto form = Build(FormText(2));
    QWidget owner;
    // The owner is disabled while the pages are made.
    bool ownerEnabledWhileMaking = true;
    // Called for each row from the NeedData handler; the flag drops at the first row that finds
    // the owner disabled and stays false.
    onRow = [&](int) { ownerEnabledWhileMaking = ownerEnabledWhileMaking && owner.isEnabled(); };
    const QString pdf = folder.File(QStringLiteral("range.pdf"));
    dialog.Answer(PdfChoice(pdf, 2, 3, 2));

    EXPECT_TRUE(PrintReport(*form->Report, true, &owner));
    EXPECT_FALSE(ownerEnabledWhileMaking);
    EXPECT_TRUE(owner.isEnabled());
    ASSERT_EQ(dialog.asked_.size(), 1);
    // At least four pages make 2 to 3 a real selection, with pages left out on both sides.
    EXPECT_GE(dialog.asked_.at(0), 4);
    EXPECT_FALSE(dialog.pdfOnlyAsked_.at(0));
    // Pages 2 and 3, each twice (copies are not collated); the prepared pages are freed.
    const QStringList pages = PdfPages(pdf);
    EXPECT_EQ(PdfPageCount(pdf), 4);
    ASSERT_EQ(pages.size(), 4);
    const int expected[] = {2, 2, 3, 3};
    // The number printed is the page's place in the report, so the first sheet of the file reads
    // 2, not 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pages.at(i).contains(QStringLiteral("Page number %1").arg(expected[i]))) << i;
    EXPECT_EQ(form->Report->Pages(), nullptr);
    EXPECT_TRUE(prompter.Messages().isEmpty());
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Pravel Test")));
}

TEST_F(PrintReportTest, CancelPrintsNothingAndSucceeds)
{
    rows = 10;
    auto form = Build(FormText(1));
    dialog.Answer(std::nullopt);
    // Cancelling counts as success; false is kept for a print that failed.
    EXPECT_TRUE(PrintReport(*form->Report, true, nullptr));
    EXPECT_EQ(dialog.asked_.size(), 1);
    EXPECT_EQ(form->Report->Pages(), nullptr);
    EXPECT_TRUE(QDir(folder.Path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

TEST_F(PrintReportTest, UnwritableFileFailsWithTheMessageAndKeepsThePages)
{
    rows = 40;
    auto form = Build(FormText(1));
    ASSERT_TRUE(form->Report->Prepare());
    // A file stands where the folder of the output should be.
    const QString blocker = folder.Write(QStringLiteral("blocker"), "x");
    // A path below a regular file cannot be opened whatever the user's rights, so the failure does
    // not depend on permissions.
    dialog.Answer(PdfChoice(blocker + QStringLiteral("/out.pdf")));
    prompter.AnswerMessage(mrOk);

    EXPECT_FALSE(PrintReport(*form->Report, false, nullptr));
    EXPECT_EQ(prompter.MessageTexts(), QStringList{kFailed});
    // Without the prepare flag the pages stay with the caller and print again.
    ASSERT_NE(form->Report->Pages(), nullptr);
    const QString pdf = folder.File(QStringLiteral("again.pdf"));
    dialog.Answer(PdfChoice(pdf));
    EXPECT_TRUE(PrintReport(*form->Report, false, nullptr));
    EXPECT_EQ(PdfPageCount(pdf), form->Report->PageCount());
    // Still the one run from Prepare: neither the failed print nor the repeat generated the pages
    // again.
    EXPECT_EQ(runs, 1);
}

TEST_F(PrintReportTest, WithoutAnyPrinterThePdfIsOfferedAfterOneNote)
{
    printers.names.clear();
    rows = 5;
    auto form = Build(FormText(1));
    EXPECT_TRUE(CheckPrinter());
    // One answer serves two prints, because the second shows no note.
    prompter.AnswerMessage(mrOk);
    dialog.Answer(PdfChoice(folder.File(QStringLiteral("a.pdf"))));
    dialog.Answer(PdfChoice(folder.File(QStringLiteral("b.pdf"))));

    EXPECT_TRUE(PrintReport(*form->Report, true, nullptr));
    EXPECT_TRUE(PrintReport(*form->Report, true, nullptr));
    ASSERT_EQ(prompter.Messages().size(), 1);
    EXPECT_TRUE(prompter.MessageTexts().at(0).startsWith(QStringLiteral("Unable to print. There is no printer driver installed.")));
    EXPECT_EQ(dialog.pdfOnlyAsked_, (QList<bool>{true, true}));
    EXPECT_EQ(PdfPageCount(folder.File(QStringLiteral("b.pdf"))), 1);
    // Each call had the prepare flag set, so each generated its own pages.
    EXPECT_EQ(runs, 2);
}

TEST_F(PrintReportTest, UnreachablePrinterIsReported)
{
    const QString notAvailable = QStringLiteral("The printer is not available (network problem ?). Please, check it and try again.");
    EXPECT_TRUE(CheckPrinter());
    printers.reachable = false;
    prompter.AnswerMessage(mrOk);
    EXPECT_FALSE(CheckPrinter());
    EXPECT_EQ(prompter.MessageTexts(), QStringList{notAvailable});

    // A printer that goes away between the dialog and the print: nothing printed, no failure.
    rows = 5;
    auto form = Build(FormText(1));
    print::PrintChoice toPrinter;
    toPrinter.printerName = QStringLiteral("office");
    dialog.Answer(toPrinter);
    prompter.AnswerMessage(mrOk);
    // The printer is still unreachable from the check above, yet the result is true: the user has
    // had the message.
    EXPECT_TRUE(PrintReport(*form->Report, true, nullptr));
    EXPECT_EQ(prompter.MessageTexts().size(), 2);
    EXPECT_EQ(prompter.MessageTexts().at(1), notAvailable);
}

TEST_F(PrintReportTest, AMissingPrinterRefusesTheJob)
{
    rows = 5;
    auto form = Build(FormText(1));
    ASSERT_TRUE(form->Report->Prepare());
    print::PrintChoice toPrinter;
    toPrinter.printerName = QStringLiteral("no-such-printer-here");
    QString error;
    // The name is absent from the fake directory, which lists office; the refusal comes back as
    // false with a text in error.
    EXPECT_FALSE(print::PrintPages(*form->Report->Pages(), toPrinter, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace pravel::test
