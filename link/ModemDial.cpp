// The component's own calls on a modem line: the line's port in pass-through mode and the
// modem's dial and result lines.

#include "link/CommModem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <iterator>

namespace pravel {

namespace {

// One row per failed result: number n, as handed around outside this table, is row n - 1, so 0
// stays free for "no such line". Reordering rows changes what a stored number means.
struct CallEnd {
    const char* result;  // the modem's result line
    int event;
    const char* reason;
    const char* meaning;
};

// What the modem's result lines mean for the call.
constexpr CallEnd kCallEnds[] = {
    {"BUSY", ceCallBusy, "Disconnected: Busy", "the line is busy"},
    {"NO ANSWER", ceDisconnected, "Disconnected: No Answer", "the control panel's line did not answer"},
    {"NO DIALTONE", ceDisconnected, "Disconnected: No Dial Tone", "there is no dial tone on the telephone line"},
    {"NO DIAL TONE", ceDisconnected, "Disconnected: No Dial Tone", "there is no dial tone on the telephone line"},
    {"NO CARRIER", ceDisconnected, "Disconnected: Unreachable",
     "no carrier on the line, the control panel did not answer"},
    {"ERROR", ceDisconnected, "Disconnected: Bad Address", "the modem refused the number to dial"},
};
constexpr int kCallEndCount = int(std::size(kCallEnds));

const CallEnd* callEnd(int number)
{
    // The range check turns 0, negative numbers and anything past the last row into null, and the
    // functions below replace that with their own default.
    return number >= 1 && number <= kCallEndCount ? &kCallEnds[number - 1] : nullptr;
}

}  // namespace

int ModemCallEndOf(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    for (int i = 0; i < kCallEndCount; ++i) {
        // The match is exact and case-sensitive once the line ends are trimmed: "NO CARRIER\r\n"
        // is row 4 and yields 5, while "BUSY 1" yields 0.
        if (text == kCallEnds[i].result)
            return i + 1;
    }
    return 0;
}

int ModemCallEndEvent(int number)
{
    const CallEnd* e = callEnd(number);
    return e ? e->event : ceDisconnected;
}

QString ModemCallEndReason(int number)
{
    const CallEnd* e = callEnd(number);
    return QLatin1String(e ? e->reason : "Disconnected: No Answer");
}

QString ModemCallEndMessage(int number)
{
    const CallEnd* e = callEnd(number);
    // Unlike the event and the reason, the message has no default, because there is no modem
    // answer to quote.
    if (!e)
        return QString();
    return QStringLiteral("Connection failed. The modem answered \"%1\": %2.")
        .arg(QLatin1String(e->result), QLatin1String(e->meaning));
}

QByteArray TCommModem::dialResult(const QByteArray& received, const QByteArray& command)
{
    // Only whole lines count; the modem's echo of the command is not a result.
    const qsizetype end = std::max(received.lastIndexOf('\r'), received.lastIndexOf('\n'));
    // An unfinished tail waits for more bytes. Without this, "CONNECT 96" could be taken as the
    // result before the rest of "CONNECT 9600\r" had come in.
    if (end < 0)
        return QByteArray();
    for (QByteArray line : received.left(end).replace('\n', '\r').split('\r')) {
        line = line.trimmed();
        if (line.isEmpty() || line == command)
            continue;
        // CONNECT is tested by its prefix because a rate may follow it; the failure lines must
        // match whole. Other lines are passed over.
        if (line.startsWith("CONNECT") || ModemCallEndOf(line))
            return line;
    }
    return QByteArray();
}

bool TCommModem::makeCall(const QString& number)
{
    // A call needs a modem line; the plain port has no modem to dial with.
    if (modemLine_.isEmpty())
        return false;
    if (!PortOpen() && !SetPortOpen(true))
        return false;
    // An empty number opens the line without dialing: the call succeeds with the port open, and no
    // event is raised.
    if (number.isEmpty())
        return true;
    const QByteArray command = "ATD" + number.toLatin1();
    {
        // Emptied before the command goes out, so that a result left from an earlier call cannot
        // end this one.
        std::lock_guard<std::mutex> lock(dialLock_);
        dialAnswer_.clear();
        connectRate_.clear();
    }
    DisconnectReason.clear();
    DisconnectCode = 0;
    dialing_.store(true);
    RaiseLineEvent(ceDialing);
    QByteArray result;
    // When the write fails, the wait is skipped and the result stays empty, which ends the call
    // below like a timeout.
    if (SetOutput(command + "\r")) {
        // A negative time would make the deadline never expire; clamped to 0 it has expired at
        // once.
        const QDeadlineTimer deadline(std::max(CallTimeOut, 0));
        const bool uiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        while (result.isEmpty() && !deadline.hasExpired()) {
            {
                std::unique_lock<std::mutex> lock(dialLock_);
                // No predicate is needed: after a notification, a timeout or a spurious wake-up
                // the buffer is read again, and the loop decides.
                dialCv_.wait_for(lock, std::chrono::milliseconds(20));
                result = dialResult(dialAnswer_, command);
            }
            // Events run after the lock's scope has ended, since a handler that calls GetConnBRate
            // takes the same non-recursive mutex.
            if (uiThread)
                QCoreApplication::processEvents();
        }
    }
    dialing_.store(false);
    if (result.startsWith("CONNECT")) {
        {
            std::lock_guard<std::mutex> lock(dialLock_);
            // Skips the 7 letters of CONNECT: "CONNECT 9600" gives "9600", a bare "CONNECT" gives
            // an empty rate.
            connectRate_ = QString::fromLatin1(result.mid(7).trimmed());
        }
        RaiseLineEvent(ceCallConnected);
        return true;
    }
    // With no result this is 0, which the defaults turn into ceDisconnected and "Disconnected: No
    // Answer". Reason and code are set before the event so that its handlers can read them.
    const int end = ModemCallEndOf(result);
    const int event = ModemCallEndEvent(end);
    DisconnectReason = ModemCallEndReason(end);
    DisconnectCode = event;
    RaiseLineEvent(event);
    DropCall();
    return false;
}

bool TCommModem::ConnectAddress(const QString& number)
{
    return makeCall(number);
}

bool TCommModem::DialAddress(const QString& number)
{
    return makeCall(number);
}

bool TCommModem::DropCall()
{
    // The modem hangs up when DTR goes down; the stored choice stays for the next call.
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        if (port_)
            port_->SetDtr(false);
    }
    HangupCall(true);
    return true;
}

QString TCommModem::GetConnBRate() const
{
    std::lock_guard<std::mutex> lock(dialLock_);
    return connectRate_;
}

}  // namespace pravel
