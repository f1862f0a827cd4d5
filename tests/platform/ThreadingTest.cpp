#include "platform/Threading.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

class CodeCollector : public QObject {
public:
    QList<int> codes;

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == pravel::UserCodeEvent::EventType())
            codes.append(static_cast<pravel::UserCodeEvent*>(event)->Code());
    }
};

TEST(Threading, UserCodesPostedFromAnotherThreadArriveInOrder)
{
    CodeCollector target;
    std::unique_ptr<QThread> t(QThread::create([&] {
        pravel::PostUserCode(&target, 1);
        pravel::PostUserCode(&target, 3);
        pravel::PostUserCode(&target, 2);
    }));
    t->start();
    t->wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(target.codes, QList<int>({1, 3, 2}));
}

TEST(Threading, CallSynchronizedRunsOnTheUiThreadAndPassesErrorsBack)
{
    EXPECT_TRUE(pravel::IsUiThread());
    int direct = 0;
    pravel::CallSynchronized([&] { direct = 1; });
    EXPECT_EQ(direct, 1);

    // Read after the thread's end, which reaches this thread through Qt's event queue: atomics,
    // so the order does not rest on Qt's locks alone.
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> caught{false};
    std::atomic<bool> blockedUntilDone{false};
    std::unique_ptr<QThread> t(QThread::create([&] {
        pravel::CallSynchronized([&] { ranOn = QThread::currentThread(); });
        blockedUntilDone = ranOn.load() != nullptr;
        try {
            pravel::CallSynchronized([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    }));
    QEventLoop loop;
    QObject::connect(t.get(), &QThread::finished, &loop, &QEventLoop::quit);
    t->start();
    loop.exec();
    EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(blockedUntilDone);
    EXPECT_TRUE(caught);
}

}  // namespace

namespace {

TEST(Threading, AWaitOnTheUiThreadServesTheCallsOfTheThreadItWaitsFor)
{
    std::atomic<bool> finished{false};
    bool ranOnUi = false;
    std::thread worker([&] {
        pravel::CallSynchronized([&] { ranOnUi = pravel::IsUiThread(); });
        finished = true;
    });
    // No event loop runs here: only the serving wait lets the worker's call through.
    EXPECT_TRUE(pravel::WaitServingSynchronized([&] { return finished.load(); }, 3000));
    worker.join();
    EXPECT_TRUE(ranOnUi);
    // The queued wake-up that is still pending finds nothing left to run.
    EXPECT_EQ(pravel::RunPendingSynchronized(), 0);
    EXPECT_FALSE(pravel::WaitServingSynchronized([] { return false; }, 20));
}

}  // namespace
