/*
 * Checks the progress window and the delays that its Cancel cuts short. ShowNotify puts up the one
 * window installed through SetSpeNotify, and NotifyNotCancelled tells whether it is still running.
 * Closing it, by button, key or CloseNotify, ends the normal waits, on other threads too. While it
 * is up it disables the window that was active, and a message box disables it in turn. The later
 * tests run DelayMs without the window and compare the wait that processes events with the precise
 * one that does not.
 */
#include "foundation/Notify.h"

#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace pravel;

namespace {

// Answers number 44 with one word and other numbers with another, so the caption of the button
// shows which text was asked for. A test flips open between two showings.
class FakeMessages : public MessageServices {
public:
    bool open = false;
    QString MessageText(int number) const override { return number == 44 ? "Abbrechen" : "Gut"; }
    bool LibrariesOpen() const override { return open; }
};

// Gives each test a new progress window, installed as the shared one that the free functions work
// on.
class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        notify = new TspeNotify;
        SetSpeNotify(notify);
    }
    void TearDown() override
    {
        // A test may end with the window still up. It is closed while it still exists, because
        // CloseNotify works on the installed window and enables the saved one again.
        if (notify->isVisible())
            CloseNotify();
        delete notify;
        // A FakeMessages lives only in the body of its test, so the service must not go on
        // pointing to it in the next one.
        SetMessageService(nullptr);
    }
    TspeNotify* notify = nullptr;
};

TEST_F(NotifyTest, IsBuiltFromItsResource)
{
    ASSERT_NE(notify->Message, nullptr);
    ASSERT_NE(notify->stdCancelBtn, nullptr);
    // A window that was built but not yet shown counts as closed, which is why NotifyNotCancelled
    // is false before the first ShowNotify.
    EXPECT_TRUE(notify->Closed);
    EXPECT_FALSE(NotifyNotCancelled());
    EXPECT_TRUE(notify->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(notify->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(NotifyTest, CancelEndsALongDelayAtOnce)
{
    ShowNotify("Upload", "Reading...", true);
    EXPECT_TRUE(NotifyNotCancelled());
    EXPECT_TRUE(notify->stdCancelBtn->isVisible());
    // The user presses Cancel a while after the window appeared.
    QTimer::singleShot(400, notify->stdCancelBtn, [this] { QTest::mouseClick(notify->stdCancelBtn, Qt::LeftButton); });
    // The click comes after about 400 ms of a 5000 ms delay, so a time below 3000 proves an early
    // end and still leaves room for a slow machine.
    QElapsedTimer t;
    t.start();
    DelayMs(5000);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(NotifyNotCancelled());
    EXPECT_FALSE(notify->isVisible());
}

TEST_F(NotifyTest, CancelReachesADelayOnAnotherThreadAndALaterDelayCannotUndoIt)
{
    // Written by the worker and read here, hence atomic. The start value -1 tells a worker that
    // never stored its time from one that ended quickly.
    std::atomic<qint64> waited{-1};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QElapsedTimer t;
        t.start();
        DelayMs(5000);
        waited = t.elapsed();
    }));
    ShowNotify("Link", "Waiting...", true);
    worker->start();
    // Gives the worker time to enter its delay before this thread begins its own.
    QThread::msleep(50);
    // A delay that starts on the user-interface thread now must not wipe the coming cancel.
    QTimer::singleShot(100, notify, [] { CloseNotify(); });
    // This delay processes events, which lets the 100 ms timer fire and close the window for both
    // waits.
    DelayMs(5000);
    ASSERT_TRUE(worker->wait(4000));
    EXPECT_GE(waited.load(), 0);
    EXPECT_LT(waited.load(), 3000);
}

TEST_F(NotifyTest, ACancelSoonAfterShowingKeepsTheWindowUpAsLongAgain)
{
    // The time the window was up comes from this clock, which moves by Advance, while
    // QElapsedTimer measures the real time spent in the click.
    test::FixedClock clock;
    ShowNotify("Upload", "Reading...", true);
    clock.Advance(100);
    QElapsedTimer t;
    t.start();
    notify->stdCancelBtnClick(nullptr);
    // Up for 100 ms, the window stays about 100 ms more; 90 allows for a coarse timer. After 300
    // ms, below, the click returns without that extra wait.
    EXPECT_GE(t.elapsed(), 90);
    EXPECT_EQ(notify->ShownAt, 100u);  // the time the window was up

    ShowNotify("Upload", "Reading...", true);
    clock.Advance(300);
    t.restart();
    notify->stdCancelBtnClick(nullptr);
    EXPECT_LT(t.elapsed(), 90);
}

