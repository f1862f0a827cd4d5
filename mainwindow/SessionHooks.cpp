/*
 * Keeps one program-wide table of menu command handlers and two sets of hooks, through which the
 * main window reaches session code without including it. Installers fill them with SetMainCommand
 * and the two hook accessors, and the window asks MainCommand for a handler by name. Names are
 * lowered when stored and when looked up, so letter case does not matter.
 */
#include "mainwindow/SessionHooks.h"

#include <QHash>
#include <QStringList>

namespace pravel {

namespace {

QHash<QString, CommandHandler>& commands()
{
    // Built on first use, so it exists however early a handler is installed.
    static QHash<QString, CommandHandler> all;
    return all;
}

}  // namespace

LinkHooks& MainLinkHooks()
{
    static LinkHooks hooks;
    return hooks;
}

void SetMainCommand(const QString& name, CommandHandler handler)
{
    // An empty handler removes the entry, so the table never holds one that cannot be called.
    if (handler)
        commands().insert(name.toLower(), std::move(handler));
    else
        commands().remove(name.toLower());
}

ReportHooks& MainReportHooks()
{
    static ReportHooks hooks;
    return hooks;
}

CommandHandler MainCommand(const QString& name)
{
    // An unknown name gives an empty function; test it first, because calling it throws.
    return commands().value(name.toLower());
}

void ResetSessionHooks()
{
    commands().clear();
    // The hooks are emptied in place, so references handed out earlier stay valid.
    MainLinkHooks() = LinkHooks();
    MainReportHooks() = ReportHooks();
}

const QStringList& SessionCommandNames()
{
    static const QStringList names = {
        QStringLiteral("ImportClick"),        QStringLiteral("ExportClick"),
        QStringLiteral("ExpTFilesClick"),     QStringLiteral("PreviewClick"),
        QStringLiteral("PrintClick"),         QStringLiteral("ConectClick"),
        QStringLiteral("DisconBtnClick"),     QStringLiteral("OffHookClick"),
        QStringLiteral("UploadClick"),        QStringLiteral("DownloadClick"),
        QStringLiteral("DnLoadChgsClick"),    QStringLiteral("UplLangClick"),
        QStringLiteral("UplLogClick"),        QStringLiteral("ViewLogClick"),
        QStringLiteral("ClearLogClick"),      QStringLiteral("MonitorClick"),
        QStringLiteral("PeriphSNClick"),      QStringLiteral("Z2WRFClick"),
        QStringLiteral("EnterQRegModeClick"), QStringLiteral("SLimCodeClick"),
        QStringLiteral("SDefUserCodesClick"), QStringLiteral("ModInitClick"),
        QStringLiteral("CompareClick"),       QStringLiteral("ConverttoVersionClick"),
        QStringLiteral("EnAllGrpsClick"),     QStringLiteral("DefHexParClick"),
        QStringLiteral("debugClearParametersClick"),
    };
    return names;
}

}  // namespace pravel
