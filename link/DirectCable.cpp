/*
 * Recognises which direct cable is attached and carries the panel's frames over the internal bus
 * of the new serial cable. InstallDirectCable hooks three entry points into the link:
 * DetectPCConnect for the user-interface thread, BusReceive for the read thread, and
 * WrapBusRequest for outgoing requests. BusReceive collects bytes in the link's write slot,
 * completeBusFrame filters each complete frame, and HandleBusFrame acts on notices or unwraps a
 * data reply. The detection sends probes and watches BusAckPending and BusReady, which the
 * receiver changes, so the two threads meet in the atomics of BusState and the link state.
 */
#include "link/DirectCable.h"

#include "app/CommLog.h"
#include "app/HiddenProcess.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/CommModem.h"
#include "link/Frames.h"
#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "link/LinkTick.h"
#include "link/LinkTiming.h"
#include "link/Sender.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QPushButton>

#include <cstring>
#include <functional>

namespace pravel {

namespace {

// The codes of the panel's bus unit: panel type 11 has its own.
struct BusCodes {
    quint8 connect;      // the connect request's first byte (0x03 follows)
    quint8 dataPrefix;   // before a whole request frame
    quint8 noticeAnswer; // the answer to a connect or end notice (0x80 follows)
    quint8 connectNotice;
    quint8 endNotice;
    quint8 dataReply;
};

// Chosen anew on every call, so a change of BusCodesType11 takes effect with the next frame built
// or examined.
BusCodes codes()
{
    if (Link().BusCodesType11.load())
        return {0x19, 0x21, 0x09, 'i', 0x08, 'q'};
    return {0x68, 0x63, 0x60, 'G', 'I', 'E'};
}

QByteArray twoBytes(quint8 a, quint8 b)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(a);
    bytes[1] = char(b);
    return bytes;
}

// The frame is logged first, so it appears in the log even when there is no modem to send it.
void sendOnBus(const QByteArray& frame)
{
    CommLogSending(frame);
    if (TCommModem* comm = LinkComm())
        comm->SetOutput(frame);
}

// Runs in the read thread, called from HandleBusFrame. With the codes of the other panel types the
// frame is 00 01 F1 03 60 80 EC.
void sendNoticeAnswer()
{
    sendOnBus(BuildBusFrame(twoBytes(codes().noticeAnswer, 0x80), bus::kPanelUnit, bus::kProgram));
}

// A frame that is not what the bus carries: counted, and logged for whoever reads the log.
void refuseFrame(const unsigned char* frame, int count)
{
    Bus().RefusedFrames.fetch_add(1);
    CommLogReceivedBuf(frame, std::max(count - 1, 0));
    CommLog("Error: Malformed bus frame refused !\n");
}

// A reply has the addresses of a request swapped: F1 is the destination and 01 the source. Three
// bytes are read without a length check, so the caller must have them.
bool fromPanel(const unsigned char* f)
{
    return f[0] == 0x00 && f[1] == bus::kProgram && f[2] == bus::kPanelUnit;
}

// The bus frame of count bytes is complete in WriteSlot.
void completeBusFrame(LinkState& l, int count)
{
    const int slot = l.WriteSlot.load();
    unsigned char* f = l.Slot(slot);
    BusState& b = Bus();
    // Checked before anything else, so a damaged frame can neither count as an acknowledgement nor
    // change the connection state.
    if (!BusFrameIntact(f, count)) {
        refuseFrame(f, count);
        return;
    }
    // Every bus frame received goes to the log whole, as every frame sent does.
    CommLogReceivedBuf(f, count - 1);
    // While a probe is unanswered only an acknowledgement counts, with any code; other frames,
    // notices included, are dropped. The frame that clears the flag is used up here and does not
    // set BusReady, even if its code is 5.
    if (b.BusAckPending.load()) {
        if (IsBusAck(f, count, -1))
            b.BusAckPending.store(false);
        return;
    }
    // Until the bus is up the receiver looks only for code 5, the set-up acknowledgement. Panel
    // frames are passed on from the next frame after it.
    if (!b.BusReady.load()) {
        if (IsBusAck(f, count, 5))
            b.BusReady.store(true);
        return;
    }
    // False covers notices, which are fully dealt with by then, as well as frames of no interest;
    // neither leaves a reply to publish.
    if (!HandleBusFrame())
        return;
    // The inner frame starts the slot: L - 2 bytes, its check last.
    const int inner = count - 6;
    if (!FrameCheckValid(f, inner)) {
        CommLog("Error: Frame with wrong checksum received !\n");
        return;
    }
    // The length and the reply are set while the slot is still the write slot; CompleteSlot comes
    // last because BusReceive tells by a changed WriteSlot that the frame was kept.
    l.SetUnitLength(inner);
    l.PublishReply(slot);
    l.LastLinkError.store(LinkErrNone);
    WithLinkWindow([](LinkWindowServices& w) { w.SetReadWrite(QStringLiteral("R")); });
    l.CompleteSlot();
}

// The detection's waits serve the window's events and end when the progress window is
// cancelled (from the moment the detection began); their length on the line is that of a
// plain sleep.
class DetectionWaits {
public:
    // The count is remembered rather than a flag, so a cancel made before this object existed does
    // not end the new detection.
    DetectionWaits() : cancels_(DelayCancelCount()) {}
    bool Cancelled() const { return DelayCancelCount() != cancels_; }
    // Waits up to ms, leaving early once done() holds; false when cancelled.
    bool Until(int ms, const std::function<bool()>& done) const
    {
        const QDeadlineTimer deadline(std::max(ms, 0));
        // Sleeps in slices of 1 to 5 ms: with 200 ms left it sleeps 5, with 3 left it sleeps 3.
        // done() and the cancel are therefore looked at again soon after the read thread changes a
        // flag.
        while (!done() && !deadline.hasExpired() && !Cancelled())
            DelayMs(int(std::clamp<qint64>(deadline.remainingTime(), 1, 5)));
        // A cancel wins even when done() came true in the same wait.
        return !Cancelled();
    }
    bool For(int ms) const
    {
        return Until(ms, [] { return false; });
    }

private:
    const quint64 cancels_;
};

void setLinkTick(bool on)
{
    if (LinkWindowServices* w = LinkWindowService())
        w->SetLinkTickEnabled(on);
}

QString caption()
{
    const LinkWindowServices* w = LinkWindowService();
    return w ? w->Caption() : QString();
}

void inform(int number, const char* fallback)
{
    MsgBox(MessageOr(number, QString::fromLatin1(fallback)), caption(), MB_ICONINFORMATION);
}

// Closes the port before changing the settings, so the new baud rate applies from the opening. The
// result is that of the opening.
bool reopen(TCommModem& comm, const char* settings)
{
    comm.SetPortOpen(false);
    comm.Settings = QString::fromLatin1(settings);
    return comm.SetPortOpen(true);
}

QString panelNamed(const QString& panel)
{
    return panel.isEmpty() ? QStringLiteral("the control panel") : QStringLiteral("the %1 control panel").arg(panel);
}

QString panelName()
{
    const LinkWindowServices* w = LinkWindowService();
    return w ? w->PanelDisplayName() : QString();
}

// The USB cable: plain frames at 115200 baud, the panel identified before the connection counts.
// False when the detection ends the connection; true goes on to the common end.
bool detectUsb(LinkState& l, TCommModem& comm, const LinkTiming& t)
{
    CommLog("Initiating USB PCConnect autodetection...\n");
    l.BusCableMode.store(false);
    comm.SetPortOpen(false);
    ResetUsbComPort(comm.CommPort(), {}, t.UsbReenableWaitMs);
    comm.Settings = QStringLiteral("115200,n,8,1");
    // True although nothing was found: the common end in DetectPCConnect sees the closed port and
    // reports it. Finding stays None.
    if (!comm.SetPortOpen(true))
        return true;
    Bus().Finding.store(CableFinding::UsbCable);
    // Plain frames need no bus set-up, so the link counts as connected before the panel has
    // answered; PanelIdentified is what decides the outcome below.
    l.LinkConnected.store(true);
    l.ClearErrors();
    // Data and command must both be in place before SendFrame sends the request.
    l.PendingData.Set(l.PanelAccessCode() + "QZ");
    l.PendingCommand.Set("PS");
    SendFrame();
    setLinkTick(true);
    const auto goOn = [&l] {
        return !l.PanelIdentified.load() && NotifyNotCancelled() && l.ErrorCount.load() < l.MaxSubSeqErrs.load();
    };
    // Each pass either waits or, when a reply is there and no tick is busy, runs LinkTick
    // directly. Passes that run a tick do not wait, so the pass limit is not an exact time limit.
    // The loop also ends on identification, a cancel or too many errors.
    for (int pass = 0; pass < t.UsbDetectPasses && goOn(); ++pass) {
        if (l.Reply() == LinkState::kNoReply || l.TickBusy.load())
            DelayMs(t.UsbDetectPassMs);
        else
            LinkTick();
    }
    // Stopped before the outcome is judged, so the tick is off while the message box is open;
    // DetectPCConnect turns it on again after a success.
    setLinkTick(false);
    // A cancel or the error limit ends the connection without the message below, which is kept for
    // a panel that stayed silent through the passes.
    if (!NotifyNotCancelled() || l.ErrorCount.load() >= l.MaxSubSeqErrs.load())
        return false;
    if (!l.PanelIdentified.load()) {
        // What was found and what did not answer.
        const QString text = MessageOr(113, QStringLiteral("Control Panel is not available.")) + QLatin1Char('\n') +
                             SilentCableMessage(CableFinding::UsbCable, panelName(), comm.CommPort());
        MsgBox(text, caption(), MB_ICONINFORMATION);
        return false;
    }
    if (l.GprsSessionStarted.load()) {
        if (TspeNotify* notify = speNotify())
            notify->stdCancelBtn->hide();
    }
    return true;
}

// The serial cables: the new one answers the probe at 57600 baud and gets its bus set up; the
// old one is what is left, at 2400 baud. False when the detection ends the connection.
bool detectSerial(LinkState& l, TCommModem& comm, const LinkTiming& t)
{
    BusState& b = Bus();
    comm.SetPortOpen(true);
    // DetectPCConnect has just closed the port, so it must have opened again for the bus to count
    // as still up. With all conditions met, the break, the probes and the set-up are skipped.
    if (l.AutoReconnect.load() && l.LinkPanelType.load() == 10 && l.BusCableMode.load() && b.BusReady.load() &&
        comm.PortOpen()) {
        // A reconnection while the bus is still up.
        b.Finding.store(CableFinding::BusStillUp);
        l.LinkConnected.store(true);
        return true;
    }
    CommLog("Initiating new PCConnect autodetection...\n");
    // Set before the probes go out, because the cable acknowledges in a bus frame and it is the
    // bus receiver that clears BusAckPending.
    l.BusCableMode.store(true);
    b.BusReady.store(false);
    if (!reopen(comm, "57600,n,8,1"))
        return true;
    const DetectionWaits wait;
    comm.SetLineBreak();
    // The break is cleared whether or not the wait was cancelled, so the line is not left held.
    const bool held = wait.For(t.CableBreakMs);
    comm.ClearLineBreak();
    if (!held) {
        l.BusCableMode.store(false);
        return false;
    }
    // Raised before the first probe is sent, so that a quick acknowledgement is not missed.
    b.BusAckPending.store(true);
    // The frame is 00 FE F6 02 44 B1: L is 2 for one payload byte and the check, and the XOR of
    // all six bytes is FF.
    const QByteArray probe = BuildBusFrame("D", bus::kCableUnit, bus::kSetupAddress);
    const QDeadlineTimer probing(std::max(t.CableProbeWindowMs, 0));
    const auto acknowledged = [&b] { return !b.BusAckPending.load(); };
    // At least one probe is sent even with a window of 0. The window is tested only after a full
    // gap, so the last wait may run past it.
    do {
        sendOnBus(probe);
        if (!wait.Until(t.CableProbeGapMs, acknowledged)) {
            // Cancelled before the cable was found.
            b.BusAckPending.store(false);
            l.BusCableMode.store(false);
            return false;
        }
    } while (!acknowledged() && !probing.hasExpired());
    const bool found = acknowledged();
    l.BusCableMode.store(found);
    // On a timeout the flag is still up; left so, it would make completeBusFrame swallow the next
    // acknowledgement.
    b.BusAckPending.store(false);
    if (!found) {
        if (!NotifyNotCancelled())
            return false;
        CommLog("Not found, assuming old type.\n");
        b.Finding.store(CableFinding::NoSerialCable);
        l.LinkConnected.store(false);
        // The result is not needed here, since DetectPCConnect tests PortOpen afterwards.
        reopen(comm, "2400,n,8,1");
        return true;
    }
    CommLog("Found\n");
    CommLog("Trying to setup internal bus...\n");
    if (!wait.For(t.CableSetupLeadMs))
        return false;
    // The set-up command is sent once; the loop below repeats only the probe until an
    // acknowledgement with code 5 sets BusReady.
    sendOnBus(BuildBusFrame(twoBytes(0x43, 0x05), bus::kCableUnit, bus::kSetupAddress));
    const QDeadlineTimer setup(std::max(t.CableSetupWindowMs, 0));
    const auto ready = [&b] { return b.BusReady.load(); };
    do {
        sendOnBus(probe);
        if (!wait.Until(t.CableSetupGapMs, ready))
            return false;
    } while (!ready() && !setup.hasExpired());
    CommLog(ready() ? "Bus set ok\n" : "Bus setup failed\n");
    b.Finding.store(ready() ? CableFinding::SerialCable : CableFinding::SerialCableNoBus);
    // True even when the bus did not come up: the connection goes on, and the finding lets the
    // messages tell the two cases apart.
    return true;
}

}  // namespace

