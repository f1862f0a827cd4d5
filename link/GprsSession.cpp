// The start of a block-protocol session: what the program asks the panel before it reads or
// writes anything, how often and for how long, and the three small reads after it.

#include "link/GprsProt.h"

#include "app/CommLog.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "link/GprsInternal.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/TransferSupport.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QElapsedTimer>

namespace pravel {

namespace {

constexpr int kSupervisionAddress = 4076;
constexpr int kTelecontrolAddress = 670;
constexpr int kTelecontrolBytes = 338;
constexpr int kPendingMaskAt = 328;

// No status has come yet. Bit 5 of the first byte is not the status's own: the hardware
// entries set and clear it, and the status is still to be asked for after them.
bool statusBlank()
{
    QByteArray first = Gprs().Status.Get(0).left(16);
    if (!first.isEmpty())
        first[0] = char(first[0] | 0x20);
    return first == QByteArray(16, ' ');
}

bool digestBlank(const GprsState& g)
{
    return g.Blocks.empty() || g.Blocks[0].digest == QByteArray(gprs::kDigestBytes, ' ');
}

// The requests of what is still missing: over TCP all of them at once, on the serial link one
// at a time (the hardware entries always go when they are missing); the digests only alone.
QByteArray missingRequests(bool tcp, bool* listAsked)
{
    const GprsState& g = Gprs();
    QByteArray batch;
    *listAsked = false;
    if (g.HwInfoRaw.isEmpty())
        batch += BuildGprsFrame(gprs::cmdHwInfo, QByteArray(1, char(0xFF)));
    const auto join = [&](bool missing, int command, const QByteArray& body) {
        if (!missing || (!tcp && !batch.isEmpty()))
            return false;
        batch += BuildGprsFrame(command, body);
        return true;
    };
    *listAsked = join(g.Blocks.empty(), gprs::cmdBlockList, QByteArray());
    join(!(g.ListsReceived & 1), gprs::cmdLanguages, QByteArray());
    join(!(g.ListsReceived & 2), gprs::cmdDefaultSets, QByteArray());
    join(statusBlank(), gprs::cmdStatus, QByteArray(1, char(0xFF)));
    if (batch.isEmpty() && digestBlank(g))
        batch = BuildGprsFrame(gprs::cmdDigests, QByteArray(2, char(0xFF)));
    return batch;
}

// Everything but the digests has come.
bool gathered()
{
    const GprsState& g = Gprs();
    return !g.HwInfoRaw.isEmpty() && !g.Blocks.empty() && g.ListsReceived == 3 && !statusBlank();
}

// A few bytes of the panel's memory through the block reads.
bool readBytes(int address, int length, QByteArray& bytes)
{
    TDataInfo range;
    range.setObjectName(QStringLiteral("GprsSessionRead"));
    range.SetAddress(QString::number(address));
    range.SetLength(length);
    bytes = QByteArray(length, '\0');
    int position = 0;
    return UploadDataInfoGprs(range, bytes, position);
}

void setBit(int offset, int bit, bool on)
{
    QByteArray info = ConnectedPanelInfo();
    const quint8 b = quint8(info[offset]);
    info[offset] = char(on ? (b | (1 << bit)) : (b & ~(1 << bit)));
    SetConnectedPanelInfo(info);
}

// The serial number, the supervision bits and the telecontrol bits with the pending
// registrations; true when all three came.
bool readPanelBytes()
{
    GprsState& g = Gprs();
    QByteArray bytes;
    CommLogRaw("    Getting CP's serial number...\n");
    const auto* serial = gprs::Component<TParameter>("ParamWLe10.FaProdSN");
    if (!serial || !readBytes(serial->Address(), 10, bytes))
        return false;
    if (auto* hw = gprs::Component<TDataInfo>("ParamWLe10.HWVerInfo"); hw && hw->Contains(gprs::kHwSerialAt, 10)) {
        std::copy(bytes.constBegin(), bytes.constEnd(), hw->Bytes() + gprs::kHwSerialAt);
        hw->SetModified(true);
    }

    CommLogRaw("    Getting CP's supervision bits (to know what modules are enabled)...\n");
    if (!readBytes(kSupervisionAddress, 1, bytes))
        return false;
    setBit(cpi::FeatureBytes + 1, 0, quint8(bytes[0]) & 0x01);
    setBit(cpi::FlagByte, 2, quint8(bytes[0]) & 0x04);

    CommLogRaw("    Getting CP's Telecontrol enabled for PGM 1&2 and WL Pending registration mask ...\n");
    if (!readBytes(kTelecontrolAddress, kTelecontrolBytes, bytes))
        return false;
    setBit(cpi::TelecontrolFlags, 0, (quint8(bytes[0]) & 0x3F) == 0x0F);
    setBit(cpi::TelecontrolFlags, 1, (quint8(bytes[2]) & 0x3F) == 0x0F);
    setBit(cpi::FlagByte, 6, quint8(bytes[4]) & 0x40);
    g.PendingRegMask = bytes.mid(kPendingMaskAt, 10);
    return true;
}

void refuseBlockList(const QString& reason)
{
    const QString text =
        QStringLiteral("The control panel describes its memory in a way this program cannot use (%1). Nothing is read or written.")
            .arg(reason);
    CommLog("%s\n", qUtf8Printable(text));
    MsgBox(text, transfer::Caption(), MB_ICONWARNING);
}

}  // namespace

void StartGprsSession()
{
    LinkState& l = Link();
    if (l.GprsSessionStarted.load())
        return;
    GprsState& g = Gprs();
    const LinkTiming timing = CurrentLinkTiming();
    const bool tcp = l.TcpMode.load();
    g.ResetSession();
    // What the panel sent before this session is of no use to it.
    ClearGprsFrames();
    QElapsedTimer started;
    started.start();
    QByteArray lastSent;
    QElapsedTimer sentAt;

    while (started.elapsed() < timing.GprsSessionLimitMs && NotifyNotCancelled()) {
        if (!g.BlockListRefusal.isEmpty()) {
            refuseBlockList(g.BlockListRefusal);
            break;
        }
        bool listAsked = false;
        const QByteArray batch = missingRequests(tcp, &listAsked);
        if (listAsked)
            SetNotifyText(transfer::Message(82));
        if (batch.isEmpty()) {
            g.ReplyTimeoutMs = tcp ? timing.GprsReplyTimeoutTcpMs : timing.GprsReplyTimeoutMs;
            l.GprsSessionStarted.store(readPanelBytes());
            break;
        }
        // The same request goes again only when the panel has been silent for long on the
        // serial link; over TCP every pass asks for all that is still missing.
        if (tcp || batch != lastSent || !sentAt.isValid() || sentAt.elapsed() >= timing.GprsSerialResendMs) {
            SendGprsBatch(batch);
            lastSent = batch;
            sentAt.start();
        }
        const bool digestsAsked = quint8(batch[3]) == gprs::cmdDigests;
        const int left = int(timing.GprsSessionLimitMs - started.elapsed());
        const int passMs = tcp ? timing.GprsTcpBatchWaitMs : int(timing.GprsSerialResendMs - sentAt.elapsed());
        WaitLinkCondition(
            [&] {
                PollGprsFrames();
                if (!g.BlockListRefusal.isEmpty())
                    return true;
                if (tcp)
                    return digestsAsked ? !digestBlank(g) : gathered();
                return missingRequests(tcp, &listAsked) != batch;
            },
            std::max(std::min(left, passMs), 1), true);
    }
    l.PendingCommand.Clear();
}

void NoteSpecialBlocks()
{
    GprsState& g = Gprs();
    const auto addressOf = [](const char* name) {
        for (const char* map : {"ParamWLeGPRS.", "ParamWLe10."}) {
            if (const auto* p = gprs::Component<TParameter>((QByteArray(map) + name).constData()))
                return p->Address();
        }
        return -1;
    };
    g.FaClrLogBlock = FindBlockOfAddress(addressOf("FaClrLog"));
    g.RegDTypeBlock = FindBlockOfAddress(addressOf("RegDType"));
}

}  // namespace pravel
