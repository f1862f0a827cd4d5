// The wireless monitor's commands: one dispatcher turns the sender (a button of the monitor, the
// main window's log clear and limited code, a registration grid or button of a wireless screen)
// into a command text of the framed protocol with its data and the echo its reply must carry,
// and on the block protocol into the sub-code of a remote command; one sender sends it with up
// to three attempts while the command holds the link.

#include "monitor/MonWLess.h"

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
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Versions.h"
#include "platform/Prompter.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>

#include <memory>

namespace pravel {

using namespace wless;

namespace {

// These are numbers in the message table. MessageOr supplies the English text below when the table
// has no entry for them.
constexpr int kSendingCommand = 42;
constexpr int kNotResponding = 74;
constexpr int kHomeAutomationFirst = 20;
constexpr int kHomeAutomationAll = 22;
constexpr int kRegistration = 13;
// The state under which OndrelArmButClick sends. buildCommand has no case for it, because that
// handler puts its "CPA" text together itself.
constexpr int kArmDone = 2;

QString message42()
{
    return MessageOr(kSendingCommand, QStringLiteral("Sending Command."));
}

QString notResponding()
{
    return MessageOr(kNotResponding, QStringLiteral("Control Panel is not responding."));
}

// In states 20 and 21 the marked rows are switched on or off. State 22 switches units 1 to 16 off
// whatever is marked, except on type 15, where one command to unit 30 stands for all.
bool homeAutomation(int state)
{
    return state >= kHomeAutomationFirst && state <= kHomeAutomationAll;
}

// The state number a sender stands for (0: none).
int stateOf(const QObject* sender, int type)
{
    const QString name = sender ? sender->objectName() : QString();
    bool number = false;
    // The number follows a three-letter prefix: "Cmd8" gives 8, "Com20" gives 20, "Cmd31" gives
    // 31. Other names fail the conversion and are matched by their full text below.
    int state = name.mid(3, 2).toInt(&number);
    if (!number)
        state = 0;
    // State 12 is kept for the log clear, so button 12, an arm button, becomes 112 on types 10 and
    // 15 and does nothing on the other types.
    if (state == 12)
        state = (type == 10 || type == 15) ? 112 : 0;
    if (name == QLatin1String("SLimCode"))
        return 7;
    if (name == QLatin1String("ClearLog"))
        return 12;
    if (name == QLatin1String("DnlSMSCe"))
        return 14;
    if (name == QLatin1String("DnlLangDef"))
        return 114;
    // Registration works on the current row of its grid, so the name alone is not enough: the
    // sender must also be a parameter grid.
    if (qobject_cast<const TParamGrid*>(sender) &&
        (name == QLatin1String("SKeyRN") || name == QLatin1String("KFobRN") || name == QLatin1String("ZoneNum")))
        return kRegistration;
    return state;
}

// Gives the bytes only when the whole range lies inside the parameter image, otherwise an empty
// array. There is no partial result, so callers compare the size with what they asked for.
QByteArray imageBytes(int address, int count)
{
    const auto* image = Component<TDataInfo>(QStringLiteral("Data1.ParData"));
    if (!image || !image->HasBuffer() || address < 0 || address + count > image->ByteCount())
        return QByteArray();
    return image->Buffer().mid(address, count);
}

// A range that does not fit the image is dropped whole and without a message. A write that fits
// also marks the image as modified.
void putImageBytes(int address, const QByteArray& bytes)
{
    auto* image = Component<TDataInfo>(QStringLiteral("Data1.ParData"));
    if (!image || !image->HasBuffer() || address < 0 || address + bytes.size() > image->ByteCount())
        return;
    std::copy(bytes.constBegin(), bytes.constEnd(), image->Bytes() + address);
    image->SetModified(true);
}

// The disarm of the partition arm mode, by the value of the arm type chosen.
char disarmDigit(int armType)
{
    switch (armType) {
    case 2: return '6';
    case 3: return '7';
    case 4: return '4';
    case 5: return '8';
    default: return '0';
    }
}

}  // namespace

// What the dispatcher builds for one state.
struct TmonWLess_6::Command {
    // On the framed link text and data travel one after the other. They stay apart because the
    // echo of most commands covers the text and not the data.
    QByteArray text;
    QByteArray data;
    // Left empty by most cases; buildCommand then fills in the command text. An empty echo must
    // not reach framedEchoMatches, which would refuse every reply.
    QByteArray echo;
    int subCode = 0;
    QByteArray userRecord;  // sub-code 100
    // Registration: the item's image address, and whether this is a read.
    int itemAddress = -1;
    bool read = false;
};

// The number is kept twice: the window's copy lets SendCommandText set the link's value again
// before each attempt.
void TmonWLess_6::SetRemoteSubCode(int subCode)
{
    remoteSubCode_ = subCode;
    Gprs().RemoteSubCode = subCode;
}

bool TmonWLess_6::framedEchoMatches(const QByteArray& echo) const
{
    const QByteArray payload = FramedPayload(MonitorStatusBase::ReplyFrame());
    // Every payload starts with an empty array, so without the first test an empty echo would
    // accept any reply.
    return !echo.isEmpty() && payload.startsWith(echo);
}

// The caller must hold the link and must have set PendingCommand and PendingData, or the remote
// sub-code on the block protocol. False covers three silent attempts, a cancel by the operator and
// a lost connection alike; commandFailed tells them apart afterwards.
bool TmonWLess_6::SendCommandText(int state, const QByteArray& echo)
{
    LinkState& l = Link();
    const bool block = l.LinkVariant.load() == 5;
    const QByteArray text = l.PendingCommand.Get() + l.PendingData.Get();
    const QByteArray expected = echo.isEmpty() ? l.PendingCommand.Get() : echo;
    const LinkTiming timing = CurrentLinkTiming();
    for (int attempt = 1; attempt <= 3 && NotifyNotCancelled(); ++attempt) {
        SetNotifyText(FillMsg(message42(), attempt));
        if (!l.LinkConnected.load())
            return false;
        ShowBlockHex(state, reinterpret_cast<const uchar*>(text.constData()), int(text.size()));
        // There is no echo to compare on this protocol: the result of SendRemoteCommand decides,
        // and the command text above serves for the hex display only.
        if (block) {
            Gprs().RemoteSubCode = remoteSubCode_;
            if (SendRemoteCommand(-1, 0)) {
                l.ClearErrors();
                return true;
            }
            continue;
        }
        l.ExpectReply();
        SendFrame();
        if (!WaitReply(false))
            continue;  // the wait took its time-out already
        if (framedEchoMatches(expected)) {
            l.ClearErrors();
            return true;
        }
        // The answer of another request: it is not taken, and the panel is given time.
        l.ExpectReply();
        DelayMs(timing.WirelessWrongEchoPauseMs, 'N');
        l.LastLinkError.store(LinkErrWrongAnswer);
        l.CountError();
        DelayMs(timing.WrongAnswerWaitMs, 'N');
    }
    return false;
}

// True means that the panel answered, not that it agreed: a refusal (match 2) is told to the
// operator but still returns true. After a cancel nothing is told and the progress window is not
// closed here.
bool TmonWLess_6::SendShortCommand(int subCode, int value)
{
    LinkState& l = Link();
    if (!l.LinkConnected.load() || l.LinkVariant.load() != 5)
        return false;
    MonitorCommandClaim claim;
    if (!claim.Held()) {
        TellLinkBusy();
        return false;
    }
    ShowNotify(windowTitle(), message42(), true);
    ShowBlockHex(subCode, nullptr, 0);
    int match = 0;
    const bool ok = SendRemoteCommand(subCode, value, &match);
    if (ok)
        l.ClearErrors();
    if (!NotifyNotCancelled())
        return ok;
    CloseNotify();
    const QString caption = LinkWindowCaption();
    if (!ok) {
        TellOutcome(notResponding());
        MsgBox(notResponding(), caption, MB_ICONINFORMATION);
    } else if (match == 2) {
        const QString refused = MessageOr(133, QStringLiteral("Control panel rejected the command."));
        TellOutcome(refused);
        MsgBox(refused, caption, MB_ICONINFORMATION);
    } else {
        TellOutcome(QStringLiteral("The panel took the command."));
    }
    return ok;
}

// The clear-log switch of the panel's factory settings: 1 enabled, 0 disabled, -1 not read.
int TmonWLess_6::clearLogFeature()
{
    TParameter* flag = TypeParameter("FaClrLog");
    // A panel description without this parameter counts as switched off, so the caller refuses to
    // clear the log.
    if (!flag)
        return 0;
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("ClearLogFeature"));
    block->SetAddress(QString::number(flag->Address()));
    block->SetLength(16);
    ShowNotify(windowTitle(), MessageOr(76, QStringLiteral("Checking Clear Log Feature")), true);
    // The upload and the delay below can let the window be destroyed. After each of them self is
    // tested before a member is used.
    QPointer<TmonWLess_6> self(this);
    const bool read = UploadDataInfo(*block, true, 76);
    if (!self)
        return -1;
    int result = -1;
    if (read && block->ByteCount() >= 1) {
        const QString mask = flag->BoolinMask();
        // The mask is text with the highest bit first: in "00000100" the 1 stands at index 5,
        // which gives a shift of 2 and the value 0x04. A mask that is not eight characters long
        // yields 0, disabled.
        quint8 bits = 0;
        for (int i = 0; i < mask.size(); ++i) {
            if (mask.at(i) == QLatin1Char('1'))
                bits |= quint8(1u << (mask.size() - 1 - i));
        }
        // A set bit switches the feature off.
        result = mask.size() == 8 && !(block->Bytes()[0] & bits) ? 1 : 0;
    }
    block.reset();
    DelayMs(CurrentLinkTiming().WirelessPageShownMs, 'N');
    if (self && NotifyNotCancelled())
        CloseNotify();
    return result;
}

