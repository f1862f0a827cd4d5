// The component's own calls on a modem line: the line's port in pass-through mode and the
// modem's dial and result lines.

#include "link/CommModem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace pravel {

namespace {

struct CallEnd {
    const char* result;  // the modem's result line
    int event;
    const char* reason;
};

// What the modem's result lines mean for the call.
constexpr CallEnd kCallEnds[] = {
    {"BUSY", ceCallBusy, "Disconnected: Busy"},
    {"NO ANSWER", ceDisconnected, "Disconnected: No Answer"},
    {"NO DIALTONE", ceDisconnected, "Disconnected: No Dial Tone"},
    {"NO DIAL TONE", ceDisconnected, "Disconnected: No Dial Tone"},
    {"NO CARRIER", ceDisconnected, "Disconnected: Unreachable"},
    {"ERROR", ceDisconnected, "Disconnected: Bad Address"},
};

}  // namespace

QByteArray TCommModem::dialResult(const QByteArray& received, const QByteArray& command)
{
    // Only whole lines count; the modem's echo of the command is not a result.
    const qsizetype end = std::max(received.lastIndexOf('\r'), received.lastIndexOf('\n'));
    if (end < 0)
        return QByteArray();
    for (QByteArray line : received.left(end).replace('\n', '\r').split('\r')) {
        line = line.trimmed();
        if (line.isEmpty() || line == command)
            continue;
        if (line.startsWith("CONNECT"))
            return line;
        for (const CallEnd& e : kCallEnds) {
            if (line == e.result)
                return line;
        }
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
    if (number.isEmpty())
        return true;
    const QByteArray command = "ATD" + number.toLatin1();
    {
        std::lock_guard<std::mutex> lock(dialLock_);
        dialAnswer_.clear();
        connectRate_.clear();
    }
    DisconnectReason.clear();
    DisconnectCode = 0;
    dialing_.store(true);
    RaiseLineEvent(ceDialing);
    QByteArray result;
    if (SetOutput(command + "\r")) {
        const QDeadlineTimer deadline(std::max(CallTimeOut, 0));
        const bool uiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        while (result.isEmpty() && !deadline.hasExpired()) {
            {
                std::unique_lock<std::mutex> lock(dialLock_);
                dialCv_.wait_for(lock, std::chrono::milliseconds(20));
                result = dialResult(dialAnswer_, command);
            }
            if (uiThread)
                QCoreApplication::processEvents();
        }
    }
    dialing_.store(false);
    if (result.startsWith("CONNECT")) {
        {
            std::lock_guard<std::mutex> lock(dialLock_);
            connectRate_ = QString::fromLatin1(result.mid(7).trimmed());
        }
        RaiseLineEvent(ceCallConnected);
        return true;
    }
    int event = ceDisconnected;
    DisconnectReason = QStringLiteral("Disconnected: No Answer");
    for (const CallEnd& e : kCallEnds) {
        if (result == e.result) {
            event = e.event;
            DisconnectReason = QLatin1String(e.reason);
        }
    }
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
