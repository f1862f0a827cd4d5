#pragma once

// Data modules that hold parameters and memory blocks (the parameter maps and their overlays),
// the registry through which resources name their components ("Data1.ParData",
// "ParameterTarsel.ZoLCD"), and the merge of an overlay into its base map.

#include "foundation/FormLoader.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace pravel {

// A module whose components are parameters and memory blocks, built from a *.form resource.
class TDataModule : public QObject {
    Q_OBJECT
public:
    explicit TDataModule(QObject* parent = nullptr);
    ~TDataModule() override;

    // Builds the components of the resource into this module (the resource's top line names
    // this module's class) and then runs its OnCreate handler. Failures raise FormError.
    void LoadResource(const QString& resource, const HandlerTable& handlers = HandlerTable());
    void LoadForm(const FormNode& tree, const HandlerTable& handlers = HandlerTable());

    // Components by name, letter case ignored; nullptr when absent or of another kind.
    QObject* Component(const QString& name) const;
    TParameter* Param(const QString& name) const;
    TDataInfo* Block(const QString& name) const;
    // The parameters (exactly of class TParameter) and blocks, in declaration order.
    QList<TParameter*> Parameters() const;
    QList<TDataInfo*> Blocks() const;

    // Run after loading when the resource wires OnCreate.
    void SetOnCreate(std::function<void(QObject*)> handler) { onCreate_ = std::move(handler); }

protected:
    void childEvent(QChildEvent* event) override;

private:
    void rebuildIndex() const;

    std::function<void(QObject*)> onCreate_;
    mutable QHash<QString, QObject*> index_;
    mutable bool indexDirty_ = true;
};

// --- naming modules -----------------------------------------------------------------------

// Makes the module's components reachable as "name.Component" from every resource loaded
// afterwards. A module registers itself when its construction begins; destroying it removes
// it. The customer data module registers as "Data1" with its blocks ParData, Names, Status,
// Log and Temp as children. Parameters of modules loaded before that used a block of another
// module of the same name (the stand-ins below) and are re-pointed to the new module's block of
// the same name; when a module goes, they fall back to the stand-ins.
void RegisterParamModule(const QString& name, QObject* module);
void UnregisterParamModule(QObject* module);
QObject* FindParamModule(const QString& name);
// Changes whenever a module is named or goes: what was looked up by name under one value still
// stands while the value is the same.
quint64 ParamModuleGeneration();
// A direct child of module with that name (letter case ignored).
QObject* FindModuleComponent(QObject* module, const QString& name);
// "Module.Name", or ".Name" in localRoot.
QObject* ResolveParamReference(const QString& reference, QObject* localRoot);

// Until the customer data module registers itself, references to "Data1" reach stand-in
// blocks with its design layout, so that the maps load in any state of the program.
QObject* StandInData1();

// Registers TParameter, TDataInfo, TDataModule and the parameter editors with the form loader
// and installs the reference resolver. Runs once; loading a module calls it itself.
void RegisterParamComponents();

// --- merging overlays -----------------------------------------------------------------------

// Merges every parameter of the overlay into the base by component name: a missing one is
// created, then positions, masks, lengths, limits and item counts are copied, lists the
// overlay gives replace the base's, references are re-pointed by name within the base, and
// names and types stay. Blocks and other components of the overlay take no part.
void MergeParamModule(TDataModule* base, TDataModule* overlay);
// The same, but the data type is copied too and the blocks are never re-pointed (the Tarsel
// overlays carry blocks of their own that must not replace the base's).
void MergeParamModuleKeepBlocks(TDataModule* base, TDataModule* overlay);

}  // namespace pravel
