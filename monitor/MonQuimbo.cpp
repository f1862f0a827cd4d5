/*
 * Decodes a panel's status reply into a 12-byte status block and shows it in a monitor window that
 * also sends commands. QuimboStatus, the data half, fills the zone flags and the clock under
 * lock_; TmonQuimbo, the window, takes the block over in UpdateControls and refreshes its bound
 * editors and grids. FormShow fits groups, zone rows and buttons to the panel type and firmware
 * level. The commands written to the panel pass through runCommand, which checks that one is
 * allowed, marks the form busy and checks after the wait that the form still exists.
 */
#include "monitor/MonQuimbo.h"

#include "foundation/Messages.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/FieldChecks.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamModule.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "platform/Clock.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace pravel {

namespace {

// The reply to "UA": header (0x80 | count), 'X', "UD", data, check byte.
constexpr int kReplyHeader = 4;
// Bit 5 of a zone byte. UpdateControls masks with it to carry the operator's requests across a
// status takeover.
constexpr quint8 kBypassRequest = 0x20;

bool clockLevel()
{
    return Link().PanelVersionLevel.load() >= QuimboStatus::kFirstClockLevel;
}

// The data bytes a reply carries: no more than its header announces and no more than arrived.
int replyDataCount(const QByteArray& frame)
{
    // Shorter than header plus check byte means no data at all; the test also keeps frame[0]
    // readable on an empty frame.
    if (frame.size() < kReplyHeader + 1)
        return 0;
    // The announced count includes the two letters "UD". A first byte of 0x86 gives 6 - 2 = 4 data
    // bytes, and a frame of 9 bytes gives 9 - 4 - 1 = 4 as well.
    const int announced = (quint8(frame[0]) & 0x3F) - 2;
    const int received = int(frame.size()) - kReplyHeader - 1;
    // A count below 2 would turn negative, so the result is held at 0 or more.
    return std::max(0, std::min(announced, received));
}

}  // namespace

// --- data half ----------------------------------------------------------------------------------

bool QuimboStatus::StoreStatusFrame(int)
{
    // Both rejections come before anything is written, so a foreign or short reply leaves the
    // previous status and clock in place.
    const QByteArray frame = ReplyFrame();
    if (frame.mid(2, 2) != "UD")
        return false;
    const bool withClock = clockLevel();
    // The clock follows the four status bytes on the firmware that has one.
    if (replyDataCount(frame) < (withClock ? 10 : 4))
        return false;
    // Indexes data bytes without a check of its own; the length test above guarantees indexes 0 to
    // 3, and 4 to 9 when the clock is read.
    const auto d = [&frame](int i) { return quint8(frame[kReplyHeader + i]); };

    std::lock_guard<std::mutex> lock(lock_);
    if (withClock) {
        for (int i = 0; i < 6; ++i)
            clock_[size_t(i)] = d(4 + i);
    }
    for (int i = 0; i < 4; ++i)
        status_[i] = char(d(i));
    const quint8 bypassed = d(2);
    const quint8 open = d(3);
    for (int i = 0; i < 8; ++i) {
        // The mask drops the old open and bypassed bits and keeps the lower six, the request bit
        // among them. With open = 0x05 and bypassed = 0x04, zone 1 gets 0x80, zone 3 gets 0xC0 and
        // the other zones get neither bit.
        quint8 zone = quint8(status_[4 + i]) & 0x3F;
        if (open & (1u << i))
            zone |= 0x80;
        if (bypassed & (1u << i))
            zone |= 0x40;
        status_[4 + i] = char(zone);
    }
    return true;
}

void QuimboStatus::StatusArrived()
{
    // An even, nonzero low half of the state byte is cleared while the upper half stays: 0x86
    // becomes 0x80, 0x05 is odd and stays. With Visible() false the state is left as received.
    if (Visible()) {
        std::lock_guard<std::mutex> lock(lock_);
        // The panel reports its transitional (even) states too; the operator sees them as
        // disarmed.
        const quint8 state = quint8(status_[0]);
        if ((state & 0x0F) != 0 && (state & 0x01) == 0)
            status_[0] = char(state & 0xF0);
    }
    // Called after the inner block has ended, so lock_ is no longer held while the base class
    // runs.
    MonitorStatusBase::StatusArrived();
}

