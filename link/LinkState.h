#pragma once

// Everything that describes the one connection to a panel: protocol variant, connection flags,
// the request about to be sent, the error bookkeeping and the receive ring. The user-interface
// thread, the port's read thread and the link-tick thread share it without a lock; every flag
// and counter is atomic, and the handshakes below keep the threads apart:
//  - TransferActive: an engine or a monitor command owns the link; the link tick stays out.
//  - TickBusy: a link tick is running; no second one starts.
//  - ReplySlot: the sender sets it to kNoReply before it sends; only a receiver names a slot,
//    and it does so with release ordering after the slot's bytes are written, so a waiter that
//    reads the slot number with acquire ordering sees the whole reply.

#include "link/LinkServices.h"
#include "platform/StringList.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>

namespace pravel {

class TDataInfo;

// A byte string shared between threads; each access is whole.
class SharedBytes {
public:
    QByteArray Get() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return bytes_;
    }
    void Set(const QByteArray& bytes)
    {
        std::lock_guard<std::mutex> lock(lock_);
        bytes_ = bytes;
    }
    void Clear() { Set(QByteArray()); }

private:
    mutable std::mutex lock_;
    QByteArray bytes_;
};

class SharedList {
public:
    StringList Get() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return list_;
    }
    void Set(const StringList& list)
    {
        std::lock_guard<std::mutex> lock(lock_);
        list_ = list;
    }

private:
    mutable std::mutex lock_;
    StringList list_;
};

// Codes of LastLinkError.
enum LinkErrorCode : int {
    LinkErrNone = 0,
    LinkErrTcpConnected = 1100,
    LinkErrCheckSum = 1101,
    LinkErrWrongAnswer = 1102,
    LinkErrRelayStatus0 = 1104,
    LinkErrAccountMissing = 1105,
    LinkErrAccountBusy = 1106,
};

// The text the link tick appends to the connection status for an error code.
const char* LinkErrorSuffix(int code);

class LinkState {
public:
    static constexpr int kSlots = 5;
    static constexpr int kSlotSize = 8192;
    static constexpr int kNoReply = 5;

    // Connection mode and settings.
    std::atomic<int> LinkVariant{0};  // 0-3 framed memory protocol, 5 block protocol
    std::atomic<bool> LinkConnected{false};
    std::atomic<bool> TcpMode{false};
    std::atomic<bool> QZModemMode{false};
    std::atomic<bool> PcConnectMode{false};
    std::atomic<bool> ModemInitActive{true};

    SharedBytes PendingCommand;
    SharedBytes PendingData;
    SharedBytes ClientId;
    SharedBytes FirmwareVersionText;

    std::atomic<int> PanelVersionLevel{0};
    std::atomic<int> LinkPanelType{-1};
    std::atomic<int> PollFamily{-1};
    std::atomic<bool> PanelIdentified{false};
    std::atomic<bool> TransferActive{false};
    std::atomic<bool> TickBusy{false};
    // The user-code slot the wireless monitor's limited-code command sends.
    std::atomic<int> LimitedCodeIndex{0};

    std::atomic<bool> AutoReconnect{false};

    // The session's own steps: the next link tick sends the goodbye of the variant; the session
    // hung up after identification and waits for the panel to call back.
    std::atomic<bool> HangUpPending{false};
    std::atomic<bool> CallbackWait{false};

    // Settings of the local settings file, read by the main window.
    std::atomic<int> TcpTimeoutSeconds{0};     // TCPTimeout
    std::atomic<int> HaGsmDlTimeoutMs{6000};   // HA_GSM_DL_TO_ms
    std::atomic<bool> HaGsmDlCheck{true};      // HA_GSM_DL_Check: variant-1 writes are read back

    // Status-poll window of the identified panel.
    std::atomic<int> PollBase{8192};
    std::atomic<int> PollCount{1};
    std::atomic<int> PollAddress{8192};
    std::atomic<int> WriteAckAddress{0};

