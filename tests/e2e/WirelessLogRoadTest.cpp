// The installer's event-log road on a newest wireless panel: connect to a type-10 panel, read
// its log, view it with the names of the file's screen and the panel's firmware in the caption,
// save the rows as a text file and print them.

#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "monitor/LogRecords.h"
#include "monitor/LogViews.h"
#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "tests/common/PdfPrinting.h"
#include "tests/e2e/SessionFixture.h"
#include "tools/panelsim/LivePanel.h"
#include "tools/panelsim/WirelessLog.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>

namespace pravel::test {
namespace {

class WirelessLogRoad : public SessionTest {
protected:
    // The menu's upload reads the log, ends it with the panel's firmware record and opens the
    // view. While the link still reads the panel's signatures after the connection the command
    // does nothing, and the installer clicks again. The view, or none after the time-out.
    TlgvWLess_6* UploadLogAndView()
    {
        TlgvWLess_6* view = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                view = DynFormAs<TlgvWLess_6>(QStringLiteral("lgvWLess_6"));
                if (!view && !NotifyNotCancelled())
                    Trigger("UplLog");
                return view && view->RowsShown() > 0;
            },
            60000);
        return shown ? view : nullptr;
    }

    PdfPrinting printing;
};

TEST_F(WirelessLogRoad, UploadViewSaveAsTextAndPrint)
{
    const int events = 40;
    const QByteArray log =
        sim::GeneratedWirelessLog(sim::WirelessLogLayout::Basic, events, QDateTime(QDate(2026, 2, 20), QTime(7, 0)), 53);
    StartPanel(Line::Modem, NewestWirelessImage(), 10, 2);
    ASSERT_EQ(panel->SetLog(log, 8), events);
    StartProgram();
    OpenFile(NewestWirelessImage(), QStringLiteral("S2.13.05"), QStringLiteral("5551234"), 10);
    ASSERT_EQ(Data1->CPType, 10);
    ASSERT_TRUE(ConnectAndIdentify());

    TlgvWLess_6* view = UploadLogAndView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Data1->Log->Buffer().left(events * 8), log);
    EXPECT_EQ(Data1->Log->Length(), events + 1) << "the events and the firmware record";
    EXPECT_EQ(view->RowsShown(), events);
    // The caption names the firmware of the panel and of the devices the upload read.
    EXPECT_TRUE(view->windowTitle().contains(QStringLiteral("Log Uploaded:")));
    EXPECT_TRUE(view->windowTitle().contains(QStringLiteral(" CP:213.05"))) << view->windowTitle().toStdString();

    // Row 1 is the newest event, the last row the oldest: 20 February at 07:00, zone 4 alarm,
    // with the name the file gives zone 4.
    auto* zones = main_->findChild<TParamGrid*>(QStringLiteral("Zones"));
    ASSERT_NE(zones, nullptr);
    const QString oldest = LogDateText(20, 2, 7, 0).trimmed();
    EXPECT_EQ(view->Log->GetEditText(1, events).trimmed(), oldest + QStringLiteral(":0"));
    EXPECT_EQ(view->Log->GetEditText(2, events), QStringLiteral("ALARM"));
    const QString zone4 = zones->GetEditText(1, 4);
    EXPECT_EQ(view->Log->GetEditText(3, events),
              zone4.trimmed().isEmpty() ? QStringLiteral("Zone 4") : QStringLiteral("Zone 4 - ") + zone4);
    EXPECT_EQ(view->Log->GetEditText(4, events), QStringLiteral("Not Reported"));
    EXPECT_TRUE(view->Log->GetEditText(3, events - 3).startsWith(QLatin1String("User 2")));

    // Save As writes what the grid shows.
    const QString path = folder.File("corner-shop-log.csv");
    prompter.AnswerFile(path);
    QTest::mouseClick(view->Save, Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), events + 2);
    EXPECT_TRUE(lines[events].startsWith(QByteArray::number(events))) << lines[events].toStdString();
    EXPECT_TRUE(lines[events].contains("ALARM")) << lines[events].toStdString();

    QTest::mouseClick(view->Print, Qt::LeftButton);
    const QString printed = PdfText(printing.dialog.last);
    EXPECT_TRUE(printed.contains(QStringLiteral("Log List"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("FULL ARM")));
    EXPECT_TRUE(printed.contains(QStringLiteral("PSTN Module")));
    EXPECT_TRUE(printed.contains(oldest));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A full log of 256 events on the framed link over TCP: the upload reads every record, the
// last one too, and the view shows them all. When the panel then stops answering in the middle
// of the next log read, the read ends at the link's error limit with a message, and the file
// keeps the log it had.
TEST_F(WirelessLogRoad, AFullLogOverTcpComesWholeAndAReadThatGoesUnansweredKeepsIt)
{
    const QByteArray log = sim::GeneratedWirelessLog(sim::WirelessLogLayout::Basic, sim::kWirelessLogCapacity,
                                                     QDateTime(QDate(2026, 1, 5), QTime(6, 0)), 41);
    StartPanel(Line::Tcp, NewestWirelessImage(), 10, 2);
    ASSERT_EQ(panel->SetLog(log, 8), 256);
    StartProgram(4);
    OpenFile(NewestWirelessImage(), kNewestVersion, "5551234", 10);
    ASSERT_TRUE(ConnectAndIdentify());

    TlgvWLess_6* view = UploadLogAndView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Data1->Log->Length(), 257) << "the events and the firmware record";
    EXPECT_EQ(Data1->Log->Buffer().left(log.size()).toHex(' ').toStdString(), log.toHex(' ').toStdString());
    EXPECT_EQ(view->RowsShown(), 256);
    const QByteArray kept = Data1->Log->Buffer();

    // The panel falls silent a few requests into the next log read, and the link's error limit
    // is lowered then, so that the read gives up sooner. Lowered earlier, two slow answers to
    // the status polls before the read on a busy machine would end the connection.
    bool silenced = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!silenced && NotifyNotCancelled() && speNotify()->Message->text().startsWith(QLatin1String("Uploading"))) {
            Link().MaxSubSeqErrs = 2;
            gate->silentFrom = gate->requests.load() + 3;
            silenced = true;
        }
    });
    watch.start(1);
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("UplLog"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.Messages().isEmpty(); }, 30000));
    EXPECT_TRUE(silenced);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Control Panel is not responding."}));
    EXPECT_EQ(Data1->Log->Buffer(), kept);
    EXPECT_EQ(Data1->Log->Length(), 257);
}

}  // namespace
}  // namespace pravel::test
