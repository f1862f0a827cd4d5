/*
 * Keeps the status of a panel in five four-byte blocks and runs a monitor window that shows them
 * and sends commands. TarselStatus cuts the replies of three link variants into the same blocks,
 * which storeBlock merges into status_ and clock_ under lock_. TmonTarsel_2 sends block records on
 * variants 0 and 3 and whole frames on variant 1, the latter built from the last stored state.
 * busy_ spans a command's wait, and the window may be destroyed in that time, so a QPointer is
 * tested before members are used again. FormShow must hand over the counts before variant 1 frames
 * can be cut correctly.
 */
#include "monitor/MonTarsel.h"

#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace pravel {

namespace {

// The five numbers must stay consecutive, with the clock lowest and the open zones highest:
// StoreBlock accepts exactly this range, and StoreStatusFrame takes a number below kClockBlock as
// a request for the whole status.
constexpr int kClockBlock = 0x2000;
constexpr int kPartitionBlock = 0x2001;
constexpr int kBypassBlock = 0x2002;
constexpr int kSystemBlock = 0x2003;
constexpr int kOpenBlock = 0x2004;

template <typename T>
T* mapComponent(const char* reference)
{
    // Null when the reference leads to nothing or to an object of another type, so callers have to
    // test the result.
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

int itemCountOf(const char* reference, int fallback)
{
    const TParameter* p = mapComponent<TParameter>(reference);
    return p ? p->ItemCount() : fallback;
}

quint32 lsb32(const uchar* b)
{
    // Lowest byte first, so bit 0 of the first byte belongs to zone 1. Bytes 01 00 00 80 give
    // 0x80000001, zones 1 and 32. The casts come before the shifts because a byte shifted by 24 as
    // a signed int could overflow.
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

QString message42()
{
    return MessageOr(42, QStringLiteral("Sending Command."));
}

// Every data column read-only and no handler that rewrites a cell's text: the cells show their
// parameters' texts as they are.
bool allColumnsReadOnly(const TParamGrid& grid)
{
    // A handler may change what a cell shows, so a grid that has one does not qualify, whatever
    // its columns are. The loop starts at 1 and leaves column 0 out of the test.
    if (grid.BeforeSetText())
        return false;
    for (int col = 1; col < grid.ColCount(); ++col) {
        if (!grid.IsReadOnlyCol(col))
            return false;
    }
    return true;
}

}  // namespace

// --- data half ----------------------------------------------------------------------------------

TarselStatus::TarselStatus() : MonitorStatusBase(kStatusLength), clock_(4, '\0'), sysBlock_(kSysLen + 2 + 4, '\0') {}

void TarselStatus::SetCounts(int partCount, int zoneCount)
{
    // Both counts are brought into range before use, so the frame cutting works with 1 to 4
    // partition bytes and 1 to 4 zone bytes. Zones are rounded up to whole bytes: 9 zones need 2,
    // 32 need 4. sysBlock_ is resized under the same lock so that its length always agrees with
    // the two counts.
    std::lock_guard<std::mutex> lock(lock_);
    partCount_ = std::clamp(partCount, 1, 4);
    zoneByteCount_ = std::clamp((std::clamp(zoneCount, 1, 32) + 7) / 8, 1, 4);
    sysBlock_.resize(kSysLen + partCount_ + zoneByteCount_, '\0');
}

int TarselStatus::PartCount() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return partCount_;
}

int TarselStatus::ZoneByteCount() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return zoneByteCount_;
}

QByteArray TarselStatus::ClockBytes() const
{
    std::lock_guard<std::mutex> lock(lock_);
    // Built from pointer and length, which copies the bytes, so the caller's array does not share
    // the buffer that storeBlock writes.
    return QByteArray(clock_.constData(), clock_.size());
}

QByteArray TarselStatus::SysBlock() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return QByteArray(sysBlock_.constData(), sysBlock_.size());
}

QDateTime TarselStatus::ClockTime(const QByteArray& clockBytes)
{
    // Too few bytes give an invalid time, which GetSysDTime turns into an empty text.
    if (clockBytes.size() < 4)
        return QDateTime();
    // The first byte is the highest. From the top the word holds 7 bits of year, 4 of month, 5 of
    // day, 5 of hour, 6 of minute and 5 of seconds in steps of two. Bytes 30 6F 6C 4A read as year
    // 24, month 3, day 15, 13:34 and 10 steps: 15 March 2024, 13:34:20.
    quint32 w = 0;
    for (int i = 0; i < 4; ++i)
        w = (w << 8) | quint8(clockBytes[i]);
    const int y = int(w >> 25);
    // Year values below 50 count from 2000, the others from 1900: 49 is 2049, 50 is 1950.
    const QDate date(y < 50 ? 2000 + y : 1900 + y, int((w >> 21) & 0x0F), int((w >> 16) & 0x1F));
    const int hour = int((w >> 11) & 0x1F);
    const int minute = int((w >> 5) & 0x3F);
    if (!date.isValid() || hour > 23 || minute > 59)
        return QDateTime();
    // The five-bit field can hold 30 or 31, which would make 60 or 62 seconds and an invalid
    // QTime; such values are held at 59.
    return QDateTime(date, QTime(hour, minute, std::min(int(w & 0x1F) * 2, 59)));
}

