/*
 * Sends block read requests and holds the caller until the receiver names a reply, the time runs
 * out or the user cancels. ExchangeBlockRequest builds the command, sends it and waits through
 * WaitRequestReply and WaitReply down to WaitLinkCondition, the loop shared by the waits here.
 * Receivers cut a wait short through NotifyLinkReceived, which raises a generation count for
 * sleeping threads and signals a waker object for the user-interface thread. A time-out on a
 * connected link leaves LateReplyPossible set, which makes the next exchange slower but keeps it
 * from taking a stale answer.
 */
#include "link/ReplyWait.h"

#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/Sender.h"
#include "link/UiWake.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "platform/Clock.h"
#include "platform/Threading.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace pravel {

namespace {

// A count, not a flag: the event loop of one user-interface wait may run code that starts another.
std::atomic<int> g_uiWaiters{0};
std::mutex g_lock;
std::condition_variable g_changed;
// Guarded by g_lock. A waiter compares it with the value it read before testing its condition.
quint64 g_generation = 0;

quint64 generation()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_generation;
}

void closeNotifyOnUi()
{
    PostToLinkUi([] { CloseNotify(); });
}

QString messageText(int number, const char* fallback)
{
    return MessageOr(number, QString::fromLatin1(fallback));
}

// Low byte first: 0x1234 is appended as 34 12.
void put16Lsb(QByteArray& data, int value)
{
    data.append(char(value & 0xFF));
    data.append(char((value >> 8) & 0xFF));
}

// High byte first: 0x1234 is appended as 12 34.
void put16Msb(QByteArray& data, int value)
{
    data.append(char((value >> 8) & 0xFF));
    data.append(char(value & 0xFF));
}

// The last address the image of the connected panel holds.
int imageEnd(int address)
{
    // The image size decides if it is known (0x8000 gives 0x7FFF), then the end of the block being
    // read. Failing both, the full span of 112 bytes from address is assumed to exist.
    LinkState& l = Link();
    if (const LinkDataServices* data = LinkDataService()) {
        const int size = data->ImageSize(l.LinkPanelType.load(), l.PanelVersionLevel.load());
        if (size > 0)
            return size - 1;
    }
    if (const TDataInfo* block = l.CurrentReadBlock.load()) {
        int start = 0;
        if (block->TryAddressValue(start))
            return start + block->Length() - 1;
    }
    return address + 111;
}

int logRecordLength()
{
    // At least 1, because the caller divides by it.
    if (const auto* log = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Log"), nullptr)))
        return std::max(log->RecordLength(), 1);
    return 5;
}

// Waits until no byte has come for the quiet time, or the limit has passed, or Cancel.
void waitLineQuiet()
{
    const LinkState& l = Link();
    const LinkTiming t = CurrentLinkTiming();
    int quietMs = std::max(t.QuietLineMs, 0);
    if (l.TcpMode.load())
        quietMs += t.ReplyTimeoutPerTcpSecondMs * std::max(l.TcpTimeoutSeconds.load(), 0);
    const quint32 quiet = quint32(quietMs);
    const quint32 start = TickCount();
    // The limit is at least twice the quiet time, so a line that keeps talking cannot hold the
    // caller for good: a quiet time of 500 ms waits at most about 1000 ms when the set limit is
    // lower.
    WaitLinkCondition(
        [&] {
            const quint32 now = TickCount();
            const quint32 last = l.LastReceiveTick.load();
            quint32 since = now - start;
            // Quiet is measured from the later of the start and the last byte: start 1000, last
            // 1300, now 1500 gives 200 ms. The signed difference keeps the order right when the
            // tick counter wraps.
            if (last != 0 && qint32(last - start) > 0)
                since = now - last;
            return since >= quiet;
        },
        std::max(t.QuietLineLimitMs, 2 * quietMs), true);
}

}  // namespace

void NotifyLinkReceived()
{
    {
        // Raised under the lock, so a waiter that has just compared the count and is about to
        // sleep cannot miss the change.
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_generation;
    }
    g_changed.notify_all();
    if (g_uiWaiters.load() > 0) {
        if (!IsUiThread())
            WakeLinkUi();
        else if (LinkUiWaker* waker = LinkUiWake())
            emit waker->Woken();  // a receiver of the user-interface thread (the TCP socket)
    }
}

