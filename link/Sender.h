#pragma once

// The one way requests leave the program: SendFrame frames PendingCommand and PendingData for
// the link variant and hands them to the serial port or the TCP socket of the connection.

#include <QByteArray>
#include <QObject>

#include <atomic>

class QTcpSocket;

namespace pravel {

class TCommModem;

// The serial transport of the main window; nullptr while there is none.
TCommModem* LinkComm();
void SetLinkComm(TCommModem* comm);

// The TCP transport of the connection.
class LinkSocket {
public:
    virtual ~LinkSocket() = default;
    virtual bool Connected() const = 0;
    // Offers bytes to the socket; returns how many it took (0 or less: none).
    virtual qint64 Send(const QByteArray& bytes) = 0;
};
LinkSocket* CurrentLinkSocket();
void SetLinkSocket(LinkSocket* socket);

// Sends PendingCommand with PendingData in the form LinkVariant, TcpMode and the modem mode
// call for, after naming no reply (ReplySlot 5). Returns once the bytes are handed to the
// transport and the pacing of the link is over; it never waits for the reply. A request that
// cannot be framed (too long, or a short request over TCP) is not sent and is noted in the
// communication log.
void SendFrame();
// Sets PendingCommand and PendingData, then SendFrame.
void SendRequest(const QByteArray& command, const QByteArray& data);

// The TCP link of the program: a client socket on the user-interface thread whose received
// bytes go to the receive ring. Sends from other threads are carried over to that thread.
class TcpLink : public QObject, public LinkSocket {
    Q_OBJECT
public:
    explicit TcpLink(QObject* parent = nullptr);
    ~TcpLink() override;

    void ConnectToHost(const QString& host, quint16 port);
    void Disconnect();
    QTcpSocket* Socket() const { return socket_; }

    bool Connected() const override { return connected_.load(); }
    qint64 Send(const QByteArray& bytes) override;

    // Where a socket error happened.
    enum ErrorEvent : int { eeConnect = 0, eeGeneral = 1, eeSend = 2, eeReceive = 3, eeDisconnect = 4, eeAccept = 5 };
    // The text the window shows for an error: "On " + the event's name + "Error Code - " + code.
    static QString ErrorText(int event, int code);

signals:
    // A socket error: where it happened, its code (the system's number for it) and the
    // system's reason.
    void LinkError(int event, int code, const QString& reason);

private:
    void onConnected();
    void onDisconnected();
    void onReadyRead();

    QTcpSocket* socket_;
    std::atomic<bool> connected_{false};
};

}  // namespace pravel
