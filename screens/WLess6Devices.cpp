// The "Registered Devices" page of the older wireless screen: the device table of the image, read
// again from the connected panel, and numbers removed ("R") or written ("W") slot by slot in the
// panel through the wireless monitor; and which registration grids may be written.

#include "screens/WLess.h"

#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "link/LinkTick.h"
#include "link/MonitorHooks.h"
#include "link/Transfer.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "params/WLessRegistration.h"
#include "platform/Prompter.h"
#include "screens/WLessRegistered.h"

#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

namespace pravel {

namespace {

// Number of the progress message; it serves both the notice on screen and the upload call, so the
// two must stay the same.
constexpr int kUploading = 28;
// The records of the connected panel's table that a new number is compared with.
constexpr int kPanelRecords = 78;
// Bytes from one record of the panel table to the next; the registration number takes the first
// four. With 78 records the compared table is 78 * 16 = 1248 bytes.
constexpr int kRecord = 16;

QString linkVersion()
{
    return QString::fromLatin1(Link().FirmwareVersionText.Get());
}

QWidget* wirelessMonitor()
{
    return DynFormInstance(QStringLiteral("monWLess_6"));
}

RegisteredDevicesSource* deviceSource()
{
    // A cast of null stays null, so callers get null both when no monitor is open and when the
    // open one offers no device table.
    return dynamic_cast<RegisteredDevicesSource*>(wirelessMonitor());
}

QString mainCaption()
{
    return MainForm ? MainForm->Caption() : QString();
}

bool notifyUp()
{
    QWidget* notify = NotifyWidget();
    return notify && notify->isVisible();
}

TParameter* numberParam(const TParamGrid* g)
{
    // The number is the first column's parameter; a grid without column parameters is bound to the
    // number directly. Null for no grid.
    return g && !g->ColParams().isEmpty() ? g->ColParams()[0] : g ? g->Parameter() : nullptr;
}

// Bits 20 to 27 of a registration number: the kind of device.
int deviceCode(quint32 number)
{
    // The top four bits fall away, so a time mark there does not change the kind: 0x05212345 and
    // 0xF5212345 both give 0x52.
    return int((number >> 20) & 0xFF);
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    // Lowest byte first: 45 23 21 05 reads as 0x05212345. Bytes past the end of the buffer count
    // as zero.
    quint32 v = 0;
    for (int i = 0; i < 4 && at + i < b.size(); ++i)
        v |= quint32(uchar(b[at + i])) << (8 * i);
    return v;
}

// The name of the first line "name=0xLO-0xHI" of the device-code table that holds code.
QString deviceKind(const TParameter* types, int code)
{
    if (!types)
        return QString();
    // Compiled once and kept. Both bounds are inclusive, and because the first matching line wins,
    // the order of the table decides where ranges overlap.
    static const QRegularExpression line(QStringLiteral("^\\s*([^=]+)=\\s*0x([0-9A-Fa-f]+)\\s*-\\s*0x([0-9A-Fa-f]+)"));
    for (const QString& text : types->Range().Lines()) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch() && m.captured(2).toInt(nullptr, 16) <= code && code <= m.captured(3).toInt(nullptr, 16))
            return m.captured(1).trimmed();
    }
    return QString();
}

// A number shown with a first digit "F" (a keyfob written while the panel shows the time) is
// the registered number with "0" in its place.
QString withoutTimeMark(const QString& text)
{
    if (!text.isEmpty() && text[0].toUpper() == QLatin1Char('F'))
        return QLatin1Char('0') + text.mid(1);
    return text;
}

// The device-information block, which mirrors the connected panel's table.
TDataInfo* panelInfo()
{
    auto* map = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLess")));
    TDataInfo* info = map ? map->Block(QStringLiteral("ConCPInfo")) : nullptr;
    // The buffer is made on first use, or again when it is below 4096 bytes, so that the table at
    // its default address 1216 with its 1248 bytes (end 2464) fits.
    if (info && (!info->HasBuffer() || info->ByteCount() < 4096))
        info->Allocate(4096);
    return info;
}

int panelTableAddress()
{
    auto* map = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLess")));
    const TParameter* table = map ? map->Param(QStringLiteral("StaRDDes")) : nullptr;
    return table ? table->Address() : 1216;
}

void putInfo(int offset, const QByteArray& bytes)
{
    TDataInfo* info = panelInfo();
    const int at = panelTableAddress() + offset;
    // The offset counts from the start of the table. A piece that would not fit whole is dropped,
    // never written in part.
    if (!info || offset < 0 || at + bytes.size() > info->ByteCount())
        return;
    std::copy(bytes.constBegin(), bytes.constEnd(), info->Bytes() + at);
}

}  // namespace

