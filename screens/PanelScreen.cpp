/*
 * Builds a panel screen from a form resource, lends its pages to the main window's page area and
 * takes the customer header in return. A derived constructor fills a handler table, calls
 * LoadScreen and ends with MarkBuilt; until then Guard drops every call. After that, events reach
 * the handlers through Guard, which snapshots three memory blocks first and puts them back if the
 * handler throws. Lookup links set on parameters that outlive the screen are recorded in links_,
 * and the destructor undoes them. QPointer members turn null when their object dies, so many
 * methods test them before use.
 */
#include "screens/PanelScreen.h"

#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/HintWin.h"
#include "foundation/Messages.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QChildEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <exception>

namespace pravel {

PanelScreen::PanelScreen(QWidget* parent) : QWidget(parent) {}

// The order matters: links are undone and foreign widgets moved out while the screen's components
// still exist, because QWidget's own destructor deletes the children afterwards.
PanelScreen::~PanelScreen()
{
    // The derived part is already gone here, so child events of the page must no longer come to
    // this object.
    if (genInner_)
        genInner_->removeEventFilter(this);
    // The maps outlive the screen: their links into the screen's own lists go back to the map.
    for (const LookUpLink& link : std::as_const(links_)) {
        if (!link.param)
            continue;
        TParameter* now = link.param->LookUpGet();
        // A link that points at something else was set by other code after this screen and is left
        // alone. A null link counts as the screen's own, since a screen may clear the link and
        // fill the parameter's list directly.
        if (!now || isOwnComponent(now))
            link.param->SetLookUpGet(link.restoreTo.data());
    }
    // Whatever the main window left docked is given back, not destroyed with the screen.
    if (genScrollBox_ && genScrollBox_->widget()) {
        // The list is a copy of the child pointers, so moving widgets to another parent inside the
        // loop does not disturb it.
        const QList<QWidget*> foreign = genScrollBox_->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* w : foreign) {
            if (isOwnComponent(w))
                continue;
            w->hide();
            // Only the recorded header has a known home; another foreign widget, or a header whose
            // home has died, ends up without a parent and belongs to whoever holds it.
            w->setParent(w == details_.data() && detailsHome_ ? detailsHome_.data() : nullptr);
        }
    }
    // Docked pages are children of the page area, so Qt would not delete them along with the
    // screen.
    if (panes_ && panes_->parent() != this)
        delete panes_.data();
}

// Compares by identity with the components the form loaded. Entries whose object has died read as
// null and would match a null argument, so callers pass a living object.
bool PanelScreen::isOwnComponent(const QObject* o) const
{
    for (const QPointer<QObject>& c : form_.InOrder()) {
        if (c.data() == o)
            return true;
    }
    return false;
}

void PanelScreen::LoadScreen(const QString& resource, HandlerTable& handlers)
{
    // The common handler has to be in the table before Load receives it.
    AddHandler(handlers, QStringLiteral("PravelAccCodeEnter"), &PanelScreen::PravelAccCodeEnter);
    form_ = FormLoader::Load(this, resource, handlers);
    // Get returns null for an unknown name and also for a component of another class, so both
    // cases end in the same FormError.
    const auto need = [&resource](const char* name, QObject* found) {
        if (!found)
            throw FormError(resource, 0, QStringLiteral("the screen lacks %1").arg(QLatin1String(name)));
    };
    panes_ = Get<QTabWidget>(QStringLiteral("Panes"));
    // The main window docks the pages in its own page area; its lookups by name follow them.
    setProperty(kDockedPagesProperty, QVariant::fromValue<QObject*>(panes_.data()));
    general_ = Get<QWidget>(QStringLiteral("General"));
    genScrollBox_ = Get<QScrollArea>(QStringLiteral("GenScrollBox"));
    uManGB_ = Get<QGroupBox>(QStringLiteral("UManGB"));
    pravelAccCode_ = Get<TParEdit>(QStringLiteral("PravelAccCode"));
    msges_ = Get<TParameter>(QStringLiteral("Msges"));
    need("Panes", panes_);
    need("General", general_);
    need("GenScrollBox", genScrollBox_);
    need("UManGB", uManGB_);
    need("PravelAccCode", pravelAccCode_);
    need("Msges", msges_);
    // indexOf gives -1 for a widget that is not a page of Panes, so a General placed elsewhere is
    // refused too.
    if (panes_->indexOf(general_) != 0)
        throw FormError(resource, 0, QStringLiteral("General must be the first page"));
    genInner_ = genScrollBox_->widget();
    // Installed only after the form is loaded, so the page's designed children do not pass through
    // the filter.
    genInner_->installEventFilter(this);
    // Editors keep their designed width; grids are never narrower than their columns, so
    // that a narrow window scrolls the page instead of clipping the columns' texts.
    for (QObject* o : ScreenComponents()) {
        if (auto* grid = qobject_cast<TParamGrid*>(o))
            FitGridWidth(grid);
        else if (auto* edit = qobject_cast<TParEdit*>(o); edit && edit->minimumWidth() > 0)
            edit->setFixedWidth(edit->minimumWidth());
    }
}

