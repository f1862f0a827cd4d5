// The data half of the wireless monitor: the system status record into the status block, the
// bypassed zones, and on the block protocol the zone expanders and programmable outputs. It runs
// on the link timer thread (and on the user-interface thread when the window calls it) and reads
// only the link's state and the block protocol's status records, both safe from any thread.

#include "monitor/MonWLess.h"

#include "link/GprsProt.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "monitor/MonWLessInternal.h"
#include "params/Versions.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace pravel {

namespace {

constexpr int kEchoLength = 3;
constexpr int kMaskBytes = 8;

quint64 lsb64(const QByteArray& b, int from)
{
    quint64 v = 0;
    for (int i = 0; i < kMaskBytes && from + i < b.size(); ++i)
        v |= quint64(quint8(b[from + i])) << (8 * i);
    return v;
}

bool onUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The data of a framed reply (header, 'X', echo, data, check byte) that echoes the command: no
// more than its header announces, and only when all it announces arrived. False when the frame
// is of another command or is cut short.
bool framedReplyData(const QByteArray& frame, const QByteArray& echo, QByteArray& data)
{
    if (frame.size() < 2 + echo.size() + 1 || frame[1] != 'X' || frame.mid(2, echo.size()) != echo)
        return false;
    const int announced = (quint8(frame[0]) & 0x3F) - int(echo.size());
    if (announced < 0 || frame.size() < 2 + echo.size() + announced + 1)
        return false;
    data = frame.mid(2 + echo.size(), announced);
    return true;
}

}  // namespace

WirelessStatus::WirelessStatus() : MonitorStatusBase(kStatusLength)
{
    // Units 1 to 16 read as not reported until the panel tells their state.
    for (int b = 3; b <= 18; ++b)
        status_[b] = char(quint8(status_[b]) | 0xF8);
    const LinkState& l = Link();
    InstantArmChecked.store(l.LinkPanelType.load() == 10 && l.LinkVariant.load() == 5);
    downloadsSeen_.store(l.DownloadRuns.load());
}

void WirelessStatus::ForgetInstantArmAfterDownload()
{
    const LinkState& l = Link();
    const quint32 runs = l.DownloadRuns.load();
    if (downloadsSeen_.exchange(runs) == runs)
        return;
    // Type 10 on the block protocol needs no check: its answer stays known.
    InstantArmChecked.store(l.LinkPanelType.load() == 10 && l.LinkVariant.load() == 5);
}

void WirelessStatus::SetZoneRows(int rows)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Zone z lives in byte 2 + z of the block.
    zoneRows_ = std::clamp(rows, 0, kStatusLength - 3);
}

void WirelessStatus::SetHomeAutomationRows(int rows, bool feature63)
{
    std::lock_guard<std::mutex> lock(lock_);
    haRows_ = std::clamp(rows, 16, 18);
    feature63_ = feature63;
}

bool WirelessStatus::CommandsAllowed() const
{
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    return l.LinkConnected.load() && l.PanelIdentified.load() && !l.TransferActive.load() &&
           ((type != 10 && type != 15) || InstantArmChecked.load());
}

WirelessStatus::View WirelessStatus::Snapshot() const
{
    std::lock_guard<std::mutex> lock(lock_);
    View v;
    v.status = QByteArray(status_.constData(), status_.size());
    v.clock = QByteArray(clock_.constData(), clock_.size());
    v.record = QByteArray(record_.constData(), record_.size());
    v.framedDataLength = framedDataLength_;
    v.rssiByte = rssiByte_;
    v.outputByte = outputByte_;
    v.expanders = expanders_;
    return v;
}

QByteArray WirelessStatus::ClockBytes() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return QByteArray(clock_.constData(), clock_.size());
}

bool WirelessStatus::StoreStatusFrame(int bypassOnly)
{
    const bool block = Link().LinkVariant.load() == 5;
    QByteArray r;
    int framedData = -1;
    if (block) {
        r = Gprs().Status.Get(bypassOnly ? 3 : 0);
        if (r.size() < (bypassOnly ? kMaskBytes : kLeastRecord))
            return false;
    } else {
        const QByteArray frame = ReplyFrame();
        const bool echoed = bypassOnly ? framedReplyData(frame, frame.mid(2, kEchoLength), r)
                                       : framedReplyData(frame, "CPG", r);
        if (!echoed || r.size() < (bypassOnly ? kMaskBytes : kLeastRecord))
            return false;
        framedData = int(r.size());
    }
    const quint8 output = block ? Gprs().Status.Byte(0, 14) : 0;

    std::lock_guard<std::mutex> lock(lock_);
    outputByte_ = output;
    if (bypassOnly) {
        const quint64 mask = lsb64(r, 0);
        for (int z = 1; z <= zoneRows_; ++z) {
            uchar& s = reinterpret_cast<uchar&>(status_[2 + z]);
            const bool bypassed = (mask >> (z - 1)) & 1;
            s = uchar((s & ~0x03) | (bypassed ? 0x02 : ((openMask_ >> (z - 1)) & 1)));
        }
        return true;
    }
    clock_ = r.mid(9, 4);
    status_[0] = r[0];
    status_[1] = r[1];
    status_[2] = r[8];
    // The mask runs on into the bell time and the clock, past the zones in use.
    openMask_ = lsb64(r, 2);
    for (int z = 1; z <= zoneRows_; ++z) {
        uchar& s = reinterpret_cast<uchar&>(status_[2 + z]);
        // A bypassed zone keeps its state until a bypass mask changes it.
        if (!(s & 0x02))
            s = uchar((s & ~0x01) | ((openMask_ >> (z - 1)) & 1));
    }
    record_ = r;
    framedDataLength_ = framedData;
    rssiByte_ = block ? Gprs().Status.Byte(13, 17) : 0;
    return true;
}