    // Block protocol and direct cable.
    std::atomic<bool> BlockProtocolType10{false};
    std::atomic<bool> GprsSessionStarted{false};
    std::atomic<int> GprsLogRecords{512};
    std::atomic<bool> BusCableMode{false};
    // The customer's panel type is 11: the cable speaks that type's bus codes.
    std::atomic<bool> BusCodesType11{false};

    std::atomic<int> ErrorCount{0};
    std::atomic<int> MaxSubSeqErrs{33};
    std::atomic<int> LastLinkError{0};
    std::atomic<int> ReconnectsLeft{0};
    std::atomic<bool> ReconnectWait{false};
    std::atomic<bool> CallAnswered{false};
    std::atomic<int> RingCount{0};
    // A dial waits for the modem's answer: the receive parser keeps the result line that ends
    // the call before it stands (ModemCallEndOf: BUSY, NO CARRIER, ...), so that the connect
    // ends on it. The "CONNECT" line ends the wait.
    std::atomic<bool> DialAwaited{false};
    std::atomic<int> DialFailure{0};
    // A dial is about to be sent: its answer is looked for from now on.
    void AwaitDial()
    {
        DialFailure.store(0);
        DialAwaited.store(true);
    }
    // The call end the modem answered the dial in hand with; 0 while none came.
    int DialFailed() const { return DialAwaited.load() ? DialFailure.load() : 0; }

    // Receive ring.
    std::atomic<int> WriteSlot{0};
    std::atomic<int> ByteIndex{0};
    std::atomic<int> ExpectedLast{0};
    std::atomic<int> ReplySlot{kNoReply};
    std::atomic<int> ReadSlot{0};
    std::atomic<quint32> LastReceiveTick{0};
    std::atomic<bool> HeldDataFrame{false};
    // A request went unanswered and was given up: its late reply may still come (see
    // WaitRequestReply).
    std::atomic<bool> LateReplyPossible{false};
    std::atomic<quint32> LastRingTick{0};
    // Bytes of the unit in each slot (a modem line: its text without the zero), and its serial
    // number: units are numbered from 1 in the order they were received.
    std::array<std::atomic<int>, 5> SlotLength{};
    std::array<std::atomic<quint64>, 5> SlotSerial{};
    std::atomic<quint64> UnitCounter{0};

    // Per-download settings of the writers.
    std::atomic<int> DaChunk{4};
    std::atomic<bool> HaGsmDownload{false};
    std::atomic<bool> OnlyChanges{false};
    std::atomic<bool> ForceWrite{false};
    // A monitor's command record is being written on variant 3; the Download engine clears it.
    std::atomic<bool> CommandBlockWrite{false};
    // The Download engine's runs: a monitor that read a setting of the panel (the wireless
    // monitor's instant-arm switch) reads it again after one.
    std::atomic<quint32> DownloadRuns{0};
    SharedList SkipRanges;
    // The block the variant-2 reader fills (its numeric address and length bound the request).
    std::atomic<TDataInfo*> CurrentReadBlock{nullptr};

    // The identified panel: 24 bytes (see ConnectedPanelInfo in link/Identify.h).
    SharedBytes ConnectedPanelInfo;

    // The access code the program presents to the panel. The debug log hides it where the
    // requests carry it (RequestCodeSpans).
    QByteArray PanelAccessCode() const { return panelAccessCode_.Get(); }
    void SetPanelAccessCode(const QByteArray& code);

    // The program-start values.
    void Reset();

    // Error bookkeeping: each change is one atomic step, whichever thread makes it.
    void CountError() { ErrorCount.fetch_add(1); }
    void ClearErrors() { ErrorCount.store(0); }
    // An engine that gives up pushes the count past the limit, so the supervision disconnects.
    void GiveUp() { ErrorCount.store(MaxSubSeqErrs.load() + 1); }
    bool ErrorLimitPassed() const { return ErrorCount.load() > MaxSubSeqErrs.load(); }
    // As many failed exchanges in a row as the limit allows (at least one): a reader stops here.
    bool ErrorLimitReached() const { return ErrorCount.load() >= std::max(MaxSubSeqErrs.load(), 1); }