void PanelScreen::FitGridWidth(TParamGrid* grid)
{
    if (!grid)
        return;
    grid->setMinimumWidth(grid->sizeHint().width());
}

// Columns only grow: each width becomes the larger of its present value and the widest text plus
// 10 pixels. With a column of 64 and a widest text of 70 the result is 80; with a widest text of
// 40 it stays 64.
void PanelScreen::WidenColumnsToTexts(TParamGrid* grid)
{
    if (!grid)
        return;
    const QFontMetrics metrics(grid->font());
    QList<int> widths = grid->ColWidths();
    // The fixed column holds its title and the rows' names.
    int fixed = 0;
    for (const QString& line : grid->FixedColText().Lines())
        fixed = qMax(fixed, metrics.horizontalAdvance(line));
    if (widths.isEmpty())
        widths.append(grid->DefaultColWidth());
    // Entry 0 is the fixed column, so the list must have at least one entry before this line.
    widths[0] = qMax(widths[0], fixed + 10);
    // Parameter columns start at 1 because of the fixed column, hence ColParams()[c - 1] beside
    // widths[c].
    for (int c = 1; c <= grid->ColParams().size(); ++c) {
        const TParameter* p = grid->ColParams()[c - 1];
        // A title that goes on over more lines at its blanks needs room for its widest word.
        int needed = 0;
        if (grid->WrapTitles()) {
            for (const QString& word : p->ParamName().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                needed = qMax(needed, metrics.horizontalAdvance(word));
        } else {
            needed = metrics.horizontalAdvance(p->ParamName());
        }
        // Lookup lines may end in "=value", which is not measured: "Follow Me=1" counts as "Follow
        // Me". A line without an equals sign gives position -1, and left(-1) returns the whole
        // line.
        const StringList& lines = p->GetLookUpList();
        for (int i = 0; i < lines.Count(); ++i)
            needed = qMax(needed, metrics.horizontalAdvance(lines[i].left(lines[i].lastIndexOf(QLatin1Char('=')))));
        // The width list may be shorter than the number of columns; the gap is filled with the
        // default width before it is indexed.
        while (widths.size() <= c)
            widths.append(grid->DefaultColWidth());
        widths[c] = qMax(widths[c], needed + 10);
    }
    grid->SetColWidths(widths);
    grid->AdjCellArea(false);
    FitGridWidth(grid);
}

// Keeps the declaration order of the form and leaves out components that have been destroyed since
// loading.
QList<QObject*> PanelScreen::ScreenComponents() const
{
    QList<QObject*> out;
    for (const QPointer<QObject>& c : form_.InOrder()) {
        if (c)
            out.append(c.data());
    }
    return out;
}

QString PanelScreen::Msg(int line) const
{
    return msges_ ? msges_->GetLookUpName(line) : QString();
}

// The customer data module takes precedence; the value given to SetPanelType counts only while
// Data1 is null.
int PanelScreen::PanelType() const
{
    return Data1 ? Data1->CPType : panelType_;
}

void PanelScreen::AdaptToVersion(const QString& versionText)
{
    Guard(QStringLiteral("AdaptToVersion"), [&] { adapt(versionText); });
}

void PanelScreen::RefreshDependentFields()
{
    // Done outside Guard, so the flag falls even when Guard refuses to run, and refreshDependent
    // already sees Loading() as false.
    SetLoading(false);
    Guard(QStringLiteral("RefreshDependentFields"), [&] { refreshDependent(); });
}

void PanelScreen::HideByAccessLevel(int accessLevel)
{
    // The hidden group doubles as the mark that a level was applied, so a later call with another
    // level does nothing either. isHidden reports the group's own hiding, not that of a page or
    // window that is not on display.
    if (!uManGB_ || uManGB_->isHidden())
        return;
    if (accessLevel == 2) {
        uManGB_->hide();
        ShowControl(pravelAccCode_, false);
    } else if (accessLevel == 4) {
        uManGB_->hide();
        // By component name: the caption may be translated.
        for (int i = 0; i < panes_->count(); ++i) {
            if (panes_->widget(i)->objectName() != QLatin1String("General") && panes_->isTabVisible(i))
                panes_->setTabVisible(i, false);
        }
    }
}

void PanelScreen::LoadEditors()
{
    for (QObject* o : ScreenComponents()) {
        if (auto* grid = qobject_cast<TParamGrid*>(o)) {
            if (!grid->Dependent())
                grid->SetText();
        } else if (auto* edit = qobject_cast<TParEdit*>(o)) {
            edit->SetText();
        }
    }
}

// --- docking --------------------------------------------------------------------------------------

void PanelScreen::DockPanes(QWidget* pageArea)
{
    if (!panes_ || !pageArea)
        return;
    // setParent hides a widget, which is why show follows; it also covers a page area that has no
    // layout.
    panes_->setParent(pageArea);
    if (auto* box = qobject_cast<QBoxLayout*>(pageArea->layout()))
        box->addWidget(panes_);
    else if (pageArea->layout())
        pageArea->layout()->addWidget(panes_);
    panes_->show();
}

void PanelScreen::UndockPanes()
{
    // Pages that are already at home are left untouched, so a repeated call is harmless.
    if (!panes_ || panes_->parent() == this)
        return;
    panes_->hide();
    panes_->setParent(this);
    if (layout())
        layout()->addWidget(panes_);
    panes_->show();
}

void PanelScreen::DockCustomerDetails(QWidget* details)
{
    if (!details || !genScrollBox_)
        return;
    // The home must be read before setParent below replaces it; the destructor returns the header
    // there.
    detailsHome_ = details->parentWidget();
    details_ = details;
    genScrollBox_->horizontalScrollBar()->setValue(0);
    genScrollBox_->verticalScrollBar()->setValue(0);
    // This raises ChildAdded, so eventFilter also queues a placement. By the time that runs, the
    // header is already in the layout and nothing is inserted twice.
    details->setParent(genScrollBox_->widget());
    placeCustomerDetails(details);
    details->show();
}

void PanelScreen::UndockCustomerDetails(QWidget* home)
{
    QWidget* details = details_.data();
    if (!details)
        return;
    // A null home leaves the header without a parent, to be kept by the caller.
    details->setParent(home);
    if (home && home->layout())
        home->layout()->addWidget(details);
    // Once both pointers are cleared, the destructor no longer regards this widget as its header.
    details_ = nullptr;
    detailsHome_ = nullptr;
}

void PanelScreen::placeCustomerDetails(QWidget* details)
{
    QWidget* inner = genScrollBox_ ? genScrollBox_->widget() : nullptr;
    // The parent is checked because a queued call may come after the widget has moved elsewhere.
    if (!details || !inner || details->parentWidget() != inner)
        return;
    auto* box = qobject_cast<QBoxLayout*>(inner->layout());
    if (box && box->indexOf(details) < 0)
        box->insertWidget(0, details);
}

bool PanelScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A header put on the page by a plain re-parenting takes its place at the top as well,
    // once it is fully made.
    if (event->type() == QEvent::ChildAdded && watched == genInner_.data()) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // During ChildAdded the child may still be under construction, so only isWidgetType is
        // asked; a qobject_cast to a derived class could fail.
        if (child->isWidgetType() && !isOwnComponent(child)) {
            QPointer<QWidget> w = static_cast<QWidget*>(child);
            // With this as context the call is dropped if the screen dies first, and the QPointer
            // covers a header that dies first.
            QTimer::singleShot(0, this, [this, w] {
                if (w)
                    placeCustomerDetails(w);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- maps, blocks and controls ---------------------------------------------------------------------

void PanelScreen::LinkLookUp(TParameter* param, TParameter* target, TParameter* restoreTo)
{
    if (!param)
        return;
    param->SetLookUpGet(target);
    // One entry per parameter: the first call decides what is restored, and later calls only move
    // the link. Their restoreTo is ignored.
    for (const LookUpLink& link : std::as_const(links_)) {
        if (link.param == param)
            return;
    }
    links_.append(LookUpLink{param, restoreTo});
}

// A component of another class comes back as null, which Guard skips.
TDataInfo* PanelScreen::Block(const QString& name)
{
    return qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QStringLiteral("Data1")), name));
}

QList<QLabel*> PanelScreen::labelsOf(QWidget* control) const
{
    QList<QLabel*> out;
    if (!control)
        return out;
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == control)
            out.append(label);
    }
    // Docked pages are no longer descendants of the screen, so their labels need a search of their
    // own. The contains test matters when the pages' parent is itself inside the screen and both
    // searches find the same label.
    if (panes_ && panes_->parent() != this) {
        for (QLabel* label : panes_->findChildren<QLabel*>()) {
            if (label->buddy() == control && !out.contains(label))
                out.append(label);
        }
    }
    return out;
}