void TarselStatus::storeBlock(int which, const uchar* b)
{
    // The caller must hold lock_ and supply four readable bytes; neither is checked here. In
    // status_, bytes 0 to 3 are the partitions, 4 to 7 the system block, 8 to 39 the zones and 72
    // to 78 the seven relays.
    uchar* s = reinterpret_cast<uchar*>(status_.data());
    switch (which) {
    case kClockBlock:
        // The clock goes to its own buffer; the status block is not changed by it.
        std::copy_n(b, 4, reinterpret_cast<uchar*>(clock_.data()));
        break;
    case kPartitionBlock:
        std::copy_n(b, 4, s);
        break;
    case kBypassBlock: {
        const quint32 bits = lsb32(b);
        for (int z = 1; z <= 32; ++z) {
            uchar& zone = s[7 + z];
            // Bit 1 of a zone byte means bypassed, bit 0 open. Setting the bypass clears the open
            // bit, so 0x01 becomes 0x02. Taking the bypass away leaves bit 0 at 0 until an open
            // block arrives.
            if (bits & (1u << (z - 1)))
                zone = uchar((zone | 0x02) & ~0x01);
            else
                zone = uchar(zone & ~0x02);
        }
        break;
    }
    case kSystemBlock:
        // Relay r is bit r - 1 of the third byte: 0x05 sets relays 1 and 3. Just bit 0 of each
        // relay byte is replaced; its other bits stay.
        for (int r = 1; r <= 7; ++r)
            s[71 + r] = uchar((s[71 + r] & ~0x01) | ((b[2] >> (r - 1)) & 0x01));
        std::copy_n(b, 4, s + 4);
        break;
    case kOpenBlock: {
        // Depends on the bypass bits already stored. A zone that has just lost its bypass must
        // have had that block applied first, or its open bit would be passed over here.
        const quint32 bits = lsb32(b);
        for (int z = 1; z <= 32; ++z) {
            uchar& zone = s[7 + z];
            // A bypassed zone is never shown open.
            if (!(zone & 0x02))
                zone = uchar((zone & ~0x01) | ((bits >> (z - 1)) & 0x01));
        }
        break;
    }
    default:
        break;
    }
}

bool TarselStatus::StoreBlock(int which, const QByteArray& data)
{
    // storeBlock reads four bytes without a check, so shorter data has to be turned away here.
    if (which < kClockBlock || which > kOpenBlock || data.size() < 4)
        return false;
    std::lock_guard<std::mutex> lock(lock_);
    storeBlock(which, reinterpret_cast<const uchar*>(data.constData()));
    return true;
}

bool TarselStatus::StoreStatusFrame(int which)
{
    // The link variant decides the form of the reply. With a number below kClockBlock, variants 1
    // and 3 store a whole status; otherwise the reply holds the one block named by the argument.
    // On false nothing has been stored.
    const LinkState& l = Link();
    const int variant = l.LinkVariant.load();
    // One look at the reply slot: the frame and the one before it belong together.
    const int slot = l.Reply();
    const QByteArray f = l.UnitBytes(slot);
    if (f.isEmpty())
        return false;
    // An index outside the frame reads as 0, so the cutting below cannot run past the end of a
    // frame.
    const auto byte = [](const QByteArray& frame, int i) { return i >= 0 && i < frame.size() ? uchar(frame[i]) : uchar(0); };
    // Four bytes of a frame from an offset; what lies past the bytes that belong there reads 0.
    const auto four = [&byte](const QByteArray& frame, int from, int count) {
        // The array starts as zeros, so a count below 4 leaves the rest 0: with two partitions,
        // partition bytes 3 and 4 of the block are 0.
        std::array<uchar, 4> b{};
        for (int i = 0; i < std::min(count, 4); ++i)
            b[size_t(i)] = byte(frame, from + i);
        return b;
    };

    if (variant == 1 && which < kClockBlock) {
        const bool w = byte(f, 0) == 'W';
        // The "W" frame: 'W', system bytes 0 to 2 (byte 3 is the relay byte), then the clock word.
        if (w && f.size() < 8)
            return false;
        // With a "W" frame the status frame is the one in the slot before it. Adding kSlots before
        // the remainder lets slot 0 wrap to the last slot instead of becoming -1. Any other frame
        // is taken as the status frame itself and brings neither clock nor system bytes.
        const QByteArray s = w ? l.UnitBytes((slot + LinkState::kSlots - 1) % LinkState::kSlots) : f;
        // The upper half of the first byte must be 3; the lower half is the count tested below.
        if (s.isEmpty() || (byte(s, 0) >> 4) != 3)
            return false;
        std::lock_guard<std::mutex> lock(lock_);
        // The counts are read from the members under the lock already held; PartCount() would lock
        // the same mutex a second time.
        const int parts = partCount_;
        const int zoneBytes = zoneByteCount_;
        // The status frame: partition bytes, zone bypass bytes, zone open bytes.
        const int needed = 1 + parts + 2 * zoneBytes;
        // Both the received length and the frame's own count must cover the fields. Two partitions
        // and four zone bytes need 1 + 2 + 8 = 11 bytes, so the first byte must be at least 0x3A.
        if (s.size() < needed || (byte(s, 0) & 0x0F) + 1 < needed)
            return false;
        // sysBlock_ gathers the relay byte, the partition bytes and the bypass bytes as the panel
        // sent them. commandFrameData puts them into the next command frame, so what the command
        // does not change is sent back as it was.
        if (w)
            sysBlock_[0] = char(byte(f, 3));
        for (int i = 0; i < parts + zoneBytes; ++i)
            sysBlock_[kSysLen + i] = char(byte(s, 1 + i));
        // The temporary array lives until the end of the statement, long enough for storeBlock to
        // read it.
        if (w)
            storeBlock(kClockBlock, four(f, 4, 4).data());
        storeBlock(kPartitionBlock, four(s, 1, parts).data());
        // The bypass bytes have to be stored before the open bytes, because storing the open bits
        // skips zones that are still marked as bypassed.
        storeBlock(kBypassBlock, four(s, parts + 1, zoneBytes).data());
        if (w)
            storeBlock(kSystemBlock, four(f, 1, 4).data());
        storeBlock(kOpenBlock, four(s, parts + zoneBytes + 1, zoneBytes).data());
        return true;
    }

    if (variant == 3 && which < kClockBlock) {
        // "UD" 0x20 0x00 and the whole status: at least 23 bytes after the count.
        if (f.size() < 25 || byte(f, 0) < 23 || byte(f, 4) != 0x20 || byte(f, 5) != 0x00)
            return false;
        std::lock_guard<std::mutex> lock(lock_);
        storeBlock(kClockBlock, four(f, 21, 4).data());
        storeBlock(kPartitionBlock, four(f, 6, 4).data());
        storeBlock(kBypassBlock, four(f, 10, 4).data());
        storeBlock(kSystemBlock, four(f, 18, 4).data());
        storeBlock(kOpenBlock, four(f, 14, 4).data());
        return true;
    }

    // Variant 0: the "UD" reply to the read of one block carries its four bytes.
    if (which < kClockBlock || which > kOpenBlock)
        return false;
    // The count of 6 covers the two letters "UD" and four data bytes. The reply does not name its
    // block here, so the data is filed under the number the caller gives.
    if (f.size() < 8 || (byte(f, 0) & 0x3F) < 6 || f.mid(2, 2) != "UD")
        return false;
    std::lock_guard<std::mutex> lock(lock_);
    storeBlock(which, four(f, 4, 4).data());
    return true;
}

