// The wireless log view on the whole program: a type-10 file's stored log shows with the names
// of the docked screen, the report channels and the temperature in their cells, the firmware in
// the caption and the device signatures below; Save As writes the grid as a text file; a log
// that lost its firmware record or holds nothing else says so.

#include "foundation/ColGrid.h"
#include "foundation/Utils.h"
#include "monitor/LogViews.h"
#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "tests/common/Shots.h"
#include "tests/monitor/LogViewFixture.h"
#include "tools/panelsim/WirelessLog.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace pravel::test {
namespace {

const QDateTime kWhen(QDate(2026, 2, 12), QTime(14, 30, 16));

// The firmware record as the upload writes it: firmware 0x0301, then 0xFF at the end.
const QByteArray kTrailer = QByteArray::fromHex("01032000000000ff");

class WLessLogView : public LogViewTest {
protected:
    // A type-10 file of the 3.x line (channel layout) with a stored log and device signatures.
    void OpenType10(const QByteArray& log, const QString& version = QStringLiteral("S3.01.02"))
    {
        OpenWithLog(10, version, log);
        // The serial number and the control panel's signature, as an upload leaves them.
        QByteArray names = Data1->Names->Buffer();
        ASSERT_GE(names.size(), 512);
        names.replace(22, 10, "1234567890");
        names.replace(32, 15, QByteArray::fromHex("4350021305414243ffffff0710123a"));
        for (int slot = 1; slot < 24; ++slot)
            names.replace(32 + 15 * slot, 15, QByteArray(15, char(0xFF)));
        Data1->Names->SetBuffer(names);
    }

    TlgvWLess_6* Shown() { return LogViewTest::Shown<TlgvWLess_6>("lgvWLess_6"); }

    static QByteArray Channel(int channels, int code, int n, int d)
    {
        return sim::WirelessChannelRecord(channels, false, code, n, d, kWhen);
    }
};

TEST_F(WLessLogView, RowsNameTheScreensSourcesAndSaveAsText)
{
    OpenType10(Channel(0x001, 3, 3, 0) + Channel(0x02C, 103, 2, 35) + Channel(0, 16, 1, 0) + kTrailer);
    auto* zones = main_->findChild<TParamGrid*>(QStringLiteral("Zones"));
    auto* users = main_->findChild<TParamGrid*>(QStringLiteral("Users"));
    ASSERT_NE(zones, nullptr);
    ASSERT_NE(users, nullptr);

    ASSERT_TRUE(Trigger("ViewLog"));
    TlgvWLess_6* view = Shown();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Log->RowCount(), 4) << "three events and the title row; the firmware record is no row";
    EXPECT_EQ(view->windowTitle(), QStringLiteral("View Log - Log Uploaded: 16/12/2026 14:03 CP:213.05"));

    EXPECT_EQ(view->Log->GetEditText(1, 1).trimmed(), QStringLiteral("12/02 14:30:0"));
    EXPECT_EQ(view->Log->GetEditText(2, 1), QStringLiteral("ALARM"));
    const QString zone3 = zones->GetEditText(1, 3);
    ASSERT_FALSE(zone3.trimmed().isEmpty());
    EXPECT_EQ(view->Log->GetEditText(3, 1), QStringLiteral("Zone 3 - ") + zone3);
    EXPECT_EQ(view->Log->GetEditText(4, 1), QStringLiteral("Rep RNNNNN"));
    // The temperature goes to the event cell.
    EXPECT_EQ(view->Log->GetEditText(2, 2), QStringLiteral("HEAT ALARM: 35 C"));
    EXPECT_TRUE(view->Log->GetEditText(3, 2).startsWith(QLatin1String("Zone 2")));
    EXPECT_EQ(view->Log->GetEditText(4, 2), QStringLiteral("Can NFCNNN"));
    EXPECT_TRUE(view->Log->GetEditText(3, 3).startsWith(QLatin1String("User 1")));
    EXPECT_EQ(view->Log->GetEditText(4, 3), QStringLiteral("Not Reported"));