bool WaitLinkCondition(const std::function<bool()>& done, int timeoutMs, bool stopOnCancel)
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    // Cancels are compared by count, so one made before this wait does not end it.
    const quint64 cancels = DelayCancelCount();
    const int pollMs = std::max(CurrentLinkTiming().ReplyPollMs, 1);
    // done() is asked once per look (it may move a read position) and not after the wait is
    // over; its last answer counts.
    bool result = false;
    bool over = false;
    const auto finished = [&] {
        if (!over) {
            // Asked before the deadline is looked at, so a zero time-out still tests once and a
            // reply that is there at expiry counts.
            result = done();
            over = result || deadline.hasExpired() || (stopOnCancel && DelayCancelCount() != cancels);
        }
        return over;
    };
    LinkUiWaker* waker = IsUiThread() ? LinkUiWake() : nullptr;
    if (waker) {
        QEventLoop loop;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        const auto check = [&] {
            if (finished())
                loop.quit();
        };
        // The loop is the context of both connections, so they end with it and cannot call check
        // after its locals are gone.
        QObject::connect(&poll, &QTimer::timeout, &loop, check);
        QObject::connect(waker, &LinkUiWaker::Woken, &loop, check);
        // Counted before the first test: a unit completed between that test and exec() then finds
        // a waiter to wake.
        g_uiWaiters.fetch_add(1);
        if (!finished()) {
            poll.start(std::min<qint64>(pollMs, std::max<qint64>(deadline.remainingTime(), 1)));
            loop.exec();
        }
        g_uiWaiters.fetch_sub(1);
        return result;
    }
    for (;;) {
        // Read before the test. A unit that arrives after the test changes the count, and wait_for
        // returns at once.
        const quint64 seen = generation();
        if (finished())
            break;
        const qint64 left = std::max<qint64>(deadline.remainingTime(), 0);
        std::unique_lock<std::mutex> lock(g_lock);
        g_changed.wait_for(lock, std::chrono::milliseconds(std::min<qint64>(pollMs, left)),
                           [&] { return g_generation != seen; });
    }
    return result;
}

int ReplyTimeoutMs(bool connected, bool showMessage)
{
    const LinkTiming t = CurrentLinkTiming();
    const LinkState& l = Link();
    if (connected) {
        // Variant 1 has its own time-outs and gets no TCP allowance.
        if (l.LinkVariant.load() == 1)
            return l.HaGsmDownload.load() ? l.HaGsmDlTimeoutMs.load() : t.ReplyTimeoutVariant1Ms;
        int ms = t.ReplyTimeoutMs;
        if (l.TcpMode.load())
            ms += t.ReplyTimeoutPerTcpSecondMs * std::max(l.TcpTimeoutSeconds.load(), 0);
        return ms;
    }
    return showMessage ? t.ReplyTimeoutIdleMs : t.ReplyTimeoutModemMs;
}

bool WaitReply(bool showMessage)
{
    LinkState& l = Link();
    const bool connected = l.LinkConnected.load();
    const int timeout = ReplyTimeoutMs(connected, showMessage);
    bool done = false;
    if (connected) {
        done = WaitLinkCondition([&l] { return l.Reply() < LinkState::kNoReply; }, timeout, true);
    } else {
        // A dial that the modem ended (BUSY, NO CARRIER, ...) has its answer: the caller says why.
        bool callEnded = false;
        done = WaitLinkCondition(
            [&l, &callEnded] {
                callEnded = l.DialFailed() != 0;
                const int write = l.WriteSlot.load();
                // Equal slots mean no new line since the last look; only a call that ended can
                // finish the wait then.
                if (callEnded || l.ReadSlot.load() == write)
                    return callEnded;
                // The newest complete line is in the slot before the write slot, wrapping from 0
                // to the last one.
                const int previous = (write + LinkState::kSlots - 1) % LinkState::kSlots;
                l.ReadSlot.store(write);
                return l.UnitBytes(previous) == "OK";
            },
            timeout, true);
        // An ended call stops the wait with true, but it is not an "OK".
        done = done && !callEnded;
        if (!done && !callEnded) {
            WithLinkWindow([](LinkWindowServices& w) { w.SetConnectionStatus(QStringLiteral("Modem: NO MESSAGES")); });
            if (showMessage) {
                const QString text = messageText(14, "The computer is not receiving a response from the modem.");
                CallSynchronized([&] {
                    const LinkWindowServices* w = LinkWindowService();
                    MsgBox(text, w ? w->Caption() : QString(), MB_ICONINFORMATION);
                });
            }
        }
    }
    return done;
}

void DropLateReplies()
{
    LinkState& l = Link();
    waitLineQuiet();
    // The order matters: the line must be quiet first, or a late frame could still be named as a
    // reply after the slot is cleared.
    l.RequestReceiveReset();
    l.HeldDataFrame.store(false);
    l.ExpectReply();
    l.LateReplyPossible.store(true);
}

bool WaitRequestReply()
{
    LinkState& l = Link();
    // Read and cleared at once, so the flag slows one exchange; another time-out sets it again.
    const bool lateReplyPossible = l.LateReplyPossible.exchange(false);
    const quint64 cancels = DelayCancelCount();
    if (!WaitReply(false)) {
        // A Cancel ends the exchange; a time-out repeats it.
        if (l.LinkConnected.load() && DelayCancelCount() == cancels)
            DropLateReplies();
        return false;
    }
    if (lateReplyPossible)
        waitLineQuiet();
    // Looked up again, because the slot may have changed during the quiet wait.
    return l.Reply() < LinkState::kNoReply;
}