bool TmonWLess_6::registrationItem(QObject* sender, int& address) const
{
    auto* grid = qobject_cast<TParamGrid*>(sender);
    TParameter* p = grid ? grid->Parameter() : nullptr;
    const int row = grid ? grid->Row() : 0;
    if (!p || row < 1)
        return false;
    // Grid rows count from 1, so row 1 is the parameter's own address and row 3 lies two item
    // offsets further. Row 0 holds no item and is refused above.
    address = p->Address() + p->ItemOffset() * (row - 1);
    return true;
}

// Only prepares the command and sends nothing, so a false return leaves the link untouched. Apart
// from the missing user in state 7, a false return gives the operator no reason here.
bool TmonWLess_6::buildCommand(int state, QObject* sender, Command& c)
{
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const bool block = l.LinkVariant.load() == 5;
    const QString version = LinkVersion();
    switch (state) {
    case 3:
        c.text = "CPC";
        c.subCode = 7;
        break;
    case 4: {
        int day = 0;
        int month = 0;
        int year = 0;
        if (!ClockDateEntered(Day, Month, Year, day, month, year))
            return false;
        const int hour = EditorNumber(HourEd);
        const int minute = EditorNumber(MinEd);
        const bool summer = QDateTime::currentDateTime().isDaylightTime();
        // Seven bytes: year, month, day, a zero, minute, hour and the summer-time flag. The first
        // three are cut off again when only the time is sent.
        c.data = QByteArray(7, '\0');
        c.data[0] = char(Bcd(year % 100));
        c.data[1] = char(Bcd(month));
        c.data[2] = char(Bcd(day));
        c.data[4] = char(Bcd(minute));
        c.data[5] = char(Bcd(hour));
        c.data[6] = char(summer ? 1 : 0);
        // The date as the panel clock packs it (bytes 2-3: day, month, year since 2000).
        const quint32 packed = (quint32(std::clamp(year - 2000, 0, 127)) << 25) | (quint32(month) << 21) | (quint32(day) << 16);
        const QByteArray panel = Data().ClockBytes();
        const bool sameDate = panel.size() >= 4 && quint8(panel[2]) == ((packed >> 16) & 0xFF) &&
                              quint8(panel[3]) == ((packed >> 24) & 0xFF);
        const QByteArray status = Data().Status();
        const bool clockChecked = type == 11 ? VersionFeature11(version, 2) : VersionFeature(version, 2, type);
        // Both low flag bits must be set for a valid clock, and this is only judged on firmware
        // with feature 2. An invalid clock gets the full date even if the dates happen to agree.
        const bool invalid = status.size() > 1 && (quint8(status[1]) & 0x03) != 0x03 && clockChecked;
        if (!sameDate || invalid) {
            c.text = "CPD";
        } else {
            // The date already matches, so the year, month and day are removed and four bytes
            // remain.
            c.text = "CPT";
            c.data.remove(0, 3);
        }
        c.subCode = 10;
        break;
    }
    case 5:
    case 6: {
        // One bit per zone, zone 1 in bit 0. State 6 leaves the mask at zero, which takes every
        // bypass away.
        quint64 set = 0;
        if (state == 5) {
            const QByteArray status = Data().Status();
            for (int z = 1; z < ZoneGrd->RowCount() && z <= 48 && 2 + z < status.size(); ++z) {
                const bool bypassed = quint8(status[2 + z]) & 0x02;
                // The mask is the complete new bypass state, not a list of changes, and a mark
                // means "toggle". A bypassed zone without a mark therefore keeps its bit, and a
                // bypassed zone with a mark loses it.
                if (ZoneGrd->RowSelected(z) != bypassed)
                    set |= quint64(1) << (z - 1);
            }
        }
        c.text = "CPB";
        // Low byte first: zone 9 is bit 8 and so becomes bit 0 of the second byte.
        for (int i = 0; i < 6; ++i)
            c.data.append(char((set >> (8 * i)) & 0xFF));
        c.subCode = 6;
        break;
    }
    case 7: {
        // Without a user chosen now, the user of the last limited code is taken again. With
        // neither, the operator is asked to choose.
        int user = Link().LimitedCodeIndex.load();
        if (user < 1)
            user = lastLimitedUser_;
        TParameter* code = TypeParameter("UserCode");
        TParameter* name = TypeParameter("UserName");
        if (user < 1 || !code || !name || user > code->ItemCount()) {
            TellOutcome(QStringLiteral("Choose the user whose limited code is to be sent first."));
            return false;
        }
        lastLimitedUser_ = user;
        c.text = "C" + QByteArray::number(user);
        // Two bytes of code, low byte first, then sixteen of the name. The name stays blank when
        // its bytes lie outside the image.
        c.data = QByteArray(18, ' ');
        const int value = code->GetIntValue(user);
        c.data[0] = char(value & 0xFF);
        c.data[1] = char((value >> 8) & 0xFF);
        const QByteArray stored = imageBytes(name->Address() + name->ItemOffset() * (user - 1), 16);
        if (stored.size() == 16)
            c.data.replace(2, 16, stored);
        c.subCode = 100;
        // The block protocol's form of the same data: the user number first, then the 18 bytes.
        // With the partition appended below it grows from 19 to 20 bytes.
        c.userRecord = QByteArray(1, char(user)) + c.data;
        // Panels with user partitions take the user's partition too, while partitions are on.
        const QString customer = LinkDataService() ? LinkDataService()->CustomerVersion() : QString();
        QWidget* screen = DynFormInstance(QStringLiteral("panWLess_10"));
        const auto* partitions = screen ? screen->findChild<TParEdit*>(QStringLiteral("SyPartEn")) : nullptr;
        TParameter* partition = TypeParameter("UserPart");
        if (partitions && partition && VersionFeature(customer, 59, 10) && VersionFeature(version, 59, 10) &&
            partitions->text().trimmed() == QLatin1String("0"))
            c.userRecord.append(char(partition->GetIntValue(user)));
        break;
    }
    case 8:
    case 9:
    case 10:
    case 11:
    case 112: {
        char digit = '0';
        if (layout_.arm == WirelessArmLayout::Partitions) {
            // With partitions the digit follows the chosen arm type: state 10 arms with it, state
            // 11 takes the matching disarm digit, and the other arm buttons send '4'. An empty
            // choice counts as type 1, and the clamp keeps the result a single digit.
            const int armType = OndrelArmDataInfo->ByteCount() > 0 ? OndrelArmDataInfo->Bytes()[0] : 1;
            if (state == 10)
                digit = char('0' + std::clamp(armType, 0, 8));
            else if (state == 11)
                digit = disarmDigit(armType);
            else
                digit = '4';
        } else {
            // Without partitions states 8 to 11 map to '0' to '3'. State 112 differs by link: '4'
            // on the block protocol, '8' on the framed one.
            digit = state == 112 ? (block ? '4' : '8') : char('0' + state - 8);
        }
        c.text = QByteArray("CPA") + digit;
        c.subCode = 1;
        break;
    }
    case 12:
        c.text = "CPZ";
        c.subCode = 12;
        break;
    case kRegistration: {
        if (!registrationItem(sender, c.itemAddress))
            return false;
        const auto* grid = qobject_cast<TParamGrid*>(sender);
        // An editor whose update was rejected asks for the item to be read back from the panel.
        // Otherwise the four bytes in the image are written to it.
        c.read = grid->PEditor() && grid->PEditor()->UpdateRejected();
        if (c.read) {
            c.text = "UD" + Le16(c.itemAddress);
            // Taken before the end address is appended below, so the reply has to repeat only "UD"
            // and the item's address.
            c.echo = c.text;
            if (l.TcpMode.load() && l.LinkVariant.load() == 2)
                c.text += Le16(c.itemAddress + 4);
        } else {
            const QByteArray item = imageBytes(c.itemAddress, 4);
            if (item.size() != 4)
                return false;
            c.text = "CPK" + Le16(c.itemAddress) + item;
            // The echo of a write includes the four bytes, so a reply with the right address but
            // other contents is not accepted.
            c.echo = c.text;
        }
        c.subCode = 101;
        break;
    }
    case 14:
    case 114: {
        TParameter* target = TypeParameter(state == 14 ? "CoSMSCe" : "SyLangNew");
        if (!target)
            return false;
        int count = 16;
        if (state == 114) {
            QWidget* screen = DynFormInstance(QStringLiteral("panWLess_10"));
            const auto* defaults = screen ? screen->findChild<TParEdit*>(QStringLiteral("SyFaCurDef")) : nullptr;
            // The language takes a second byte only while the default selector on the other screen
            // exists and is enabled.
            count = defaults && defaults->isEnabled() ? 2 : 1;
        }
        c.text = "DC" + Le16(target->Address());
        c.data = imageBytes(target->Address(), count);
        if (c.data.size() != count)
            return false;
        c.subCode = 101;
        break;
    }
    case 20:
    case 21:
    case 22:
        // Unit and on/off byte are missing on purpose: homeAutomationCommands sets the pending
        // text and data anew for each unit.
        c.text = "HA";
        c.subCode = 9;
        break;
    case 31:
        c.text = "CPR";
        break;
    default:
        return false;
    }
    if (c.echo.isEmpty())
        c.echo = c.text;
    return true;
}

