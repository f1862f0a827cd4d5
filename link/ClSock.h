#pragma once

// A client socket for one request-and-answer exchange with a server that sends its answer and
// closes the connection. The caller opens it; GetRequest sends the request once the connection
// is up, closes the sending direction (the server reads to the end), collects the answer until
// the server closes, and waits no longer than the time-out. The program's own TCP link does not
// use it; it serves small exchanges such as a query to a relay.

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

namespace pravel {

class TClSock : public QObject {
    Q_OBJECT
public:
    explicit TClSock(QObject* parent = nullptr);
    ~TClSock() override;

    // Starts connecting; the exchange waits for the connection.
    void Open(const QString& host, quint16 port);
    bool Active() const;
    int Timeout() const { return timeoutMs_; }
    void SetTimeout(int ms) { timeoutMs_ = ms; }
    // The largest answer taken (1 MiB until set). A server that sends more is cut off: the
    // exchange ends at once without an answer, and Refused() says why.
    static constexpr qint64 kDefaultMaxAnswer = 1 << 20;
    qint64 MaxAnswer() const { return maxAnswer_; }
    void SetMaxAnswer(qint64 bytes) { maxAnswer_ = bytes; }
    bool Refused() const { return refused_; }

    // Sends request and waits for the answer while serving the events of the thread. True when
    // an answer arrived within the time-out.
    bool GetRequest(const QByteArray& request);
    // Every byte the server sent in this exchange.
    QByteArray GetResult() const { return answer_; }
    bool Sent() const { return sent_; }

private:
    void send();
    void shutSendingOnceSent();
    // Adds received bytes to the answer, or refuses the answer when they make it too large.
    void take(const QByteArray& bytes);

    QTcpSocket* socket_;
    QByteArray request_;
    QByteArray answer_;
    bool sent_ = false;
    bool answered_ = false;
    bool exchanging_ = false;
    bool refused_ = false;
    int timeoutMs_ = 60000;
    qint64 maxAnswer_ = kDefaultMaxAnswer;
};

}  // namespace pravel
