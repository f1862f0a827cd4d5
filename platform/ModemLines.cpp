/*
 * Reads and drives the control lines of a serial port, either by ioctl on an open descriptor or
 * against values held in memory. ModemLinesFor chooses between the two: it looks the path up in a
 * map guarded by g_lock and falls back to a new termios object. The in-memory kind announces input
 * changes through an eventfd that a reader can wait on.
 */
#include "platform/ModemLines.h"

#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace pravel {

namespace {

// TIOCMBIS and TIOCMBIC touch only the bits passed, so RTS can change without disturbing DTR.
bool setBits(int fd, int bits, bool on)
{
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

std::mutex g_lock;
QHash<QString, std::shared_ptr<ModemLines>>& installed()
{
    static QHash<QString, std::shared_ptr<ModemLines>> map;
    return map;
}

// Symbolic links are resolved, so a link and its target share one key. A path that does not exist
// has no canonical form and serves as its own key.
QString keyOf(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

}  // namespace

int TermiosModemLines::Status(int fd)
{
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) != 0)
        return -1;
    int status = 0;
    if (bits & TIOCM_CTS)
        status |= Cts;
    if (bits & TIOCM_DSR)
        status |= Dsr;
    if (bits & TIOCM_RNG)
        status |= Ring;
    if (bits & TIOCM_CAR)
        status |= Rlsd;
    return status;
}

bool TermiosModemLines::SetRts(int fd, bool on)
{
    return setBits(fd, TIOCM_RTS, on);
}

bool TermiosModemLines::SetDtr(int fd, bool on)
{
    return setBits(fd, TIOCM_DTR, on);
}

bool TermiosModemLines::SetBreak(int fd, bool on)
{
    return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0;
}

FakeModemLines::FakeModemLines() : eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

FakeModemLines::~FakeModemLines()
{
    if (eventFd_ >= 0)
        ::close(eventFd_);
}

void FakeModemLines::SetInputs(int bits)
{
    // Stored before the eventfd is written, so that a reader woken by the write finds the new
    // bits.
    inputs_.store(bits & (Cts | Dsr | Ring | Rlsd));
    const std::uint64_t one = 1;
    if (eventFd_ >= 0)
        [[maybe_unused]] const ssize_t n = ::write(eventFd_, &one, sizeof one);
}

void FakeModemLines::SetInput(int bit, bool on)
{
    int bits = inputs_.load();
    SetInputs(on ? (bits | bit) : (bits & ~bit));
}

int FakeModemLines::Status(int)
{
    return inputs_.load();
}

bool FakeModemLines::SetRts(int, bool on)
{
    rts_.store(on);
    return true;
}

bool FakeModemLines::SetDtr(int, bool on)
{
    // exchange returns the former state, so on, off, off counts one drop.
    if (dtr_.exchange(on) && !on)
        dtrDrops_.fetch_add(1);
    return true;
}

bool FakeModemLines::SetBreak(int, bool on)
{
    break_.store(on);
    return true;
}

// The read sets the counter back to zero, so several changes merge into one notice; with none
// pending, the non-blocking descriptor returns at once. A reader should call this before Status,
// so that a change arriving in between raises a new notice.
void FakeModemLines::AckChange()
{
    std::uint64_t count = 0;
    if (eventFd_ >= 0)
        [[maybe_unused]] const ssize_t n = ::read(eventFd_, &count, sizeof count);
}

std::shared_ptr<ModemLines> ModemLinesFor(const QString& devicePath)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto it = installed().constFind(keyOf(devicePath));
        if (it != installed().constEnd())
            return it.value();
    }
    return std::make_shared<TermiosModemLines>();
}

void InstallModemLines(const QString& devicePath, std::shared_ptr<ModemLines> lines)
{
    std::lock_guard<std::mutex> lock(g_lock);
    installed().insert(keyOf(devicePath), std::move(lines));
}

// Code that already obtained the object from ModemLinesFor keeps it alive through its own
// shared_ptr.
void RemoveModemLines(const QString& devicePath)
{
    std::lock_guard<std::mutex> lock(g_lock);
    installed().remove(keyOf(devicePath));
}

}  // namespace pravel
