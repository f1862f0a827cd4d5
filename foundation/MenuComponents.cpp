// Menus, actions and the status bar of the form resources. A menu item with children becomes a
// menu, one without a command; "-" is a separator. An item bound to an action follows the
// action's caption, enabled, visible and checked state and runs it when chosen.

#include "foundation/FormLoader.h"
#include "foundation/StandardComponents.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace pravel {

namespace {

using NotifyHandler = std::function<void(QObject*)>;

// The QAction that stands for a menu item (a submenu's own action for a submenu).
QAction* itemAction(QObject* o)
{
    // Items with children are QMenu objects and the others are QAction objects. Going through here
    // lets one set of property setters serve both; any other object gives null.
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->menuAction();
    return qobject_cast<QAction*>(o);
}

// Null when the form's root is not a widget, which the callers have to allow for.
QWidget* rootWidget(FormBuildContext& c)
{
    return qobject_cast<QWidget*>(c.Root());
}

// Update handlers of a form's actions, run by UpdateActions.
class ActionUpdaters : public QObject {
public:
    using QObject::QObject;
    // Kept in the order the OnUpdate properties were read. The QPointer lets UpdateActions pass
    // over an action that has since been deleted.
    QList<QPair<QPointer<QAction>, NotifyHandler>> handlers;
};

// The object name under which the handler list hangs on a form's root; findUpdaters and updaters
// must agree on it.
const char* kUpdatersName = "_pravelActionUpdaters";

ActionUpdaters* findUpdaters(QObject* root)
{
    // The class has no Q_OBJECT macro, so Qt's search cannot tell its type; it is found by name
    // and checked with dynamic_cast. Looking at direct children only keeps a form nested in this
    // one from lending its list.
    return dynamic_cast<ActionUpdaters*>(
        root->findChild<QObject*>(QLatin1String(kUpdatersName), Qt::FindDirectChildrenOnly));
}

// Makes the list at the first OnUpdate of a form. The root owns it, so it goes with the form.
ActionUpdaters* updaters(QObject* root)
{
    if (ActionUpdaters* u = findUpdaters(root))
        return u;
    auto* u = new ActionUpdaters(root);
    u->setObjectName(QLatin1String(kUpdatersName));
    return u;
}

// An item bound to an action shows the action's shortcut beside its caption but holds none of
// its own: the action alone answers the key. Two actions on one key make it ambiguous, and then
// neither runs (a menu item's key is live wherever its menu bar is, also while the menu bar
// itself has the focus after a menu was closed).
void mirror(QAction* item, QAction* action, bool showShortcut)
{
    // Copies the action's state to the item in one direction. A menu draws what follows a tab in
    // its shortcut column, so "Save" with Ctrl+S becomes "Save", a tab and "Ctrl+S", without a
    // shortcut being set on the item.
    const auto sync = [item, action, showShortcut] {
        const QKeySequence keys = action->shortcut();
        item->setText(showShortcut && !keys.isEmpty()
                          ? action->text() + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText)
                          : action->text());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        // Only a checkable action can be checked, so this comes before the checked state.
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
        item->setStatusTip(action->statusTip());
    };
    // The changed signal reports later changes only, so the present state is copied by hand first.
    sync();
    QObject::connect(action, &QAction::changed, item, sync);
    // Choosing a checkable item flips the item first. The trigger then flips the action, whose
    // changed signal copies the state back, and the two end up equal.
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

// Shared by TAction and TMenuItem. The setters reach their target through itemAction, so they also
// work on the action that stands for a submenu.
QList<QPair<QString, PropertySetter>> actionProperties()
{
    return {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             const QString text = c.Text(p);
             const bool separator = text == QLatin1String("-");
             // A separator is a line; a text on it would be drawn as a caption.
             itemAction(o)->setText(separator ? QString() : text);
             itemAction(o)->setSeparator(separator);
         }},
        {QStringLiteral("Enabled"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             itemAction(o)->setEnabled(c.Bool(p));
         }},
        {QStringLiteral("Visible"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             itemAction(o)->setVisible(c.Bool(p));
         }},
        {QStringLiteral("Checked"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Naming the property makes the item checkable even when the value is false;
             // AutoCheck sets only the checkable part.
             itemAction(o)->setCheckable(true);
             itemAction(o)->setChecked(c.Bool(p));
         }},
        {QStringLiteral("AutoCheck"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             itemAction(o)->setCheckable(c.Bool(p));
         }},
        {QStringLiteral("ShortCut"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Portable text reads names such as "Ctrl+S" the same way on every platform and in
             // every language. A text that yields no key, an empty one included, is reported.
             const QKeySequence keys = QKeySequence::fromString(c.Text(p), QKeySequence::PortableText);
             if (keys.isEmpty())
                 c.Fail(p.line, QStringLiteral("unknown shortcut %1").arg(c.Text(p)));
             itemAction(o)->setShortcut(keys);
         }},
        // "Short|Long": the short part is the tooltip, the long one the status-bar text.
        {QStringLiteral("Hint"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             const QString hint = c.Text(p);
             // "Open|Opens a file" gives the tooltip "Open" and the status text "Opens a file".
             // Without a bar both get the whole text.
             const qsizetype bar = hint.indexOf(QLatin1Char('|'));
             itemAction(o)->setToolTip(bar < 0 ? hint : hint.left(bar));
             itemAction(o)->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
         }},
        // Items of one group index exclude each other, as radio items do.
        {QStringLiteral("RadioGroup"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The first item with an index creates the group on the form's root, and later ones
             // find it by name, index 1 as "_radio_1". Items in different menus of one form can
             // therefore share a group.
             const QString name = QStringLiteral("_radio_") + c.Text(p);
             auto* group = c.Root()->findChild<QActionGroup*>(name);
             if (!group) {
                 group = new QActionGroup(c.Root());
                 group->setObjectName(name);
             }
             // An action group enforces its single choice among checkable actions only.
             itemAction(o)->setCheckable(true);
             group->addAction(itemAction(o));
         }},
    };
}