void TpanWLess_6::addDeviceHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("UploadRNClick"), &TpanWLess_6::UploadRNClick);
    AddHandler(h, QStringLiteral("SKeyRNKeyPress"), &TpanWLess_6::SKeyRNKeyPress);
    AddHandler(h, QStringLiteral("SKeyRNSelectCell"), &TpanWLess_6::SKeyRNSelectCell);
    AddHandler(h, QStringLiteral("ZoneNumBeforeSetText"), &TpanWLess_6::ZoneNumBeforeSetText);
    AddHandler(h, QStringLiteral("SKeyRNBeforeSetText"), &TpanWLess_6::SKeyRNBeforeSetText);
    AddHandler(h, QStringLiteral("SKeyRNBeforeUpdate"), &TpanWLess_6::SKeyRNBeforeUpdate);
    AddHandler(h, QStringLiteral("WLSyrenBeforeSetText"), &TpanWLess_6::WLSyrenBeforeSetText);
}

// --- showing and entering numbers ---------------------------------------------------------------

void TpanWLess_6::ZoneNumBeforeSetText(QObject* sender, int col, int row, QString& text)
{
    auto* g = qobject_cast<TParamGrid*>(sender);
    TParameter* number = numberParam(g);
    if (!g || !number)
        return;
    // Columns count from 0 here, while GetEditText and SelectCell call the same number column 1.
    if (col == 0) {
        const bool timeShown = !widget("TimeForm")->isHidden();
        if (text.isEmpty()) {
            // An empty slot gets the text of message 4, except a keyfob slot while the time form
            // is shown, which stays blank.
            if (!(g == KFobRN && timeShown))
                text = Msg(4);
        } else {
            text = withoutTimeMark(text);
        }
        return;
    }
    // The type column reads the number of its own grid's item.
    TParameter* types = mapParam("RegDType");
    if (types)
        types->SetAddress(number->Address());
    TDataInfo* image = number->DataInfo();
    // Rows count from 1, so row 1 is the parameter's own address; with an item offset of 16, row 3
    // starts 32 bytes further on.
    const int at = number->Address() + number->ItemOffset() * (row - 1);
    if (!image || !image->Contains(at, 4)) {
        text.clear();
        return;
    }
    text = deviceKind(types, deviceCode(le32(image->Buffer(), at)));
}

void TpanWLess_6::SKeyRNBeforeSetText(QObject* sender, int col, int row, QString& text)
{
    if (col != 0) {
        ZoneNumBeforeSetText(sender, col, row, text);
        return;
    }
    // Unlike the zone grid, an empty number stays empty here; just the time mark is taken off.
    text = withoutTimeMark(text);
}

void TpanWLess_6::WLSyrenBeforeSetText(QObject*, QString& text)
{
    TParameter* siren = mapParam("RNWLSyren");
    TDataInfo* image = siren ? siren->DataInfo() : nullptr;
    if (!image || !image->Contains(siren->Address(), 4))
        return;
    const quint32 number = le32(image->Buffer(), siren->Address());
    // Zero and a top digit of F both count as no siren and show message 4; for other numbers the
    // text is left as it came.
    if (number == 0 || (number >> 28) == 0xF)
        text = Msg(4);
}

void TpanWLess_6::SKeyRNSelectCell(QObject* sender, int col, int, bool&)
{
    auto* g = qobject_cast<TParamGrid*>(sender);
    if (g && col == 1)
        g->PEditor()->SetDifferIndex(101);
    EditMessages[EditMessageCount] = Msg(5);
    EditMessages[EditMessageCount + 2] = Msg(13);
}

void TpanWLess_6::SKeyRNBeforeUpdate(QObject* sender, QString& text)
{
    auto* g = qobject_cast<TParamGrid*>(sender);
    // An empty entry passes unchecked, so a number can be cleared.
    if (!g || text.isEmpty())
        return;
    bool isNumber = false;
    const quint32 value = text.toUInt(&isNumber, 16);
    // Text that is not hexadecimal gets code 255, which lies outside both ranges below and is
    // therefore refused wherever a range is checked.
    const int code = isNumber ? deviceCode(value) : 255;
    bool refused = false;
    // "05212345" has code 0x52: refused as a keyfob (0x11 to 0x3F) but accepted as a smart key
    // (0x51 to 0x5F). Grids other than these two are not checked, nor are smart keys while their
    // range is free.
    if (g == KFobRN)
        refused = code < 0x11 || code > 0x3F;
    else if (g == SKeyRN && !SmartKeyRangeFree)
        refused = code < 0x51 || code > 0x5F;
    if (!refused)
        return;
    g->PEditor()->SetUpdateRejected(true);
    MsgBox(FillMsg(Msg(14), text), mainCaption(), MB_OK | MB_ICONINFORMATION);
}

