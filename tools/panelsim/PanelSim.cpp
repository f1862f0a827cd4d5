/*
 * Plays the far end of a serial line or TCP connection, so that a program can talk to a scripted
 * panel or modem. One thread owns the descriptors' traffic: it reads bytes, hands them to the
 * current responder, and sends the answers from a queue ordered by due time. Other threads change
 * settings under lock_ and pass work in through post(), while the out_, in_ and held_ queues carry
 * no lock because they belong to that thread until Stop() has joined it. Replies pass through
 * wrap, faults and pacing in that order; raw bytes are only paced. The modem responder sits in
 * front of another responder and switches between parsing commands and forwarding data.
 */
#include "tools/panelsim/PanelSim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace pravel::sim {

namespace {

// Set by run() for its own thread, so post() can tell whether the caller is already on the
// simulator's thread.
thread_local PanelSim* t_sim = nullptr;

// Steady clock, so a change of the system time moves no deadline. Ticks and the ring use
// milliseconds; the due times in out_ and in_ are microseconds.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Microseconds one byte takes on a line of that speed (start bit, 8 data bits, stop bit).
qint64 byteUs(int baud)
{
    // Rounded up, so the simulated line is never faster than the real one: 9600 baud gives 1042 us
    // a byte, not 1041. A speed of 0 means no pacing.
    return baud > 0 ? (10'000'000 + baud - 1) / baud : 0;
}

// Returns false in every case, so a caller can return its result directly. It reads errno, so a
// call that may change errno must not come in between.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Marking the descriptor closed makes a second call harmless and keeps a reused number from
    // being closed by mistake.
    fd = -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Responders

void EchoResponder::Received(PanelSim& sim, const QByteArray& bytes)
{
    // Goes through Reply(), so wrap, latency and faults apply to the echo as to a panel's answer.
    sim.Reply(bytes);
}

ModemResponder::ModemResponder(std::shared_ptr<Responder> panel, const QByteArray& connectLine)
    : panel_(std::move(panel)), connectLine_(connectLine)
{
}

// Judges one chunk as a whole. "ATH\r" passes; "ATH\r\n" fails because it doesn't end in a
// carriage return, and "AT\rAT\r" fails because the inner carriage return is below 0x20. The tight
// limits keep panel data from being taken for a command.
bool ModemResponder::isCommandLine(const QByteArray& bytes)
{
    if (bytes.size() < 3 || bytes.size() > 64 || !bytes.toUpper().startsWith("AT") || !bytes.endsWith('\r'))
        return false;
    for (const char c : bytes.chopped(1)) {
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    }
    return true;
}

// No value makes a dial connect, an empty one leaves it unanswered, and a text such as BUSY is
// sent back as the modem's result line.
void ModemResponder::SetDialAnswer(std::optional<QByteArray> answer)
{
    std::lock_guard<std::mutex> lock(lock_);
    dialAnswer_ = std::move(answer);
}

QList<QByteArray> ModemResponder::Commands() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return OwnCopy(commands_);
}

