// The wireless monitor's pages whose contents the periodic status does not carry: the
// registered devices (the panel's registration table, the descriptors, the device states), the
// zone expanders, home automation and the Lanveto module. Each is read when the installer opens
// it or presses Refresh; a read that fails leaves the page as it was and goes back to the page
// shown before.

#include "monitor/MonWLess.h"

#include "foundation/ColGrid.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/GprsProt.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/Transfer.h"
#include "monitor/MonWLessInternal.h"
#include "params/WLessRegistration.h"
#include "params/ParamGrid.h"
#include "params/Versions.h"
#include "platform/Prompter.h"

#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <memory>

namespace pravel {

using namespace wless;

namespace {

constexpr int kUploading = 28;
// Used both as the fallback distance between registration entries and as the unit of the
// descriptor offsets in FillRegDevGrid, where v is always 16 * i, even when the registration
// entries themselves lie 4 bytes apart.
constexpr int kEntryBytes = 16;
// One byte per device slot, 0 to 77. In the common layout slots 0 to 31 are zones, 51 to 54
// keypads, 55 to 70 smart keys, 71 the single siren, 72 to 75 repeaters and 76 to 77 expanders.
// The siren layout ends the smart keys at 66 and puts sirens in 68 to 71.
constexpr int kDeviceBytes = 78;

// The first five values also serve as indexes into the table of plain kind names in
// FillRegDevGrid. Siren and expander lie the other way round there (6 and 5) and are mapped by
// hand, so a change of these numbers must be followed there.
enum Kind { kZone = 0, kKeyfob = 1, kKeypad = 2, kSmartKey = 3, kRepeater = 4, kSiren = 5, kExpander = 6 };

// A parameter that is not found counts as no items, so the sums built from these counts simply
// leave that kind out.
int itemsOf(const char* name)
{
    const TParameter* p = TypeParameter(name);
    return p ? p->ItemCount() : 0;
}

// Bytes the whole parameter takes. An unknown name gives 0, so the region it stands for collapses
// and the next boundary falls on the previous one.
int sizeOf(const char* name)
{
    const TParameter* p = TypeParameter(name);
    return p ? p->ItemCount() * p->ItemOffset() : 0;
}

// Bit k of the little-endian number in bytes first to last of a status record.
bool recordBit(int record, int first, int last, int k)
{
    // Bytes past the end of a short record read as 0, so a device whose record did not arrive has
    // its bit clear. At most 8 bytes fit the number. For first 2 and k 9 the answer is bit 1 of
    // byte 3.
    const QByteArray r = Gprs().Status.Get(record);
    quint64 v = 0;
    for (int i = first; i <= last && i < r.size(); ++i)
        v |= quint64(quint8(r[i])) << (8 * (i - first));
    return k >= 0 && k < 64 && ((v >> k) & 1);
}

QString lostPageText()
{
    return QStringLiteral("The connection to the panel was lost while the page was read. The page shows what it showed before.");
}

}  // namespace

// --- the data half's direct changes --------------------------------------------------------------

void WirelessStatus::SetUnitState(int unit, int bits, int mask)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Units count from 1 and their bytes start at byte 3 of the status, so unit 1 is byte 3. A
    // unit below 1 or past the end is ignored.
    const int at = 2 + unit;
    if (unit < 1 || at >= status_.size())
        return;
    // Just the bits in mask change. With 0x15 stored, bits 0x02 and mask 0x03 give 0x14 | 0x02 =
    // 0x16.
    status_[at] = char((quint8(status_[at]) & ~mask) | (bits & mask));
}

void WirelessStatus::SetArmState(quint8 state)
{
    std::lock_guard<std::mutex> lock(lock_);
    status_[0] = char(state);
}

// --- page changes and Refresh --------------------------------------------------------------------

void TmonWLess_6::PageControl1Change(QObject*)
{
    // The page control announces its first page while the form is still being built.
    if (!PageControl1)
        return;
    QWidget* page = PageControl1->currentWidget();
    QPushButton* refresh = Cmd(30);
    if (refresh)
        refresh->setEnabled(IsRefreshButtonVisible());
    // setCurrentWidget further down brings this handler up again while the page goes back. The
    // flag makes that nested call record the page and stop, so going back starts no new read and
    // lastPage_ keeps its value.
    if (pageGoingBack_) {
        currentPage_ = page;
        return;
    }
    // Until a page was changed to, the page left is the first one.
    lastPage_ = currentPage_ ? currentPage_ : PageControl1->widget(0);
    currentPage_ = page;
    // A first call that announces page 0 finds page 0 as the page left too. Clearing lastPage_
    // then stops the read below, as there is no page to go back to. A change to HA reads nothing
    // here either; it is read through Cmd30Click.
    if (lastPage_ == page)
        lastPage_ = nullptr;
    // The first page shown, and the pages set while the window is laid out, read nothing.
    if (!lastPage_ || !isVisible() || (page != RDev && page != ZoExpTabSheet && page != EC))
        return;
    // The reads below show dialogs and wait for the panel, and the form can be deleted meanwhile.
    // No member may be touched after such a call until self was tested.
    QPointer<TmonWLess_6> self(this);
    bool read = false;
    // Two steps are needed for this page: the registration table says which devices exist, and
    // Cmd30Click then reads their states and fills the grid. Success is judged by the table alone,
    // so a failed state read does not leave the page.
    if (page == RDev) {
        read = UploadRegDevices();
        if (!self)
            return;
        if (read)
            Cmd30Click(nullptr);
    } else {
        Cmd30Click(nullptr);
        if (!self)
            return;
        // Cmd30Click returns nothing, so the flags it sets tell the outcome. They stay set after
        // one good read; a later failure then keeps the page open with the earlier contents
        // instead of going back.
        read = page == EC ? lanvetoRead_ : Data().ExpandersRead.load();
    }
    // If the installer already moved to another page during the read, that choice stands and
    // nothing is switched back.
    if (!self || read || PageControl1->currentWidget() != page)
        return;
    pageGoingBack_ = true;
    PageControl1->setCurrentWidget(lastPage_);
    pageGoingBack_ = false;
    if (refresh)
        refresh->setEnabled(IsRefreshButtonVisible());
}

