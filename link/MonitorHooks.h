#pragma once

// How the link reaches the live monitors and the event-log views. They share method names but
// no base class of the widget library: each implements the interface below, and the link finds
// the window of the panel family through the form registry ("monQuimbo", "monTarsel_2",
// "monWLess_6", "lgvTarsel_2", "lgvWLess_6"). No window of a family: every dispatcher does
// nothing.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace pravel {

// The data half of a monitor. The link tick calls it on the link timer thread (a monitor's own
// commands on the user-interface thread), so it touches no widget and no object of the program's
// data module: it decodes into state of its own, under its own lock, and the window takes that
// state over when it refreshes on the user-interface thread.
class MonitorStatus {
public:
    virtual ~MonitorStatus() = default;
    // Takes the status answer in the reply slot; which: the status block's pseudo address in the
    // poll cycle, or 0 when one answer carries the whole status. False when the answer is refused
    // (too short for what it must carry, or of another block): nothing was stored.
    virtual bool StoreStatusFrame(int which) = 0;
    // A status was stored: the data work that follows it, then user code 3 is posted so that the
    // window refreshes.
    virtual void StatusArrived() = 0;
    // The wireless monitor's home-automation poll, made by an exchange that already holds the
    // link (the descriptor read): one try, whose state word goes into the status. True when a
    // word was stored, false when no usable answer came; no value from a monitor without one.
    virtual std::optional<bool> PollHomeAutomation() { return std::nullopt; }
};

// The data halves of the monitors that exist, by registry name. A window registers its half
// while it lives; the link holds a half only for the duration of a call, so a window may go
// while the tick stores into its half.
void RegisterMonitorStatus(const QString& name, std::shared_ptr<MonitorStatus> status);
void UnregisterMonitorStatus(const QString& name, const MonitorStatus* status);
std::shared_ptr<MonitorStatus> MonitorStatusOf(const QString& name);

// What a monitor window offers the link. The family-specific commands do nothing by default.
class MonitorWindow {
public:
    virtual ~MonitorWindow() = default;
    // Refreshes the controls from the status (user-interface thread).
    virtual void UpdateControls() = 0;
    // The Quimbo-family monitor: clears the panel's event log. True when the command went out.
    virtual bool ClearLog() { return false; }
    // The Tarsel-family monitor: writes a command record to a panel address. True when the
    // writer of the link variant wrote it (on variant 3 the panel acknowledges each write; the
    // other variants send the record unanswered).
    virtual bool SendCommand(const QString& address, const QByteArray& record)
    {
        (void)address, (void)record;
        return false;
    }
    // The Tarsel-family monitor: a frame-level command (kind 2 clears the log on variant 1).
    // True when it went out and the link stayed up.
    virtual bool ExchangeCommand(int kind, const QByteArray& record)
    {
        (void)kind, (void)record;
        return false;
    }
    // The wireless monitor: runs the command the sender stands for.
    virtual void Cmd8Click(QObject* sender) { (void)sender; }
};

// What an event-log view offers the link.
class LogViewWindow {
public:
    virtual ~LogViewWindow() = default;
    // The view decodes the log block again when it is next shown.
    virtual void SetReconvert(bool on) = 0;
};

// The wireless screens re-evaluate whether their registered-device grids may be edited once
// the wireless monitor exists.
class RegisteredDevicesScreen {
public:
    virtual ~RegisteredDevicesScreen() = default;
    virtual void UpdateRegisteredState() = 0;
};

// Modes of OpenMonitor.
enum : int { omCreate = 1, omShow = 2, omFree = 3 };

// The registry name of the monitor of a panel type; empty for a type without one.
QString MonitorNameOf(int panelType);
// The registry name of the log view of a panel type; empty for a type without one.
QString LogViewNameOf(int panelType);
// The monitor of LinkPanelType, when it exists (user-interface thread).
MonitorWindow* CurrentMonitor();

// 1 creates the monitor of LinkPanelType hidden (once), 2 shows it modally (and frees the
// hidden monitors when the connection is gone afterwards), 3 frees every monitor that is not on
// screen and forgets the connected panel type.
void OpenMonitor(int mode);
// The monitor of LinkPanelType takes a status that arrived (any thread) / refreshes its controls
// (user-interface thread).
void NotifyStatusArrived();
void RefreshMonitorControls();
// Clears the panel's event log through the monitor of the family, by link variant. No panel
// answers the clear itself: what is known is whether the command went out, and on variant 3
// that the panel acknowledged the write of the command record.
enum class LogClearOutcome {
    NoRoute,  // no monitor of this panel and link can clear the log
    Sent,     // the command went out; the panel answers nothing to it
    Taken,    // the panel acknowledged the write of the command record
    Failed,   // the command could not be sent, or its write was not acknowledged
    Handed,   // the wireless monitor took the command over and reports on its own
};
LogClearOutcome ClearPanelLog();

// Writes a command record to a panel address ("0x2001" ...) through the Download engine. Bit 0
// of the result: written (for the periodic-test reset of types 8 and 9 at "0x2001": the status
// read-back answered); bit 1: the progress window was no longer up at the end. 0 when another
// operation shows the progress window, the link tick is stopped or the record is shorter than
// it is written.
int DownloadCommandBlock(const QString& address, const QByteArray& record);
// The arm and disarm record of a monitor button named "Cmd1" to "Cmd6" with a value byte,
// written to "0x2001".
int SendArmCommand(const QObject* button, quint8 value);
// The first byte of the arm record by button number 1 to 6.
quint8 ArmCode(int button);

// Opens the log view of the customer's panel type; the view decodes the log again unless the
// sender is the "View Log" menu item.
void ShowLogView(const QObject* sender);
// Closes the log views that are on screen, then lets pending events run.
void CloseLogViews();

}  // namespace pravel