// Registers the classes for actions, menus, tool bars and the status bar. Most of the created
// objects are plain Qt ones; where children need adding to their container, a placeChild function
// sorts them by type and ignores what it does not know.
void registerAll()
{
    ComponentClass actionList;
    actionList.name = QStringLiteral("TActionList");
    // A bare object that only gives the actions of the resource a place to stand.
    actionList.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new QObject(parent); };
    RegisterComponentClass(actionList);

    ComponentClass action;
    action.name = QStringLiteral("TAction");
    action.create = [](QObject*, FormBuildContext& c) -> QObject* {
        // Owned by the form's root and not by the action list it is declared in.
        auto* a = new QAction(c.Root());
        // Shortcuts of actions work anywhere in their window, also when no menu shows them.
        if (QWidget* w = rootWidget(c))
            w->addAction(a);
        return a;
    };
    for (const auto& [name, setter] : actionProperties())
        action.properties.insert(name, setter);
    action.events = {
        {QStringLiteral("OnExecute"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             QObject::connect(itemAction(o), &QAction::triggered, o, [h, o] { h(o); });
         }},
        {QStringLiteral("OnUpdate"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Only noted here; the handler runs when UpdateActions is called for this root.
             updaters(c.Root())->handlers.append({itemAction(o), c.Handler<void(QObject*)>(p)});
         }},
    };
    RegisterComponentClass(action);

    ComponentClass mainMenu;
    mainMenu.name = QStringLiteral("TMainMenu");
    mainMenu.create = [](QObject*, FormBuildContext& c) -> QObject* {
        auto* window = qobject_cast<QMainWindow*>(c.Root());
        // The next step uses the window without another test, so it relies on Fail not returning.
        if (!window)
            c.Fail(c.CurrentNode()->line, QStringLiteral("a main menu needs a main window"));
        // Hands out the window's own menu bar, which QMainWindow makes on first request and owns,
        // so no second bar comes into being.
        return window->menuBar();
    };
    mainMenu.placeChild = [](QObject* parent, QObject* child, const FormNode&, FormBuildContext&) {
        auto* bar = qobject_cast<QMenuBar*>(parent);
        // A child that became a menu opens from the bar, and one that became an action is a
        // command directly on it.
        if (auto* menu = qobject_cast<QMenu*>(child))
            bar->addMenu(menu);
        else if (auto* a = qobject_cast<QAction*>(child))
            bar->addAction(a);
    };
    RegisterComponentClass(mainMenu);

    ComponentClass popup;
    popup.name = QStringLiteral("TPopupMenu");
    // Parented to the root widget and not to the declared parent, which for a nested item may be a
    // menu or its bar.
    popup.create = [](QObject*, FormBuildContext& c) -> QObject* { return new QMenu(rootWidget(c)); };
    popup.placeChild = [](QObject* parent, QObject* child, const FormNode&, FormBuildContext&) {
        auto* menu = qobject_cast<QMenu*>(parent);
        if (auto* sub = qobject_cast<QMenu*>(child))
            menu->addMenu(sub);
        else if (auto* a = qobject_cast<QAction*>(child))
            menu->addAction(a);
    };
    RegisterComponentClass(popup);

    ComponentClass item;
    item.name = QStringLiteral("TMenuItem");
    item.base = QStringLiteral("TPopupMenu");  // an item with children places them as a menu does
    item.create = [](QObject* parent, FormBuildContext& c) -> QObject* {
        // The node's children are looked at before anything is created, because a menu and a
        // command are different Qt types and the choice cannot be changed afterwards.
        if (!c.CurrentNode()->children.isEmpty())
            return new QMenu(rootWidget(c));
        return new QAction(parent);
    };
    for (const auto& [name, setter] : actionProperties())
        item.properties.insert(name, setter);
    item.properties.insert(QStringLiteral("Action"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
        auto* source = qobject_cast<QAction*>(c.Component(c.Text(p)));
        if (!source)
            c.Fail(p.line, QStringLiteral("unknown action %1").arg(c.Text(p)));
        // Copies the action's state and shows its key, and sends the item's clicks on to the
        // action.
        mirror(itemAction(o), source, true);
        // The mark goes on the item object itself, which for a submenu is the menu and not its
        // action.
        o->setProperty(kBoundActionProperty, true);
    });
    item.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Opening a submenu does not trigger its action, so the handler hangs on aboutToShow.
             // It runs just before the menu appears and can still adjust the items in it.
             if (auto* menu = qobject_cast<QMenu*>(o))
                 QObject::connect(menu, &QMenu::aboutToShow, o, [h, o] { h(o); });
             else
                 QObject::connect(itemAction(o), &QAction::triggered, o, [h, o] { h(o); });
         }},
    };
    RegisterComponentClass(item);

    // A tool bar of the main window; its buttons stand for actions of the form.
    ComponentClass toolBar;
    toolBar.name = QStringLiteral("TToolBar");
    toolBar.create = [](QObject*, FormBuildContext& c) -> QObject* {
        auto* window = qobject_cast<QMainWindow*>(c.Root());
        if (!window)
            c.Fail(c.CurrentNode()->line, QStringLiteral("a tool bar needs a main window"));
        auto* bar = new QToolBar(window);
        // The bar stays docked at the top and cannot be dragged off.
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        window->addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    toolBar.placeChild = [](QObject* parent, QObject* child, const FormNode&, FormBuildContext&) {
        // The bar makes a button for each action added to it; other children are passed over.
        if (auto* a = qobject_cast<QAction*>(child))
            qobject_cast<QToolBar*>(parent)->addAction(a);
    };
    RegisterComponentClass(toolBar);

    // A tool-bar button: Action names the action it runs, Icon a standard picture of the style
    // (SP_...); Caption="-" makes a separator.
    ComponentClass toolButton;
    toolButton.name = QStringLiteral("TToolButton");
    toolButton.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new QAction(parent); };
    toolButton.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Only the value "-" has an effect; any other caption is not kept, as the buttons
             // show icons only.
             qobject_cast<QAction*>(o)->setSeparator(c.Text(p) == QLatin1String("-"));
         }},
        {QStringLiteral("Action"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             auto* source = qobject_cast<QAction*>(c.Component(c.Text(p)));
             if (!source)
                 c.Fail(p.line, QStringLiteral("unknown action %1").arg(c.Text(p)));
             auto* button = qobject_cast<QAction*>(o);
             const QIcon icon = button->icon();
             // Used for the first copy and for passing clicks on. Its lasting link to the changed
             // signal is then cut and replaced by a narrower one, so the new connection must come
             // after the disconnect, which would remove it too.
             mirror(button, source, false);
             // A button keeps its own picture.
             QObject::disconnect(source, &QAction::changed, button, nullptr);
             QObject::connect(source, &QAction::changed, button, [button, source] {
                 button->setEnabled(source->isEnabled());
                 button->setVisible(source->isVisible());
                 // Drops the mnemonic marks, so "&Save" reads "Save" in the tooltip.
                 button->setToolTip(QString(source->text()).remove(QLatin1Char('&')));
             });
             button->setToolTip(QString(source->text()).remove(QLatin1Char('&')));
             if (!icon.isNull())
                 button->setIcon(icon);
         }},
        {QStringLiteral("Icon"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             const QMetaEnum e = QMetaEnum::fromType<QStyle::StandardPixmap>();
             bool ok = false;
             // Looks the name up among the enum's keys, so the resource can use a standard
             // picture's Qt name as it is. The flag tells an unknown name from a valid value.
             const int value = e.keyToValue(c.Text(p).toLatin1().constData(), &ok);
             if (!ok)
                 c.Fail(p.line, QStringLiteral("unknown icon %1").arg(c.Text(p)));
             QWidget* root = rootWidget(c);
             QStyle* style = root ? root->style() : nullptr;
             // A form whose root is not a widget has no style to ask, and the button then stays
             // without a picture.
             if (style)
                 qobject_cast<QAction*>(o)->setIcon(style->standardIcon(QStyle::StandardPixmap(value), nullptr, root));
         }},
    };
    RegisterComponentClass(toolButton);

    ComponentClass status;
    status.name = QStringLiteral("TStatusBar");
    status.create = [](QObject*, FormBuildContext& c) -> QObject* {
        auto* bar = new StatusBar(rootWidget(c));
        // Only a main window has a fixed place for a status bar, and it takes over ownership.
        // Under another root the bar is an ordinary child widget.
        if (auto* window = qobject_cast<QMainWindow*>(c.Root()))
            window->setStatusBar(bar);
        return bar;
    };
    status.properties = {
        // Widths of the panels; "*" takes the rest.
        {QStringLiteral("Panels"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QList<int> widths;
             for (const QString& w : c.List(p)) {
                 // "*" is stored as -1, which SetPanels reads as "takes the rest"; anything else
                 // must be a whole number. The list "100", "*" becomes 100, -1. The bar is touched
                 // only after the whole list is read.
                 bool ok = w == QLatin1String("*");
                 const int v = ok ? -1 : w.toInt(&ok);
                 if (!ok)
                     c.Fail(p.line, QStringLiteral("panel widths are numbers or *"));
                 widths.append(v);
             }
             // The static_cast holds because the create function above makes a StatusBar.
             static_cast<StatusBar*>(qobject_cast<QStatusBar*>(o))->SetPanels(widths);
         }},
    };
    RegisterComponentClass(status);
}

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {}

