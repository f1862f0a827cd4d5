/*
 * Runs the two threads that serve an open port: one polls it for bytes and line changes and
 * reports events, the other writes queued requests in order. Each thread object shares its State
 * with its thread through a shared_ptr, so a thread that does not stop in time can be left behind
 * with its data still valid. An eventfd in each State breaks a poll for a stop, and on the read
 * side also for a finished write. The reader needs StartComm before Start; the writer hands each
 * success to its written callback, through which NoteWriteDone makes the reader watch for the
 * output to drain.
 */
#include "link/CommThreads.h"

#include "app/CommLog.h"
#include "platform/Threading.h"

#include <QtGlobal>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pravel {

namespace {

// Most bytes taken from the port in one read (and so in one event).
constexpr size_t kReadChunk = 2048;

// Linux takes at most 15 characters here and refuses a longer name; "pravel-write" has 12.
void nameThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

// Adds one to the eventfd counter, which makes a poll on it return. Signals sent before the next
// drain merge into one wake-up.
void signalFd(int fd)
{
    const std::uint64_t one = 1;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

// Reading sets the counter back to 0; left alone, it would make every later poll return at once.
// The descriptors are non-blocking, so an empty one does not hold the thread.
void drainFd(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

// Waits (serving the synchronized calls) for a thread told to stop; one that does not end in
// time is left to end on its own, and said so.
template <class State>
bool joinStopped(const std::shared_ptr<State>& state, const char* which, int waitMs)
{
    const bool ended = WaitServingSynchronized([state] { return state->ended(); }, waitMs);
    if (ended) {
        // finished is set as the last step of run(), so this join is short.
        state->thread.join();
    } else {
        const QString path = state->port->Path();
        qWarning("The %s thread of %s did not end within %d ms; it is left to end on its own.", which,
                 qUtf8Printable(path), waitMs);
        CommLog("The %s thread of %s did not end within %d ms.\n", which, qUtf8Printable(path), waitMs);
        // Destroying a std::thread that is still joinable ends the program. The detached thread
        // holds its own reference to the State, which lives until run() returns.
        state->thread.detach();
    }
    return ended;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Read thread

struct thrReadCom::State {
    PortRef port;
    LinkTiming timing;
    int wakeFd = -1;
    std::atomic<bool> stop{false};
    // Set once a write is done, cleared when the driver's output queue is found empty.
    std::atomic<bool> txPending{false};
    std::atomic<int> code{0};
    int startStatus = -1;  // the lines when the port was handed over; changes after it are events
    std::mutex inputLock;
    QByteArray input;
    // Set before the thread starts and not changed afterwards, so it is read without a lock.
    Callback callback;
    std::mutex doneLock;
    bool finished = false;
    std::thread thread;

    ~State()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    bool ended()
    {
        std::lock_guard<std::mutex> lock(doneLock);
        return finished;
    }

    // Stores the code before the call, so that EventCode already answers for this event. After a
    // stop nothing more is reported, and exceptions end here because one leaving the thread would
    // end the program.
    void report(int c)
    {
        if (stop.load())
            return;
        code.store(c);
        if (!callback)
            return;
        try {
            callback(c);
        } catch (const std::exception& e) {
            qWarning("Port event handler failed: %s", e.what());
        } catch (...) {
            qWarning("Port event handler failed.");
        }
    }

    void run();
};

void thrReadCom::State::run()
{
    nameThread("pravel-read");
    SerialPort& p = *port;
    const int fd = p.Fd();
    ModemLines& lines = p.Lines();
    int last = startStatus;
    // A negative start status means the lines could not be read; they are then not watched at all,
    // and the 0 set below is no real state.
    const bool watchLines = last >= 0;
    last = std::max(last, 0);
    const int changeFd = lines.ChangeFd();
    std::vector<char> buffer(kReadChunk);

    while (!stop.load()) {
        pollfd fds[3] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {changeFd, POLLIN, 0}};
        // changeFd stands last in the array, so a count of 2 simply leaves it out.
        const nfds_t count = changeFd >= 0 ? 3 : 2;
        const bool pollLines = watchLines && changeFd < 0;
        // Poll sleeps without limit unless something has to be looked at again and again: lines
        // without a change descriptor, or an output queue whose emptying wakes no one.
        const int timeout = (pollLines || txPending.load()) ? std::max(timing.ModemStatusPollMs, 1) : -1;
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (stop.load())
            break;
        if (fds[1].revents)
            drainFd(wakeFd);
        if (count == 3 && fds[2].revents)
            lines.AckChange();

        if (txPending.load()) {
            int queued = 0;
            // TIOCOUTQ gives the bytes the driver has yet to send. A failed query counts as empty,
            // so the event is not held back for ever.
            if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0) {
                // Cleared before the report: a handler that writes again sets it anew through
                // NoteWriteDone, and clearing it afterwards would lose that.
                txPending.store(false);
                report(3);
            }
        }
        if (watchLines) {
            const int now = lines.Status(fd);
            if (now >= 0 && now != last) {
                // XOR leaves only the bits that differ: if CTS alone drops, only event 7 follows.
                // Several changes at once give one event each, in the order below.
                const int changed = now ^ last;
                last = now;
                if (changed & ModemLines::Rlsd)
                    report(5);
                // A ring is reported when the indicator comes on, once per ring.
                if ((changed & ModemLines::Ring) && (now & ModemLines::Ring))
                    report(6);
                if (changed & ModemLines::Cts)
                    report(7);
                if (changed & ModemLines::Dsr)
                    report(8);
            }
        }

        const short revents = fds[0].revents;
        // Input goes before a hang-up: with both flagged, the waiting bytes are read and reported
        // first, and the next round meets the hang-up again.
        if (revents & POLLIN) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got > 0) {
                {
                    std::lock_guard<std::mutex> lock(inputLock);
                    input.append(buffer.data(), got);
                }
                report(2);
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // An empty read without a hang-up or error flag is not taken as the end.
            if (got == 0 && !(revents & (POLLHUP | POLLERR)))
                continue;
        } else if (!(revents & (POLLHUP | POLLERR | POLLNVAL))) {
            continue;
        }
        // The device went away (adapter unplugged, peer closed): nothing more will come.
        if (!stop.load()) {
            CommLog("Reading from %s stopped: the port reported an error.\n", qUtf8Printable(p.Path()));
            qWarning("Reading from %s stopped: the port reported an error.", qUtf8Printable(p.Path()));
        }
        break;
    }
    std::lock_guard<std::mutex> lock(doneLock);
    finished = true;
}

thrReadCom::thrReadCom(PortRef port, const LinkTiming& timing) : s_(std::make_shared<State>())
{
    s_->port = std::move(port);
    s_->timing = timing;
}

// May block for up to ThreadStopWaitMs when the thread is still running.
thrReadCom::~thrReadCom()
{
    Stop(s_->timing.ThreadStopWaitMs);
}

// Accepts only an open terminal device. The line status taken here is the base for run(), so a
// change before the thread's first round is still reported.
bool thrReadCom::StartComm()
{
    if (!s_->port || !s_->port->IsOpen() || !::isatty(s_->port->Fd()))
        return false;
    if (s_->wakeFd < 0)
        s_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    s_->startStatus = s_->port->ModemStatus();
    return s_->wakeFd >= 0;
}

void thrReadCom::Start(Callback callback)
{
    if (s_->thread.joinable() || s_->wakeFd < 0)
        return;
    s_->callback = std::move(callback);
    std::shared_ptr<State> state = s_;
    s_->thread = std::thread([state] { state->run(); });
}

// True at once when there is no thread to join, also after an earlier Stop. The flag is set before
// the signal; otherwise the thread could wake, see no stop, drain the signal and sleep again.
bool thrReadCom::Stop(int waitMs)
{
    if (!s_->thread.joinable())
        return true;
    s_->stop.store(true);
    signalFd(s_->wakeFd);
    return joinStopped(s_, "read", waitMs);
}

bool thrReadCom::Running() const
{
    return s_->thread.joinable() && !s_->ended();
}

// Takes everything gathered so far, which may cover several events: reads of 2048 and 100 bytes
// come out as 2148, and the next call finds nothing.
QByteArray thrReadCom::GetInput()
{
    std::lock_guard<std::mutex> lock(s_->inputLock);
    QByteArray out;
    out.swap(s_->input);
    return out;
}

// Adds to the unread input without raising an event.
void thrReadCom::SetInput(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(s_->inputLock);
    s_->input.append(bytes);
}

int thrReadCom::EventCode() const
{
    return s_->code.load();
}

// Called on the write thread. The flag comes before the signal, so the woken read thread finds it
// and polls with a time-out.
void thrReadCom::NoteWriteDone()
{
    s_->txPending.store(true);
    signalFd(s_->wakeFd);
}

// ---------------------------------------------------------------------------------------------
// Write thread

namespace {

// Shared by the waiting caller and the write thread; stage is read and changed under the State's
// lock.
struct WriteRequest {
    enum class Stage { Queued, Writing, Written, Failed, Withdrawn };
    QByteArray bytes;
    Stage stage = Stage::Queued;
};

}  // namespace

struct thrWriteCom::State {
    PortRef port;
    int wakeFd = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> ready{false};
    std::mutex lock;
    // Serves both directions, new work for the thread and finished requests for the callers, hence
    // notify_all everywhere.
    std::condition_variable changed;
    std::deque<std::shared_ptr<WriteRequest>> queue;
    std::function<void()> written;
    bool finished = false;
    std::thread thread;

