/*
 * Lets copies of the program talk over a local socket with a one-line request and a one-line
 * answer. RaiseRunningInstance is the asking side, Listen and onConnection the answering side, and
 * both meet at name_, which is fixed at construction. A copy should ask first and listen only when
 * nobody answered. The window itself is left to whoever is connected to raiseRequested.
 */
#include "customers/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace pravel {

namespace {
constexpr int kTimeoutMs = 2000;
const QByteArray kShow("show\n");
const QByteArray kShown("ok\n");
}  // namespace

SingleInstance::SingleInstance(const QString& title, QObject* parent) : QObject(parent), name_(ServerName(title))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance()
{
    server_.close();
}

QString SingleInstance::ServerName(const QString& title)
{
    // The user id keeps two users with the same title apart, and hashing turns a title of any
    // length into 24 hex digits, which keeps the socket path short.
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + title.toUtf8();
    const QString base =
        QStringLiteral("pravel-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(base);
    return base;
}

bool SingleInstance::RaiseRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    // Being connected decides the result; the later waits don't change it, so a hung copy still
    // counts as running.
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(kShow);
    socket.waitForBytesWritten(kTimeoutMs);
    // The answer tells that the other copy handled it; its absence still means it runs.
    socket.waitForReadyRead(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Listen()
{
    // Takes effect only when set before listen().
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_))
        return true;
    if (server_.serverError() == QAbstractSocket::AddressInUseError) {
        // Left behind by a copy that ended without closing it, unless a copy started meanwhile.
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(kTimeoutMs)) {
            probe.disconnectFromServer();
            return false;
        }
        QLocalServer::removeServer(name_);
        return server_.listen(name_);
    }
    return false;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The request may arrive in pieces: after "sh" nothing is read, and the readyRead for
            // "ow\n" completes the line.
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64);
            if (line == kShow) {
                socket->write(kShown);
                // Sent before the signal, because a slow slot could outlast the other copy's wait.
                socket->flush();
                emit raiseRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace pravel
