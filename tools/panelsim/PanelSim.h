#pragma once

// A simulated control panel for tests and for trying the program without hardware. It runs on
// a thread of its own with a poll loop (no Qt event loop), so it keeps answering while the
// program's user-interface thread waits for it. The program reaches it through a
// pseudo-terminal (it opens the slave device like a serial port; the control lines are a
// FakeModemLines installed for that path) or a loopback TCP port.
//
// What the panel answers is decided by a Responder; the panel's memory (64 KiB, the parameter
// image at the address of its panel type) is there for the protocol responders. Replies can be
// made to fail on purpose: dropped, delayed, with a broken check byte, split into pieces,
// preceded by noise, sent twice or overtaken by the next one.

#include "platform/ModemLines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pravel::sim {

class PanelSim;

// Copies that share no storage with the panel's own: the panel's thread goes on appending to
// its lists while a test reads the copy, and Qt decides whether shared storage must be copied by
// a check that does not synchronise the two threads.
inline QByteArray OwnCopy(const QByteArray& bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}
inline QList<QByteArray> OwnCopy(const QList<QByteArray>& list)
{
    QList<QByteArray> copy;
    copy.reserve(list.size());
    for (const QByteArray& bytes : list)
        copy.append(OwnCopy(bytes));
    return copy;
}

// What the panel does with the bytes it receives. Runs on the simulator's thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void Received(PanelSim& sim, const QByteArray& bytes) = 0;
    // The line rings (PanelSim::Ring).
    virtual void Ringing(PanelSim&) {}
    // A TCP client connected.
    virtual void PeerConnected(PanelSim&) {}
    // The panel's own periodic work: Tick runs every TickMs milliseconds (0: never).
    virtual int TickMs() const { return 0; }
    virtual void Tick(PanelSim&) {}
};

// Sends every received chunk back as one reply.
class EchoResponder : public Responder {
public:
    void Received(PanelSim& sim, const QByteArray& bytes) override;
};

// A modem in front of a panel. In command mode it answers AT command lines: "ATD..." and, after
// a ring, "ATA" connect ("CONNECT <rate>", carrier on) and switch to data mode, "ATD...;" dials
// and stays in command mode ("OK"), "ATH" hangs up, any other AT line gets "OK". In data mode the bytes go to the panel responder, until the
// program drops DTR (hang-up), sends a whole AT command line (taken as a hang-up and then as
// the command: a program in another process cannot show its DTR) or sends "+++" alone.
class ModemResponder : public Responder {
public:
    explicit ModemResponder(std::shared_ptr<Responder> panel, const QByteArray& connectLine = "CONNECT 9600");
    void Received(PanelSim& sim, const QByteArray& bytes) override;
    void Ringing(PanelSim& sim) override;
    bool DataMode() const { return dataMode_.load(); }
    // What a dial ("ATD..." without ";") gets in place of the connection: a result line that
    // ends the call ("BUSY", "NO DIALTONE", "NO CARRIER", "ERROR"), the modem staying in command
    // mode; an empty line leaves the dial unanswered, as a modem that still waits for the
    // carrier (a later result comes with PanelSim::SendRaw). std::nullopt: the dial connects.
    void SetDialAnswer(std::optional<QByteArray> answer);
    // The AT lines received, in order.
    QList<QByteArray> Commands() const;

private:
    void line(PanelSim& sim, const QByteArray& text);
    void connect(PanelSim& sim);
    void hangUp(PanelSim& sim);
    static bool isCommandLine(const QByteArray& bytes);

    std::shared_ptr<Responder> panel_;
    QByteArray connectLine_;
    QByteArray pending_;
    mutable std::mutex lock_;
    QList<QByteArray> commands_;
    std::atomic<bool> dataMode_{false};
    bool ringing_ = false;
    // A number dialled with ";" (the modem stays in command mode): the answer command that
    // follows connects, as a Bell 103 call that originates in answer mode does.
    bool dialledInCommandMode_ = false;
    bool dtrAtConnect_ = false;
    int dtrDropsAtConnect_ = 0;
    std::optional<QByteArray> dialAnswer_;  // guarded by lock_
};

// Repeat: the reply goes out twice, one copy right after the other. Swap: the reply is held and
// goes out right after the next one (persistent: the replies change places in pairs); a held
// reply waits for as long as no other comes, and WaitIdle does not wait for it.
struct ReplyFault {
    enum class Kind { Drop, Delay, CorruptCheck, Noise, Replace, Split, Repeat, Swap };
    Kind kind = Kind::Drop;
    int reply = 1;        // which reply, counted from 1 since the start
    int delayMs = 0;      // Delay: extra wait before the reply goes out; Split: gap between pieces
    QByteArray noise;     // Noise: bytes sent just before the reply; Replace: the bytes sent instead
    bool persistent = false;  // every reply from `reply` on, not that one alone
    int pieceBytes = 1;   // Split: the reply goes out in pieces of this many bytes
};

class PanelSim {
public:
    static constexpr int kMemorySize = 65536;
    // Newest wireless families: the type byte and the 10-byte production serial number, and the
    // account of report line 1 (4 bytes, least significant first), by which the relay names the
    // panel over TCP/IP: "12345678", the one the README's road types.
    static constexpr int kTypeByteAddress = 4064;
    static constexpr int kSerialNumberAddress = 4080;
    static constexpr int kAccountAddress = 260;

    PanelSim();
    ~PanelSim();
    PanelSim(const PanelSim&) = delete;
    PanelSim& operator=(const PanelSim&) = delete;

