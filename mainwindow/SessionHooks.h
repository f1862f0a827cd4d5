#pragma once

// What the main window needs of the parts of the program that drive a panel session (connect,
// transfers, monitors, event-log views, export and import, backups, reports) and that come
// after it. They install their link services and their command handlers here; until then the
// link tick does nothing, and a menu command without a handler is shown greyed.

#include <QString>

#include <functional>

class QObject;

namespace pravel {

struct LinkHooks {
    // One step of the link's state machine; runs on the link-tick thread and may raise.
    std::function<void()> LinkTick;
    // 1 creates the monitor of the identified panel hidden (once), 2 shows it modally, 3 frees
    // every monitor that is not on screen.
    std::function<void(int mode)> OpenMonitor;
    // The open monitor takes the status frame that just arrived.
    std::function<void()> RefreshMonitorControls;
    // Closes the event-log views that are on screen.
    std::function<void()> CloseLogViews;
};

LinkHooks& MainLinkHooks();

// Which panel types the reports can print and compare; the reports install them. Without them
// the Print, Print Preview and Compare items only follow their commands.
struct ReportHooks {
    std::function<bool(int panelType)> HasPrintReport;
    std::function<bool(int panelType)> HasComparison;
};

ReportHooks& MainReportHooks();

// A command of the menus, by its handler name ("ConectClick", "UploadClick" ...).
using CommandHandler = std::function<void(QObject* sender)>;
void SetMainCommand(const QString& name, CommandHandler handler);
CommandHandler MainCommand(const QString& name);
// Forgets every installed command and link service (tests).
void ResetSessionHooks();

// The handler names of the commands that the session parts provide, in menu order.
const QStringList& SessionCommandNames();

}  // namespace pravel
