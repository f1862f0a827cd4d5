#include "customers/Data1.h"

#include "app/CommLog.h"
#include "foundation/Program.h"
#include "platform/IniFile.h"
#include "platform/Version.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace pravel {

TData1* Data1 = nullptr;

TData1::TData1(QObject* parent) : QObject(parent)
{
    Data1 = this;
    setObjectName(QStringLiteral("Data1"));

    AppTitle = QStringLiteral("Pravel");
    CompanyCaption = QStringLiteral("QZ");
    const IniFile site(ProgramFile(QLatin1String(kSiteIniName)));
    ReadSiteSettings(site);

    QGuiApplication::setApplicationDisplayName(AppTitle);
}

TData1::~TData1()
{
    if (Data1 == this)
        Data1 = nullptr;
}

void TData1::ReadSiteSettings(const IniFile& site)
{
    // Where the debug settings live is ours to choose: beside the other site-wide settings.
    USEdition = site.ReadBool(QStringLiteral("General"), QStringLiteral("USEdition"), false);
    CommDebugLog = site.ReadBool(QStringLiteral("Debug"), QStringLiteral("CommDebugLog"), false);
    RawReceiveDump = site.ReadBool(QStringLiteral("Debug"), QStringLiteral("RawReceiveDump"), false);
    if (CommDebugLog) {
        QString version = ProductVersion().left(7);
        if (!version.isEmpty() && USEdition)
            version += QLatin1String("US");
        CommLogOpen(ProgramFolder(), version);
    }
    AppTitle = site.ReadString(QStringLiteral("General"), QStringLiteral("Caption"), QStringLiteral("Pravel")).left(127);
    CompanyCaption =
        site.ReadString(QStringLiteral("General"), QStringLiteral("CompanyInCaption"), QStringLiteral("QZ")).left(127);
}

}  // namespace pravel