std::array<quint8, 6> QuimboStatus::ClockBytes() const
{
    // The array is copied under the lock, so the six bytes come from one status and not from two.
    std::lock_guard<std::mutex> lock(lock_);
    return clock_;
}

QString QuimboStatus::ClockText(const std::array<quint8, 6>& clock)
{
    // Bytes 0x2E 0x03 make 0x032E = 814 minutes, shown as 13:34. The month byte counts from 0, so
    // 2 is March, and a year byte of 24 is 2024. Six zero bytes give day 0, an invalid date, and
    // the text "? 00:00:00".
    const int minutes = clock[0] | (clock[1] << 8);
    const int day = clock[2] & 0x1F;
    const int month = (clock[3] & 0x0F) + 1;
    const int year = 2000 + clock[4];
    const int seconds = clock[5] & 0x3F;
    const QDate date(year, month, day);
    // A date the panel cannot mean (a clock not yet set) still shows its time.
    const QString dateText = date.isValid() ? FormatDateStamp(QDateTime(date, QTime(0, 0)), dsNoTime) : QStringLiteral("?");
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return dateText + QLatin1Char(' ') + two(minutes / 60) + QLatin1Char(':') + two(minutes % 60) +
           QLatin1Char(':') + two(seconds);
}

// --- window ------------------------------------------------------------------------------------

TmonQuimbo::TmonQuimbo(QWidget* parent) : MonitorForm(QStringLiteral("monQuimbo"), std::make_shared<QuimboStatus>(), parent)
{
    // The cast holds because the constructor hands the base a QuimboStatus. The pointer does not
    // own it; the base class keeps the object.
    quimbo_ = static_cast<QuimboStatus*>(&StatusHalf());
    // The table has to be complete before LoadForm, which receives it together with the form and
    // ties the names to these methods.
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("Cmd1Click"), &TmonQuimbo::Cmd1Click);
    Handle(handlers, QStringLiteral("UpdateClick"), &TmonQuimbo::UpdateClick);
    Handle(handlers, QStringLiteral("BCancelClick"), &TmonQuimbo::BCancelClick);
    Handle(handlers, QStringLiteral("DnlDTimeClick"), &TmonQuimbo::DnlDTimeClick);
    Handle(handlers, QStringLiteral("stdCloseBtnClick"), &TmonQuimbo::stdCloseBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/monQuimbo.form"), handlers);
    QuimboMonSysZoGrp = form.Get<QGroupBox>(QStringLiteral("QuimboMonSysZoGrp"));
    QuimboMonSysIndGrp = form.Get<QGroupBox>(QStringLiteral("QuimboMonSysIndGrp"));
    QuimboMonSysOpGrp = form.Get<QGroupBox>(QStringLiteral("QuimboMonSysOpGrp"));
    PerTest = form.Get<QGroupBox>(QStringLiteral("PerTest"));
    DTimeGrp = form.Get<QGroupBox>(QStringLiteral("DTimeGrp"));
    Zones = form.Get<TParamGrid>(QStringLiteral("Zones"));
    Update = form.Get<QPushButton>(QStringLiteral("Update"));
    BCancel = form.Get<QPushButton>(QStringLiteral("BCancel"));
    Cmd1 = form.Get<QPushButton>(QStringLiteral("Cmd1"));
    Cmd5 = form.Get<QPushButton>(QStringLiteral("Cmd5"));
    Cmd6 = form.Get<QPushButton>(QStringLiteral("Cmd6"));
    DnlDTime = form.Get<QPushButton>(QStringLiteral("DnlDTime"));
    stdCloseBtn = form.Get<QPushButton>(QStringLiteral("stdCloseBtn"));
    CurDT = form.Get<QLabel>(QStringLiteral("CurDT"));
    Day = form.Get<TParEdit>(QStringLiteral("Day"));
    Month = form.Get<TParEdit>(QStringLiteral("Month"));
    Year = form.Get<TParEdit>(QStringLiteral("Year"));
    HourEd = form.Get<TParEdit>(QStringLiteral("HourEd"));
    MinEd = form.Get<TParEdit>(QStringLiteral("MinEd"));
    // Stays null when the form has no such parameter; messText then yields empty texts.
    Mess = qobject_cast<TParameter*>(form.Find(QStringLiteral("Mess")));
    // The refresh walks the bound controls in the order of the form.
    for (const QPointer<QObject>& o : form.InOrder()) {
        if (auto* editor = qobject_cast<TParEdit*>(o.data()))
            editors_.append(editor);
        else if (auto* grid = qobject_cast<TParamGrid*>(o.data()))
            grids_.append(grid);
    }
}

