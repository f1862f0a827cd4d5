#include "params/WLessRegistration.h"

#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

namespace pravel {

namespace {

TParameter* mapParam(const char* map, const char* name)
{
    auto* module = qobject_cast<TDataModule*>(FindParamModule(QLatin1String(map)));
    return module ? module->Param(QLatin1String(name)) : nullptr;
}

// The map that holds the untouched definitions of the layout: the common map changes with
// every file shown, the overlays and the base definitions do not.
const char* layoutMap(int panelType, const QString& version)
{
    if (panelType == 11)
        return "ParamWLessKRV";
    if (!VersionFeature(version, 15, 6))
        return "ParamOrigWLess";
    return VersionFeature(version, 18, 6) ? "ParamWLess211" : "ParamWLess207";
}

}  // namespace

TParameter* OlderRegistrationList(int panelType, const QString& version)
{
    return mapParam(layoutMap(panelType, version), "RegDType");
}

int OlderRegistrationAddress(int panelType)
{
    const TParameter* first = mapParam(panelType == 11 ? "ParamWLessKRV" : "ParamOrigWLess", "RNZone");
    return first ? first->Address() : -1;
}

}  // namespace pravel
