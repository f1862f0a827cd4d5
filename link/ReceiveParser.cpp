#include "link/ReceiveParser.h"

#include "app/CommLog.h"
#include "foundation/Notify.h"
#include "link/CommModem.h"
#include "link/Frames.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "platform/Clock.h"

#include <QThread>

#include <cstring>

namespace pravel {

namespace {

constexpr int kLastIndex = LinkState::kSlotSize - 1;

// What the byte machine asks of its caller.
enum class ByteOutcome { Next, DropRest };

int expectedLastOf(unsigned char first, int variant)
{
    if (variant == 1)
        return first & 0x0F;
    if (variant == 5)
        return 7;
    return (first & 0x3F) + 2;
}

bool firstByteAccepted(unsigned char b, int variant, int expectedLast)
{
    // A unit must fit its slot, its last byte included; a length of 0 gives no frame.
    if (expectedLast <= 0 || expectedLast > kLastIndex)
        return false;
    switch (variant) {
    case 0:
    case 2: return (b & 0x80) != 0;
    case 1: return b != '+';
    case 5: return b == 0x55;
    default: return true;
    }
}

// The text of a modem line as the status bar shows it. The old cable answers its connect frame
// with the frame's own header and 'X' before "PCCONNECT"; control bytes are left out.
QString modemLineText(const QByteArray& line)
{
    const QByteArray text = line.mid(2, 9) == "PCCONNECT" ? line.mid(2) : line;
    QString shown;
    for (const char c : text) {
        const quint8 b = quint8(c);
        if (b >= 0x20 && (b < 0x7F || b > 0x9F))
            shown.append(QLatin1Char(c));
    }
    return shown;
}

// The modem line in WriteSlot is complete: show it, act on it, and complete its slot.
void handleModemLine(LinkState& l)
{
    const int slot = l.WriteSlot.load();
    const unsigned char* bytes = l.Slot(slot);
    const int length = int(::strnlen(reinterpret_cast<const char*>(bytes), LinkState::kSlotSize));
    const QByteArray line(reinterpret_cast<const char*>(bytes), length);
    WithLinkWindow([text = modemLineText(line)](LinkWindowServices& w) {
        w.SetConnectionStatus(QStringLiteral("Modem: ") + text);
    });
    if (line.startsWith("CONNECT") || line.mid(2, 9) == "PCCONNECT") {
        l.ExpectReply();
        l.DialAwaited.store(false);
        l.LinkConnected.store(true);
    } else if (const int callEnd = l.DialAwaited.load() ? ModemCallEndOf(line) : 0) {
        l.DialFailure.store(callEnd);
    } else if (line == "RING") {
        const quint32 now = TickCount();
        const quint32 previous = l.LastRingTick.exchange(now);
        const LinkWindowServices* window = LinkWindowService();
        if (!window || window->AutoAnswerChecked()) {
            if (now - previous > quint32(CurrentLinkTiming().RingGapMs)) {
                l.RingCount.store(1);
                if (!NotifyNotCancelled())
                    l.CallAnswered.store(false);
            } else if (!l.CallAnswered.load()) {
                l.RingCount.fetch_add(1);
            }
        } else {
            l.RingCount.store(0);
        }
        WithLinkWindow([](LinkWindowServices& w) { w.Beep(); });
    }
    l.SetUnitLength(length);
    l.CompleteSlot();
}

// Writes a text into WriteSlot as a received modem line and handles it.
void injectModemLine(LinkState& l, const char* text)
{
    l.ByteIndex.store(0);
    for (const char* c = text; *c; ++c)
        l.StoreByte(static_cast<unsigned char>(*c));
    l.StoreByte(0);
    handleModemLine(l);
}

void modemLineByte(LinkState& l, unsigned char b)
{
    if (b != 0x0A) {
        l.StoreByte(b);
        return;
    }
    // The byte before the line feed (the modem's carriage return) ends the text.
    const int at = l.ByteIndex.load();
    l.Slot(l.WriteSlot.load())[at > 0 ? at - 1 : 0] = 0;
    handleModemLine(l);
}

bool newerVeskoNamesEveryFrame(const LinkState& l)
{
    const int type = l.LinkPanelType.load();
    return l.PanelIdentified.load() && (type == 8 || type == 9) && l.PanelVersionLevel.load() >= 202;
}

// Variant 0 (and the variants without rules of their own): a data frame waits for the end frame
// that names it.
bool heldUntilEndFrame(const LinkState& l, int variant)
{
    return variant != 1 && variant != 2 && variant != 3 && variant != 5 && !newerVeskoNamesEveryFrame(l);
}

// A frame refused for its check is logged whole and then the error line, with their time, on a
// serial line and over TCP/IP alike; a refused block frame is only dumped.
void logCheckError(int variant)
{
    if (variant != 5)
        CommLog("Error: Frame with wrong checksum received !\n");
}

void logRefusedFrame(const unsigned char* frame, int lastIndex, int variant)
{
    CommLogReceivedBuf(frame, lastIndex);
    logCheckError(variant);
}

// A frame of expectedLast + 1 bytes is complete in WriteSlot.
ByteOutcome completeFrame(LinkState& l)
{
    const int variant = l.LinkVariant.load();
    const int slot = l.WriteSlot.load();
    unsigned char* frame = l.Slot(slot);
    int length = l.ExpectedLast.load() + 1;
    bool valid = true;
    if (variant == 5) {
        // The prefix 0x55 0xAA goes; the block frame starts the slot.
        std::memmove(frame, frame + 2, size_t(length - 2));
        length -= 2;
        l.ByteIndex.store(std::max(l.ByteIndex.load() - 2, 0));
        const auto check = LinkExtension().CheckFrameCrc;
        valid = length >= 5 && check && check(frame, length - 2);
    } else if (variant != 1) {
        valid = FrameCheckValid(frame, length);
    }
    if (!valid) {
        logRefusedFrame(frame, length - 1, variant);
        l.LastLinkError.store(LinkErrCheckSum);
        l.ByteIndex.store(0);
        return ByteOutcome::DropRest;
    }

    // The frame is in the log before it is named the reply: the waiter that the naming wakes
    // writes its next request after it. An end frame that names nothing is not logged.
    const bool held = heldUntilEndFrame(l, variant);
    if (variant != 5 && !(held && frame[0] == 0xC0 && !l.HeldDataFrame.load()))
        CommLogReceivedBuf(frame, length - 1);
    l.SetUnitLength(length);
    if (variant == 5) {
        if (const auto take = LinkExtension().GprsFrameReceived)
            take(frame, length);
    }
    const int named = l.NameReply(true);
    if (variant == 1) {
        const LinkWindowServices* window = LinkWindowService();
        if (window && window->ViewErrorCountChecked())
            ShowBlockHex(frame[0], frame + 1, l.ExpectedLast.load());
    } else if (held && named == LinkState::kNoReply) {
        // Variant 0: a data frame waits for its end frame; an end frame without one is ignored.
        l.CompleteSlot();
        return ByteOutcome::Next;
    }
    l.LastLinkError.store(LinkErrNone);
    WithLinkWindow([](LinkWindowServices& w) { w.SetReadWrite(QStringLiteral("R")); });
    l.CompleteSlot();
    return ByteOutcome::Next;
}

ByteOutcome frameByte(LinkState& l, unsigned char b)
{
    l.LastReceiveTick.store(TickCount());
    const int variant = l.LinkVariant.load();
    for (;;) {
        const int at = l.ByteIndex.load();
        if (at == 0) {
            const int last = expectedLastOf(b, variant);
            if (variant == 1 && b == 0xF0) {
                l.ExpectedLast.store(0);
                l.StoreByte(b);
                return completeFrame(l);
            }
            if (!firstByteAccepted(b, variant, last))
                return ByteOutcome::Next;
            l.ExpectedLast.store(last);
            l.StoreByte(b);
            return ByteOutcome::Next;
        }
        if (at == 1) {
            const unsigned char first = l.Slot(l.WriteSlot.load())[0];
            bool broken = false;
            if (variant == 2 && !l.ModemInitActive.load())
                broken = b != 'X';
            else if (variant == 0)
                broken = b != (first == 0xC0 ? '0' : 'X');
            else if (variant == 5)
                broken = b != 0xAA;
            if (broken) {
                // Examined again, at once, as a first byte.
                l.ByteIndex.store(0);
                continue;
            }
        }
        if (variant == 5 && at == 4) {
            const unsigned char* frame = l.Slot(l.WriteSlot.load());
            l.Slot(l.WriteSlot.load())[4] = b;
            const int last = (frame[3] | (b << 8)) + 6;
            if (last > kLastIndex)
                return ByteOutcome::Next;  // byte 4 is taken again from the next byte
            l.ExpectedLast.store(last);
            l.ByteIndex.store(5);
            return ByteOutcome::Next;
        }
        if (at >= l.ExpectedLast.load()) {
            l.StoreByte(b);
            return completeFrame(l);
        }
        l.StoreByte(b);
        return ByteOutcome::Next;
    }
}

// Waits, without serving the user interface, while a reply is named and not yet taken.
void waitForNamedReplyTaken(LinkState& l)
{
    const QDeadlineTimer deadline(CurrentLinkTiming().CarrierLossWaitMs);
    while (l.Reply() < LinkState::kNoReply && !deadline.hasExpired())
        QThread::msleep(5);
}

}  // namespace

bool ParseReceivedBytes(const QByteArray& bytes)
{
    LinkState& l = Link();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        l.TakeReceiveReset();
        if (!l.LinkConnected.load()) {
            modemLineByte(l, b);
            continue;
        }
        if (frameByte(l, b) == ByteOutcome::DropRest)
            return false;
    }
    return true;
}