// Sends one command per unit and stops at the first failure. Units switched before that stay
// switched, so the caller reloads the grid even when ok comes back false.
void TmonWLess_6::homeAutomationCommands(int state, bool& ok)
{
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const bool block = l.LinkVariant.load() == 5;
    const auto send = [&](int unit, bool on) {
        l.PendingCommand.Set("HA");
        l.PendingData.Set(QByteArray(1, char(unit)) + char(on ? 0xFF : 0x00));
        // The unit number is part of the expected echo, so a late answer for the previous unit is
        // not taken for this one.
        return SendCommandText(state, QByteArray("HA") + char(unit));
    };
    if (type == 15) {
        ok = send(30, state != 21);
        return;
    }
    TParameter* units = Component<TParameter>(QStringLiteral("ParamWLess.StaHADesc"));
    const int rows = units ? units->ItemCount() : 16;
    const bool feature63 = VersionFeature(LinkVersion(), 63, type);
    ok = true;
    for (int i = 1; i <= rows && ok; ++i) {
        if (state == kHomeAutomationAll ? i > 16 : !HAGrd->RowSelected(i))
            continue;
        // Rows 1 to 16 are the units themselves. The rows after them are the programmable outputs,
        // which the panel numbers from 30: row 17 is unit 30, row 18 is unit 31.
        const int unit = i <= 16 ? i : i + 13;
        const bool on = state == 20;
        ok = send(unit, on);
        if (!ok)
            break;
        // Each mark goes as soon as its unit has answered. After a failure the marks left show
        // which units were not done.
        if (state != kHomeAutomationAll && HAGrd->RowSelected(i)) {
            HAGrd->SetRow(i);
            HAGrd->ToggleRowSel();
        }
        int bits = 0;
        if (i <= 16) {
            bits = on ? 0x04 : 0x00;
        } else if (block) {
            const quint8 output = Gprs().Status.Byte(0, 14);
            // With feature 63 each output has its own bit: row 17 reads bit 0, row 18 bit 1.
            // Without it bit 1 is read whatever the row.
            bits = ((feature63 ? output >> (i - 17) : output >> 1) & 1) ? 0x04 : 0x00;
        } else {
            const QByteArray payload = FramedPayload(MonitorStatusBase::ReplyFrame());
            // The byte after "HA" and the unit number is the state the panel reports for the
            // output, which counts here instead of the state asked for.
            bits = payload.size() > 3 && payload[3] ? 0x04 : 0x00;
        }
        // For a unit both state bits are written, which also clears "not reported". For an output
        // only bit 2 changes and bit 3 is left alone.
        Data().SetUnitState(i, bits, i <= 16 ? 0x0C : 0x04);
    }
    HAGrd->viewport()->update();
}

