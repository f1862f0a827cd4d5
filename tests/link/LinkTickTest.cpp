// The session's link tick against the simulated panel: identification, the status poll, the
// error bookkeeping, the goodbye and the callback of a dial-out session.

#include "link/LinkTick.h"

#include "foundation/DynForm.h"
#include "link/MonitorHooks.h"
#include "link/ThrTimer.h"
#include "tests/link/ProtocolSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <mutex>

namespace pravel {
namespace {

using namespace test;

// What the link hands a monitor, written down from whichever thread hands it.
class MonitorLog {
public:
    void append(const QString& line)
    {
        std::lock_guard<std::mutex> lock(lock_);
        lines_.append(line);
    }
    int count(const QString& line) const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return int(lines_.count(line));
    }
    bool contains(const QString& line) const { return count(line) > 0; }

private:
    mutable std::mutex lock_;
    QStringList lines_;
};

class FakeStatus : public MonitorStatus {
public:
    explicit FakeStatus(MonitorLog* log) : log_(log) {}
    bool StoreStatusFrame(int index) override
    {
        log_->append(QStringLiteral("store %1").arg(index, 0, 16));
        return true;
    }
    void StatusArrived() override { log_->append(QStringLiteral("arrived")); }

private:
    MonitorLog* log_;
};

// A monitor that writes down what the link hands it.
class FakeMonitor : public QWidget, public MonitorWindow {
public:
    FakeMonitor(const QString& name, MonitorLog* log) : name_(name), log_(log), status_(std::make_shared<FakeStatus>(log))
    {
        RegisterMonitorStatus(name_, status_);
    }
    ~FakeMonitor() override { UnregisterMonitorStatus(name_, status_.get()); }
    void UpdateControls() override { log_->append(QStringLiteral("update")); }
    bool SendCommand(const QString& address, const QByteArray& record) override
    {
        log_->append(QStringLiteral("command %1 %2").arg(address, QString::fromLatin1(record.toHex())));
        return true;
    }

private:
    QString name_;
    MonitorLog* log_;
    std::shared_ptr<FakeStatus> status_;
};

// A panel that never answers.
class SilentPanel : public sim::Responder {
public:
    void Received(sim::PanelSim&, const QByteArray&) override {}
};

class LinkTickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Link().Reset();
        SetPrompter(&prompter);
        window.tickEnabled = true;
    }
    void TearDown() override
    {
        if (NotifyNotCancelled())
            CloseNotify();
        ResetDynForms();
        SetPrompter(nullptr);
        Link().Reset();
    }

    static LinkTiming Timing()
    {
        LinkTiming t = FastTiming();
        t.SignatureWaitMs = 0;
        t.GprsSessionWaitMs = 0;
        t.GprsSessionShownMs = 0;
        return t;
    }

    // A tick once the answer to the last request is in (or the reply wait gave up).
    void TickAfterReply()
    {
        WaitReply(false);
        LinkTick();
    }

    void RegisterMonitor(const char* name)
    {
        const QString n = QLatin1String(name);
        RegisterDynForm(DynForms().Values(n).toInt(), [this, n] { return new FakeMonitor(n, &monitorLog); });
    }

    static int Count(const QList<QByteArray>& list, const QByteArray& item) { return int(list.count(item)); }

    ScopedLinkTiming timing{Timing()};
    ScriptedPrompter prompter;
    ProgressWindow progress;
    TestData1 data;
    TestWindow window;
    MonitorLog monitorLog;
};

// The first tick asks for identification; the tick that sees the answer identifies the panel
// and polls the status window of its type in turn, each answer going to the open monitor.
TEST_F(LinkTickTest, IdentifiesThePanelAndPollsItsStatusWindowInTurn)
{
    RegisterMonitor("monTarsel_2");
    PanelLink link(2, 0, Transport::Pty);
    LinkTick();
    EXPECT_EQ(Link().ErrorCount.load(), 1);  // nothing had been asked yet
    TickAfterReply();
    ASSERT_TRUE(Link().PanelIdentified);
    EXPECT_EQ(Link().LinkPanelType.load(), 2);
    EXPECT_EQ(Link().PollCount.load(), 5);
    ShowDynForm(QStringLiteral("monTarsel_2"), dfCreate);
    for (int i = 0; i < 6; ++i)
        TickAfterReply();
    EXPECT_EQ(Link().ErrorCount.load(), 0);

    QList<QByteArray> polls;
    const auto readPolls = [&] {
        polls.clear();
        for (const QByteArray& request : link.panel->Requests()) {
            if (request.startsWith("UA"))
                polls.append(request.mid(2).toHex(' '));
        }
        return polls.size() == 7;
    };
    EXPECT_TRUE(QTest::qWaitFor(readPolls, 2000));
    EXPECT_EQ(polls, (QList<QByteArray>{"20 00", "20 01", "20 02", "20 03", "20 04", "20 00", "20 01"}));
    // The answers to the first six polls reached the monitor, which existed from the second.
    EXPECT_EQ(monitorLog.count(QStringLiteral("arrived")), 6);
    EXPECT_TRUE(monitorLog.contains(QStringLiteral("store 2001")));
    EXPECT_TRUE(monitorLog.contains(QStringLiteral("store 2000")));
}