// In data mode bytes go to the panel unless they show a hang-up or an escape. After a hang-up the
// same bytes fall through to the command parser below, so the command that caused it is also
// carried out and answered.
void ModemResponder::Received(PanelSim& sim, const QByteArray& bytes)
{
    if (dataMode_.load()) {
        const auto lines = sim.Lines();
        // Comparing the drop count as well catches a DTR that fell and rose again between two
        // chunks. If DTR was low when the call connected, its level says nothing and the test is
        // skipped.
        if (lines && dtrAtConnect_ && (!lines->Dtr() || lines->DtrDrops() != dtrDropsAtConnect_)) {
            hangUp(sim);  // the program dropped DTR: the modem hangs up and listens for commands
        } else if (isCommandLine(bytes)) {
            // A program in another process cannot show its DTR here; its hang-up command is
            // taken as what dropping DTR would have done.
            hangUp(sim);
        } else if (bytes == "+++") {
            // The escape leaves the carrier up and the call standing, unlike hangUp(). It is
            // recognised only when the three characters arrive as a chunk of their own.
            dataMode_.store(false);
            sim.SendRaw("\r\nOK\r\n");
            return;
        } else {
            if (panel_)
                panel_->Received(sim, bytes);
            return;
        }
    }
    // A command may arrive in parts, so an unfinished line stays in pending_ until its carriage
    // return comes. Removing line feeds lets CR LF end a line just as CR does.
    pending_ += bytes;
    pending_.replace('\n', QByteArray());
    for (qsizetype end = pending_.indexOf('\r'); end >= 0; end = pending_.indexOf('\r')) {
        const QByteArray text = pending_.left(end).trimmed();
        pending_.remove(0, end + 1);
        if (!text.isEmpty())
            line(sim, text);
        // The command just run may have connected the call. What followed it in the same chunk is
        // then data for the panel, not another command.
        if (dataMode_.load()) {
            if (!pending_.isEmpty() && panel_)
                panel_->Received(sim, pending_);
            pending_.clear();
            return;
        }
    }
}

// Text that doesn't start with AT is ignored without an answer and isn't recorded. Matching is
// done in upper case, but the command is stored as it was typed.
void ModemResponder::line(PanelSim& sim, const QByteArray& text)
{
    const QByteArray command = text.toUpper();
    if (!command.startsWith("AT"))
        return;
    {
        std::lock_guard<std::mutex> lock(lock_);
        commands_.append(text);
    }
    // Must be tested before the plain dial, which has the same prefix. The flag it sets lets a
    // later ATA connect even though nothing is ringing.
    if (command.startsWith("ATD") && command.endsWith(';')) {
        // Dials and stays in command mode.
        dialledInCommandMode_ = true;
        sim.SendRaw("\r\nOK\r\n");
    } else if (command.startsWith("ATD")) {
        std::optional<QByteArray> answer;
        {
            // Copied out so that the lock isn't held while connect() or SendRaw() runs.
            std::lock_guard<std::mutex> lock(lock_);
            answer = dialAnswer_;
        }
        if (!answer)
            connect(sim);
        else if (!answer->isEmpty())
            sim.SendRaw("\r\n" + *answer + "\r\n");
    } else if (command.startsWith("ATA")) {
        if (ringing_ || dialledInCommandMode_)
            connect(sim);
        else
            sim.SendRaw("\r\nNO CARRIER\r\n");
    } else if (command.startsWith("ATH")) {
        hangUp(sim);
        sim.SendRaw("\r\nOK\r\n");
    } else {
        sim.SendRaw("\r\nOK\r\n");
    }
}

// Ends the ringing and remembers the state of DTR at this moment, which Received() compares with
// later. The carrier rises at once, even if a paced connect line is still in the queue.
void ModemResponder::connect(PanelSim& sim)
{
    ringing_ = false;
    dialledInCommandMode_ = false;
    dataMode_.store(true);
    sim.SendRaw("\r\n" + connectLine_ + "\r\n");
    const auto lines = sim.Lines();
    dtrAtConnect_ = lines && lines->Dtr();
    dtrDropsAtConnect_ = lines ? lines->DtrDrops() : 0;
    if (lines)
        lines->SetInput(ModemLines::Rlsd, true);
}

void ModemResponder::hangUp(PanelSim& sim)
{
    dataMode_.store(false);
    dialledInCommandMode_ = false;
    if (const auto lines = sim.Lines())
        lines->SetInput(ModemLines::Rlsd, false);
}

void ModemResponder::Ringing(PanelSim& sim)
{
    ringing_ = true;
    sim.SendRaw("\r\nRING\r\n");
}

// ---------------------------------------------------------------------------------------------
// Simulator

PanelSim::PanelSim() : memory_(kMemorySize, '\0') {}