// --- which grids may be written --------------------------------------------------------------------

void TpanWLess_6::UpdateRegisteredState()
{
    const int T = PanelType();
    const QString panel = linkVersion();
    bool same = true;
    if (T == 6) {
        // On type 6 the connected panel must agree with the screen's version on features 15 and
        // 18; otherwise both grids are locked below. Other types need no such match.
        same = VersionFeature(panel, 15, 6) == VersionFeature(version_, 15, 6) &&
               VersionFeature(panel, 18, 6) == VersionFeature(version_, 18, 6);
    }
    QWidget* monitor = wirelessMonitor();
    if (monitor && same) {
        const RegisteredDevicesSource* source = deviceSource();
        TParameter* zones = mapParam("RNZone");
        TParameter* keypads = mapParam("RNKPad");
        // The device table starts at the first zone, so the difference of the two addresses is
        // where the keypads begin in it. As long as no table has been read, the range counts as
        // free.
        if (source && source->RegisteredDevicesRead() && zones && keypads)
            SmartKeyRangeFree = KeypadsFreeSmartKeyRange(source->RegisteredDeviceTable(), keypads->Address() - zones->Address());
        else
            SmartKeyRangeFree = true;
        const bool f9 = VersionFeature(panel, 9, T);
        SmartKeyWriteAllowed = SmartKeyRangeFree || f9;
        // The column opens for entry on a matching panel even if sending is not allowed; the "W"
        // key tests SmartKeyWriteAllowed separately.
        SetNumberColumnReadOnly(*SKeyRN, false);
        // Keyfobs need feature 9 and the visible time form together; a free smart key range does
        // not help them.
        KeyfobWriteAllowed = f9 && !widget("TimeForm")->isHidden();
        if (KeyfobWriteAllowed) {
            SetNumberColumnReadOnly(*KFobRN, false);
            TParameter* keyfob = numberParam(KFobRN);
            const TParameter* smartKey = numberParam(SKeyRN);
            // While keyfobs may be written, their entry field accepts the same characters as the
            // smart key field.
            if (keyfob && smartKey)
                keyfob->SetRange(smartKey->Range());
        } else {
            SetNumberColumnReadOnly(*KFobRN, true);
        }
    } else {
        SetNumberColumnReadOnly(*SKeyRN, true);
        SetNumberColumnReadOnly(*KFobRN, true);
        SmartKeyWriteAllowed = false;
        KeyfobWriteAllowed = false;
    }
    // The focus may sit on the grid or on its inline editor, so both are asked; a column that has
    // just become read-only must not keep the cursor.
    const auto focused = [](TParamGrid* g) { return g->hasFocus() || g->PEditor()->hasFocus(); };
    if ((SKeyRN->IsReadOnlyCol(1) && focused(SKeyRN)) || (KFobRN->IsReadOnlyCol(1) && focused(KFobRN)))
        KPadRN->setFocus();
}

// --- reading the table again from the panel -----------------------------------------------------------

void TpanWLess_6::reloadRegistrationGrids()
{
    for (TParamGrid* g : {Get<TParamGrid>(QStringLiteral("ZoneNum")), SKeyRN, KFobRN, KPadRN})
        g->SetText();
    if (!WLRep->isHidden())
        WLRep->SetText();
    WLSyren->SetText();
}

