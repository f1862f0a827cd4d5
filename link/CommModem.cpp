/*
 * Opens a serial port by number or by modem line name, runs a read and a write thread on it and
 * passes their events to one handler. SetPortOpen checks the device and its settings, IO_Setup
 * starts the threads and stores them, and HangupCall takes them back and stops them. Port events
 * come from the read thread through raise to the handler, which asks GetCommEvent for the code and
 * GetInput for the bytes. SetOutput, GetInput and GetCommEvent copy the shared pointers under
 * ioLock_ and work on the copies, so a close can run beside them.
 */
#include "link/CommModem.h"

#include "app/CommLog.h"
#include "platform/SerialPortList.h"
#include "platform/Threading.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>

#include <exception>

namespace pravel {

namespace {

// Holds the pointer only: nothing here deletes the service, so whoever installs one keeps it alive
// while it is in use.
std::atomic<ModemLineServices*> g_lines{nullptr};

// The event a thread is reporting right now, so GetCommEvent answers for the event its caller
// handles even when two threads report at once.
thread_local const TCommModem* t_sender = nullptr;
thread_local int t_code = 0;

// Shows the wait cursor for the length of a scope, but only on the user-interface thread of a
// graphical program. active_ records that choice, so the destructor restores exactly what the
// constructor set.
class WaitCursor {
public:
    WaitCursor() : active_(IsUiThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    {
        if (active_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool active_;
};

}  // namespace

ModemLineServices* ModemLineService()
{
    return g_lines.load();
}

void SetModemLineService(ModemLineServices* service)
{
    g_lines.store(service);
}

QString CommPortDevice(int number)
{
    return ProgramCommPorts().DevicePath(number);
}

// WriteTimeOut is taken from the timing once, here, while SetPortOpen reads timing_ afresh at each
// open.
TCommModem::TCommModem(QObject* parent)
    : QObject(parent), WriteTimeOut(CurrentLinkTiming().WriteTimeOutMs), timing_(CurrentLinkTiming())
{
}

// The handler goes first, so events raised from then on find none while the port closes.
TCommModem::~TCommModem()
{
    SetOnCommEvent(nullptr);
    HangupCall(false);
}

void TCommModem::SetOnCommEvent(EventHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerLock_);
    handler_ = std::move(handler);
}

void TCommModem::SetCommPort(int number)
{
    if (PortOpen())
        SetPortOpen(false);
    commPort_.store(number);
    modemLine_.clear();
}

// An open port is left as it is; the name counts at the next open.
void TCommModem::SetModemProvProp(const QString& name)
{
    modemLine_ = name;
}

QString TCommModem::LastOpenError() const
{
    std::lock_guard<std::mutex> lock(ioLock_);
    return lastError_;
}

QString TCommModem::DevicePath() const
{
    std::lock_guard<std::mutex> lock(ioLock_);
    return port_ ? port_->Path() : QString();
}

// Stores and logs why an open failed, and returns false so that SetPortOpen can pass the result
// straight on.
bool TCommModem::fail(const QString& text)
{
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        lastError_ = text;
    }
    CommLog("%s\n", qUtf8Printable(text));
    return false;
}

bool TCommModem::SetPortOpen(bool open)
{
    if (open == PortOpen())
        return true;
    ModulationKnown = false;
    // Closing waits for the port's threads, opening for the device: both may take a while.
    WaitCursor cursor;
    if (!open) {
        HangupCall(false);
        return true;
    }
    timing_ = CurrentLinkTiming();

    std::optional<ModemLineInfo> line;
    QString path;
    QString settings = Settings;
    QString name;
    if (!modemLine_.isEmpty()) {
        name = QStringLiteral("Modem line \"%1\"").arg(modemLine_);
        if (const ModemLineServices* lines = ModemLineService())
            line = lines->FindLine(modemLine_);
        if (!line)
            return fail(QStringLiteral("%1 is not available: no modem line of that name is set up.").arg(name));
        path = line->devicePath;
        settings = line->portSettings;
    } else {
        name = QStringLiteral("Port %1").arg(CommPort());
        path = CommPortDevice(CommPort());
        if (path.isEmpty())
            return fail(QStringLiteral("%1 is not available: port numbers run from 1 to %2.")
                            .arg(name)
                            .arg(CommPortMap::kMaxPort));
    }

    auto port = std::make_shared<SerialPort>();
    QString error;
    if (!port->Open(path, &error))
        return fail(QStringLiteral("%1 is not available. %2").arg(name, error));
    std::optional<PortSettings> wanted;
    // Empty settings leave wanted unset, so Apply is skipped and the port keeps what it has.
    if (!settings.isEmpty()) {
        wanted = ParsePortSettings(settings, &error);
        if (!wanted)
            return fail(QStringLiteral("%1 (%2): %3").arg(name, path, error));
    }
    // A modem told to use the old modulation talks at 300 bps.
    if (line && StandartModulation == stFalse) {
        // A line without settings starts from the port's current ones, so that only the speed
        // changes: 9600,n,8,1 becomes 300,n,8,1.
        if (!wanted)
            wanted = port->Current();
        if (wanted)
            wanted->baud = 300;
    }
    if (wanted && !port->Apply(*wanted, &error))
        return fail(QStringLiteral("%1: %2").arg(name, error));
    port->SetRts(RTSEnable());
    port->SetDtr(DTREnable());
    if (!IO_Setup(port))
        return fail(QStringLiteral("%1 (%2): the port's read and write threads could not be started.").arg(name, path));

    // Both modulation fragments are set anew, so nothing of an earlier line stays in them;
    // DialSuffix changes only when the line gives one.
    if (line) {
        ModulationBell.clear();
        ModulationCcitt = QStringLiteral(";");
        if (!line->modulationCcitt.isEmpty())
            ModulationCcitt = line->modulationCcitt;
        if (!line->modulationBell.isEmpty())
            ModulationBell = line->modulationBell;
        if (line->dialSuffix)
            DialSuffix = *line->dialSuffix;
        ModulationKnown = !line->modulationCcitt.isEmpty() && !line->modulationBell.isEmpty();
    }
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        lastError_.clear();
    }
    // Set before the event is raised: SetOutput refuses bytes while this is false, and the handler
    // of ceCallConnected may want to send.
    portOpen_.store(true);
    // In pass-through mode the call is up as soon as its port is.
    if (line)
        RaiseLineEvent(ceCallConnected);
    return true;
}

// Stores the port and both threads in the members only once both threads run. A failure leaves the
// members as they were, and the local thread objects stop whatever had started when they are
// destroyed.
bool TCommModem::IO_Setup(const PortRef& port)
{
    try {
        auto writer = std::make_shared<thrWriteCom>(port);
        auto reader = std::make_shared<thrReadCom>(port, timing_);
        // StartComm creates the descriptor without which Start does nothing, so it has to come
        // first.
        if (!reader->StartComm())
            return false;
        // Weak, so that a write thread left running after a close does not keep the reader object
        // alive.
        std::weak_ptr<thrReadCom> weakReader = reader;
        writer->SetOnWritten([weakReader] {
            if (auto r = weakReader.lock())
                r->NoteWriteDone();
        });
        reader->Start([this](int code) { raise(code); });
        if (!writer->Start()) {
            reader->Stop(timing_.ThreadStopWaitMs);
            return false;
        }
        // Start returns before the new thread has run; this waits for its first step, for
        // IoSetupWaitMs at most.
        QDeadlineTimer deadline(timing_.IoSetupWaitMs);
        while (!writer->Ready() && !deadline.hasExpired())
            QThread::msleep(1);
        if (!writer->Ready()) {
            reader->Stop(timing_.ThreadStopWaitMs);
            writer->Stop(timing_.ThreadStopWaitMs);
            return false;
        }
        std::lock_guard<std::mutex> lock(ioLock_);
        port_ = port;
        reader_ = reader;
        writer_ = writer;
        return true;
    } catch (...) {
        qWarning("IO_Setup exception.");
        return false;
    }
}

void TCommModem::HangupCall(bool)
{
    // Not re-entered: an event handler that closes the port while a close runs does nothing.
    if (hangingUp_.exchange(true))
        return;
    portOpen_.store(false);
    PortRef port;
    std::shared_ptr<thrReadCom> reader;
    std::shared_ptr<thrWriteCom> writer;
    {
        // Only the swap is locked. The handler on the read thread may call GetInput or
        // GetCommEvent, which take ioLock_; holding it during Stop would keep that thread from
        // ending.
        std::lock_guard<std::mutex> lock(ioLock_);
        port.swap(port_);
        reader.swap(reader_);
        writer.swap(writer_);
    }
    if (reader)
        reader->Stop(timing_.ThreadStopWaitMs);
    if (port)
        port->PurgeInput();
    if (writer)
        writer->Stop(timing_.ThreadStopWaitMs);
    // The port closes when the last thread that held it has let go (here, unless one was left
    // running).
    writer.reset();
    reader.reset();
    port.reset();
    hangingUp_.store(false);
}

bool TCommModem::SetOutput(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !PortOpen())
        return false;
    std::shared_ptr<thrWriteCom> writer;
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        writer = writer_;
    }
    // The copy keeps the writer alive during the wait, and ioLock_ is free meanwhile, so the read
    // thread can go on taking input.
    return writer && writer->SetOutput(bytes, WriteTimeOut);
}