// The thread uses the object's members, so it has to be joined before they are destroyed.
PanelSim::~PanelSim()
{
    Stop();
}

// Opens a pseudo-terminal whose slave path becomes the address the program opens. The modem lines
// are registered under the same path, with CTS and DSR already on.
bool PanelSim::StartPty(QString* error)
{
    if (Running())
        return fail(error, QStringLiteral("already running"));
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0)
        return fail(error, QStringLiteral("posix_openpt"));
    char name[128] = {};
    if (::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0 || ::ptsname_r(masterFd_, name, sizeof name) != 0) {
        closeFd(masterFd_);
        return fail(error, QStringLiteral("pseudo-terminal set-up"));
    }
    // The simulator keeps its own slave descriptor open, so the master doesn't report a hang-up
    // whenever the program closes its end.
    slaveFd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveFd_ < 0) {
        closeFd(masterFd_);
        return fail(error, QStringLiteral("open %1").arg(QString::fromLocal8Bit(name)));
    }
    // Raw from the start, so nothing the panel sends is echoed before the program opens it.
    termios tio {};
    ::tcgetattr(slaveFd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveFd_, TCSANOW, &tio);
    ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
    address_ = QString::fromLocal8Bit(name);
    lines_ = std::make_shared<FakeModemLines>();
    lines_->SetInputs(ModemLines::Cts | ModemLines::Dsr);
    InstallModemLines(address_, lines_);
    return startThread();
}

// Listens on the loopback interface only. With port 0 the system picks a free port, and
// getsockname() reads it back for TcpPort() and Address().
bool PanelSim::StartTcp(quint16 port, QString* error)
{
    if (Running())
        return fail(error, QStringLiteral("already running"));
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0)
        return fail(error, QStringLiteral("socket"));
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 1) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The message is built before the socket is closed, since close() could overwrite errno.
        const bool ok = fail(error, QStringLiteral("listen on 127.0.0.1:%1").arg(port));
        closeFd(listenFd_);
        return ok;
    }
    tcpPort_ = ntohs(addr.sin_port);
    address_ = QStringLiteral("127.0.0.1:%1").arg(tcpPort_);
    return startThread();
}

// The wake descriptor has to exist before the thread starts polling it. Clearing stop_ allows a
// new start after Stop().
bool PanelSim::startThread()
{
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

// The flag is set first and the thread woken after, so that it sees the flag even when it was
// waiting without a timeout. Descriptors and queues are touched only after the join, when nobody
// else uses them. Must not be called from a responder, as the thread would then join itself.
void PanelSim::Stop()
{
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            stop_ = true;
        }
        wake();
        thread_.join();
    }
    if (lines_)
        RemoveModemLines(address_);
    closeFd(clientFd_);
    closeFd(listenFd_);
    closeFd(slaveFd_);
    closeFd(masterFd_);
    closeFd(wakeFd_);
    out_.clear();
    in_.clear();
    held_.reset();
}

// True from a start until Stop() joins the thread, even if the loop has already ended on a poll
// error.
bool PanelSim::Running() const
{
    return thread_.joinable();
}

QString PanelSim::Address() const
{
    return address_;
}

quint16 PanelSim::TcpPort() const
{
    return tcpPort_;
}

// A call already in progress finishes on the old responder, because the thread holds its own
// shared pointer during each call.
void PanelSim::SetResponder(std::shared_ptr<Responder> responder)
{
    std::lock_guard<std::mutex> lock(lock_);
    responder_ = std::move(responder);
}

// Start address at which LoadImage() places an image: 0xB600 for the listed types, otherwise 0.
// The type must therefore be set before the image is loaded.
int PanelSim::ImageAddress(int panelType)
{
    switch (panelType) {
    case 2:
    case 3:
    case 5:
    case 12:
    case 14:
        return 0xB600;
    default:
        return 0;
    }
}

