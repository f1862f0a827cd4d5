#include "params/Maps.h"

namespace pravel {

TParameterData* ParameterData = nullptr;
TParameterTarsel* ParameterTarsel = nullptr;
TParameterTarselXL* ParameterTarselXL = nullptr;
TParameterTarselOrig* ParameterTarselOrig = nullptr;
TParamLog* ParamLog = nullptr;

namespace {

// The instance reference is set before loading, so that the map is reachable by name while its
// own resource and the ones loaded after it are read; a failed load clears it again.
template <class Map>
void construct(Map* map, Map*& instance, const char* name, const HandlerTable& handlers = HandlerTable())
{
    instance = map;
    map->setObjectName(QLatin1String(name));
    RegisterParamModule(map->objectName(), map);
    try {
        map->LoadResource(QStringLiteral(":/maps/%1.form").arg(QLatin1String(name)), handlers);
    } catch (...) {
        UnregisterParamModule(map);
        if (instance == map)
            instance = nullptr;
        throw;
    }
}

template <class Map>
void release(Map* map, Map*& instance)
{
    if (instance == map)
        instance = nullptr;
}

}  // namespace

// --- Quimbo --------------------------------------------------------------------------------------

TParameterData::TParameterData(QObject* parent) : TDataModule(parent)
{
    HandlerTable handlers;
    handlers.Add(QStringLiteral("ParameterDataCreate"), this, &TParameterData::ParameterDataCreate);
    construct(this, ParameterData, "ParameterData", handlers);
}

TParameterData::~TParameterData()
{
    release(this, ParameterData);
}

void TParameterData::ParameterDataCreate(QObject*)
{
    // The clock block is the map's own, so the clock editors work before any panel answered.
    if (TDataInfo* clock = Block(QStringLiteral("StaDTime")))
        clock->Allocate(clock->Length());
}

// --- Tarsel --------------------------------------------------------------------------------------

TParameterTarsel::TParameterTarsel(QObject* parent) : TDataModule(parent)
{
    HandlerTable handlers;
    handlers.Add(QStringLiteral("ParameterTarselCreate"), this, &TParameterTarsel::ParameterTarselCreate);
    construct(this, ParameterTarsel, "ParameterTarsel", handlers);
}

TParameterTarsel::~TParameterTarsel()
{
    release(this, ParameterTarsel);
}

void TParameterTarsel::ParameterTarselCreate(QObject*)
{
    for (const char* name : {"StaDTime", "ZoneInfo"}) {
        if (TDataInfo* b = Block(QLatin1String(name)))
            b->Allocate(b->Length());
    }
    const auto copyChars = [this](const char* from, const char* to) {
        TParameter* source = Param(QLatin1String(from));
        TParameter* target = Param(QLatin1String(to));
        if (source && target)
            target->SetCharConvert(source->CharConvert());
    };
    copyChars("UserCode", "AccCodePravel");
    copyChars("CoTel", "CoCBTel");
    copyChars("RoCodeEv", "RoCodeZo");
}

void TParameterTarsel::MergeParamModule(TDataModule* overlay)
{
    MergeParamModuleKeepBlocks(this, overlay);
}

bool TParameterTarsel::AdaptToPanelType(int panelType)
{
    // Panels of this family have no language of their own: their texts are never converted
    // with the code page a wireless file chose before.
    ResetParamCodePage();
    // Without the restore a type-14 layout would outlive the file that needed it.
    MergeParamModule(ParameterTarselOrig);
    if (panelType == 14 && ParameterTarselXL) {
        MergeParamModule(ParameterTarselXL);
        return true;
    }
    return false;
}

TParameterTarselXL::TParameterTarselXL(QObject* parent) : TDataModule(parent)
{
    construct(this, ParameterTarselXL, "ParameterTarselXL");
}

TParameterTarselXL::~TParameterTarselXL()
{
    release(this, ParameterTarselXL);
}

TParameterTarselOrig::TParameterTarselOrig(QObject* parent) : TDataModule(parent)
{
    construct(this, ParameterTarselOrig, "ParameterTarselOrig");
}

TParameterTarselOrig::~TParameterTarselOrig()
{
    release(this, ParameterTarselOrig);
}

// --- event log -----------------------------------------------------------------------------------

TParamLog::TParamLog(QObject* parent) : TDataModule(parent)
{
    construct(this, ParamLog, "ParamLog");
}

TParamLog::~TParamLog()
{
    release(this, ParamLog);
}

}  // namespace pravel
