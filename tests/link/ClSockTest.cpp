// The client socket of one request-and-answer exchange, against a small loopback server that
// reads the request to its end (the client closes its sending side) and then answers.

#include "link/ClSock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace pravel {
namespace {

// One connection on a thread of its own: the request to its end, then the server's answer.
class AnswerServer {
public:
    // answer writes to the connection's descriptor; the server closes it afterwards unless
    // keepOpen.
    AnswerServer(std::function<void(int fd)> answer, bool keepOpen = false)
        : answer_(std::move(answer)), keepOpen_(keepOpen)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listen_, 1), 0);
        socklen_t length = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~AnswerServer()
    {
        ::shutdown(listen_, SHUT_RDWR);
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    quint16 Port() const { return port_; }
    QByteArray Request() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return request_;
    }

private:
    void run()
    {
        const int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0)
            return;
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> lock(lock_);
            request_.append(buffer, int(n));
        }
        answer_(fd);
        while (keepOpen_ && !stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);
    }

    std::function<void(int)> answer_;
    bool keepOpen_;
    int listen_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    QByteArray request_;
};

void put(int fd, const char* text)
{
    [[maybe_unused]] const ssize_t n = ::write(fd, text, ::strlen(text));
}

TEST(ClSock, ARequestIsAnsweredInPiecesAndTheServerCloses)
{
    AnswerServer server([](int fd) {
        put(fd, "ANSWER ");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        put(fd, "IN TWO PIECES");
    });
    TClSock sock;
    sock.Open(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_TRUE(sock.GetRequest("STATUS 1234"));
    EXPECT_TRUE(sock.Sent());
    EXPECT_EQ(server.Request(), QByteArray("STATUS 1234")) << "the request to its end";
    EXPECT_EQ(sock.GetResult(), QByteArray("ANSWER IN TWO PIECES")) << "every piece of the answer";
    EXPECT_FALSE(sock.Active());
}

TEST(ClSock, AServerThatNeverClosesEndsTheExchangeAtTheTimeOut)
{
    AnswerServer server([](int fd) { put(fd, "PARTIAL"); }, true);
    TClSock sock;
    EXPECT_EQ(sock.Timeout(), 60000);
    sock.SetTimeout(400);
    sock.Open(QStringLiteral("127.0.0.1"), server.Port());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(sock.GetRequest("HELLO")) << "an answer came, though the server kept the line";
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(sock.GetResult(), QByteArray("PARTIAL"));
}

TEST(ClSock, AnAnswerLargerThanAllowedIsRefusedAtOnce)
{
    // The server keeps sending and never closes: the exchange ends once the answer is too large,
    // not at the time-out, and keeps nothing of it.
    AnswerServer server(
        [](int fd) {
            const QByteArray chunk(64, 'A');
            for (int i = 0; i < 8; ++i)
                [[maybe_unused]] const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
        },
        true);
    TClSock sock;
    sock.SetTimeout(30000);
    sock.SetMaxAnswer(200);
    sock.Open(QStringLiteral("127.0.0.1"), server.Port());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(sock.GetRequest("HELLO"));
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(sock.Refused());
    EXPECT_TRUE(sock.GetResult().isEmpty());
    EXPECT_FALSE(sock.Active()) << "the server is cut off";
}

TEST(ClSock, AnEmptyRequestShutsTheSendingSideAtOnce)
{
    // The server answers once it has read the request to its end, which an empty request
    // reaches as soon as the connection is up.
    AnswerServer server([](int fd) { put(fd, "STATUS"); });
    TClSock sock;
    sock.SetTimeout(10000);
    sock.Open(QStringLiteral("127.0.0.1"), server.Port());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(sock.GetRequest(QByteArray()));
    EXPECT_LT(clock.elapsed(), 9000) << "not at the time-out";
    EXPECT_TRUE(sock.Sent());
    EXPECT_TRUE(server.Request().isEmpty());
    EXPECT_EQ(sock.GetResult(), QByteArray("STATUS"));
}

TEST(ClSock, AServerThatClosesWithoutAnsweringGivesNoAnswer)
{
    AnswerServer server([](int) {});
    TClSock sock;
    sock.Open(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_FALSE(sock.GetRequest("HELLO"));
    EXPECT_TRUE(sock.GetResult().isEmpty());
}

}  // namespace
}  // namespace pravel