    ~State()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    bool ended()
    {
        std::lock_guard<std::mutex> guard(lock);
        return finished;
    }

    bool writeAll(const QByteArray& bytes);
    void run();
};

// True once the driver has taken every byte, which is not yet sent on the line. Partial writes go
// on from done: if 4 of 10 bytes are taken, the next write offers the other 6.
bool thrWriteCom::State::writeAll(const QByteArray& bytes)
{
    const int fd = port->Fd();
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (stop.load())
            return false;
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // The port takes no more for now: wait until it does, or until told to stop.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents)
            drainFd(wakeFd);
        // If the port is also writable, the next write is tried and its result decides.
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(fds[0].revents & POLLOUT))
            return false;
    }
    return true;
}

void thrWriteCom::State::run()
{
    nameThread("pravel-write");
    ready.store(true);
    for (;;) {
        std::shared_ptr<WriteRequest> request;
        std::function<void()> onWritten;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return stop.load() || !queue.empty(); });
            if (stop.load())
                break;
            request = queue.front();
            // Leaving the queue and becoming Writing happen under one lock, so a caller that times
            // out cannot withdraw bytes already on their way.
            queue.pop_front();
            request->stage = WriteRequest::Stage::Writing;
            onWritten = written;
        }
        const bool ok = writeAll(request->bytes);
        {
            std::lock_guard<std::mutex> guard(lock);
            request->stage = ok ? WriteRequest::Stage::Written : WriteRequest::Stage::Failed;
        }
        changed.notify_all();
        // Called with the lock released, so the callback may use this object again.
        if (ok && onWritten)
            onWritten();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Requests still waiting are failed, so their callers return now and not at their
        // time-out.
        for (const auto& r : queue)
            r->stage = WriteRequest::Stage::Failed;
        queue.clear();
        finished = true;
    }
    changed.notify_all();
}

