#include "params/Maps.h"

#include "foundation/StartupValues.h"
#include "foundation/Utils.h"

#include <initializer_list>

namespace pravel {

TParameterData* ParameterData = nullptr;
TParamVesko* ParamVesko = nullptr;
TParameterTarsel* ParameterTarsel = nullptr;
TParameterTarselXL* ParameterTarselXL = nullptr;
TParameterTarselOrig* ParameterTarselOrig = nullptr;
TParameterDravon* ParameterDravon = nullptr;
TParamWLess* ParamWLess = nullptr;
TParamOrigWLess* ParamOrigWLess = nullptr;
TParamWLess207* ParamWLess207 = nullptr;
TParamWLess211* ParamWLess211 = nullptr;
TParamWLessKRV* ParamWLessKRV = nullptr;
TParamWLe10* ParamWLe10 = nullptr;
TParamWLe10Orig* ParamWLe10Orig = nullptr;
TParamWLeGPRS* ParamWLeGPRS = nullptr;
TParamWLe10Zyb* ParamWLe10Zyb = nullptr;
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

// Related parameters convert their characters alike: the targets take a copy of the source's
// character list (a later change of the source does not reach them).
void copyCharConvert(TDataModule* map, const char* from, std::initializer_list<const char*> to)
{
    TParameter* source = map->Param(QLatin1String(from));
    if (!source)
        return;
    for (const char* name : to) {
        if (TParameter* target = map->Param(QLatin1String(name)))
            target->SetCharConvert(source->CharConvert());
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
    copyCharConvert(this, "ZoneAl",
                    {"ZoneRes", "LowBat", "LowBatRes", "ECBellCan", "ACLoss", "ACLossRes", "ECPTest", "ECTampAl",
                     "ECTampRe", "BellTrou", "BellTrouRes", "ECPKeyAl", "ECPKeyRe", "KeyTrou", "KeyTrouRes", "ECFKeyAl",
                     "ECFKeyRe", "ECDures", "ECAKeyAl", "ECAKeyRe", "UsCoArm", "UsCoDArm", "ZoneByp", "ZoneUnb"});
    copyCharConvert(this, "UserCode", {"InstCode", "DurCode", "AccCodePravel"});
    copyCharConvert(this, "PrimTelNo", {"BackTelNo", "CallBackT"});
}

// --- Vesko ---------------------------------------------------------------------------------------

TParamVesko::TParamVesko(QObject* parent) : TDataModule(parent)
{
    construct(this, ParamVesko, "ParamVesko");
    copyCharConvert(this, "ZoneAl",
                    {"ZoneRes", "UsCoArm", "UsCoDArm", "ECDures", "Trouble", "Restore", "ECBellCan", "ECPTest", "ZoneByp",
                     "ZoneUnb", "ZoneTa", "ZoneTaRes", "EvGSMOn", "EvGSMOff"});
    copyCharConvert(this, "UserCode", {"InstCode", "DurCode", "AccCodePravel"});
    copyCharConvert(this, "PrimTelNo", {"BackTelNo", "CallBackT", "SMS_CS", "SMS_FM"});
}

TParamVesko::~TParamVesko()
{
    release(this, ParamVesko);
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
    copyCharConvert(this, "UserCode", {"AccCodePravel"});
    copyCharConvert(this, "CoTel", {"CoCBTel"});
    copyCharConvert(this, "RoCodeEv", {"RoCodeZo"});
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

// --- Dravon --------------------------------------------------------------------------------------

TParameterDravon::TParameterDravon(QObject* parent) : TDataModule(parent)
{
    construct(this, ParameterDravon, "ParameterDravon");
    copyCharConvert(this, "UserCode", {"AccCodePravel"});
    copyCharConvert(this, "CoTel", {"CoCBTel", "CoCBPref", "CoCelPre", "CoCallID"});
    copyCharConvert(this, "RoCodeEv", {"RoCodeZo"});
}

TParameterDravon::~TParameterDravon()
{
    release(this, ParameterDravon);
}

// --- older wireless ------------------------------------------------------------------------------

namespace {

// The US edition calls the medical alarm an emergency.
void renameForUSEdition(TDataModule* map)
{
    if (!USEdition)
        return;
    for (const char* name : {"ZoType", "SyPGM_TO"}) {
        if (TParameter* p = map->Param(QLatin1String(name))) {
            StringList list = p->LookUpList();
            ReplaceListText(list, QStringLiteral("Medical"), QStringLiteral("Emergency"));
            p->SetLookUpList(list);
        }
    }
}

}  // namespace

TParamWLess::TParamWLess(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLess, "ParamWLess");
    for (const char* name : {"StaDTime", "ConCPInfo", "WDevInfo", "WLDevExtraInfo", "ZoExpInfo"}) {
        if (TDataInfo* b = Block(QLatin1String(name)))
            b->Allocate(b->Length());
    }
    // An unread hardware record is all 0xFF, which the signature list shows as no device.
    if (TDataInfo* hw = Block(QStringLiteral("HWVerInfo")))
        hw->Allocate(hw->Length(), char(0xFF));
    renameForUSEdition(this);
}

TParamWLess::~TParamWLess()
{
    release(this, ::pravel::ParamWLess);
}

void TParamWLess::MergeParamModule(TDataModule* overlay)
{
    ::pravel::MergeParamModule(this, overlay);
    renameForUSEdition(this);
}

TParamOrigWLess::TParamOrigWLess(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamOrigWLess, "ParamOrigWLess");
}

TParamOrigWLess::~TParamOrigWLess()
{
    release(this, ::pravel::ParamOrigWLess);
}

TParamWLess207::TParamWLess207(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLess207, "ParamWLess207");
}