// Clears the count of refused frames too. DetectPCConnect does not call this, as a reconnection
// needs the old BusReady.
void BusState::Reset()
{
    Finding = CableFinding::None;
    BusReady = false;
    BusAckPending = false;
    BusLength = 0;
    RefusedFrames = 0;
}

// One state for the whole program, created at the first call and shared by the threads, hence its
// atomic fields.
BusState& Bus()
{
    static BusState state;
    return state;
}

QByteArray BuildBusFrame(const QByteArray& payload, quint8 destination, quint8 source)
{
    const QByteArray body = payload.left(bus::kMaxPayload);
    QByteArray frame;
    frame.reserve(body.size() + bus::kHeader + 1);
    frame.append(char(0x00));
    frame.append(char(destination));
    frame.append(char(source));
    // L counts the check as well, so the whole frame is L + 4 bytes long.
    frame.append(char(body.size() + 1));
    frame.append(body);
    quint8 check = 0xFF;
    for (const char c : frame)
        check ^= quint8(c);
    frame.append(char(check));
    return frame;
}

bool BusFrameIntact(const unsigned char* frame, int count)
{
    // The minimum is tested first so that frame[3] is read only when it exists. A count other than
    // L + 4 is refused before the XOR.
    if (count < bus::kHeader + 1 || count != frame[3] + bus::kHeader)
        return false;
    quint8 x = 0;
    for (int i = 0; i < count; ++i)
        x ^= frame[i];
    return x == 0xFF;
}

