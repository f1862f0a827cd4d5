/*
 * Drives TCommModem against a simulated panel on a pseudo-terminal, so opening, writing, modem
 * lines and closing run over a real device. Bytes given to SetOutput reach the panel, and whatever
 * it sends back returns through the port's read thread to an event recorder or a handler set by
 * the test. The tests run on the user-interface thread and wait by polling. Thread counts come
 * from /proc, which shows whether a close really ended the read and write threads.
 */
#include "link/CommModem.h"

#include "platform/Threading.h"
#include "tests/link/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <atomic>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pravel {
namespace {

using test::EventRecorder;
using test::kSimPort;
using test::SimOnPort;

// Threads of this process with that name (the port threads name themselves).
int threadsNamed(const char* name)
{
    // Linux lists each thread of the process as a folder under /proc/self/task, whose comm file
    // holds the name and a newline, hence the trimmed(). A thread that ends between the listing
    // and the open is simply not counted.
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++n;
    }
    return n;
}

// The count covers the whole process, not one transport, so a test has to compare it with a count
// taken before it opened its port.
int portThreads()
{
    return threadsNamed("pravel-read") + threadsNamed("pravel-write");
}

// A port thread names itself once it runs, which may be a moment after the port opened.
bool portThreadsBecome(int count)
{
    QDeadlineTimer deadline(10000);
    while (portThreads() != count && !deadline.hasExpired())
        QThread::msleep(2);
    // Counted afresh, so a change during the last sleep still decides the result. The long
    // deadline costs time only when the test fails.
    return portThreads() == count;
}

// Polls the condition every 2 ms on the calling thread and tests it once more after the deadline.
// It serves no events or synchronized calls while it sleeps, so a port handler waiting for this
// thread stays blocked.
bool eventually(const std::function<bool()>& done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(2);
    return done();
}

class CommModemTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test and outlives the locals of the test body, so the
    // short timing still holds while their transports are destroyed.
    ScopedLinkTiming timing{test::ShortTiming()};
};

TEST_F(CommModemTest, BytesRoundTripOverAPseudoTerminalByPortNumber)
{
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    // Bytes that reach the port while nobody has it open are stale by the time it is opened.
    panel.sim.SendRaw("stale");
    {
        // Opens the terminal directly just to know that the stale bytes have arrived. poll() reads
        // nothing, so they are still unread at that point, and the exact comparison of the input
        // further down fails if opening the port lets them through.
        const int fd = ::open(QFile::encodeName(panel.sim.Address()).constData(), O_RDONLY | O_NOCTTY);
        pollfd waiting{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 3000), 1);
        ::close(fd);
    }
    EventRecorder events;  // outlives the transport that reports to it
    TCommModem comm;
    events.Attach(comm);
    comm.SetCommPort(kSimPort);
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();
    EXPECT_EQ(comm.DevicePath(), panel.sim.Address());

    // All 256 values include carriage return, newline, Ctrl-C and XON/XOFF, which a terminal in
    // its usual line mode would translate or act on. They come through unchanged only when the
    // port is raw in both directions.
    QByteArray every;
    for (int i = 0; i < 256; ++i)
        every.append(char(i));
    EXPECT_TRUE(comm.SetOutput(every));
    ASSERT_TRUE(panel.sim.WaitReceived(256, 3000));
    EXPECT_EQ(panel.sim.Received(), every);
    ASSERT_TRUE(events.WaitInput(every));
    EXPECT_EQ(events.Input(), every);
    EXPECT_TRUE(events.WaitEvent(ceTxEmpty)) << "the written bytes left the port";
    for (const auto& e : events.Events()) {
        EXPECT_TRUE(e.code == ceReceived || e.code == ceTxEmpty) << e.code;
        EXPECT_NE(e.thread, std::this_thread::get_id()) << "port events come from the read thread";
    }
}

TEST_F(CommModemTest, AFailedOpenSaysWhichDeviceAndWhyAndLeavesThePortUsable)
{
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    IniFile ini(panel.folder.File("Pravel.ini"));
    const QString missing = panel.folder.File("ttyUSB5");
    // Maps port 5 to a path in the test's own folder where no device was created.
    ini.WriteString("CommPorts", "5", missing);

    TCommModem comm;
    comm.SetCommPort(5);
    EXPECT_FALSE(comm.SetPortOpen(true));
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_TRUE(comm.LastOpenError().contains("Port 5") && comm.LastOpenError().contains(missing) &&
                comm.LastOpenError().contains("does not exist"))
        << comm.LastOpenError().toStdString();
    EXPECT_FALSE(comm.SetOutput("x")) << "a closed port takes nothing";

    comm.SetCommPort(kSimPort);
    // The parity letter is not a valid one. The same object is used again after each failure, so a
    // failed open must leave nothing behind that blocks the next.
    comm.Settings = "9600,q,8,1";
    EXPECT_FALSE(comm.SetPortOpen(true));
    EXPECT_TRUE(comm.LastOpenError().contains("9600,q,8,1")) << comm.LastOpenError().toStdString();

    comm.Settings = "2400,n,8,2";
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();
    EXPECT_EQ(comm.GetDcb()->baud, 2400);
    // A second transport on the same device must be refused without disturbing the first, which
    // then still delivers the 10 bytes of "still here".
    TCommModem other;
    other.SetCommPort(kSimPort);
    EXPECT_FALSE(other.SetPortOpen(true));
    EXPECT_TRUE(other.LastOpenError().contains("in use by another program")) << other.LastOpenError().toStdString();
    EXPECT_TRUE(comm.SetOutput("still here"));
    EXPECT_TRUE(panel.sim.WaitReceived(10, 3000));
}

