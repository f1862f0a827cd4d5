/*
 * Keeps a factory and an instance slot for each permanent object, indexed by the enum value.
 * Provide only stores; Run calls the factories in enum order and notes in created_ what came into
 * being, and Destroy walks that list backwards.
 */
#include "app/Startup.h"

namespace pravel {

const char* PermanentName(Permanent object)
{
    // Must follow the order of the enum, whose values are the indexes.
    static const char* const names[kPermanentCount] = {
        "Data1",         "ParameterData",   "MainForm",      "frmEnter",       "frmFind",
        "frmOpen",       "frmPreview",      "frmChange",     "frmCreFldr",     "frmWLConvert",
        "ParamLog",      "speLang",         "speNotify",     "ParamVesko",     "ParameterTarsel",
        "ParameterDravon", "ParamWLe10",    "ParamWLess",    "ParamWLess207",  "ParamWLess211",
        "ParamOrigWLess", "ParamWLessKRV",  "ParameterTarselOrig", "ParameterTarselXL", "ParamWLeGPRS",
        "ParamWLe10Orig", "ParamWLe10Zyb",
    };
    return names[int(object)];
}

StartupSequence::~StartupSequence()
{
    Destroy();
}

void StartupSequence::Provide(Permanent object, Factory factory)
{
    factories_[size_t(object)] = std::move(factory);
}

bool StartupSequence::IsProvided(Permanent object) const
{
    return bool(factories_[size_t(object)]);
}

void StartupSequence::Run()
{
    for (int i = 0; i < kPermanentCount; ++i) {
        const Factory& make = factories_[size_t(i)];
        // An object that is still alive is kept, so a repeated Run only fills the gaps.
        if (!make || instances_[size_t(i)])
            continue;
        QObject* object = make();
        if (!object)
            continue;
        if (object->objectName().isEmpty())
            object->setObjectName(QLatin1String(PermanentName(Permanent(i))));
        instances_[size_t(i)] = object;
        created_.append(Permanent(i));
    }
}

QObject* StartupSequence::Instance(Permanent object) const
{
    return instances_[size_t(object)].data();
}

void StartupSequence::Destroy()
{
    // The list is empty after the first pass, so the destructor does not run the hook again after
    // an explicit Destroy.
    if (!created_.isEmpty() && beforeDestroy_)
        beforeDestroy_();
    for (qsizetype i = created_.size() - 1; i >= 0; --i) {
        QPointer<QObject>& slot = instances_[size_t(created_[i])];
        // An object deleted elsewhere has already cleared its QPointer, and deleting null does
        // nothing.
        delete slot.data();
        slot = nullptr;
    }
    created_.clear();
}

}  // namespace pravel