bool TmonWLess_6::readPageBlock(TDataInfo& block, int message)
{
    return UploadDataInfo(block, true, message);
}

void TmonWLess_6::Cmd30Click(QObject*)
{
    const LinkState& l = Link();
    // NotifyNotCancelled is true while a notice is open and not cancelled, so a second press
    // during a running read does nothing. The same call is used after the read to find out whether
    // the installer cancelled it.
    if (commandRunning_ || NotifyNotCancelled())
        return;
    if (!l.LinkConnected.load() || l.TransferActive.load()) {
        CommandAllowed();
        return;
    }
    QPointer<TmonWLess_6> self(this);
    QWidget* page = PageControl1->currentWidget();
    ShowNotify(windowTitle(), MessageOr(kUploading, QStringLiteral("Uploading. Please wait.")), true);
    bool ok = true;
    const int shown = CurrentLinkTiming().WirelessPageShownMs;
    if (page == HA) {
        ok = PollHomeAutomation();
        if (!self)
            return;
        // The page is reloaded whether or not the poll succeeded; PollHomeAutomation passes on a
        // new word only after a good answer, so a failure shows the word held before.
        reloadHomeAutomation();
        DelayMs(shown, 'N');
    } else if (page == ZoExpTabSheet) {
        // On link variant 5 no expander block is uploaded: ok stays true and the grid is rebuilt
        // from the data already held.
        if (l.LinkVariant.load() != 5) {
            auto* expanders = Component<TDataInfo>(QStringLiteral("ParamWLess.ZoExpInfo"));
            ok = expanders && readPageBlock(*expanders, kUploading);
            if (!self)
                return;
            if (ok)
                Data().ExpandersRead.store(true);
        }
        if (ok)
            RebuildExpanderGrid();
        DelayMs(shown, 'N');
    } else if (page == EC) {
        ok = ReadLanvetoStatus();
        if (!self)
            return;
        if (ok)
            lanvetoRead_ = true;
        DelayMs(shown, 'N');
    } else {
        ok = UploadDeviceStatus();
        if (!self)
            return;
        if (ok)
            refreshDeviceStatus();
    }
    if (!self)
        return;
    // Taken before CloseNotify, because afterwards a closed notice could not be told from a
    // cancelled one. A cancelled read on a live link reports nothing, while a lost connection is
    // reported even then.
    const bool cancelled = !NotifyNotCancelled();
    if (!cancelled)
        CloseNotify();
    if (ok)
        TellOutcome(QString());
    else if (!Link().LinkConnected.load()) {
        TellOutcome(lostPageText());
        MsgBox(lostPageText(), LinkWindowCaption(), MB_ICONINFORMATION);
    } else if (!cancelled)
        TellOutcome(QStringLiteral("The panel did not answer. The page shows what it showed before."));
    EnableCommands();
}

// --- registered devices --------------------------------------------------------------------------

bool TmonWLess_6::UploadRegDevices()
{
    // The table is read once: after a good read, or after TakeRegisteredDevices, later openings of
    // the page pass here without a question or an upload.
    if (regDevUploaded_)
        return true;
    const QString question =
        msg(3).isEmpty() ? QStringLiteral("Actual Registered Devices information will be uploaded. Do you want to proceed?") : msg(3);
    if (MsgBox(question, LinkWindowCaption(), MB_YESNO | MB_ICONQUESTION) != mrYes)
        return false;
    // Tested after the question, because the link can drop or a transfer can start while the
    // message box is open.
    const LinkState& l = Link();
    if (!l.LinkConnected.load() || l.TransferActive.load() || NotifyNotCancelled()) {
        CommandAllowed();
        return false;
    }
    // The older family's table has as many records as the connected panel's own layout, whatever
    // layout the open file's firmware gave the common map.
    const int type = l.LinkPanelType.load();
    const bool older = type == 6 || type == 11;
    // For the older types both the list and its address come from the connected panel's type.
    // Otherwise the address is that of RNZone and the size that of RegDType. An address of -1
    // means the parameter was not found, and the read is given up before anything is sent.
    TParameter* first = older ? nullptr : TypeParameter("RNZone");
    TParameter* list = older ? OlderRegistrationList(type, LinkVersion()) : TypeParameter("RegDType");
    const int address = older ? OlderRegistrationAddress(type) : first ? first->Address() : -1;
    auto* info = Component<TDataInfo>(QStringLiteral("ParamWLess.ConCPInfo"));
    auto* table = Component<TParameter>(QStringLiteral("ParamWLess.StaRDDes"));
    if (address < 0 || !list || !info || !table)
        return false;
    const int length = list->ItemCount() * list->ItemOffset();
    // A block of its own takes the upload, so the information block shared with other parameters
    // is not touched until the answer has been checked.
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("RegisteredDevices"));
    block->SetAddress(QString::number(address));
    block->SetLength(length);
    QPointer<TmonWLess_6> self(this);
    ShowNotify(LinkWindowCaption(), MessageOr(kUploading, QStringLiteral("Uploading. Please wait.")), true);
    const bool read = readPageBlock(*block, kUploading);
    if (!self)
        return false;
    if (read && block->ByteCount() != length) {
        // A table of another size would put every device in the wrong slot.
        const QString why = QStringLiteral("The panel's list of registered devices has %1 bytes where %2 were expected. It was not taken.")
                                .arg(block->ByteCount())
                                .arg(length);
        TellOutcome(why);
        if (NotifyNotCancelled())
            CloseNotify();
        MsgBox(why, LinkWindowCaption(), MB_ICONWARNING);
        return false;
    }
    if (read) {
        if (!info->HasBuffer() || info->ByteCount() < 4096)
            info->Allocate(4096);
        // The copy into the shared block is cut to the room after the table's address. regTable_
        // keeps the whole table, and FillRegDevGrid lists from that copy.
        const int at = table->Address();
        const qsizetype room = std::min<qsizetype>(length, info->ByteCount() - at);
        std::copy(block->Buffer().constBegin(), block->Buffer().constBegin() + room, info->Bytes() + at);
        regTable_ = block->Buffer().left(length);
        regDevUploaded_ = true;
    } else if (!Link().LinkConnected.load()) {
        TellOutcome(lostPageText());
    }
    block.reset();
    // A false result ends the call before regDevUploaded_ is read from the form again.
    if (!closeNotifyAfter(CurrentLinkTiming().WirelessPageShownMs))
        return false;
    return regDevUploaded_;
}

