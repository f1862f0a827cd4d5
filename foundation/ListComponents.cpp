// The list, grid and combo controls of the form resources. A list declares its columns as
// "Caption=width" lines:
//   TColListView ColLView Columns=[ "File Name=205", "Control Panel=135" ]
//     FieldNames=[ "name_cust=0", "CP_Name=0" ] ItemSource=Data1.CustQ OnDblClick=OpenClick
// ItemSource names a data set (a component of the form, ".Sort", or of a data module).

#include "foundation/ColGrid.h"
#include "foundation/ColListView.h"
#include "foundation/ColListViewTxt.h"
#include "foundation/DBCBox.h"
#include "foundation/DBStrGrid.h"
#include "foundation/FormLoader.h"
#include "foundation/StandardComponents.h"
#include "platform/IntParse.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <mutex>

namespace pravel {

namespace {

using NotifyHandler = std::function<void(QObject*)>;
using KeyDownHandler = std::function<void(QObject*, int&, Qt::KeyboardModifiers)>;
using KeyPressHandler = std::function<void(QObject*, QChar&)>;

// Gives null for an object of another type. The setters below use the result without a test, so a
// property may be registered only with classes whose objects really are a W. For a parent, null
// just means the control is made without one.
template <class W>
W* as(QObject* o)
{
    return qobject_cast<W*>(o);
}

// Resolves the property to an object and insists on a data set; an unknown name and a component of
// another kind end in the same message, which carries the resource line.
db::DataSet* dataSetOf(const FormProperty& p, FormBuildContext& c)
{
    auto* ds = qobject_cast<db::DataSet*>(c.Resolve(p));
    if (!ds)
        c.Fail(p.line, QStringLiteral("%1 must name a data set").arg(p.name));
    return ds;
}

// "Caption=width" (or a bare caption); the width is what follows the last "=".
void addColumns(ReportListView* list, const FormProperty& p, FormBuildContext& c)
{
    // "File Name=205" gives the caption "File Name" and width 205. Searching from the right lets a
    // caption hold the sign itself: "A=B=40" gives "A=B" and 40.
    for (const QString& line : c.List(p)) {
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        int width = 0;
        // When what follows the sign is not a number, the whole line is taken as the caption, so
        // "Rate=high" keeps its full text and no width is passed.
        if (eq >= 0 && TryStrToInt(line.mid(eq + 1).trimmed(), width))
            list->AddColumn(line.left(eq), width);
        else
            list->AddColumn(line);
    }
}

// Wraps a plain function as a setter and does the cast to ReportListView in one place. It takes a
// function pointer, so the lambdas handed to it must not capture anything.
PropertySetter reportProperty(void (*apply)(ReportListView*, const FormProperty&, FormBuildContext&))
{
    return [apply](QObject* o, const FormProperty& p, FormBuildContext& c) { apply(as<ReportListView>(o), p, c); };
}

// Fills one ComponentClass after another and registers it: a create function, property setters,
// event binders and, where needed, a loaded step. Among the classes made here, a base is
// registered before those that name it, and new ones should keep to that.
void registerAll()
{
    // The columns and selection of both report-style lists.
    ComponentClass report;
    // Has no create function, as it only holds what its derived lists share. Its entries work on
    // ReportListView, so a class naming it as base must create an object of that type.
    report.name = QStringLiteral("TCustomListView");
    report.base = QStringLiteral("TControl");
    // FullDrag is listed with a null setter, so the name is known here but has no code behind it.
    report.properties = {
        {QStringLiteral("Columns"), reportProperty(addColumns)},
        {QStringLiteral("ColResize"), reportProperty([](ReportListView* l, const FormProperty& p, FormBuildContext& c) {
             l->SetColResize(c.Bool(p));
         })},
        {QStringLiteral("MultiSelect"), reportProperty([](ReportListView* l, const FormProperty& p, FormBuildContext& c) {
             l->SetMultiSelect(c.Bool(p));
         })},
        {QStringLiteral("GridLines"), reportProperty([](ReportListView* l, const FormProperty& p, FormBuildContext& c) {
             l->SetGridLines(c.Bool(p));
         })},
        {QStringLiteral("FullDrag"), nullptr},
    };
    // Each binder fetches the form's handler by its signature and connects it with the control as
    // context, so the connection ends with the control. The lambda keeps its own copy of the
    // handler and passes the control as sender.
    report.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             QObject::connect(as<ReportListView>(o), &ReportListView::Clicked, o, [h, o] { h(o); });
         }},
        {QStringLiteral("OnDblClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             QObject::connect(as<ReportListView>(o), &ReportListView::DoubleClicked, o, [h, o] { h(o); });
         }},
        {QStringLiteral("OnColumnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             auto h = c.Handler<void(QObject*, int)>(p);
             // The signal supplies the column, and the handler receives it after the sender.
             QObject::connect(as<ReportListView>(o), &ReportListView::ColumnClicked, o, [h, o](int column) { h(o, column); });
         }},
    };
    RegisterComponentClass(report);

    ComponentClass list;
    list.name = QStringLiteral("TColListView");
    list.base = QStringLiteral("TCustomListView");
    list.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TColListView(as<QWidget>(parent)); };
    list.properties = {
        {QStringLiteral("FieldNames"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TColListView>(o)->SetFieldNames(StringList(c.List(p)));
         }},
        {QStringLiteral("Filter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TColListView>(o)->SetFilter(StringList(c.List(p)));
         }},
        {QStringLiteral("Filtered"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TColListView>(o)->SetFiltered(c.Bool(p));
         }},
        {QStringLiteral("Sorting"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TColListView>(o)->SetSorting(c.Bool(p));
         }},
        {QStringLiteral("ShowSeconds"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TColListView>(o)->SetShowSeconds(c.Bool(p));
         }},
        {QStringLiteral("ItemSource"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // dataSetOf does the type check, so the list is handed a data set and not just any
             // component.
             as<TColListView>(o)->SetItemSource(dataSetOf(p, c));
         }},
    };
    list.events = {
        {QStringLiteral("OnChange"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             QObject::connect(as<TColListView>(o), &TColListView::Changed, o, [h, o] { h(o); });
         }},
        {QStringLiteral("OnKeyDown"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Stored in the control instead of connected to a signal, because the handler answers
             // through its reference argument: setting the key to 0 takes it. There is one slot,
             // so a later assignment replaces the earlier handler.
             as<TColListView>(o)->OnKeyDown = c.Handler<void(QObject*, int&, Qt::KeyboardModifiers)>(p);
         }},
        {QStringLiteral("OnKeyPress"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Works as the key-down slot does, except that the handler takes the character by
             // setting it to a null one.
             as<TColListView>(o)->OnKeyPress = c.Handler<void(QObject*, QChar&)>(p);
         }},
        {QStringLiteral("OnAddColListViewItem"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Also a slot, as the handler gives its answer through the bool reference.
             as<TColListView>(o)->OnAddColListViewItem = c.Handler<void(QObject*, bool&)>(p);
         }},
    };
    // Passes the loaded step on to the control's own Loaded.
    list.loaded = [](QObject* o, FormBuildContext&) { as<TColListView>(o)->Loaded(); };
    RegisterComponentClass(list);

    ComponentClass listTxt;
    listTxt.name = QStringLiteral("TColListViewTxt");
    // Builds on TColListView and adds only the tree and its handler. It sets no loaded function
    // itself and leaves that to its base.
    listTxt.base = QStringLiteral("TColListView");
    listTxt.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        return new TColListViewTxt(as<QWidget>(parent));
    };
    listTxt.properties = {
        {QStringLiteral("TreeView"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Accepts any QTreeWidget, which is what the TTreeView class below creates. The cast
             // also yields null for a name that resolves to something else, and both cases are
             // reported with the resource line.
             auto* tree = qobject_cast<QTreeWidget*>(c.Resolve(p));
             if (!tree)
                 c.Fail(p.line, QStringLiteral("TreeView must name a tree view"));
             as<TColListViewTxt>(o)->SetTreeView(tree);
         }},
        {QStringLiteral("TreeViewFile"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TColListViewTxt>(o)->SetTreeViewFile(c.Text(p));
         }},
    };
    listTxt.events = {
        {QStringLiteral("OnAddTNode"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The handler receives the tree item along with a bool it can change, so this too is
             // a stored slot and not a connection.
             as<TColListViewTxt>(o)->OnAddTNode = c.Handler<void(QObject*, QTreeWidgetItem*, bool&)>(p);
         }},
    };
    RegisterComponentClass(listTxt);

    ComponentClass tree;
    tree.name = QStringLiteral("TTreeView");
    tree.base = QStringLiteral("TControl");
    tree.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        auto* t = new QTreeWidget(as<QWidget>(parent));
        // QTreeWidget shows a column header unless told otherwise, and a plain tree has no use for
        // one.
        t->setHeaderHidden(true);
        return t;
    };
    RegisterComponentClass(tree);

    ComponentClass grid;
    grid.name = QStringLiteral("TColGrid");
    // Shares the columns, selection and click events of TCustomListView and so registers only its
    // creation and loaded step.
    grid.base = QStringLiteral("TCustomListView");
    grid.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TColGrid(as<QWidget>(parent)); };
    grid.loaded = [](QObject* o, FormBuildContext&) { as<TColGrid>(o)->Loaded(); };
    RegisterComponentClass(grid);

    ComponentClass combo;
    combo.name = QStringLiteral("TDBCBox");
    combo.base = QStringLiteral("TControl");
    combo.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TDBCBox(as<QWidget>(parent)); };
    combo.properties = {
        {QStringLiteral("ItemSource"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBCBox>(o)->SetItemSource(dataSetOf(p, c));
         }},
        {QStringLiteral("FieldName"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBCBox>(o)->SetFieldName(c.Text(p));
         }},
    };
    combo.events = {
        {QStringLiteral("OnClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // Clicked is the combo's own signal, kept apart from the index change that OnChange
             // follows.
             QObject::connect(as<TDBCBox>(o), &TDBCBox::Clicked, o, [h, o] { h(o); });
         }},
        {QStringLiteral("OnChange"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             NotifyHandler h = c.Handler<void(QObject*)>(p);
             // QComboBox emits this for index changes made by code as well as by the user, so a
             // handler can run while the list is being filled or set. The new index is dropped,
             // and the handler has to ask the sender for it.
             QObject::connect(as<TDBCBox>(o), &QComboBox::currentIndexChanged, o, [h, o](int) { h(o); });
         }},
        {QStringLiteral("OnKeyDown"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBCBox>(o)->OnKeyDown = c.Handler<void(QObject*, int&, Qt::KeyboardModifiers)>(p);
         }},
        {QStringLiteral("OnKeyPress"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBCBox>(o)->OnKeyPress = c.Handler<void(QObject*, QChar&)>(p);
         }},
    };
    RegisterComponentClass(combo);

    ComponentClass strGrid;
    strGrid.name = QStringLiteral("TDBStrGrid");
    strGrid.base = QStringLiteral("TControl");
    strGrid.create = [](QObject* parent, FormBuildContext&) -> QObject* { return new TDBStrGrid(as<QWidget>(parent)); };
    // The list properties are turned from the resource's list into a StringList and the counts are
    // read as whole numbers. Each setter makes one call on the grid, which keeps the meaning of
    // the values in TDBStrGrid.
    strGrid.properties = {
        {QStringLiteral("FieldNames"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetFieldNames(StringList(c.List(p)));
         }},
        {QStringLiteral("ColNames"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetColNames(StringList(c.List(p)));
         }},
        {QStringLiteral("ReadOnlyCol"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetReadOnlyCol(StringList(c.List(p)));
         }},
        {QStringLiteral("ItemSource"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetItemSource(dataSetOf(p, c));
         }},
        {QStringLiteral("DefaultSortedCol"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetDefaultSortedCol(c.Int(p));
         }},
        {QStringLiteral("ColCount"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetColCount(c.Int(p));
         }},
        {QStringLiteral("RowCount"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetRowCount(c.Int(p));
         }},
        {QStringLiteral("FixedCols"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             as<TDBStrGrid>(o)->SetFixedCols(c.Int(p));
         }},
    };
    // As with the lists, the grid gets its own Loaded call.
    strGrid.loaded = [](QObject* o, FormBuildContext&) { as<TDBStrGrid>(o)->Loaded(); };
    RegisterComponentClass(strGrid);
}

}  // namespace

void RegisterListComponents()
{
    static std::once_flag once;
    // Repeated calls do nothing, and a caller on another thread waits until the first has
    // finished, so nobody goes on with a half-filled set of classes.
    std::call_once(once, registerAll);
}

}  // namespace pravel