void PanelScreen::ShowControl(QWidget* control, bool visible)
{
    if (!control)
        return;
    if (auto* edit = qobject_cast<TParEdit*>(control))
        edit->SetVisible(visible);
    else
        control->setVisible(visible);
    // Labels are matched through their buddy, so a caption without one keeps its state.
    for (QLabel* label : labelsOf(control))
        label->setVisible(visible);
}

void PanelScreen::EnableControl(QWidget* control, bool enabled)
{
    if (!control)
        return;
    if (auto* edit = qobject_cast<TParEdit*>(control))
        edit->SetEnabled(enabled);
    else
        control->setEnabled(enabled);
    for (QLabel* label : labelsOf(control))
        label->setEnabled(enabled);
}

// The blocks' bytes and marks are the only things rolled back; lookup lists, links and widget
// states stay as work left them. The exception ends here, so when one guarded handler triggers
// another that fails, the outer one carries on.
void PanelScreen::Guard(const QString& what, const std::function<void()>& work)
{
    if (!built_)
        return;
    const quint64 generation = ParamModuleGeneration();
    // Searching by name is repeated only when the module generation moves. The names must stay in
    // step with the size of guardedBlocks_.
    if (generation != guardedGeneration_) {
        const char* const names[] = {"ParData", "Names", "Temp"};
        for (std::size_t i = 0; i < guardedBlocks_.size(); ++i)
            guardedBlocks_[i] = Block(QLatin1String(names[i]));
        guardedGeneration_ = generation;
    }
    // Copies share the bytes until a write detaches them, so the snapshot is cheap.
    std::array<BlockState, 3> before;
    for (std::size_t i = 0; i < guardedBlocks_.size(); ++i) {
        if (TDataInfo* b = guardedBlocks_[i])
            before[i] = {b, b->Buffer(), b->HasBuffer(), b->Modified()};
    }
    QString failure;
    try {
        work();
        return;
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // Used for an exception that is not a std::exception or has an empty text; what names the
    // handler, as in "Code1Enter failed."
    if (failure.isEmpty())
        failure = QStringLiteral("%1 failed.").arg(what);
    // The blocks are restored before the message appears, so code that runs while it is open finds
    // the old contents.
    for (const BlockState& s : std::as_const(before)) {
        if (!s.block)
            continue;
        if (s.hadBuffer)
            s.block->SetBuffer(s.bytes);
        else
            s.block->ReleaseBuffer();
        // Comes last so that the mark holds whatever the buffer calls above do to it.
        s.block->SetModified(s.modified);
    }
    MsgBox(failure, windowTitle(), MB_OK | MB_ICONWARNING);
}

void PanelScreen::FormCreate()
{
    AttachLabelHints(this);
}

void PanelScreen::PravelAccCodeEnter(QObject*)
{
    // The count is not advanced here, so the text goes into the slot at the present count.
    EditMessages[EditMessageCount] = Msg(AccessCodeMessageLine());
}

// The result -1 matches neither 0 nor 1, so handlers that test for those values treat a missing
// editor as not chosen.
int PanelScreen::currentValue(const TParEdit* e)
{
    return e && e->Parameter() ? e->Parameter()->GetLookUpValue(e->CurrentIndex()) : -1;
}

QString PanelScreen::readItem(TParameter* p, int index)
{
    QString text;
    if (p)
        p->UpdValues(text, index, 'R');
    return text;
}

void PanelScreen::writeItem(TParameter* p, int index, const QString& text)
{
    if (!p)
        return;
    // UpdValues takes a string it may change, so it gets a copy and the caller's text stays as it
    // is.
    QString t = text;
    p->UpdValues(t, index, 'W');
}

void PanelScreen::writeLine(TParameter* p, int index, int line)
{
    if (!p)
        return;
    QString t;
    // The choice travels through the parameter's lookup index, not through the text, which stays
    // empty; the index must therefore be set before the write.
    p->SetLookUpIndex(line);
    p->UpdValues(t, index, 'W');
}

}  // namespace pravel
