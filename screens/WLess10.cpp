#include "screens/WLess10.h"

#include "customers/Data1.h"
#include "foundation/StartupValues.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QGroupBox>
#include <QTabWidget>

namespace pravel {

int TpanWLess_10::ZoneColShift = 0;

TpanWLess_10::TpanWLess_10(QWidget* parent) : PanelScreen(parent)
{
    HandlerTable h;
    addFrameHandlers(h);
    addRefreshHandlers(h);
    addLangHandlers(h);
    LoadScreen(QStringLiteral(":/forms/panWLess_10.form"), h);
    if (USEdition) {
        if (auto* medical = Get<QGroupBox>(QStringLiteral("MedicalGroupBox")))
            medical->setTitle(QStringLiteral(" Emergency "));
    }
    FormCreate();
    MarkBuilt();
}

TpanWLess_10::~TpanWLess_10() = default;

void TpanWLess_10::addFrameHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("UsersEnter"), &TpanWLess_10::UsersEnter);
    AddHandler(h, QStringLiteral("UsersExit"), &TpanWLess_10::UsersExit);
    AddHandler(h, QStringLiteral("UsersSelectCell"), &TpanWLess_10::UsersSelectCell);
    AddHandler(h, QStringLiteral("UsersKeyPress"), &TpanWLess_10::UsersKeyPress);
    AddHandler(h, QStringLiteral("UsersBeforeUpdate"), &TpanWLess_10::UsersBeforeUpdate);
    AddHandler(h, QStringLiteral("CamerasGridBeforeUpdate"), &TpanWLess_10::CamerasGridBeforeUpdate);
    AddHandler(h, QStringLiteral("ZonesBeforeUpdate"), &TpanWLess_10::ZonesBeforeUpdate);
    AddHandler(h, QStringLiteral("CBTelNoSetText"), &TpanWLess_10::CBTelNoSetText);
    AddHandler(h, QStringLiteral("CBTelNoKeyPress"), &TpanWLess_10::CBTelNoKeyPress);
}

// --- components and map access ------------------------------------------------------------------

TParameter* TpanWLess_10::mapParam(const char* name) const
{
    auto* map = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLe10")));
    return map ? map->Param(QLatin1String(name)) : nullptr;
}

TParameter* TpanWLess_10::ownParam(const char* name) const
{
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TpanWLess_10::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

TParamGrid* TpanWLess_10::grid(const char* name) const
{
    return Get<TParamGrid>(QLatin1String(name));
}

QWidget* TpanWLess_10::widget(const char* name) const
{
    return Get<QWidget>(QLatin1String(name));
}

void TpanWLess_10::show(const char* name, bool visible)
{
    ShowControl(widget(name), visible);
}

bool TpanWLess_10::merge(const char* overlay)
{
    auto* base = qobject_cast<TParamWLe10*>(FindParamModule(QStringLiteral("ParamWLe10")));
    auto* extra = qobject_cast<TDataModule*>(FindParamModule(QLatin1String(overlay)));
    if (!base || !extra)
        return false;
    base->MergeParamModule(extra);
    return true;
}

wle10::Flags TpanWLess_10::Flags() const
{
    // A screen without the customer data module (its own host) takes the version it adapted to.
    return Data1 ? wle10::Flags::OfOpenFile() : wle10::Flags::Of(PanelType(), version_);
}

// --- frame ------------------------------------------------------------------------------------

void TpanWLess_10::DeriveTempValues() {}
void TpanWLess_10::SetZonesColWidths(int) {}
int TpanWLess_10::ColumnCountOf(const TParameter*) { return 1; }
void TpanWLess_10::RestackControls(const QList<QWidget*>&, int) {}
bool TpanWLess_10::HasWirelessExpander(const QString&, int) const { return false; }

void TpanWLess_10::UsersEnter(QObject*) {}
void TpanWLess_10::UsersExit(QObject*) {}
void TpanWLess_10::UsersSelectCell(QObject*, int, int, bool&) {}
void TpanWLess_10::UsersKeyPress(QObject*, QChar&) {}
void TpanWLess_10::UsersBeforeUpdate(QObject*, QString&) {}
void TpanWLess_10::CamerasGridBeforeUpdate(QObject*, QString&) {}
void TpanWLess_10::ZonesBeforeUpdate(QObject*, QString&) {}
void TpanWLess_10::CBTelNoSetText(QObject*) {}
void TpanWLess_10::CBTelNoKeyPress(QObject*, QChar&) {}

}  // namespace pravel
