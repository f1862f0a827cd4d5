// The standard controls of the form resources, on Qt widgets. Containers arrange their children
// with Qt layouts; a child's place in its container's layout comes from the placement
// properties (Label, Row, Col, RowSpan, ColSpan, Stretch, Align), never from pixel positions.

#include "foundation/DBControls.h"
#include "foundation/FormLoader.h"
#include "foundation/PageControl.h"
#include "foundation/StandardComponents.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>

#include <mutex>

namespace pravel {

namespace {

// Dynamic property on the layout's host widget in which ensureLayout notes the kind it built.
const char* kLayoutKind = "_pravelLayout";

using NotifyHandler = std::function<void(QObject*)>;

template <class W>
W* as(QObject* o)
{
    return qobject_cast<W*>(o);
}

// Focus events of a control, for OnEnter and OnExit.
class FocusWatcher : public QObject {
public:
    // The target becomes the parent, so the watcher is deleted with the control and nobody has to
    // keep a pointer to it.
    FocusWatcher(QObject* target, NotifyHandler enter, NotifyHandler exit)
        : QObject(target), enter_(std::move(enter)), exit_(std::move(exit))
    {
        target->installEventFilter(this);
    }
    // Replaces the handler set before; an empty one switches the notification off, since
    // eventFilter tests it before calling.
    void setEnter(NotifyHandler h) { enter_ = std::move(h); }
    void setExit(NotifyHandler h) { exit_ = std::move(h); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && enter_)
            enter_(watched);
        else if (event->type() == QEvent::FocusOut && exit_)
            exit_(watched);
        // False lets the event go on to the control; returning true would swallow it and the
        // control would never learn of its focus.
        return false;
    }

private:
    NotifyHandler enter_;
    NotifyHandler exit_;
};

// A click on a control without a click signal of its own (labels).
class ClickWatcher : public QObject {
public:
    ClickWatcher(QObject* target, NotifyHandler click) : QObject(target), click_(std::move(click))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Fires on the release of the left button without looking at the pointer's position, so a
        // press that is dragged off the control still counts. The event goes on to the control
        // afterwards.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            click_(watched);
        return false;
    }

private:
    NotifyHandler click_;
};

// Finds the control's watcher or makes one, so that OnEnter and OnExit share a single event filter
// in whichever order they are set.
FocusWatcher* focusWatcher(QObject* o)
{
    for (QObject* c : o->children()) {
        // FocusWatcher has no Q_OBJECT macro, so qobject_cast cannot tell it apart and
        // dynamic_cast is needed.
        if (auto* w = dynamic_cast<FocusWatcher*>(c))
            return w;
    }
    return new FocusWatcher(o, {}, {});
}

// The widget that holds a container's layout (a scroll box lays out its inner widget, a main
// window its central widget).
QWidget* layoutHost(QObject* container)
{
    // The inner widget is the one TScrollBox's create function installs; a layout on the scroll
    // area itself would not scroll.
    if (auto* scroll = as<QScrollArea>(container))
        return scroll->widget();
    if (auto* window = as<QMainWindow>(container)) {
        // Made on the first request, so a central widget that is already set is kept.
        if (!window->centralWidget())
            window->setCentralWidget(new QWidget(window));
        return window->centralWidget();
    }
    // Null for a component that is no widget; placeInLayout then leaves the child unplaced.
    return as<QWidget>(container);
}

QLayout* ensureLayout(QWidget* host, const QString& kind)
{
    // A widget holds one layout, so the first call decides its kind and the kind passed by later
    // calls is ignored. The "layout" property therefore tests for an existing layout itself before
    // it calls here.
    if (host->layout())
        return host->layout();
    QLayout* layout = nullptr;
    if (kind == QLatin1String("hbox"))
        layout = new QHBoxLayout(host);
    else if (kind == QLatin1String("form"))
        layout = new QFormLayout(host);
    else if (kind == QLatin1String("grid"))
        layout = new QGridLayout(host);
    else
        layout = new QVBoxLayout(host);
    host->setProperty(kLayoutKind, kind.isEmpty() ? QStringLiteral("vbox") : kind);
    return layout;
}

