/*
 * Gives the monitor windows their common base in two halves: a status block guarded by a lock,
 * which the link side fills, and a window that copies it and shows it. A new status does not touch
 * the window directly but posts a message to it. Showing and hiding tell the data half whether the
 * window is visible, and activation either asks for a refresh or closes a window whose link is
 * gone. Commands are first checked with CommandAllowed and then hold the link through
 * MonitorCommandClaim while they run.
 */
#include "monitor/MonitorForm.h"

#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Utils.h"
#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "link/ReplyWait.h"
#include "params/DataInfo.h"
#include "params/DisplayNames.h"
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "platform/Clock.h"
#include "platform/db/DataSet.h"

#include <QEvent>
#include <QLabel>
#include <QShowEvent>

namespace pravel {

namespace {

QString linkBusyText()
{
    return QStringLiteral("Another transfer is using the link. The command was not sent; try again when it has ended.");
}

}  // namespace

// --- data half ----------------------------------------------------------------------------------

MonitorStatusBase::MonitorStatusBase(int statusLength) : status_(statusLength, '\0') {}

// Built from pointer and length, the result is a deep copy, so the caller can read it without the
// lock while the link timer thread changes the block.
QByteArray MonitorStatusBase::Status() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return QByteArray(status_.constData(), status_.size());
}

// May run on the link timer thread, so it posts a message instead of working on widgets. Without a
// window service nothing is posted.
void MonitorStatusBase::StatusArrived()
{
    if (LinkWindowServices* window = LinkWindowService())
        window->PostToWindow(3);
}

QByteArray MonitorStatusBase::ReplyFrame()
{
    const LinkState& l = Link();
    // The slot is read once, so the test and the fetch use the same reply even if a new one
    // arrives between them.
    const int slot = l.Reply();
    return slot == LinkState::kNoReply ? QByteArray() : l.UnitBytes(slot);
}

// --- window ------------------------------------------------------------------------------------

MonitorForm::MonitorForm(const QString& registryName, std::shared_ptr<MonitorStatusBase> status, QWidget* parent)
    : TCustDialog(parent), name_(registryName), status_(std::move(status))
{
    setObjectName(registryName);
    RegisterMonitorStatus(name_, status_);
}

MonitorForm::~MonitorForm()
{
    UnregisterMonitorStatus(name_, status_.get());
}

void MonitorForm::stdCloseBtnClick(QObject*)
{
    close();
}

// The space key marks rows, whether it comes from the grid or from an editor placed in it; for an
// editor the grid is looked up.
void MonitorForm::ZoneGrdKeyPress(QObject* sender, QChar& key)
{
    if (key != QLatin1Char(' '))
        return;
    auto* grid = qobject_cast<TParamGrid*>(sender);
    if (auto* editor = qobject_cast<TParEdit*>(sender); !grid && editor)
        grid = editor->Grid();
    if (grid)
        MarkToggled(grid);
    // The key is cleared so that the space is not also typed into the cell.
    key = QChar();
}

void MonitorForm::ZoneGrdDblClick(QObject* sender)
{
    QChar space(QLatin1Char(' '));
    ZoneGrdKeyPress(sender, space);
}

// Returns whether a row is still marked after the toggle. The search starts at 1 because row 0 is
// the heading.
bool MonitorForm::ToggleRowMark(TParamGrid* grid)
{
    grid->ToggleRowSel();
    for (int row = 1; row < grid->RowCount(); ++row) {
        if (grid->RowSelected(row))
            return true;
    }
    return false;
}

void MonitorForm::KeepTypedClock(const TParEdit* hour, const TParEdit* minute)
{
    typedHourEditor_ = hour;
    typedMinuteEditor_ = minute;
}

void MonitorForm::ForgetTypedClock()
{
    typedHour_.clear();
    typedMinute_.clear();
}

