/*
 * Holds the session values and the receive ring of the one link, and picks the link variant by
 * panel type. A receiver fills WriteSlot through StoreByte, records the length with SetUnitLength,
 * lets NameReply decide whether the frame is the reply, and then calls CompleteSlot. That order
 * matters, because length and naming both refer to WriteSlot, which CompleteSlot moves on. The
 * waiting side copies the named slot with ReplyBytes or takes captured units in order of arrival.
 */
#include "link/LinkState.h"

#include "link/DirectCable.h"

#include <algorithm>

namespace pravel {

// A code without a text, such as 1100, gives an empty string and not null, so the result can be
// appended unchecked.
const char* LinkErrorSuffix(int code)
{
    switch (code) {
    case LinkErrCheckSum: return " (Check Sum)";
    case LinkErrWrongAnswer: return " (Wrong Answer)";
    case LinkErrAccountMissing: return " (AccountNo Missing)";
    case LinkErrAccountBusy: return " (AccountNo Busy)";
    default: return "";
    }
}

void LinkState::SetPanelAccessCode(const QByteArray& code)
{
    panelAccessCode_.Set(code);
}

// The ring's bytes stay: with no reply named and all lengths zero, ReplyBytes and UnitBytes return
// none of them.
void LinkState::Reset()
{
    LinkVariant = 0;
    LinkConnected = false;
    TcpMode = false;
    QZModemMode = false;
    PcConnectMode = false;
    ModemInitActive = true;
    PendingCommand.Clear();
    PendingData.Clear();
    ClientId.Clear();
    FirmwareVersionText.Clear();
    panelAccessCode_.Clear();
    PanelVersionLevel = 0;
    LinkPanelType = -1;
    PollFamily = -1;
    PanelIdentified = false;
    TransferActive = false;
    TickBusy = false;
    ErrorCount = 0;
    MaxSubSeqErrs = 33;
    LastLinkError = 0;
    ReconnectsLeft = 0;
    ReconnectWait = false;
    CallAnswered = false;
    RingCount = 0;
    DialAwaited = false;
    DialFailure = 0;
    WriteSlot = 0;
    ByteIndex = 0;
    ExpectedLast = 0;
    ReplySlot = kNoReply;
    ReadSlot = 0;
    LastReceiveTick = 0;
    HeldDataFrame = false;
    LateReplyPossible = false;
    receiveReset_ = false;
    DaChunk = 4;
    HaGsmDownload = false;
    OnlyChanges = false;
    ForceWrite = false;
    CommandBlockWrite = false;
    SkipRanges.Set(StringList());
    CurrentReadBlock = nullptr;
    ConnectedPanelInfo.Set(QByteArray(24, '\0'));
    AutoReconnect = false;
    HangUpPending = false;
    CallbackWait = false;
    TcpTimeoutSeconds = 0;
    HaGsmDlTimeoutMs = 6000;
    HaGsmDlCheck = true;
    PollBase = 8192;
    PollCount = 1;
    PollAddress = 8192;
    WriteAckAddress = 0;
    BlockProtocolType10 = false;
    GprsSessionStarted = false;
    GprsLogRecords = 512;
    BusCableMode = false;
    Bus().Reset();
    BusCodesType11 = false;
    LastRingTick = 0;
    for (auto& length : SlotLength)
        length = 0;
    for (auto& serial : SlotSerial)
        serial = 0;
    UnitCounter = 0;
}

void LinkState::StoreByte(unsigned char b)
{
    const int at = ByteIndex.load();
    Slot(WriteSlot.load())[std::clamp(at, 0, kSlotSize - 1)] = b;
    if (at < kSlotSize - 1)
        ByteIndex.store(at + 1);
}

void LinkState::CompleteSlot()
{
    // Slot 4 is followed by slot 0: (4 + 1) % 5.
    WriteSlot.store((WriteSlot.load() + 1) % kSlots);
    ByteIndex.store(0);
    NotifyLinkReceived();
}

void LinkState::PublishReply(int slot)
{
    ReplySlot.store(slot, std::memory_order_release);
    NotifyLinkReceived();
}

void LinkState::SetUnitLength(int length)
{
    const size_t slot = size_t(WriteSlot.load());
    SlotLength[slot].store(length);
    SlotSerial[slot].store(UnitCounter.fetch_add(1) + 1);
    if (capturing_.load()) {
        std::lock_guard<std::mutex> lock(captureLock_);
        // A reader that stopped taking them does not make the queue grow without end.
        if (captured_.size() >= 1024)
            captured_.pop_front();
        // The unit is copied now, before the ring can come round to its slot, so its bytes and
        // length must already be stored.
        captured_.push_back(UnitBytes(int(slot)));
    }
}

void LinkState::StartUnitCapture()
{
    std::lock_guard<std::mutex> lock(captureLock_);
    captured_.clear();
    capturing_.store(true);
}

void LinkState::StopUnitCapture()
{
    std::lock_guard<std::mutex> lock(captureLock_);
    capturing_.store(false);
    captured_.clear();
}

bool LinkState::TakeCapturedUnit(QByteArray& unit)
{
    std::lock_guard<std::mutex> lock(captureLock_);
    if (captured_.empty())
        return false;
    unit = captured_.front();
    captured_.pop_front();
    return true;
}

QByteArray LinkState::UnitBytes(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(Slot(slot)), std::clamp(UnitLength(slot), 0, int(kSlotSize)));
}

