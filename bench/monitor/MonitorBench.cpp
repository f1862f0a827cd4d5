// What an installer sees of the Tarsel monitor's live state. The whole program runs as in the
// monitor tests: a real database, the main window offscreen, the simulated panel of a Tarsel XL
// (type 14, one-reply status) on a pseudo-terminal behind a simulated modem, the monitor window on
// screen. Three figures:
//  - PollCycle: the link tick at its own 3000 ms. The time between two stored statuses as a share
//    of the tick's interval (it should stay 1.00), and the time from a status reply's arrival at
//    the read thread (the receiver names it the reply) to the end of the refresh that shows it.
//    The tick takes the reply to its request at its next turn, so nearly all of that is the wait
//    for the tick.
//  - StatusToControls: a fast link tick; each iteration opens or closes one zone in the panel and
//    measures from the first stored status that carries the change (the link tick's store into
//    the monitor's data half) to the end of the refresh that shows it in the zone grid, with the
//    window repainting itself without pause (argument 1) and, for comparison, idle (0).
// Reported: the median, the 95th percentile and the largest, in milliseconds.

#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/MonitorHooks.h"
#include "link/ReplyWait.h"
#include "mainwindow/SessionHooks.h"
#include "monitor/MonTarsel.h"
#include "params/ParamGrid.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace pravel;

namespace {

constexpr int kTickMs = 3000;

QElapsedTimer& since()
{
    static QElapsedTimer t;
    return t;
}

// Runs the event loop as the program's own loop runs (it sleeps until an event comes) until done()
// holds, or ms have passed; done() is asked every few milliseconds. A wait that slept in steps
// between its looks at the events (QTest::qWaitFor sleeps 10 ms at a time) would delay every
// refresh by up to a step, which the program never does.
bool runUntil(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start();
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Notes when each unit the receiver completes arrives: a thread of its own that wakes with the
// link's reply waits whenever a unit is received.
class ArrivalWatch {
public:
    ArrivalWatch()
    {
        seen_ = Link().UnitCounter.load();
        thread_ = std::thread([this] { run(); });
    }
    ~ArrivalWatch()
    {
        stop_.store(true);
        thread_.join();
    }
    // When the unit of that serial was received; -1 when it was not seen.
    qint64 ArrivedAt(quint64 serial) const
    {
        std::lock_guard<std::mutex> lock(lock_);
        const auto it = arrivals_.lower_bound(serial);
        return it == arrivals_.end() ? -1 : it->second;
    }

private:
    void run()
    {
        LinkState& l = Link();
        while (!stop_.load()) {
            WaitLinkCondition([&] { return stop_.load() || l.UnitCounter.load() != seen_; }, 200, false);
            const quint64 now = l.UnitCounter.load();
            if (now == seen_)
                continue;
            const qint64 at = since().nsecsElapsed();
            std::lock_guard<std::mutex> lock(lock_);
            // Units that came together between two looks share the time of the look.
            arrivals_[now] = at;
            seen_ = now;
        }
    }

    std::atomic<bool> stop_{false};
    quint64 seen_ = 0;
    mutable std::mutex lock_;
    std::map<quint64, qint64> arrivals_;
    std::thread thread_;
};

// Stands in the registry for the monitor's data half: stores through it and notes every stored
// status with the arrival of its reply, and when the first status carrying an awaited zone state
// was stored.
class TimedStatus : public MonitorStatus {
public:
    explicit TimedStatus(std::shared_ptr<MonitorStatus> real) : real_(std::move(real)) {}
    bool StoreStatusFrame(int which) override
    {
        const LinkState& l = Link();
        const quint64 serial = l.UnitSerial(l.Reply());
        const bool stored = real_->StoreStatusFrame(which);
        if (!stored)
            return stored;
        const qint64 now = since().nsecsElapsed();
        {
            std::lock_guard<std::mutex> lock(lock_);
            stores_.push_back({now, serial});
        }
        const int zone = zone_.load();
        if (zone > 0 && storedAt_.load() < 0) {
            const QByteArray status = static_cast<MonitorStatusBase&>(*real_).Status();
            const bool open = (quint8(status.at(7 + zone)) & 0x01) != 0;
            if (open == wantOpen_.load())
                storedAt_.store(now);
        }
        return stored;
    }
    void StatusArrived() override { real_->StatusArrived(); }

    void Await(int zone, bool open)
    {
        storedAt_.store(-1);
        wantOpen_.store(open);
        zone_.store(zone);
    }
    qint64 StoredAt() const { return storedAt_.load(); }

    struct Store {
        qint64 at;
        quint64 serial;
    };
    std::vector<Store> Stores() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return stores_;
    }

private:
    std::shared_ptr<MonitorStatus> real_;
    std::atomic<int> zone_{0};
    std::atomic<bool> wantOpen_{false};
    std::atomic<qint64> storedAt_{-1};
    mutable std::mutex lock_;
    std::vector<Store> stores_;
};

class Harness : public test::MonitorSession {
public:
    void TestBody() override {}

    bool Start(bool redraw, int tickMs = 0)
    {
        if (tickMs > 0) {
            LinkTiming t = CurrentLinkTiming();
            t.LinkTickMs = tickMs;
            SetLinkTiming(t);
        }
        SetUp();
        Connect(14, 3, test::Line::Modem, QStringLiteral("FH020400"), Pattern(3));
        monitor_ = WaitMonitor<TmonTarsel_2>("monTarsel_2", 4 * std::max(tickMs, 10000));
        if (!monitor_ || ::testing::Test::HasFailure())
            return false;
        panel->Live().SetTimeRunning(false);
        watch_ = std::make_unique<ArrivalWatch>();
        timed_ = std::make_shared<TimedStatus>(MonitorStatusOf(QStringLiteral("monTarsel_2")));
        RegisterMonitorStatus(QStringLiteral("monTarsel_2"), timed_);
        MainLinkHooks().RefreshMonitorControls = [this] {
            RefreshMonitorControls();
            const qint64 now = since().nsecsElapsed();
            shownAt_ = now;
            shown_.push_back(now);
        };
        monitor_->show();
        // The window busy redrawing: a full repaint whenever the event loop is free.
        redraw_.setInterval(0);
        QObject::connect(&redraw_, &QTimer::timeout, monitor_, [this] { monitor_->repaint(); });
        if (redraw)
            redraw_.start();
        return true;
    }

