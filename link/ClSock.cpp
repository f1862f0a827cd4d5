#include "link/ClSock.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include <sys/socket.h>

namespace pravel {

namespace {

// Serves the events of the thread until done() holds or the deadline passes, waking on every
// change of the socket.
void waitFor(QTcpSocket* socket, const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QTcpSocket::stateChanged, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
        timer.start(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
        loop.exec();
    }
}

}  // namespace

TClSock::TClSock(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, [this] {
        if (exchanging_ && !sent_)
            send();
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        // The answer may come in several pieces; each adds to it.
        take(socket_->readAll());
    });
    connect(socket_, &QTcpSocket::bytesWritten, this, &TClSock::shutSendingOnceSent);
    // A reset or a time-out of the connection only ends the exchange: the answer decides.
    connect(socket_, &QTcpSocket::errorOccurred, this, [](QAbstractSocket::SocketError) {});
}

TClSock::~TClSock() = default;

void TClSock::Open(const QString& host, quint16 port)
{
    socket_->abort();
    socket_->connectToHost(host, port);
}

bool TClSock::Active() const
{
    return socket_->state() != QAbstractSocket::UnconnectedState;
}

void TClSock::take(const QByteArray& bytes)
{
    if (refused_ || bytes.isEmpty())
        return;
    if (answer_.size() + bytes.size() > maxAnswer_) {
        // Nothing of an answer this large is kept; the server is not heard any further.
        refused_ = true;
        answered_ = false;
        answer_.clear();
        socket_->abort();
        return;
    }
    answer_ += bytes;
    answered_ = true;
}

void TClSock::shutSendingOnceSent()
{
    // The server reads the request to its end: the sending direction closes once it is out.
    if (sent_ && socket_->bytesToWrite() == 0 && socket_->state() == QAbstractSocket::ConnectedState)
        ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
}

void TClSock::send()
{
    sent_ = true;
    socket_->write(request_);
    socket_->flush();
    // A request that is out already, an empty one above all, hears of no further write.
    shutSendingOnceSent();
}

bool TClSock::GetRequest(const QByteArray& request)
{
    const QDeadlineTimer deadline(std::max(timeoutMs_, 0));
    sent_ = false;
    answered_ = false;
    request_ = request;
    answer_.clear();
    refused_ = false;
    exchanging_ = true;
    if (socket_->state() == QAbstractSocket::ConnectedState)
        send();
    waitFor(socket_, [this] { return !Active(); }, deadline);
    // Once the server has closed, nothing more can come: what it sent is in.
    if (!Active() && socket_->bytesAvailable() > 0)
        take(socket_->readAll());
    exchanging_ = false;
    return answered_;
}

}  // namespace pravel