// Keeps what the user typed in the two clock editors, so that MinEdBeforeSetText can put it back
// when a refresh sets their texts.
void MonitorForm::MinEdBeforeUpdate(QObject* sender, QString& text)
{
    // The null test is needed because an editor that was not given is null too and would match a
    // null sender.
    if (sender && sender == typedHourEditor_)
        typedHour_ = text;
    else if (sender && sender == typedMinuteEditor_)
        typedMinute_ = text;
}

void MonitorForm::MinEdBeforeSetText(QObject* sender, QString& text)
{
    if (!sender || (sender != typedHourEditor_ && sender != typedMinuteEditor_))
        return;
    const QString& kept = sender == typedHourEditor_ ? typedHour_ : typedMinute_;
    // An empty entry means that nothing was typed, and the text from the panel stands.
    if (!kept.isEmpty())
        text = kept;
}

bool MonitorForm::TakeStatusBlock()
{
    auto* block = qobject_cast<TDataInfo*>(ResolveParamReference(QStringLiteral("Data1.Status"), nullptr));
    if (!block || !block->HasBuffer())
        return false;
    const QByteArray status = status_->Status();
    // The shorter of the two lengths limits the copy, so neither buffer is overrun; further bytes
    // of the target keep their values.
    const qsizetype n = std::min(status.size(), block->ByteCount());
    std::copy_n(status.constData(), n, reinterpret_cast<char*>(block->Bytes()));
    return true;
}

void MonitorForm::ShowPanelTime(const QString& text)
{
    if (LinkWindowServices* window = LinkWindowService())
        window->SetStatusPanel(2, QStringLiteral("RT: ") + text);
}

void MonitorForm::ShowModelCaption()
{
    // Saved before the first return, so FormClose has a caption to restore even when no model is
    // found.
    savedCaption_ = windowTitle();
    const LinkState& l = Link();
    db::DataSet* types = Data1 ? Data1->CPParFre : nullptr;
    if (!types || !types->Active())
        return;
    const int type = l.LinkPanelType.load();
    // Locate moves the current row of a data set that others use too; the bookmark puts it back
    // afterwards.
    const db::Bookmark bookmark = types->GetBookmark();
    if (types->Locate(QStringLiteral("Id_type"), type)) {
        const QString version = QString::fromLatin1(l.FirmwareVersionText.Get());
        setWindowTitle(CPModelName(types->FieldByName(QStringLiteral("CP_Name")).AsString(), type, version) +
                       QLatin1Char(' ') + savedCaption_);
    }
    types->GotoBookmark(bookmark);
}

// Writes the computer's time into the clock's bit fields and has the group's editors read it from
// there.
void MonitorForm::PresetClock(TDataInfo* clock, QWidget* group, TParEdit* hour, TParEdit* minute)
{
    if (!clock || !group)
        return;
    // The year ends in byte 9, so the buffer needs at least ten bytes.
    if (!clock->HasBuffer() || clock->ByteCount() < 10)
        clock->Allocate(10);
    const QDateTime now = CurrentClock().LocalNow();
    uchar* b = clock->Bytes();
    const QDate date = now.date();
    const QTime time = now.time();
    // Each mask keeps the bits that do not belong to the field being written. Month 5 becomes 0x50
    // in the upper half of byte 1, and minute 35 becomes 0x8C in the upper six bits of byte 4.
    b[0] = uchar((b[0] & ~0x1F) | (date.day() & 0x1F));
    b[1] = uchar((b[1] & 0x0F) | ((date.month() & 0x0F) << 4));
    b[3] = uchar((b[3] & ~0x3F) | (time.second() & 0x3F));
    b[4] = uchar((b[4] & 0x03) | ((time.minute() & 0x3F) << 2));
    b[5] = uchar((b[5] & ~0x1F) | (time.hour() & 0x1F));
    const QByteArray year = QByteArray::number(date.year()).rightJustified(4, '0').right(4);
    std::copy_n(year.constData(), 4, reinterpret_cast<char*>(b + 6));
    for (TParEdit* editor : group->findChildren<TParEdit*>())
        editor->SetText();
    // Done after SetText, which would overwrite it: a single digit such as "7" becomes "07".
    for (TParEdit* editor : {hour, minute}) {
        if (editor && editor->text().size() == 1)
            editor->setText(QLatin1Char('0') + editor->text());
    }
}

