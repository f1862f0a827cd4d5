// The installer's event-log road: connect to a Tarsel panel, read its log, view it, print it,
// clear it in the panel, and find the log still with the customer file when it is opened again.

#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "monitor/LogViews.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "tests/common/PdfPrinting.h"
#include "tests/common/TarselLogRecords.h"
#include "tests/e2e/SessionFixture.h"
#include "tools/panelsim/LivePanel.h"
#include "tools/panelsim/PanelLog.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace pravel::test {
namespace {

class LogRoad : public SessionTest {
protected:
    TlgvTarsel_2* View() const { return dynamic_cast<TlgvTarsel_2*>(DynFormInstance(QStringLiteral("lgvTarsel_2"))); }

    // Rows the view shows once it has converted the log; -1 when no view comes.
    int ShownRows()
    {
        TlgvTarsel_2* view = nullptr;
        if (!QTest::qWaitFor([&] { return (view = View()) && view->isVisible() && view->RowsShown() > 0; }, 30000))
            return -1;
        return view->Log->RowCount() - 1;
    }

    PdfPrinting printing;
};

TEST_F(LogRoad, UploadViewPrintClearReopen)
{
    const QByteArray log = TarselRecord(1, 2, 12, 2, 14, 30) + TarselRecord(0x0C, 0x13, 12, 2, 18, 5) + TarselRecord(0x24, 0x02, 13, 2, 7, 45);
    StartPanel(Line::Modem, Pattern(4));
    panel->SetLog(log, 5);
    StartProgram();
    const int id = OpenFile(Pattern(4));
    ASSERT_TRUE(ConnectAndIdentify());

    // The menu's upload reads the log and opens the view.
    ASSERT_TRUE(Trigger("UplLog"));
    ASSERT_EQ(ShownRows(), 3);
    TlgvTarsel_2* view = View();
    EXPECT_EQ(Data1->Log->Buffer().left(15), log) << "the records as the panel keeps them, then the marker";
    EXPECT_EQ(view->Log->GetEditText(2, 1), QStringLiteral("Zone in Alarm"));
    // The zone carries the name the installer gave it on the screen.
    auto* zones = main_->findChild<TParamGrid*>(QStringLiteral("Zones"));
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(view->Log->GetEditText(4, 1).trimmed(), QStringLiteral("Zone 3 - ") + zones->GetEditText(1, 3));
    EXPECT_EQ(view->Log->GetEditText(2, 2), QStringLiteral("Away Arm"));
    EXPECT_EQ(view->Log->GetEditText(3, 2), QStringLiteral("2"));
    EXPECT_EQ(view->Log->GetEditText(2, 3), QStringLiteral("[P] Key"));
    EXPECT_TRUE(view->windowTitle().contains(QStringLiteral("Log Uploaded:")));

    QTest::mouseClick(view->Print, Qt::LeftButton);
    const QString printed = PdfText(printing.dialog.last);
    EXPECT_TRUE(printed.contains(QStringLiteral("Zone in Alarm"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Zone 3")));
    EXPECT_TRUE(printed.contains(QStringLiteral("[P] Key")));

    // Clear asks first, closes the view and empties the panel's log; the panel acknowledges the
    // command record, and the log is not said to be empty before it is read again.
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("ClearLog"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->Live().Log().isEmpty(); }, 30000));
    EXPECT_EQ(View(), nullptr);
    EXPECT_TRUE(prompter.MessageTexts().last().startsWith(QStringLiteral("The panel took the command to clear its event log.")))
        << prompter.MessageTexts().last().toStdString();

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
    StartPanel(Line::Modem, Pattern(4));
    panel->SetLog(TarselRecord(1, 0, 1, 1, 1, 1), 5);
    StartProgram();
    OpenFile(Pattern(4));
    const QByteArray stored = TarselRecord(2, 0, 2, 2, 2, 2) + QByteArray(5, '\0');
    Data1->Log->SetBuffer(stored);
    Data1->Log->SetModified(false);
    ASSERT_TRUE(ConnectAndIdentify());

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

// Types 8 and 9 keep their log as a circular log of 3-byte entries; the read converts it into
// 8-byte records that the wireless view shows with the year.
TEST_F(LogRoad, TypeEightReadsItsCircularLog)
{
    const QByteArray log = sim::GeneratedLog(8, 20, QDateTime(QDate(2026, 3, 9), QTime(8, 0)), 7);
    StartPanel(Line::LineInterface, QByteArray(140, '\0'), 8, 0);
    ASSERT_EQ(panel->SetLog(log, 8), 20);
    StartProgram();
    OpenFile(QByteArray(140, '\0'), QStringLiteral("VZ040000"), QStringLiteral("5551234"), 8);
    ASSERT_TRUE(ConnectAndIdentify());

    ASSERT_TRUE(Trigger("UplLog"));
    EXPECT_EQ(Data1->Log->Buffer(), log);
    TlgvWLess_6* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (view = DynFormAs<TlgvWLess_6>(QStringLiteral("lgvWLess_6"))) && view->RowsShown() > 0; }, 30000));
    EXPECT_EQ(view->RowsShown(), 20);
    // The oldest event, the last row: 9 March 2026 at 08:00.
    const QString date = view->Log->GetEditText(1, 20);
    EXPECT_TRUE(date.contains(QStringLiteral("26")) && date.contains(QStringLiteral("08:00"))) << date.toStdString();
    EXPECT_FALSE(view->Log->GetEditText(2, 20).startsWith(QStringLiteral("Unknown")));
}

// Upload Languages reads the panel's eight language names into the file's names block, at the
// place the names of the connected model have.
TEST_F(LogRoad, LanguageNamesAreReadIntoTheFile)
{
    StartPanel(Line::Modem, Pattern(6));
    panel->SetLanguages({"English", "Svenska", "Dansk", "Suomi", "Norsk", "Eesti", "Latviesu", "Lietuviu"});
    StartProgram();
    OpenFile(Pattern(6));
    ASSERT_TRUE(ConnectAndIdentify());

    ASSERT_TRUE(Trigger("UplLang"));
    auto* langs = qobject_cast<TParameter*>(
        FindModuleComponent(FindParamModule(QStringLiteral("ParameterTarsel")), QStringLiteral("Langs")));
    ASSERT_NE(langs, nullptr);
    EXPECT_EQ(langs->Address(), 1120);
    EXPECT_EQ(Data1->Names->Buffer().mid(1120, 128), panel->Languages());
    EXPECT_TRUE(Data1->Names->Modified());
    QString second;
    langs->UpdValues(second, 2, 'R');
    EXPECT_EQ(second.trimmed(), QStringLiteral("Svenska"));
}

}  // namespace
}  // namespace pravel::test