namespace {

// The last step of a port event: a link that came up during the event starts with no errors
// counted.
void endPortEvent(LinkState& l, bool wasConnected)
{
    const LinkWindowServices* window = LinkWindowService();
    if (window && window->LinkTickEnabled() && !wasConnected && l.LinkConnected.load())
        l.ClearErrors();
}

}  // namespace

void PortBytesReceived(const QByteArray& bytes)
{
    LinkState& l = Link();
    const bool wasConnected = l.LinkConnected.load();
    if (RawReceiveDump.load())
        CommLogRawReceived(bytes);
    // A frame that fails its check ends the whole event, its last step included.
    if (ParseReceivedBytes(bytes))
        endPortEvent(l, wasConnected);
}

void CommReceive(TCommModem* sender)
{
    LinkState& l = Link();
    TCommModem* comm = sender ? sender : LinkComm();
    const int code = sender ? sender->GetCommEvent() : ceRing;
    if (l.PcConnectMode.load() && l.BusCableMode.load()) {
        if (const auto bus = LinkExtension().BusReceive)
            bus(sender && code == ceReceived ? sender->GetInput() : QByteArray());
        return;
    }
    const bool wasConnected = l.LinkConnected.load();
    if (sender && code == ceCarrier) {
        if (l.QZModemMode.load()) {
            if (wasConnected || !sender->RTSEnable())
                return;
            sender->SetRTSEnable(false);
            injectModemLine(l, "CONNECT");
        } else {
            const bool carrier = (sender->ModemStatus() & 0x80) != 0;
            if (!l.PcConnectMode.load() && l.ModemInitActive.load() && wasConnected && !carrier) {
                waitForNamedReplyTaken(l);
                l.LinkConnected.store(false);
            }
            return;
        }
    } else if (code == ceRing) {
        if (!wasConnected && l.QZModemMode.load() && comm && !comm->DTREnable())
            injectModemLine(l, "RING");
    } else if (sender && code == ceReceived) {
        PortBytesReceived(sender->GetInput());
        return;
    }
    endPortEvent(l, wasConnected);
}

