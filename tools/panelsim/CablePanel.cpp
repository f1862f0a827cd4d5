/*
 * Stands between the simulator and a panel's responder, passing on bytes only when the line runs
 * at the cable's speed and then treating them by cable kind. USB bytes go straight through, the
 * old cable picks out its connect frame, and the serial cable cuts bus frames out of a buffer and
 * dispatches them by address. On the serial cable the set-up exchange has to finish before the
 * panel's unit reacts, and a flag shared with the simulator's reply wrap decides whether a reply
 * is put into a bus frame.
 */
#include "tools/panelsim/CablePanel.h"

namespace pravel::sim {

namespace {

constexpr quint8 kPanelUnit = 0x01;
constexpr quint8 kProgram = 0xF1;
constexpr quint8 kCableUnit = 0xFE;
constexpr quint8 kSetupAddress = 0xF6;

struct Codes {
    quint8 connect, dataPrefix, noticeAnswer, connectNotice, endNotice, dataReply;
};

Codes codesOf(bool type11)
{
    if (type11)
        return {0x19, 0x21, 0x09, 'i', 0x08, 'q'};
    return {0x68, 0x63, 0x60, 'G', 'I', 'E'};
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (const int v : list)
        b.append(char(v));
    return b;
}

const QByteArray kConnectText = "PCCONNECT\r\n";

}  // namespace

std::optional<CableKind> CableNamed(const QString& name)
{
    if (name == QLatin1String("usb"))
        return CableKind::Usb;
    if (name == QLatin1String("serial"))
        return CableKind::Serial;
    if (name == QLatin1String("old"))
        return CableKind::Old;
    return std::nullopt;
}

int CableBaud(CableKind kind)
{
    switch (kind) {
    case CableKind::Usb: return 115200;
    case CableKind::Serial: return 57600;
    case CableKind::Old: return 2400;
    }
    return 0;
}

// The length byte counts the payload plus one, so a whole frame is that value plus 4 bytes.
// Starting the check at 0xFF makes the XOR over the finished frame 0xFF: payload 'G' from 0x01 to
// 0xF1 gives 00 F1 01 02 47 4A.
QByteArray BusFrame(quint8 destination, quint8 source, const QByteArray& payload)
{
    QByteArray frame = bytes({0x00, destination, source, int(payload.size()) + 1}) + payload;
    quint8 check = 0xFF;
    for (const char c : frame)
        check ^= quint8(c);
    frame.append(char(check));
    return frame;
}

CablePanel::CablePanel(CableKind kind, std::shared_ptr<Responder> panel, bool type11Codes)
    : kind_(kind), panel_(std::move(panel)), type11_(type11Codes)
{
}

QList<QByteArray> CablePanel::Frames() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return OwnCopy(frames_);
}

void CablePanel::Received(PanelSim& sim, const QByteArray& received)
{
    if (sim.LineBaud() != CableBaud(kind_)) {
        // At the wrong speed the bytes are noise to the cable.
        misheard_.fetch_add(1);
        // Drops a half-collected frame, so that it cannot join bytes that arrive later at the
        // right speed.
        pending_.clear();
        return;
    }
    switch (kind_) {
    case CableKind::Usb:
        if (panel_)
            panel_->Received(sim, received);
        break;
    case CableKind::Old: oldBytes(sim, received); break;
    case CableKind::Serial: busBytes(sim, received); break;
    }
}

void CablePanel::oldBytes(PanelSim& sim, const QByteArray& received)
{
    pending_ += received;
    // The connect frame: header, 'X', the text, check. The cable answers with all but the check.
    const int whole = 2 + int(kConnectText.size()) + 1;
    while (!pending_.isEmpty()) {
        // Tests whatever has arrived so far, so a split connect frame is held rather than passed
        // on. The text has 11 characters, so the header is 0x8B: a lone 0x8B waits, and if the
        // next byte is not 'X' both go to the panel together.
        const bool mayBeConnect = quint8(pending_[0]) == (0x80 | kConnectText.size()) &&
                                  (pending_.size() < 2 || pending_[1] == 'X') &&
                                  kConnectText.startsWith(pending_.mid(2, kConnectText.size()));
        if (!mayBeConnect) {
            if (panel_)
                panel_->Received(sim, pending_);
            pending_.clear();
            return;
        }
        if (pending_.size() < whole)
            return;
        connected_.store(true);
        sim.Reply(pending_.left(whole - 1));
        pending_.remove(0, whole);
    }
}