void TpanWLess_6::UploadRNClick(QObject*)
{
    const LinkState& l = Link();
    // One transfer at a time: a visible notice or a running transfer blocks a second upload, as
    // does a missing connection.
    if (notifyUp() || !l.LinkConnected.load() || l.TransferActive.load())
        return;
    const int linkType = l.LinkPanelType.load();
    TParameter* zones = mapParam("RNZone");
    // The records of the connected panel's own layout.
    TParameter* list = OlderRegistrationList(linkType == 11 ? 11 : PanelType(), linkVersion());
    TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!zones || !list || !image)
        return;
    const int address = zones->Address();
    // The length follows the connected panel's list: with an offset of 16 and 78 items, 1248 bytes
    // are read.
    const int length = zones->ItemOffset() * list->ItemCount();
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("RegisteredDevices"));
    block->SetAddress(QString::number(address));
    block->SetLength(length);
    QPointer<TpanWLess_6> self(this);
    ShowNotify(windowTitle(), MessageOr(kUploading, QStringLiteral("Uploading. Please wait.")), true);
    // Cancelled as soon as it showed: nothing is read.
    if (!NotifyNotCancelled())
        return;
    if (MainForm && MainForm->SkipList())
        MainForm->SkipList()->Clear();
    const bool read = UploadDataInfo(*block, true, kUploading);
    // The screen may be gone once the upload returns, so no member is touched before this test.
    // The block is a local and is freed either way.
    if (!self)
        return;
    // A panel that went takes the progress window with the connection: that is no cancel.
    const bool cancelled = !NotifyNotCancelled() && Link().LinkConnected.load();
    // All or nothing: a short read, or an image that cannot hold the range, leaves the image and
    // the grids as they were.
    if (read && block->ByteCount() == length && image->Contains(address, length)) {
        const QByteArray bytes = block->Buffer().left(length);
        std::copy(bytes.constBegin(), bytes.constEnd(), image->Bytes() + address);
        image->SetModified(true);
        reloadRegistrationGrids();
        putInfo(0, bytes);
        UpdateRegisteredState();
        if (RegisteredDevicesSource* source = deviceSource())
            source->TakeRegisteredDevices(bytes);
    }
    block.reset();
    if (NotifyNotCancelled())
        CloseNotify();
    // A cancel by the installer needs no explanation; only a failed read goes on to the message.
    if (read || cancelled)
        return;
    // The page keeps the numbers it showed; the installer hears why nothing changed.
    const QString why = !Link().LinkConnected.load()
                            ? QStringLiteral("The connection to the panel was lost. The registered devices show what they showed before.")
                            : QStringLiteral("The panel did not answer. The registered devices show what they showed before.");
    MsgBox(why, mainCaption(), MB_OK | MB_ICONINFORMATION);
}

// --- removing and writing numbers in the panel ---------------------------------------------------------

void TpanWLess_6::SKeyRNKeyPress(QObject* sender, QChar& key)
{
    auto* g = qobject_cast<TParamGrid*>(sender);
    if (!g)
        return;
    // Every key is raised to upper case, so hexadecimal letters are entered as capitals and "r"
    // and "w" work too.
    key = key.toUpper();
    const bool remove = key == QLatin1Char('R');
    const bool write = key == QLatin1Char('W');
    if (!remove && !write)
        return;
    // Without permission "W" returns before the key is cleared and so passes on like any other
    // character. "R" needs no permission and works on each grid that uses this handler.
    if (write && !((g == SKeyRN && SmartKeyWriteAllowed) || (g == KFobRN && KeyfobWriteAllowed)))
        return;
    // The empty character swallows the command letter, so it never lands in the number, even if
    // the link turns out to be busy.
    key = QChar();
    // Another transfer owns the link: the key does nothing.
    if (notifyUp() || Link().TransferActive.load())
        return;
    registrationKey(g, write);
}

void TpanWLess_6::tellRegistration(const QString& message, const QString& value)
{
    // The link tick takes up the status poll again before the installer reads the message.
    if (notifyUp() && NotifyNotCancelled())
        CloseNotify();
    Link().ExpectReply();
    LinkTick();
    // With an empty message only the notice is closed and the poll resumed; this serves the case
    // where the monitor has already reported the failure.
    if (!message.isEmpty())
        MsgBox(FillMsg(message, value), mainCaption(), MB_OK | MB_ICONINFORMATION);
}