    void Stop()
    {
        redraw_.stop();
        if (monitor_)
            monitor_->hide();
        if (timed_)
            UnregisterMonitorStatus(QStringLiteral("monTarsel_2"), timed_.get());
        TearDown();
        watch_.reset();
    }

    // Opens or closes a zone and returns the milliseconds from the stored status to the refresh
    // that showed it; negative when it did not show.
    double Toggle(int zone, bool open)
    {
        timed_->Await(zone, open);
        panel->Live().SetZoneOpen(zone, open);
        const QString wanted = open ? QStringLiteral("Open") : QStringLiteral("Normal");
        qint64 shown = -1;
        const bool ok = runUntil(
            [&] {
                if (monitor_->ZoneGrd->GetEditText(3, zone) != wanted)
                    return false;
                shown = shownAt_;
                return true;
            },
            20000);
        if (!ok || timed_->StoredAt() < 0 || shown < timed_->StoredAt())
            return -1;
        return double(shown - timed_->StoredAt()) / 1e6;
    }

    // One stored status and the end of the refresh that followed it.
    struct Cycle {
        qint64 stored = -1;
        qint64 arrived = -1;
        qint64 shown = -1;
    };
    // Waits for the next status stored after the last one returned and the refresh that shows
    // it; stored -1 when none came in time.
    Cycle NextCycle(int ms)
    {
        Cycle c;
        const bool ok = runUntil(
            [&] {
                const std::vector<TimedStatus::Store> stores = timed_->Stores();
                if (stores.size() <= cyclesTaken_)
                    return false;
                const TimedStatus::Store& s = stores[cyclesTaken_];
                const auto after = std::find_if(shown_.begin(), shown_.end(), [&](qint64 t) { return t >= s.at; });
                if (after == shown_.end())
                    return false;
                c.stored = s.at;
                c.arrived = watch_->ArrivedAt(s.serial);
                c.shown = *after;
                return true;
            },
            ms);
        if (!ok)
            return Cycle();
        ++cyclesTaken_;
        return c;
    }

private:
    TmonTarsel_2* monitor_ = nullptr;
    std::shared_ptr<TimedStatus> timed_;
    QTimer redraw_;
    qint64 shownAt_ = -1;
    std::vector<qint64> shown_;
    size_t cyclesTaken_ = 0;
    std::unique_ptr<ArrivalWatch> watch_;
};

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

void StatusToControls(benchmark::State& state)
{
    Harness h;
    if (!h.Start(state.range(0) != 0)) {
        state.SkipWithError("the simulated panel could not be reached");
        h.Stop();
        return;
    }
    std::vector<double> latencies;
    int round = 0;
    for (auto _ : state) {
        const int zone = 1 + round % 8;
        const bool open = (round / 8) % 2 == 0;
        ++round;
        const double ms = h.Toggle(zone, open);
        if (ms < 0) {
            state.SkipWithError("the monitor did not show the change");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        latencies.push_back(ms);
    }
    h.Stop();
    if (latencies.empty())
        return;
    state.counters["p50_ms"] = quantile(latencies, 0.50);
    state.counters["p95_ms"] = quantile(latencies, 0.95);
    state.counters["max_ms"] = quantile(latencies, 1.0);
}
// Argument 1: the window repaints itself whenever the event loop is free; 0: it stays idle.
BENCHMARK(StatusToControls)->Arg(1)->Arg(0)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void PollCycle(benchmark::State& state)
{
    Harness h;
    if (!h.Start(true, kTickMs)) {
        state.SkipWithError("the simulated panel could not be reached");
        h.Stop();
        return;
    }
    // The cycle the showing of the window began in is not a whole one.
    Harness::Cycle previous = h.NextCycle(4 * kTickMs);
    std::vector<double> ratios;
    std::vector<double> arrivals;
    for (auto _ : state) {
        const Harness::Cycle c = h.NextCycle(4 * kTickMs);
        if (c.stored < 0 || previous.stored < 0 || c.arrived < 0) {
            state.SkipWithError("no status was stored and shown within four ticks");
            break;
        }
        const double cycleMs = double(c.stored - previous.stored) / 1e6;
        state.SetIterationTime(cycleMs / 1000.0);
        ratios.push_back(cycleMs / kTickMs);
        arrivals.push_back(double(c.shown - c.arrived) / 1e6);
        previous = c;
    }
    h.Stop();
    if (ratios.empty())
        return;
    double sum = 0;
    for (double r : ratios)
        sum += r;
    state.counters["cycle_of_tick"] = sum / double(ratios.size());
    state.counters["cycle_max_of_tick"] = quantile(ratios, 1.0);
    state.counters["arrival_p50_ms"] = quantile(arrivals, 0.50);
    state.counters["arrival_p95_ms"] = quantile(arrivals, 0.95);
    state.counters["arrival_max_ms"] = quantile(arrivals, 1.0);
}
// The window repaints itself whenever the event loop is free, as in StatusToControls(1).
BENCHMARK(PollCycle)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtime;
    if (runtime.isValid())
        setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    since().start();
    ::testing::InitGoogleTest(&argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