// The lock is released before the writes below, because WriteMemory() takes the same non-recursive
// mutex.
void PanelSim::SetPanelType(int type)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        panelType_ = type;
    }
    // The newest wireless panels keep their type byte (bit 7 set) and production serial number
    // in their image, where the program reads them, and an account on report line 1, so that a
    // file that took the panel's settings still names the panel to the relay.
    if (type == 10 || type == 15) {
        WriteMemory(kTypeByteAddress, QByteArray(1, char(0x80)));
        // The length is given because the last byte is zero and would be lost if the text were
        // read as a C string.
        WriteMemory(kSerialNumberAddress, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00", 10));
        WriteMemory(kAccountAddress, QByteArray("\x78\x56\x34\x12", 4));
    }
}

int PanelSim::PanelType() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return panelType_;
}

void PanelSim::LoadImage(const QByteArray& image)
{
    WriteMemory(ImageAddress(PanelType()), image);
}

// A range that runs past the end of memory is shortened, not padded, so the result can hold fewer
// bytes than asked for. A bad address or count gives an empty array.
QByteArray PanelSim::ReadMemory(int address, int count) const
{
    std::lock_guard<std::mutex> lock(lock_);
    if (address < 0 || address >= kMemorySize || count <= 0)
        return QByteArray();
    return OwnCopy(memory_.mid(address, std::min(count, kMemorySize - address)));
}

void PanelSim::WriteMemory(int address, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (address < 0 || address >= kMemorySize)
        return;
    // Bytes that would land beyond the end of memory are dropped.
    const qsizetype n = std::min<qsizetype>(bytes.size(), kMemorySize - address);
    std::memcpy(memory_.data() + address, bytes.constData(), size_t(n));
}

// The wrap runs on the caller's thread without the lock, so it may use the simulator itself. It
// comes before the faults, which means CorruptCheck damages the last byte of the wrapped reply.
void PanelSim::Reply(const QByteArray& bytes)
{
    std::function<QByteArray(const QByteArray&)> wrap;
    {
        std::lock_guard<std::mutex> lock(lock_);
        wrap = replyWrap_;
    }
    const QByteArray out = wrap ? wrap(bytes) : bytes;
    post([this, out] { sendReply(out); });
}

void PanelSim::SetReplyWrap(std::function<QByteArray(const QByteArray&)> wrap)
{
    std::lock_guard<std::mutex> lock(lock_);
    replyWrap_ = std::move(wrap);
}

// On Linux, asking the master returns the settings the program made on the slave. Gives 0 over TCP
// or for a speed not listed.
int PanelSim::LineBaud() const
{
    termios t{};
    if (masterFd_ < 0 || ::tcgetattr(masterFd_, &t) != 0)
        return 0;
    switch (cfgetospeed(&t)) {
    case B300: return 300;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// Skips the wrap, the latency, the faults and the reply count, but is still paced and keeps its
// place behind bytes already queued.
void PanelSim::SendRaw(const QByteArray& bytes)
{
    post([this, bytes] { queueOut(bytes, 0, false); });
}

qint64 PanelSim::BytesSent() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return bytesSent_;
}

// Counts a reply as soon as it is processed, so dropped and held ones are included.
int PanelSim::RepliesSent() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return replies_;
}

void PanelSim::AddFault(const ReplyFault& fault)
{
    std::lock_guard<std::mutex> lock(lock_);
    faults_.push_back(fault);
}

// Counts replies hit, not faults: two faults on one reply add one.
int PanelSim::FaultsFired() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return faultsFired_;
}

// Waits until no job, outgoing byte or delayed input is left. A reply held back by a Swap fault
// doesn't count as pending. Don't call it from a responder, which would hold up the thread that
// empties the queues.
bool PanelSim::WaitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(lock_);
    return receivedCv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                [&] { return idle_ && posted_.empty(); });
}