TEST_F(NotifyTest, ButtonReadsOkUntilTheDatabaseIsOpen)
{
    FakeMessages messages;
    SetMessageService(&messages);
    ShowNotify("Start", "Loading...", true);
    EXPECT_EQ(notify->stdCancelBtn->text(), "Gut");
    // The window is closed and shown again so that the second showing picks up the changed state
    // of the libraries.
    CloseNotify();
    messages.open = true;
    ShowNotify("Start", "Loading...", true);
    EXPECT_EQ(notify->stdCancelBtn->text(), "Abbrechen");
}

// A message with its one button ("Passcode accepted. ..."): the button has the focus, and Enter
// presses it as Escape does.
TEST_F(NotifyTest, EnterPressesTheFocusedButton)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        ShowNotify("Pravel", "Passcode accepted. Supervisor access.", true);
        // The window system hands over the focus some time after the window is shown, so the key
        // must wait until the button really has it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == notify->stdCancelBtn; }, 30000));
        QTest::keyClick(notify->stdCancelBtn, key);
        EXPECT_FALSE(NotifyNotCancelled()) << key;
    }
}

TEST_F(NotifyTest, WithoutCancelThereIsNoButtonAndEscapeDoesNothing)
{
    ShowNotify("Connect", "Dialling...", false);
    EXPECT_FALSE(notify->stdCancelBtn->isVisible());
    // The key goes to the window itself, since no button is visible to take it.
    QTest::keyClick(notify, Qt::Key_Escape);
    EXPECT_TRUE(NotifyNotCancelled());
    SetNotifyText("Still dialling...");
    EXPECT_EQ(notify->Message->text(), "Still dialling...");
}

TEST_F(NotifyTest, TheActiveWindowIsDisabledWhileTheProgressWindowIsUpAndOnlyOnceSaved)
{
    QWidget owner;
    owner.setObjectName("frmOwner");
    owner.show();
    QApplication::setActiveWindow(&owner);
    ShowNotify("One", "First", true);
    EXPECT_EQ(notify->SavedWindow, &owner);
    EXPECT_FALSE(owner.isEnabled());
    // The owner is already disabled at this point. A second showing must neither lose it nor save
    // the progress window in its place, or CloseNotify would enable the wrong window.
    ShowNotify("Two", "Second", true);  // keeps the first saved window
    EXPECT_EQ(notify->SavedWindow, &owner);
    EXPECT_TRUE(notify->isEnabled());
    CloseNotify();
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(notify->SavedWindow, nullptr);
}

TEST_F(NotifyTest, AMessageBoxDisablesTheProgressWindowAndAlwaysGivesItBack)
{
    test::ScriptedPrompter prompter;
    ShowNotify("Upload", "Reading...", true);
    prompter.AnswerMessage(mrOk);
    bool disabledMeanwhile = false;
    // The box closes normally.
    MsgBox("Panel is not responding.", "", 0x40);
    EXPECT_TRUE(notify->isEnabled());

    // The operation ends (closing the progress window) while the box is up: the window must
    // not stay disabled for its next showing.
    class ClosingPrompter : public test::ScriptedPrompter {
    public:
        bool* seenDisabled = nullptr;
        // Runs at the moment the box would be up: it notes whether the progress window is
        // disabled, closes it as the ending operation would, and then gives the scripted answer.
        int ShowMessage(const MessageRequest& r) override
        {
            *seenDisabled = !NotifyWidget()->isEnabled();
            CloseNotify();
            return test::ScriptedPrompter::ShowMessage(r);
        }
    } closing;
    // Must be set before the box is raised, since ShowMessage writes through this pointer.
    closing.seenDisabled = &disabledMeanwhile;
    closing.AnswerMessage(mrOk);
    MsgBox("Transfer failed.", "", 0x30);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_FALSE(NotifyNotCancelled());
    EXPECT_TRUE(notify->isEnabled());
}

// Records how the delays switch the supervision timer.
class SupervisedMain : public MainWindowServices {
public:
    // Registers itself for its own lifetime, so each pass of the loop below starts with an enabled
    // timer and an empty list.
    SupervisedMain() { SetMainWindowService(this); }
    ~SupervisedMain() override { SetMainWindowService(nullptr); }
    QWidget* MainWidget() override { return nullptr; }
    bool OtherLanguageChecked() const override { return false; }
    bool PulseDialing() const override { return false; }
    bool SupervisionTimerEnabled() const override { return enabled; }
    void SetSupervisionTimerEnabled(bool on) override
    {
        enabled = on;
        // The opposite of enabled, kept as an atomic because the cancelling thread polls it while
        // the user-interface thread sits in the delay.
        held = !on;
        switches.append(on);
    }
    bool enabled = true;
    std::atomic<bool> held{false};
    QList<bool> switches;
};