TmonQuimbo::~TmonQuimbo() = default;

QString TmonQuimbo::GetSysDTime() const
{
    return QuimboStatus::ClockText(quimbo_->ClockBytes());
}

void TmonQuimbo::UpdateControls()
{
    // The operator's bypass requests live only in the data module's block; the status taken over
    // from the data half must not wipe them.
    auto* block = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Status"), nullptr));
    // Asked once before and once after the takeover, because the block's buffer is read and
    // written directly here and must hold all 12 bytes each time.
    const auto whole = [block] { return block && block->HasBuffer() && block->ByteCount() >= QuimboStatus::kStatusLength; };
    QByteArray requests;
    // The copy has to be made before TakeStatusBlock; afterwards the old request bits could no
    // longer be told from the new status.
    if (whole())
        requests = QByteArray(reinterpret_cast<const char*>(block->Bytes()), QuimboStatus::kStatusLength);
    if (!TakeStatusBlock())
        return;
    if (!requests.isEmpty() && whole()) {
        uchar* b = block->Bytes();
        // Bit 5 comes from the saved copy and the other bits from the new status: a new 0x80 with
        // a saved 0x20 gives 0xA0. Bytes 0 to 3 hold no requests and are left alone.
        for (int i = 4; i < QuimboStatus::kStatusLength; ++i)
            b[i] = uchar((b[i] & ~kBypassRequest) | (quint8(requests[i]) & kBypassRequest));
    }
    // The panel time is passed on before the visibility test, so it is kept up while the window is
    // hidden.
    const bool withClock = clockLevel();
    if (withClock)
        ShowPanelTime(GetSysDTime());
    if (!isVisible())
        return;
    if (withClock && CurDT)
        CurDT->setText(GetSysDTime());
    // Disabled editors show the status; the enabled clock editors keep what the operator typed.
    for (TParEdit* editor : std::as_const(editors_)) {
        if (editor->testAttribute(Qt::WA_ForceDisabled))
            editor->SetText();
    }
    // Only the read-only columns follow the status, so the operator's Bypass column stays.
    for (TParamGrid* grid : std::as_const(grids_))
        grid->UpdateROnly();
}

void TmonQuimbo::placeGroups(bool withClock)
{
    // The groups are placed by the grid layout of their common parent; without such a layout the
    // form keeps its arrangement.
    auto* grid = qobject_cast<QGridLayout*>(QuimboMonSysZoGrp->parentWidget()->layout());
    if (!grid)
        return;
    // The widgets leave the grid first, since the form may be shown again for a firmware level
    // that needs the other arrangement.
    for (QWidget* w : {static_cast<QWidget*>(QuimboMonSysZoGrp), static_cast<QWidget*>(QuimboMonSysIndGrp),
                       static_cast<QWidget*>(QuimboMonSysOpGrp), static_cast<QWidget*>(PerTest),
                       static_cast<QWidget*>(DTimeGrp), static_cast<QWidget*>(stdCloseBtn)})
        grid->removeWidget(w);
    if (withClock) {
        // Zones and indicators on top; operation and test timer under the zones, the clock and
        // the close button beside them.
        grid->addWidget(QuimboMonSysZoGrp, 0, 0);
        grid->addWidget(QuimboMonSysIndGrp, 0, 1);
        grid->addWidget(QuimboMonSysOpGrp, 1, 0);
        grid->addWidget(PerTest, 2, 0);
        grid->addWidget(DTimeGrp, 1, 1);
        grid->addWidget(stdCloseBtn, 2, 1, Qt::AlignCenter);
    } else {
        // One row: zones, indicators, and the operation groups with the close button under them.
        grid->addWidget(QuimboMonSysZoGrp, 0, 0, 3, 1);
        grid->addWidget(QuimboMonSysIndGrp, 0, 1, 3, 1);
        grid->addWidget(QuimboMonSysOpGrp, 0, 2);
        grid->addWidget(PerTest, 1, 2);
        grid->addWidget(stdCloseBtn, 2, 2, Qt::AlignHCenter | Qt::AlignTop);
        grid->addWidget(DTimeGrp, 3, 0);
    }
    // Without a clock the group still has a cell in the grid, but a hidden widget takes no room
    // there. The size is adjusted after this, when the visible groups are settled.
    DTimeGrp->setVisible(withClock);
    adjustSize();
}