QByteArray TCommModem::GetInput()
{
    std::shared_ptr<thrReadCom> reader;
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        reader = reader_;
    }
    return reader ? reader->GetInput() : QByteArray();
}

// Inside a handler the code comes from the calling thread's own record. Elsewhere it is the read
// thread's latest code, or the latest line event when there is no reader.
int TCommModem::GetCommEvent()
{
    std::shared_ptr<thrReadCom> reader;
    PortRef port;
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        reader = reader_;
        port = port_;
    }
    if (port) {
        const int status = port->ModemStatus();
        // A failed read is negative; the bits of the last good one are kept.
        if (status >= 0)
            modemStatus_.store(status);
    }
    if (t_sender == this)
        return t_code;
    return reader ? reader->EventCode() : ownEvent_.load();
}

// Runs on the thread that reports the event. It calls a copy of the handler with handlerLock_
// released, so the handler may itself call SetOnCommEvent.
void TCommModem::raise(int code)
{
    if (code == ceReceived && dialing_.load()) {
        // The modem's answer to a dial belongs to the dial, not to the session's receiver.
        const QByteArray input = GetInput();
        {
            std::lock_guard<std::mutex> lock(dialLock_);
            dialAnswer_ += input;
        }
        dialCv_.notify_all();
        return;
    }
    EventHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerLock_);
        handler = handler_;
    }
    if (!handler)
        return;
    // The outer event is put back after nested calls: if the handler of event 2 raises 4096,
    // GetCommEvent answers 4096 in the inner call and 2 again after it.
    const TCommModem* outerSender = t_sender;
    const int outerCode = t_code;
    t_sender = this;
    t_code = code;
    try {
        handler(this);
    } catch (const std::exception& e) {
        qWarning("Port event %d handler failed: %s", code, e.what());
    } catch (...) {
        qWarning("Port event %d handler failed.", code);
    }
    t_sender = outerSender;
    t_code = outerCode;
}

