/*
 * Loads modules of named parameter and memory block components from form resources, finds modules
 * and components by name, and merges one module's parameters over another's. Registering the
 * component classes comes first: it teaches the form loader the types and installs the resolver
 * that turns references such as "Data1.Status" into objects. The resolver looks in a process-wide
 * registry of modules, guarded by one mutex, and falls back to a built-in Data1 when none is
 * registered. Registering or unregistering a module also moves the parameters of the other
 * registered modules to the blocks that now answer to that name. Merging works directly on two
 * modules and doesn't touch the registry.
 */
#include "params/ParamModule.h"

#include "params/ParamGrid.h"

#include <QChildEvent>
#include <QMutex>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace pravel {

namespace {

// Guards modules(). QMutex is not recursive and rebindBlocks and FindParamModule take this lock
// themselves, so it has to be released before either is called.
QMutex g_modulesLock;
// Atomic because ParamModuleGeneration reads it without the lock. It goes up by one for each
// registry entry stored or erased.
std::atomic<quint64> g_modulesGeneration{1};
// Keys are lower-case names. The QPointer turns null when its module is destroyed, so a leftover
// entry reads as "not found" until UnregisterParamModule sweeps it out.
QHash<QString, QPointer<QObject>>& modules()
{
    static QHash<QString, QPointer<QObject>> all;
    return all;
}

// Compares the exact meta-object, so a derived class with its own Q_OBJECT is turned down, where
// qobject_cast would accept it.
bool isPlainParameter(const QObject* o)
{
    return o && o->metaObject() == &TParameter::staticMetaObject;
}

}  // namespace

// --- TDataModule ------------------------------------------------------------------------------

TDataModule::TDataModule(QObject* parent) : QObject(parent) {}

// Unregistering has to happen here, not later in ~QObject: the child blocks still exist and still
// name this module as parent, which rebindBlocks reads to find the parameters that use them.
TDataModule::~TDataModule()
{
    UnregisterParamModule(this);
}

void TDataModule::LoadResource(const QString& resource, const HandlerTable& handlers)
{
    LoadForm(ParseFormFile(resource), handlers);
}

// The classes must be registered before the loader meets them in the tree. The OnCreate handler
// can itself be set by the form, so it is called last, when all components are in place.
void TDataModule::LoadForm(const FormNode& tree, const HandlerTable& handlers)
{
    RegisterParamComponents();
    FormLoader::Load(this, tree, handlers, QStringLiteral("TDataModule"));
    indexDirty_ = true;
    if (onCreate_)
        onCreate_(this);
}

void TDataModule::childEvent(QChildEvent* event)
{
    // Only marks the index: an added child is usually still under construction and unnamed here.
    // Removal counts too, so that Component rebuilds before it looks at an entry whose child is
    // gone.
    if (event->added() || event->removed())
        indexDirty_ = true;
    QObject::childEvent(event);
}

void TDataModule::rebuildIndex() const
{
    index_.clear();
    for (QObject* c : children()) {
        const QString key = c->objectName().toLower();
        // Unnamed children are left out, and of several children with the same name the first in
        // child order wins.
        if (!key.isEmpty() && !index_.contains(key))
            index_.insert(key, c);
    }
    indexDirty_ = false;
}

QObject* TDataModule::Component(const QString& name) const
{
    // Names can change after a child was added (the loader names its components after
    // creating them), so the index is rebuilt when a lookup misses.
    if (indexDirty_)
        rebuildIndex();
    QObject* o = index_.value(name.toLower());
    // A hit is checked against the child's present name. If a child indexed as "a" has since been
    // renamed "B", looking up "A" finds it under the old key, sees the mismatch, rebuilds and
    // returns null.
    if (!o || o->objectName().compare(name, Qt::CaseInsensitive) != 0) {
        rebuildIndex();
        o = index_.value(name.toLower());
    }
    return o;
}

// Gives null both for an unknown name and for a component of another type. Derived parameters are
// accepted here, although Parameters() leaves them out.
TParameter* TDataModule::Param(const QString& name) const
{
    return qobject_cast<TParameter*>(Component(name));
}