    // The signatures open below the rows.
    ASSERT_TRUE(view->DevSignShowBut->isVisible());
    EXPECT_EQ(view->DevSignShowBut->text(), QStringLiteral(">>"));
    EXPECT_FALSE(view->HWDevSignatures->isVisible());
    QTest::mouseClick(view->DevSignShowBut, Qt::LeftButton);
    EXPECT_TRUE(view->HWDevSignatures->isVisible());
    EXPECT_EQ(view->DevSignShowBut->text(), QStringLiteral("<<"));
    ASSERT_EQ(view->HWDevSignatures->Rows()->RowCount(), 1);
    EXPECT_EQ(view->HWDevSignatures->Rows()->Row(0).texts.value(0), QStringLiteral("CP"));
    EXPECT_EQ(view->HWDevSignatures->Rows()->Row(0).texts.value(8), QStringLiteral("C:"));
    EXPECT_EQ(view->LogProdSNLabel->text(), QStringLiteral("Prod. SN:    1234567890"));
    ShootWindow(*view, QStringLiteral("wless-log-signatures"));
    QTest::mouseClick(view->DevSignShowBut, Qt::LeftButton);
    EXPECT_FALSE(view->HWDevSignatures->isVisible());

    // Save As: the grid as it shows, title row first, every line ended by CR LF.
    ASSERT_TRUE(view->Save->isVisible());
    const QString path = folder.File("log");
    prompter.AnswerFile(path);
    QTest::mouseClick(view->Save, Qt::LeftButton);
    QFile file(path + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5);
    const char sep = TlgvWLess_6::ListSeparator().toLatin1();
    EXPECT_TRUE(lines[0].endsWith(QByteArray("Report\r"))) << lines[0].toStdString();
    EXPECT_EQ(lines[2], QByteArray("2") + sep + "12/02 14:30:0" + sep + "HEAT ALARM: 35 C" + sep +
                            view->Log->GetEditText(3, 2).toLatin1() + sep + "Can NFCNNN\r");
    EXPECT_TRUE(lines[4].isEmpty());

    // A save cancelled writes nothing; one that cannot write says why and keeps the old file.
    prompter.AnswerFile(QString());
    QTest::mouseClick(view->Save, Qt::LeftButton);
    prompter.AnswerFile(folder.File("no such folder/log.csv"));
    prompter.AnswerMessage(mrOk);
    QTest::mouseClick(view->Save, Qt::LeftButton);
    EXPECT_TRUE(prompter.MessageTexts().value(0).contains(QLatin1String("cannot be written")));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// The largest log a panel keeps shows every record, past the hundred items of the row
// parameters, the oldest stored last as the panel gave them.
TEST_F(WLessLogView, AFullLogShowsAllItsRows)
{
    OpenType10(sim::GeneratedWirelessLog(sim::WirelessLogLayout::Channel, sim::kWirelessLogCapacity) + kTrailer);
    ASSERT_TRUE(Trigger("ViewLog"));
    TlgvWLess_6* view = Shown();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Log->RowCount(), sim::kWirelessLogCapacity + 1);
    EXPECT_EQ(view->Log->GetEditText(1, 256).trimmed(), QStringLiteral("20/02 07:00:0"));
    EXPECT_EQ(view->Log->GetEditText(2, 256), QStringLiteral("ALARM"));
    EXPECT_TRUE(view->Log->GetEditText(3, 256).startsWith(QLatin1String("Zone 4")));
    ShootWindow(*view, QStringLiteral("wless-log"));
}

// A log that lost its firmware record (stored cut short, in the middle of it) shows all its
// events and a row that says so; one of nothing but the firmware record is empty.
TEST_F(WLessLogView, AnIncompleteOrEventlessLogSaysSo)
{
    const QByteArray a = Channel(0, 3, 1, 0);
    OpenType10(a + a + kTrailer.left(5));
    ASSERT_TRUE(Trigger("ViewLog"));
    TlgvWLess_6* view = Shown();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Log->RowCount(), 4);
    EXPECT_EQ(view->Log->GetEditText(2, 2), QStringLiteral("ALARM"));
    EXPECT_EQ(view->Log->GetEditText(2, 3), QStringLiteral("Log incomplete"));
    EXPECT_EQ(view->Log->GetEditText(3, 3), QStringLiteral("No firmware record at its end"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("View Log - Log Uploaded: 16/12/2026 14:03"));

    Data1->Log->SetBuffer(kTrailer);
    prompter.AnswerMessage(mrOk);
    ShowLogView(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompter.MessageTexts().isEmpty(); }, 30000));
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("The log is empty!"));
    EXPECT_EQ(view->RowsShown(), 0);
}

}  // namespace
}  // namespace pravel::test
