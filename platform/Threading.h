#pragma once

// The ways other threads reach the user-interface thread: numbered user-code events posted to
// a receiver (they are handled in order by the receiver's event loop), and a blocking call that
// runs a function on the user-interface thread and returns when it has run.

#include <QEvent>
#include <QObject>

#include <functional>

namespace pravel {

class UserCodeEvent : public QEvent {
public:
    explicit UserCodeEvent(int code) : QEvent(EventType()), code_(code) {}
    int Code() const { return code_; }
    static QEvent::Type EventType();

private:
    int code_;
};

// Posts a user-code event; safe from any thread. Events to a receiver destroyed meanwhile are
// dropped by Qt.
void PostUserCode(QObject* receiver, int code);

bool IsUiThread();

// Runs fn on the user-interface thread and waits for it: directly when already there, else as
// a blocking queued call. An exception fn raises is passed back to the caller's thread. Never
// call it from another thread while the user-interface thread waits for that thread.
void CallSynchronized(const std::function<void()>& fn);

// Runs, on the user-interface thread, the calls other threads are blocked in CallSynchronized
// for. Returns how many ran.
int RunPendingSynchronized();

// Waits on the user-interface thread until done() is true or timeoutMs have passed, running
// meanwhile the synchronized calls of other threads (and nothing else), so a thread that calls
// CallSynchronized while the user-interface thread waits for it to end cannot dead-lock the two.
// On other threads it simply waits. Returns done().
bool WaitServingSynchronized(const std::function<bool()>& done, int timeoutMs);

}  // namespace pravel
