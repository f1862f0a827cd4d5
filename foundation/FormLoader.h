#pragma once

// Builds forms and parameter maps from their resources. Each component type is a registered
// class with its properties and events; handlers are looked up by name in the form's own
// table; references to parameters ("Map.Param", or ".Param" for one of the form's own) are
// resolved once while loading. Anything unknown stops the load with the resource and line.

#include "foundation/FormComponents.h"
#include "foundation/FormResource.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <functional>
#include <typeinfo>

namespace pravel {

class FormBuildContext;

// Handlers a form offers its resource, by name.
class HandlerTable {
public:
    template <class Sig>
    void Add(const QString& name, std::function<Sig> fn)
    {
        handlers_.insert(name.toLower(), std::any(std::move(fn)));
    }
    template <class C, class R, class... A>
    void Add(const QString& name, C* object, R (C::*member)(A...))
    {
        Add<R(A...)>(name, std::function<R(A...)>([object, member](A... a) -> R {
                         return (object->*member)(std::forward<A>(a)...);
                     }));
    }
    bool Contains(const QString& name) const { return handlers_.contains(name.toLower()); }
    // The handler, or an empty function when it is missing or has another signature (the
    // wrong-signature case sets *signatureMismatch).
    template <class Sig>
    std::function<Sig> Get(const QString& name, bool* signatureMismatch = nullptr) const
    {
        const auto it = handlers_.constFind(name.toLower());
        if (it == handlers_.cend())
            return {};
        if (const auto* fn = std::any_cast<std::function<Sig>>(&*it))
            return *fn;
        if (signatureMismatch)
            *signatureMismatch = true;
        return {};
    }

private:
    QHash<QString, std::any> handlers_;
};

using PropertySetter = std::function<void(QObject* object, const FormProperty& property, FormBuildContext& context)>;
using EventBinder = std::function<void(QObject* object, const FormProperty& property, FormBuildContext& context)>;
using ComponentFactory = std::function<QObject*(QObject* parent, FormBuildContext& context)>;
// Places a built child in its container (layouts, pages, scroll areas).
using ChildPlacer = std::function<void(QObject* parent, QObject* child, const FormNode& childNode, FormBuildContext& context)>;
// Runs after the whole resource is built, in declaration order.
using LoadedHook = std::function<void(QObject* object, FormBuildContext& context)>;

struct ComponentClass {
    QString name;
    QString base;               // properties, events and hooks are inherited from it
    ComponentFactory create;    // empty for a class that only serves as a base or a root
    QHash<QString, PropertySetter> properties;  // by lower-case name
    QHash<QString, EventBinder> events;         // by lower-case name
    ChildPlacer placeChild;
    LoadedHook loaded;
};

// Registers or replaces a component class. Call from the subsystems' start-up code.
void RegisterComponentClass(const ComponentClass& cls);
const ComponentClass* FindComponentClass(const QString& name);

// Resolves "Map.Param" (and ".Param" against the form being loaded) to a parameter object.
// The parameter model installs it; without it any reference fails the load.
using ReferenceResolver = std::function<QObject*(const QString& reference, QObject* localRoot)>;
void SetReferenceResolver(ReferenceResolver resolver);

class FormBuildContext {
public:
    const QString& File() const { return file_; }
    QObject* Root() const { return root_; }
    const HandlerTable& Handlers() const { return *handlers_; }

    [[noreturn]] void Fail(int line, const QString& message) const;

    // Typed handler of a property such as OnClick=ButtonClick; fails when missing or mistyped.
    template <class Sig>
    std::function<Sig> Handler(const FormProperty& property) const
    {
        bool mismatch = false;
        std::function<Sig> fn = handlers_->Get<Sig>(property.value.text, &mismatch);
        if (!fn)
            Fail(property.line, mismatch ? QStringLiteral("handler %1 has the wrong signature for %2")
                                               .arg(property.value.text, property.name)
                                         : QStringLiteral("unknown handler %1").arg(property.value.text));
        return fn;
    }
    QObject* Resolve(const FormProperty& property) const;
    QObject* Component(const QString& name) const { return byName_.value(name.toLower()); }
    // The component being created or set up (factories may look at its children).
    const FormNode* CurrentNode() const { return current_; }

    // Value helpers that fail with the property's line.
    QString Text(const FormProperty& property) const;
    int Int(const FormProperty& property) const;
    bool Bool(const FormProperty& property) const;
    QStringList List(const FormProperty& property) const;
    // One of the allowed tokens (letter case ignored); returns its index.
    int Choice(const FormProperty& property, const QStringList& allowed) const;

    void SetCurrent(const FormNode* node) { current_ = node; }
    // A component a container makes for a declared one (the caption label of a form row): it
    // counts as declared just before that one.
    void DeclareBefore(QObject* component, const QString& className, const QObject* before);

private:
    friend class FormLoader;
    QString file_;
    QObject* root_ = nullptr;
    const HandlerTable* handlers_ = nullptr;
    QHash<QString, QObject*> byName_;
    const FormNode* current_ = nullptr;
    QList<DeclaredComponent> declared_;
};

// The components of a loaded form, by name and in declaration order.
class LoadedForm {
public:
    QObject* Find(const QString& name) const { return byName_.value(name.toLower()); }
    template <class T>
    T* Get(const QString& name) const { return qobject_cast<T*>(Find(name)); }
    const QList<QPointer<QObject>>& InOrder() const { return order_; }

private:
    friend class FormLoader;
    QHash<QString, QObject*> byName_;
    QList<QPointer<QObject>> order_;
};

class FormLoader {
public:
    // Loads a resource into root. The top-level type must be the root's own class name (without
    // namespace); its properties are those of rootClass ("TForm", "TDataModule"...).
    static LoadedForm Load(QObject* root, const QString& resource, const HandlerTable& handlers,
                           const QString& rootClass = QStringLiteral("TForm"));
    static LoadedForm Load(QObject* root, const FormNode& tree, const HandlerTable& handlers,
                           const QString& rootClass = QStringLiteral("TForm"));
};

// Registers the standard controls (TPanel, TLabel, TButton, TEdit, TPageControl ...). Runs once;
// the loader calls it itself.
void RegisterStandardComponents();

}  // namespace pravel
