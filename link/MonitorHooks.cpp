/*
 * Connects the link to the monitor and log windows, which it finds by registry name from the panel
 * type. LinkPanelType selects the monitor: OpenMonitor creates, shows and frees it, and resetting
 * the type to -1 makes later lookups find nothing. Status data takes a separate path through a
 * locked registry of shared halves, so it needs no window lookup. Commands go either through the
 * monitor, as in ClearPanelLog, or as a record through DownloadCommandBlock, which runs only while
 * no other progress window is up.
 */
#include "link/MonitorHooks.h"

#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "link/ReplyWait.h"
#include "link/Transfer.h"
#include "params/DataInfo.h"
#include "params/Versions.h"
#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>

namespace pravel {

namespace {

// The lock guards the map alone. Calls into a half are made after it is released, on a shared
// pointer that keeps the half alive even if it is unregistered meanwhile.
struct StatusRegistry {
    std::mutex lock;
    std::map<QString, std::shared_ptr<MonitorStatus>> halves;
};

StatusRegistry& statusRegistry()
{
    // Built on first use, which C++ makes thread-safe, so registration does not depend on the
    // order in which static objects are set up.
    static StatusRegistry registry;
    return registry;
}

// The names OpenMonitor frees; they must stay in step with those MonitorNameOf returns, or a
// monitor would be left behind.
const char* const kMonitors[] = {"monQuimbo", "monTarsel_2", "monWLess_6"};

template <class T>
T* windowAs(const QString& name)
{
    // The interfaces are not bases of QWidget, so this is a cross-cast at run time. A missing
    // window and one without the interface both give null.
    return name.isEmpty() ? nullptr : dynamic_cast<T*>(DynFormInstance(name));
}

MonitorWindow* monitorNamed(const char* name)
{
    return windowAs<MonitorWindow>(QLatin1String(name));
}

// Leaves type untouched when no data service is registered, so the result must be checked first.
bool customerPanelType(int& type)
{
    const LinkDataServices* data = LinkDataService();
    if (!data)
        return false;
    type = data->CustomerPanelType();
    return true;
}

// Shows a window modally and returns when it is hidden or gone.
void showModally(QWidget* form)
{
    if (auto* dialog = qobject_cast<QDialog*>(form)) {
        CurrentPrompter().ExecDialog(*dialog);
        return;
    }
    // The window may be deleted while the loop below handles events; the guarded pointer then
    // turns null and ends the loop.
    QPointer<QWidget> guard(form);
    const Qt::WindowModality saved = form->windowModality();
    // Qt applies a change of modality only when a window is shown, so a window already on screen
    // keeps the one it has.
    if (!form->isVisible())
        form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    while (guard && guard->isVisible())
        WaitAndProcessMessages();
    if (guard)
        guard->setWindowModality(saved);
}

}  // namespace

QString MonitorNameOf(int panelType)
{
    switch (panelType) {
    case 1: case 4: case 7: case 8: case 9: return QStringLiteral("monQuimbo");
    case 2: case 3: case 5: case 12: case 14: return QStringLiteral("monTarsel_2");
    case 6: case 10: case 11: case 15: return QStringLiteral("monWLess_6");
    default: return QString();
    }
}

// The grouping differs from that of the monitors: types 8 and 9 have the Quimbo monitor but the
// wireless log view, and types 1, 4 and 7 have a monitor but no log view.
QString LogViewNameOf(int panelType)
{
    switch (panelType) {
    case 2: case 3: case 5: case 12: case 14: return QStringLiteral("lgvTarsel_2");
    case 6: case 8: case 9: case 10: case 11: case 15: return QStringLiteral("lgvWLess_6");
    default: return QString();
    }
}

void RegisterMonitorStatus(const QString& name, std::shared_ptr<MonitorStatus> status)
{
    StatusRegistry& r = statusRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.halves[name] = std::move(status);
}

void UnregisterMonitorStatus(const QString& name, const MonitorStatus* status)
{
    StatusRegistry& r = statusRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    const auto it = r.halves.find(name);
    // The pointer is compared because a new window may have registered under the same name before
    // the old one goes; the late call of the old one must not remove the new half.
    if (it != r.halves.end() && it->second.get() == status)
        r.halves.erase(it);
}

std::shared_ptr<MonitorStatus> MonitorStatusOf(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    StatusRegistry& r = statusRegistry();
    std::lock_guard<std::mutex> lock(r.lock);
    const auto it = r.halves.find(name);
    return it == r.halves.end() ? nullptr : it->second;
}

MonitorWindow* CurrentMonitor()
{
    return windowAs<MonitorWindow>(MonitorNameOf(Link().LinkPanelType.load()));
}

void OpenMonitor(int mode)
{
    LinkState& l = Link();
    const QString name = MonitorNameOf(l.LinkPanelType.load());
    if (mode == omCreate) {
        // A type without a monitor, or a monitor that already exists, makes creation a no-op, so
        // repeated calls are harmless.
        if (name.isEmpty() || DynFormInstance(name))
            return;
        ShowDynForm(name, dfCreate);
        QWidget* monitor = DynFormInstance(name);
        if (!monitor)
            return;
        MainWindowServices* main = MainWindowService();
        CenterForm(main ? main->MainWidget() : nullptr, monitor);
        if (name == QLatin1String("monWLess_6")) {
            for (const char* screen : {"panWLess_6", "panWLess_10"}) {
                if (auto* s = windowAs<RegisteredDevicesScreen>(QLatin1String(screen)))
                    s->UpdateRegisteredState();
            }
        }
        return;
    }
    if (mode == omShow) {
        if (QWidget* monitor = name.isEmpty() ? nullptr : DynFormInstance(name)) {
            showModally(monitor);
            // Read only after the modal window has closed, since the link may have dropped while
            // it was open.
            if (l.LinkConnected.load())
                return;
        } else {
            return;
        }
        // Continues into the block below, so a lost connection is cleaned up exactly as by a
        // direct omFree call.
        mode = omFree;
    }
    if (mode == omFree) {
        // From here MonitorNameOf gives an empty name, so NotifyStatusArrived and
        // RefreshMonitorControls do nothing, even if a visible monitor is left standing.
        l.LinkPanelType.store(-1);
        for (const char* monitor : kMonitors) {
            QWidget* form = DynFormInstance(QLatin1String(monitor));
            if (form && !form->isVisible())
                ShowDynForm(QLatin1String(monitor), dfFree);
        }
    }
}

void NotifyStatusArrived()
{
    if (const auto status = MonitorStatusOf(MonitorNameOf(Link().LinkPanelType.load())))
        status->StatusArrived();
}

void RefreshMonitorControls()
{
    if (MonitorWindow* monitor = CurrentMonitor())
        monitor->UpdateControls();
}

LogClearOutcome ClearPanelLog()
{
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const int variant = l.LinkVariant.load();
    // Only the variant-3 writer waits for the panel's acknowledgement of each write; on the
    // others a record or frame that went out may still have been lost on the line.
    const auto outcome = [variant](bool written) {
        if (!written)
            return LogClearOutcome::Failed;
        return variant == 3 ? LogClearOutcome::Taken : LogClearOutcome::Sent;
    };
    switch (variant) {
    case 0:
        // All three conditions must hold. A type 8 panel at level 201 fails the last one and goes
        // on into the next case.
        if (MonitorWindow* quimbo = monitorNamed("monQuimbo");
            quimbo && (type == 8 || type == 9) && l.PanelVersionLevel.load() >= 202)
            return outcome(quimbo->ClearLog());
        [[fallthrough]];
    case 3:
        // The Quimbo family's older panels have no log command: no Tarsel monitor exists for them.
        if (MonitorWindow* tarsel = monitorNamed("monTarsel_2"))
            return outcome(tarsel->SendCommand(QStringLiteral("0x1000"), QByteArray(4, '\0')));
        return LogClearOutcome::NoRoute;
    case 1:
        if (MonitorWindow* tarsel = monitorNamed("monTarsel_2"))
            return outcome(tarsel->ExchangeCommand(2, QByteArray(4, '\0')));
        return LogClearOutcome::NoRoute;
    case 2:
    case 5:
        if (MonitorWindow* wireless = monitorNamed("monWLess_6")) {
            MainWindowServices* main = MainWindowService();
            // The item may be null when there is no main window or no such child; it is passed on
            // as it is.
            QObject* item = main && main->MainWidget() ? main->MainWidget()->findChild<QObject*>(QStringLiteral("ClearLog"))
                                                       : nullptr;
            wireless->Cmd8Click(item);
            return LogClearOutcome::Handed;
        }
        return LogClearOutcome::NoRoute;
    default:
        return LogClearOutcome::NoRoute;
    }
}

quint8 ArmCode(int button)
{
    static const quint8 codes[] = {0x00, 0xA0, 0xB0, 0x90, 0x80, 0x10};
    // The table starts at button 1, so button 2 gives 0xA0 and button 6 gives 0x10. Any other
    // number, including the -1 of a name without a digit, gives 0x00, the same as button 1.
    return button >= 1 && button <= 6 ? codes[button - 1] : 0x00;
}

int SendArmCommand(const QObject* button, quint8 value)
{
    const QString name = button ? button->objectName() : QString();
    // The fourth character carries the number: "Cmd2" gives 2. A shorter name or a character that
    // is no digit gives -1.
    const int number = name.size() >= 4 ? name.at(3).digitValue() : -1;
    QByteArray record(4, '\0');
    // An access code shorter than three bytes leaves the rest of the record zero.
    const QByteArray code = Link().PanelAccessCode().left(3);
    for (int i = 0; i < code.size(); ++i)
        record[1 + i] = code[i];
    // Code and value share one byte: button 2 with value 0x01 gives 0xA0 | 0x01 = 0xA1. The access
    // code fills bytes 1 to 3.
    record[0] = char(value | ArmCode(number));
    return DownloadCommandBlock(QStringLiteral("0x2001"), record);
}

int DownloadCommandBlock(const QString& address, const QByteArray& record)
{
    LinkState& l = Link();
    const LinkWindowServices* window = LinkWindowService();
    if (NotifyNotCancelled() || !window || !window->LinkTickEnabled())
        return 0;

    // The block starts as one record of four bytes. The branches below reshape it, and the link
    // variant is tested first, so on variant 3 the two special addresses get no shape of their
    // own.
    auto block = std::make_unique<TDataInfo>();
    block->SetAddress(address);
    block->SetRecord(true);
    block->SetRecordLength(4);
    block->SetLength(1);
    const int type = l.LinkPanelType.load();
    const bool levelOfNewerVesko = l.PanelVersionLevel.load() >= 202;
    if (l.LinkVariant.load() == 3) {
        l.CommandBlockWrite.store(true);
        block->SetLength(4);
        block->SetRecord(false);
        block->SetRecordLength(1);
    } else if (levelOfNewerVesko && address.compare(QLatin1String("0x2004"), Qt::CaseInsensitive) == 0) {
        block->setObjectName(QStringLiteral("QuimboDownloadClock"));
        block->SetRecordLength(5);
    } else if (levelOfNewerVesko && address.compare(QLatin1String("0x2005"), Qt::CaseInsensitive) == 0) {
        block->setObjectName(QStringLiteral("QuimboClearLog"));
        block->SetRecordLength(1);
    }
    // The record must hold every byte the block is written with.
    const qint64 needed = block->ByteSizeFor(block->Length());
    if (record.size() < needed) {
        // Takes back the flag that the variant 3 branch may have set, so it does not stay up for a
        // write that is not made.
        l.CommandBlockWrite.store(false);
        return 0;
    }
    block->SetBuffer(record.left(needed));

    // The periodic-test reset of the Vesko panels is confirmed by reading their status back.
    const bool readBack = (type == 8 || type == 9) && quint8(record[0]) == 0x10 &&
                          address.compare(QLatin1String("0x2001"), Qt::CaseInsensitive) == 0;
    const bool ok = DownloadDataInfo(*block, !readBack, 29);
    int result = 0;
    if (ok && readBack) {
        if (NotifyNotCancelled()) {
            l.TransferActive.store(true);
            if (TspeNotify* notify = speNotify())
                notify->stdCancelBtn->hide();
            SetNotifyText(MessageOr(87, QStringLiteral("Checking operation status...")));
            if (l.Reply() == LinkState::kNoReply)
                WaitReply(false);
            // Up to three tries, and the first usable answer ends them. Only the fact of an answer
            // counts; value is not looked at. If none comes, bit 0 stays clear although the write
            // itself succeeded.
            for (int attempt = 0; attempt < 3; ++attempt) {
                bool ended = false;
                bool wrong = false;
                int value = 0;
                if (ExchangeBlockRequest(l.PollAddress.load(), ended, wrong, value) && !wrong && !ended) {
                    result = 1;
                    break;
                }
            }
        } else {
            // The progress window went away after the write, so the status is not asked for and
            // only bit 1 is reported.
            result = 2;
        }
    }
    block.reset();
    if (readBack)
        l.TransferActive.store(false);
    else
        result = ok ? 1 : 0;
    // The window is checked once more, as it may have closed during the read-back. A plain write
    // that succeeded without its window still being up returns 1 | 2 = 3.
    if (NotifyNotCancelled())
        CloseNotify();
    else
        result |= 2;
    return result;
}

void ShowLogView(const QObject* sender)
{
    int type = 0;
    if (!customerPanelType(type))
        return;
    const QString name = LogViewNameOf(type);
    if (name.isEmpty())
        return;
    // Only a view already on screen is moved and marked here, and this comes before ShowDynForm so
    // that the mark is set when the view is shown again.
    if (QWidget* view = DynFormInstance(name); view && view->isVisible()) {
        view->move(0, 0);
        const bool viewLogItem = sender && sender->objectName() == QLatin1String("ViewLog");
        if (!viewLogItem) {
            if (auto* log = dynamic_cast<LogViewWindow*>(view))
                log->SetReconvert(true);
        }
    }
    ShowDynForm(name, dfShow);
}

void CloseLogViews()
{
    // These must match the names LogViewNameOf returns. Both are tried whatever the current panel
    // type is, since a view may be open for an earlier one.
    for (const char* name : {"lgvTarsel_2", "lgvWLess_6"}) {
        QWidget* view = DynFormInstance(QLatin1String(name));
        if (view && view->isVisible())
            view->close();
    }
    QCoreApplication::processEvents();
}

}  // namespace pravel
