/*
 * Hands out time through a replaceable clock: readers go through one atomic pointer, which starts
 * at the built-in system clock, so a swap takes effect at the next read.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace pravel {

namespace {

class SystemClock final : public Clock {
public:
    qint64 SteadyMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    QDateTime LocalNow() override { return QDateTime::currentDateTime(); }
};

SystemClock g_system;
std::atomic<Clock*> g_clock{&g_system};

}  // namespace

Clock& CurrentClock()
{
    return *g_clock.load(std::memory_order_acquire);
}

void SetClock(Clock* clock)
{
    g_clock.store(clock ? clock : &g_system, std::memory_order_release);
}

quint32 TickCount()
{
    // Keeps the low 32 bits: a steady count of 4294967297 ms gives tick 1.
    return quint32(CurrentClock().SteadyMs());
}

}  // namespace pravel