// Turns the Align property into Qt flags. Without the property the result is empty, and Qt then
// lets the control fill its cell.
Qt::Alignment alignment(const FormNode& node, FormBuildContext& ctx)
{
    const FormProperty* p = node.Find(QStringLiteral("Align"));
    if (!p)
        return {};
    static const QStringList names = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center"),
                                      QStringLiteral("top"), QStringLiteral("bottom")};
    // Looked up by the position of the word in names, so both lists must keep the same order. The
    // left and right values set the horizontal direction only; vertically the control still fills
    // its cell.
    static const Qt::Alignment values[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignCenter, Qt::AlignTop,
                                           Qt::AlignBottom};
    return values[ctx.Choice(*p, names)];
}

// Reads an optional number from the node, such as Stretch or RowSpan, and gives the fallback when
// the property is absent.
int intOf(const FormNode& node, const char* name, int fallback, FormBuildContext& ctx)
{
    const FormProperty* p = node.Find(QLatin1String(name));
    return p ? ctx.Int(*p) : fallback;
}

// Puts a child into its container's layout. The branch follows the type of the layout that exists
// on the host, and the placement properties are read straight from the child's node, each only
// where the layout can use it: Label in a form layout, Row and Col in a grid, Stretch in a box.
void placeInLayout(QObject* parent, QObject* child, const FormNode& node, FormBuildContext& ctx)
{
    auto* widget = as<QWidget>(child);
    // Non-visual components only belong to their parent; menus and status bars sit where the
    // main window keeps them.
    if (!widget || widget->isWindow() || as<QMenuBar>(child) || as<QStatusBar>(child) || as<QMenu>(child))
        return;
    QWidget* host = layoutHost(parent);
    if (!host)
        return;
    // The first child placed in a container without a layout creates a vertical one here.
    QLayout* layout = ensureLayout(host, host->property(kLayoutKind).toString());
    const Qt::Alignment align = alignment(node, ctx);
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        if (node.type.compare(QLatin1String("TSpacer"), Qt::CaseInsensitive) == 0) {
            // The stretch takes up the free space, not the widget. Its default is 1, against 0 for
            // ordinary controls, so a bare TSpacer pushes its neighbours apart.
            box->addStretch(intOf(node, "Stretch", 1, ctx));
            // The widget is in no layout, and left visible it would sit in the container's top
            // left corner over other controls.
            widget->hide();
            return;
        }
        box->addWidget(widget, intOf(node, "Stretch", 0, ctx), align);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        if (const FormProperty* label = node.Find(QStringLiteral("Label"))) {
            auto* buddy = new QLabel(ctx.Text(*label), host);
            buddy->setBuddy(widget);
            // Built from the control's name, so a control "edName" gets "edNameLabel"; the name
            // must be set before the control is placed.
            buddy->setObjectName(widget->objectName() + QLatin1String("Label"));
            // It stands for the label the row had in the old forms, and is translated as one.
            ctx.DeclareBefore(buddy, QStringLiteral("TLabel"), widget);
            form->addRow(buddy, widget);
        } else {
            // Without a label the control spans both columns of the row. Align has no effect in a
            // form layout, as addRow takes no alignment.
            form->addRow(widget);
        }
    } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        const FormProperty* row = node.Find(QStringLiteral("Row"));
        const FormProperty* col = node.Find(QStringLiteral("Col"));
        // Both pointers are dereferenced below, so this relies on Fail not returning.
        if (!row || !col)
            ctx.Fail(node.line, QStringLiteral("a control in a grid layout needs Row and Col"));
        // Rows and columns count from 0. Row 0, Col 1 and ColSpan 2 cover columns 1 and 2 of the
        // first row.
        grid->addWidget(widget, ctx.Int(*row), ctx.Int(*col), intOf(node, "RowSpan", 1, ctx),
                        intOf(node, "ColSpan", 1, ctx), align);
    }
}

template <class W>
ComponentFactory widgetFactory()
{
    // For widgets that need nothing but a parent; classes that need more setup have their own
    // create function below.
    return [](QObject* parent, FormBuildContext&) -> QObject* { return new W(as<QWidget>(parent)); };
}