// --- window --------------------------------------------------------------------------------------

TmonTarsel_2::TmonTarsel_2(QWidget* parent) : MonitorForm(QStringLiteral("monTarsel_2"), std::make_shared<TarselStatus>(), parent)
{
    // The handlers are registered before LoadForm, which takes the table along with the form.
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("Cmd1Click"), &TmonTarsel_2::Cmd1Click);
    Handle(handlers, QStringLiteral("CancelBellClick"), &TmonTarsel_2::CancelBellClick);
    Handle(handlers, QStringLiteral("RSResetClick"), &TmonTarsel_2::RSResetClick);
    Handle(handlers, QStringLiteral("DnlDTimeClick"), &TmonTarsel_2::DnlDTimeClick);
    Handle(handlers, QStringLiteral("UpdZoneClick"), &TmonTarsel_2::UpdZoneClick);
    Handle(handlers, QStringLiteral("ZoneGrdKeyPress"), &MonitorForm::ZoneGrdKeyPress);
    Handle(handlers, QStringLiteral("ZoneGrdDblClick"), &MonitorForm::ZoneGrdDblClick);
    Handle(handlers, QStringLiteral("MinEdBeforeUpdate"), &MonitorForm::MinEdBeforeUpdate);
    Handle(handlers, QStringLiteral("MinEdBeforeSetText"), &MonitorForm::MinEdBeforeSetText);
    Handle(handlers, QStringLiteral("stdCloseBtnClick"), &MonitorForm::stdCloseBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/monTarsel_2.form"), handlers);
    DTimeGrp = form.Get<QGroupBox>(QStringLiteral("DTimeGrp"));
    CurDT = form.Get<QLabel>(QStringLiteral("CurDT"));
    Day = form.Get<TParEdit>(QStringLiteral("Day"));
    Month = form.Get<TParEdit>(QStringLiteral("Month"));
    Year = form.Get<TParEdit>(QStringLiteral("Year"));
    HourEd = form.Get<TParEdit>(QStringLiteral("HourEd"));
    CurTS1 = form.Get<QLabel>(QStringLiteral("CurTS1"));
    MinEd = form.Get<TParEdit>(QStringLiteral("MinEd"));
    KeepTypedClock(HourEd, MinEd);
    DnlDTime = form.Get<QPushButton>(QStringLiteral("DnlDTime"));
    Partition = form.Get<QGroupBox>(QStringLiteral("Partition"));
    Part = form.Get<TParamGrid>(QStringLiteral("Part"));
    Part_3 = form.Get<TParamGrid>(QStringLiteral("Part_3"));
    Cmd1 = form.Get<QPushButton>(QStringLiteral("Cmd1"));
    Cmd2 = form.Get<QPushButton>(QStringLiteral("Cmd2"));
    Cmd4 = form.Get<QPushButton>(QStringLiteral("Cmd4"));
    Cmd5 = form.Get<QPushButton>(QStringLiteral("Cmd5"));
    Zones = form.Get<QGroupBox>(QStringLiteral("Zones"));
    ZoneGrd = form.Get<TParamGrid>(QStringLiteral("ZoneGrd"));
    UpdZone = form.Get<QPushButton>(QStringLiteral("UpdZone"));
    UnbypAll = form.Get<QPushButton>(QStringLiteral("UnbypAll"));
    Releay = form.Get<QGroupBox>(QStringLiteral("Releay"));
    RelGrd = form.Get<TParamGrid>(QStringLiteral("RelGrd"));
    UpdRel = form.Get<QPushButton>(QStringLiteral("UpdRel"));
    System = form.Get<QGroupBox>(QStringLiteral("System"));
    CancelBell = form.Get<QPushButton>(QStringLiteral("CancelBell"));
    RSReset = form.Get<QPushButton>(QStringLiteral("RSReset"));
    stdCloseBtn = form.Get<QPushButton>(QStringLiteral("stdCloseBtn"));
    CurCmdResult = form.Get<QLabel>(QStringLiteral("CurCmdResult"));
    Oper24 = qobject_cast<TParameter*>(form.Find(QStringLiteral("Oper24")));
    Oper25 = qobject_cast<TParameter*>(form.Find(QStringLiteral("Oper25")));
    // May be null if the map has no such block; DnlDTimeClick tests it before reading the bytes.
    clock_ = mapComponent<TDataInfo>("ParameterTarsel.StaDTime");
    // The clock and indicator editors hold a few characters; the zone grid takes the room.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (TParEdit* editor : {Day, Month, HourEd, MinEd})
        editor->setMaximumWidth(digit * 6);
    Year->setMaximumWidth(digit * 8);
    for (TParEdit* editor : System->findChildren<TParEdit*>())
        editor->setMaximumWidth(digit * 10);
    // Set here and again in FormShow, since the window may be shown again on a link of another
    // variant.
    frameMode_ = Link().LinkVariant.load() == 1;
    handOverCounts();
}