TParamWLess207::~TParamWLess207()
{
    release(this, ::pravel::ParamWLess207);
}

TParamWLess211::TParamWLess211(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLess211, "ParamWLess211");
}

TParamWLess211::~TParamWLess211()
{
    release(this, ::pravel::ParamWLess211);
}

TParamWLessKRV::TParamWLessKRV(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLessKRV, "ParamWLessKRV");
}

TParamWLessKRV::~TParamWLessKRV()
{
    release(this, ::pravel::ParamWLessKRV);
}

// --- newest wireless -----------------------------------------------------------------------------

TParamWLe10::TParamWLe10(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLe10, "ParamWLe10");
    // An unread hardware record is all 0xFF, which the signature list shows as no device.
    if (TDataInfo* hw = Block(QStringLiteral("HWVerInfo")))
        hw->Allocate(hw->Length(), char(0xFF));
    renameForUSEdition(this);
    // The event group keeps the caption of the alarm it reports.
    if (USEdition) {
        if (TParameter* group = Param(QStringLiteral("EvVDGR4")))
            group->SetParamName(QStringLiteral("Emergency"));
    }
    // Until the panel identified itself the copy of its sensor bytes is all zero.
    if (TDataInfo* sensors = Block(QStringLiteral("SensorsInfo")))
        sensors->Allocate(sensors->Length());
}

TParamWLe10::~TParamWLe10()
{
    release(this, ::pravel::ParamWLe10);
}

void TParamWLe10::MergeParamModule(TDataModule* overlay)
{
    ::pravel::MergeParamModule(this, overlay);
    renameForUSEdition(this);
}

TParamWLe10Orig::TParamWLe10Orig(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLe10Orig, "ParamWLe10Orig");
}

TParamWLe10Orig::~TParamWLe10Orig()
{
    release(this, ::pravel::ParamWLe10Orig);
}

TParamWLeGPRS::TParamWLeGPRS(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLeGPRS, "ParamWLeGPRS");
}

TParamWLeGPRS::~TParamWLeGPRS()
{
    release(this, ::pravel::ParamWLeGPRS);
}

TParamWLe10Zyb::TParamWLe10Zyb(QObject* parent) : TDataModule(parent)
{
    construct(this, ::pravel::ParamWLe10Zyb, "ParamWLe10Zyb");
}

TParamWLe10Zyb::~TParamWLe10Zyb()
{
    release(this, ::pravel::ParamWLe10Zyb);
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