void WirelessStatus::applyBypass(quint64 mask)
{
    for (int z = 1; z <= zoneRows_; ++z) {
        uchar& s = reinterpret_cast<uchar&>(status_[2 + z]);
        if ((mask >> (z - 1)) & 1)
            s = uchar((s & ~0x03) | 0x02);
        else
            s = uchar(s & ~0x02);
    }
}

void WirelessStatus::blockProtocolWork()
{
    const GprsStatusRecords& records = Gprs().Status;
    const quint64 bypass = lsb64(records.Get(3), 0);
    quint8 expanders[4];
    {
        std::lock_guard<std::mutex> lock(lock_);
        std::copy(expanders_.begin(), expanders_.end(), expanders);
    }
    BuildPartitionStatus(quint8((records.Byte(8, 0) & 0x0F) | (records.Byte(9, 1) << 4)), records.Byte(6, 2), expanders);
    const quint8 telecontrol = quint8(ConnectedPanelInfo()[cpi::TelecontrolFlags]);
    const quint8 output = records.Byte(0, 14);

    std::lock_guard<std::mutex> lock(lock_);
    std::copy(expanders, expanders + 4, expanders_.begin());
    applyBypass(bypass);
    // The programmable outputs shown as units 17 and 18 (status bytes 19 and 20).
    for (int k = 17; k <= haRows_; ++k) {
        uchar& s = reinterpret_cast<uchar&>(status_[2 + k]);
        s |= 0xF8;
        if (feature63_) {
            if ((telecontrol >> (k - 17)) & 1)
                s = uchar((s & ~0x0C) | (((output >> (k - 17)) & 1) ? 0x04 : 0));
        } else if (k == 17 && (output & 0x01)) {
            s = uchar((s & ~0x0C) | ((output & 0x02) ? 0x04 : 0));
        }
    }
}

void WirelessStatus::bypassQuery()
{
    LinkState& l = Link();
    l.PendingData.Clear();
    SendRequest("BS", QByteArray());
    if (!WaitReply(false))
        return;
    const QByteArray frame = ReplyFrame();
    if (frame.size() >= 3) {
        // The hex line shows what came, whatever it was.
        const int length = std::clamp((quint8(frame[0]) & 0x3F) - 2, 0, std::max(int(frame.size()) - 5, 0));
        const QByteArray data = frame.mid(4, length);
        ShowBlockHex(quint8(frame[2]), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    }
    QByteArray mask;
    if (!framedReplyData(frame, "BS", mask) || mask.size() < kMaskBytes)
        return;
    std::lock_guard<std::mutex> lock(lock_);
    applyBypass(lsb64(mask, 0));
}

void WirelessStatus::TakeHomeAutomationWord(quint32 w, bool block)
{
    const int type = Link().LinkPanelType.load();
    const bool f63 = VersionFeature(wless::LinkVersion(), 63, type);
    const quint8 output = Gprs().Status.Byte(0, 14);
    for (int u = 1; u <= 16; ++u)
        SetUnitState(u, ((w >> (u - 1)) & 1) ? 0x04 : 0x00, 0x0C);
    // The programmable outputs: the state bit, and the marker of an output that is not reported.
    for (int u = 17; u <= 18; ++u) {
        const int shift = u == 17 ? 16 : 18;
        const bool marker = (w >> (shift + 1)) & 1;
        bool on = (w >> shift) & 1;
        if (block && !marker)
            on = u == 17 ? ((f63 && (output & 0x01)) || (output & 0x02)) : (f63 && (output & 0x02));
        SetUnitState(u, (on ? 0x04 : 0) | (marker ? 0x08 : 0), 0x0C);
    }
}

std::optional<bool> WirelessStatus::PollHomeAutomation()
{
    // Only the framed link has a poll of its own; on the block protocol the status records
    // carry the units.
    if (Link().LinkVariant.load() == 5)
        return std::nullopt;
    const QByteArray payload = wless::FramedExchange("HS", wless::kHomeAutomationReply);
    if (payload.isEmpty())
        return false;
    TakeHomeAutomationWord(wless::Le32(payload, 2), false);
    return true;
}

QByteArray wless::FramedExchange(const QByteArray& command, int minLength)
{
    LinkState& l = Link();
    l.ExpectReply();
    SendRequest(command, QByteArray());
    if (!WaitReply(false))
        return QByteArray();
    const QByteArray payload = FramedPayload(MonitorStatusBase::ReplyFrame());
    l.ExpectReply();
    // Another command's answer, or one cut short, is not taken.
    return payload.startsWith(command) && payload.size() >= minLength ? payload : QByteArray();
}

void WirelessStatus::StatusArrived()
{
    ForgetInstantArmAfterDownload();
    if (Visible() && CommandsAllowed()) {
        if (Link().LinkVariant.load() == 5) {
            blockProtocolWork();
            ExpandersRead.store(true);
        } else if (!onUiThread()) {
            // The query shares the link with the status poll: only the tick, which owns the
            // link between two polls, sends it. A refresh on the window's side keeps the
            // bypassed zones of the last query.
            bypassQuery();
        }
    }
    MonitorStatusBase::StatusArrived();
}

}  // namespace pravel