TmonTarsel_2::~TmonTarsel_2() = default;

TarselStatus& TmonTarsel_2::Data() const
{
    // The cast holds because the constructor gives the base a TarselStatus.
    return static_cast<TarselStatus&>(StatusHalf());
}

void TmonTarsel_2::handOverCounts()
{
    // The partitions of the frame-level status: two, four on type 14 (its own map's count).
    const bool xl = Link().LinkPanelType.load() == 14;
    const int parts = xl ? itemCountOf("ParameterTarselXL.StaSOper3", 4) : itemCountOf("ParameterTarsel.StaSOper3", 2);
    // The fallback counts apply when the map has no such parameter. SetCounts limits whatever
    // comes in.
    Data().SetCounts(parts, itemCountOf("ParameterTarsel.StaZLCD", 32));
}

TParamGrid* TmonTarsel_2::partitionGrid() const
{
    // The same rule as the choice in FormShow, so the commands read the selected row from the grid
    // that the operator sees.
    return Link().LinkPanelType.load() == 3 ? Part_3 : Part;
}

QString TmonTarsel_2::GetSysDTime() const
{
    const QDateTime time = TarselStatus::ClockTime(Data().ClockBytes());
    return time.isValid() ? FormatDateStamp(time, 0) : QString();
}

bool TmonTarsel_2::EnableCommands()
{
    const LinkState& l = Link();
    // Commands need a connected link, an identified panel and no running transfer. The two update
    // buttons also need pending marks, as without any there is nothing to change.
    const bool allowed = l.LinkConnected.load() && !l.TransferActive.load() && l.PanelIdentified.load();
    for (QPushButton* b : {Cmd1, Cmd2, Cmd4, Cmd5, DnlDTime, CancelBell, RSReset, UnbypAll})
        b->setEnabled(allowed);
    UpdZone->setEnabled(allowed && zonesPending_);
    UpdRel->setEnabled(allowed && relaysPending_);
    return allowed;
}

void TmonTarsel_2::UpdateControls()
{
    // The clock text and the buttons are brought up to date even while the window is hidden. The
    // order of the test below matters: a hidden window returns before it takes over the status
    // block.
    const QString clockText = GetSysDTime();
    ShowPanelTime(clockText);
    EnableCommands();
    if (!isVisible() || !TakeStatusBlock())
        return;
    CurDT->setText(clockText);
    for (QObject* o : findChildren<QObject*>()) {
        if (auto* editor = qobject_cast<TParEdit*>(o)) {
            // The clock editors keep what the operator typed; a grid fills its own editor.
            if (editor->isHidden() || editor->Grid() || DTimeGrp->isAncestorOf(editor))
                continue;
            editor->SetText();
        } else if (auto* grid = qobject_cast<TParamGrid*>(o)) {
            if (grid->isHidden())
                continue;
            // Once filled, a grid of read-only columns takes each cell's text straight from its
            // parameter, and only a text that changed is redrawn. Reloading every cell through
            // the grid's in-place editor laid each text out twice and repainted the grid whole,
            // at every status.
            if (gridsFilled_ && allColumnsReadOnly(*grid))
                grid->UpdateROnly();
            else
                grid->SetText();
        }
    }
    // From now on grids with nothing but read-only columns take the short way. FormShow resets
    // this, so the first refresh after each showing fills every visible grid in full.
    gridsFilled_ = true;
}