void TmonQuimbo::FormShow()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    const LinkState& l = Link();
    // The level is read once, so the trouble bits, the layout and the enabled buttons below all
    // follow the same value.
    const int level = l.PanelVersionLevel.load();
    const bool withClock = level >= QuimboStatus::kFirstClockLevel;
    if (withClock) {
        TDataInfo* clock = ParameterData ? ParameterData->Block(QStringLiteral("StaDTime")) : nullptr;
        PresetClock(clock, DTimeGrp, HourEd, MinEd);
    }
    // The trouble bits moved with the firmware that has a clock.
    const int line = withClock ? 1 : 0;
    for (const char* name : {"StatCom", "StatTamp", "StatBL", "StatK3", "StatK2", "StatK1", "StatBell", "StatACL"}) {
        TParameter* p = ParameterData ? ParameterData->Param(QLatin1String(name)) : nullptr;
        if (p && p->Range().Count() > line)
            p->SetBoolinMask(p->Range()[line]);
    }
    ShowModelCaption();

    const int type = l.LinkPanelType.load();
    bool armEnabled = true;
    bool testEnabled = true;
    int rows = 9;
    // Type 1 allows arming from level 1 and the test from level 4. Types 1 and 9 pass 4 rows to
    // the grid, the others 8.
    if (type == 1) {
        armEnabled = level > 0;
        testEnabled = level > 3;
        rows = 5;
    } else if (type == 9) {
        rows = 5;
    }
    Cmd1->setEnabled(armEnabled);
    Cmd6->setEnabled(testEnabled);
    Zones->setRowCount(rows - 1);
    Zones->SetText();
    // These three follow Cmd1, so they are disabled on a type 1 panel of level 0.
    for (QPushButton* b : {Cmd5, Update, BCancel})
        b->setEnabled(Cmd1->isEnabled());
    TellOutcome(QString());
    placeGroups(withClock);
}

QString TmonQuimbo::messText(int entry) const
{
    if (!Mess)
        return QString();
    // A negative line means that the list has no such entry; the text is then empty.
    const int line = Mess->FindLookUpValue(entry);
    return line < 0 ? QString() : Mess->GetLookUpName(line);
}

void TmonQuimbo::tellResult(int result)
{
    // Bit 0 is tested first, so a result of 3, with both bits set, still counts as sent.
    if (result & 1)
        TellOutcome(QStringLiteral("Command sent."));
    else if (result & 2)
        TellOutcome(QStringLiteral("The command was cancelled; the panel may not have taken it."));
    else
        TellOutcome(QStringLiteral("The command was not sent: the link did not take it."));
}

int TmonQuimbo::runCommand(const std::function<int()>& write)
{
    // A refusal returns before busy_ is set and before any outcome is told.
    if (!CommandAllowed())
        return -1;
    // The form stays while the writer waits; it may still go with the connection.
    QPointer<TmonQuimbo> self(this);
    busy_ = true;
    TellOutcome(QStringLiteral("Sending the command..."));
    const int result = write();
    // If the form was destroyed during the wait, no member may be touched, not even busy_. Callers
    // see -1 and must stop using the form as well.
    if (!self)
        return -1;
    busy_ = false;
    tellResult(result);
    return result;
}

