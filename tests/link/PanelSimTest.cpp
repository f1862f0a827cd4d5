/*
 * Checks the simulated panel on its own, through a plain TCP client and through direct calls on
 * its memory. The fixture installs an echo responder and starts listening before each of its
 * tests, so every request comes back as its own expected reply. Faults and splitting are set on
 * the panel before the client sends, and show up as missing, changed, late or divided bytes.
 */
#include "tools/panelsim/PanelSim.h"

#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpSocket>

namespace pravel {
namespace {

using sim::ReplyFault;

// Sends requests over a TCP connection to the simulator and collects what comes back.
class TcpClient {
public:
    explicit TcpClient(quint16 port)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        connected = socket_.waitForConnected(3000);
    }
    void Send(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.waitForBytesWritten(1000);
    }
    // Reads until count bytes have come or ms have passed; records how many reads it took.
    QByteArray Read(int count, int ms = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray got;
        while (got.size() < count && clock.elapsed() < ms) {
            // Bytes already buffered are taken first, because waitForReadyRead waits for new data
            // and could use up the time while they lie there.
            if (socket_.bytesAvailable() || socket_.waitForReadyRead(int(ms - clock.elapsed()))) {
                got += socket_.readAll();
                // One readAll can take several writes at once, so this equals the number of writes
                // only when they arrive apart.
                ++reads;
            }
        }
        return got;
    }
    bool connected = false;
    int reads = 0;

private:
    QTcpSocket socket_;
};

class PanelSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.SetResponder(std::make_shared<sim::EchoResponder>());
        ASSERT_TRUE(panel.StartTcp());
    }
    sim::PanelSim panel;
};

TEST_F(PanelSimTest, RepliesOverLoopbackTcpWithTheFaultsItWasGiven)
{
    // Faults name replies counted from 1, and a dropped reply still uses up its number: "abc" gets
    // reply 3 and the total ends at 5.
    panel.AddFault({ReplyFault::Kind::Drop, 2, 0, {}});
    panel.AddFault({ReplyFault::Kind::CorruptCheck, 3, 0, {}});
    panel.AddFault({ReplyFault::Kind::Noise, 4, 0, "\x11\x22"});
    panel.AddFault({ReplyFault::Kind::Delay, 5, 300, {}});
    TcpClient client(panel.TcpPort());
    ASSERT_TRUE(client.connected);

    client.Send("one\x01");
    EXPECT_EQ(client.Read(4), "one\x01");
    client.Send("two\x02");
    EXPECT_EQ(client.Read(1, 150), "") << "reply 2 is dropped";
    client.Send("abc\x0F");
    EXPECT_EQ(client.Read(4), "abc\xF0") << "the check byte of reply 3 is inverted";
    client.Send("four");
    // The literal is split because f is a hexadecimal digit and would otherwise be read as part of
    // the \x22 escape.
    EXPECT_EQ(client.Read(6), "\x11\x22" "four");
    client.Send("five");
    // 150 ms ends well inside the 300 ms delay; the next read collects the reply.
    EXPECT_EQ(client.Read(4, 150), "") << "reply 5 is late";
    EXPECT_EQ(client.Read(4, 3000), "five");
    EXPECT_EQ(panel.RepliesSent(), 5);
    EXPECT_EQ(panel.Received(), QByteArray("one\x01two\x02" "abc\x0F" "fourfive"));
}

TEST_F(PanelSimTest, SplitsRepliesIntoSeparateWrites)
{
    panel.SetSplit(3, 40);
    TcpClient client(panel.TcpPort());
    ASSERT_TRUE(client.connected);
    client.Send("123456789");
    EXPECT_EQ(client.Read(9), "123456789");
    EXPECT_EQ(client.reads, 3);
}

TEST(PanelSim, KeepsTheImageAtTheAddressOfItsPanelType)
{
    sim::PanelSim panel;
    panel.SetPanelType(12);
    panel.LoadImage(QByteArray(500, '\x5A'));
    EXPECT_EQ(panel.ReadMemory(0xB600, 500), QByteArray(500, '\x5A'));
    // The byte just below the image is still zero, so the load began exactly at 0xB600.
    EXPECT_EQ(panel.ReadMemory(0xB600 - 1, 1), QByteArray(1, '\0'));
    panel.SetPanelType(10);
    panel.LoadImage("\x01\x02");
    EXPECT_EQ(panel.ReadMemory(0, 2), "\x01\x02");
    // Reads and writes past the end of the 64 KiB are cut there.
    panel.WriteMemory(sim::PanelSim::kMemorySize - 1, "\x07\x08");
    EXPECT_EQ(panel.ReadMemory(sim::PanelSim::kMemorySize - 1, 10), "\x07");
}

}  // namespace
}  // namespace pravel