void TmonTarsel_2::FormShow()
{
    MonitorForm::FormShow();
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    ShowModelCaption();
    // What was typed at an earlier showing is forgotten before PresetClock fills the editors
    // below.
    ForgetTypedClock();
    frameMode_ = l.LinkVariant.load() == 1;
    // The connected panel may differ from the one of the last showing, so the counts are handed
    // over again.
    handOverCounts();

    for (QWidget* w : {static_cast<QWidget*>(ZoneGrd), static_cast<QWidget*>(System), static_cast<QWidget*>(Partition),
                       static_cast<QWidget*>(Releay), static_cast<QWidget*>(Cmd4), static_cast<QWidget*>(UpdZone),
                       static_cast<QWidget*>(UnbypAll)})
        w->show();
    // Type 3 has two partitions of its own list; the zone descriptors stay the Tarsel map's.
    Part->setVisible(type != 3);
    Part_3->setVisible(type == 3);

    // The separator of the computer's time format.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    QString separator = QStringLiteral(":");
    for (const QChar c : format) {
        if (!c.isLetter() && !c.isSpace()) {
            separator = c;
            break;
        }
    }
    CurTS1->setText(separator);
    CurTS1->setAlignment(Qt::AlignCenter);

    // Oper24 takes the names of Oper25 without its two perimeter variants of "Ready Away
    // Bypassed" (line 1 keeps its own name).
    StringList& older = Oper24->LookUpListRef();
    const StringList& newer = Oper25->LookUpList();
    for (int line = 0; line < older.Count(); ++line) {
        if (line == 1)
            continue;
        const int from = line == 0 ? 0 : line + 1;
        if (from < newer.Count())
            older.SetStrings(line, newer.Names(from) + QLatin1Char('=') + older.ValueFromIndex(line));
    }
    // Type 2 firmware up to S020 knows only the older list.
    bool olderList = false;
    const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
    // Takes the three characters after the first "S" as a hexadecimal number: "S020" is 0x20 and
    // still gets the older list, "S021" does not. Fewer than three characters or other letters
    // select the newer list.
    if (const qsizetype s = version.indexOf(QLatin1Char('S')); s >= 0 && type == 2) {
        bool ok = false;
        const int number = version.mid(s + 1, 3).toInt(&ok, 16);
        olderList = ok && version.mid(s + 1, 3).size() == 3 && number <= 0x20;
    }
    if (auto* operation = mapComponent<TParameter>("ParameterTarsel.StaSOper"))
        operation->SetLookUpList(olderList ? Oper24->LookUpList() : Oper25->LookUpList());

    PresetClock(clock_, DTimeGrp, HourEd, MinEd);

    // Marks from an earlier showing must not reach the next command, so rows and pending flags are
    // cleared together. EnableCommands then disables both update buttons.
    ZoneGrd->UnSelAll();
    RelGrd->UnSelAll();
    zonesPending_ = false;
    relaysPending_ = false;
    gridsFilled_ = false;
    // The zone rows follow the zone count of the connected panel.
    ZoneGrd->Loaded();
    RelGrd->Loaded();
    Part->Loaded();
    Part_3->Loaded();
    TellOutcome(QString());
    EnableCommands();
    resize(std::max(sizeHint().width(), 648), std::max(sizeHint().height(), 474));
}

// --- marks -----------------------------------------------------------------------------------------

void TmonTarsel_2::MarkToggled(TParamGrid* grid)
{
    // The answer of ToggleRowMark becomes the pending flag of the grid, and EnableCommands opens
    // or closes the matching update button by it. Marks in other grids set no flag.
    if (grid == ZoneGrd)
        zonesPending_ = ToggleRowMark(grid);
    else if (grid == RelGrd)
        relaysPending_ = ToggleRowMark(grid);
    else
        ToggleRowMark(grid);
    EnableCommands();
}

// --- commands ----------------------------------------------------------------------------------------

QByteArray TmonTarsel_2::ClockWord(int year, int month, int day, int hour, int minute, int halfSeconds)
{
    // The reverse of ClockTime. The year is passed without its century and the seconds in steps of
    // two: 24, 3, 15, 13, 34, 10 give 0x306F6C4A. Each field is masked to its width so that a
    // large value cannot spill into its neighbour.
    const quint32 word = (quint32(year & 0x7F) << 25) | (quint32(month & 0x0F) << 21) | (quint32(day & 0x1F) << 16) |
                         (quint32(hour & 0x1F) << 11) | (quint32(minute & 0x3F) << 5) | quint32(halfSeconds & 0x1F);
    // The highest byte goes first, giving 30 6F 6C 4A, the order in which ClockTime reads them.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((word >> (24 - 8 * i)) & 0xFF);
    return b;
}

void TmonTarsel_2::tellLinkOutcome(bool sent)
{
    // A lost connection is told apart from a refusal, because only in the second case can the
    // operator simply try again.
    if (sent)
        TellOutcome(QStringLiteral("Command sent."));
    else if (!Link().LinkConnected.load())
        TellOutcome(QStringLiteral("The connection to the panel was lost. The command did not reach the panel."));
    else
        TellOutcome(QStringLiteral("The panel did not take the command."));
}

bool TmonTarsel_2::SendCommand(const QString& address, const QByteArray& record)
{
    // Covers the variants that take a record at a block address. After the write the form may be
    // gone, and then only the local result is used. The status answer is stored while busy_ is
    // still set, with 0 as the number so that it is read as a whole status.
    if (busy_)
        return false;
    EnableCommands();
    if (!CommandAllowed())
        return false;
    QPointer<TmonTarsel_2> self(this);
    busy_ = true;
    TellOutcome(message42());
    const int result = DownloadCommandBlock(address, record);
    if (!self)
        return (result & 1) != 0;
    // On variant 3 the answer to a command record may carry the whole status.
    if (Link().LinkVariant.load() == 3 && Link().Reply() != LinkState::kNoReply && Data().StoreStatusFrame(0))
        Data().StatusArrived();
    busy_ = false;
    EnableCommands();
    tellLinkOutcome((result & 1) != 0);
    return (result & 1) != 0;
}