void TpanWLess_6::registrationKey(TParamGrid* g, bool write)
{
    QPointer<TpanWLess_6> self(this);
    QPointer<TParamGrid> grid(g);
    if (write && wirelessMonitor()) {
        RegisteredDevicesSource* source = deviceSource();
        // Before a write the device table is read afresh, because the permission depends on what
        // the panel holds now. The update that follows may withdraw it, and then the write ends
        // here.
        if (!source || !source->UploadRegDevices() || !self)
            return;
        UpdateRegisteredState();
        if (!SmartKeyWriteAllowed)
            return;
    }
    const bool smartKeyRefused = SKeyRN->PEditor()->ErrorCheck();
    const bool keyfobRefused = KFobRN->PEditor()->ErrorCheck();
    auto* monitor = dynamic_cast<MonitorWindow*>(wirelessMonitor());
    if (!monitor)
        return;
    // Both editors are checked, but just the one of the grid in use counts, and only for a write:
    // a number can be removed even while its entry is refused.
    const bool ownRefused = g == SKeyRN ? smartKeyRefused : g == KFobRN ? keyfobRefused : false;
    if (write && ownRefused)
        return;

    bool isNumber = false;
    const quint32 entered = g->GetEditText(1, g->Row()).trimmed().toUInt(&isNumber, 16);
    if (write && (!isNumber || entered == 0))
        return;
    TParameter* number = numberParam(g);
    TDataInfo* image = number ? number->DataInfo() : nullptr;
    const int row = g->Row();
    const int at = number ? number->Address() + number->ItemOffset() * (row - 1) : -1;
    if (!image || row < 1 || !image->Contains(at, 4))
        return;
    // Both helpers work on the live image, the same bytes the monitor changes, so slot() after a
    // monitor call shows its result. The saved bytes and flag allow the way back.
    const auto slot = [&] { return image->Buffer().mid(at, 4); };
    const auto putSlot = [&](const QByteArray& bytes) { std::copy(bytes.constBegin(), bytes.constEnd(), image->Bytes() + at); };
    const QByteArray saved = slot();
    const bool wasModified = image->Modified();

    if (MsgBox(Msg(write ? 7 : 6) + QLatin1Char(' ') + Msg(8), mainCaption(), MB_YESNO | MB_ICONQUESTION) != mrYes)
        return;
    // The question may outlast the screen or the grid; both are tested again after each step that
    // waits.
    if (!self || !grid)
        return;

    if (write) {
        // First the panel's own number in that slot: a slot the panel holds is not overwritten.
        g->PEditor()->SetUpdateRejected(true);
        monitor->Cmd8Click(g);
        if (!self || !grid)
            return;
        QString held;
        // The reading call has put the panel's number in the slot, so it is taken as text first
        // and the entered number restored afterwards; the other order would lose it.
        number->UpdValues(held, row, 'R');
        putSlot(saved);
        image->SetModified(wasModified);
        if (!held.isEmpty()) {
            // A second digit "F" is the mark of a read that failed: the monitor told it.
            const bool taken = held.size() < 2 || held[1].toUpper() != QLatin1Char('F');
            tellRegistration(taken ? Msg(15) : QString(), withoutTimeMark(held));
            g->PEditor()->SetUpdateRejected(false);
            g->SetText();
            return;
        }
        // The same device may stand in another slot of the panel (the top nibble aside).
        const QByteArray panelTable = [&] {
            TDataInfo* info = panelInfo();
            // Without the block the table is empty, the loop below does not run and no duplicate
            // is found.
            return info ? info->Buffer().mid(panelTableAddress(), kPanelRecords * kRecord) : QByteArray();
        }();
        for (int r = 0; r + 4 <= panelTable.size(); r += kRecord) {
            // Three bytes and the low half of the fourth are compared, so 45 23 21 05 equals 45 23
            // 21 F5: a keyfob with the time mark is the same device.
            if (panelTable.mid(r, 3) == saved.left(3) && (uchar(panelTable[r + 3]) & 0x0F) == (uchar(saved[3]) & 0x0F)) {
                tellRegistration(Msg(13), g->GetEditText(g->Col(), row));
                g->PEditor()->SetUpdateRejected(false);
                g->SetText();
                return;
            }
        }
    }

    g->PEditor()->SetUpdateRejected(false);
    // A removal sends four zero bytes. A write with the time form visible sets the top digit to F:
    // 0x05212345 goes out as 0xF5212345, and the grids show it with 0 again.
    QByteArray sent = saved;
    if (!write)
        sent = QByteArray(4, '\0');
    else if (!widget("TimeForm")->isHidden())
        sent[3] = char(uchar(sent[3]) | 0xF0);
    putSlot(sent);
    monitor->Cmd8Click(g);
    if (!self || !grid)
        return;
    // Unchanged bytes after the call mean that the panel accepted them.
    if (slot() != sent) {
        // The panel did not take it (the monitor marked the slot and told why).
        putSlot(write ? QByteArray(4, '\0') : saved);
        image->SetModified(wasModified || write);
    } else {
        // A write without the time mark leaves the bytes as entered and so does not itself mark
        // the image as changed; a mark or a removed number does.
        image->SetModified(wasModified || slot() != saved);
        // The mirror of the panel's table follows each accepted change, so the next duplicate
        // search sees it. The offset is counted from the first zone.
        if (const TParameter* zones = mapParam("RNZone"))
            putInfo(at - zones->Address(), slot());
    }
    g->SetText();
}

}  // namespace pravel