thrWriteCom::thrWriteCom(PortRef port) : s_(std::make_shared<State>())
{
    s_->port = std::move(port);
}

thrWriteCom::~thrWriteCom()
{
    Stop(CurrentLinkTiming().ThreadStopWaitMs);
}

bool thrWriteCom::Start()
{
    if (s_->thread.joinable())
        return true;
    if (!s_->port || !s_->port->IsOpen())
        return false;
    s_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s_->wakeFd < 0)
        return false;
    std::shared_ptr<State> state = s_;
    s_->thread = std::thread([state] { state->run(); });
    return true;
}

bool thrWriteCom::Ready() const
{
    return s_->ready.load();
}

void thrWriteCom::SetOnWritten(std::function<void()> written)
{
    std::lock_guard<std::mutex> guard(s_->lock);
    s_->written = std::move(written);
}

// Queues the bytes and sleeps until they are written, have failed or the time is up. Empty input
// counts as done, and a thread that is stopping or has ended refuses at once.
bool thrWriteCom::SetOutput(const QByteArray& bytes, int timeoutMs)
{
    if (bytes.isEmpty())
        return true;
    auto request = std::make_shared<WriteRequest>();
    request->bytes = bytes;
    std::unique_lock<std::mutex> guard(s_->lock);
    if (!s_->thread.joinable() || s_->finished || s_->stop.load())
        return false;
    s_->queue.push_back(request);
    s_->changed.notify_all();
    using Stage = WriteRequest::Stage;
    s_->changed.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                         [&] { return request->stage == Stage::Written || request->stage == Stage::Failed; });
    // On a time-out a request still queued is taken back and is not sent. One already in Writing
    // also gives false, though its bytes may still go out.
    if (request->stage == Stage::Queued) {
        std::erase(s_->queue, request);
        request->stage = Stage::Withdrawn;
    }
    return request->stage == Stage::Written;
}

bool thrWriteCom::Stop(int waitMs)
{
    if (!s_->thread.joinable())
        return true;
    {
        std::lock_guard<std::mutex> guard(s_->lock);
        // Set under the lock, or the thread could test the flag, miss the notification and then
        // sleep for good.
        s_->stop.store(true);
    }
    s_->changed.notify_all();
    // The notification reaches a thread waiting for work; this reaches one waiting in writeAll's
    // poll.
    signalFd(s_->wakeFd);
    return joinStopped(s_, "write", waitMs);
}

bool thrWriteCom::Running() const
{
    return s_->thread.joinable() && !s_->ended();
}

}  // namespace pravel