// Builds the panels anew, so texts set earlier are lost and pointers obtained from Panel no longer
// hold. Deleting a label also takes it out of the bar.
void StatusBar::SetPanels(const QList<int>& widths)
{
    for (QLabel* l : std::as_const(panels_))
        delete l;
    panels_.clear();
    for (const int w : widths) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A minimum and not a fixed width, so a longer text can widen its panel. A width of 0 sets
        // neither a minimum nor a stretch.
        if (w > 0)
            label->setMinimumWidth(w);
        // Permanent widgets are not covered by temporary messages such as status tips. With widths
        // 100 and -1, the first panel keeps its size and the second has the stretch of 1 and takes
        // the spare room.
        addPermanentWidget(label, w < 0 ? 1 : 0);
        panels_.append(label);
    }
}

QString StatusBar::PanelText(int index) const
{
    // An index outside the panels reads as empty text, and SetPanelText likewise ignores one.
    return index >= 0 && index < panels_.size() ? panels_[index]->text() : QString();
}

void StatusBar::SetPanelText(int index, const QString& text)
{
    if (index >= 0 && index < panels_.size())
        panels_[index]->setText(text);
}

// The bar keeps ownership of the label, and the pointer is good until the next SetPanels.
QLabel* StatusBar::Panel(int index) const
{
    return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

void StatusBar::SetPanelWidth(int index, int width)
{
    QLabel* label = Panel(index);
    if (!label)
        return;
    // A negative width lifts both limits again but leaves the stretch as SetPanels gave it. Zero
    // counts as a fixed width here and closes the panel up.
    if (width < 0) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        label->setFixedWidth(width);
    }
}

void UpdateActions(QObject* root)
{
    // Only looks for the handler list and does not create one, so a form without OnUpdate handlers
    // costs no more than the search.
    ActionUpdaters* u = root ? findUpdaters(root) : nullptr;
    if (!u)
        return;
    // Walks the stored list itself, so a handler must not add OnUpdate entries to the same root
    // while this runs.
    for (const auto& [action, handler] : std::as_const(u->handlers)) {
        if (action)
            handler(action);
    }
}

void RegisterMenuComponents()
{
    registerAll();
}

}  // namespace pravel