bool CheckBusReply(unsigned char* frame, int count)
{
    // A count too short to hold L gives length 0, which the test below refuses.
    const int length = count >= bus::kHeader ? frame[3] : 0;
    if (!fromPanel(frame) || length < 4 || length > bus::kMaxPayload || !BusFrameIntact(frame, count))
        return false;
    // Source and destination overlap, so memmove is needed. For L = 10, bytes 5 to 13 move to 0 to
    // 8. The bus header is overwritten, so the frame cannot be checked as a bus frame again.
    std::memmove(frame, frame + 5, size_t(length - 1));
    return true;
}

bool IsBusAck(const unsigned char* frame, int count, int code)
{
    if (!BusFrameIntact(frame, count) || frame[0] != 0x00 || frame[1] != bus::kSetupAddress ||
        frame[2] != bus::kCableUnit || frame[3] != 4)
        return false;
    // The top two bits of the code byte are ignored: 0x45 and 0xC5 both count as code 5.
    return code < 0 || (frame[4] & 0x3F) == code;
}

// The text is looked for at offset 2 of the framed request. The connect request is replaced by two
// bytes, while others travel whole behind the prefix. As BuildBusFrame cuts the payload at 64
// bytes and the prefix takes one, a request may have at most 63.
QByteArray WrapBusRequest(const QByteArray& request)
{
    const BusCodes c = codes();
    const QByteArray payload =
        request.mid(2, 9) == "PCCONNECT" ? twoBytes(c.connect, 0x03) : QByteArray(1, char(c.dataPrefix)) + request;
    return BuildBusFrame(payload, bus::kPanelUnit, bus::kProgram);
}

