#pragma once

// Time as the program reads it: a steady millisecond count for delays and time-outs, and the
// local wall time for time stamps. Tests install their own clock.

#include <QDateTime>

#include <cstdint>

namespace pravel {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock; never goes back.
    virtual qint64 SteadyMs() = 0;
    virtual QDateTime LocalNow() = 0;
};

// The clock in use; the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (nullptr restores the system clock). The caller keeps ownership.
void SetClock(Clock* clock);

// The steady count as the old 32-bit tick count: wraps after 49.7 days, so compare ticks only
// through their signed 32-bit difference.
quint32 TickCount();
inline qint64 SteadyMs() { return CurrentClock().SteadyMs(); }

}  // namespace pravel
