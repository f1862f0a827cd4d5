#include "link/WirelessSignatures.h"

#include "app/CommLog.h"
#include "foundation/Notify.h"
#include "link/Identify.h"
#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/MonitorHooks.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/TransferSupport.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <optional>

namespace pravel {

using namespace transfer;

namespace {

constexpr int kSignatureMessage = 77;   // "Retrieving devices signatures..."
constexpr int kDescriptorMessage = 82;  // "Uploading Language and Defaults descriptors..."

std::array<DeviceSignatureGroup, kSignatureGroups + 1> g_groups = {{
    {10, 0x01, true},  {11, 0xEF, false}, {13, 0xF3, true},  {12, 0xF4, false}, {14, 0x41, false},
    {15, 0x11, false}, {16, 0x12, false}, {17, 0x13, false}, {18, 0x14, false}, {19, 0x15, false},
    {20, 0x16, false}, {21, 0x17, false}, {22, 0x18, false}, {23, 0xF5, false}, {24, 0x21, false},
    {25, 0x22, false}, {26, 0x23, false}, {27, 0x24, false}, {28, 0xE1, false}, {29, 0xE2, false},
    {30, 0xF7, false}, {33, 0xF2, false}, {37, 0xEE, false}, {38, 0xED, false}, {0, 0x00, false},
}};

std::atomic<bool> g_cpTypeHighBitClear{false};

bool clear(quint8 byte, int bit)
{
    return (byte & (1u << bit)) == 0;
}

quint8 at(const QByteArray& bytes, int i)
{
    return i >= 0 && i < bytes.size() ? quint8(bytes[i]) : quint8(0);
}

bool linkUp()
{
    const LinkState& l = Link();
    return l.LinkConnected.load() && l.PanelIdentified.load();
}

// The operation's text in the progress window, which is opened when it is not up.
void showOperation(int message)
{
    const QString text = Message(message);
    if (NotifyNotCancelled())
        SetNotifyText(text);
    else
        ShowNotify(Caption(), text, true);
}

// Takes the link for a read: the tick that may still run finishes first, and a reply that
// comes late is taken out of the way.
void beginRead()
{
    LinkState& l = Link();
    l.TransferActive.store(true);
    WaitLinkCondition([&l] { return !l.TickBusy.load() || !NotifyNotCancelled(); }, INT_MAX, false);
    if (l.Reply() == LinkState::kNoReply)
        WaitReply(false);
}

void endRead(bool completed, bool closeAtEnd, bool transferActiveAtEnd)
{
    LinkState& l = Link();
    l.ExpectReply();
    if (completed && closeAtEnd && NotifyNotCancelled()) {
        DelayMs(CurrentLinkTiming().CompleteShowMs);
        CloseNotify();
    }
    l.TransferActive.store(transferActiveAtEnd);
}

// Before each try: the error count on the status bar.
void showErrorCount()
{
    const int errors = Link().ErrorCount.load();
    const LinkWindowServices* w = LinkWindowService();
    if (errors <= 0 || !w || !w->ViewErrorCountChecked())
        return;
    WithLinkWindow([errors](LinkWindowServices& win) { win.SetStatusPanel(4, QStringLiteral("Errors: %1").arg(errors)); });
}

// Why the retries of an exchange stopped.
enum class Stop { Good, WindowGone, LinkLost, Ended };

// Repeats an exchange until it brings a good answer. exchange() makes one try: it returns
// whether the answer was good, and sets ended when the panel ended the session. The supervision
// of the main window ends a session whose error count passes the limit; a read that sees the
// limit passed does not wait for it and ends as the panel had ended it.
template <typename Exchange>
Stop retry(Exchange exchange)
{
    LinkState& l = Link();
    for (;;) {
        if (!NotifyNotCancelled())
            return Stop::WindowGone;
        if (!linkUp())
            return Stop::LinkLost;
        if (l.ErrorLimitPassed())
            return Stop::Ended;
        showErrorCount();
        bool ended = false;
        bool wrong = false;
        if (exchange(ended, wrong))
            return Stop::Good;
        if (ended)
            return Stop::Ended;
        l.ExpectReply();
        CountFailure(wrong);
    }
}

// One "CPE" try for a group; the record goes to record on a good answer.
bool groupRecord(quint8 address, QByteArray& record, bool& ended, bool& wrong)
{
    int kind = rkParamExtension;
    QByteArray r;
    if (!ExchangeBlockRequest(address, ended, wrong, kind, &r))
        return false;
    // Header, 'X', "CPE", the address, the 15 bytes, the check.
    if (r.mid(1, 4) != "XCPE" || at(r, 5) != address) {
        wrong = true;
        return false;
    }
    if (r.size() < 6 + 15 + 1)
        return false;
    record = r.mid(6, 15);
    Link().ExpectReply();
    return true;
}

// One "UD" try of count bytes at a memory address; the bytes go to bytes on a good answer.
bool memoryBytes(int address, int count, QByteArray& bytes, bool& ended, bool& wrong)
{
    int kind = rkMemory;
    QByteArray r;
    if (!ExchangeBlockRequest(address, ended, wrong, kind, &r))
        return false;
    if (r.mid(1, 3) != "XUD" || (at(r, 4) | (at(r, 5) << 8)) != address) {
        wrong = true;
        return false;
    }
    if (r.size() < 6 + count + 1)
        return false;
    bytes = r.mid(6, count);
    Link().ExpectReply();
    return true;
}

// The address of a parameter of the newest wireless map; -1 without the map.
int newestMapAddress(const char* name)
{
    const auto* p = qobject_cast<TParameter*>(ResolveParamReference(QStringLiteral("ParamWLe10.") + QLatin1String(name), nullptr));
    return p ? p->Address() : -1;
}

// Sends a descriptor request and waits for its reply; false without a reply, or when the panel
// ended the session ("HO", ended set).
bool askDescriptor(const QByteArray& command, const QByteArray& data, QByteArray& reply, bool& ended)
{
    LinkState& l = Link();
    SendRequest(command, data);
    if (!l.LinkConnected.load() || !WaitRequestReply())
        return false;
    reply = l.UnitBytes(l.Reply());
    if (reply.mid(2, 2) == "HO") {
        ended = true;
        CloseNotify();
        return false;
    }
    return true;
}

// One "GL" or "GD" try for an index; the name goes to name on a good answer.
bool descriptorName(const QByteArray& command, int index, QByteArray& name, bool& ended, bool& wrong)
{
    LinkState& l = Link();
    QByteArray r;
    if (!askDescriptor(command, QByteArray(1, char(index)), r, ended))
        return false;
    if (r.mid(1, 3) != "X" + command || at(r, 4) != index) {
        wrong = true;
        l.LastLinkError.store(LinkErrWrongAnswer);
        return false;
    }
    name = QByteArray(kDescriptorNameBytes, ' ');
    // The name runs up to a zero byte, 16 characters or the check byte.
    for (int i = 0; i < kDescriptorNameBytes && 5 + i < r.size() - 1 && r[5 + i] != '\0'; ++i)
        name[i] = r[5 + i];
    l.ExpectReply();
    return true;
}

// The "CPG" try: the status answer, which the wireless monitor takes when it exists.
bool statusAnswer(bool& ended, bool& wrong)
{
    LinkState& l = Link();
    QByteArray r;
    if (!askDescriptor("CPG", QByteArray(), r, ended))
        return false;
    if (r.mid(1, 4) != "XCPG") {
        wrong = true;
        l.LastLinkError.store(LinkErrWrongAnswer);
        return false;
    }
    return true;
}

}  // namespace

const std::array<DeviceSignatureGroup, kSignatureGroups + 1>& DeviceSignatureTable()
{
    return g_groups;
}

bool CpTypeHighBitClear()
{
    return g_cpTypeHighBitClear.load();
}

void EnableSignatureGroups(int panelType, const QByteArray& version, const QByteArray& panelInfo)
{
    const QString text = QString::fromLatin1(version);
    const bool newest = panelType == 10 || panelType == 15;
    const quint8 mask = newest ? at(panelInfo, cpi::FeatureBytes) : 0x00;
    const quint8 flags = newest ? at(panelInfo, cpi::FeatureBytes + 1) : 0x0F;
    const quint8 groupFlags = at(panelInfo, cpi::GroupFlags);
    const bool wideZone = panelType == 10 && VersionFeature(text, 29, 10);
    auto& g = g_groups;
    g[0].enabled = true;
    g[1].enabled = clear(flags, 4);
    g[2].enabled = clear(flags, 6);
    g[3].enabled = clear(flags, 5);
    g[4].enabled = clear(flags, 7);
    for (int p = 5; p <= 12; ++p)
        g[size_t(p)].enabled = clear(mask, p - 5);
    g[13].enabled = panelType == 11;
    for (int p = 14; p <= 17; ++p)
        g[size_t(p)].enabled = wideZone && clear(flags, p - 14);
    if (panelType == 10 && VersionFeature(text, 31, 10)) {
        if (wideZone && VersionFeature(text, 37, 10)) {
            g[20].enabled = clear(groupFlags, 5);
            g[18].enabled = clear(groupFlags, 6);
            g[19].enabled = clear(groupFlags, 7);
        } else if (wideZone) {
            g[18].enabled = g[19].enabled = g[20].enabled = true;
        } else {
            g[20].enabled = clear(flags, 3);
            g[18].enabled = g[19].enabled = false;
        }
    } else {
        g[20].enabled = false;
        g[18].enabled = g[19].enabled = wideZone;
    }
    for (int p = 21; p < kSignatureGroups; ++p)
        g[size_t(p)].enabled = false;
}

bool ReadDeviceSignatures(QByteArray& signatures, bool closeAtEnd, QByteArray* serialNumber, bool transferActiveAtEnd)
{
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    if (!(type == 10 || type == 11 || type == 15) || !l.LinkConnected.load())
        return false;
    signatures = signatures.leftJustified(kSignatureAreaBytes, char(0xFF), true);
    showOperation(kSignatureMessage);
    beginRead();

    EnableSignatureGroups(type, l.FirmwareVersionText.Get(), ConnectedPanelInfo());
    int total = 1;
    for (int p = 0; g_groups[size_t(p)].key >= 1; ++p)
        total += g_groups[size_t(p)].enabled ? 1 : 0;
    int done = 0;
    const auto progress = [&] { ShowProgress(kSignatureMessage, Percent(done, total)); };
    // Outcome of a read cut short, by the way it ended.
    bool lastRead = false;
    const auto stopped = [&](Stop why) {
        const bool result = why == Stop::LinkLost && lastRead;
        endRead(false, closeAtEnd, transferActiveAtEnd);
        return result;
    };

    for (int p = 0; g_groups[size_t(p)].key >= 1; ++p) {
        const DeviceSignatureGroup group = g_groups[size_t(p)];
        l.ClearErrors();
        QByteArray record(15, char(0xFF));
        if (group.enabled) {
            const Stop why = retry([&](bool& ended, bool& wrong) { return groupRecord(group.address, record, ended, wrong); });
            if (why != Stop::Good)
                return stopped(why);
            ++done;
            progress();
            lastRead = true;
        }
        std::memcpy(signatures.data() + p * 15, record.constData(), 15);
    }

    if (serialNumber && type == 10) {
        g_cpTypeHighBitClear.store(false);
        const int typeAddress = newestMapAddress("FaCPType");
        const int serialAddress = newestMapAddress("FaProdSN");
        if (typeAddress >= 0 && serialAddress >= 0) {
            l.ClearErrors();
            QByteArray typeByte;
            Stop why = retry([&](bool& ended, bool& wrong) { return memoryBytes(typeAddress, 1, typeByte, ended, wrong); });
            if (why != Stop::Good)
                return stopped(why);
            g_cpTypeHighBitClear.store(clear(at(typeByte, 0), 7));
            l.ClearErrors();
            QByteArray serial;
            why = retry([&](bool& ended, bool& wrong) { return memoryBytes(serialAddress, kSerialNumberBytes, serial, ended, wrong); });
            if (why != Stop::Good)
                return stopped(why);
            *serialNumber = serial;
        } else {
            CommLog("The newest wireless map is missing: the serial number is not read.\n");
        }
    }
    ++done;
    progress();
    endRead(true, closeAtEnd, transferActiveAtEnd);
    return true;
}

bool ReadPanelDescriptors(QByteArray& descriptors, bool closeAtEnd, bool transferActiveAtEnd)
{
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    if (!(type == 10 || type == 15) || !l.LinkConnected.load())
        return false;
    descriptors = descriptors.leftJustified(kDescriptorAreaBytes, ' ', true);
    showOperation(kDescriptorMessage);
    beginRead();

    const bool homeAutomation = VersionFeature(QString::fromLatin1(l.FirmwareVersionText.Get()), 41, 10);
    const int total = homeAutomation ? 8 : 7;
    int done = 0;
    bool lastOutcome = false;
    const auto stopped = [&](Stop why) {
        const bool result = why == Stop::LinkLost && lastOutcome;
        endRead(false, closeAtEnd, transferActiveAtEnd);
        return result;
    };

    for (int item = 0; item < kDescriptorNames; ++item) {
        const QByteArray command = item < 3 ? "GL" : "GD";
        const int index = item % 3;
        l.ClearErrors();
        QByteArray name;
        const Stop why = retry([&](bool& ended, bool& wrong) { return descriptorName(command, index, name, ended, wrong); });
        if (why != Stop::Good)
            return stopped(why);
        std::memcpy(descriptors.data() + item * kDescriptorNameBytes, name.constData(), kDescriptorNameBytes);
        lastOutcome = true;
        ShowProgress(kDescriptorMessage, Percent(++done, total));
    }

    l.ClearErrors();
    Stop why = retry([](bool& ended, bool& wrong) { return statusAnswer(ended, wrong); });
    if (why != Stop::Good)
        return stopped(why);
    ShowProgress(kDescriptorMessage, Percent(++done, total));
    // The wireless monitor takes the answer as a status, and on firmware with home automation
    // polls the units as the last item. Without the monitor (or its poll) the read ends after
    // the status answer with its outcome; the connection's progress window still goes, as after
    // a complete read, so that the session does not keep it up.
    const auto monitor = MonitorStatusOf(QStringLiteral("monWLess_6"));
    if (monitor)
        monitor->StoreStatusFrame(0);
    if (monitor && homeAutomation) {
        l.ClearErrors();
        bool noPoll = false;
        why = retry([&](bool&, bool&) {
            const std::optional<bool> stored = monitor->PollHomeAutomation();
            noPoll = !stored.has_value();
            return stored.value_or(true);
        });
        if (why != Stop::Good)
            return stopped(why);
        if (!noPoll)
            ShowProgress(kDescriptorMessage, Percent(++done, total));
    }
    endRead(true, closeAtEnd, transferActiveAtEnd);
    return true;
}

bool ReadDeviceSignaturesInto(TDataInfo& block)
{
    if (!block.Contains(0, kDescriptorsAt))
        return false;
    QByteArray signatures = block.Buffer().left(kSignatureAreaBytes);
    QByteArray serial = block.Buffer().mid(kSerialNumberAt, kSerialNumberBytes);
    // The link tick holds the link through both reads, and the connection's progress window
    // goes after the last of them (type 11 has no descriptors to follow). The Upload engine
    // takes the link afterwards itself and goes on in the window: closing it would be its
    // Cancel. Either way the link is left as the caller had it.
    const bool transfer = Link().TransferActive.load();
    const bool last = transfer && Link().LinkPanelType.load() == 11;
    const bool ok = ReadDeviceSignatures(signatures, last, &serial, transfer);
    std::memcpy(block.Bytes(), signatures.constData(), kSignatureAreaBytes);
    std::memcpy(block.Bytes() + kSerialNumberAt, serial.leftJustified(kSerialNumberBytes, char(0xFF), true).constData(),
                kSerialNumberBytes);
    return ok;
}

bool ReadPanelDescriptorsInto(TDataInfo& block)
{
    if (!block.Contains(kDescriptorsAt, kDescriptorAreaBytes))
        return false;
    QByteArray names = block.Buffer().mid(kDescriptorsAt, kDescriptorAreaBytes);
    const bool transfer = Link().TransferActive.load();
    const bool ok = ReadPanelDescriptors(names, transfer, transfer);
    std::memcpy(block.Bytes() + kDescriptorsAt, names.constData(), kDescriptorAreaBytes);
    return ok;
}

void InstallWirelessSignatureReads()
{
    LinkExtensions ext = LinkExtension();
    ext.ReadDeviceSignatures = ReadDeviceSignaturesInto;
    ext.ReadPanelDescriptors = ReadPanelDescriptorsInto;
    SetLinkExtensions(ext);
}

}  // namespace pravel