    // Claims of the link; each is one test-and-set, released by the matching call.
    bool TryClaimTransfer() { return !TransferActive.exchange(true); }
    void ReleaseTransfer() { TransferActive.store(false); }
    bool TryClaimTick() { return !TickBusy.exchange(true); }
    void ReleaseTick() { TickBusy.store(false); }

    // Ring access of the receivers (one receiving thread per connection).
    unsigned char* Slot(int slot) { return ring_[size_t(slot)].data(); }
    const unsigned char* Slot(int slot) const { return ring_[size_t(slot)].data(); }
    // Stores b at ByteIndex of WriteSlot; past the last byte of the slot it overwrites that.
    void StoreByte(unsigned char b);
    // Ends the unit in WriteSlot: the next unit goes to the following slot, overwriting the
    // oldest.
    void CompleteSlot();
    // Records the length of the unit just received in WriteSlot (before it is named or completed).
    void SetUnitLength(int length);
    quint64 UnitSerial(int slot) const { return slot >= 0 && slot < kSlots ? SlotSerial[size_t(slot)].load() : 0; }
    // Length of the unit in a slot.
    int UnitLength(int slot) const { return slot >= 0 && slot < kSlots ? SlotLength[size_t(slot)].load() : 0; }
    // Decides whether the valid frame just completed in WriteSlot (not yet advanced) names the
    // reply, and names it. serialPort: received on the serial port (else over TCP). Returns
    // the slot named, or kNoReply.
    int NameReply(bool serialPort);

    // A sender abandons a half-received unit through the receiver, which moves ByteIndex back to
    // 0 before it takes its next byte: the reset then never falls between the receiver's reading
    // of ByteIndex and its storing of the next position, where a late byte would land mid-slot.
    void RequestReceiveReset() { receiveReset_.store(true); }
    // The receivers, before each byte they take.
    void TakeReceiveReset()
    {
        if (receiveReset_.load() && receiveReset_.exchange(false))
            ByteIndex.store(0);
    }

    // The sender's side of the handshake.
    void ExpectReply() { ReplySlot.store(kNoReply, std::memory_order_release); }
    // The waiter's side: the slot of the reply, or kNoReply.
    int Reply() const { return ReplySlot.load(std::memory_order_acquire); }
    // A copy of the first count bytes of the reply slot; empty when there is no reply.
    QByteArray ReplyBytes(int count) const;
    // A copy of the whole unit in a slot (its recorded length).
    QByteArray UnitBytes(int slot) const;

    // A reader that takes a series of frames answering one request gets each unit the receiver
    // completes from the start of the capture, in order, however fast they come: the ring keeps
    // only the last five.
    void StartUnitCapture();
    void StopUnitCapture();
    bool TakeCapturedUnit(QByteArray& unit);

    // Names a slot as the reply (receivers) and wakes whoever waits for it.
    void PublishReply(int slot);

private:
    void publishReply(int slot) { PublishReply(slot); }

    SharedBytes panelAccessCode_;
    std::atomic<bool> receiveReset_{false};
    std::atomic<bool> capturing_{false};
    std::mutex captureLock_;
    std::deque<QByteArray> captured_;
    std::array<std::array<unsigned char, kSlotSize>, kSlots> ring_{};
};

// The link of the program.
LinkState& Link();

// Wakes the reply waits: a reply was named or a unit completed. Defined with the reply wait.
void NotifyLinkReceived();

// Chooses LinkVariant for a connection to a panel of that type and tells whether the type has a
// link variant of its own. The first form asks the main window for the "Cellular" box.
bool SetLinkVariant(int panelType);
bool SetLinkVariant(int panelType, bool cellularChecked);

}  // namespace pravel
