#include "link/Sender.h"

#include "app/CommLog.h"
#include "foundation/Notify.h"
#include "link/CommModem.h"
#include "link/FrameCodes.h"
#include "link/Frames.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReceiveParser.h"
#include "platform/Clock.h"
#include "platform/Threading.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <iterator>

namespace pravel {

namespace {

std::atomic<TCommModem*> g_comm{nullptr};
std::atomic<LinkSocket*> g_socket{nullptr};

// A pause that the protocol needs whatever the user does: events go on being served on the
// user-interface thread, but Cancel does not shorten it.
// The system's number of a socket error.
int socketErrorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ECONNRESET;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::SocketResourceError: return ENOBUFS;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::NetworkError: return ENETUNREACH;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError: return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    default: return EIO;
    }
}

void pauseMs(int ms)
{
    if (ms <= 0)
        return;
    if (!IsUiThread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

int customerPanelType()
{
    const LinkDataServices* data = LinkDataService();
    return data ? data->CustomerPanelType() : 0;
}

void sendOverSocket(const QByteArray& frame, const CommLogSpans& codes, const LinkTiming& timing)
{
    CommLogSending(frame, codes);
    LinkSocket* socket = CurrentLinkSocket();
    QByteArray rest = frame;
    // Every send is followed by a short pause, the last one too: the relay takes the frame in
    // before anything else is sent.
    while (socket && !rest.isEmpty() && socket->Connected()) {
        const qint64 taken = socket->Send(rest);
        if (taken > 0)
            rest.remove(0, taken);
        pauseMs(timing.TcpSendRetryMs);
    }
}

// A panel answers a request only once it has the whole of it: a frame completed before the
// last byte leaves answers an earlier request (one given up on), and is not this one's answer.
void forgetEarlierAnswers(LinkState& l, bool endFrameForm)
{
    l.ExpectReply();
    if (endFrameForm)
        l.HeldDataFrame.store(false);
}

void sendOverPort(LinkState& l, const QByteArray& frame, const CommLogSpans& codes, bool endFrameForm, bool pacing,
                  const LinkTiming& timing)
{
    TCommModem* comm = LinkComm();
    if (!comm) {
        CommLog("No port to send on.\n");
        return;
    }
    if (l.QZModemMode.load())
        comm->SetRTSEnable(true);
    if (pacing)
        DelayMs(timing.SendLeadMs);
    qint64 budget = qint64(timing.SendByteBudgetMs) * frame.size();
    const quint32 start = TickCount();
    if (l.PollFamily.load() == 2 && !l.ModemInitActive.load()) {
        // These panels take one byte at a time.
        budget += qint64(timing.SlowByteGapMs) * frame.size();
        // One line for the frame, written before its first byte: the answer, and the lines of
        // other threads, come after it.
        CommLogSendingBytewise(frame, codes);
        for (qsizetype i = 0; i < frame.size(); ++i) {
            if (i == frame.size() - 1)
                forgetEarlierAnswers(l, endFrameForm);
            comm->SetOutput(frame.mid(i, 1));
            DelayMs(timing.SlowByteGapMs, 'F');
        }
    } else {
        QByteArray out = frame;
        if (l.PcConnectMode.load() && l.BusCableMode.load()) {
            if (const auto wrap = LinkExtension().BusWrap)
                out = wrap(frame);
        }
        CommLogSending(out, out == frame ? codes : CodeSpansWithin(out, frame, codes));
        forgetEarlierAnswers(l, endFrameForm);
        comm->SetOutput(out);
    }
    if (pacing) {
        const int type = customerPanelType();
        if (type != 10 && type != 15) {
            const qint64 left = budget - qint64(TickCount() - start);
            if (left > 0)
                pauseMs(int(left));
        }
    }
}

}  // namespace

TCommModem* LinkComm()
{
    return g_comm.load();
}

void SetLinkComm(TCommModem* comm)
{
    g_comm.store(comm);
}

LinkSocket* CurrentLinkSocket()
{
    return g_socket.load();
}

void SetLinkSocket(LinkSocket* socket)
{
    g_socket.store(socket);
}

void SendFrame()
{
    LinkState& l = Link();
    const LinkTiming timing = CurrentLinkTiming();
    const bool tcp = l.TcpMode.load();
    const int variant = l.LinkVariant.load();
    const QByteArray command = l.PendingCommand.Get();
    const RequestFrame frame = BuildRequestFrame(command, l.PendingData.Get(), variant, tcp, l.ClientId.Get());
    const bool pacing = !l.ModemInitActive.load() && !l.PcConnectMode.load();

    l.ExpectReply();
    if (frame.bytes.isEmpty()) {
        CommLog("Request \"%s\" with %d data bytes does not fit a frame; not sent.\n",
                command.toHex(' ').constData(), int(l.PendingData.Get().size()));
        return;
    }
    if (tcp && frame.shortRequest) {
        // Short requests carry no check and cannot be told from the relay's status bytes.
        CommLog("Request %02x is a serial-line request; not sent over TCP/IP.\n", unsigned(quint8(command[0])));
        return;
    }
    // A half-received unit is abandoned, and a held data frame forgotten, before the request
    // leaves: a fast panel's answer may start arriving the moment it has, and must not be cut.
    // The receiver makes the reset itself, before the next byte it takes.
    if (variant != 5) {
        l.RequestReceiveReset();
    } else if (l.ByteIndex.load() != 0) {
        const quint32 last = l.LastReceiveTick.load();
        if (last != 0 && TickCount() - last > quint32(timing.BlockResyncMs))
            l.RequestReceiveReset();
    }
    if (frame.endFrameForm)
        l.HeldDataFrame.store(false);
    const CommLogSpans codes = RequestCodeSpans(frame, variant, tcp);
    if (tcp)
        sendOverSocket(frame.bytes, codes, timing);
    else
        sendOverPort(l, frame.bytes, codes, frame.endFrameForm, pacing, timing);

    WithLinkWindow([](LinkWindowServices& w) { w.SetReadWrite(QStringLiteral("W")); });
    if (pacing && !tcp) {
        const int type = customerPanelType();
        if (type != 10 && type != 15)
            DelayMs(timing.SendTrailMs);
    }
    if (l.QZModemMode.load() && frame.endFrameForm && !tcp) {
        if (TCommModem* comm = LinkComm())
            comm->SetRTSEnable(false);
    }
}

void SendRequest(const QByteArray& command, const QByteArray& data)
{
    LinkState& l = Link();
    l.PendingCommand.Set(command);
    l.PendingData.Set(data);
    SendFrame();
}

// ---------------------------------------------------------------------------------------------

QString TcpLink::ErrorText(int event, int code)
{
    static const char* const names[] = {"", "General", "Send", "Receive", "Disconnect", "Accept"};
    const char* name = event >= 0 && event < int(std::size(names)) ? names[event] : "";
    return QStringLiteral("On ") + QLatin1String(name) + QStringLiteral("Error Code - ") + QString::number(code);
}

TcpLink::TcpLink(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::connected, this, &TcpLink::onConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &TcpLink::onDisconnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TcpLink::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        const int event = error == QAbstractSocket::RemoteHostClosedError ? eeDisconnect
                          : connected_.load()                             ? eeGeneral
                                                                          : eeConnect;
        CommLog("Socket error: %s\n", qUtf8Printable(socket_->errorString()));
        emit LinkError(event, socketErrorCode(error), socket_->errorString());
    });
}

TcpLink::~TcpLink()
{
    if (CurrentLinkSocket() == this)
        SetLinkSocket(nullptr);
}

void TcpLink::ConnectToHost(const QString& host, quint16 port)
{
    socket_->abort();
    socket_->connectToHost(host, port);
}

void TcpLink::Disconnect()
{
    socket_->abort();
    onDisconnected();
}

void TcpLink::onConnected()
{
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connected_.store(true);
    Link().LinkConnected.store(true);
    Link().LastLinkError.store(LinkErrTcpConnected);
}

void TcpLink::onDisconnected()
{
    if (connected_.exchange(false))
        Link().LinkConnected.store(false);
}

void TcpLink::onReadyRead()
{
    // Taking a reply can wake a waiter that sends the next request and pauses in an event loop,
    // all inside this slot; the socket gives no second readyRead for what arrives meanwhile, so
    // what is there once the reply is handled is taken here.
    while (socket_->bytesAvailable() > 0)
        TcpReceive(socket_->readAll());
}

qint64 TcpLink::Send(const QByteArray& bytes)
{
    qint64 taken = 0;
    CallSynchronized([&] {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return;
        taken = socket_->write(bytes);
        socket_->flush();
    });
    return taken;
}

}  // namespace pravel
