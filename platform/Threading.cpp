#include "platform/Threading.h"

#include "platform/TsanSync.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace pravel {

namespace {

struct SyncCall {
    std::function<void()> fn;
    std::exception_ptr failure;
    bool done = false;
};

// Calls waiting for the user-interface thread. A queued event makes the event loop run them;
// a user-interface thread that waits for a worker runs them itself.
std::mutex g_lock;
std::condition_variable g_changed;
std::deque<std::shared_ptr<SyncCall>> g_pending;

// The event that makes the event loop run the waiting calls. An event of our own rather than a
// queued functor, so that the hand-over can be told to ThreadSanitizer like any posted event.
class RunPendingEvent : public QEvent {
public:
    RunPendingEvent() : QEvent(Type()) {}
    static QEvent::Type Type()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
};

class PendingRunner : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != RunPendingEvent::Type())
            return QObject::event(e);
        RunPendingSynchronized();
        return true;
    }
};

// Lives on the user-interface thread for the rest of the process.
QObject* pendingRunner(QCoreApplication* app)
{
    static QObject* runner = [app] {
        auto* r = new PendingRunner;
        r->moveToThread(app->thread());
        return r;
    }();
    return runner;
}

}  // namespace

QEvent::Type UserCodeEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostUserCode(QObject* receiver, int code)
{
    if (!receiver)
        return;
    auto* event = new UserCodeEvent(code);
    PRAVEL_TSAN_RELEASE(event);
    QCoreApplication::postEvent(receiver, event);
}

bool IsUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void CallSynchronized(const std::function<void()>& fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || IsUiThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<SyncCall>();
    call->fn = fn;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_pending.push_back(call);
    }
    g_changed.notify_all();
    auto* event = new RunPendingEvent;
    PRAVEL_TSAN_RELEASE(event);
    QCoreApplication::postEvent(pendingRunner(app), event);
    std::unique_lock<std::mutex> lock(g_lock);
    g_changed.wait(lock, [&] { return call->done; });
    if (call->failure)
        std::rethrow_exception(call->failure);
}

int RunPendingSynchronized()
{
    int ran = 0;
    for (;;) {
        std::shared_ptr<SyncCall> call;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_pending.empty())
                break;
            call = g_pending.front();
            g_pending.pop_front();
        }
        std::exception_ptr failure;
        try {
            call->fn();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(g_lock);
            call->failure = failure;
            call->done = true;
        }
        g_changed.notify_all();
        ++ran;
    }
    return ran;
}

bool WaitServingSynchronized(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(qMax(timeoutMs, 0));
    const bool serve = IsUiThread();
    for (;;) {
        if (serve)
            RunPendingSynchronized();
        if (done())
            return true;
        if (deadline.hasExpired())
            return done();
        // Woken at once by a new call; the predicate's own change is seen within a few ms.
        std::unique_lock<std::mutex> lock(g_lock);
        g_changed.wait_for(lock, std::chrono::milliseconds(qMin<qint64>(5, qMax<qint64>(deadline.remainingTime(), 0))),
                           [&] { return serve && !g_pending.empty(); });
    }
}

}  // namespace pravel