QByteArray TmonTarsel_2::commandFrameData() const
{
    const QByteArray sys = Data().SysBlock();
    // Two leading bytes, the last known system, partition and bypass bytes, and one closing byte;
    // the ones added here are 0. Partition p therefore sits at index kSysLen + p + 1, and the
    // relay byte, the first of the copy, at index 2.
    QByteArray data(2, '\0');
    data += sys;
    data.append('\0');
    return data;
}

bool TmonTarsel_2::beginFrameCommand(const MonitorCommandClaim& claim, bool cancelable)
{
    // The claim belongs to the caller and holds the link until it goes out of scope. On true,
    // busy_ is set and the notice is open; the caller has to undo both.
    if (!claim.Held()) {
        TellLinkBusy();
        return false;
    }
    busy_ = true;
    ShowNotify(windowTitle(), message42(), cancelable);
    EnableCommands();
    // The answer to the last status request is taken first, so it is not read as the command's.
    if (Link().Reply() == LinkState::kNoReply)
        WaitReply(false);
    return true;
}

bool TmonTarsel_2::sendFrame(const QByteArray& command, const QByteArray& data, int waitMs, const QString& done)
{
    LinkState& l = Link();
    QPointer<TmonTarsel_2> self(this);
    if (l.TcpMode.load()) {
        // The frame-level commands are serial-line requests; the TCP link never carries them.
        const QString why = QStringLiteral("This command cannot be sent over a TCP/IP connection.");
        TellOutcome(why);
        MsgBox(why, windowTitle(), MB_ICONINFORMATION);
        return false;
    }
    MonitorCommandClaim claim;
    if (!beginFrameCommand(claim, false))
        return false;
    // Command and data are left in the link state first, because SendFrame takes no arguments and
    // works from there.
    l.PendingCommand.Set(command);
    l.PendingData.Set(data);
    const bool up = l.LinkConnected.load();
    if (up) {
        SendFrame();
        ShowBlockHex(quint8(command[0]), reinterpret_cast<const uchar*>(data.constData()), int(data.size()));
        // The window can be destroyed during this wait, which is why self is tested before busy_
        // is cleared below.
        DelayMs(waitMs, 'N');
    }
    if (NotifyNotCancelled())
        CloseNotify();
    // True means that the link was up before and after the wait. It is not a confirmation by the
    // panel, since no answer is checked here.
    const bool stillUp = up && l.LinkConnected.load();
    if (!self)
        return stillUp;
    busy_ = false;
    if (stillUp)
        TellOutcome(done);
    else
        TellOutcome(QStringLiteral("The connection to the panel was lost. The command may not have reached the panel."));
    return stillUp;
}

bool TmonTarsel_2::ExchangeCommand(int kind, const QByteArray& data)
{
    if (busy_ || !CommandAllowed())
        return false;
    QByteArray frame;
    // The command byte for kinds 1 to 4; kind 0, the clock, replaces it by "d" and sends its four
    // bytes alone.
    QByteArray command(1, char(0xE0));
    if (kind == 0) {
        if (data.size() < 4)
            return false;
        command = "d";
        frame = data.left(4);
    } else {
        frame = commandFrameData();
        switch (kind) {
        case 1: frame[1] = 1; break;
        case 2: frame[0] = 1; break;
        // The data byte is the button's action. Action 1 adds bit 6 to the partition's present
        // byte, so 0x05 becomes 0x45; 3 and 4 replace the byte by 0x0B and 0x0C, and other values
        // replace it by 0.
        case 3: {
            const int b = data.isEmpty() ? -1 : quint8(data[0]);
            const int p = partitionGrid()->Row();
            const int at = TarselStatus::kSysLen + p + 1;
            // Row 0 is no partition, and a row above the partition count would land in the bypass
            // bytes. The last test keeps the closing byte of the frame out of reach.
            if (p < 1 || p > Data().PartCount() || at >= frame.size() - 1) {
                TellOutcome(QStringLiteral("Choose a sub-system first."));
                return false;
            }
            if (b == 1)
                frame[at] = char(quint8(frame[at]) | 0x40);
            else
                frame[at] = char(b == 3 ? 0x0B : b == 4 ? 0x0C : 0x00);
            break;
        }
        case 4: frame[frame.size() - 1] = 1; break;
        default: return false;
        }
    }
    QPointer<TmonTarsel_2> self(this);
    // sendFrame returns even when the window is gone, so the buttons are touched only after self
    // has been tested.
    const bool sent = sendFrame(command, frame, CurrentLinkTiming().TarselCommandFrameWaitMs, QStringLiteral("Command sent."));
    if (self)
        EnableCommands();
    return sent;
}

void TmonTarsel_2::Cmd1Click(QObject* sender)
{
    const QString name = sender ? sender->objectName() : QString();
    // The action comes from the fourth character of the button's name, less one: "Cmd4" gives 3. A
    // short name or a character that is no digit ends up negative and does nothing.
    const int b = name.size() >= 4 ? name.at(3).digitValue() - 1 : -1;
    if (b < 0)
        return;
    if (frameMode_) {
        ExchangeCommand(3, QByteArray(1, char(b)));
        return;
    }
    if (busy_)
        return;
    EnableCommands();
    if (!CommandAllowed())
        return;
    const int row = partitionGrid()->Row();
    if (row < 1) {
        TellOutcome(QStringLiteral("Choose a sub-system first."));
        return;
    }
    QPointer<TmonTarsel_2> self(this);
    busy_ = true;
    TellOutcome(message42());
    // Grid rows count from 1, the partition passed on from 0, so row 1 is sent as 0.
    const int result = SendArmCommand(sender, quint8(row - 1));
    if (!self)
        return;
    if (Link().LinkVariant.load() == 3 && Link().Reply() != LinkState::kNoReply && Data().StoreStatusFrame(0))
        Data().StatusArrived();
    busy_ = false;
    EnableCommands();
    tellLinkOutcome((result & 1) != 0);
}

