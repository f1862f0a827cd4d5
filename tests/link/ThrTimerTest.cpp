/*
 * Exercises a timer whose handler runs on a thread of its own, using real threads and short waits.
 * Handlers report through atomics, while the test body plays the user-interface thread: it pumps
 * events in runUntil when calls made with CallSynchronized have to get through, and sleeps without
 * pumping when they must stay blocked.
 */
#include "link/ThrTimer.h"

#include "platform/Threading.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <stdexcept>

namespace pravel {
namespace {

// Lets the user-interface thread work until done() or ms have passed.
bool runUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        // Calls handed over from a timer's thread run here; a plain sleep would leave a handler
        // blocked in CallSynchronized.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

class ThrTimerTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so the timing holds for the whole life of
    // each test's local timers.
    ScopedLinkTiming timing{test::ShortTiming()};
};

TEST_F(ThrTimerTest, TicksOnItsOwnThreadAndReachesTheUserInterfaceThroughCallSynchronized)
{
    // What the handler touches outlives the timer, whose thread may tick once more before the
    // timer's end stops it.
    std::atomic<int> ticks{0};
    std::atomic<bool> onTimerThread{true};
    std::atomic<bool> tickFlagSet{true};
    std::atomic<int> uiCalls{0};
    ThrTimer timer;
    timer.WaitCreated();
    timer.SetOnTimer([&] {
        // And-ed with the earlier result, so one tick on a wrong thread keeps the flag false.
        onTimerThread = onTimerThread && QThread::currentThread() == &timer;
        tickFlagSet = tickFlagSet && timer.Ticked.exchange(false);
        timer.CallSynchronized([&] {
            if (IsUiThread())
                ++uiCalls;
        });
        // Counted after CallSynchronized returns, so ticks does not run ahead of uiCalls.
        ++ticks;
    });
    timer.SetInterval(10);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    ASSERT_TRUE(runUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(onTimerThread);
    EXPECT_TRUE(tickFlagSet);
    EXPECT_EQ(uiCalls.load(), ticks.load());
}

TEST_F(ThrTimerTest, EnablingAndIntervalChangesReachTheTimersThread)
{
    std::atomic<int> ticks{0};
    ThrTimer timer;
    timer.SetOnTimer([&] { ++ticks; });
    // Set before the timer exists: the thread takes them over when it creates it.
    timer.SetInterval(10);
    timer.SetEnabled(true);
    timer.WaitCreated();
    ASSERT_TRUE(runUntil([&] { return ticks >= 2; }));

    timer.SetEnabled(false);
    // Gives a tick already under way time to finish before the count is taken.
    QThread::msleep(30);
    const int stopped = ticks;
    QThread::msleep(60);
    EXPECT_EQ(ticks.load(), stopped);

    timer.SetInterval(60000);
    timer.SetEnabled(true);
    QThread::msleep(60);
    EXPECT_EQ(ticks.load(), stopped);
    // Must replace the 60000 ms wait in progress; otherwise the next tick would come long after
    // runUntil's 3000 ms limit.
    timer.SetInterval(5);
    EXPECT_EQ(timer.Interval(), 5);
    ASSERT_TRUE(runUntil([&] { return ticks >= stopped + 2; }));
}

TEST_F(ThrTimerTest, ATimerThatIsNeverCreatedFailsWithTheKnownText)
{
    ThrTimer timer(true);
    QElapsedTimer clock;
    clock.start();
    try {
        timer.WaitCreated();
        FAIL() << "WaitCreated returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ThrTimer could not be Created properly.");
    }
    // First wait and three retries of 20 ms.
    EXPECT_GE(clock.elapsed(), 70);
    EXPECT_FALSE(timer.Created());
}

TEST_F(ThrTimerTest, DestroyingEndsTheThreadAlsoWhileItsHandlerWaitsForTheUserInterface)
{
    std::atomic<bool> inHandler{false};
    std::atomic<bool> ranOnUi{false};
    QElapsedTimer clock;
    {
        ThrTimer timer;
        timer.WaitCreated();
        timer.SetOnTimer([&] {
            inHandler = true;
            timer.CallSynchronized([&] { ranOnUi = true; });
        });
        timer.SetInterval(1);
        timer.SetEnabled(true);
        // The user-interface thread does not run events here, so the handler stays blocked.
        const QDeadlineTimer deadline(3000);
        while (!inHandler && !deadline.hasExpired())
            QThread::msleep(1);
        ASSERT_TRUE(inHandler);
        // Started just before the scope closes, so the elapsed time is that of the timer's
        // destruction.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 1000);
    // No events were pumped in this test, so the blocked call can only have run during the
    // destruction.
    EXPECT_TRUE(ranOnUi);

    clock.restart();
    {
        ThrTimer idle;
        idle.WaitCreated();
    }
    EXPECT_LT(clock.elapsed(), 1000) << "a disabled timer's thread ends promptly";
}

}  // namespace
}  // namespace pravel