TDataInfo* TDataModule::Block(const QString& name) const
{
    return qobject_cast<TDataInfo*>(Component(name));
}

QList<TParameter*> TDataModule::Parameters() const
{
    QList<TParameter*> out;
    for (QObject* c : children()) {
        if (isPlainParameter(c))
            out.append(static_cast<TParameter*>(c));
    }
    return out;
}

QList<TDataInfo*> TDataModule::Blocks() const
{
    QList<TDataInfo*> out;
    for (QObject* c : children()) {
        if (auto* b = qobject_cast<TDataInfo*>(c))
            out.append(b);
    }
    return out;
}

// --- the registry -------------------------------------------------------------------------------

namespace {

// Points every parameter of the registered modules that uses a block of another module named
// `name` at the block of the same name in `to`. Maps loaded before the customer data module
// registered use the stand-in blocks; once it registers they must use its own, and when it goes
// they fall back to the stand-ins instead of pointing nowhere.
void rebindBlocks(const QString& name, QObject* to)
{
    // With no module to move to, the parameters keep the blocks they have.
    if (!to)
        return;
    // The modules are copied out so that the lock isn't held while parameters are changed.
    // QPointer copies let the loop below skip a module destroyed in between.
    QList<QPointer<QObject>> all;
    {
        QMutexLocker lock(&g_modulesLock);
        for (const QPointer<QObject>& m : std::as_const(modules())) {
            if (m && m.data() != to)
                all.append(m);
        }
    }
    for (const QPointer<QObject>& m : all) {
        if (!m)
            continue;
        for (QObject* c : m->children()) {
            auto* p = qobject_cast<TParameter*>(c);
            TDataInfo* block = p ? p->DataInfo() : nullptr;
            QObject* owner = block ? block->parent() : nullptr;
            // The block's owner is matched by its objectName, not by its registry key, so a
            // module's object name and registered name have to agree for its blocks to be found.
            if (!owner || owner == to || owner->objectName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A block that has no namesake in the new module is left as it is. For example, a
            // parameter on the built-in "Status" moves to the registered module's "Status" only if
            // that module has one.
            if (auto* same = qobject_cast<TDataInfo*>(FindModuleComponent(to, block->objectName())))
                p->SetDataInfo(same);
        }
    }
}

}  // namespace

void RegisterParamModule(const QString& name, QObject* module)
{
    // The first module to be named (the customer data module, created first) makes references
    // resolvable for every form loaded after it.
    RegisterParamComponents();
    {
        QMutexLocker lock(&g_modulesLock);
        // Replaces an earlier module registered under the same name, whatever the letter case.
        modules().insert(name.toLower(), module);
        ++g_modulesGeneration;
    }
    rebindBlocks(name, module);
}

void UnregisterParamModule(QObject* module)
{
    QStringList names;
    {
        QMutexLocker lock(&g_modulesLock);
        for (auto it = modules().begin(); it != modules().end();) {
            // Entries of modules already destroyed are erased on the way, but only the names held
            // by this module are collected for rebinding. One module may stand under several
            // names.
            if (it.value().isNull() || it.value().data() == module) {
                if (it.value().data() == module)
                    names.append(it.key());
                it = modules().erase(it);
                ++g_modulesGeneration;
            } else {
                ++it;
            }
        }
    }
    // The entries are gone by now, so FindParamModule yields the built-in module for "data1" and
    // null for other names, which makes rebindBlocks do nothing.
    for (const QString& name : names)
        rebindBlocks(name, FindParamModule(name));
}

QObject* FindParamModule(const QString& name)
{
    QObject* found = nullptr;
    {
        QMutexLocker lock(&g_modulesLock);
        found = modules().value(name.toLower()).data();
    }
    // Keeps references to Data1 resolvable while no such module is registered, or after it has
    // been destroyed.
    if (!found && name.compare(QLatin1String("Data1"), Qt::CaseInsensitive) == 0)
        found = StandInData1();
    return found;
}

// A caller that keeps the result of a lookup can compare this number to learn whether the registry
// has changed since.
quint64 ParamModuleGeneration()
{
    return g_modulesGeneration.load();
}

QObject* FindModuleComponent(QObject* module, const QString& name)
{
    if (!module || name.isEmpty())
        return nullptr;
    // A TDataModule answers from its index. Other objects, such as the built-in Data1, are
    // searched child by child, with the same rule: case is ignored and the first match wins.
    if (auto* dm = qobject_cast<TDataModule*>(module))
        return dm->Component(name);
    for (QObject* c : module->children()) {
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

// Splits at the first dot. "Data1.Status" looks for Status in the registered module Data1,
// ".Status" looks in localRoot, and "Status" without a dot resolves to null, as does "Data1." with
// nothing after the dot.
QObject* ResolveParamReference(const QString& reference, QObject* localRoot)
{
    const qsizetype dot = reference.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    const QString component = reference.mid(dot + 1);
    if (dot == 0)
        return FindModuleComponent(localRoot, component);
    return FindModuleComponent(FindParamModule(reference.left(dot)), component);
}

// Built on the first call and kept until the program ends; the module owns its blocks as children.
// It is not entered in the registry, so FindParamModule has to ask for it explicitly.
QObject* StandInData1()
{
    static const std::unique_ptr<QObject> data1 = [] {
        auto module = std::make_unique<QObject>();
        // rebindBlocks recognises these blocks by this name when a real Data1 registers.
        module->setObjectName(QStringLiteral("Data1"));
        // The two numbers are the length and then the record length: "Log" has length 100 and
        // record length 5.
        const auto add = [&](const char* name, const char* address, int length, int recordLength, bool record) {
            auto* b = new TDataInfo(module.get());
            b->setObjectName(QLatin1String(name));
            b->SetAddress(QLatin1String(address));
            b->SetRecord(record);
            b->SetRecordLength(recordLength);
            b->SetLength(length);
            return b;
        };
        add("ParData", "0", 118, 4, false);
        add("Status", "0x2000", 1, 1, true);
        add("Names", "0", 140, 4, false);
        add("Log", "1", 100, 5, true);
        add("Temp", "0", 100, 4, false)->Allocate(100);
        return module;
    }();
    return data1.get();
}

// --- component classes for the resources ----------------------------------------------------

namespace {

// An unchecked cast, for use only in the TParameter class entries below, whose objects are made by
// that class's own create function.
TParameter* param(QObject* o)
{
    return static_cast<TParameter*>(o);
}

TParameter* parameterRef(const FormProperty& p, FormBuildContext& c)
{
    auto* target = qobject_cast<TParameter*>(c.Resolve(p));
    // Reached both when the reference resolves to nothing and when it names a component that isn't
    // a parameter.
    if (!target)
        c.Fail(p.line, QStringLiteral("%1 must name a parameter").arg(p.name));
    return target;
}

void registerClasses()
{
    // This class gets no create function; LoadForm passes in a module that already exists.
    ComponentClass module;
    module.name = QStringLiteral("TDataModule");
    module.events = {
        {QStringLiteral("OnCreate"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             if (auto* dm = qobject_cast<TDataModule*>(o))
                 dm->SetOnCreate(c.Handler<void(QObject*)>(p));
         }},
    };
    RegisterComponentClass(module);

    ComponentClass block;
    block.name = QStringLiteral("TDataInfo");
    block.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TDataInfo(parent); };
    block.properties = {
        {QStringLiteral("Address"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<TDataInfo*>(o)->SetAddress(c.Text(p));
         }},
        {QStringLiteral("Length"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<TDataInfo*>(o)->SetLength(c.Int(p));
         }},
        {QStringLiteral("RecordLength"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<TDataInfo*>(o)->SetRecordLength(c.Int(p));
         }},
        {QStringLiteral("Record"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<TDataInfo*>(o)->SetRecord(c.Bool(p));
         }},
        {QStringLiteral("ReadOnly"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static_cast<TDataInfo*>(o)->SetReadOnly(c.Bool(p));
         }},
    };
    RegisterComponentClass(block);

    // Makes a property reader from a setter. The setter is captured by value because the readers
    // stay registered long after this function has returned.
    const auto intProperty = [](void (TParameter::*set)(int)) {
        return [set](QObject* o, const FormProperty& p, FormBuildContext& c) { (param(o)->*set)(c.Int(p)); };
    };
    const auto listProperty = [](void (TParameter::*set)(const StringList&)) {
        return [set](QObject* o, const FormProperty& p, FormBuildContext& c) {
            (param(o)->*set)(StringList(c.List(p)));
        };
    };

    ComponentClass parameter;
    parameter.name = QStringLiteral("TParameter");
    parameter.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TParameter(parent); };
    parameter.properties = {
        {QStringLiteral("NextColParam"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             param(o)->SetNextColParam(parameterRef(p, c));
         }},
        {QStringLiteral("LookUpGet"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             param(o)->SetLookUpGet(parameterRef(p, c));
         }},
        {QStringLiteral("LookUpList"), listProperty(&TParameter::SetLookUpList)},
        // The tables are built once the whole parameter is read (Loaded).
        {QStringLiteral("CharConvert"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             param(o)->SetCharConvert(StringList(c.List(p)));
         }},
        {QStringLiteral("Range"), listProperty(&TParameter::SetRange)},
        {QStringLiteral("ParamName"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             param(o)->SetParamName(c.Text(p));
         }},
        {QStringLiteral("BoolinMask"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             param(o)->SetBoolinMask(c.Text(p));
         }},
        {QStringLiteral("Address"), intProperty(&TParameter::SetAddress)},
        {QStringLiteral("MaxLength"), intProperty(&TParameter::SetMaxLength)},
        {QStringLiteral("MaxValue"), intProperty(&TParameter::SetMaxValue)},
        {QStringLiteral("MinValue"), intProperty(&TParameter::SetMinValue)},
        {QStringLiteral("MinLength"), intProperty(&TParameter::SetMinLength)},
        {QStringLiteral("ItemCount"), intProperty(&TParameter::SetItemCount)},
        {QStringLiteral("ItemOffset"), intProperty(&TParameter::SetItemOffset)},
        {QStringLiteral("Increment"), intProperty(&TParameter::SetIncrement)},
        {QStringLiteral("Tag"), intProperty(&TParameter::SetTag)},
        {QStringLiteral("LookUpVar"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             param(o)->SetLookUpVar(c.Bool(p));
         }},
        {QStringLiteral("DataInfo"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             auto* b = qobject_cast<TDataInfo*>(c.Resolve(p));
             if (!b)
                 c.Fail(p.line, QStringLiteral("DataInfo must name a memory block"));
             param(o)->SetDataInfo(b);
         }},
        {QStringLiteral("DataType"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The number Choice returns for this list is cast straight to TDataType, so the order
             // of the names must stay in step with the enumerators. CharLength below works the
             // same way.
             static const QStringList kinds = {QStringLiteral("dtString"), QStringLiteral("dtInteger"),
                                               QStringLiteral("dtMBInt"), QStringLiteral("dtCheckBox")};
             param(o)->SetDataType(TDataType(c.Choice(p, kinds)));
         }},
        {QStringLiteral("CharLength"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList kinds = {QStringLiteral("cl4Bits"), QStringLiteral("cl8Bits")};
             param(o)->SetCharLength(TCharLength(c.Choice(p, kinds)));
         }},
    };
    parameter.loaded = [](QObject* o, FormBuildContext&) { param(o)->Loaded(); };
    RegisterComponentClass(parameter);

    SetReferenceResolver(ResolveParamReference);
    // All of this runs inside call_once, so nothing called from here may come back to
    // RegisterParamComponents.
    RegisterEditorComponents();
}

}  // namespace

void RegisterParamComponents()
{
    static std::once_flag once;
    // Other threads wait here until the registration is complete. If it throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, registerClasses);
}

// --- merging ----------------------------------------------------------------------------------

namespace {

// Copies without conditions, so zeros and an empty mask overwrite too. Lists, references, block,
// data type, name and tag are left to merge, which has its own rule for each.
void copyNumbers(TParameter* to, const TParameter* from)
{
    to->SetAddress(from->Address());
    to->SetBoolinMask(from->BoolinMask());
    to->SetCharLength(from->CharLength());
    to->SetIncrement(from->Increment());
    to->SetItemCount(from->ItemCount());
    to->SetItemOffset(from->ItemOffset());
    to->SetLookUpVar(from->LookUpVar());
    to->SetMaxLength(from->MaxLength());
    to->SetMaxValue(from->MaxValue());
    to->SetMinLength(from->MinLength());
    to->SetMinValue(from->MinValue());
}

// Needs two passes because the overlay's parameters may refer to one another: pass two translates
// those references to parameters of the base, so all of them must exist first.
void merge(TDataModule* base, TDataModule* overlay, bool copyDataType, bool keepBlocks)
{
    if (!base || !overlay || base == overlay)
        return;
    const QList<TParameter*> params = overlay->Parameters();

    // Pass one: the overlay's parameters that the base lacks come into being.
    for (qsizetype i = params.size() - 1; i >= 0; --i) {
        const TParameter* p = params[i];
        // Any component of that name prevents the creation, even a memory block. In that case
        // Param finds no parameter in pass two and the overlay's definition is skipped.
        if (base->Component(p->objectName()))
            continue;
        auto* q = new TParameter(base);
        q->setObjectName(p->objectName());
        copyNumbers(q, p);
        // A new parameter gets its block and data type here whatever the flags say, since pass two
        // may be told to leave them alone.
        q->SetDataInfo(p->DataInfo());
        q->SetCharConvert(p->CharConvert());
        q->SetDataType(p->DataType());
        q->SetLookUpList(p->LookUpList());
    }

    // Pass two: the overlay's definitions replace the base's.
    const auto sameIn = [base](const TParameter* ref) { return ref ? base->Param(ref->objectName()) : nullptr; };
    for (qsizetype i = params.size() - 1; i >= 0; --i) {
        const TParameter* p = params[i];
        TParameter* q = base->Param(p->objectName());
        if (!q)
            continue;
        // A nonzero tag makes empty values count. With tag 0 an empty LookUpList leaves the base's
        // list alone; with tag 5 it clears it. The same goes for null references.
        const bool tagged = p->Tag() != 0;
        copyNumbers(q, p);
        if (p->CharConvert().Count() > 0 || tagged)
            q->SetCharConvert(p->CharConvert());
        if (p->LookUpList().Count() > 0 || tagged)
            q->SetLookUpList(p->LookUpList());
        if (p->Range().Count() > 0 || tagged)
            q->SetRange(p->Range());
        if (!keepBlocks && (p->DataInfo() || tagged))
            q->SetDataInfo(p->DataInfo());
        // The reference is translated by name, so that the base points to its own parameter and
        // not into the overlay. It becomes null if the base has no parameter of that name.
        if (p->LookUpGet() || tagged)
            q->SetLookUpGet(sameIn(p->LookUpGet()));
        if (p->NextColParam() || tagged)
            q->SetNextColParam(sameIn(p->NextColParam()));
        // Stricter than the rules above: the name is replaced only by a non-empty one and only
        // with a positive tag, so tag -1 clears lists but keeps the base's name.
        if (!p->ParamName().isEmpty() && p->Tag() > 0)
            q->SetParamName(p->ParamName());
        if (copyDataType)
            q->SetDataType(p->DataType());
        q->SetTag(p->Tag());
    }
}

}  // namespace

// Parameters the base already has take the overlay's blocks but keep their own data type.
void MergeParamModule(TDataModule* base, TDataModule* overlay)
{
    merge(base, overlay, false, false);
}

// The reverse choice: existing parameters keep their blocks and take the overlay's data type.
void MergeParamModuleKeepBlocks(TDataModule* base, TDataModule* overlay)
{
    merge(base, overlay, true, true);
}

}  // namespace pravel