// Also ends the splitting set by SetSplit(). The reply numbers run on, so a fault added later must
// count from the replies already made.
void PanelSim::ClearFaults()
{
    std::lock_guard<std::mutex> lock(lock_);
    faults_.clear();
    splitBytes_ = 0;
    splitGapMs_ = 0;
}

void PanelSim::SetSplit(int bytesPerWrite, int gapMs)
{
    std::lock_guard<std::mutex> lock(lock_);
    splitBytes_ = std::max(bytesPerWrite, 0);
    splitGapMs_ = std::max(gapMs, 0);
}

// The generator's sequence is fixed by the C++ standard, so equal seeds give equal bytes on every
// platform, and a shorter run is the start of a longer one.
QByteArray PanelSim::Noise(int count, quint32 seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(std::max(count, 0), '\0');
    for (char& b : bytes)
        b = char(random() & 0xFF);
    return bytes;
}

// Affects bytes queued from now on; those already queued keep their due times. 0 turns pacing off.
void PanelSim::SetBaud(int baud)
{
    std::lock_guard<std::mutex> lock(lock_);
    baud_ = std::max(baud, 0);
}

void PanelSim::SetLatency(int ms)
{
    std::lock_guard<std::mutex> lock(lock_);
    latencyMs_ = std::max(ms, 0);
}

// With reading off, input stays in the kernel's buffers until the writer can send no more. The
// wake makes a thread that is already waiting poll again with the new setting.
void PanelSim::SetReading(bool reading)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        reading_ = reading;
    }
    wake();
}

void PanelSim::SetCarrier(bool on)
{
    if (lines_)
        lines_->SetInput(ModemLines::Rlsd, on);
}

// Runs as a job because ringOffAt_ belongs to the loop, which later lowers the line. A second ring
// before then moves the end to its own hold time.
void PanelSim::Ring(int holdMs)
{
    post([this, holdMs] {
        if (lines_)
            lines_->SetInput(ModemLines::Ring, true);
        ringOffAt_ = nowMs() + std::max(holdMs, 1);
        std::shared_ptr<Responder> responder;
        {
            std::lock_guard<std::mutex> lock(lock_);
            responder = responder_;
        }
        if (responder)
            responder->Ringing(*this);
    });
}

QByteArray PanelSim::Received() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return OwnCopy(received_);
}

void PanelSim::ClearReceived()
{
    std::lock_guard<std::mutex> lock(lock_);
    received_.clear();
}

// The count is the total since the last ClearReceived(). Bytes are logged when read, so on a paced
// line this can return before the responder has seen them.
bool PanelSim::WaitReceived(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(lock_);
    return receivedCv_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                [&] { return received_.size() >= count; });
}

// The eventfd adds up its writes, so several wakes before the next pass cost a single read.
void PanelSim::wake()
{
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

// On the simulator's own thread the job runs at once, so a responder's replies are queued before
// it returns. Other callers leave it for the next pass. Jobs take lock_ themselves, so it must not
// be held here.
void PanelSim::post(std::function<void()> fn)
{
    if (t_sim == this) {
        fn();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        posted_.push_back(std::move(fn));
    }
    wake();
}

// Gives each piece a due time in microseconds. At 9600 baud, four bytes in pieces of 2 with a 5 ms
// gap are due after 1042, 2084, 8126 and 9168 us; no gap follows the last piece. Unpaced, 10 bytes
// in pieces of 4 with a 20 ms gap leave as 4, 4 and 2 bytes at 0, 20 and 40 ms.
void PanelSim::queueOut(QByteArray bytes, qint64 extraDelay, bool split, int pieceBytes, int gapMs)
{
    if (bytes.isEmpty())
        return;
    int piece = pieceBytes;
    int gap = gapMs;
    int baud = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A size given by a Split fault wins over the general one from SetSplit().
        if (split && piece <= 0) {
            piece = splitBytes_;
            gap = splitGapMs_;
        }
        baud = baud_;
    }
    // Never earlier than the last byte queued, which keeps out_ in due order; flushOut() relies on
    // that.
    qint64 due = std::max(nowUs() + extraDelay * 1000, lastDue_);
    if (baud > 0) {
        // Each byte leaves when the one before it has crossed the line.
        const qint64 step = byteUs(baud);
        for (qsizetype at = 0; at < bytes.size(); ++at) {
            due += step;
            out_.push_back({due, bytes.mid(at, 1)});
            if (piece > 0 && (at + 1) % piece == 0 && at + 1 < bytes.size())
                due += qint64(gap) * 1000;
        }
    } else if (piece <= 0 || piece >= bytes.size()) {
        out_.push_back({due, bytes});
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            out_.push_back({due, bytes.mid(at, piece)});
            if (at + piece < bytes.size())
                due += qint64(gap) * 1000;
        }
    }
    lastDue_ = due;
}

