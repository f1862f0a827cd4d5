// The installer's event-log road: connect to a Tarsel panel, read its log, view it, print it,
// clear it in the panel, and find the log still with the customer file when it is opened again.

#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "monitor/LogViews.h"
#include "params/ParamGrid.h"
#include "tests/common/PdfPrinting.h"
#include "tests/e2e/SessionFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>

namespace pravel::test {
namespace {

// A Tarsel record (types 2, 5, 14): event code, byte 1 as the event uses it, and the date.
QByteArray record(int code, int byte1, int day, int month, int hour, int minute)
{
    QByteArray r(5, '\0');
    r[0] = char(code);
    r[1] = char(byte1);
    r[2] = char((minute & 0x3F) | ((hour >> 3) << 6));
    r[3] = char((day & 0x1F) | ((hour & 0x07) << 5));
    r[4] = char(month & 0x0F);
    return r;
}

class LogRoad : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        print::SetPrintDialogService(&pdf);
        print::SetPrinterDirectory(&printers);
    }
    void TearDown() override
    {
        print::SetPrintDialogService(nullptr);
        print::SetPrinterDirectory(nullptr);
        SessionTest::TearDown();
    }

    TlgvTarsel_2* View() const { return dynamic_cast<TlgvTarsel_2*>(DynFormInstance(QStringLiteral("lgvTarsel_2"))); }

    // Rows the view shows once it has converted the log; -1 when no view comes.
    int ShownRows()
    {
        TlgvTarsel_2* view = nullptr;
        if (!QTest::qWaitFor([&] { return (view = View()) && view->isVisible() && view->RowsShown() > 0; }, 30000))
            return -1;
        return view->Log->RowCount() - 1;
    }

    QTemporaryDir pdfFolder;
    PdfPrintDialog pdf{pdfFolder.path()};
    OnePrinter printers;
};

TEST_F(LogRoad, UploadViewPrintClearReopen)
{
    const QByteArray log = record(1, 2, 12, 2, 14, 30) + record(0x0C, 0x13, 12, 2, 18, 5) + record(0x24, 0x02, 13, 2, 7, 45);
    StartPanel(Line::Tcp, Pattern(4));
    panel->SetLog(log, 5);
    StartProgram();
    const int id = OpenFile(Pattern(4));
    ASSERT_TRUE(Trigger("CommConn"));
    ASSERT_TRUE(WaitIdentified());

    // The menu's upload reads the log and opens the view.
    ASSERT_TRUE(Trigger("UplLog"));
    ASSERT_EQ(ShownRows(), 3);
    TlgvTarsel_2* view = View();
    EXPECT_EQ(Data1->Log->Buffer().left(15), log) << "the records as the panel keeps them, then the marker";
    EXPECT_EQ(view->Log->GetEditText(2, 1), QStringLiteral("Zone in Alarm"));
    EXPECT_EQ(view->Log->GetEditText(4, 1).trimmed(), QStringLiteral("Zone 3"));
    EXPECT_EQ(view->Log->GetEditText(2, 2), QStringLiteral("Away Arm"));
    EXPECT_EQ(view->Log->GetEditText(3, 2), QStringLiteral("2"));
    EXPECT_EQ(view->Log->GetEditText(2, 3), QStringLiteral("[P] Key"));
    EXPECT_TRUE(view->windowTitle().contains(QStringLiteral("Log Uploaded:")));

    QTest::mouseClick(view->Print, Qt::LeftButton);
    const QString printed = PdfText(pdf.last);
    EXPECT_TRUE(printed.contains(QStringLiteral("Zone in Alarm"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Zone 3")));
    EXPECT_TRUE(printed.contains(QStringLiteral("[P] Key")));

    // Clear asks first, closes the view and empties the panel's log.
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("ClearLog"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->Live().Log().isEmpty(); }, 30000));
    EXPECT_EQ(View(), nullptr);
    EXPECT_TRUE(prompter.MessageTexts().last().contains(QStringLiteral("cleared")));

    ASSERT_TRUE(Trigger("CommDisc"));
    ASSERT_TRUE(WaitOffLine());
    ASSERT_TRUE(Trigger("FileSave"));
    EXPECT_NE(Stored(id, "LogDT").toInt(), 0);

    // Opened again, the file still has the log it read.
    files.fileToOpen = id;
    ASSERT_TRUE(Trigger("FileOpen"));
    EXPECT_EQ(Data1->Log->Buffer().left(15), log);
    ASSERT_TRUE(Trigger("ViewLog"));
    EXPECT_EQ(ShownRows(), 3);
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A read that does not finish keeps the log the file had, and opens no view.
TEST_F(LogRoad, AFailedReadKeepsTheStoredLog)
{
    StartPanel(Line::Tcp, Pattern(4));
    panel->SetLog(record(1, 0, 1, 1, 1, 1), 5);
    StartProgram();
    OpenFile(Pattern(4));
    const QByteArray stored = record(2, 0, 2, 2, 2, 2) + QByteArray(5, '\0');
    Data1->Log->SetBuffer(stored);
    Data1->Log->SetModified(false);
    ASSERT_TRUE(Trigger("CommConn"));
    ASSERT_TRUE(WaitIdentified());

    // The panel stops answering from the log read on, and the installer cancels the read.
    panel->LoseRequests(panel->RequestsReceived() + 1, true);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (panel->RequestsLost() > 0 && NotifyNotCancelled())
            CloseNotify();
    });
    cancel.start(50);
    Trigger("UplLog");
    cancel.stop();
    EXPECT_EQ(Data1->Log->Buffer(), stored);
    EXPECT_FALSE(Data1->Log->Modified());
    EXPECT_EQ(View(), nullptr);
}

}  // namespace
}  // namespace pravel::test
