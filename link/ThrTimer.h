#pragma once

// A thread that owns a timer and runs its own event loop, so the timer's handler runs outside
// the user-interface thread. The main window creates two: the link tick and the supervision
// step. Interval, handler and enabled state may be set from any thread at any time; changes
// are carried out on the timer's own thread. The handler reaches the user interface only by
// posted user codes or through CallSynchronized.

#include "link/LinkTiming.h"

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QTimer;

namespace pravel {

class ThrTimer : public QThread {
    Q_OBJECT
public:
    // Started at once (lower priority) unless created suspended; Start() starts it later.
    explicit ThrTimer(bool createSuspended = false, QObject* parent = nullptr);
    // Ends the event loop and waits for the thread (serving synchronized calls meanwhile, so a
    // handler blocked in CallSynchronized cannot hold the close up).
    ~ThrTimer() override;

    void Start();
    // Waits until the thread has created its timer; raises std::runtime_error "ThrTimer could
    // not be Created properly." when it has not after the first wait and the retries of
    // LinkTiming (200 ms + 30 x 200 ms), letting the user interface work between the retries.
    void WaitCreated();
    bool Created() const;

    // The timer's handler; runs on the timer thread. An exception it raises is reported and
    // swallowed.
    void SetOnTimer(std::function<void()> handler);
    void SetInterval(int ms);
    int Interval() const { return interval_.load(); }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_.load(); }

    // Set just before each tick's handler runs; the handler (or its caller) clears it.
    std::atomic<bool> Ticked{false};

    // Runs fn on the user-interface thread and returns when it has run.
    void CallSynchronized(const std::function<void()>& fn);

protected:
    void run() override;

private:
    void applyToTimer();
    void tick();

    LinkTiming timing_;
    std::atomic<int> interval_{1000};
    std::atomic<bool> enabled_{false};

    mutable std::mutex lock_;
    std::condition_variable created_;
    QTimer* timer_ = nullptr;  // lives on the timer thread; set while its loop runs
    int changeFd_ = -1;        // signalled when interval or enabled state changed
    bool hasTimer_ = false;
    std::function<void()> handler_;
};

}  // namespace pravel