// Relies on completeBusFrame having checked the frame in the slot, because the count is taken from
// the frame's own L.
bool HandleBusFrame()
{
    LinkState& l = Link();
    unsigned char* f = l.Slot(l.WriteSlot.load());
    const int count = f[3] + bus::kHeader;
    // At least one payload byte besides the check is required, so that f[4] really is the kind and
    // not the check.
    if (!fromPanel(f) || count < bus::kHeader + 2)
        return false;
    const BusCodes c = codes();
    const quint8 kind = f[4];
    // The panel opens a new connection: what was left of the previous one is cleared before
    // LinkConnected turns true.
    if (kind == c.connectNotice) {
        sendNoticeAnswer();
        l.HangUpPending.store(false);
        l.CallbackWait.store(false);
        l.PanelIdentified.store(false);
        l.TransferActive.store(false);
        l.LinkConnected.store(true);
        return false;
    }
    // The notice is answered even without a connection, but a hang-up is requested only when there
    // is one to end.
    if (kind == c.endNotice) {
        sendNoticeAnswer();
        if (l.LinkConnected.load())
            l.HangUpPending.store(true);
        return false;
    }
    if (kind == c.dataReply)
        return CheckBusReply(f, count);
    return false;
}

void BusReceive(const QByteArray& received)
{
    if (received.isEmpty())
        return;
    LinkState& l = Link();
    BusState& b = Bus();
    if (RawReceiveDump.load())
        CommLogRawReceived(received);
    // Remembered for the whole batch, so that the end of the function can tell whether one of
    // these bytes brought the connection up.
    const bool wasConnected = l.LinkConnected.load();
    for (const char c : received) {
        l.TakeReceiveReset();
        l.LastReceiveTick.store(TickCount());
        const auto byte = static_cast<unsigned char>(c);
        // Between frames, bytes are skipped until a 0x00, the start byte. A zero inside a damaged
        // frame can pass for a start; the length and XOR checks then sort it out.
        if (l.ByteIndex.load() == 0 && byte != 0x00)
            continue;
        l.StoreByte(byte);
        const int at = l.ByteIndex.load();
        if (at == bus::kHeader) {
            // A length the bus never sends: the frame is refused at once, and the search for the
            // next frame starts with the byte after it.
            if (byte == 0 || byte > bus::kMaxPayload + 1) {
                refuseFrame(l.Slot(l.WriteSlot.load()), at);
                l.ByteIndex.store(0);
                continue;
            }
            b.BusLength.store(byte);
        }
        // With L = 10 the frame is complete at 14 stored bytes.
        if (at > bus::kHeader && at == b.BusLength.load() + bus::kHeader) {
            const int slot = l.WriteSlot.load();
            completeBusFrame(l, at);
            // An unchanged WriteSlot means the frame was not kept, so the same slot is filled
            // again from its beginning.
            if (l.WriteSlot.load() == slot)
                l.ByteIndex.store(0);
        } else if (at >= LinkState::kSlotSize - 1) {
            l.ByteIndex.store(0);
        }
    }
    const LinkWindowServices* w = LinkWindowService();
    // Errors counted while waiting for the panel must not weigh on a connection that has just come
    // up.
    if (w && w->LinkTickEnabled() && !wasConnected && l.LinkConnected.load())
        l.ClearErrors();
}