// Works on copies of the settings, so the lock is free while faults are applied. They act in the
// order they were added: a CorruptCheck after a Replace damages the replacement, while one before
// it is overwritten.
void PanelSim::sendReply(QByteArray bytes)
{
    int number = 0;
    std::vector<ReplyFault> faults;
    qint64 delay = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        number = ++replies_;
        faults = faults_;
        delay = latencyMs_;
    }
    Outgoing reply;
    bool hold = false;
    bool fired = false;
    const auto noteFired = [&] {
        std::lock_guard<std::mutex> lock(lock_);
        ++faultsFired_;
    };
    for (const ReplyFault& f : faults) {
        // Replies are numbered from 1. A fault for reply 3 hits just that one, and a persistent
        // one hits 3 and all that follow.
        if (f.persistent ? number < f.reply : f.reply != number)
            continue;
        fired = true;
        switch (f.kind) {
        case ReplyFault::Kind::Drop:
            noteFired();
            return;
        case ReplyFault::Kind::Delay:
            delay += f.delayMs;
            break;
        case ReplyFault::Kind::CorruptCheck:
            if (!bytes.isEmpty())
                bytes[bytes.size() - 1] = char(bytes.back() ^ 0xFF);
            break;
        case ReplyFault::Kind::Noise:
            reply.noise += f.noise;
            break;
        case ReplyFault::Kind::Replace:
            bytes = f.noise;
            break;
        case ReplyFault::Kind::Split:
            reply.piece = std::max(f.pieceBytes, 1);
            reply.gap = std::max(f.delayMs, 0);
            break;
        case ReplyFault::Kind::Repeat:
            reply.twice = true;
            break;
        case ReplyFault::Kind::Swap:
            hold = true;
            break;
        }
    }
    if (fired)
        noteFired();
    reply.bytes = bytes;
    reply.delay = delay;
    // A reply that would be held while another waits goes out before that one instead, so
    // that a persistent swap turns the replies round in pairs.
    if (hold && !held_) {
        held_ = reply;
        return;
    }
    queueReply(reply);
    if (held_) {
        queueReply(*held_);
        held_.reset();
    }
}

// Noise goes ahead of the reply in one piece. Both delays count from now, so they don't add up:
// with 100 ms the reply follows straight after the noise.
void PanelSim::queueReply(const Outgoing& reply)
{
    for (int copy = 0; copy < (reply.twice ? 2 : 1); ++copy) {
        queueOut(reply.noise, reply.delay, false);
        queueOut(reply.bytes, reply.delay, true, reply.piece, reply.gap);
    }
}

// Whatever was queued for this client is thrown away, so the next one doesn't receive it.
void PanelSim::closeClient()
{
    closeFd(clientFd_);
    out_.clear();
    in_.clear();
    held_.reset();
}