TEST_F(CommModemTest, SetOutputToAStalledPeerReturnsWithinItsTimeOutAndLosesNoStartedWrite)
{
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    panel.sim.SetReading(false);
    TCommModem comm;
    comm.SetCommPort(kSimPort);
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();
    comm.WriteTimeOut = 300;

    // Far more than the pseudo-terminal buffers, so the write stalls.
    const QByteArray big(1 << 20, 'B');
    QElapsedTimer clock;
    clock.start();
    // False here means only that the time ran out. The write has already begun and stays with the
    // port, so all 1,048,576 bytes arrive once the panel reads again.
    EXPECT_FALSE(comm.SetOutput(big));
    // restart() returns the time of the first call and starts again from zero, so the second limit
    // covers the second call alone.
    const qint64 first = clock.restart();
    EXPECT_GE(first, 250);
    EXPECT_LT(first, 1500);
    // The next request waits behind the stalled one and is withdrawn whole when its time is up.
    EXPECT_FALSE(comm.SetOutput("tail"));
    EXPECT_LT(clock.elapsed(), 1500);

    panel.sim.SetReading(true);
    ASSERT_TRUE(panel.sim.WaitReceived(big.size(), 10000));
    EXPECT_TRUE(comm.SetOutput("after"));
    ASSERT_TRUE(panel.sim.WaitReceived(big.size() + 5, 3000));
    // "tail" must be absent: a request that never began is dropped entirely, since its caller was
    // told it failed and may send it again.
    EXPECT_EQ(panel.sim.Received(), big + "after");
}

TEST_F(CommModemTest, CarrierAndRingRaiseTheirEventsOnTheReadThread)
{
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    EventRecorder events;  // outlives the transport that reports to it
    TCommModem comm;
    events.Attach(comm);
    comm.SetCommPort(kSimPort);
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();

    panel.sim.SetCarrier(true);
    auto carrier = events.WaitEvent(ceCarrier);
    ASSERT_TRUE(carrier);
    // Bit 0x80 of the status carries the carrier's state, so the same event code reports both its
    // coming and its loss.
    EXPECT_TRUE(carrier->status & 0x80);
    EXPECT_NE(carrier->thread, std::this_thread::get_id());
    EXPECT_TRUE(comm.GetCDHolding());

    // Taken before the line changes, so that the wait looks past the carrier event already
    // recorded and cannot be satisfied by it.
    size_t seen = events.Count();
    panel.sim.SetCarrier(false);
    carrier = events.WaitEvent(ceCarrier, seen);
    ASSERT_TRUE(carrier);
    EXPECT_FALSE(carrier->status & 0x80);

    seen = events.Count();
    panel.sim.Ring(100);
    const auto ring = events.WaitEvent(ceRing, seen);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->status & 0x40);
    EXPECT_NE(ring->thread, std::this_thread::get_id());
    // The indicator going off again is no second ring.
    ASSERT_TRUE(eventually([&] { return !comm.GetRingHolding(); }));
    // Leaves time for a wrong second ring event to arrive before the events are counted.
    QThread::msleep(20);
    int rings = 0;
    for (const auto& e : events.Events())
        rings += e.code == ceRing;
    EXPECT_EQ(rings, 1);
}

TEST_F(CommModemTest, TalksToAModemInFrontOfThePanel)
{
    auto modem = std::make_shared<sim::ModemResponder>(std::make_shared<sim::EchoResponder>());
    SimOnPort panel(modem);
    ASSERT_TRUE(panel.started);
    EventRecorder events;  // outlives the transport that reports to it
    TCommModem comm;
    events.Attach(comm);
    comm.SetCommPort(kSimPort);
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();

    panel.sim.Ring(50);
    ASSERT_TRUE(events.WaitInput("\r\nRING\r\n"));
    ASSERT_TRUE(events.WaitEvent(ceRing));
    comm.SetOutput("ATA\r");
    ASSERT_TRUE(events.WaitInput("CONNECT 9600\r\n"));
    ASSERT_TRUE(events.WaitEvent(ceCarrier));
    EXPECT_TRUE(comm.GetCDHolding());
    comm.SetOutput("frame");
    // The recorder keeps its input together, so this text also proves that the echo follows the
    // connect message with nothing between.
    ASSERT_TRUE(events.WaitInput("CONNECT 9600\r\nframe"));

    // Hanging up the way the program does: DTR down, then the modem's commands.
    const size_t seen = events.Count();
    comm.SetDTREnable(false);
    comm.SetOutput("ATH\r");
    // OK directly after "frame" shows that the modem took ATH as a command; as data it would have
    // been echoed.
    ASSERT_TRUE(events.WaitInput("frame\r\nOK\r\n"));
    const auto lost = events.WaitEvent(ceCarrier, seen);
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->status & 0x80);
    EXPECT_EQ(modem->Commands(), QList<QByteArray>({"ATA", "ATH"}));
}