// A panel that does not answer costs an error a tick; once the limit is reached no further
// request is sent, and the next tick passes the limit, at which the supervision ends the session.
TEST_F(LinkTickTest, SilentPanelIsAskedUntilTheErrorLimit)
{
    PanelLink link(2, 0, Transport::Pty);
    link.sim->SetResponder(std::make_shared<SilentPanel>());
    Link().MaxSubSeqErrs = 3;
    const auto identRequests = [&] { return int(link.sim->Received().count("XDP")); };
    LinkTick();
    LinkTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return identRequests() == 2; }, 2000));
    EXPECT_FALSE(Link().ErrorLimitPassed());
    LinkTick();
    EXPECT_EQ(Link().ErrorCount.load(), 3);
    LinkTick();
    EXPECT_TRUE(Link().ErrorLimitPassed());
    QTest::qWait(50);
    EXPECT_EQ(identRequests(), 2);
}

// The count and the text of the last error go to the status bar when "View Error Count" is
// checked; a code is shown once, and a missing account number is reported to the window.
TEST_F(LinkTickTest, ShowsTheErrorCountWithTheLastErrorOnce)
{
    window.viewErrors = true;
    ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Connecting"), true);
    LinkState& l = Link();
    l.LinkConnected = true;  // no transport: requests go nowhere
    l.ErrorCount = 2;
    l.LastLinkError = LinkErrCheckSum;
    LinkTick();
    LinkTick();
    l.LastLinkError = LinkErrAccountMissing;
    LinkTick();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.hexLines, (QStringList{"Errors: 2 (Check Sum)", "Errors: 3 (No Answer)", "Errors: 4 (AccountNo Missing)"}));
    EXPECT_EQ(window.Posted(), QList<int>{4});
    // The account message ends that tick: nothing was counted.
    EXPECT_EQ(l.ErrorCount.load(), 4);
    EXPECT_EQ(speNotify()->Message->text(), QStringLiteral("Checking Passcode."));
}

TEST_F(LinkTickTest, StaysOutOfTheWayOfATransfer)
{
    PanelLink link(2, 0, Transport::Pty);
    Link().TransferActive = true;
    Link().ErrorCount = 5;
    LinkTick();
    QTest::qWait(50);
    EXPECT_TRUE(link.sim->Received().isEmpty());
    EXPECT_EQ(Link().ErrorCount.load(), 5);
    EXPECT_FALSE(Link().TickBusy);
}

TEST_F(LinkTickTest, HangUpCommandOfEachVariant)
{
    const struct {
        int variant;
        QByteArray command;
    } rows[] = {{0, "DH"}, {1, QByteArray(1, char(0xF0))}, {2, "HO"}, {3, "HO"}, {4, ""}};
    for (const auto& row : rows) {
        Link().PendingCommand.Clear();
        Link().PendingData.Set("x");
        Link().LinkVariant = row.variant;
        SendHangUp();
        EXPECT_EQ(Link().PendingCommand.Get(), row.command) << row.variant;
    }
}

// Over TCP on variant 3: identification and the status poll through the envelope; a pending
// goodbye goes out in place of the next poll.
TEST_F(LinkTickTest, SendsTheGoodbyeInPlaceOfTheNextPoll)
{
    PanelLink link(14, 3, Transport::Tcp);
    LinkTick();
    TickAfterReply();
    ASSERT_TRUE(Link().PanelIdentified);
    TickAfterReply();
    Link().HangUpPending = true;
    TickAfterReply();
    EXPECT_FALSE(Link().HangUpPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.panel->Commands().contains("HO"); }, 2000));
    EXPECT_EQ(link.panel->Commands(), (QList<QByteArray>{"DP", "UD", "UD", "HO"}));
}

