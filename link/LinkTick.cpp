/*
 * Runs the panel session one step per call. Each tick claims the link, shows the error count,
 * judges the reply to the previous request, then queues a command and its data in the shared
 * LinkState and sends them as one frame. Identification comes first. After it the status poll
 * walks the addresses from PollBase, and an address is left behind only when its status was
 * accepted. Work on widgets and on the window is handed to the user-interface thread, and the tick
 * blocks where it needs the result. TransferActive keeps later ticks away while a long read runs
 * without the claim.
 */
#include "link/LinkTick.h"

#include "app/CommLog.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "foundation/StartupValues.h"
#include "link/CommModem.h"
#include "link/Identify.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/MonitorHooks.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/WirelessSignatures.h"
#include "params/DataInfo.h"
#include "params/HoleRanges.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/Threading.h"

#include <QPushButton>
#include <QWidget>

namespace pravel {

namespace {

QString message(int number, const char* fallback)
{
    return MessageOr(number, QString::fromLatin1(fallback));
}

// Gives null when the reference resolves to nothing or to an object of another class, so callers
// test the result.
template <typename T>
T* component(const char* reference)
{
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

LinkWindowServices* window()
{
    return LinkWindowService();
}

bool connectInProgress()
{
    const LinkDataServices* data = LinkDataService();
    return data && data->ConnectInProgress();
}

void setConnectInProgress(bool on)
{
    if (LinkDataServices* data = LinkDataService())
        data->SetConnectInProgress(on);
}

int customerPanelType()
{
    const LinkDataServices* data = LinkDataService();
    return data ? data->CustomerPanelType() : 0;
}

// False also when there is no notify window. A true result therefore proves that speNotify() was
// not null, which notConnected relies on when it shows the button.
bool cancelButtonHidden()
{
    const TspeNotify* notify = speNotify();
    return notify && notify->stdCancelBtn->isHidden();
}

void postToWindow(int code)
{
    if (LinkWindowServices* w = window())
        w->PostToWindow(code);
}

// The tick's claim of the link-tick step: one test-and-set, released on every way out (or
// earlier, by a signature read that waits for it).
class TickClaim {
public:
    TickClaim() : held_(Link().TryClaimTick()) {}
    ~TickClaim() { Release(); }
    bool Held() const { return held_; }
    // May be called early and again by the destructor: held_ makes the second call do nothing, so
    // a claim that another tick has taken meanwhile is not released by this one.
    void Release()
    {
        if (held_)
            Link().ReleaseTick();
        held_ = false;
    }

private:
    bool held_;
};

// Ends the session: the disconnect runs on the user-interface thread, and the tick waits for it.
void endSession(LinkState& l)
{
    l.PanelIdentified.store(false);
    l.ClearErrors();
    CallSynchronized([] {
        if (LinkWindowServices* w = window())
            w->AutoDisconnect();
    });
}

// Step 2: the error count on the status bar. True when the tick ends here.
bool showErrors(LinkState& l)
{
    // Only counts from 1 to MaxSubSeqErrs are shown; beyond the limit the status bar is left alone
    // and the tick goes on.
    const int errors = l.ErrorCount.load();
    if (errors <= 0 || errors > l.MaxSubSeqErrs.load())
        return false;
    if (!l.PanelIdentified.load() && !NotifyNotCancelled())
        return false;
    const bool connected = l.LinkConnected.load();
    const int code = l.LastLinkError.load();
    const QString text = QString::number(errors) + QLatin1String(TickErrorSuffix(code, connected));
    if (code == LinkErrAccountMissing)
        postToWindow(4);
    // The specific error is shown once. The suffix is already in the text, so the stored code can
    // go back to a neutral one, while the local copy still decides the return value below.
    if (code >= LinkErrCheckSum && code <= LinkErrAccountBusy)
        l.LastLinkError.store(LinkErrTcpConnected);
    const LinkWindowServices* w = window();
    if (w && w->ViewErrorCountChecked()) {
        WithLinkWindow([text](LinkWindowServices& win) { win.SetStatusPanel(4, QStringLiteral("Errors: ") + text); });
    }
    return connected && code == LinkErrAccountMissing;
}

// The "UH" of a panel that ended the session.
bool endedBySession(const QByteArray& r)
{
    // A reply shorter than four bytes yields a shorter slice and compares unequal, so it never
    // counts as a goodbye.
    return r.mid(2, 2) == "UH";
}

// Step 5.2 with an identified panel: evaluates the status answer in the reply slot. Returns
// false when the tick goes on to the next request, true when it ends without one.
bool evaluateStatus(LinkState& l)
{
    const int slot = l.Reply();
    const QByteArray r = l.UnitBytes(slot);
    // Reading past the end gives 0, so a short reply fails the checks below instead of
    // overrunning. The unsigned type keeps bytes from 0x80 up from turning negative in the shifts
    // and masks.
    const auto at = [&r](int i) { return i < r.size() ? quint8(r[i]) : quint8(0); };
    const int variant = l.LinkVariant.load();
    bool refused = false;
    bool ended = false;
    switch (variant) {
    case 0:
    case 3:
        refused = r.mid(2, 2) != "UD";
        break;
    case 1:
        // Two kinds of block are accepted: a first byte from 0x30 to 0x3F (0x34 >> 4 is 3), or the
        // letter 'W'. An empty reply reads as 0 and is refused.
        refused = (at(0) >> 4) != 3 && at(0) != 'W';
        break;
    case 2:
        refused = r.mid(2, 2) != "RV" && r.mid(2, 2) != "CP";
        break;
    case 5: {
        // The panel's frames are handled where they are shown.
        int last = 0;
        if (const auto poll = LinkExtension().PollGprsFrames)
            CallSynchronized([&] { last = poll(); });
        if (last == 7) {
            l.PanelIdentified.store(false);
            refused = true;
            ended = true;
        }
        break;
    }
    default:
        break;
    }
    if (refused) {
        // A session that ended gets no further request in this tick. Any other refusal counts an
        // error and returns false, so the caller asks again at once for the unchanged PollAddress.
        if (ended || endedBySession(r)) {
            l.GiveUp();
            return true;
        }
        l.ExpectReply();
        l.CountError();
        return false;
    }

    l.ClearErrors();
    const int base = l.PollBase.load();
    const int count = l.PollCount.load();
    const int address = l.PollAddress.load();
    // An address outside the polled range is neither shown nor stored, and PollAddress stays as it
    // is.
    if (address < base || address >= base + count)
        return false;
    const auto hex = [&r](int first, int from, int bytes) {
        // The lengths below are computed from reply bytes and can go negative. QByteArray::mid
        // takes -1 as "up to the end", so a negative length is raised to 0.
        const QByteArray data = r.mid(from, std::max(bytes, 0));
        ShowBlockHex(first, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    };
    // The monitor's data half takes the status here, on the tick's thread; a monitor that does
    // not exist stores nothing. A status it refuses is a link error, and the same block is asked
    // for again.
    bool stored = true;
    const auto store = [&stored](const char* monitor, int index) {
        if (const auto status = MonitorStatusOf(QLatin1String(monitor)))
            stored = status->StoreStatusFrame(index);
    };
    const auto refusedByMonitor = [&l, &stored] {
        if (stored)
            return false;
        l.ExpectReply();
        l.CountError();
        return true;
    };
    switch (variant) {
    case 0:
        hex(address, 4, 4);
        if (l.PollFamily.load() == 1)
            store("monQuimbo", 0);
        else if (l.PollFamily.load() == 2)
            store("monTarsel_2", address);
        break;
    case 1: {
        // The low half of the first byte is the data length: 0x34 shows 4 bytes, starting at
        // offset 1 of the reply, under index 0x34.
        hex(at(0), 1, at(0) & 0x0F);
        store("monTarsel_2", 0);
        // Checked here as well as after the switch, because the branch for a block other than 'W'
        // returns before the common check.
        if (refusedByMonitor())
            return false;
        // A 0x3n block is followed by another one: the tick ends without a request and leaves the
        // slot expecting it. Only 'W' completes the status and lets the poll move on.
        if (at(0) != 'W') {
            l.ExpectReply();
            return true;
        }
        // The slots form a ring. Adding kSlots - 1 before the modulo steps back by one without
        // going negative, so slot 0 leads to the last slot. A 'W' counts only when the slot before
        // it holds a 0x3n block.
        const int previous = (slot + LinkState::kSlots - 1) % LinkState::kSlots;
        const QByteArray before = l.UnitBytes(previous);
        if (before.isEmpty() || (quint8(before[0]) >> 4) != 3) {
            l.ExpectReply();
            l.CountError();
            return false;
        }
        break;
    }
    case 2: {
        // The low six bits of byte 0 give a length that includes three bytes before the data: 0x8B
        // & 0x3F is 11, so 8 bytes are shown from offset 5, under the index in byte 4.
        hex(at(4), 5, (at(0) & 0x3F) - 3);
        store("monWLess_6", 0);
        // The newest panels with home automation report their units only to "HS": the status
        // poll asks for them after each status answer and moves on once they are stored.
        const int type = l.LinkPanelType.load();
        // Asked only after the status itself was stored; otherwise a good unit report would
        // overwrite the refusal in stored.
        if (stored && (type == 10 || type == 15)
            && VersionFeature(QString::fromLatin1(l.FirmwareVersionText.Get()), 41, 10)) {
            if (const auto status = MonitorStatusOf(QStringLiteral("monWLess_6")))
                stored = status->PollHomeAutomation().value_or(true);
        }
        break;
    }
    case 5: {
        QByteArray status;
        if (const auto byte = LinkExtension().GprsStatusByte) {
            for (int i = 0; i < 16; ++i)
                status.append(char(byte(0, i)));
        }
        ShowBlockHex(10, reinterpret_cast<const unsigned char*>(status.constData()), int(status.size()));
        store("monWLess_6", 0);
        break;
    }
    case 3:
        // Byte 0 less five is the data length here: 13 gives 8 bytes from offset 7, shown under
        // the index in byte 5.
        hex(at(5), 7, at(0) - 5);
        store("monTarsel_2", 0);
        break;
    default:
        break;
    }
    if (refusedByMonitor())
        return false;
    // Wraps at the end of the range: with base 0 and count 4 the poll runs 0, 1, 2, 3 and then 0
    // again. This is reached only by an accepted status, so a refused one is repeated.
    l.PollAddress.store(address + 1 >= base + count ? base : address + 1);
    NotifyStatusArrived();
    return false;
}

TDataInfo* signatureBlock(int type)
{
    return component<TDataInfo>(type == 10 || type == 15 ? "ParamWLe10.HWVerInfo" : "ParamWLess.HWVerInfo");
}

// Bytes 2 to 4 are printed in hexadecimal: 07 01 2A gives "S7.01.2A". A missing block or one under
// five bytes gives an empty string.
QString type11Version(const TDataInfo* signatures)
{
    if (!signatures || signatures->ByteCount() < 5)
        return QString();
    const uchar* b = signatures->Bytes();
    return QString::asprintf("S%X.%02X.%02X", unsigned(b[2]), unsigned(b[3]), unsigned(b[4]));
}

void showVersionStatus(const QString& version)
{
    const QString connectText = message(33, "Connect: ? on line. Version:");
    // Keeps the text up to its first colon, so the fallback becomes "Connect: " plus the version.
    // Without a colon indexOf gives -1, left(0) is empty and only a space and the version remain.
    const QString status = connectText.left(connectText.indexOf(QLatin1Char(':')) + 1) + QLatin1Char(' ') + version;
    WithLinkWindow([status](LinkWindowServices& w) { w.SetConnectionStatus(status); });
}

void setZoneItemCounts(int count)
{
    TParameter* p = component<TParameter>("ParamWLess.StaZLCD");
    // The cap of 64 ends the walk even if the column chain runs in a circle.
    for (int guard = 0; p && guard < 64; ++guard) {
        p->SetItemCount(count);
        p = p->NextColParam();
    }
}

// The first poll of a wireless session reads the device signatures and descriptors; no request
// is sent in that tick.
void readSignatures(LinkState& l, TickClaim& claim)
{
    const int type = l.LinkPanelType.load();
    const LinkTiming timing = CurrentLinkTiming();
    DelayMs(timing.SignatureWaitMs);
    // Must be set before the claim is released. From then on other ticks can get the claim, and
    // this flag is what makes them return before they touch the replies or send. Each way out of
    // this function has to clear it again.
    l.TransferActive.store(true);
    claim.Release();
    CallSynchronized([] {
        if (NotifyNotCancelled()) {
            if (TspeNotify* notify = speNotify())
                notify->stdCancelBtn->show();
        }
    });
    TDataInfo* signatures = signatureBlock(type);
    const LinkExtensions ext = LinkExtension();
    bool ok = false;
    // A missing signature block or a missing reader counts as a failed read, not as nothing to do.
    CallSynchronized([&] { ok = signatures && ext.ReadDeviceSignatures && ext.ReadDeviceSignatures(*signatures); });

    // Returns true when the tick has to end. After a failed read the panel gets its goodbye and
    // the line is dropped; if the line is already down, both are left out.
    const auto failed = [&l](bool read) {
        if (read)
            return false;
        l.TransferActive.store(false);
        if (!l.LinkConnected.load())
            return true;
        SendRequest("HO", QByteArray());
        CallSynchronized([] {
            if (LinkWindowServices* w = window())
                w->AutoDisconnect();
        });
        return true;
    };

    CallSynchronized([&] {
        if (type == 11) {
            const QString version = type11Version(signatures);
            l.FirmwareVersionText.Set(version.toLatin1());
            l.PanelVersionLevel.store(VersionLevel11(version));
            // Emptied first, so that a list that cannot be built leaves no ranges of a previously
            // connected panel behind.
            l.SkipRanges.Set(StringList());
            if (HoleServices* holes = HoleService()) {
                const RangeList list = holes->GetHoles(version, 11, true, true, true);
                if (list.Built())
                    l.SkipRanges.Set(list.lines);
                else
                    CommLog("The holes of the connected panel could not be built: %s\n", qUtf8Printable(list.failure));
            }
            showVersionStatus(version);
        }
        const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
        // A wide-zone panel whose type byte has bit 7 clear shows one zone more.
        setZoneItemCounts(VersionFeature(version, 29, type) && !CpTypeHighBitClear() ? 32 : 33);
        SetPollParameters();
        // The modified flag doubles as the mark "signatures read": wirelessStatusRequest tests it,
        // and while it is false the next poll reads again.
        if (signatures)
            signatures->SetModified(ok);
    });
    // After each read: true when the tick ends here.
    const auto readEnds = [&] {
        // With the read failed and the line gone, the tick ends without touching the progress bar.
        // A successful read goes on even if the line has dropped since.
        if (!ok && !l.LinkConnected.load()) {
            l.TransferActive.store(false);
            return true;
        }
        // The bar goes back to rest: it shows only while a transfer moves it.
        WithLinkWindow([](LinkWindowServices& w) {
            w.SetProgressBar(-1);
            w.RepaintWindow();
        });
        return failed(ok);
    };
    if (readEnds())
        return;
    // These two types need a second read. Its result overwrites the mark set above, so a failure
    // here makes the next session start again from the signatures.
    if (type == 10 || type == 15) {
        CallSynchronized([&] {
            ok = signatures && ext.ReadPanelDescriptors && ext.ReadPanelDescriptors(*signatures);
            if (signatures)
                signatures->SetModified(ok);
        });
        if (readEnds())
            return;
    }
    CallSynchronized([] {
        QWidget* screen = DynFormInstance(QStringLiteral("panWLess_10"));
        if (!screen)
            return;
        // Bit 0 of the option byte locks both editors; an option byte of 0x03 disables them, 0x02
        // leaves them enabled.
        const bool fixed = (quint8(ConnectedPanelInfo()[cpi::OptionFlags]) & 0x01) != 0;
        for (const char* name : {"SyFaCurDef", "SyLangNew"}) {
            if (auto* editor = DynFormControl(screen, QLatin1String(name)))
                editor->setEnabled(!fixed);
        }
    });
    l.TransferActive.store(false);
}

// The status request of the wireless panels (variant 2). False when no request goes out.
bool wirelessStatusRequest(LinkState& l, TickClaim& claim)
{
    const int type = l.LinkPanelType.load();
    // The flag is looked up on the user-interface thread. A false mark starts the long read, which
    // takes over this tick, and the status request waits for a later one.
    if (l.LinkConnected.load() && (type == 10 || type == 11 || type == 15)) {
        bool read = false;
        CallSynchronized([&] {
            const TDataInfo* signatures = signatureBlock(type);
            read = signatures && signatures->Modified();
        });
        if (!read) {
            readSignatures(l, claim);
            return false;
        }
    }
    // A complete version such as "S7.01.2A" has eight characters. Anything shorter is rebuilt from
    // the signature block before the poll goes on.
    if (type == 11 && l.FirmwareVersionText.Get().size() < 8) {
        CallSynchronized([&l] {
            const QString version = type11Version(signatureBlock(11));
            l.FirmwareVersionText.Set(version.toLatin1());
            showVersionStatus(version);
        });
    }
    l.PendingCommand.Set("CPG");
    l.PendingData.Clear();
    return true;
}

// The block-protocol session of a variant-5 connection, started once.
void startBlockSession(LinkState& l)
{
    if (l.GprsSessionStarted.load())
        return;
    const LinkTiming timing = CurrentLinkTiming();
    // Unlike readSignatures, this keeps the claim throughout, so ticks that fire during the wait
    // or the session start return at once.
    DelayMs(timing.GprsSessionWaitMs);
    CallSynchronized([] {
        const QString text = message(77, "Retrieving devices signatures...");
        if (NotifyNotCancelled()) {
            SetNotifyText(text);
            if (TspeNotify* notify = speNotify())
                notify->stdCancelBtn->show();
        } else {
            const LinkWindowServices* w = window();
            ShowNotify(w ? w->Caption() : QString(), text, true);
        }
    });
    const LinkExtensions ext = LinkExtension();
    CallSynchronized([&] {
        if (ext.StartGprsSession)
            ext.StartGprsSession();
        // The mark follows the flag that the session start leaves, so a failed start also clears
        // an older mark.
        if (TDataInfo* signatures = signatureBlock(10))
            signatures->SetModified(l.GprsSessionStarted.load());
    });
    if (l.GprsSessionStarted.load()) {
        CallSynchronized([&l] {
            const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
            setZoneItemCounts(VersionFeature(version, 63, l.LinkPanelType.load()) ? 34 : 33);
            SetPollParameters();
        });
        if (!l.PcConnectMode.load() && NotifyNotCancelled()) {
            DelayMs(timing.GprsSessionShownMs);
            CallSynchronized([] { CloseNotify(); });
        }
        return;
    }
    // The panel is told that the session ends, and the line goes.
    SendHangUp();
    SendFrame();
    CallSynchronized([] {
        if (LinkWindowServices* w = window())
            w->AutoDisconnect();
    });
}

// Step 6 with an identified panel.
void nextStatusRequest(LinkState& l, TickClaim& claim)
{
    // Cleared first, because the test at the end sends whatever is queued: a case that sets no
    // command must not repeat the previous one.
    l.PendingCommand.Clear();
    l.PendingData.Clear();
    // Callback connection. The first tick with an identified panel sets both flags and sends the
    // goodbye. If the panel is still identified on a later tick, the session is ended from this
    // side, and notConnected then waits for the ring. If the progress window is gone or cancelled,
    // the callback is given up.
    if (connectInProgress()) {
        bool notifyUp = true;
        CallSynchronized([&] { notifyUp = NotifyNotCancelled(); });
        if (!notifyUp) {
            l.CallbackWait.store(false);
            l.TransferActive.store(false);
            endSession(l);
            return;
        }
        if (l.CallbackWait.load()) {
            endSession(l);
            return;
        }
        l.HangUpPending.store(true);
        l.CallbackWait.store(true);
    }
    // exchange reads and clears the flag in one step, so one request to hang up produces one
    // goodbye.
    if (l.HangUpPending.exchange(false)) {
        SendHangUp();
    } else {
        switch (l.LinkVariant.load()) {
        case 0:
        case 3: {
            const int address = l.PollAddress.load();
            QByteArray data;
            // The address goes out high byte first: 0x0120 is sent as 01 20.
            data.append(char((address >> 8) & 0xFF));
            data.append(char(address & 0xFF));
            l.PendingData.Set(data);
            l.PendingCommand.Set(l.LinkVariant.load() == 3 ? "UD" : "UA");
            break;
        }
        case 1:
            l.PendingCommand.Set("@");
            break;
        case 2:
            // False means that the signature read used this tick; by then the claim may already
            // belong to another tick, so nothing more is sent.
            if (!wirelessStatusRequest(l, claim))
                return;
            break;
        case 5:
            // Once the session is running this call returns at once and no command is queued, so
            // no status request goes out. evaluateStatus gets its data by polling the frames
            // instead.
            startBlockSession(l);
            l.ExpectReply();
            break;
        default:
            break;
        }
    }
    if (!l.PendingCommand.Get().isEmpty())
        SendFrame();
}

// Step 7: the line is not up.
void notConnected(LinkState& l)
{
    // Waiting for the panel to call back. An identified panel at this point is left over from the
    // first call, so that session is closed before a ring is looked for.
    if (connectInProgress() && l.CallbackWait.load()) {
        if (l.PanelIdentified.load()) {
            endSession(l);
            return;
        }
        CallSynchronized([] {
            if (NotifyNotCancelled() && cancelButtonHidden()) {
                speNotify()->stdCancelBtn->show();
                SetNotifyText(message(31, "Please wait for callback."));
            }
        });
        // WriteSlot is the slot to be filled next, so the newest message is one step back in the
        // ring: with WriteSlot 0 it is the last slot.
        const int last = (l.WriteSlot.load() + LinkState::kSlots - 1) % LinkState::kSlots;
        if (l.UnitBytes(last) == "RING") {
            // Both marks are dropped before the call is answered; otherwise the new connection
            // would be taken for the first call and be hung up again.
            l.CallbackWait.store(false);
            setConnectInProgress(false);
            TCommModem* comm = LinkComm();
            // In this mode the call is taken by raising the control lines. Otherwise the link
            // variant is first set from the panel type of the open file, and the modem is then
            // told to answer with "ATA".
            if (l.QZModemMode.load()) {
                if (comm) {
                    comm->SetRTSEnable(true);
                    comm->SetDTREnable(true);
                }
            } else {
                SetLinkVariant(customerPanelType());
                if (comm)
                    comm->SetOutput("ATA\r");
            }
            l.ClearErrors();
            CallSynchronized([] {
                if (NotifyNotCancelled())
                    SetNotifyText(message(27, "Attempting to connect. Please wait."));
            });
        }
    }
    // Repeated on each tick without a line until the panel is identified.
    if (l.PcConnectMode.load()) {
        l.PendingData.Clear();
        l.PendingCommand.Set("PCCONNECT\r\n");
        if (!l.PanelIdentified.load())
            SendFrame();
    }
    // A tick without a line counts as an error, also while a callback is awaited; only the early
    // return above skips it.
    l.CountError();
}

}  // namespace

const char* TickErrorSuffix(int code, bool connected)
{
    switch (code) {
    case LinkErrCheckSum:
    case LinkErrWrongAnswer:
    case LinkErrAccountMissing:
    case LinkErrAccountBusy:
        return LinkErrorSuffix(code);
    default:
        // Codes without a text of their own say "No Answer" only while the line is up; without a
        // line the bare count is shown.
        return connected ? " (No Answer)" : "";
    }
}

void SendHangUp()
{
    LinkState& l = Link();
    switch (l.LinkVariant.load()) {
    case 0: l.PendingCommand.Set("DH"); break;
    case 1: l.PendingCommand.Set(QByteArray(1, char(0xF0))); break;
    case 2:
    case 3: l.PendingCommand.Set("HO"); break;
    case 5:
        // Without a frame builder the queued command stays as it was, and only the data is
        // cleared.
        if (const auto build = LinkExtension().BuildGprsFrame)
            l.PendingCommand.Set(build(7, QByteArray(), 0));
        break;
    default: break;
    }
    l.PendingData.Clear();
}

bool LowCostPstnSelected()
{
    const LinkWindowServices* w = window();
    // The panel type falls back to 0 without a data service, so the option is then off.
    return LowCostPstnOption && customerPanelType() == 10 && w && w->LowCostBoxChecked();
}

void LinkTick()
{
    LinkState& l = Link();
    // One atomic claim: a tick of the timer and a direct call never run together.
    TickClaim claim;
    if (!claim.Held())
        return;
    // Comes before the transfer test, so errors stay visible while a transfer owns the link.
    if (showErrors(l))
        return;
    if (l.TransferActive.load())
        return;

    if (!l.LinkConnected.load()) {
        notConnected(l);
        return;
    }

    // The progress window of the connection.
    CallSynchronized([&l] {
        if (!NotifyNotCancelled())
            return;
        if (l.PanelIdentified.load()) {
            // The window is notified only when nothing is pending: no callback connection, no
            // goodbye queued, no reconnection awaited, and a notify window whose cancel button is
            // hidden.
            if (!connectInProgress() && !l.HangUpPending.load() && !l.ReconnectWait.load() && cancelButtonHidden())
                postToWindow(2);
        } else if (l.LastLinkError.load() != LinkErrAccountMissing) {
            SetNotifyText(message(30, "Checking Passcode."));
        }
    });

    // The reply to the previous request.
    if (l.Reply() == LinkState::kNoReply) {
        l.ExpectReply();
        l.CountError();
    } else if (!l.PanelIdentified.load()) {
        if (ProcessIdentReply()) {
            l.ExpectReply();
            l.CountError();
        }
    } else if (evaluateStatus(l)) {
        return;
    }

    // The next request.
    if (!l.PanelIdentified.load()) {
        // Once the limit is reached no more identification requests are sent, although the ticks
        // go on.
        if (l.ErrorCount.load() >= l.MaxSubSeqErrs.load())
            return;
        SendIdentRequest();
        return;
    }
    nextStatusRequest(l, claim);
}

}  // namespace pravel
