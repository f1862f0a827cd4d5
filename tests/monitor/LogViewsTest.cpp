// The two log views on the whole program: a file's stored log becomes rows when View Log opens
// the view of its family, the caption carries the upload stamp, the rows print, and an empty log
// says so.

#include "foundation/Utils.h"
#include "link/MonitorHooks.h"
#include "monitor/LogViews.h"
#include "params/DataInfo.h"
#include "params/ParamGrid.h"
#include "tests/common/Shots.h"
#include "tests/common/TarselLogRecords.h"
#include "tests/monitor/LogViewFixture.h"

#include <QPushButton>

namespace pravel::test {
namespace {

using LogViews = LogViewTest;

TEST_F(LogViews, TarselViewShowsEveryRecordOfALongLogWithoutTheMarker)
{
    QByteArray log;
    for (int i = 0; i < 150; ++i)
        log += TarselRecord(1 + i % 2, i % 8, 12, 2, 14, 30);
    OpenWithLog(5, QStringLiteral("FH020400"), log + TarselMarker(37));

    ASSERT_TRUE(Trigger("ViewLog"));
    auto* view = Shown<TlgvTarsel_2>("lgvTarsel_2");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Log->RowCount(), 151);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("View Log - Log Uploaded: 16/12/2026 14:03"));
    EXPECT_EQ(view->Log->GetEditText(1, 1).trimmed(), QStringLiteral("12/02 14:30"));
    EXPECT_EQ(view->Log->GetEditText(2, 1), QStringLiteral("Zone in Alarm"));
    EXPECT_EQ(view->Log->GetEditText(2, 150), QStringLiteral("Zone Restore"));
    // The zone carries the name the installer gave it on the screen.
    auto* zones = main_->findChild<TParamGrid*>(QStringLiteral("Zones"));
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(view->Log->GetEditText(4, 150).trimmed(), QStringLiteral("Zone 6 - ") + zones->GetEditText(1, 6));

    QTest::mouseClick(view->Print, Qt::LeftButton);
    const QString printed = PrintedText();
    EXPECT_TRUE(printed.contains(QStringLiteral("Log Uploaded: 16/12/2026 14:03"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Zone Restore")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Zone 8")));
}

// The Tarsel view reads the log again whenever it is activated (names may have changed on the
// screen meanwhile); the wireless view only when it is shown again or a new upload asks for it.
TEST_F(LogViews, TarselViewConvertsAtEveryActivation)
{
    OpenWithLog(5, QStringLiteral("FH020400"), TarselRecord(1, 0, 1, 1, 1, 1) + TarselMarker(37));
    ASSERT_TRUE(Trigger("ViewLog"));
    auto* tarsel = Shown<TlgvTarsel_2>("lgvTarsel_2");
    ASSERT_NE(tarsel, nullptr);
    Data1->Log->SetBuffer(TarselRecord(1, 0, 1, 1, 1, 1) + TarselRecord(2, 0, 1, 1, 1, 2) + TarselMarker(37));
    tarsel->FormActivate();
    EXPECT_EQ(tarsel->RowsShown(), 2);
}

TEST_F(LogViews, WirelessViewConvertsWhenAskedTo)
{
    const QByteArray xl = QByteArray::fromHex("17040C0E1E810300");
    OpenWithLog(8, QStringLiteral("VZ025"), xl);
    ASSERT_TRUE(Trigger("ViewLog"));
    auto* wireless = Shown<TlgvWLess_6>("lgvWLess_6");
    ASSERT_NE(wireless, nullptr);
    EXPECT_EQ(wireless->Log->GetEditText(2, 1), QStringLiteral("Alarm"));
    Data1->Log->SetBuffer(xl + xl);
    wireless->FormActivate();
    EXPECT_EQ(wireless->RowsShown(), 1);
    ShowLogView(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wireless->RowsShown() == 2; }, 30000));
}

// View Log on a file without a log closes the view still on screen and says the log is empty; so
// does a Tarsel log that holds nothing but its marker, and its rows do not stay on screen.
TEST_F(LogViews, AnEmptyLogSaysSo)
{
    OpenWithLog(5, QStringLiteral("FH020400"), TarselRecord(1, 0, 1, 1, 1, 1) + TarselMarker(37));
    ASSERT_TRUE(Trigger("ViewLog"));
    auto* view = Shown<TlgvTarsel_2>("lgvTarsel_2");
    ASSERT_NE(view, nullptr);

    Data1->Log->SetBuffer(TarselMarker(37));
    prompter.AnswerMessage(mrOk);
    view->FormActivate();
    EXPECT_EQ(view->Log->RowCount(), 1);
    EXPECT_EQ(prompter.MessageTexts().value(0), QStringLiteral("The log is empty!"));

    Data1->Log->SetBuffer(QByteArray());
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("ViewLog"));
    EXPECT_TRUE(QTest::qWaitFor([] { return !DynFormInstance(QStringLiteral("lgvTarsel_2")); }, 30000));
    EXPECT_EQ(prompter.MessageTexts().value(1), QStringLiteral("The log is empty!"));
    EXPECT_TRUE(prompter.AllAnswersUsed());
}

// A Tarsel log of its format marker alone shows an empty grid and says so once for View Log,
// however often the view is activated afterwards (as a window manager does once the box closes).
TEST_F(LogViews, ATarselLogOfItsMarkerAloneSaysSoOnce)
{
    OpenWithLog(5, QStringLiteral("FH020400"), TarselMarker(37));
    prompter.AnswerMessage(mrOk);
    ASSERT_TRUE(Trigger("ViewLog"));
    TlgvTarsel_2* view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = DynFormAs<TlgvTarsel_2>(QStringLiteral("lgvTarsel_2"))) && view->isVisible(); },
                                30000));
    // What the showing queued has run once this has.
    bool queuedRan = false;
    QMetaObject::invokeMethod(view, [&] { queuedRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queuedRan; }, 30000));
    for (int i = 0; i < 3; ++i) {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(view, &activate);
    }
    EXPECT_EQ(prompter.MessageTexts(), QStringList{QStringLiteral("The log is empty!")});
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->Log->RowCount(), 1) << "the title row alone";
    EXPECT_EQ(view->RowsShown(), 0);
    ShootWindow(*view, QStringLiteral("TarselLogOfItsMarkerAlone"));
}

}  // namespace
}  // namespace pravel::test