// A button takes Enter while it has the focus, in any window; with the focus elsewhere, Enter in
// a dialog is its default button's. (Qt's own "auto default" would also make the first button of a
// dialog without a default button take Enter typed into a field.)
class FormButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter on the number pad arrives with KeypadModifier, which is masked out so that both
        // keys work alike. With Shift, Ctrl or Alt held the key goes to QPushButton.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            // An event left unaccepted would travel up to the dialog, which could press its
            // default button as well.
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// Buttons with ModalResult close the dialog they sit on with that result.
void finishModal(QPushButton* button)
{
    // A button without the property reads as 0, the value of mrNone, and closes nothing.
    const int result = button->property("modalResult").toInt();
    if (result == 0)
        return;
    // The window is looked up at the time of the click. On a window that is no QDialog the result
    // has no effect.
    if (auto* dialog = qobject_cast<QDialog*>(button->window()))
        dialog->done(result);
}

// Each block fills one class table: its name, its base, how to create the control, and a function
// for each property and event that applies the resource's value to the created object. TControl,
// TWinControl and TForm set no create function. The functions cast their object without a null
// test, so a table must list only properties that fit the widget it creates.
void registerAll()
{
    // --- bases -------------------------------------------------------------------------
    ComponentClass control;
    control.name = QStringLiteral("TControl");
    control.properties = {
        {QStringLiteral("Visible"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Hidden controls stay hidden; shown ones follow their parent.
             if (!c.Bool(p)) as<QWidget>(o)->setVisible(false);
         }},
        {QStringLiteral("Enabled"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QWidget>(o)->setEnabled(c.Bool(p));
         }},
        {QStringLiteral("Hint"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QWidget>(o)->setToolTip(c.Text(p));
         }},
        {QStringLiteral("Width"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Sets a lower bound only; the layout may still make the control wider.
             as<QWidget>(o)->setMinimumWidth(c.Int(p));
         }},
        {QStringLiteral("Height"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QWidget>(o)->setMinimumHeight(c.Int(p));
         }},
        {QStringLiteral("FontSize"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* w = as<QWidget>(o);
             // Starts from the font in force and changes one attribute, so FontSize and FontBold
             // can be combined in either order.
             QFont f = w->font();
             f.setPointSize(c.Int(p));
             w->setFont(f);
         }},
        {QStringLiteral("FontBold"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* w = as<QWidget>(o);
             QFont f = w->font();
             f.setBold(c.Bool(p));
             w->setFont(f);
         }},
        {QStringLiteral("TabStop"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // NoFocus also stops the control from taking focus by a click, not just by Tab. True
             // changes nothing and leaves the widget's own policy.
             if (!c.Bool(p)) as<QWidget>(o)->setFocusPolicy(Qt::NoFocus);
         }},
        {QStringLiteral("Cursor"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList names = {QStringLiteral("crDefault"), QStringLiteral("crHandPoint"),
                                               QStringLiteral("crHourGlass"), QStringLiteral("crIBeam")};
             // Paired with names by position: crHourGlass, at index 2, gives WaitCursor.
             static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::PointingHandCursor, Qt::WaitCursor,
                                                      Qt::IBeamCursor};
             as<QWidget>(o)->setCursor(shapes[c.Choice(p, names)]);
         }},
        // Placement in the parent's layout: read by the parent when it places the control.
        {QStringLiteral("Label"), nullptr},
        {QStringLiteral("Row"), nullptr},
        {QStringLiteral("Col"), nullptr},
        {QStringLiteral("RowSpan"), nullptr},
        {QStringLiteral("ColSpan"), nullptr},
        {QStringLiteral("Stretch"), nullptr},
        {QStringLiteral("Align"), nullptr},
    };
    control.events = {
        {QStringLiteral("OnEnter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Goes through the shared watcher, since Qt widgets have no signal for gaining or
             // losing focus.
             focusWatcher(o)->setEnter(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnExit"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             focusWatcher(o)->setExit(c.Handler<void(QObject*)>(p));
         }},
    };
    RegisterComponentClass(control);

    ComponentClass winControl;
    winControl.name = QStringLiteral("TWinControl");
    winControl.base = QStringLiteral("TControl");
    winControl.properties = {
        {QStringLiteral("layout"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList kinds = {QStringLiteral("vbox"), QStringLiteral("hbox"), QStringLiteral("form"),
                                               QStringLiteral("grid")};
             QWidget* host = layoutHost(o);
             // Margin, Spacing and the first placed child each create a vertical layout when there
             // is none, so "layout" has to be applied ahead of them. Without this test its value
             // would be silently ignored.
             if (host->layout())
                 c.Fail(p.line, QStringLiteral("layout given after the container already has one"));
             ensureLayout(host, kinds[c.Choice(p, kinds)]);
         }},
        {QStringLiteral("Margin"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* host = layoutHost(o);
             const int m = c.Int(p);
             // With no layout yet, this creates the vertical default; the same value goes to all
             // four sides.
             ensureLayout(host, host->property(kLayoutKind).toString())->setContentsMargins(m, m, m, m);
         }},
        {QStringLiteral("Spacing"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* host = layoutHost(o);
             ensureLayout(host, host->property(kLayoutKind).toString())->setSpacing(c.Int(p));
         }},
    };
    // This is what makes a class a container of laid-out children. Classes based on TControl
    // directly do not get it from here, and TPageControl brings its own.
    winControl.placeChild = placeInLayout;
    RegisterComponentClass(winControl);

    // --- the form itself (root only) ------------------------------------------------------
    ComponentClass form;
    form.name = QStringLiteral("TForm");
    form.base = QStringLiteral("TWinControl");
    form.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QWidget>(o)->setWindowTitle(c.Text(p));
         }},
        // The client size the form opens with; the layout may make it larger.
        {QStringLiteral("Width"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* w = as<QWidget>(o);
             // Changes one dimension and keeps the other, so Width and Height can come in either
             // order. TControl's properties of the same names set minimum sizes instead.
             w->resize(c.Int(p), w->height());
         }},
        {QStringLiteral("Height"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* w = as<QWidget>(o);
             w->resize(w->width(), c.Int(p));
         }},
        {QStringLiteral("BorderStyle"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList styles = {QStringLiteral("bsNone"), QStringLiteral("bsSingle"),
                                                QStringLiteral("bsSizeable"), QStringLiteral("bsDialog"),
                                                QStringLiteral("bsToolWindow")};
             QWidget* w = as<QWidget>(o);
             // The cases are positions in styles; bsSingle and bsSizeable take the default branch
             // and keep the window's flags. Qt hides a visible window when its flags change, so
             // this belongs before the form is shown.
             switch (c.Choice(p, styles)) {
             case 0: w->setWindowFlag(Qt::FramelessWindowHint); break;
             case 3: w->setWindowFlag(Qt::WindowContextHelpButtonHint, false); break;
             case 4: w->setWindowFlag(Qt::Tool); break;
             default: break;
             }
         }},
        {QStringLiteral("FormStyle"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList styles = {QStringLiteral("fsNormal"), QStringLiteral("fsStayOnTop")};
             if (c.Choice(p, styles) == 1)
                 as<QWidget>(o)->setWindowFlag(Qt::WindowStaysOnTopHint);
         }},
    };
    RegisterComponentClass(form);

    // --- containers -------------------------------------------------------------------------
    ComponentClass panel;
    panel.name = QStringLiteral("TPanel");
    panel.base = QStringLiteral("TWinControl");
    panel.create = widgetFactory<QFrame>();
    panel.properties = {
        {QStringLiteral("Bevel"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList kinds = {QStringLiteral("none"), QStringLiteral("raised"),
                                               QStringLiteral("lowered")};
             auto* f = as<QFrame>(o);
             switch (c.Choice(p, kinds)) {
             case 0: f->setFrameStyle(QFrame::NoFrame); break;
             case 1: f->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
             case 2: f->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
             }
         }},
        {QStringLiteral("BevelWidth"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Shows only together with a raised or lowered Bevel, as a QFrame without a frame
             // style draws no line.
             as<QFrame>(o)->setLineWidth(c.Int(p));
         }},
    };
    RegisterComponentClass(panel);

    ComponentClass group;
    group.name = QStringLiteral("TGroupBox");
    group.base = QStringLiteral("TWinControl");
    group.create = widgetFactory<QGroupBox>();
    group.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QGroupBox>(o)->setTitle(c.Text(p));
         }},
    };
    RegisterComponentClass(group);

    ComponentClass scroll;
    scroll.name = QStringLiteral("TScrollBox");
    scroll.base = QStringLiteral("TWinControl");
    scroll.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        auto* area = new QScrollArea(as<QWidget>(parent));
        // The inner widget follows the size of the viewport and scrolls only when its layout needs
        // more room; otherwise it would keep its own size.
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // Must exist before any child or layout property is handled, because layoutHost returns
        // it. Adding a child to its layout also makes this widget the child's parent in place of
        // the scroll area.
        area->setWidget(new QWidget);
        return area;
    };
    RegisterComponentClass(scroll);

    ComponentClass pages;
    pages.name = QStringLiteral("TPageControl");
    // Not TWinControl: the tab widget arranges its pages itself, so layout, Margin and Spacing do
    // not belong to it.
    pages.base = QStringLiteral("TControl");
    pages.create = widgetFactory<TPageControl>();
    pages.properties = {
        {QStringLiteral("MultiLine"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             if (auto* control = qobject_cast<TPageControl*>(o))
                 control->SetMultiLine(c.Bool(p));
         }},
    };
    // Adds the child as a tab instead of placing it in a layout. The tab does not exist before
    // addTab, so the sheet's Caption and TabVisible wait in dynamic properties, which must be set
    // by the time the page is placed.
    pages.placeChild = [](QObject* parent, QObject* child, const FormNode& node, FormBuildContext& c) {
        auto* tabs = as<QTabWidget>(parent);
        auto* page = as<QWidget>(child);
        // Both a child that is no widget and a widget of another type are refused here.
        if (!page || node.type.compare(QLatin1String("TTabSheet"), Qt::CaseInsensitive) != 0)
            c.Fail(node.line, QStringLiteral("a page control holds only TTabSheet pages"));
        const int index = tabs->addTab(page, page->property("_caption").toString());
        // A hidden tab keeps its index, so the numbers of the pages behind it do not shift.
        if (page->property("_tabHidden").toBool())
            tabs->setTabVisible(index, false);
    };
    pages.events = {
        {QStringLiteral("OnChange"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Qt also emits currentChanged when the program switches pages or the first page is
             // added, so the handler can run without a click by the user. With o as the context
             // the connection ends with the control.
             QObject::connect(as<QTabWidget>(o), &QTabWidget::currentChanged, o, [h, o](int) { h(o); });
         }},
    };
    RegisterComponentClass(pages);

    ComponentClass sheet;
    sheet.name = QStringLiteral("TTabSheet");
    sheet.base = QStringLiteral("TWinControl");
    // Made without a parent, because addTab takes the page over and gives it one.
    sheet.create = [](QObject*, FormBuildContext&) -> QObject* { return new QWidget; };
    sheet.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             o->setProperty("_caption", c.Text(p));
         }},
        {QStringLiteral("TabVisible"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Stored inverted: a missing property reads as false, and a page without TabVisible
             // has to stay visible.
             o->setProperty("_tabHidden", !c.Bool(p));
         }},
    };
    RegisterComponentClass(sheet);

    // --- simple controls ----------------------------------------------------------------------
    ComponentClass label;
    label.name = QStringLiteral("TLabel");
    label.base = QStringLiteral("TControl");
    label.create = widgetFactory<QLabel>();
    label.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QLabel>(o)->setText(c.Text(p));
         }},
        {QStringLiteral("WordWrap"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QLabel>(o)->setWordWrap(c.Bool(p));
         }},
        {QStringLiteral("Alignment"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList names = {QStringLiteral("taLeftJustify"), QStringLiteral("taCenter"),
                                               QStringLiteral("taRightJustify")};
             // setAlignment replaces both directions, so left and right name AlignVCenter too;
             // AlignCenter already includes it.
             static const Qt::Alignment values[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignCenter,
                                                    Qt::AlignRight | Qt::AlignVCenter};
             as<QLabel>(o)->setAlignment(values[c.Choice(p, names)]);
         }},
        {QStringLiteral("FocusControl"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             QWidget* buddy = as<QWidget>(c.Component(c.Text(p)));
             // An unknown name and a component that is no widget both end here.
             if (!buddy)
                 c.Fail(p.line, QStringLiteral("unknown control %1").arg(c.Text(p)));
             // With a buddy set, an & in the caption becomes a shortcut that moves the focus to
             // that control.
             as<QLabel>(o)->setBuddy(buddy);
         }},
    };
    label.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Needs no variable: the watcher belongs to the label and is deleted with it.
             new ClickWatcher(o, c.Handler<void(QObject*)>(p));
         }},
    };
    RegisterComponentClass(label);

    ComponentClass button;
    button.name = QStringLiteral("TButton");
    button.base = QStringLiteral("TControl");
    button.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        auto* b = new FormButton(as<QWidget>(parent));
        b->setAutoDefault(false);
        // Serves buttons that have a ModalResult but no OnClick. The result is read at the click,
        // so the property may be set after this connection is made.
        QObject::connect(b, &QPushButton::clicked, b, [b] { finishModal(b); });
        return b;
    };
    button.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QPushButton>(o)->setText(c.Text(p));
         }},
        {QStringLiteral("Default"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QPushButton>(o)->setDefault(c.Bool(p));
         }},
        // Escape presses the button (on dialogs as well as on plain windows).
        {QStringLiteral("Cancel"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // A false value creates no shortcut, and it does not remove one made before.
             if (!c.Bool(p))
                 return;
             auto* b = as<QPushButton>(o);
             // Belongs to the root window, so Escape works wherever the focus is in it. Qt offers
             // a key to shortcuts before the focused widget, so a dialog's own Escape handling
             // gives way to the button. Use it for one button per window: with two, Qt reports the
             // key as ambiguous and activates neither.
             auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), as<QWidget>(c.Root()));
             shortcut->setContext(Qt::WindowShortcut);
             QObject::connect(shortcut, &QShortcut::activated, b, [b] {
                 // Keeps Escape from pressing a button that is hidden, disabled or on a page not
                 // shown.
                 if (b->isVisible() && b->isEnabled())
                     b->click();
             });
         }},
        {QStringLiteral("ModalResult"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList names = {QStringLiteral("mrNone"), QStringLiteral("mrOk"),
                                               QStringLiteral("mrCancel"), QStringLiteral("mrYes"),
                                               QStringLiteral("mrNo")};
             // Paired with names by position, and handed to QDialog::done as they are. mrOk equals
             // QDialog::Accepted (1), but mrCancel gives 2 and not QDialog::Rejected (0), so
             // callers must not compare a cancelled dialog with Rejected.
             static const int values[] = {0, 1, 2, 6, 7};
             o->setProperty("modalResult", values[c.Choice(p, names)]);
         }},
    };
    button.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // The handler must run before a ModalResult closes the dialog, so the close made
             // at creation is replaced by one that runs behind the handler.
             auto* b = as<QPushButton>(o);
             // Removes every clicked connection whose receiver is the button itself, an earlier
             // OnClick included.
             QObject::disconnect(b, &QPushButton::clicked, b, nullptr);
             QObject::connect(b, &QPushButton::clicked, b, [h, b] {
                 h(b);
                 // The result is read after the handler has run, so a handler can still change it:
                 // setting modalResult to 0 keeps the dialog open. The handler must not delete the
                 // button, which is used here once more.
                 finishModal(b);
             });
         }},
    };
    RegisterComponentClass(button);

    ComponentClass check;
    check.name = QStringLiteral("TCheckBox");
    check.base = QStringLiteral("TControl");
    check.create = widgetFactory<QCheckBox>();
    check.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QCheckBox>(o)->setText(c.Text(p));
         }},
        {QStringLiteral("Checked"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QCheckBox>(o)->setChecked(c.Bool(p));
         }},
    };
    check.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // clicked comes from the user or from click(); setChecked does not emit it, so the
             // Checked property and program code do not run the handler.
             QObject::connect(as<QCheckBox>(o), &QCheckBox::clicked, o, [h, o] { h(o); });
         }},
    };
    RegisterComponentClass(check);

    ComponentClass edit;
    edit.name = QStringLiteral("TEdit");
    edit.base = QStringLiteral("TControl");
    edit.create = widgetFactory<QLineEdit>();
    edit.properties = {
        {QStringLiteral("Text"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QLineEdit>(o)->setText(c.Text(p));
         }},
        {QStringLiteral("MaxLength"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             const int n = c.Int(p);
             // Zero or a negative number leaves the widget's own limit in place.
             if (n > 0) SetEditMaxLength(as<QLineEdit>(o), n);
         }},
        {QStringLiteral("ReadOnly"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QLineEdit>(o)->setReadOnly(c.Bool(p));
         }},
        {QStringLiteral("PasswordChar"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Any text turns on password mode; the character given is not used, Qt shows its own.
             if (!c.Text(p).isEmpty()) as<QLineEdit>(o)->setEchoMode(QLineEdit::Password);
         }},
    };
    edit.events = {
        {QStringLiteral("OnChange"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Also fires when the program calls setText, unlike OnClick of a check box, so a
             // handler that sets the same field's text calls itself again if the text differs.
             QObject::connect(as<QLineEdit>(o), &QLineEdit::textChanged, o, [h, o] { h(o); });
         }},
    };
    RegisterComponentClass(edit);

    ComponentClass memo;
    memo.name = QStringLiteral("TMemo");
    memo.base = QStringLiteral("TControl");
    memo.create = widgetFactory<QPlainTextEdit>();
    memo.properties = {
        {QStringLiteral("Lines"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // One list entry becomes one line, and the text replaces what the memo held.
             as<QPlainTextEdit>(o)->setPlainText(c.List(p).join(QLatin1Char('\n')));
         }},
        {QStringLiteral("ReadOnly"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QPlainTextEdit>(o)->setReadOnly(c.Bool(p));
         }},
        {QStringLiteral("WordWrap"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // WidgetWidth breaks lines at the visible width; NoWrap keeps them whole and lets the
             // memo scroll sideways.
             as<QPlainTextEdit>(o)->setLineWrapMode(c.Bool(p) ? QPlainTextEdit::WidgetWidth
                                                              : QPlainTextEdit::NoWrap);
         }},
    };
    RegisterComponentClass(memo);

    ComponentClass combo;
    combo.name = QStringLiteral("TComboBox");
    combo.base = QStringLiteral("TControl");
    combo.create = widgetFactory<QComboBox>();
    combo.properties = {
        {QStringLiteral("Items"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Appends to the items already there. Filling an empty combo box makes Qt select the
             // first item.
             as<QComboBox>(o)->addItems(c.List(p));
         }},
        {QStringLiteral("ItemIndex"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Needs the items first, since an index without an item selects nothing. With -1 the
             // box starts without a selection.
             as<QComboBox>(o)->setCurrentIndex(c.Int(p));
         }},
        {QStringLiteral("Style"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             static const QStringList styles = {QStringLiteral("csDropDown"), QStringLiteral("csDropDownList")};
             // Only csDropDown, at index 0, allows typing. Without the property the box keeps Qt's
             // default, which is not editable.
             as<QComboBox>(o)->setEditable(c.Choice(p, styles) == 0);
         }},
    };
    combo.events = {
        {QStringLiteral("OnChange"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Fires on a change of the selected item, by the user or by the program; picking the
             // item that is already selected does not run the handler.
             QObject::connect(as<QComboBox>(o), &QComboBox::currentIndexChanged, o, [h, o](int) { h(o); });
         }},
    };
    RegisterComponentClass(combo);

    ComponentClass list;
    list.name = QStringLiteral("TListBox");
    list.base = QStringLiteral("TControl");
    list.create = widgetFactory<QListWidget>();
    list.properties = {
        {QStringLiteral("Items"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QListWidget>(o)->addItems(c.List(p));
         }},
    };
    list.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Follows the current row and not the mouse: moving with the arrow keys runs the
             // handler, clicking the current row again does not. The row can be -1 when the list
             // is emptied.
             QObject::connect(as<QListWidget>(o), &QListWidget::currentRowChanged, o, [h, o](int) { h(o); });
         }},
        {QStringLiteral("OnDblClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Emitted for an item only, so a double click on the empty part of the list does
             // nothing.
             QObject::connect(as<QListWidget>(o), &QListWidget::itemDoubleClicked, o,
                              [h, o](QListWidgetItem*) { h(o); });
         }},
    };
    RegisterComponentClass(list);

    ComponentClass radio;
    radio.name = QStringLiteral("TRadioGroup");
    radio.base = QStringLiteral("TControl");
    radio.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        auto* box = new RadioGroup(as<QWidget>(parent));
        return box;
    };
    radio.properties = {
        {QStringLiteral("Caption"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<QGroupBox>(o)->setTitle(c.Text(p));
         }},
        {QStringLiteral("Items"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The checked cast stops at QGroupBox; the static_cast beyond it holds because this
             // class's create function makes nothing but a RadioGroup.
             static_cast<RadioGroup*>(as<QGroupBox>(o))->SetItems(c.List(p));
         }},
        {QStringLiteral("ItemIndex"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Needs Items first: an index that has no button yet clears the selection instead.
             static_cast<RadioGroup*>(as<QGroupBox>(o))->SetItemIndex(c.Int(p));
         }},
    };
    radio.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // ItemClicked is passed on from the button group's idClicked, so SetItemIndex does
             // not run the handler.
             QObject::connect(static_cast<RadioGroup*>(as<QGroupBox>(o)), &RadioGroup::ItemClicked, o,
                              [h, o](int) { h(o); });
         }},
    };
    RegisterComponentClass(radio);

    ComponentClass bevel;
    bevel.name = QStringLiteral("TBevel");
    bevel.base = QStringLiteral("TControl");
    bevel.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        auto* line = new QFrame(as<QWidget>(parent));
        // A plain horizontal line, sunken by the shadow set next.
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    RegisterComponentClass(bevel);

    // An empty stretch in a box layout (our own; the old forms had free space instead).
    ComponentClass spacer;
    spacer.name = QStringLiteral("TSpacer");
    spacer.base = QStringLiteral("TControl");
    // An invisible-looking but real widget, so that the common properties have an object to act
    // on; placeInLayout turns it into a stretch.
    spacer.create = widgetFactory<QWidget>();
    RegisterComponentClass(spacer);
}

}  // namespace

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this))
{
    // SetItems adds its buttons through layout(), so the layout has to exist from the start.
    new QVBoxLayout(this);
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::ItemClicked);
}