    // Starts on a new pseudo-terminal; Address() is the device the program opens.
    bool StartPty(QString* error = nullptr);
    // Starts listening on 127.0.0.1 (port 0: any free port); Address() is "127.0.0.1:<port>".
    bool StartTcp(quint16 port = 0, QString* error = nullptr);
    void Stop();
    bool Running() const;
    QString Address() const;
    quint16 TcpPort() const;

    void SetResponder(std::shared_ptr<Responder> responder);

    // Memory.
    static int ImageAddress(int panelType);
    // Types 10 and 15 get their type byte and serial number into memory.
    void SetPanelType(int type);
    int PanelType() const;
    // Puts the parameter image at the address of the panel type.
    void LoadImage(const QByteArray& image);
    QByteArray ReadMemory(int address, int count) const;
    void WriteMemory(int address, const QByteArray& bytes);

    // A reply of the panel: counted, and subject to the faults. Any thread.
    void Reply(const QByteArray& bytes);
    // Bytes sent as they are: not counted, never faulted. Any thread.
    void SendRaw(const QByteArray& bytes);
    int RepliesSent() const;
    // Bytes the panel has put on the line.
    qint64 BytesSent() const;

    void AddFault(const ReplyFault& fault);
    void ClearFaults();
    // Replies a fault has acted on since the start.
    int FaultsFired() const;
    // Waits until nothing the panel was given or is to send is still waiting (late replies
    // included); false on time-out.
    bool WaitIdle(int timeoutMs) const;
    // Every reply goes out in pieces of bytesPerWrite with gapMs between them (0: whole).
    void SetSplit(int bytesPerWrite, int gapMs);
    // Paces the line like a serial line of that speed (10 bits a byte): what the program sends
    // reaches the panel only once it would have crossed the line, and what the panel sends goes
    // out byte by byte at that rate. 0: no pacing.
    void SetBaud(int baud);
    // Every reply leaves this long after its request came (a slow line, or a relay); replies
    // never overtake each other.
    void SetLatency(int ms);
    static QByteArray Noise(int count, quint32 seed);

    // The speed the program set on the pseudo-terminal (what a serial line would carry at), 0 on
    // TCP. A cable that talks at another speed hears only noise.
    int LineBaud() const;
    // Every reply passes through wrap before its faults: a cable's converter that puts the
    // panel's frames into frames of its own. Empty: replies go as they are.
    void SetReplyWrap(std::function<QByteArray(const QByteArray&)> wrap);

    // While false the simulator reads nothing, so the program's writes back up (a stalled peer).
    void SetReading(bool reading);

    // Control lines seen by the program (pseudo-terminal only).
    std::shared_ptr<FakeModemLines> Lines() const { return lines_; }
    void SetCarrier(bool on);
    // The ring indicator comes on for holdMs and the responder hears the ring.
    void Ring(int holdMs = 200);

    // What the program sent.
    QByteArray Received() const;
    void ClearReceived();
    // Waits until at least count bytes have been received in all; false on time-out.
    bool WaitReceived(int count, int timeoutMs) const;

private:
    struct Out {
        qint64 due;  // microseconds of the steady clock
        QByteArray bytes;
    };
    // A reply as the faults left it, ready to be queued.
    struct Outgoing {
        QByteArray noise;
        QByteArray bytes;
        qint64 delay = 0;
        int piece = 0;
        int gap = 0;
        bool twice = false;
    };

    bool startThread();
    void run();
    void post(std::function<void()> fn);
    void queueOut(QByteArray bytes, qint64 extraDelay, bool split, int pieceBytes = 0, int gapMs = 0);
    void sendReply(QByteArray bytes);
    void queueReply(const Outgoing& reply);
    void flushOut(qint64 now);
    void deliverIn(qint64 now);
    void deliver(const QByteArray& chunk);
    void closeClient();
    void wake();

    // Set before the thread starts, or on the thread.
    int masterFd_ = -1;   // pseudo-terminal master
    int slaveFd_ = -1;    // kept open so the master never sees a hang-up between program runs
    int listenFd_ = -1;
    int clientFd_ = -1;
    int wakeFd_ = -1;
    QString address_;
    quint16 tcpPort_ = 0;
    std::shared_ptr<FakeModemLines> lines_;
    std::thread thread_;
    std::thread::id threadId_;

    mutable std::mutex lock_;
    mutable std::condition_variable receivedCv_;
    bool stop_ = false;
    bool reading_ = true;
    std::vector<std::function<void()>> posted_;
    std::shared_ptr<Responder> responder_;
    QByteArray received_;
    QByteArray memory_;
    int panelType_ = 1;
    int replies_ = 0;
    int faultsFired_ = 0;
    bool idle_ = true;  // nothing queued in or out (kept by the thread)
    qint64 bytesSent_ = 0;
    std::vector<ReplyFault> faults_;
    int splitBytes_ = 0;
    int splitGapMs_ = 0;
    int baud_ = 0;
    int latencyMs_ = 0;
    std::function<QByteArray(const QByteArray&)> replyWrap_;
    qint64 ringOffAt_ = 0;  // milliseconds

    // Thread only.
    std::deque<Out> out_;
    std::deque<Out> in_;
    std::optional<Outgoing> held_;  // a swapped reply waiting for the next one
    qint64 lastDue_ = 0;
    qint64 nextTick_ = 0;  // milliseconds
    qint64 lineInFree_ = 0;
};

}  // namespace pravel::sim
