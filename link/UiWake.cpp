/*
 * Hands functions from other threads to the user-interface thread. PostToLinkUi adds to g_work and
 * raises the event descriptor; the notifier's handler then empties the queue and emits Woken.
 * Until LinkUiWake has created the descriptor, a queued Qt call empties the queue instead.
 */
#include "link/UiWake.h"

#include "platform/Threading.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace pravel {

namespace {

std::mutex g_lock;
std::vector<std::function<void()>> g_work;
std::atomic<LinkUiWaker*> g_waker{nullptr};
std::atomic<int> g_fd{-1};

void runWork()
{
    std::vector<std::function<void()>> work;
    {
        // The lock covers only the swap, so other threads can queue more while the functions run.
        std::lock_guard<std::mutex> lock(g_lock);
        work.swap(g_work);
    }
    for (const auto& fn : work)
        fn();
}

void signal()
{
    const int fd = g_fd.load();
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    // Writes add up in the descriptor: three before a read give one wake with count 3, which is
    // why runWork takes the whole queue.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

LinkUiWaker* LinkUiWake()
{
    if (LinkUiWaker* waker = g_waker.load())
        return waker;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !IsUiThread())
        return nullptr;
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto* waker = new LinkUiWaker;
    waker->setParent(app);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, waker);
    QObject::connect(notifier, &QSocketNotifier::activated, waker, [waker, fd] {
        std::uint64_t count = 0;
        // Resetting the counter before the work runs keeps a signal raised meanwhile, which then
        // causes another wake.
        [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
        runWork();
        emit waker->Woken();
    });
    QObject::connect(waker, &QObject::destroyed, [fd] {
        g_waker.store(nullptr);
        g_fd.store(-1);
        ::close(fd);
    });
    g_fd.store(fd);
    g_waker.store(waker);
    return waker;
}

void PostToLinkUi(std::function<void()> fn)
{
    if (!fn)
        return;
    // A direct call can run ahead of work that other threads have already queued.
    if (IsUiThread()) {
        fn();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_work.push_back(std::move(fn));
    }
    if (g_fd.load() >= 0) {
        signal();
        return;
    }
    // No waker yet (the user-interface thread has not used the link): the work waits for it.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { runWork(); }, Qt::QueuedConnection);
}

void WakeLinkUi()
{
    // With nothing queued the handler still emits Woken; without a descriptor this does nothing.
    signal();
}

}  // namespace pravel