bool DetectPCConnect()
{
    LinkState& l = Link();
    TCommModem* comm = LinkComm();
    // Only the finding is cleared. BusReady and BusCableMode keep their values because
    // detectSerial reads them to recognise a bus that is still up.
    Bus().Finding.store(CableFinding::None);
    if (!comm)
        return false;
    const LinkTiming t = CurrentLinkTiming();
    // Closed before the window applies its port setting, so the detection opens the port chosen
    // now.
    comm->SetPortOpen(false);
    LinkWindowServices* w = LinkWindowService();
    if (w)
        w->ApplyCommPortSetting();
    const bool usb = w && w->PanelUsesUsbLink();
    if (!(usb ? detectUsb(l, *comm, t) : detectSerial(l, *comm, t)))
        return false;
    // Both detections return true when the port failed to open, so this one test decides for them
    // between starting the tick and message 68.
    if (comm->PortOpen()) {
        setLinkTick(true);
        return true;
    }
    inform(68, "CommPort is not available.");
    return false;
}

// The panel's name is filled in last, so a percent sign in it cannot be taken for a place marker.
QString SilentCableMessage(CableFinding finding, const QString& panel, int port)
{
    const QString who = panelNamed(panel);
    switch (finding) {
    case CableFinding::UsbCable:
        return QStringLiteral("The port of the USB cable (CommPort %1, 115200 baud) opened, but %2 did not answer on "
                              "it.")
            .arg(port)
            .arg(who);
    case CableFinding::SerialCable:
    case CableFinding::BusStillUp:
        return QStringLiteral("Connection failed. The serial cable on CommPort %1 answered and its internal bus was set "
                              "up, but %2 behind it did not answer.")
            .arg(port)
            .arg(who);
    case CableFinding::SerialCableNoBus:
        return QStringLiteral("Connection failed. The serial cable on CommPort %1 answered, but its internal bus could "
                              "not be set up, and %2 behind it did not answer.")
            .arg(port)
            .arg(who);
    case CableFinding::NoSerialCable:
        return QStringLiteral("Connection failed. Nothing answered on the direct cable at CommPort %1: no serial cable "
                              "answered its probe (57600 baud), and nothing answered the old cable's connect request "
                              "(2400 baud), so %2 was not found. A USB cable is looked for only with the panels that "
                              "use one.")
            .arg(port)
            .arg(who);
    case CableFinding::None:
        break;
    }
    return QString();
}