bool MonitorForm::ClockDateEntered(const TParEdit* day, const TParEdit* month, const TParEdit* year, int& d, int& m,
                                   int& y)
{
    // An editor with a faulty entry ends the check here, without the message about the date.
    if (ParEditErrorFocus())
        return false;
    d = EditorNumber(day);
    m = EditorNumber(month);
    y = EditorNumber(year);
    // Text that is not a number reads as 0, so an empty year fails the test against 2000.
    if (ValidDate(d, m, y) && y >= 2000)
        return true;
    MsgBox(MessageOr(95, QStringLiteral("Invalid date entry.\rPlease enter the date again.")), windowTitle(),
           MB_ICONINFORMATION);
    return false;
}

int MonitorForm::EditorNumber(const TParEdit* editor)
{
    bool ok = false;
    const int value = editor ? editor->text().trimmed().toInt(&ok) : 0;
    return ok ? value : 0;
}

// Tells the user why a command cannot go out, but does not reserve the link. Another transfer can
// still start afterwards, so the command must also hold a MonitorCommandClaim.
bool MonitorForm::CommandAllowed()
{
    const LinkState& l = Link();
    QString why;
    if (!l.LinkConnected.load() || !l.PanelIdentified.load())
        why = QStringLiteral("The panel is not connected. The command was not sent.");
    else if (l.TransferActive.load() || NotifyNotCancelled())
        why = linkBusyText();
    if (why.isEmpty())
        return true;
    TellOutcome(why);
    MsgBox(why, windowTitle(), MB_ICONINFORMATION);
    return false;
}

void MonitorForm::TellLinkBusy()
{
    TellOutcome(linkBusyText());
}

void MonitorForm::TellOutcome(const QString& text)
{
    // A window without a label of this name shows no outcome.
    if (auto* line = findChild<QLabel*>(QStringLiteral("CurCmdResult")))
        line->setText(text);
}

int MonitorForm::FormClose(int requested)
{
    if (!savedCaption_.isEmpty())
        setWindowTitle(savedCaption_);
    return TCustDialog::FormClose(requested);
}

bool MonitorForm::event(QEvent* event)
{
    const bool handled = TCustDialog::event(event);
    // The base class handles the event first, and its result is returned whatever the activation
    // does.
    if (event->type() == QEvent::WindowActivate)
        Guarded(QStringLiteral("FormActivate"), [this] { formActivate(); });
    return handled;
}

void MonitorForm::formActivate()
{
    const LinkState& l = Link();
    // A pending reconnection keeps the window open; with neither a link nor tries left it closes.
    if (l.LinkConnected.load() || l.ReconnectsLeft.load() != 0)
        status_->StatusArrived();
    else
        close();
}

void MonitorForm::showEvent(QShowEvent* event)
{
    // Set before the base class shows the window, so a status arriving meanwhile already finds it
    // visible.
    status_->SetVisible(true);
    TCustDialog::showEvent(event);
}

void MonitorForm::hideEvent(QHideEvent* event)
{
    status_->SetVisible(false);
    TCustDialog::hideEvent(event);
}

// --- command claim -------------------------------------------------------------------------------

MonitorCommandClaim::MonitorCommandClaim()
{
    LinkState& l = Link();
    // Claiming is one step that either succeeds or fails at once, so callers must ask Held()
    // before they send.
    held_ = l.TryClaimTransfer();
    if (!held_)
        return;
    // A tick that began before the claim finishes first, so its request cannot take the
    // command's answer.
    WaitLinkCondition([&l] { return !l.TickBusy.load(); }, 30000, false);
}

MonitorCommandClaim::~MonitorCommandClaim()
{
    // A failed claim releases nothing, since the link then belongs to another transfer.
    if (held_)
        Link().ReleaseTransfer();
}

}  // namespace pravel