int LinkState::NameReply(bool serialPort)
{
    const int slot = WriteSlot.load();
    const int variant = LinkVariant.load();
    const bool conditional = !serialPort || variant == 1;
    if (conditional) {
        // Until the panel is identified, the first reply stands and later frames are not named
        // before ExpectReply clears it; afterwards a newer frame replaces it.
        if (Reply() != kNoReply && !PanelIdentified.load())
            return kNoReply;
        publishReply(slot);
        return slot;
    }
    const int type = LinkPanelType.load();
    // Version level 202 of type 8 or 9 is answered by the data frame itself; 201 still waits for
    // the end frame.
    const bool newerVesko = PanelIdentified.load() && (type == 8 || type == 9) && PanelVersionLevel.load() > 201;
    if (!serialPort || variant == 2 || variant == 3 || variant == 5 || newerVesko) {
        publishReply(slot);
        return slot;
    }
    // Variant 0: a data frame waits for the end frame (header 0xC0) that names it.
    if (Slot(slot)[0] != 0xC0) {
        HeldDataFrame.store(true);
        return kNoReply;
    }
    // The exchange uses up the held frame, so an end frame without one, or a second in a row,
    // names nothing.
    if (!HeldDataFrame.exchange(false))
        return kNoReply;
    // The data frame lies one slot back: with the end frame in slot 0, (0 + 5 - 1) % 5 gives 4.
    const int held = (slot + kSlots - 1) % kSlots;
    publishReply(held);
    return held;
}

QByteArray LinkState::ReplyBytes(int count) const
{
    const int slot = Reply();
    if (slot < 0 || slot >= kSlots)
        return QByteArray();
    // The count is limited by the slot size, not the unit's length; bytes past the unit are not
    // part of the reply.
    return QByteArray(reinterpret_cast<const char*>(Slot(slot)), std::clamp(count, 0, int(kSlotSize)));
}

LinkState& Link()
{
    static LinkState state;
    return state;
}

bool SetLinkVariant(int panelType)
{
    const LinkWindowServices* window = LinkWindowService();
    return SetLinkVariant(panelType, window && window->CellularDialChecked());
}

// The result is separate from the variant: type 5 returns true with variant 0, while type 3
// without the cellular box returns false with the same 0. The variant is stored in either case.
bool SetLinkVariant(int panelType, bool cellularChecked)
{
    int variant = 0;
    bool own = false;
    switch (panelType) {
    case 3:
        variant = cellularChecked ? 1 : 0;
        own = cellularChecked;
        break;
    case 5:
        own = true;
        break;
    case 6:
    case 10:
    case 11:
    case 15:
        variant = 2;
        own = true;
        break;
    case 12:
        variant = 3;
        own = true;
        break;
    case 14:
        variant = cellularChecked ? 1 : 3;
        own = true;
        break;
    default:
        break;
    }
    Link().LinkVariant.store(variant);
    return own;
}

}  // namespace pravel