// Variant 1 answers a poll with a data unit and a "W" unit: the pair is a status; a data unit
// alone leaves the tick without a request.
TEST_F(LinkTickTest, CellularStatusNeedsItsDataUnit)
{
    window.cellular = true;
    PanelLink link(14, 1, Transport::Pty);
    ASSERT_TRUE(link.Identify());
    Link().ErrorCount = 2;
    const quint64 units = Link().UnitCounter;
    LinkTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Link().UnitCounter >= units + 2; }, 2000));
    LinkTick();
    EXPECT_EQ(Link().ErrorCount.load(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Link().UnitCounter >= units + 4; }, 2000));
    const int requests = int(link.panel->Commands().size());
    // The reply is the data unit before the "W".
    Link().PublishReply((Link().Reply() + LinkState::kSlots - 1) % LinkState::kSlots);
    LinkTick();
    QTest::qWait(50);
    EXPECT_EQ(int(link.panel->Commands().size()), requests);
    EXPECT_EQ(Link().Reply(), LinkState::kNoReply);
}

// A dial-out session whose panel calls back: the tick that identifies it hangs up, the next
// one ends the session, and the ring of the callback is answered.
TEST_F(LinkTickTest, HangsUpForTheCallbackAndAnswersItsRing)
{
    auto panel = std::make_shared<sim::FramedPanel>(2, 0);
    QByteArray callback = sim::FramedPanel::IdentAnswer(2, 0);
    callback.replace(0, 2, "RC");
    panel->SetIdentAnswer(callback);
    auto modem = std::make_shared<sim::ModemResponder>(panel);
    SimOnPort port(modem);
    port.sim.SetPanelType(2);
    TCommModem comm;
    comm.Settings.clear();
    comm.SetCommPort(kSimPort);
    comm.SetOnCommEvent([](TCommModem* sender) { CommReceive(sender); });
    SetLinkComm(&comm);
    ASSERT_TRUE(comm.SetPortOpen(true));
    comm.SetOutput("ATD5551234\r");
    ASSERT_TRUE(QTest::qWaitFor([] { return Link().LinkConnected.load(); }, 2000));

    data.connecting = true;
    // The line drops as the disconnect drops it: DTR off, the modem hangs up.
    window.onDisconnect = [&] {
        Link().LinkConnected = false;
        comm.SetDTREnable(false);
        comm.SetOutput("ATH\r");
        EXPECT_TRUE(QTest::qWaitFor([&] { return modem->Commands().contains("ATH"); }, 2000));
        comm.SetDTREnable(true);
    };
    ShowNotify(QStringLiteral("Pravel"), QStringLiteral("Dialing"), true);
    LinkTick();
    TickAfterReply();
    ASSERT_TRUE(Link().PanelIdentified);
    EXPECT_TRUE(Link().CallbackWait);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->Commands().contains("DH"); }, 2000));
    LinkTick();
    EXPECT_EQ(window.disconnects.load(), 1);
    EXPECT_FALSE(Link().PanelIdentified);
    EXPECT_FALSE(modem->DataMode());

    port.sim.Ring();
    ASSERT_TRUE(QTest::qWaitFor([] { return Link().UnitBytes((Link().WriteSlot + 4) % 5) == "RING"; }, 2000));
    LinkTick();
    EXPECT_FALSE(Link().CallbackWait);
    EXPECT_FALSE(data.connecting);
    ASSERT_TRUE(QTest::qWaitFor([] { return Link().LinkConnected.load(); }, 2000));
    EXPECT_TRUE(modem->Commands().contains("ATA"));
    SetLinkComm(nullptr);
}

// The timer thread runs the tick; the work it hands the user-interface thread is done there.
TEST_F(LinkTickTest, RunsOnTheTimerThread)
{
    RegisterMonitor("monTarsel_2");
    PanelLink link(2, 0, Transport::Pty);
    ThrTimer timer;
    timer.WaitCreated();
    timer.SetInterval(20);
    timer.SetOnTimer([] { LinkTick(); });
    timer.SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return Link().PanelIdentified.load(); }, 3000));
    ShowDynForm(QStringLiteral("monTarsel_2"), dfCreate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitorLog.count(QStringLiteral("arrived")) >= 3; }, 3000));
    timer.SetEnabled(false);
}

}  // namespace
}  // namespace pravel
