#include "link/ThrTimer.h"

#include "platform/Threading.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pravel {

ThrTimer::ThrTimer(bool createSuspended, QObject* parent) : QThread(parent), timing_(CurrentLinkTiming())
{
    setObjectName(QStringLiteral("ThrTimer"));
    if (!createSuspended)
        Start();
}

ThrTimer::~ThrTimer()
{
    if (isRunning()) {
        quit();
        WaitServingSynchronized([this] { return isFinished(); }, std::numeric_limits<int>::max());
    }
    wait();
    // The end of run() is published under lock_ too, so that all it did is seen here also by
    // tools that do not see inside Qt's own thread bookkeeping.
    std::lock_guard<std::mutex> lock(lock_);
}

void ThrTimer::Start()
{
    if (!isRunning() && !isFinished())
        start(QThread::LowPriority);
}

void ThrTimer::run()
{
    QTimer timer;
    connect(&timer, &QTimer::timeout, &timer, [this] { tick(); }, Qt::DirectConnection);
    timer.setInterval(interval_.load());
    if (enabled_.load())
        timer.start();
    // Changes made on other threads arrive through an event descriptor this thread watches, so
    // no Qt object is handed between the threads.
    const int changeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::unique_ptr<QSocketNotifier> changes;
    if (changeFd >= 0) {
        changes = std::make_unique<QSocketNotifier>(changeFd, QSocketNotifier::Read);
        connect(changes.get(), &QSocketNotifier::activated, &timer, [this, &timer, changeFd] {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(changeFd, &count, sizeof count);
            const int interval = interval_.load();
            if (timer.interval() != interval)
                timer.setInterval(interval);
            if (!enabled_.load())
                timer.stop();
            else if (!timer.isActive())
                timer.start();
        });
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        timer_ = &timer;
        changeFd_ = changeFd;
        hasTimer_ = true;
    }
    created_.notify_all();
    exec();
    {
        std::lock_guard<std::mutex> lock(lock_);
        timer_ = nullptr;
        changeFd_ = -1;
        hasTimer_ = false;
    }
    changes.reset();
    if (changeFd >= 0)
        ::close(changeFd);
}

void ThrTimer::WaitCreated()
{
    const auto created = [this] { return hasTimer_; };
    std::unique_lock<std::mutex> lock(lock_);
    if (created_.wait_for(lock, std::chrono::milliseconds(timing_.TimerCreateFirstWaitMs), created))
        return;
    for (int i = 0; i < timing_.TimerCreateRetries; ++i) {
        if (IsUiThread()) {
            lock.unlock();
            QCoreApplication::processEvents();
            lock.lock();
        }
        if (created_.wait_for(lock, std::chrono::milliseconds(timing_.TimerCreateRetryWaitMs), created))
            return;
    }
    throw std::runtime_error("ThrTimer could not be Created properly.");
}

bool ThrTimer::Created() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return hasTimer_;
}

void ThrTimer::SetOnTimer(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(lock_);
    handler_ = std::move(handler);
}

void ThrTimer::SetInterval(int ms)
{
    interval_.store(std::max(ms, 1));
    applyToTimer();
}

void ThrTimer::SetEnabled(bool enabled)
{
    enabled_.store(enabled);
    applyToTimer();
}

// The timer belongs to its thread: the thread is told, and applies the stored values. Before
// the timer exists the thread applies them when it creates it.
void ThrTimer::applyToTimer()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (changeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(changeFd_, &one, sizeof one);
}

void ThrTimer::tick()
{
    // A tick that was due before a disable reached this thread does not run.
    if (!enabled_.load())
        return;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(lock_);
        handler = handler_;
    }
    Ticked.store(true);
    if (!handler)
        return;
    try {
        handler();
    } catch (const std::exception& e) {
        qWarning("Timer handler failed: %s", e.what());
    } catch (...) {
        qWarning("Timer handler failed.");
    }
}

void ThrTimer::CallSynchronized(const std::function<void()>& fn)
{
    pravel::CallSynchronized(fn);
}

}  // namespace pravel