TEST(DelayMs, ThePreciseWaitRunsNothingMeanwhileAndCannotBeCancelled)
{
    // The wait is precise only when both conditions hold: a known clock rate and mode 'F'. The
    // other two cases each drop one of them and must behave as normal waits.
    struct Case {
        double perfTicksPerMs;
        char mode;
        bool precise;
    } cases[] = {{1.0e6, 'F', true}, {0.0, 'F', false}, {1.0e6, 'N', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + (c.perfTicksPerMs != 0.0 ? " with" : " without") +
                     " a precise clock");
        SupervisedMain main;
        PerfTicksPerMs = c.perfTicksPerMs;
        bool eventRan = false;
        bool supervisedMeanwhile = false;
        // Fires as soon as events are processed: during a normal wait, but after a precise one
        // only at the processEvents call near the end of the pass.
        QTimer::singleShot(0, [&] {
            eventRan = true;
            supervisedMeanwhile = main.enabled;
        });
        // A Cancel while the delay runs: from the link thread once the precise wait holds the
        // supervision off, else from the user interface.
        std::unique_ptr<QThread> canceller(QThread::create([&main] {
            // The limit lets this thread end after ten seconds even if the supervision is never
            // held off, so the wait for it below can finish.
            QElapsedTimer limit;
            limit.start();
            while (!main.held && limit.elapsed() < 10000)
                QThread::msleep(1);
            CancelDelays();
        }));
        if (c.precise)
            canceller->start();
        else
            QTimer::singleShot(50, [] { CancelDelays(); });
        QElapsedTimer t;
        t.start();
        // The precise wait must last its full 400 ms despite the cancel. The normal one asks for
        // 10000 ms and is cancelled after about 50, so a result under 8000 shows that it was cut
        // short.
        DelayMs(c.precise ? 400 : 10000, c.mode);
        const qint64 waited = t.elapsed();
        ASSERT_TRUE(!c.precise || canceller->wait(10000));
        // The rate is global, so it goes back to 0.0 before the next pass and the later tests.
        PerfTicksPerMs = 0.0;
        if (c.precise) {
            EXPECT_GE(waited, 400) << "a Cancel does not shorten the precise wait";
            EXPECT_FALSE(eventRan) << "no events are processed";
            EXPECT_EQ(main.switches, QList<bool>({false, true})) << "the supervision timer is held off";
        } else {
            EXPECT_LT(waited, 8000) << "a Cancel ends the normal wait";
            EXPECT_TRUE(eventRan);
            EXPECT_TRUE(supervisedMeanwhile);
            EXPECT_TRUE(main.switches.isEmpty());
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(eventRan);
        EXPECT_TRUE(main.enabled);
    }
}

// Pulse dialling keeps the supervision step from firing during its precise waits, and the step
// runs again after each of them.
TEST(DelayMs, APreciseWaitHoldsTheSupervisionOffAndSwitchesItOnAfterwards)
{
    struct Supervision : MainWindowServices {
        // Starts switched off, so the final true shows that the delay switches the timer on
        // afterwards and does not merely restore its earlier state.
        bool on = false;
        QList<bool> changes;
        QWidget* MainWidget() override { return nullptr; }
        bool OtherLanguageChecked() const override { return false; }
        bool PulseDialing() const override { return false; }
        bool SupervisionTimerEnabled() const override { return on; }
        void SetSupervisionTimerEnabled(bool enabled) override
        {
            on = enabled;
            changes.append(enabled);
        }
    } main;
    SetMainWindowService(&main);
    PerfTicksPerMs = 1.0e6;
    DelayMs(5, 'F');
    PerfTicksPerMs = 0.0;
    SetMainWindowService(nullptr);
    EXPECT_EQ(main.changes, (QList<bool>{false, true}));
    EXPECT_TRUE(main.on);
}

TEST(DelayMs, PumpsEventsOnTheUiThread)
{
    bool fired = false;
    // Due after 10 ms, well inside the 60 ms delay, so it fires only if the delay itself processes
    // events.
    QTimer::singleShot(10, [&] { fired = true; });
    DelayMs(60);
    EXPECT_TRUE(fired);
}

}  // namespace
