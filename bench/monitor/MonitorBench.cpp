// The time from a status stored into the Tarsel monitor's data half (by the link tick, from the
// reply the read thread put into the ring) to the monitor's controls showing it. The whole program
// runs as in the monitor tests: a real database, the main window offscreen, the simulated panel of
// a Tarsel XL (type 14, one-reply status) on a pseudo-terminal behind a simulated modem, with a
// fast link tick. Each iteration opens or closes one zone in the panel and measures from the first
// status that carries the change to the end of the refresh that shows it in the zone grid, with
// the window repainting itself without pause (argument 1) and, for comparison, idle (0).
// Reported: the median, the 95th percentile and the largest, in milliseconds.

#include "link/MonitorHooks.h"
#include "mainwindow/SessionHooks.h"
#include "monitor/MonTarsel.h"
#include "params/ParamGrid.h"
#include "tests/monitor/MonitorFixture.h"
#include "tools/panelsim/LivePanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

using namespace pravel;

namespace {

QElapsedTimer& since()
{
    static QElapsedTimer t;
    return t;
}

// Stands in the registry for the monitor's data half: stores through it and notes when the
// first status carrying the awaited zone state was stored.
class TimedStatus : public MonitorStatus {
public:
    explicit TimedStatus(std::shared_ptr<MonitorStatus> real) : real_(std::move(real)) {}
    bool StoreStatusFrame(int which) override
    {
        const bool stored = real_->StoreStatusFrame(which);
        const int zone = zone_.load();
        if (stored && zone > 0 && storedAt_.load() < 0) {
            const QByteArray status = static_cast<MonitorStatusBase&>(*real_).Status();
            const bool open = (quint8(status.at(7 + zone)) & 0x01) != 0;
            if (open == wantOpen_.load())
                storedAt_.store(since().nsecsElapsed());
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
    MonitorStatus* Real() const { return real_.get(); }

private:
    std::shared_ptr<MonitorStatus> real_;
    std::atomic<int> zone_{0};
    std::atomic<bool> wantOpen_{false};
    std::atomic<qint64> storedAt_{-1};
};

class Harness : public test::MonitorSession {
public:
    void TestBody() override {}

    bool Start(bool redraw)
    {
        SetUp();
        Connect(14, 3, test::Line::Modem, QStringLiteral("FH020400"), Pattern(3));
        monitor_ = WaitMonitor<TmonTarsel_2>("monTarsel_2");
        if (!monitor_ || ::testing::Test::HasFailure())
            return false;
        panel->Live().SetTimeRunning(false);
        timed_ = std::make_shared<TimedStatus>(MonitorStatusOf(QStringLiteral("monTarsel_2")));
        RegisterMonitorStatus(QStringLiteral("monTarsel_2"), timed_);
        MainLinkHooks().RefreshMonitorControls = [this] {
            RefreshMonitorControls();
            shownAt_ = since().nsecsElapsed();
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
    }

    // Opens or closes a zone and returns the milliseconds from the stored status to the refresh
    // that showed it; negative when it did not show.
    double Toggle(int zone, bool open)
    {
        timed_->Await(zone, open);
        panel->Live().SetZoneOpen(zone, open);
        const QString wanted = open ? QStringLiteral("Open") : QStringLiteral("Normal");
        qint64 shown = -1;
        const bool ok = QTest::qWaitFor(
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

private:
    TmonTarsel_2* monitor_ = nullptr;
    std::shared_ptr<TimedStatus> timed_;
    QTimer redraw_;
    qint64 shownAt_ = -1;
};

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
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = latencies.back();
}
// Argument 1: the window repaints itself whenever the event loop is free; 0: it stays idle.
BENCHMARK(StatusToControls)->Arg(1)->Arg(0)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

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