void TmonTarsel_2::CancelBellClick(QObject*)
{
    if (frameMode_)
        ExchangeCommand(1, QByteArray());
    else
        SendCommand(QStringLiteral("0x2003"), QByteArray("\x6C\x00\x00\x00", 4));
}

void TmonTarsel_2::RSResetClick(QObject*)
{
    if (frameMode_)
        ExchangeCommand(4, QByteArray());
    else
        SendCommand(QStringLiteral("0x2004"), QByteArray("\xC3\x00\x00\x00", 4));
}

void TmonTarsel_2::DnlDTimeClick(QObject*)
{
    int day = 0;
    int month = 0;
    int year = 0;
    if (!ClockDateEntered(Day, Month, Year, day, month, year))
        return;
    // The bytes up to b[5] are read below, so a missing or shorter block sends nothing.
    if (!clock_ || clock_->ByteCount() < 6)
        return;
    uchar* b = clock_->Bytes();
    b[2] = uchar(year - 2000);
    // The block keeps its fields apart: day in the low five bits of b[0], month in the upper half
    // of b[1], half seconds from bit 1 of b[3], minutes from bit 2 of b[4], hours in b[5]. A b[1]
    // of 0x30 is March and a b[4] of 0x88 is minute 34.
    const QByteArray word = ClockWord(b[2], b[1] >> 4, b[0] & 0x1F, b[5] & 0x1F, b[4] >> 2, (b[3] >> 1) & 0x1F);
    if (frameMode_) {
        ExchangeCommand(0, word);
    } else {
        SendCommand(QStringLiteral("0x2000"), word);
        CurDT->setText(GetSysDTime());
    }
}

bool TmonTarsel_2::writeConfirmed(int block, const QByteArray& record, quint32 wanted, bool& ended)
{
    LinkState& l = Link();
    // Only zones with a row in the grid are compared later: 8 rows below the heading give 0xFF.
    // From 32 on the mask is written out, because shifting a 32-bit value by 32 is undefined.
    const quint32 zoneMask = ZoneGrd->RowCount() - 1 >= 32 ? 0xFFFFFFFFu : (1u << (ZoneGrd->RowCount() - 1)) - 1;
    // Up to three rounds, each made of the address announcement, the record and the check of the
    // values that came back. A cancelled notice stops the loop before the next round; ended stops
    // it at once, since no further exchange is possible.
    for (int attempt = 1; attempt <= 3 && NotifyNotCancelled(); ++attempt) {
        SetNotifyText(FillMsg(message42(), attempt));
        DelayMs(CurrentLinkTiming().TarselAttemptPauseMs, 'N');
        // Tested after the pause, as the link may have dropped in the meantime.
        if (!l.LinkConnected.load())
            return false;
        SendRequest("DA", QByteArray(1, char(block >> 8)) + char(block & 0xFF));
        bool wrong = false;
        // For block 0x2002 the answer must be 0x2006. Any other value means that the panel would
        // write elsewhere, so the record is not sent in this round.
        int value = 0;
        // The write address reads 4 ahead of the block the panel was given.
        if (!ExchangeBlockRequest(l.WriteAckAddress.load(), ended, wrong, value) || wrong || value - 4 != block) {
            if (ended)
                return false;
            l.CountError();
            continue;
        }
        SendRequest("DD", record);
        ShowBlockHex(block, reinterpret_cast<const uchar*>(record.constData()), int(record.size()));
        QByteArray reply;
        int kind = 0;
        // The data starts at byte 4 and four bytes are compared, so a reply below 8 bytes cannot
        // confirm anything and leads to the next round.
        if (!ExchangeBlockRequest(block, ended, wrong, kind, &reply) || wrong || reply.size() < 8) {
            if (ended)
                return false;
            continue;
        }
        const auto* d = reinterpret_cast<const uchar*>(reply.constData()) + 4;
        // Zones are compared under the mask, so bits of zones without a row do not matter. For
        // relays, the third byte of the block must equal the wanted bits.
        const bool confirmed = block == kBypassBlock ? (lsb32(d) & zoneMask) == (wanted & zoneMask) : d[2] == wanted;
        if (confirmed) {
            // Stores the values the panel returned, not the ones sent. The refresh is left to the
            // caller, which calls StatusArrived once busy_ is cleared.
            Data().StoreBlock(block, reply.mid(4, 4));
            return true;
        }
    }
    return false;
}

