#include "link/Transfer.h"

#include "app/CommLog.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/TransferSupport.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/Clock.h"

#include <QElapsedTimer>

#include <climits>
#include <memory>

namespace pravel {

using namespace transfer;

namespace {

const char* const kSerialOnly =
    "The cellular link of this panel runs on a serial line only; it cannot be used over TCP/IP.";

template <typename T>
T* component(const char* reference)
{
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

// The user pressed Cancel of the progress window since the transfer began.
class CancelWatch {
public:
    CancelWatch() : start_(DelayCancelCount()) {}
    bool Cancelled() const { return DelayCancelCount() != start_; }

private:
    quint64 start_;
};

// Owns the link for the reading or writing itself; the link tick stays out meanwhile.
class TransferClaim {
public:
    TransferClaim() { Link().TransferActive.store(true); }
    ~TransferClaim()
    {
        if (!kept_)
            Release();
    }
    void Release()
    {
        if (held_)
            Link().TransferActive.store(false);
        held_ = false;
    }
    // The caller goes on owning the link and releases it itself.
    void Keep() { kept_ = true; }

private:
    bool held_ = true;
    bool kept_ = false;
};

bool linkUp()
{
    const LinkState& l = Link();
    return l.LinkConnected.load() && l.PanelIdentified.load();
}

bool connectInProgress()
{
    const LinkDataServices* data = LinkDataService();
    return data && data->ConnectInProgress();
}

// After a lost link: waits while the progress window stays up or reconnections remain, until
// the panel is connected and identified again. True when the transfer may go on.
bool waitForReconnection(const CancelWatch& cancel)
{
    LinkState& l = Link();
    l.ReconnectWait.store(true);
    WaitLinkCondition(
        [&] {
            if (linkUp() && !connectInProgress())
                return true;
            return !(NotifyNotCancelled() || l.ReconnectsLeft.load() > 0);
        },
        INT_MAX, false);
    if (cancel.Cancelled() || !linkUp())
        return false;
    DelayMs(CurrentLinkTiming().ReconnectPauseMs);
    return !cancel.Cancelled();
}

void refuseOverTcp()
{
    const QString text = QString::fromLatin1(kSerialOnly);
    CommLog("%s\n", qUtf8Printable(text));
    MsgBox(text, Caption(), MB_ICONINFORMATION);
}

// Records of the event log of the connected panel; 0 for a panel whose log cannot be read.
// circular: the log of newer type 8 and 9 firmware, read as 3-byte entries.
int logRecords(bool& circular)
{
    const LinkState& l = Link();
    circular = false;
    switch (l.LinkPanelType.load()) {
    case 2: case 3: case 5: case 12: return 101;
    case 8:
    case 9:
        if (l.PanelVersionLevel.load() >= 202) {
            circular = true;
            return 60;
        }
        return 0;
    case 10:
    case 15: return l.LinkVariant.load() == 5 ? l.GprsLogRecords.load() + 1 : 257;
    case 6: case 11: case 14: return 257;
    default: return 0;
    }
}

// Reads the device signatures of a wireless panel before its image or log; false when they
// could not be read (message 79 has been shown).
bool readSignatures(TDataInfo& block)
{
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    if (!(type == 10 || type == 11 || type == 15) || !(Named(block, "Log") || Named(block, "ParData")))
        return true;
    TDataInfo* signatures = component<TDataInfo>(type == 11 ? "ParamWLess.HWVerInfo" : "ParamWLe10.HWVerInfo");
    if (signatures && signatures->Modified())
        return true;
    const LinkExtensions ext = LinkExtension();
    bool ok = false;
    if (l.LinkVariant.load() == 5) {
        // The session start runs while the progress window is up, and ends when it goes.
        if (!NotifyNotCancelled())
            ShowNotify(Caption(), Message(77), true);
        if (ext.StartGprsSession)
            ext.StartGprsSession();
        ok = l.GprsSessionStarted.load();
    } else if (signatures && ext.ReadDeviceSignatures) {
        ok = ext.ReadDeviceSignatures(*signatures);
        if (ok && type != 11 && Named(block, "ParData"))
            ok = ext.ReadPanelDescriptors && ext.ReadPanelDescriptors(*signatures);
    }
    if (!ok) {
        CloseNotify();
        MsgBox(Message(79), Caption(), MB_ICONINFORMATION);
        return false;
    }
    if (signatures)
        signatures->SetModified(true);
    return true;
}

// A copy of a map block's placement with another length, for a read that must not disturb the
// block itself.
std::unique_ptr<TDataInfo> readCopy(const TDataInfo& source, int length)
{
    auto copy = std::make_unique<TDataInfo>();
    copy->setObjectName(source.objectName());
    copy->SetAddress(source.Address());
    copy->SetRecordLength(source.RecordLength());
    copy->SetRecord(source.Record());
    copy->SetLength(length);
    return copy;
}

// Reads a status record of the older wireless map's block into bytes (record size recordSize).
bool readStatusRecord(const char* reference, int length, int recordSize, int message, QByteArray& record)
{
    const TDataInfo* source = component<TDataInfo>(reference);
    if (!source)
        return false;
    const auto copy = readCopy(*source, length);
    record = QByteArray(std::max(recordSize, length), '\0');
    TransferState state;
    UploadDataInfoBlocks(*copy, record, state, message, {});
    return state.complete;
}

void readerVariant1(TDataInfo& block, QByteArray& buffer, TransferState& state, int message)
{
    if (Link().LinkPanelType.load() == 3 && !Named(block, "Log"))
        UploadDataInfoHaMap(block, buffer, state);
    else
        UploadDataInfoHa(block, buffer, state, message);
}

// The firmware number that the log's marker record carries, for panels outside the wireless
// families.
int markerVersionNumber(const QString& version)
{
    QString digits;
    if ((version.indexOf(QLatin1Char('S')) == 0 && version.size() == 4) || version.indexOf(QLatin1Char('S')) == 4)
        digits = version.mid(version.indexOf(QLatin1Char('S')) + 1, 3);
    else if (version.contains(QLatin1Char('S')) || version.size() == 8)
        digits = version.mid(2, 3);
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    return ok ? value : 0;
}

}  // namespace

bool UploadDataInfo(TDataInfo& block, bool cancelable, int message, const TransferOptions& options)
{
    LinkState& l = Link();
    const LinkTiming timing = CurrentLinkTiming();
    const CancelWatch cancel;
    if (options.gaveUp)
        *options.gaveUp = false;
    if (l.LinkVariant.load() == 1 && l.TcpMode.load()) {
        refuseOverTcp();
        return false;
    }
    const bool log = Named(block, "Log") && block.Record();
    bool circular = false;
    int length = block.Length();
    if (log) {
        length = logRecords(circular);
        if (length <= 0)
            return false;
    }
    const int recordLength = std::max(block.RecordLength(), 1);
    const qint64 size = block.Record() ? qint64(length) * recordLength : length;
    if (size <= 0 || size > (1 << 24))
        return false;
    QByteArray buffer(size, '\0');
    // The block as it stands, with the log length of this panel.
    std::unique_ptr<TDataInfo> logShape;
    TDataInfo* reading = &block;
    if (log) {
        logShape = readCopy(block, length);
        reading = logShape.get();
    }
    const AddressRanges skip = ParseRanges(options.skipRanges);
    SetProgressBar(0);

    TransferState state;
    bool ended = false;
    bool gaveUp = false;
    int circularRecords = 0;
    for (;;) {
        l.ClearErrors();
        if (!readSignatures(block)) {
            SetProgressBar(-1);
            return false;
        }
        TransferClaim claim;
        QElapsedTimer settle;
        settle.start();
        const bool blockProtocol = l.LinkVariant.load() == 5;
        WaitLinkCondition(
            [&] { return !l.TickBusy.load() && (blockProtocol || settle.elapsed() >= timing.UploadSettleMs); },
            INT_MAX, true);
        // The reader starts with no error of a link tick that ran into the claim.
        l.ClearErrors();
        // A late answer to the last request is taken in; with no request unanswered there is
        // none to wait for.
        if (!blockProtocol && l.Reply() == LinkState::kNoReply)
            WaitReply(false);
        if (!cancel.Cancelled())
            ShowNotify(Caption(), Message(message), cancelable);

        const int variant = l.LinkVariant.load();
        if (variant == 0 && log && circular) {
            auto temporary = std::make_unique<TDataInfo>();
            temporary->setObjectName(QStringLiteral("QuimboXLLog"));
            temporary->SetAddress(QStringLiteral("0x3000"));
            temporary->SetLength(3 * length + 3);
            QByteArray raw(3 * length + 3, '\0');
            TransferState rawState;
            ended = UploadDataInfoBlocks(*temporary, raw, rawState, message, {});
            if (!ended && l.LinkConnected.load() && rawState.complete) {
                QByteArray records;
                circularRecords = std::max(ConvertXlLog(raw, records), 0);
                buffer = records.leftJustified(buffer.size(), '\0', true);
                state.complete = true;
            }
        } else if (variant == 1) {
            readerVariant1(*reading, buffer, state, message);
        } else if (variant == 0 || variant == 2 || variant == 3) {
            const int type = l.LinkPanelType.load();
            if (variant == 2 && type == 10 && Named(block, "ZoExpInfo")) {
                const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
                const bool f32 = VersionFeature(version, 32, 10);
                QByteArray record;
                state.complete = readStatusRecord("ParamWLess.ZoExpInfo", f32 ? 14 : 6, 14, 109, record);
                if (state.complete && l.LinkConnected.load() && buffer.size() >= 4) {
                    quint8 out[4];
                    std::memcpy(out, buffer.constData(), 4);
                    BuildPartitionStatus(quint8(record[5]), f32 ? quint8(record[12]) : 0, out);
                    std::memcpy(buffer.data(), out, 4);
                }
            } else {
                ended = UploadDataInfoBlocks(*reading, buffer, state, message, skip);
                const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
                if (Named(block, "WDevInfo") && l.LinkConnected.load() &&
                    (type == 10 || type == 15 || (type == 6 && VersionFeature(version, 24, 6)))) {
                    if (!state.complete)
                        l.ExpectReply();
                    const bool f32 = VersionFeature(version, 32, type);
                    QByteArray record;
                    if (readStatusRecord("ParamWLess.WLDevExtraInfo", f32 ? 14 : 5, f32 ? 14 : 5, 98, record)) {
                        if (TDataInfo* extra = component<TDataInfo>("ParamWLess.WLDevExtraInfo"))
                            StoreAcLossBits(record, *extra);
                    }
                }
            }
        } else if (variant == 5) {
            const auto gprs = LinkExtension().UploadGprs;
            int position = state.position;
            state.complete = gprs && gprs(*reading, buffer, position);
            state.position = position;
            if (!state.complete && l.LinkConnected.load() && !cancel.Cancelled()) {
                l.GiveUp();
                WaitLinkCondition([&] { return !l.LinkConnected.load(); }, INT_MAX, false);
            }
        }
        claim.Release();
        // A reader that met the error limit with the link still up has given up on a panel that
        // does not answer it usefully: the read ends, and the session goes on without those
        // errors (they would end it at the supervision's next look).
        if (!ended && linkUp() && l.ErrorLimitReached()) {
            l.ClearErrors();
            gaveUp = !state.complete && !cancel.Cancelled() && NotifyNotCancelled();
        }
        if (state.complete || ended || cancel.Cancelled() || !NotifyNotCancelled() || linkUp())
            break;
        if (!waitForReconnection(cancel))
            break;
    }
    l.ReconnectWait.store(false);
    if (!state.complete)
        l.ExpectReply();
    SetProgressBar(-1);
    if (options.gaveUp)
        *options.gaveUp = gaveUp;

    if (!state.complete || ended || cancel.Cancelled() || !NotifyNotCancelled() || !l.LinkConnected.load())
        return false;

    if (message == 28 || message == 123) {
        SetFinalText(FillMsg(Message(36), 100));
        DelayMs(timing.CompleteShowMs);
    }
    int finalLength = length;
    if (log) {
        const int n = circular ? circularRecords : state.position;
        if (!circular && n < length - 1)
            finalLength = n == 0 ? 0 : n + 1;
        if (circular)
            finalLength = n;
        if (!circular && n > 0 && qint64(n + 1) * recordLength <= buffer.size()) {
            char* marker = buffer.data() + qint64(n) * recordLength;
            const int type = l.LinkPanelType.load();
            if (type == 6 || type == 10 || type == 11 || type == 15) {
                const QByteArray info = ConnectedPanelInfo();
                for (int i = 0; i < std::min(7, recordLength); ++i)
                    marker[i] = info[i];
                if (recordLength > 7)
                    marker[7] = char(255);
            } else if (recordLength >= 3) {
                const int number = markerVersionNumber(QString::fromLatin1(l.FirmwareVersionText.Get()));
                marker[1] = char(number & 0xFF);
                marker[2] = char((number >> 8) & 0xFF);
            }
        }
        buffer.truncate(qint64(finalLength) * recordLength);
    }
    if (Named(block, "ParData")) {
        const int type = l.LinkPanelType.load();
        if (type == 6 || type == 10 || type == 11 || type == 15) {
            if (TDataInfo* names = component<TDataInfo>("Data1.Names"); names && names->ByteCount() > 10) {
                const QByteArray info = ConnectedPanelInfo().mid(cpi::InfoBytes, 10);
                uchar* bytes = names->Bytes();
                for (int i = 0; i < 10; ++i) {
                    const auto b = quint8(info[i]);
                    if (b != 0) {
                        bytes[1 + i] = b;
                        names->SetModified(true);
                    } else if (i >= 4 && i <= 7) {
                        bytes[1 + i] = 254;
                    } else if ((type == 10 || type == 15) && i >= 8) {
                        bytes[1 + i] = 0;
                    }
                }
            }
            WithLinkWindow([](LinkWindowServices& w) { w.RefreshWirelessDeviceNames(); });
        }
    }
    if (!block.SetBuffer(buffer))
        return false;
    block.SetModified(true);
    return true;
}

bool DownloadDataInfo(TDataInfo& block, bool cancelable, int message, const TransferOptions& options)
{
    LinkState& l = Link();
    const LinkTiming timing = CurrentLinkTiming();
    const CancelWatch cancel;
    if (l.LinkVariant.load() == 1 && l.TcpMode.load()) {
        refuseOverTcp();
        return false;
    }
    const bool savedForce = l.ForceWrite.exchange(options.forceWrite);
    l.OnlyChanges.store(options.onlyChanges);
    const AddressRanges skip = ParseRanges(options.skipRanges);
    SetProgressBar(0);

    TransferState state;
    bool ended = false;
    for (;;) {
        TransferClaim claim;
        // A link tick that began before the claim finishes first: its request must not take
        // the answer of the first write, and an error it counts must not make the changes-only
        // writer send chunks that did not change.
        WaitLinkCondition([&] { return !l.TickBusy.load(); }, INT_MAX, true);
        l.ClearErrors();
        const int variant = l.LinkVariant.load();
        if (variant != 2 && !cancel.Cancelled())
            ShowNotify(Caption(), Message(message), cancelable);
        if (variant != 5 && l.Reply() == LinkState::kNoReply)
            WaitReply(false);
        l.BlockProtocolType10.store(false);
        switch (variant) {
        case 0: {
            int chunk = 4;
            const int type = l.LinkPanelType.load();
            if ((type == 8 || type == 9) && l.PanelVersionLevel.load() > 201) {
                if (Named(block, "ParData"))
                    chunk = 8;
                else if (Named(block, "QuimboDownloadClock"))
                    chunk = 5;
                else if (Named(block, "QuimboClearLog"))
                    chunk = 1;
            }
            l.DaChunk.store(chunk);
            ended = DownloadDataInfoDA(block, state, message, options);
            l.DaChunk.store(4);
            break;
        }
        case 1: DownloadDataInfoHa(block, state, message, options); break;
        case 2:
        case 3: DownloadDataInfoDC(block, state, cancelable, message, options, skip); break;
        case 5: {
            const auto gprs = LinkExtension().DownloadGprs;
            int position = state.position;
            state.complete = gprs && gprs(block, position, options.skipRanges);
            state.position = position;
            if (!state.complete && NotifyNotCancelled() && l.LinkConnected.load()) {
                l.GiveUp();
                WaitLinkCondition([&] { return !l.LinkConnected.load(); }, INT_MAX, false);
            }
            break;
        }
        default: break;
        }
        // A caller that cannot be cancelled (a monitor command) owns the link across its steps
        // and releases it itself.
        if (cancelable)
            claim.Release();
        else
            claim.Keep();

        // The panel takes the new access code once it is written: the next connection presents it.
        if (Named(block, "ParData")) {
            if (const auto* code = component<TParameter>("Data1.Pravel_PCode")) {
                const int length = code->CharLength() == cl4Bits ? code->MaxLength() / 2 : code->MaxLength();
                const int end = code->Address() + length;
                const int family = l.PollFamily.load();
                if (length > 0 && ((family == 2 && state.position >= end) || (family == 1 && state.complete)) &&
                    end <= block.ByteCount())
                    l.SetPanelAccessCode(block.Buffer().mid(code->Address(), length));
            }
        }
        if (state.complete || ended || cancel.Cancelled() || !NotifyNotCancelled() || linkUp())
            break;
        if (!waitForReconnection(cancel))
            break;
        const int type = l.LinkPanelType.load();
        const bool wirelessOverTcp = l.TcpMode.load() && (type == 6 || type == 10 || type == 11 || type == 15);
        if (type == 1 || type == 4 || type == 8 || type == 9 || wirelessOverTcp) {
            state = TransferState();
            SetProgressBar(0);
        }
    }
    l.ReconnectWait.store(false);
    l.OnlyChanges.store(false);
    l.ForceWrite.store(savedForce);
    l.CommandBlockWrite.store(false);
    // What the panel knew of its settings before may have changed with this write.
    l.DownloadRuns.fetch_add(1);
    if (!state.complete)
        l.ExpectReply();
    SetProgressBar(-1);
    if (!state.complete || ended || cancel.Cancelled() || !NotifyNotCancelled() || !l.LinkConnected.load())
        return false;
    if (l.LinkVariant.load() == 2 || message == 29) {
        SetFinalText(Message(message) + QLatin1Char('\r') + FillMsg(Message(36), 100));
        DelayMs(timing.CompleteShowMs);
    }
    return true;
}

}  // namespace pravel
