#pragma once

// Every fixed delay of the panel link in one place. The defaults are the program's values;
// tests install shorter ones. Objects take a copy when they are created (or a port when it is
// opened), so a change never reaches a wait that is already running.

namespace pravel {

struct LinkTiming {
    // Serial transport.
    int WriteTimeOutMs = 2000;        // how long SetOutput waits for its bytes to be written
    int IoSetupWaitMs = 30000;        // how long opening a port waits for its threads to start
    int ThreadStopWaitMs = 30000;     // how long closing a port waits for each thread to end
    int ModemStatusPollMs = 20;       // how often control lines are read where no change is signalled

    // Thread timer.
    int TimerCreateFirstWaitMs = 200;  // first wait of WaitCreated
    int TimerCreateRetries = 30;       // further waits, each after the user interface had its turn
    int TimerCreateRetryWaitMs = 200;

    // USB serial adapter reset.
    int UsbReenableWaitMs = 3000;  // how long the reset waits for the port to come back
};

LinkTiming CurrentLinkTiming();
void SetLinkTiming(const LinkTiming& timing);

// Installs a timing for the life of the object (tests).
class ScopedLinkTiming {
public:
    explicit ScopedLinkTiming(const LinkTiming& timing) : saved_(CurrentLinkTiming()) { SetLinkTiming(timing); }
    ~ScopedLinkTiming() { SetLinkTiming(saved_); }
    ScopedLinkTiming(const ScopedLinkTiming&) = delete;
    ScopedLinkTiming& operator=(const ScopedLinkTiming&) = delete;

private:
    LinkTiming saved_;
};

}  // namespace pravel