void TmonTarsel_2::UpdZoneClick(QObject* sender)
{
    if (busy_)
        return;
    LinkState& l = Link();
    const bool relays = sender == UpdRel;
    // The local array must live as long as s, which points into it. One copy also means that all
    // bits below are worked out from the same status.
    const QByteArray status = Data().Status();
    const auto* s = reinterpret_cast<const uchar*>(status.constData());
    quint32 bypass = 0;
    quint8 relayBits = 0;
    if (relays) {
        // A mark toggles a relay: the wanted bit is the present state, inverted where the row is
        // marked.
        for (int r = 1; r <= 7; ++r)
            relayBits |= quint8((((s[71 + r] & 0x01) != 0) != RelGrd->RowSelected(r)) ? 1u << (r - 1) : 0u);
    } else if (sender == UpdZone) {
        // Zones work the same way. If zone 1 is bypassed and rows 1 and 3 are marked, zone 1 is
        // released and zone 3 bypassed, so bypass is 0x04. A sender that is neither update button
        // leaves 0, a record that bypasses no zone.
        for (int z = 1; z <= 32; ++z)
            bypass |= (((s[7 + z] & 0x02) != 0) != ZoneGrd->RowSelected(z)) ? 1u << (z - 1) : 0u;
    }
    // Lowest byte first, the order lsb32 reads, so 0x04 goes out as 04 00 00 00.
    const QByteArray zoneRecord(reinterpret_cast<const char*>(std::array<uchar, 4>{uchar(bypass), uchar(bypass >> 8),
                                                                                    uchar(bypass >> 16), uchar(bypass >> 24)}
                                                                  .data()),
                                4);
    // Relays 1 and 3 give D3 05 05 00. The third byte is the one that writeConfirmed compares and
    // storeBlock takes the relays from.
    const QByteArray relayRecord = QByteArray(1, char(0xD3)) + char(relayBits) + char(relayBits) + '\0';
    TParamGrid* grid = relays ? RelGrd : ZoneGrd;
    // Works on members, so it may be called only after self has been tested. Rows and flag are
    // cleared together, otherwise the button would stay enabled without marks.
    const auto clearMarks = [&] {
        grid->UnSelAll();
        (relays ? relaysPending_ : zonesPending_) = false;
    };
    const int variant = l.LinkVariant.load();

    if (variant == 3) {
        if (busy_)
            return;
        EnableCommands();
        if (!CommandAllowed())
            return;
        QPointer<TmonTarsel_2> self(this);
        busy_ = true;
        TellOutcome(message42());
        const int result = DownloadCommandBlock(relays ? QStringLiteral("0x2003") : QStringLiteral("0x2002"),
                                                relays ? relayRecord : zoneRecord);
        if (!self)
            return;
        if (l.Reply() != LinkState::kNoReply && Data().StoreStatusFrame(0))
            Data().StatusArrived();
        busy_ = false;
        // The marks stay when the record was not taken, so the operator can press the button
        // again.
        if (result & 1)
            clearMarks();
        EnableCommands();
        tellLinkOutcome((result & 1) != 0);
        return;
    }

    if (variant == 1) {
        if (!CommandAllowed())
            return;
        // Starts from the last known state and replaces just the relay byte or the bypass bytes,
        // so the partitions are sent back unchanged.
        QByteArray frame = commandFrameData();
        if (relays) {
            frame[2] = char(relayBits);
        } else {
            const int parts = Data().PartCount();
            // The bypass bytes follow the partition bytes, lowest zones first; with two zone
            // bytes, zones 1 to 16 are written.
            for (int i = 0; i < Data().ZoneByteCount(); ++i)
                frame[2 + TarselStatus::kSysLen + parts + i] = char(bypass >> (8 * i));
        }
        QPointer<TmonTarsel_2> self(this);
        sendFrame(QByteArray(1, char(0xE0)), frame, CurrentLinkTiming().TarselChangeFrameWaitMs, QStringLiteral("Command sent."));
        if (!self)
            return;
        if (l.LinkConnected.load())
            clearMarks();
        EnableCommands();
        return;
    }

    // Variant 0: announce, write, read back.
    EnableCommands();
    if (!CommandAllowed())
        return;
    QPointer<TmonTarsel_2> self(this);
    bool confirmed = false;
    bool ended = false;
    bool cancelled = false;
    {
        // The claim lives in this inner block, so the link is free again before the marks, the
        // status and the outcome are dealt with below.
        MonitorCommandClaim claim;
        if (!beginFrameCommand(claim, true))
            return;
        const int block = relays ? kSystemBlock : kBypassBlock;
        confirmed = writeConfirmed(block, relays ? relayRecord : zoneRecord, relays ? relayBits : bypass, ended);
        // Read before CloseNotify, while the notice it asks about is still the one of this
        // command.
        cancelled = !NotifyNotCancelled();
        // The read-back must not be taken for the answer to the next status request.
        if (!ended)
            l.ExpectReply();
        if (NotifyNotCancelled())
            CloseNotify();
    }
    if (!self)
        return;
    busy_ = false;
    // The order matters: a confirmed change counts even if the link dropped afterwards, and a lost
    // link is reported before a cancellation. In all cases but the first the marks stay.
    if (confirmed) {
        clearMarks();
        // writeConfirmed has only stored the block; this call announces it like an ordinary
        // status.
        Data().StatusArrived();
        TellOutcome(QStringLiteral("The panel confirmed the change."));
    } else if (ended || !l.LinkConnected.load()) {
        TellOutcome(QStringLiteral("The connection to the panel was lost. The change was not confirmed; the marks stay."));
    } else if (cancelled) {
        TellOutcome(QStringLiteral("Cancelled. The change was not confirmed; the marks stay."));
    } else {
        TellOutcome(QStringLiteral("The panel did not confirm the change. The marks stay; press the button again to retry."));
    }
    EnableCommands();
}

}  // namespace pravel