void TmonWLess_6::afterSuccess(int state)
{
    const bool block = Link().LinkVariant.load() == 5;
    const bool arm = state == kArmDone || (state >= 8 && state <= 11) || state == 112;
    // The full record comes before the bypass-only store below, because that one uses the open
    // zones kept from the last full record.
    if (block && (arm || state == 3 || state == 4 || state == 5 || state == 6 || state == 12))
        Data().StoreStatusFrame(0);
    if (state == 5 || state == 6) {
        ZoneGrd->UnSelAll();
        zonesMarked_ = false;
        Data().StoreStatusFrame(1);
    }
    if (homeAutomation(state)) {
        HAGrd->UnSelAll();
        unitsMarked_ = false;
    }
}

void TmonWLess_6::commandFailed(bool cancelled)
{
    // A cancel is tested first because it also ends the attempts with a failure. The operator
    // caused it, so it gets no message box.
    if (cancelled) {
        TellOutcome(QStringLiteral("Cancelled. The panel may not have carried the command out."));
    } else if (!Link().LinkConnected.load()) {
        const QString lost = QStringLiteral("The connection to the panel was lost. The command may not have reached the panel.");
        TellOutcome(lost);
        MsgBox(lost, LinkWindowCaption(), MB_ICONINFORMATION);
    } else {
        TellOutcome(notResponding());
        MsgBox(notResponding(), LinkWindowCaption(), MB_ICONINFORMATION);
    }
}