namespace {

// The block-protocol frames of one envelope, one after the other, each checked and handed on
// whole; false at the first that does not fit or fails its CRC (it and the rest are dropped).
bool takeBlockFrames(const unsigned char* bytes, int count)
{
    const LinkExtensions ext = LinkExtension();
    int at = 0;
    while (at < count) {
        if (count - at < 5)
            return false;
        const int length = bytes[at + 1] | (bytes[at + 2] << 8);
        const int frame = length + 5;
        if (at + frame > count || !ext.CheckFrameCrc || !ext.CheckFrameCrc(bytes + at, length + 3))
            return false;
        if (ext.GprsFrameReceived)
            ext.GprsFrameReceived(bytes + at, frame);
        at += frame;
    }
    return true;
}

}  // namespace

void TcpReceive(const QByteArray& bytes)
{
    LinkState& l = Link();
    const bool wasConnected = l.LinkConnected.load();
    const QByteArray clientId = l.ClientId.Get();
    const auto dropRest = [&l] { l.ByteIndex.store(0); };
    if (!bytes.isEmpty())
        l.LastReceiveTick.store(TickCount());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        l.TakeReceiveReset();
        const int at = l.ByteIndex.load();
        unsigned char* slot = l.Slot(l.WriteSlot.load());
        if (at < 3) {
            slot[at] = b;
            l.ByteIndex.store(at + 1);
            if (at == 2) {
                const int lengthField = slot[1] | (b << 8);
                // The check byte must fit the slot, and the envelope must hold at least its
                // identifier length and one inner byte.
                if (lengthField < 2 || lengthField + 3 > kLastIndex) {
                    dropRest();
                    return;
                }
                l.ExpectedLast.store(lengthField + 3);
            }
            continue;
        }
        const int last = l.ExpectedLast.load();
        if (at == 3 && int(b) + 2 > last - 3) {
            dropRest();  // the identifier leaves no inner frame
            return;
        }
        slot[at] = b;
        if (at < last) {
            l.ByteIndex.store(at + 1);
            continue;
        }
        // The envelope is complete.
        l.ByteIndex.store(0);
        const int variant = l.LinkVariant.load();
        if (!FrameCheckValid(slot, last + 1)) {
            logRefusedFrame(slot, last, variant);
            l.LastLinkError.store(LinkErrCheckSum);
            return;
        }
        CommLogReceivedBuf(slot, last);
        const int n = slot[3];
        if (n != clientId.size() || std::memcmp(slot + 4, clientId.constData(), size_t(n)) != 0)
            return;
        const int inner = last - 4 - n;  // L - 1 - n
        std::memmove(slot, slot + 4 + n, size_t(inner));
        bool valid = false;
        if (inner == 1) {
            // A status of the relay, not a broken frame: what follows it is taken.
            l.LastLinkError.store(LinkErrRelayStatus0 + slot[0]);
            continue;
        }
        if (variant == 5) {
            valid = takeBlockFrames(slot, inner);
        } else {
            valid = FrameCheckValid(slot, inner);
        }
        if (!valid) {
            logCheckError(variant);  // the envelope is in the log already
            l.LastLinkError.store(LinkErrCheckSum);
            return;
        }
        l.SetUnitLength(inner);
        l.NameReply(false);
        const LinkWindowServices* window = LinkWindowService();
        if (window && window->ViewErrorCountChecked()) {
            ShowBlockHex(slot[0], slot + 1, inner - 1);
            WithLinkWindow([](LinkWindowServices& w) { w.SetReadWrite(QStringLiteral("R")); });
        }
        l.LastLinkError.store(LinkErrNone);
        l.CompleteSlot();
    }
    const LinkWindowServices* window = LinkWindowService();
    if (window && window->LinkTickEnabled() && !wasConnected && l.LinkConnected.load())
        l.ClearErrors();
}

}  // namespace pravel