TEST_F(CommModemTest, ControlLinesFollowTheProgramsRequests)
{
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    const auto lines = panel.sim.Lines();
    TCommModem comm;
    // Requested while the port is closed, so opening has to apply it. DTR was not touched and
    // comes up by default.
    comm.SetRTSEnable(false);
    comm.SetCommPort(kSimPort);
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();
    EXPECT_FALSE(lines->Rts());
    EXPECT_TRUE(lines->Dtr());

    comm.SetRTSEnable(true);
    comm.SetDTREnable(false);
    comm.SetLineBreak();
    EXPECT_TRUE(lines->Rts());
    EXPECT_FALSE(lines->Dtr());
    EXPECT_TRUE(lines->BreakOn());
    comm.ClearLineBreak();
    // The pin value runs opposite to SetRTSEnable: 1 lowers RTS.
    comm.SetRTSPin(1);
    EXPECT_FALSE(lines->BreakOn());
    EXPECT_FALSE(lines->Rts());
    EXPECT_TRUE(comm.GetCTSHolding());
    EXPECT_TRUE(comm.GetDSRHolding());
    EXPECT_FALSE(comm.GetRingHolding());
}

TEST_F(CommModemTest, ClosingEndsBothThreadsEvenWhileTheHandlerWaitsForTheUserInterface)
{
    // With a stop wait of 30 s, a close that merely waits it out is plain to see against the 15 s
    // limit below.
    LinkTiming patient = test::ShortTiming();
    patient.ThreadStopWaitMs = 30000;
    ScopedLinkTiming longStop{patient};
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    const int before = portThreads();
    {
        TCommModem comm;
        comm.SetCommPort(kSimPort);
        ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();
        EXPECT_TRUE(portThreadsBecome(before + 2));
        // Choosing another port closes this one.
        comm.SetCommPort(kSimPort);
        EXPECT_FALSE(comm.PortOpen());
        EXPECT_TRUE(portThreadsBecome(before));
        EXPECT_FALSE(comm.SetOutput("x"));

        // A handler blocked in a call to the user-interface thread while that thread closes.
        std::atomic<bool> inHandler{false};
        std::atomic<bool> ranOnUi{false};
        comm.SetOnCommEvent([&](TCommModem* sender) {
            sender->GetInput();
            inHandler = true;
            CallSynchronized([&] { ranOnUi = IsUiThread(); });
        });
        ASSERT_TRUE(comm.SetPortOpen(true));
        comm.SetOutput("ping");
        ASSERT_TRUE(eventually([&] { return inHandler.load(); }));
        QElapsedTimer clock;
        clock.start();
        // The handler's call can run only on this thread, so the close has to serve synchronized
        // calls while it waits for the read thread.
        comm.SetPortOpen(false);
        // A thread left unserved would hold the close for the whole stop wait.
        EXPECT_LT(clock.elapsed(), CurrentLinkTiming().ThreadStopWaitMs / 2);
        EXPECT_TRUE(ranOnUi);
        EXPECT_TRUE(portThreadsBecome(before));

        ASSERT_TRUE(comm.SetPortOpen(true));
        EXPECT_TRUE(portThreadsBecome(before + 2));
    }
    EXPECT_TRUE(portThreadsBecome(before)) << "destroying an open transport ends its threads";
    // The port is free again.
    TCommModem again;
    again.SetCommPort(kSimPort);
    EXPECT_TRUE(again.SetPortOpen(true)) << again.LastOpenError().toStdString();
}

TEST_F(CommModemTest, ClosingShowsTheBusyCursorWhileItWaitsForThePortThreads)
{
    SimOnPort panel;
    ASSERT_TRUE(panel.started);
    TCommModem comm;
    comm.SetCommPort(kSimPort);
    ASSERT_TRUE(comm.SetPortOpen(true)) << comm.LastOpenError().toStdString();
    // The handler asks the user-interface thread, which is closing the port, what it shows.
    std::atomic<bool> inHandler{false};
    // Written and read on the user-interface thread; it stays empty if the handler's call was
    // never served.
    std::optional<Qt::CursorShape> shownWhileClosing;
    comm.SetOnCommEvent([&](TCommModem* sender) {
        sender->GetInput();
        // Only the first event asks for the cursor; later ones just take their input and return.
        if (inHandler.exchange(true))
            return;
        CallSynchronized([&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            shownWhileClosing = cursor ? cursor->shape() : Qt::ArrowCursor;
        });
    });
    panel.sim.SendRaw("x");
    ASSERT_TRUE(eventually([&] { return inHandler.load(); }, 10000));
    comm.SetPortOpen(false);
    ASSERT_TRUE(shownWhileClosing.has_value());
    EXPECT_EQ(*shownWhileClosing, Qt::WaitCursor);
    // No override may remain, or the program would keep the busy cursor after the close.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace pravel