// Runs a command from click to outcome: check, build, claim the link, send, take the result over,
// release the link, tell the operator. The waits inside can let further clicks in or the window
// go, hence commandRunning_ and the repeated tests of self.
void TmonWLess_6::Cmd8Click(QObject* sender)
{
    if (commandRunning_ || ParEditErrorFocus())
        return;
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const bool block = l.LinkVariant.load() == 5;
    const int state = stateOf(sender, type);
    if (state == 0)
        return;
    EnableCommands();
    if (!CommandAllowed())
        return;
    QPointer<TmonWLess_6> self(this);
    const QString version = LinkVersion();
    // This check makes its own upload under its own progress window, so it comes before the
    // command claims the link. Type 6 and 11 panels without feature 12 have no such switch and are
    // cleared directly.
    if (state == 12 && (type == 10 || type == 15 || (type == 6 && VersionFeature(version, 12, 6)) ||
                        (type == 11 && VersionFeature11(version, 12)))) {
        const int feature = clearLogFeature();
        if (!self)
            return;
        if (feature != 1) {
            // A switch that could not be read counts as off: the log is never cleared unasked.
            const QString why = feature == 0 ? MessageOr(75, QStringLiteral("Clear Log feature is disabled in CP"))
                                             : QStringLiteral("The panel's Clear Log feature could not be read. The log was not cleared.");
            TellOutcome(why);
            MsgBox(why, LinkWindowCaption(), MB_ICONINFORMATION);
            return;
        }
    }
    Command c;
    if (!buildCommand(state, sender, c))
        return;

    commandRunning_ = true;
    bool ok = false;
    bool cancelled = false;
    {
        // The claim ends with this block, so the link is free again before the status work and the
        // message boxes below.
        MonitorCommandClaim claim;
        if (!claim.Held()) {
            commandRunning_ = false;
            TellLinkBusy();
            return;
        }
        ShowNotify(windowTitle(), message42(), true);
        EnableCommands();
        // The answer to the last status request is taken first, so it is not read as the
        // command's.
        if (!block && l.Reply() == LinkState::kNoReply)
            WaitReply(false);
        // Returning here without resetting commandRunning_ is right: the flag went with the
        // window.
        if (!self)
            return;
        l.ClearErrors();
        l.PendingCommand.Set(c.text);
        l.PendingData.Set(c.data);
        SetRemoteSubCode(c.subCode);
        if (c.subCode == 100)
            Gprs().UserCodeRecord = c.userRecord;
        if (homeAutomation(state))
            homeAutomationCommands(state, ok);
        else
            ok = SendCommandText(state, c.echo);
        if (!self)
            return;
        cancelled = !NotifyNotCancelled();
        // A read puts the four bytes into the image. If a read or write fails, or the reply is too
        // short, the item's last byte is set to 0xFF instead.
        if (state == kRegistration) {
            QByteArray item;
            if (ok && c.read) {
                // The four bytes after "UD" and the address, only from a reply that holds them.
                item = block ? Gprs().RemoteReadReply.left(4) : FramedPayload(MonitorStatusBase::ReplyFrame()).mid(4, 4);
                ok = item.size() == 4;
            }
            if (ok && c.read)
                putImageBytes(c.itemAddress, item);
            else if (!ok)
                putImageBytes(c.itemAddress + 3, QByteArray(1, char(0xFF)));
        }
        if (ok)
            afterSuccess(state);
        l.ExpectReply();
        if (!closeNotifyAfter(CurrentLinkTiming().WirelessCommandShownMs))
            return;
    }
    commandRunning_ = false;
    if (homeAutomation(state))
        reloadHomeAutomation();
    if (ok) {
        TellOutcome(QStringLiteral("The panel took the command."));
        // Done only after the claim has ended, since this work may send queries of its own.
        Data().StatusArrived();
    } else {
        commandFailed(cancelled);
    }
    if (self)
        EnableCommands();
}