bool WaitCapturedUnit(QByteArray& unit, int timeoutMs)
{
    LinkState& l = Link();
    // The condition itself removes the unit, so it must not be asked again once it has succeeded.
    return WaitLinkCondition([&] { return l.TakeCapturedUnit(unit); }, timeoutMs, true);
}

bool ExchangeBlockRequest(int address, bool& ended, bool& wrong, int& kindAndResult, QByteArray* reply)
{
    LinkState& l = Link();
    // A caller that enters with ended set has its request sent even after a Cancel.
    if (!NotifyNotCancelled() && !ended)
        return false;
    const int variant = l.LinkVariant.load();
    const bool tcp = l.TcpMode.load();
    QByteArray command;
    QByteArray data;
    // What the reply must repeat after the command: the data sent, without the end address or
    // last index that the TCP form adds.
    int echoed = -1;
    switch (variant) {
    case 0:
        command = "UA";
        put16Msb(data, address);
        break;
    case 1:
        command = QByteArray(1, char(0x80));
        put16Msb(data, address);
        // The address goes out twice; the reply is compared with the first copy.
        put16Msb(data, address);
        break;
    case 2:
        switch (kindAndResult) {
        case rkMemory:
            command = "UD";
            put16Lsb(data, address);
            echoed = 2;
            if (tcp)
                put16Lsb(data, std::min(address + 111, imageEnd(address)));
            break;
        case rkLogRecords:
            command = "CPL";
            data.append(char(address & 0xFF));
            echoed = 1;
            // Last record index that fits 112 bytes: with 5-byte records 22 fit, so index 10 asks
            // up to 31, capped at 255.
            if (tcp)
                data.append(char(std::min(address + 112 / logRecordLength() - 1, 255)));
            break;
        case rkParamWindow: {
            command = "CPW";
            data.append(char(address & 0xFF));
            echoed = 1;
            const TDataInfo* block = l.CurrentReadBlock.load();
            int start = 0;
            if (tcp && block && block->TryAddressValue(start))
                data.append(char(std::min(address + 111, start + block->Length() - 1) & 0xFF));
            break;
        }
        case rkParamExtension:
            command = "CPE";
            data.append(char(address & 0xFF));
            break;
        default:
            return false;
        }
        break;
    case 3:
        command = "UD";
        put16Msb(data, address);
        break;
    default:
        return false;
    }
    if (echoed < 0)
        echoed = int(data.size());
    SendRequest(command, data);
    // With no connection the wait is skipped, and ended and wrong keep the values they came in
    // with.
    if (!l.LinkConnected.load())
        return false;

    const bool arrived = WaitRequestReply();
    wrong = false;
    if (!arrived)
        return false;
    ended = false;
    const QByteArray r = l.UnitBytes(l.Reply());
    if (reply)
        *reply = r;
    // Bytes past the end read as 0, so a short frame needs no check of its own.
    const auto at = [&r](int i) { return i < r.size() ? quint8(r[i]) : quint8(0); };
    if (variant == 0) {
        // The command starts at byte 2 and the value follows, high byte first: 12 34 gives 0x1234.
        if (r.mid(2, 2) == "UD" && r.size() >= 7) {
            kindAndResult = (at(4) << 8) | at(5);
        } else if (r.mid(2, 2) == "UH") {
            ended = true;
            closeNotifyOnUi();
        } else {
            wrong = true;
        }
    } else if (variant == 1) {
        // This reply names no command: bit 0 of its first byte must be clear and the next two
        // bytes must repeat the address.
        wrong = r.size() < 3 || (at(0) & 0x01) != 0 || r.mid(1, 2) != data.left(2);
    } else {
        // A memory read at 0x1234 expects "UD" 34 12 from byte 2 on.
        const QByteArray expected = command + data.left(echoed);
        if (r.mid(2, command.size()) != command) {
            if (r.mid(2, 2) == "HO") {
                ended = true;
                closeNotifyOnUi();
            } else {
                wrong = true;
            }
        } else if (r.mid(2, expected.size()) != expected) {
            wrong = true;
        }
    }
    if (wrong)
        l.LastLinkError.store(LinkErrWrongAnswer);
    // True even for a wrong or session-ending reply, so the caller must test both flags.
    return true;
}

QString BlockHexText(int address, const unsigned char* bytes, int count)
{
    QString text = QStringLiteral("%1: ").arg(address & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 ").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

void ShowBlockHex(int address, const unsigned char* bytes, int count)
{
    if (!LinkWindowService() || count < 0)
        return;
    // Built before the hand-over and captured by value, so the callback does not depend on the
    // caller's buffer.
    const QString text = BlockHexText(address, bytes, std::min(count, int(LinkState::kSlotSize)));
    WithLinkWindow([text](LinkWindowServices& w) { w.SetStatusPanel(4, text); });
}

}  // namespace pravel