// For SerialCable with 2 tries of 5 the line ends in "(2 of 5 tries unanswered)." The USB cable
// gets no text, like None.
QString CableWaitText(CableFinding finding, int tries, int limit)
{
    QString found;
    switch (finding) {
    case CableFinding::SerialCable:
    case CableFinding::BusStillUp:
        found = QStringLiteral("The serial cable answered; waiting for the control panel");
        break;
    case CableFinding::SerialCableNoBus:
        found = QStringLiteral("The serial cable answered, its bus did not come up; waiting for the control panel");
        break;
    case CableFinding::NoSerialCable:
        found = QStringLiteral("No serial cable answered; waiting for the old cable");
        break;
    case CableFinding::UsbCable:
    case CableFinding::None: return QString();
    }
    return QStringLiteral("%1 (%2 of %3 tries unanswered).").arg(found).arg(tries).arg(limit);
}

void InstallDirectCable()
{
    // Starts from the extensions already set and replaces three of them, so the others survive.
    LinkExtensions ext = LinkExtension();
    ext.BusReceive = [](const QByteArray& received) { BusReceive(received); };
    ext.BusWrap = [](const QByteArray& frame) { return WrapBusRequest(frame); };
    ext.DetectPCConnect = [] { return DetectPCConnect(); };
    SetLinkExtensions(ext);
}

}  // namespace pravel