void TmonWLess_6::TakeRegisteredDevices(const QByteArray& table)
{
    // An empty table is ignored, so it can neither wipe a good one nor mark the devices as read.
    // Any other table replaces the copy and spares the installer the question in UploadRegDevices.
    if (table.isEmpty())
        return;
    regTable_ = table;
    regDevUploaded_ = true;
}

bool TmonWLess_6::HasAcStatus(quint32 registration) const
{
    const int type = Link().LinkPanelType.load();
    // With feature 63 the top byte of the registration decides by itself. Without it the kind is
    // bits 20 to 27, looked up in the ranges below.
    if (VersionFeature(LinkVersion(), 63, type)) {
        const int top = int(registration >> 24);
        return top == 96 || top == 254;
    }
    // For registration 0x0EA12345 the shift gives 0x0EA, so the code is 0xEA = 234. That is the
    // one code for which a GAS range does not count.
    const int code = int((registration >> 20) & 0xFF);
    const auto* types = Component<TParameter>(QStringLiteral("ParamWLess.RegDType"));
    if (!types)
        return false;
    // Takes lines of the form NAME=0xLL-0xHH, with spaces allowed around the parts; other lines
    // are skipped. Both ends belong to the range. Ranges may overlap, so the search goes on after
    // a range that contains the code but has another name.
    static const QRegularExpression line(QStringLiteral("^\\s*([^=]+)=\\s*0x([0-9A-Fa-f]+)\\s*-\\s*0x([0-9A-Fa-f]+)"));
    for (const QString& text : types->Range().Lines()) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const int low = m.captured(2).toInt(nullptr, 16);
        const int high = m.captured(3).toInt(nullptr, 16);
        const QString name = m.captured(1).trimmed();
        if (code < low || code > high)
            continue;
        if ((name == QLatin1String("GAS") && code != 234) || name == QLatin1String("KYPD2W"))
            return true;
    }
    return false;
}

bool TmonWLess_6::UploadDeviceStatus()
{
    LinkState& l = Link();
    auto* status = Component<TDataInfo>(QStringLiteral("ParamWLess.WDevInfo"));
    if (!status)
        return false;
    if (l.LinkVariant.load() != 5) {
        // The panel reports as many devices as its layout has; the block keeps room for all.
        const int type = l.LinkPanelType.load();
        const QString version = LinkVersion();
        // The lengths come out as 78 for the types not handled below, 49 for type 11 (60 + 5 -
        // 16), and for type 6 as 60, 65 with feature 15, or 76 with features 15 and 18.
        int length = kDeviceBytes;
        if (type == 6 || type == 11) {
            length = 60 + ((type == 11 || VersionFeature(version, 15, 6)) ? 5 : 0);
            if (type == 11)
                length -= 16;
            else if (VersionFeature(version, 15, 6) && VersionFeature(version, 18, 6))
                length += 11;
        }
        // SetLength and the upload both work on the shared block, so its contents are saved first
        // and padded to 78 bytes. Putting them back below is what lets a failed read leave the old
        // states, and what keeps room for every slot after a shorter reply.
        QByteArray kept = status->HasBuffer() ? status->Buffer() : QByteArray();
        kept.resize(kDeviceBytes, '\0');
        status->SetLength(length);
        QPointer<TmonWLess_6> self(this);
        const bool ok = readPageBlock(*status, kUploading);
        if (!self)
            return false;
        QByteArray fresh = ok ? status->Buffer().left(length) : QByteArray();
        if (ok && type == 11) {
            // Type 11 leaves out the slots it has no devices for: back to the common layout.
            const auto* fobs = Component<TParameter>(QStringLiteral("ParamWLessKRV.DeKFDesc"));
            const int keyfobs = (fobs ? fobs->ItemCount() : 8) + 32;
            const auto* pads = Component<TParameter>(QStringLiteral("ParamWLessKRV.DeKPad"));
            const int keypads = pads ? pads->ItemCount() : 4;
            // With 8 keyfobs and 4 keypads, the 49 bytes split into 40, 4 and 5. After 40 come 11
            // zeros, which puts the keypads at slot 51; 16 zeros for the smart keys then put the
            // last 5 bytes at slot 71, for the siren and the repeaters. The result has 76 bytes.
            QByteArray wide = fresh.left(keyfobs) + QByteArray(11, '\0') + fresh.mid(keyfobs, keypads) + QByteArray(16, '\0') +
                              fresh.mid(keyfobs + keypads);
            fresh = wide;
        }
        // Slots past the end of the panel's reply keep what they held before.
        if (ok)
            kept.replace(0, std::min<qsizetype>(fresh.size(), kDeviceBytes), fresh.left(kDeviceBytes));
        status->SetBuffer(kept);
        return ok;
    }
    QPointer<TmonWLess_6> self(this);
    bool ok = false;
    {
        // The claim lasts for this inner block, so it is given up before the status is stored and
        // before EnableCommands runs the second time. When it cannot be had, nothing is sent.
        MonitorCommandClaim claim;
        if (!claim.Held()) {
            TellLinkBusy();
            return false;
        }
        EnableCommands();
        // Both are cleared before the send, so that this request does not carry a command or data
        // left waiting.
        l.PendingCommand.Clear();
        l.PendingData.Clear();
        SetRemoteSubCode(103);
        ok = SendCommandText(0, QByteArray());
        if (!self)
            return false;
    }
    if (ok) {
        // The frame must be stored before the rebuild, which reads the device bits back out of the
        // status records.
        Data().StoreStatusFrame(0);
        Data().StatusArrived();
        rebuildDeviceStatusFromRecords();
    }
    EnableCommands();
    return ok;
}