void PanelSim::flushOut(qint64 now)
{
    const int fd = masterFd_ >= 0 ? masterFd_ : clientFd_;
    if (fd < 0) {
        out_.clear();
        return;
    }
    while (!out_.empty() && out_.front().due <= now) {
        // What is due goes out in one write.
        QByteArray bytes;
        // Pieces stay apart only through their due times; if the thread runs late, all that have
        // come due are joined.
        for (const Out& o : out_) {
            if (o.due > now)
                break;
            bytes += o.bytes;
        }
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A pseudo-terminal isn't a socket,
        // so send() fails with ENOTSOCK there and write() takes over.
        const ssize_t n = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        const ssize_t written = (n < 0 && errno == ENOTSOCK) ? ::write(fd, bytes.constData(), size_t(bytes.size())) : n;
        if (written < 0) {
            // The queue is kept, and the loop asks for POLLOUT while overdue bytes remain.
            if (errno == EAGAIN || errno == EINTR)
                return;
            if (fd == clientFd_)
                closeClient();
            else
                out_.clear();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            bytesSent_ += written;
        }
        // Takes what was written off the front. If 4 bytes went out of pieces of 3 and 5, the
        // first is removed and the second keeps its last 4 bytes.
        qsizetype left = written;
        while (left > 0 && !out_.empty()) {
            QByteArray& front = out_.front().bytes;
            if (front.size() <= left) {
                left -= front.size();
                out_.pop_front();
            } else {
                front.remove(0, left);
                left = 0;
            }
        }
        if (written < bytes.size())
            return;
    }
}

// The pointer is copied under the lock and called without it, so the responder stays alive if it
// is replaced meanwhile and can call the simulator's locking methods.
void PanelSim::deliver(const QByteArray& chunk)
{
    std::shared_ptr<Responder> responder;
    {
        std::lock_guard<std::mutex> lock(lock_);
        responder = responder_;
    }
    if (responder)
        responder->Received(*this, chunk);
}

void PanelSim::deliverIn(qint64 now)
{
    while (!in_.empty() && in_.front().due <= now) {
        const QByteArray chunk = in_.front().bytes;
        in_.pop_front();
        deliver(chunk);
    }
}