void RadioGroup::SetItems(const QStringList& items)
{
    // buttons() returns a list of its own, so taking buttons out of the group does not disturb the
    // loop. Deleting a button also removes it from the layout, and the old selection is lost with
    // it.
    for (QAbstractButton* b : buttons_->buttons()) {
        buttons_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The id is the item's index. ItemIndex, SetItemIndex, SetItemText and ItemClicked all
        // depend on this.
        buttons_->addButton(b, i);
        layout()->addWidget(b);
    }
}

QStringList RadioGroup::Items() const
{
    QStringList out;
    // The group keeps its buttons in the order they were added, so the texts come out in index
    // order.
    for (QAbstractButton* b : buttons_->buttons())
        out.append(b->text());
    return out;
}

void RadioGroup::SetItemText(int index, const QString& text)
{
    // An index without a button is ignored. The button itself stays, so the selection survives a
    // change of text, which it would not with SetItems.
    if (QAbstractButton* b = buttons_->button(index))
        b->setText(text);
}

int RadioGroup::ItemIndex() const
{
    // Gives -1 when no button is checked.
    return buttons_->checkedId();
}

void RadioGroup::SetItemIndex(int index)
{
    // Checking a button from here emits no ItemClicked, and the exclusive group unchecks the
    // previous one.
    if (QAbstractButton* b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    // An index without a button, such as -1, clears the selection.
    if (QAbstractButton* checked = buttons_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for this one step and restored at once.
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

void RegisterStandardComponents()
{
    static std::once_flag once;
    // Later calls do nothing, and a call from another thread waits until the first has finished.
    // If the registration throws, the flag stays unset and the next call starts it again from the
    // beginning.
    std::call_once(once, [] {
        registerAll();
        RegisterMenuComponents();
        RegisterListComponents();
        RegisterDataControls();
    });
}

}  // namespace pravel