// Turns the status records of link variant 5 into the per-slot bytes that the other variants
// upload, so one grid reads both. In dev, 0x01 comes from bat, 0x04 from osy, 0x08 from tam, 0x10
// from on, and bits 5 to 7 hold the signal. In extra, 0x01 is ac, 0x02 com and 0x04 sv.
void TmonWLess_6::rebuildDeviceStatusFromRecords()
{
    const int type = Link().LinkPanelType.load();
    const QString version = LinkVersion();
    const bool f63 = VersionFeature(version, 63, type);
    const bool siren = (type == 10 || type == 15) && f63 && VersionFeature(version, 68, type);
    QByteArray dev(kDeviceBytes, '\0');
    QByteArray extra(kDeviceBytes, '\0');
    const QByteArray r12 = Gprs().Status.Get(12);
    const QByteArray r13 = Gprs().Status.Get(13);
    // A 3-bit signal field, low (bits 0-2) or high (bits 4-6) half of a byte.
    const auto signal = [](const QByteArray& r, int byte, bool low) {
        // A byte past the end of the record gives signal 0. For 0x53 the low half gives 3 and the
        // high half 5.
        const quint8 b = byte >= 0 && byte < r.size() ? quint8(r[byte]) : 0;
        return int(low ? b & 0x07 : (b >> 4) & 0x07);
    };
    struct Bits {
        int osy[3], bat[3], tam[3], on[3], ac[3], com[3], sv[3];  // record, first byte, bit
    };
    const auto set = [&](int i, int k, const int (&where)[3], QByteArray& into, quint8 bit, bool invert = false) {
        // Tested before invert is applied; otherwise a device without a battery bit, such as a
        // smart key, would get 0x01 set.
        if (where[0] < 0)
            return;
        // The third number is a byte count: {7, 2, 4} reads bytes 2 to 5, and k runs over bits 0
        // to 31. The battery bits are inverted: a 0 in the record, which is also what an absent
        // byte gives, sets 0x01.
        const bool on = recordBit(where[0], where[1], where[1] + where[2] - 1, k) != invert;
        if (on)
            into[i] = char(quint8(into[i]) | bit);
    };
    const auto fill = [&](int i, int k, const Bits& b, int sig) {
        set(i, k, b.osy, dev, 0x04);
        set(i, k, b.bat, dev, 0x01, true);
        set(i, k, b.tam, dev, 0x08);
        set(i, k, b.on, dev, 0x10);
        set(i, k, b.ac, extra, 0x01);
        set(i, k, b.com, extra, 0x02);
        set(i, k, b.sv, extra, 0x04);
        // Signal 5 becomes 0xA0. The bits are or-ed in, so fill relies on the slot's signal bits
        // being 0 and must run once per slot.
        dev[i] = char(quint8(dev[i]) | quint8((sig & 0x07) << 5));
    };
    // {record, first byte, byte count}; record -1: the device has no such bit.
    const Bits zones{{7, 2, 4}, {9, 4, 4}, {5, 5, 4}, {0, 2, 4}, {8, 3, 4}, {10, 3, 4}, {6, 5, 4}};
    // Signals are packed two to a byte: slot 4 takes the low half of byte 2, slot 5 the high half.
    for (int i = 0; i < 32; ++i)
        fill(i, i, zones, signal(r12, i / 2, i % 2 == 0));
    // Zones 32 on: record 9 has 11 bytes, so its bytes 8 to 10 carry them.
    const Bits upper{{7, 6, 4}, {9, 8, 3}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {10, 7, 4}, {-1, 0, 0}};
    // The signals go on in record 12 up to slot 41, the high half of byte 20, and start again in
    // record 13 with slot 42, the low half of byte 0. Slot 50 ends in the low half of byte 4.
    // FillRegDevGrid lists the entries that follow the 32 zones as keyfobs.
    for (int i = 32; i <= 50; ++i)
        fill(i, i - 32, upper, i <= 41 ? signal(r12, i / 2, i % 2 == 0) : signal(r13, (i - 42) / 2, i % 2 == 0));
    const Bits keypads{{7, 0, 1}, {9, 0, 1}, {5, 0, 1}, {-1, 0, 0}, {8, 0, 1}, {10, 0, 1}, {6, 0, 4}};
    for (int k = 0; k < 4; ++k) {
        // The halves go on without a gap: keypad 0 takes the high half of byte 4, keypads 1 and 2
        // the low and high halves of byte 5, and keypad 3 the low half of byte 6.
        const int byte = k == 0 ? 4 : k == 3 ? 6 : 5;
        Bits b = keypads;
        // fill sets the AC bit from bits 0 to 3 of record 8, byte 0, the first two of which are
        // the expanders'. The lines below therefore have to run after it and also clear the bit,
        // not just set it.
        fill(51 + k, k, b, signal(r13, byte, k == 1 || k == 3));
        // The AC bits of the keypads lie four bits on.
        if (recordBit(8, 0, 0, k + 4))
            extra[51 + k] = char(quint8(extra[51 + k]) | 0x01);
        else
            extra[51 + k] = char(quint8(extra[51 + k]) & ~0x01);
    }
    const int smartLast = siren ? 66 : 70;
    const Bits smart{{7, 9, 2}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    for (int i = 55; i <= smartLast; ++i) {
        // The first smart key takes the high half of byte 6, the second the low half of byte 7,
        // the third its high half. Sixteen keys end in the low half of byte 14, and the single
        // siren uses the high half.
        const int k = i - 55;
        fill(i, k, smart, signal(r13, (k + 1) / 2 + 6, k % 2 == 1));
    }
    const Bits sirens{{7, 1, 1}, {9, 2, 1}, {5, 3, 1}, {-1, 0, 0}, {8, 1, 4}, {10, 1, 1}, {6, 3, 1}};
    if (siren) {
        // Byte 67 stays 0; the sirens are written one byte further on.
        for (int i = 67; i <= 70; ++i)
            fill(i + 1, i - 63, sirens, signal(r13, (i - 67) / 2 + 18, i % 2 == 1));
    } else {
        Bits one = sirens;
        one.com[0] = -1;
        // The single siren shares its record bytes with the repeaters, which use bits 0 to 3; its
        // own bit is 5 or 7, depending on feature 66. It has no com bit here.
        const int k = f63 && VersionFeature(version, 66, type) ? 5 : 7;
        fill(71, k, one, signal(r13, 14, false));
    }
    const Bits repeaters{{7, 1, 1}, {9, 2, 1}, {5, 3, 1}, {-1, 0, 0}, {8, 1, 4}, {-1, 0, 0}, {6, 3, 1}};
    for (int k = 0; k < 4; ++k) {
        fill(72 + k, k, repeaters, signal(r13, k / 2 + 15, k % 2 == 0));
        // The com bits run backwards: repeater 0 has bit 7 and repeater 3 bit 4. That is why the
        // table above gives them no com entry.
        if (recordBit(10, 0, 0, 7 - k))
            extra[72 + k] = char(quint8(extra[72 + k]) | 0x02);
    }
    const Bits expanders{{7, 1, 1}, {9, 1, 1}, {5, 2, 1}, {-1, 0, 0}, {8, 0, 1}, {10, 1, 1}, {6, 2, 1}};
    for (int k = 0; k < 2; ++k) {
        const int i = 76 + k;
        fill(i, k, expanders, signal(r13, 17, i == 76));
        // Their out-of-sync bits lie six bits on.
        dev[i] = char((quint8(dev[i]) & ~0x04) | (recordBit(7, 1, 1, k + 6) ? 0x04 : 0));
    }
    // Both blocks are replaced whole, so a slot that nothing above wrote to reads as 0 and keeps
    // no older state.
    if (auto* block = Component<TDataInfo>(QStringLiteral("ParamWLess.WDevInfo")))
        block->SetBuffer(dev);
    if (auto* block = Component<TDataInfo>(QStringLiteral("ParamWLess.WLDevExtraInfo")))
        block->SetBuffer(extra);
}

void TmonWLess_6::refreshDeviceStatus()
{
    FillRegDevGrid();
}

namespace {

// The device of a kind and its number within the kind has its bit set in the link's
// changed-device map (the newest screen's slots).
bool changedOnScreen(int kind, int number, bool sirenLayout)
{
    // Without that screen there are no changes to take into account, so no device counts as
    // changed.
    const auto* screen = DynFormAs<DeviceSlotSource>(QStringLiteral("panWLess_10"));
    if (!screen)
        return false;
    const char* name = "RNZone";
    int item = number;
    switch (kind) {
    case kKeyfob: name = "RNKFob"; break;
    case kKeypad: name = "RNKPad"; break;
    case kSmartKey: name = "RNSkey"; break;
    case kRepeater: name = "RegWLRep"; break;
    case kExpander: name = "RNWLExp"; break;
    case kSiren:
        // The one wireless siren outside the siren layout has its own number.
        name = sirenLayout ? "RNWSir" : "RNWLSyren";
        item = sirenLayout ? number : 1;
        break;
    default: break;
    }
    int bit = 0;
    int byteIndex = 0;
    const QByteArray& map = Gprs().PendingRegMask;
    // DeviceSlotOf has to come first, because it fills in bit and byteIndex for the tests after
    // it. byteIndex counts from 1: byte 1 is map[0].
    return screen->DeviceSlotOf(TypeParameter(name), item, bit, byteIndex) && byteIndex <= map.size() &&
           (uchar(map[byteIndex - 1]) & (1u << bit)) != 0;
}

}  // namespace

// Builds the grid anew from the registration table: works out where each kind begins, walks the
// entries, leaves out empty or unlisted ones, and gives each remaining device its caption,
// descriptor and states. It sends nothing, so the table and the states have to be read before it
// is called.
void TmonWLess_6::FillRegDevGrid()
{
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const QString version = LinkVersion();
    const bool newest = type == 10 || type == 15;
    const bool f63 = VersionFeature(version, 63, type);
    const bool sirenLayout = newest && f63 && VersionFeature(version, 68, type);
    const bool older = type == 11 || (type == 6 && VersionFeature(version, 15, 6));
    const bool late = older && (type == 11 || VersionFeature(version, 18, 6));
    const bool block = l.LinkVariant.load() == 5;
    // Devices the newest screen changed and not yet sent are not listed as the panel's.
    const bool regTest = newest && f63 && VersionFeature(version, 72, type) &&
                         DynFormAs<DeviceSlotSource>(QStringLiteral("panWLess_10")) != nullptr;
    // The state columns must reach as many slots as UploadDeviceStatus leaves: 76 for type 11,
    // whose short reply it has widened, and 76, 65 or 60 for type 6.
    for (const char* name : {"ParamWLess.StaRDOSy", "ParamWLess.StaRDLowBa", "ParamWLess.StaRDSig", "ParamWLess.StaRDTam",
                             "ParamWLess.StaRDOn"}) {
        if (auto* p = Component<TParameter>(QString::fromLatin1(name)))
            p->SetItemCount(newest ? kDeviceBytes : late ? 76 : older ? 65 : 60);
    }
    RegDev->Loaded();
    RegDev->setRowCount(0);
    RegDev->SetEditText(0, 0, RegDev->FixedColText().Count() > 0 ? RegDev->FixedColText()[0] : QString());
    const auto* info = Component<TDataInfo>(QStringLiteral("ParamWLess.ConCPInfo"));
    const auto* table = Component<TParameter>(QStringLiteral("ParamWLess.StaRDDes"));
    auto* names = Component<TParameter>(QStringLiteral("ParamWLess.StaZLCD"));
    if (!regDevUploaded_ || !info || !info->HasBuffer() || !table || !names) {
        RegDev->setRowCount(1);
        return;
    }
    // The table at its place in the information block, from the copy the panel gave.
    QByteArray bytes = info->Buffer();
    // As many bytes go in as come out, so the data after the table keeps its place.
    bytes.replace(table->Address(), regTable_.size(), regTable_);

    const TParameter* zoneNames = TypeParameter("ZoLCD");
    // The boundaries are in units of 16 bytes per entry. With 16-byte zone names, 19 keyfobs, 4
    // keypads and 16 smart keys, z is 512 (entry 32), k 816 (entry 51), p 880 (entry 55) and s
    // 1152 (entry 72), the extra entry before s being the single siren's.
    const int z = 32 * (zoneNames ? zoneNames->ItemOffset() : kEntryBytes);
    const int k = z + sizeOf("DeKFDesc");
    const int p = k + sizeOf("DeKPad");
    int e = 0;
    int s = 0;
    int r = 0;
    int entries = 0;
    if (newest) {
        if (sirenLayout) {
            // With 12 smart keys e is 1072, entry 67. That entry stays unused and the sirens
            // follow from entry 68, so s again needs one entry more than the sirens take.
            e = p + sizeOf("DeSmKey");
            s = e + sizeOf("DeWSir") + kEntryBytes;
        } else {
            s = p + sizeOf("DeSmKey") + kEntryBytes;
        }
        r = s + sizeOf("DeWLRep");
        // The 33 stands for the 32 zones and the one extra entry before the repeaters: the single
        // siren's, or the unused one of the siren layout.
        entries = itemsOf("DeKFDesc") + itemsOf("DeKPad") + itemsOf("DeSmKey") + itemsOf("DeWLRep") + itemsOf("DeWLExp") + 33 +
                  (sirenLayout ? itemsOf("DeWSir") : 0);
    } else {
        s = older ? p + sizeOf("DeSmKey") + kEntryBytes : p;
        entries = itemsOf("DeKFDesc") + itemsOf("DeKPad") + itemsOf("DeSmKey") + 32 + (older ? itemsOf("DeWLRep") + 1 : 0);
    }
    // The entries lie as the panel keeps them: 16 bytes apart, or 4 on the block protocol.
    const TParameter* numbers = TypeParameter("RNZone");
    const int step = numbers && numbers->ItemOffset() > 0 ? numbers->ItemOffset() : kEntryBytes;
    // Cuts the walk to the entries that lie wholly in the block: at 4 bytes apart, 78 entries need
    // 312 bytes from the table's address on.
    entries = std::min(entries, int((bytes.size() - table->Address()) / step));
    const auto kindOf = [&](int i, int v) {
        // Tested first, because the single siren's entry lies below s and would otherwise be taken
        // for a smart key.
        if ((newest && i == 71) || (!newest && ((late && i == 71) || (older && !late && i == 60))))
            return kSiren;
        if (v < z)
            return kZone;
        if (v < k)
            return kKeyfob;
        if (v < p)
            return kKeypad;
        if (!newest)
            return v < s ? kSmartKey : kRepeater;
        if (sirenLayout ? v < e : v < s)
            return kSmartKey;
        if (sirenLayout && v < s)
            return kSiren;
        return v < r ? kRepeater : kExpander;
    };
    const int nameItems = names->ItemCount();
    // Widened for the loop so that the descriptors of all slots can be reached, and set back after
    // it. A return added in between would leave the shared parameter changed. shift needs the old
    // count, which is why that was saved first.
    names->SetItemCount(late ? 76 : newest ? kDeviceBytes : 65);
    const int shift = newest ? 2 * kEntryBytes : kEntryBytes * (nameItems - 32);
    // Descriptors after the single siren's place lie further on by the home automation names less
    // one entry, and for type 10 with features 63 and 76 also by SyPGMDesc. The max keeps the
    // distance at 0 when DeHADesc is not found.
    const int haShift = std::max(sizeOf("DeHADesc") - kEntryBytes, 0) +
                        (type == 10 && f63 && VersionFeature(version, 76, 10) ? sizeOf("SyPGMDesc") : 0);
    const bool ac = f63 || newest || (type == 6 && VersionFeature(version, 24, 6));
    const QList<TParameter*> columns = RegDev->ColParams();
    int number = 0;
    for (int i = 0; i < entries; ++i) {
        const int v = kEntryBytes * i;
        const bool restart = v == 0 || v == z || v == k || v == p || v == s || (newest && v == r) || (sirenLayout && v == e + kEntryBytes);
        // Counted before anything is skipped, so a device keeps the number of its place: with
        // zones 1 and 3 registered, the grid shows 1 and 3. In the siren layout the count restarts
        // one entry after e, since e itself is unused.
        number = restart ? 1 : number + 1;
        const int at = table->Address() + i * step;
        const quint32 registration = Le32(bytes, at);
        const quint8 top = quint8(registration >> 24);
        // Left out are empty entries, the slots 40 to 50 that type 11 does not have, registrations
        // whose top byte is 240 or more (just 252 with feature 63), and expanders without feature
        // 66.
        if (registration == 0 || (type == 11 && i >= 40 && i <= 50) || (!f63 && top >= 240) || (f63 && top == 252) ||
            (i >= 76 && !VersionFeature(version, 66, type)))
            continue;
        const int kind = kindOf(i, v);
        if (regTest && changedOnScreen(kind, number, sirenLayout))
            continue;
        QString caption;
        bool plainSiren = false;
        if (kind == kSiren && !sirenLayout) {
            caption = msg(4).isEmpty() ? QStringLiteral("WLSiren") : msg(4);
            plainSiren = true;
        } else {
            const int slot = kind == kSiren ? 6 : kind == kExpander ? 5 : kind;
            // Without a screen that names the kinds, their plain names.
            static const char* const plain[] = {"Zone", "Keyfob", "Keypad", "Smartkey", "Repeater", "Expander", "WLSiren"};
            const QString kindName = DeviceKindName(slot).isEmpty() ? QString::fromLatin1(plain[slot]) : DeviceKindName(slot);
            caption = QStringLiteral("%1 %2").arg(kindName).arg(number);
        }
        QString descriptor;
        if (!plainSiren) {
            int d = v;
            // On the newest types entry 32 has v 512 and d 544, which is item 35. The sirens of
            // the siren layout step back one item, because the unused entry before them has no
            // descriptor.
            if (kind != kZone)
                d += shift;
            if (i > (newest || late ? 71 : 60))
                d += haShift;
            if (sirenLayout && kind == kSiren)
                d -= kEntryBytes;
            names->UpdValues(descriptor, d / kEntryBytes + 1, 'R');
        }
        const bool keyfob = kind == kKeyfob;
        const bool smart = kind == kSmartKey;
        bool acShown = false;
        if (f63)
            acShown = HasAcStatus(registration);
        else if (ac)
            acShown = (kind == kZone && HasAcStatus(registration)) || kind == kRepeater || kind == kSiren ||
                      (kind == kKeypad && newest && VersionFeature(version, 52, type) && HasAcStatus(registration));
        const bool comShown = (f63 && (kind == kZone || keyfob || kind == kKeypad || kind == kRepeater)) ||
                              (type == 15 && (kind == kRepeater || kind == kSiren)) || kind == kExpander ||
                              (sirenLayout && kind == kSiren);
        // One flag per state column, starting with grid column 2; the order must follow the grid's
        // columns. A state that does not apply to the device gives an empty cell instead of a
        // reading taken from an unused bit.
        const bool shown[] = {true,
                              !smart,
                              !smart,
                              !keyfob && !smart,
                              kind == kZone,
                              acShown,
                              block && !keyfob && !smart,
                              comShown};
        const int row = RegDev->RowCount();
        RegDev->setRowCount(row);
        RegDev->SetEditText(0, row, caption);
        RegDev->SetEditText(1, row, descriptor);
        for (int col = 2; col < RegDev->ColCount() && col - 2 < int(std::size(shown)); ++col) {
            QString text;
            // value() gives a null pointer past the end of the list, so a column without a
            // parameter stays empty. Items count from 1, hence i + 1 for slot i.
            if (TParameter* param = columns.value(col - 1); param && shown[col - 2])
                param->UpdValues(text, i + 1, 'R');
            RegDev->SetEditText(col, row, text);
        }
    }
    names->SetItemCount(nameItems);
    if (RegDev->RowCount() < 2)
        RegDev->setRowCount(1);
}

// --- home automation and Lanveto -----------------------------------------------------------------

QByteArray TmonWLess_6::framedPoll(const QByteArray& command, int minLength)
{
    LinkState& l = Link();
    // Both callers hold the command claim across all three tries. A notice must be open, since
    // without one NotifyNotCancelled is false and nothing is sent. An empty result means that no
    // try was answered.
    for (int attempt = 0; attempt < 3 && l.LinkConnected.load() && l.PanelIdentified.load() && NotifyNotCancelled(); ++attempt) {
        if (QByteArray payload = FramedExchange(command, minLength); !payload.isEmpty())
            return payload;
    }
    return QByteArray();
}

bool TmonWLess_6::PollHomeAutomation()
{
    LinkState& l = Link();
    const bool block = l.LinkVariant.load() == 5;
    QPointer<TmonWLess_6> self(this);
    MonitorCommandClaim claim;
    if (!claim.Held()) {
        TellLinkBusy();
        return false;
    }
    if (!block) {
        const QByteArray payload = framedPoll("HS", kHomeAutomationReply);
        if (!self || payload.isEmpty())
            return false;
        // The word is read from behind the two letters of the command, bytes 2 to 5, low byte
        // first.
        Data().TakeHomeAutomationWord(Le32(payload, 2), false);
        return true;
    }
    for (int attempt = 0; attempt < 3 && l.LinkConnected.load() && l.PanelIdentified.load() && NotifyNotCancelled(); ++attempt) {
        l.PendingCommand.Clear();
        l.PendingData.Clear();
        SetRemoteSubCode(103);
        const bool answered = SendRemoteCommand(-1, 0);
        if (!self)
            return false;
        // An answer whose record 11 is too short for the 16-bit word counts as no answer and uses
        // up one of the three tries.
        if (!answered || Gprs().Status.Get(11).size() < 2)
            continue;
        // Bytes 0x34 and 0x12 give 0x1234. The upper half starts at 0, and just the markers below
        // are added to it.
        quint32 w = quint16(quint8(Gprs().Status.Byte(11, 0)) | (quint8(Gprs().Status.Byte(11, 1)) << 8));
        const quint8 output = Gprs().Status.Byte(0, 14);
        // The marker of an output the panel does not report.
        if (VersionFeature(LinkVersion(), 63, l.LinkPanelType.load())) {
            // A clear bit sets the marker: with 0x01 the first output is reported and only bit 19
            // is set. Without feature 63 one output is looked at, through bit 0 of record 0, byte
            // 14.
            const quint8 telecontrol = panelFacts().extraOutputHA;
            if (!(telecontrol & 0x01))
                w |= 1u << 17;
            if (!(telecontrol & 0x02))
                w |= 1u << 19;
        } else if (!(output & 0x01)) {
            w |= 1u << 17;
        }
        Data().TakeHomeAutomationWord(w, true);
        return true;
    }
    return false;
}

// data starts with the 32-bit status word, followed by the IP address in bytes 4 to 7 and the MAC
// address in bytes 8 to 13. Texts come from the form's message lines, with the English words as a
// fallback for empty lines.
void TmonWLess_6::fillLanvetoGrid(const QByteArray& data)
{
    const quint32 s = Le32(data, 0);
    const auto text = [this](int line, const char* fallback) {
        const QString t = msg(line);
        return t.isEmpty() ? QString::fromLatin1(fallback) : t;
    };
    ECStatusGrid->SetColumnCaption(0, text(9, "Parameter"));
    ECStatusGrid->SetColumnCaption(1, text(10, "Status"));
    ECStatusGrid->Rows()->Clear();
    static const char* const cable[] = {"Yes", "No", "Not set", "Not used"};
    static const int cableLines[] = {32, 33, 13, 14};
    // The cable state is in the top two bits, apart from the ten items, which fill bits 0 to 19.
    const int plug = int((s >> 30) & 3);
    ECStatusGrid->AddRow(StringList(QStringList{text(27, "Cable plugged"), text(cableLines[plug], cable[plug])}), nullptr);
    struct Item {
        int line;
        const char* label;
        int lines[3];
        const char* values[3];
    };
    // The position in this table is the item's place in the status word, two bits each, so rows
    // cannot be reordered freely. The three texts belong to the values 1 to 3; value 0 is OK for
    // every item.
    static const Item items[] = {
        {15, "IP Parameters", {12, 13, 14}, {"Bad", "Not set", "Not used"}},
        {16, "QZAS Parameters", {12, 13, 14}, {"Bad", "Not set", "Not used"}},
        {17, "DHCP", {31, 29, 13}, {"Disabled", "Failed", "Not set"}},
        {18, "Network", {30, 13, 14}, {"Trouble", "Not set", "Not used"}},
        {19, "Authentication", {29, 13, 14}, {"Failed", "Not set", "Not used"}},
        {20, "QZAS", {30, 13, 14}, {"Trouble", "Not set", "Not used"}},
        {21, "I Am Alive", {29, 13, 14}, {"Failed", "Not set", "Not used"}},
        {22, "Last QZAS Task", {29, 13, 14}, {"Failed", "Not set", "Not used"}},
        {23, "Last event report", {29, 13, 14}, {"Failed", "Not set", "Not used"}},
        {24, "Security", {29, 13, 14}, {"Failed", "Not set", "Not used"}},
    };
    for (int i = 0; i < 10; ++i) {
        // For a status word of 0x20, bits 4 and 5 give 2 at i = 2, so the DHCP row shows its
        // second text, "Failed".
        const int value = int((s >> (2 * i)) & 3);
        const Item& item = items[i];
        const QString state = value == 0 ? text(11, "OK") : text(item.lines[value - 1], item.values[value - 1]);
        ECStatusGrid->AddRow(StringList(QStringList{text(item.line, item.label), state}), nullptr);
    }
    // Bytes beyond a short answer show as 0.
    const auto b = [&data](int i) { return i < data.size() ? int(quint8(data[i])) : 0; };
    ECStatusGrid->AddRow(
        StringList(QStringList{text(25, "IP Address"), QString::asprintf("%03d.%03d.%03d.%03d", b(4), b(5), b(6), b(7))}), nullptr);
    ECStatusGrid->AddRow(StringList(QStringList{text(26, "MAC Address"), QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", b(8), b(9),
                                                                                          b(10), b(11), b(12), b(13))}),
                         nullptr);
}

bool TmonWLess_6::ReadLanvetoStatus()
{
    QPointer<TmonWLess_6> self(this);
    MonitorCommandClaim claim;
    if (!claim.Held()) {
        TellLinkBusy();
        return false;
    }
    // "CPI", the status word, 4 bytes of IP and 6 of MAC address.
    const QByteArray payload = framedPoll("CPI", 3 + 14);
    // The grid is cleared and filled only after a full answer, so a failed read leaves the earlier
    // rows standing. The caller sets lanvetoRead_.
    if (!self || payload.isEmpty())
        return false;
    fillLanvetoGrid(payload.mid(3));
    return true;
}

}  // namespace pravel
