/*
 * Connects the main window to the session code: it hands the window's serial port and socket to
 * the link, registers the window's click methods as menu commands and fills the link hooks. The
 * commands hold a plain pointer to the window, so the window must outlive them or they must be
 * reset first. A second call replaces the handlers and link services set here.
 */
#include "mainwindow/Sessions.h"

#include "link/LinkTick.h"
#include "link/ModemLinesIni.h"
#include "link/MonitorHooks.h"
#include "link/Sender.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainBackup.h"
#include "mainwindow/MainExport.h"
#include "mainwindow/MainServiceCommands.h"
#include "mainwindow/SessionHooks.h"
#include "mainwindow/WirelessScreenApi.h"
#include "foundation/DynForm.h"
#include "params/FieldChecks.h"

namespace pravel {

void InstallSessions(TMainForm& main)
{
    // Static because the link keeps using its address after this function returns. A service that
    // is already installed is left in place.
    static IniModemLines modemLines;
    if (!ModemLineService())
        SetModemLineService(&modemLines);
    SetLinkComm(main.Comm);
    SetLinkSocket(main.CSock);

    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("ConectClick"), [w](QObject* s) { w->ConectClick(s); });
    SetMainCommand(QStringLiteral("OffHookClick"), [w](QObject* s) { w->OffHookClick(s); });
    SetMainCommand(QStringLiteral("ModInitClick"), [w](QObject* s) { w->ModInitClick(s); });
    SetMainCommand(QStringLiteral("DisconBtnClick"), [w](QObject* s) { w->DisconBtnClick(s); });
    SetMainCommand(QStringLiteral("UploadClick"), [w](QObject* s) { w->UploadClick(s); });
    // The command is named DownloadClick, but the window's method is DnLoadClick.
    SetMainCommand(QStringLiteral("DownloadClick"), [w](QObject* s) { w->DnLoadClick(s); });
    SetMainCommand(QStringLiteral("DnLoadChgsClick"), [w](QObject* s) { w->DnLoadChgsClick(s); });
    SetMainCommand(QStringLiteral("UplLogClick"), [w](QObject* s) { w->UplLogClick(s); });
    SetMainCommand(QStringLiteral("ViewLogClick"), [w](QObject* s) { w->ViewLogClick(s); });
    SetMainCommand(QStringLiteral("ClearLogClick"), [w](QObject* s) { w->ClearLogClick(s); });
    SetMainCommand(QStringLiteral("UplLangClick"), [w](QObject* s) { w->UplLangClick(s); });
    SetMainCommand(QStringLiteral("SLimCodeClick"), [w](QObject* s) { w->SLimCodeClick(s); });
    SetMainCommand(QStringLiteral("EnterQRegModeClick"), [w](QObject* s) { w->EnterQRegModeClick(s); });
    SetMainCommand(QStringLiteral("PeriphSNClick"), [w](QObject* s) { w->PeriphSNClick(s); });
    // "Enable All Groups": the line of the wireless screen's groups per account it stands on.
    SetMainCommand(QStringLiteral("EnAllGrpsClick"), [](QObject*) {
        // The screen is looked up at each click instead of being captured, as it may not exist or
        // may have been replaced since. Without it, or when it lacks the wireless interface, the
        // click does nothing.
        if (auto* w10 = dynamic_cast<WirelessScreenApi*>(DynFormInstance(QStringLiteral("panWLess_10"))))
            w10->ClearEventGroupRow(0);
    });
    // An entry the focused editor refuses is corrected before the monitor covers it.
    SetMainCommand(QStringLiteral("MonitorClick"), [](QObject*) {
        if (!ParEditErrorFocus())
            OpenMonitor(omShow);
    });

    InstallExportImport(main);
    InstallBackupCommands(main);
    InstallServiceCommands(main);

    // A reference, so the assignments below change the shared hooks and not a copy.
    LinkHooks& hooks = MainLinkHooks();
    hooks.LinkTick = [] { LinkTick(); };
    hooks.OpenMonitor = [](int mode) { OpenMonitor(mode); };
    hooks.RefreshMonitorControls = [] { RefreshMonitorControls(); };
    hooks.CloseLogViews = [] { CloseLogViews(); };
}

}  // namespace pravel