void CablePanel::busBytes(PanelSim& sim, const QByteArray& received)
{
    // Installed once, on the first bytes. The lambda holds its own copies of the codes and of the
    // shared pointer, so it stays valid after this object is gone.
    if (!wrapInstalled_.exchange(true)) {
        // The converter puts each reply of the panel into a data reply of its bus unit while a
        // request it carried is being answered.
        const Codes c = codesOf(type11_);
        const auto wrapping = wrapping_;
        sim.SetReplyWrap([wrapping, c](const QByteArray& reply) {
            return wrapping->load() ? BusFrame(kProgram, kPanelUnit, QByteArray(1, char(c.dataReply)) + reply) : reply;
        });
    }
    pending_ += received;
    for (;;) {
        const qsizetype start = pending_.indexOf('\0');
        if (start < 0) {
            pending_.clear();
            return;
        }
        pending_.remove(0, start);
        if (pending_.size() < 4)
            return;
        const int length = quint8(pending_[3]);
        // A zero here may be data rather than a frame start. Removing just that byte, here and
        // after a failed check, lets the search resume at the next zero without losing a real
        // frame behind it.
        if (length == 0 || length > 65) {
            pending_.remove(0, 1);
            continue;
        }
        if (pending_.size() < length + 4)
            return;
        const QByteArray frame = pending_.left(length + 4);
        quint8 x = 0;
        for (const char ch : frame)
            x ^= quint8(ch);
        if (x != 0xFF) {
            pending_.remove(0, 1);
            continue;
        }
        pending_.remove(0, frame.size());
        busFrame(sim, frame);
    }
}

void CablePanel::busFrame(PanelSim& sim, const QByteArray& frame)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        frames_.append(frame);
    }
    const quint8 destination = quint8(frame[1]);
    const quint8 source = quint8(frame[2]);
    const QByteArray payload = frame.mid(4, frame.size() - 5);
    const Codes c = codesOf(type11_);
    if (destination == kCableUnit && source == kSetupAddress) {
        if (payload == "D") {
            // The same 'D' request means two things: before 0x43 0x05 it counts as a probe and
            // gets code 1, afterwards it completes the set-up and gets code 5. The start request
            // itself gets no reply.
            const bool setup = setupStarted_.load();
            if (!setup)
                probes_.fetch_add(1);
            else
                setUp_.store(true);
            sim.Reply(BusFrame(kSetupAddress, kCableUnit, bytes({setup ? 0x05 : 0x01, 0x00, 0x00})));
        } else if (payload == bytes({0x43, 0x05})) {
            setupStarted_.store(true);
        }
        return;
    }
    if (!panel_ || destination != kPanelUnit || source != kProgram || !setUp_.load() || payload.isEmpty())
        return;
    if (payload == bytes({c.connect, 0x03})) {
        connected_.store(true);
        sim.Reply(BusFrame(kProgram, kPanelUnit, QByteArray(1, char(c.connectNotice))));
    } else if (payload == bytes({c.noticeAnswer, 0x80})) {
        noticeAnswers_.fetch_add(1);
    } else if (quint8(payload[0]) == c.dataPrefix) {
        // The flag is up only during this call, so the connect notice, which is already a bus
        // frame, is not wrapped a second time.
        wrapping_->store(true);
        panel_->Received(sim, payload.mid(1));
        wrapping_->store(false);
    }
}

void CablePanel::SendEndNotice(PanelSim& sim)
{
    sim.Reply(BusFrame(kProgram, kPanelUnit, QByteArray(1, char(codesOf(type11_).endNotice))));
}

}  // namespace pravel::sim
