// The monitor contract between the link and the monitors: which thread takes a status, what a
// refused status costs, and that a status for a monitor that does not exist stores nothing.

#include "link/LinkTick.h"
#include "link/MonitorHooks.h"
#include "link/ThrTimer.h"
#include "monitor/MonitorForm.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>

#include <atomic>

namespace pravel {
namespace {

using namespace test;

// A data half that notes the thread it is called on and refuses what it is told to.
class ProbeStatus : public MonitorStatusBase {
public:
    ProbeStatus() : MonitorStatusBase(79) {}
    bool StoreStatusFrame(int) override
    {
        onUiThread.store(QThread::currentThread() == qApp->thread());
        const bool take = !refuse.load();
        if (take)
            stored.fetch_add(1);
        return take;
    }
    void StatusArrived() override { arrived.fetch_add(1); }
    std::atomic<bool> refuse{false};
    std::atomic<bool> onUiThread{true};
    std::atomic<int> stored{0};
    std::atomic<int> arrived{0};
};

class MonitorContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        window.tickEnabled = true;
    }
    void TearDown() override
    {
        UnregisterMonitorStatus(QStringLiteral("monTarsel_2"), status.get());
        SetPrompter(nullptr);
        Link().Reset();
    }

    ScopedLinkTiming timing{FastTiming()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
    std::shared_ptr<ProbeStatus> status = std::make_shared<ProbeStatus>();
};

// The tick hands the status to the data half on its own thread; the data half's StatusArrived
// follows each stored status.
TEST_F(MonitorContractTest, TheTickStoresOnItsOwnThread)
{
    RegisterMonitorStatus(QStringLiteral("monTarsel_2"), status);
    PanelLink link(2, 0, Transport::Pty);
    ThrTimer timer;
    timer.WaitCreated();
    timer.SetInterval(20);
    timer.SetOnTimer([] { LinkTick(); });
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->arrived.load() >= 3; }, 30000));
    timer.SetEnabled(false);
    EXPECT_FALSE(status->onUiThread.load());
    EXPECT_GE(status->stored.load(), status->arrived.load());
}

// A status the monitor refuses is a link error and the same block is asked for again; without
// a monitor the status is taken (no error) but stored nowhere.
TEST_F(MonitorContractTest, RefusedStatusCountsAnErrorAndIsAskedForAgain)
{
    PanelLink link(2, 0, Transport::Pty);
    LinkTick();
    WaitReply(false);
    LinkTick();
    ASSERT_TRUE(Link().PanelIdentified.load());
    for (int i = 0; i < 2; ++i) {
        WaitReply(false);
        LinkTick();
    }
    EXPECT_EQ(Link().ErrorCount.load(), 0);  // no monitor: nothing stored, nothing counted
    const int polled = Link().PollAddress.load();

    status->refuse = true;
    RegisterMonitorStatus(QStringLiteral("monTarsel_2"), status);
    WaitReply(false);
    LinkTick();
    EXPECT_EQ(Link().ErrorCount.load(), 1);
    EXPECT_EQ(Link().PollAddress.load(), polled);
    EXPECT_EQ(status->arrived.load(), 0);
}

}  // namespace
}  // namespace pravel