int TmonQuimbo::sendRecord(const QString& address, const QByteArray& record)
{
    // The lambda may capture by reference because runCommand calls it before returning.
    return runCommand([&] { return DownloadCommandBlock(address, record); });
}

void TmonQuimbo::Cmd1Click(QObject* sender)
{
    const int result = runCommand([sender] { return SendArmCommand(sender, 0); });
    // Disarm and arm show in the next status; only the test timer reports back.
    if (result >= 0 && sender == Cmd6)
        periodicTestMessage(result);
}

void TmonQuimbo::periodicTestMessage(int result)
{
    const LinkState& l = Link();
    QString text;
    if (result & 1) {
        // Result 1 takes entry 0 and 3 takes entry 7; without bit 0, result 0 takes entry 6 and 2
        // takes entry 5.
        text = messText(result < 2 ? 0 : 7);
        const int type = l.LinkPanelType.load();
        bool numeric = false;
        // Reads the third to fifth characters of the version text as a number. On types 8 and 9,
        // "017" gives 17 and drops the time line, while "016" or text that is no number keeps it.
        const int number = QString::fromLatin1(l.FirmwareVersionText.Get()).mid(2, 3).toInt(&numeric);
        // The newer Vesko firmware keeps its own test schedule.
        if (!((type == 8 || type == 9) && numeric && number > 16)) {
            const QString now = CurrentClock().LocalNow().time().toString(QLocale().timeFormat(QLocale::ShortFormat));
            text += QLatin1Char('\r') + FillMsg(messText(1), now);
        }
    } else {
        text = messText(result < 2 ? 6 : 5);
    }
    MsgBox(text, windowTitle(), MB_ICONINFORMATION);
}

void TmonQuimbo::UpdateClick(QObject*)
{
    if (ParEditErrorFocus())
        return;
    TParameter* request = ParameterData ? ParameterData->Param(QStringLiteral("StatByp")) : nullptr;
    quint8 mask = 0;
    // Row 1 is bit 0, so requests in rows 1 and 3 give 0x05 and the record 05 00 00 00. The limit
    // of 8 keeps the shift inside the one-byte mask.
    for (int row = 1; request && row < Zones->RowCount() && row <= 8; ++row) {
        if (request->GetIntValue(row) == 1)
            mask |= quint8(1u << (row - 1));
    }
    sendRecord(QStringLiteral("0x2002"), QByteArray(1, char(mask)) + QByteArray(3, '\0'));
}

void TmonQuimbo::BCancelClick(QObject*)
{
    // The length is given because the zero bytes would otherwise end the string after its first
    // byte.
    sendRecord(QStringLiteral("0x2003"), QByteArray("\x6C\x00\x00\x00", 4));
}

void TmonQuimbo::DnlDTimeClick(QObject*)
{
    int day = 0;
    int month = 0;
    int year = 0;
    if (!ClockDateEntered(Day, Month, Year, day, month, year))
        return;
    // Packed as ClockText unpacks it: 13:34 is 814 minutes, sent as 0x2E 0x03. March goes out as 2
    // and 2024 as 24; the record has no seconds.
    const int minutes = 60 * EditorNumber(HourEd) + EditorNumber(MinEd);
    QByteArray record(5, '\0');
    record[0] = char(minutes & 0xFF);
    record[1] = char((minutes >> 8) & 0xFF);
    // The date that was checked is the one that goes out.
    record[2] = char(day);
    record[3] = char(month - 1);
    record[4] = char((year - 2000) & 0xFF);
    sendRecord(QStringLiteral("0x2004"), record);
}

bool TmonQuimbo::ClearLog()
{
    const int result = sendRecord(QStringLiteral("0x2005"), QByteArray(1, '\0'));
    // A refused command returns -1, which has bit 0 set too, so the test for a positive result is
    // needed to tell it from a sent one.
    return result > 0 && (result & 1) != 0;
}

}  // namespace pravel