void TCommModem::RaiseLineEvent(int code)
{
    // Kept for a GetCommEvent made outside a handler while there is no reader.
    ownEvent_.store(code);
    raise(code);
}

// The state is stored even without a port; SetPortOpen applies it to the next one opened.
void TCommModem::SetRTSEnable(bool on)
{
    rtsEnable_.store(on);
    std::lock_guard<std::mutex> lock(ioLock_);
    if (port_)
        port_->SetRts(on);
}

void TCommModem::SetDTREnable(bool on)
{
    dtrEnable_.store(on);
    std::lock_guard<std::mutex> lock(ioLock_);
    if (port_)
        port_->SetDtr(on);
}

void TCommModem::SetLineBreak()
{
    std::lock_guard<std::mutex> lock(ioLock_);
    if (port_)
        port_->SetBreak(true);
}

void TCommModem::ClearLineBreak()
{
    std::lock_guard<std::mutex> lock(ioLock_);
    if (port_)
        port_->SetBreak(false);
}

// Drives the line without touching rtsEnable_, so RTSEnable() may differ from the pin, and the
// next open goes back to the stored state.
void TCommModem::SetRTSPin(int level)
{
    std::lock_guard<std::mutex> lock(ioLock_);
    if (port_)
        port_->SetRts(level == 0);
}

std::optional<PortSettings> TCommModem::GetDcb() const
{
    {
        std::lock_guard<std::mutex> lock(ioLock_);
        if (port_)
            return port_->Current();
    }
    return ParsePortSettings(Settings);
}

bool TCommModem::statusBit(int bit) const
{
    std::lock_guard<std::mutex> lock(ioLock_);
    if (!port_)
        return false;
    const int status = port_->ModemStatus();
    // A negative status is a failed read. Without the first test, -1 & bit would show the line as
    // on.
    return status >= 0 && (status & bit);
}

// The event stays set until ResetSynchEvent, so one set before the wait begins is not missed, and
// it lets every waiter through.
void TCommModem::SetSynchEvent()
{
    {
        std::lock_guard<std::mutex> lock(synchLock_);
        synchSet_ = true;
    }
    synchCv_.notify_all();
}

void TCommModem::ResetSynchEvent()
{
    std::lock_guard<std::mutex> lock(synchLock_);
    synchSet_ = false;
}

// Waiting does not clear the event. A negative time counts as 0 and gives the present state at
// once.
bool TCommModem::WaitForSynchEvent(int ms)
{
    std::unique_lock<std::mutex> lock(synchLock_);
    return synchCv_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return synchSet_; });
}

QStringList TCommModem::GetProvList() const
{
    const ModemLineServices* lines = ModemLineService();
    return lines ? lines->LineNames() : QStringList();
}

bool TCommModem::AnswerCall()
{
    // A pass-through line is answered with the program's own commands; a call exists while
    // its port is open.
    return PortOpen();
}

bool TCommModem::GenDigits(int, const QString&, int)
{
    return false;
}

QString TCommModem::GetCallerID() const
{
    return QString();
}

bool TCommModem::Play(const QString&)
{
    return false;
}

bool TCommModem::Record(const QString&, int, int)
{
    return false;
}

}  // namespace pravel
