/*
 * Turns a parsed resource tree into live QObjects under a given root, guided by a process-wide
 * registry of component classes. The registry has to hold a class before a load names it. A load
 * creates the whole tree first, then applies properties and places children, then runs the loaded
 * hooks; the build context carries names, handlers and declaration order between these passes. The
 * failures raised here go through the context's Fail, which throws a FormError and so ends the
 * load.
 */
#include "foundation/FormLoader.h"

#include "platform/IntParse.h"

#include <QMutex>
#include <QWidget>

#include <deque>

namespace pravel {

namespace {

// Classes are never freed, so a pointer handed out stays valid when a class is replaced.
QMutex g_classesLock;
// A deque, because push_back leaves references to its existing elements valid; a vector would move
// the classes when it grows and break the pointers already handed out.
std::deque<ComponentClass>& storage()
{
    static std::deque<ComponentClass> all;
    return all;
}
// Maps the lower-case class name to its latest registration, which lives in storage().
QHash<QString, const ComponentClass*>& classes()
{
    static QHash<QString, const ComponentClass*> all;
    return all;
}

ReferenceResolver& resolver()
{
    static ReferenceResolver r;
    return r;
}

// The class and its bases, most derived first.
QList<const ComponentClass*> chain(const ComponentClass* cls)
{
    // Bases are looked up by name at each use, so a replaced base takes effect for its derived
    // classes too, and a base may be registered after them. The limit of 32 ends the walk if base
    // names form a circle. A base name that is not registered simply ends the chain.
    QList<const ComponentClass*> out;
    while (cls && out.size() < 32) {
        out.append(cls);
        cls = cls->base.isEmpty() ? nullptr : FindComponentClass(cls->base);
    }
    return out;
}

QString unqualified(const char* className)
{
    const QString name = QString::fromLatin1(className);
    // For "pravel::MainForm" the last "::" is at 6, so the result is mid(8), "MainForm". A name
    // without "::" comes back whole.
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? name : name.mid(colon + 2);
}

}  // namespace

void RegisterComponentClass(const ComponentClass& cls)
{
    QMutexLocker lock(&g_classesLock);
    ComponentClass copy = cls;
    // Property and event names are matched without regard to letter case.
    QHash<QString, PropertySetter> props;
    for (auto it = cls.properties.cbegin(); it != cls.properties.cend(); ++it)
        props.insert(it.key().toLower(), it.value());
    QHash<QString, EventBinder> events;
    for (auto it = cls.events.cbegin(); it != cls.events.cend(); ++it)
        events.insert(it.key().toLower(), it.value());
    copy.properties = props;
    copy.events = events;
    storage().push_back(std::move(copy));
    // Points the name at the new entry. An earlier class of that name stays in the deque, so
    // chains that still hold its pointer keep working.
    classes().insert(cls.name.toLower(), &storage().back());
}

const ComponentClass* FindComponentClass(const QString& name)
{
    // The mutex is not recursive, so this must not be called while g_classesLock is held. Returns
    // null for an unknown name.
    QMutexLocker lock(&g_classesLock);
    return classes().value(name.toLower());
}

void SetReferenceResolver(ReferenceResolver r)
{
    resolver() = std::move(r);
}

void FormBuildContext::Fail(int line, const QString& message) const
{
    throw FormError(file_, line, message);
}

// Works for components declared further down as well, since the name table is filled before the
// first property is applied. ".Speed" looks up "Speed" among the form's components; "Speed"
// without a dot is refused.
QObject* FormBuildContext::Resolve(const FormProperty& property) const
{
    const QString ref = Text(property);
    if (!ref.contains(QLatin1Char('.')))
        Fail(property.line, QStringLiteral("reference %1 must be written Map.Name or .Name").arg(ref));
    QObject* target = nullptr;
    if (ref.startsWith(QLatin1Char('.')))
        target = Component(ref.mid(1));
    // A ".Name" that matches no component gets here too, with its dot still in place; the root
    // tells the resolver which form it belongs to.
    if (!target && resolver())
        target = resolver()(ref, root_);
    if (!target)
        Fail(property.line, QStringLiteral("unknown reference %1").arg(ref));
    return target;
}

void FormBuildContext::DeclareBefore(QObject* component, const QString& className, const QObject* before)
{
    // If before is not in the list, the component goes to the end.
    qsizetype at = declared_.size();
    for (qsizetype i = 0; i < declared_.size(); ++i) {
        if (declared_[i].object == before) {
            at = i;
            break;
        }
    }
    declared_.insert(at, {component, className});
}

QString FormBuildContext::Text(const FormProperty& property) const
{
    // Tokens and quoted strings both pass, so Width=5 and Width="5" read the same.
    if (property.value.IsList())
        Fail(property.line, QStringLiteral("%1 takes a single value, not a list").arg(property.name));
    return property.value.text;
}

int FormBuildContext::Int(const FormProperty& property) const
{
    int v = 0;
    if (property.value.IsList() || !TryStrToInt(property.value.text, v))
        Fail(property.line, QStringLiteral("%1 must be an integer").arg(property.name));
    return v;
}

bool FormBuildContext::Bool(const FormProperty& property) const
{
    const QString t = Text(property).toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no"))
        return false;
    // Fail does not return, which is why no return statement follows here or in Choice.
    Fail(property.line, QStringLiteral("%1 must be true or false").arg(property.name));
}

QStringList FormBuildContext::List(const FormProperty& property) const
{
    if (!property.value.IsList())
        Fail(property.line, QStringLiteral("%1 takes a list [ ... ]").arg(property.name));
    return property.value.items;
}

// The result is a position in allowed, so the order of that list is part of the caller's contract:
// with "alNone", "alTop" the text "ALTOP" gives 1.
int FormBuildContext::Choice(const FormProperty& property, const QStringList& allowed) const
{
    const QString t = Text(property);
    for (int i = 0; i < allowed.size(); ++i) {
        if (allowed[i].compare(t, Qt::CaseInsensitive) == 0)
            return i;
    }
    Fail(property.line, QStringLiteral("%1 must be one of %2").arg(property.name, allowed.join(QLatin1String(", "))));
}

namespace {

// One created object with what the later passes need. The node points into the caller's tree,
// which must therefore outlive the load; a null parent marks the root.
struct Built {
    QObject* object;
    QObject* parent;
    const FormNode* node;
    const ComponentClass* cls;
};

// Walks depth first and appends a component before its children, so out ends up in declaration
// order with parents ahead of their contents. byName is the context's own table, the one
// Component() reads.
void createTree(const FormNode& node, QObject* parent, FormBuildContext& ctx, QList<Built>& out,
                QHash<QString, QObject*>& byName)
{
    for (const FormNode& child : node.children) {
        const ComponentClass* cls = FindComponentClass(child.type);
        if (!cls)
            ctx.Fail(child.line, QStringLiteral("unknown component type %1").arg(child.type));
        if (!cls->create)
            ctx.Fail(child.line, QStringLiteral("%1 cannot be created inside a form").arg(child.type));
        // Set before the factory runs, because a factory may inspect the children of the node it
        // is building.
        ctx.SetCurrent(&child);
        QObject* object = cls->create(parent, ctx);
        if (!object)
            ctx.Fail(child.line, QStringLiteral("%1 could not be created").arg(child.type));
        if (!child.name.isEmpty()) {
            // Names are compared in lower case, so "Edit1" and "edit1" collide. The root's own
            // name is not entered in this table.
            if (byName.contains(child.name.toLower()))
                ctx.Fail(child.line, QStringLiteral("component name %1 used twice").arg(child.name));
            object->setObjectName(child.name);
            byName.insert(child.name.toLower(), object);
        }
        out.append({object, parent, &child, cls});
        createTree(child, object, ctx, out, byName);
    }
}

void applyProperties(const Built& b, FormBuildContext& ctx)
{
    // The most derived class that knows the name wins, so a derived class can override a setter or
    // binder of its base. Within one class, properties are tried before events.
    const QList<const ComponentClass*> classChain = chain(b.cls);
    for (const FormProperty& p : b.node->properties) {
        const QString key = p.name.toLower();
        bool done = false;
        for (const ComponentClass* c : classChain) {
            if (const auto it = c->properties.constFind(key); it != c->properties.cend()) {
                // An empty setter means the property is accepted and ignored; it also hides a
                // setter of that name in a base.
                if (*it)
                    (*it)(b.object, p, ctx);
                done = true;
                break;
            }
            if (const auto it = c->events.constFind(key); it != c->events.cend()) {
                if (p.value.IsList())
                    ctx.Fail(p.line, QStringLiteral("%1 takes a handler name").arg(p.name));
                (*it)(b.object, p, ctx);
                done = true;
                break;
            }
        }
        if (!done)
            ctx.Fail(p.line, QStringLiteral("unknown property %1 of %2").arg(p.name, b.cls->name));
    }
}

}  // namespace

LoadedForm FormLoader::Load(QObject* root, const QString& resource, const HandlerTable& handlers,
                            const QString& rootClass)
{
    // The parsed tree is a temporary that lives until the inner Load returns. That is long enough,
    // as the result keeps no node pointers.
    return Load(root, ParseFormFile(resource), handlers, rootClass);
}

LoadedForm FormLoader::Load(QObject* root, const FormNode& tree, const HandlerTable& handlers,
                            const QString& rootClass)
{
    RegisterStandardComponents();
    FormBuildContext ctx;
    ctx.file_ = tree.file;
    ctx.root_ = root;
    ctx.handlers_ = &handlers;

    // The dynamic class name comes from Qt's meta object, so the root's class needs Q_OBJECT to be
    // seen under its own name. Unlike the registry lookups, this comparison respects letter case.
    const QString ownClass = unqualified(root->metaObject()->className());
    if (tree.type != ownClass)
        ctx.Fail(tree.line, QStringLiteral("resource describes %1, not %2").arg(tree.type, ownClass));
    const ComponentClass* rootCls = FindComponentClass(rootClass);
    if (!rootCls)
        ctx.Fail(tree.line, QStringLiteral("unknown root class %1").arg(rootClass));
    if (!tree.name.isEmpty())
        root->setObjectName(tree.name);

    // Create everything first so that properties may name components declared further down;
    // then set properties and place each component in declaration order; then the hooks.
    QList<Built> built;
    // The root goes first, so its properties are set before those of its contents.
    built.append({root, nullptr, &tree, rootCls});
    createTree(tree, root, ctx, built, ctx.byName_);

    QHash<QObject*, const ComponentClass*> classOf;
    for (const Built& b : std::as_const(built)) {
        classOf.insert(b.object, b.cls);
        // Must be complete before the placers run, because DeclareBefore searches this list for
        // the control a label belongs to.
        if (b.parent)
            ctx.declared_.append({b.object, b.cls->name});
    }
    for (const Built& b : std::as_const(built)) {
        ctx.SetCurrent(b.node);
        applyProperties(b, ctx);
        if (!b.parent)
            continue;
        // A child is placed after its own properties are set but before those of its children. The
        // nearest class in the parent's chain with a placer does the work; with none, the child
        // stays as its factory left it.
        for (const ComponentClass* c : chain(classOf.value(b.parent))) {
            if (c->placeChild) {
                c->placeChild(b.parent, b.object, *b.node, ctx);
                break;
            }
        }
    }
    for (const Built& b : std::as_const(built)) {
        ctx.SetCurrent(b.node);
        // One hook runs per component, the most derived one; a base's hook is not run in addition.
        // Parents come before their children.
        for (const ComponentClass* c : chain(b.cls)) {
            if (c->loaded) {
                c->loaded(b.object, ctx);
                break;
            }
        }
    }

    // The labels that form rows make for their controls are found by name like the rest, so
    // that code may retitle a row ("<control>Label").
    for (const DeclaredComponent& d : std::as_const(ctx.declared_)) {
        // The pointer is null if the object was destroyed during the load. A name that is already
        // taken keeps its first owner, so a generated label cannot displace a declared component.
        const QString key = d.object ? d.object->objectName().toLower() : QString();
        if (!key.isEmpty() && !ctx.byName_.contains(key))
            ctx.byName_.insert(key, d.object);
    }
    LoadedForm form;
    form.byName_ = ctx.byName_;
    // Holds what the resource itself declares, without the generated labels; those are in the name
    // table and in the declared list.
    for (const Built& b : std::as_const(built)) {
        if (b.parent)
            form.order_.append(b.object);
    }
    // Only windows are translated; parameter maps hold thousands of components and need no record.
    if (root->isWidgetType())
        RecordDeclaredComponents(root, ctx.declared_);
    return form;
}

}  // namespace pravel