void PanelSim::run()
{
    t_sim = this;
    pthread_setname_np(pthread_self(), "panelsim");
    // A paced line keeps its byte times to the microsecond, not to the kernel's default slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<char> buffer(4096);
    for (;;) {
        std::vector<std::function<void()>> jobs;
        bool reading = true;
        {
            std::lock_guard<std::mutex> lock(lock_);
            if (stop_)
                break;
            jobs.swap(posted_);
            // Has to change in the same locked step that empties posted_, or WaitIdle() could
            // return while the jobs are still running.
            if (!jobs.empty())
                idle_ = false;
            reading = reading_;
        }
        for (auto& job : jobs)
            job();
        const qint64 nowMilli = nowMs();
        std::shared_ptr<Responder> ticking;
        {
            std::lock_guard<std::mutex> lock(lock_);
            ticking = responder_;
        }
        const int tickMs = ticking ? ticking->TickMs() : 0;
        // A nextTick_ of 0 means no ticking. The first tick comes one full period after it is
        // switched on, and later ones count from the present pass, so missed ticks aren't made up.
        if (tickMs <= 0) {
            nextTick_ = 0;
        } else if (nextTick_ == 0) {
            nextTick_ = nowMilli + tickMs;
        } else if (nowMilli >= nextTick_) {
            ticking->Tick(*this);
            nextTick_ = nowMilli + tickMs;
        }
        if (ringOffAt_ && nowMilli >= ringOffAt_) {
            if (lines_)
                lines_->SetInput(ModemLines::Ring, false);
            ringOffAt_ = 0;
        }
        deliverIn(nowUs());
        // Read after the delivery above, so an answer without delay is already due and leaves in
        // this pass.
        qint64 now = nowUs();
        flushOut(now);

        {
            std::lock_guard<std::mutex> lock(lock_);
            idle_ = out_.empty() && in_.empty();
        }
        receivedCv_.notify_all();

        // Chosen after flushOut(), which may have closed the client. poll ignores entries whose
        // descriptor is negative.
        const int dataFd = masterFd_ >= 0 ? masterFd_ : clientFd_;
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {dataFd, 0, 0}};
        if (reading)
            fds[2].events |= POLLIN;
        // Asked for only while due bytes are stuck; a writable descriptor would otherwise end
        // every wait at once.
        if (!out_.empty() && out_.front().due <= now)
            fds[2].events |= POLLOUT;
        // Relative microseconds until the nearest deadline; -1 means there is none and the poll
        // waits until something happens.
        qint64 timeoutUs = -1;
        const auto soonest = [&](qint64 due) { timeoutUs = timeoutUs < 0 ? due : std::min(timeoutUs, due); };
        if (!out_.empty() && out_.front().due > now)
            soonest(out_.front().due - now);
        if (!in_.empty())
            soonest(std::max<qint64>(in_.front().due - now, 0));
        if (ringOffAt_)
            soonest(std::max<qint64>(ringOffAt_ - nowMilli, 0) * 1000);
        if (nextTick_)
            soonest(std::max<qint64>(nextTick_ - nowMilli, 0) * 1000);
        // The last stretch before a byte is due is waited out by watching the clock, as a
        // sleeping thread wakes late by more than a byte time of a fast line.
        if (timeoutUs >= 0 && timeoutUs < 300) {
            const qint64 due = now + timeoutUs;
            while (nowUs() < due) {
            }
            continue;
        }
        timespec wait {};
        wait.tv_sec = time_t(timeoutUs / 1000000);
        wait.tv_nsec = long(timeoutUs % 1000000) * 1000;
        if (::ppoll(fds, 3, timeoutUs < 0 ? nullptr : &wait, nullptr) < 0 && errno != EINTR)
            break;
        // Reading resets the counter, without which the descriptor would stay readable and the
        // loop would spin.
        if (fds[0].revents)
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, buffer.data(), sizeof(std::uint64_t));
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client >= 0) {
                // One client at a time: a new connection replaces the old one and its queues.
                closeClient();
                clientFd_ = client;
                // Without this, TCP could hold back small pieces and join them, undoing the
                // splitting and pacing.
                const int yes = 1;
                ::setsockopt(clientFd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                std::shared_ptr<Responder> responder;
                {
                    std::lock_guard<std::mutex> lock(lock_);
                    responder = responder_;
                }
                if (responder)
                    responder->PeerConnected(*this);
            }
            // fds[2] may still describe the client just closed, so its events must not be used.
            continue;
        }
        const short revents = fds[2].revents;
        if (dataFd < 0 || revents == 0)
            continue;
        if (revents & POLLIN) {
            const ssize_t got = ::read(dataFd, buffer.data(), buffer.size());
            if (got > 0) {
                const QByteArray chunk(buffer.data(), got);
                int baud = 0;
                {
                    std::lock_guard<std::mutex> lock(lock_);
                    received_ += chunk;
                    baud = baud_;
                }
                receivedCv_.notify_all();
                // Chunks share one line: 10 bytes at 9600 baud are delivered 10.42 ms after the
                // read, and a chunk read meanwhile starts only when those have crossed.
                if (baud > 0) {
                    // The chunk has reached the panel once its last byte has crossed the line.
                    lineInFree_ = std::max(lineInFree_, nowUs()) + byteUs(baud) * chunk.size();
                    in_.push_back({lineInFree_, chunk});
                } else {
                    deliver(chunk);
                }
                continue;
            }
            if (got == 0 && dataFd == clientFd_) {
                closeClient();
                continue;
            }
        }
        // Reached after the read above, so with reading on, data sent before the hang-up is taken
        // in first.
        if ((revents & (POLLHUP | POLLERR)) && dataFd == clientFd_)
            closeClient();
        if (revents & POLLOUT)
            flushOut(nowMs());
    }
    t_sim = nullptr;
}

}  // namespace pravel::sim