void TmonWLess_6::OndrelArmButClick(QObject* sender)
{
    if (commandRunning_)
        return;
    LinkState& l = Link();
    // The arm button sends the chosen arm type; the disarm button, or an empty choice, sends 0.
    const int digit = sender == OndrelArmBut && OndrelArmDataInfo->ByteCount() > 0 ? OndrelArmDataInfo->Bytes()[0] : 0;
    EnableCommands();
    if (!CommandAllowed())
        return;
    QPointer<TmonWLess_6> self(this);
    bool ok = false;
    bool accepted = false;
    bool cancelled = false;
    commandRunning_ = true;
    {
        MonitorCommandClaim claim;
        if (!claim.Held()) {
            commandRunning_ = false;
            TellLinkBusy();
            return;
        }
        OndrelArmBut->setEnabled(false);
        OndrelDisarmBut->setEnabled(false);
        ShowNotify(windowTitle(), message42(), true);
        EnableCommands();
        if (l.Reply() == LinkState::kNoReply)
            WaitReply(false);
        if (!self)
            return;
        l.PendingCommand.Set(QByteArray("CPA") + char('0' + std::clamp(digit, 0, 9)));
        l.PendingData.Clear();
        // Only "CPA" is expected back, without the digit, because the next byte of the reply is
        // the arming state the panel went to.
        ok = SendCommandText(kArmDone, "CPA");
        if (!self)
            return;
        if (ok) {
            // The reported state skips 3: digits 0 to 2 come back unchanged, 3 comes back as 4 and
            // 4 as 5. Any other value means that the panel answered but did not carry the request
            // out.
            const int expected = digit + (digit > 2 ? 1 : 0);
            const QByteArray payload = FramedPayload(MonitorStatusBase::ReplyFrame());
            accepted = payload.size() > 3 && quint8(payload[3]) == expected;
            // The new state is shown at once; the next status would bring it only later.
            if (accepted)
                Data().SetArmState(quint8(expected));
        }
        l.ExpectReply();
        cancelled = !NotifyNotCancelled();
        if (!closeNotifyAfter(CurrentLinkTiming().WirelessCommandShownMs))
            return;
    }
    commandRunning_ = false;
    if (!ok) {
        commandFailed(cancelled);
    } else if (!accepted && !cancelled) {
        const QString refused = MessageOr(80, QStringLiteral("Control Panel is currently unable to perform the requested arm operation."));
        TellOutcome(refused);
        MsgBox(refused, LinkWindowCaption(), MB_ICONINFORMATION);
    } else if (accepted) {
        TellOutcome(QStringLiteral("The panel took the command."));
        Data().StatusArrived();
    }
    EnableCommands();
    OndrelDisarmBut->setEnabled(true);
}

bool TmonWLess_6::closeNotifyAfter(int ms)
{
    // After a cancel there is no progress window left to hold open. The result is still true, as
    // it only tells whether this window exists.
    if (!NotifyNotCancelled())
        return true;
    QPointer<TmonWLess_6> self(this);
    DelayMs(ms, 'N');
    if (!self)
        return false;
    if (NotifyNotCancelled())
        CloseNotify();
    return true;
}

void TmonWLess_6::Cmd31Click(QObject*)
{
    const QString question =
        msg(28).isEmpty() ? QStringLiteral("You will lose communication with the panel for several minutes. Continue with the system reset?")
                          : msg(28);
    // The reset takes the same path as the other buttons, as state 31, once the operator has
    // agreed to lose the connection.
    if (MsgBox(question, LinkWindowCaption(), MB_YESNO | MB_ICONQUESTION) == mrYes)
        Cmd8Click(Cmd(31));
}

}  // namespace pravel
