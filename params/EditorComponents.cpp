// The parameter editors in the form resources: TParEdit and TParamGrid with their properties and
// events. Parameters are named as "Map.Param", or ".Param" for one declared in the form itself.

#include "foundation/FormLoader.h"
#include "foundation/Scaling.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"

#include <mutex>

namespace pravel {

namespace {

// The cast is unchecked. It holds because the setters and the loaded hook below are registered
// with the class whose create makes a TParEdit; using it on another object would be undefined
// behaviour.
TParEdit* edit(QObject* o)
{
    return static_cast<TParEdit*>(o);
}

// Same rule as edit: only for objects made by the create function of TParamGrid.
TParamGrid* grid(QObject* o)
{
    return static_cast<TParamGrid*>(o);
}

// Resolves the reference in a property value and insists on a TParameter. A null result of Resolve
// and an object of another class both end as null in the cast and are reported with the line of
// the property.
TParameter* parameterOf(const FormProperty& p, FormBuildContext& c)
{
    auto* target = qobject_cast<TParameter*>(c.Resolve(p));
    if (!target)
        c.Fail(p.line, QStringLiteral("%1 must name a parameter").arg(p.name));
    return target;
}

// Converts the items in the order given, with spaces around a number allowed: the items "64" and "
// 20" become 64 and 20.
QList<int> intList(const FormProperty& p, FormBuildContext& c)
{
    QList<int> out;
    for (const QString& item : c.List(p)) {
        bool ok = false;
        // toInt gives 0 on failure, so ok is what tells a real 0 from an item that is no number.
        const int v = item.trimmed().toInt(&ok);
        if (!ok)
            c.Fail(p.line, QStringLiteral("%1 takes a list of integers").arg(p.name));
        out.append(v);
    }
    return out;
}

// Describes TParEdit to the form loader: how to create it, which setter each property name calls
// and which handler signature each event takes. The names are those used in the form resources, so
// renaming one here means changing the forms that use it.
void registerEdit()
{
    ComponentClass cls;
    cls.name = QStringLiteral("TParEdit");
    cls.base = QStringLiteral("TControl");
    // The widget parent owns the new editor. A parent that is no widget becomes null in the cast,
    // and the editor then starts without an owner.
    cls.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        return new TParEdit(qobject_cast<QWidget*>(parent));
    };
    // Builds a property setter from a member function pointer. The inner lambda captures set by
    // value because it lives on in the registered class after registerEdit has returned.
    const auto boolProperty = [](void (TParEdit::*set)(bool)) {
        return [set](QObject* o, const FormProperty& p, FormBuildContext& c) { (edit(o)->*set)(c.Bool(p)); };
    };
    const auto intProperty = [](void (TParEdit::*set)(int)) {
        return [set](QObject* o, const FormProperty& p, FormBuildContext& c) { (edit(o)->*set)(c.Int(p)); };
    };
    cls.properties = {
        {QStringLiteral("Parameter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetParameter(parameterOf(p, c));
         }},
        {QStringLiteral("ParamIndex"), intProperty(&TParEdit::SetParamIndex)},
        {QStringLiteral("DifferIndex"), intProperty(&TParEdit::SetDifferIndex)},
        {QStringLiteral("LabelPosition"), intProperty(&TParEdit::SetLabelPosition)},
        {QStringLiteral("MaxLength"), intProperty(&TParEdit::SetMaxLength)},
        {QStringLiteral("ReadOnly"), boolProperty(&TParEdit::SetReadOnly)},
        {QStringLiteral("AutoGenerate"), boolProperty(&TParEdit::SetAutoGenerate)},
        {QStringLiteral("ArrowVisible"), boolProperty(&TParEdit::SetArrowVisible)},
        {QStringLiteral("TopLabel"), boolProperty(&TParEdit::SetTopLabel)},
        {QStringLiteral("Ctl3D"), boolProperty(&TParEdit::SetCtl3D)},
        {QStringLiteral("Enabled"), boolProperty(&TParEdit::SetEnabled)},
    };
    cls.events = {
        {QStringLiteral("OnEnter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetOnEnter(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnExit"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetOnExit(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnDblClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetOnDblClick(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnSetText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetOnSetText(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnKeyPress"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The key is passed by reference, so the handler can write to it; a by-value
             // signature would lose that.
             edit(o)->SetOnKeyPress(c.Handler<void(QObject*, QChar&)>(p));
         }},
        {QStringLiteral("BeforeSetText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetBeforeSetText(c.Handler<void(QObject*, QString&)>(p));
         }},
        {QStringLiteral("BeforeUpdate"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             edit(o)->SetBeforeUpdate(c.Handler<void(QObject*, QString&)>(p));
         }},
    };
    cls.loaded = [](QObject* o, FormBuildContext&) { edit(o)->Loaded(); };
    RegisterComponentClass(cls);
}

// The grid counterpart of registerEdit, with its own helpers because a pointer to a TParamGrid
// member cannot be passed where a TParEdit member is expected.
void registerGrid()
{
    ComponentClass cls;
    cls.name = QStringLiteral("TParamGrid");
    cls.base = QStringLiteral("TControl");
    cls.create = [](QObject* parent, FormBuildContext&) -> QObject* {
        return new TParamGrid(qobject_cast<QWidget*>(parent));
    };
    const auto boolProperty = [](void (TParamGrid::*set)(bool)) {
        return [set](QObject* o, const FormProperty& p, FormBuildContext& c) { (grid(o)->*set)(c.Bool(p)); };
    };
    const auto intProperty = [](void (TParamGrid::*set)(int)) {
        return [set](QObject* o, const FormProperty& p, FormBuildContext& c) { (grid(o)->*set)(c.Int(p)); };
    };
    cls.properties = {
        {QStringLiteral("Parameter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetParameter(parameterOf(p, c));
         }},
        {QStringLiteral("FixedColText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetFixedColText(StringList(c.List(p)));
         }},
        {QStringLiteral("ReadOnlyCol"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetReadOnlyCol(StringList(c.List(p)));
         }},
        {QStringLiteral("Dependent"), boolProperty(&TParamGrid::SetDependent)},
        {QStringLiteral("AllowRowSel"), boolProperty(&TParamGrid::SetAllowRowSel)},
        {QStringLiteral("FitTitles"), boolProperty(&TParamGrid::SetFitTitles)},
        {QStringLiteral("DefaultColWidth"), intProperty(&TParamGrid::SetDefaultColWidth)},
        {QStringLiteral("DefaultRowHeight"), intProperty(&TParamGrid::SetDefaultRowHeight)},
        // The designed height sets how many rows show before the grid scrolls.
        {QStringLiteral("Height"), intProperty(&TParamGrid::SetDesignHeight)},
        {QStringLiteral("ColWidths"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetColWidths(intList(p, c));
         }},
    };
    cls.events = {
        {QStringLiteral("OnEnter"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnEnter(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnExit"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnExit(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnDblClick"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnDblClick(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnSetText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnSetText(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("OnSetAllText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnSetAllText(c.Handler<void(QObject*)>(p));
         }},
        {QStringLiteral("BeforeSetText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // Unlike the event of the same name on TParEdit, this one also carries two ints, so a
             // handler written for an edit does not fit a grid.
             grid(o)->SetBeforeSetText(c.Handler<void(QObject*, int, int, QString&)>(p));
         }},
        {QStringLiteral("BeforeUpdate"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetBeforeUpdate(c.Handler<void(QObject*, QString&)>(p));
         }},
        {QStringLiteral("OnGetHintText"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnGetHintText(c.Handler<void(QObject*, int, int, QString&)>(p));
         }},
        {QStringLiteral("OnSelectCell"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The handler returns nothing and answers through the bool reference.
             grid(o)->SetOnSelectCell(c.Handler<void(QObject*, int, int, bool&)>(p));
         }},
        {QStringLiteral("OnKeyDown"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             // The key is an int reference here and a QChar reference in OnKeyPress: a key code
             // with its modifiers against a typed character.
             grid(o)->SetOnKeyDown(c.Handler<void(QObject*, int&, Qt::KeyboardModifiers)>(p));
         }},
        {QStringLiteral("OnKeyPress"), [](QObject* o, const FormProperty& p, FormBuildContext& c) {
             grid(o)->SetOnKeyPress(c.Handler<void(QObject*, QChar&)>(p));
         }},
    };
    cls.loaded = [](QObject* o, FormBuildContext&) { grid(o)->Loaded(); };
    RegisterComponentClass(cls);
}

}  // namespace

// May be called more than once and from several threads: the first call registers both classes and
// the grid refit, and later calls do nothing. If the first run throws, call_once lets the next
// call try again.
void RegisterEditorComponents()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerEdit();
        registerGrid();
        // The screen scaling refits a parameter grid around its scaled design height.
        SetGridRefit([](QWidget* w, qreal heightFactor) {
            // The hook takes a plain QWidget, so a widget that is not a grid, or null, is left as
            // it is.
            auto* g = qobject_cast<TParamGrid*>(w);
            if (!g)
                return;
            // The height is read only after this first call, and the second AdjCellArea runs with
            // the scaled height in place, so the three steps must stay in this order.
            g->AdjCellArea(false);
            // The conversion to int cuts the fraction: 101 at a factor of 1.25 is 126.25 and
            // becomes 126.
            g->SetRowsAreaHeight(int(g->RowsAreaHeight() * heightFactor));
            g->AdjCellArea(false);
        });
    });
}

}  // namespace pravel
