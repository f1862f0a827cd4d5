/*
 * Turns the controls of an open wireless screen into printed rows, one for each call of
 * ReportNeedData. The walk helpers list the controls, tell which ones the screen hides and find
 * captions and labels; the report steps through FControls, which must be filled before printing.
 * Between calls the place is held in FIndex, FCol, FRow, FLastGroup and LastToneLabel, so
 * ReportBeforePrint has to reset them before the first row is asked for.
 */
#include "reports/ParValsWL.h"

#include "foundation/DynForm.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "reports/ReportFonts.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>

namespace pravel {

namespace wlwalk {

namespace {

// A panel of the screen's resources: a plain frame (labels are frames too, but not plain ones).
bool isPanel(const QWidget* w)
{
    // Comparing the meta-object matches QFrame itself; qobject_cast would also accept QLabel and
    // other subclasses.
    return w && w->metaObject() == &QFrame::staticMetaObject;
}

}  // namespace

// The page control hides every page but the current one; only a page whose tab the screen took
// away counts as hidden.
bool HiddenByScreen(const QWidget* w)
{
    // A tab page's parent is the tab widget's inner stack, so the tab widget itself is two levels
    // up.
    if (auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget())) {
        if (auto* tabs = qobject_cast<const QTabWidget*>(stack->parentWidget())) {
            const int page = tabs->indexOf(const_cast<QWidget*>(w));
            return page >= 0 && !tabs->isTabVisible(page);
        }
        return false;
    }
    // A widget not yet shown also carries the hidden attribute; together with the explicit one it
    // means that the widget was hidden by a call.
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden);
}

namespace {

bool hiddenByScreen(const QWidget* w)
{
    return HiddenByScreen(w);
}

// The caption label a layout puts beside an editor: the form layout's label, or in a grid the
// label in the cell before it.
QLabel* layoutLabel(const TParEdit* e)
{
    const QWidget* parent = e->parentWidget();
    if (!parent || !parent->layout())
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(parent->layout()))
        return qobject_cast<QLabel*>(form->labelForField(const_cast<TParEdit*>(e)));
    auto* grid = qobject_cast<QGridLayout*>(parent->layout());
    if (!grid)
        return nullptr;
    const int at = grid->indexOf(const_cast<TParEdit*>(e));
    if (at < 0)
        return nullptr;
    int row = 0, col = 0, rowSpan = 0, colSpan = 0;
    grid->getItemPosition(at, &row, &col, &rowSpan, &colSpan);
    // Column 0 has no cell to its left. An editor at row 2, column 3 takes the label at row 2,
    // column 2; a spacer or nested layout there gives no label.
    if (col == 0)
        return nullptr;
    QLayoutItem* before = grid->itemAtPosition(row, col - 1);
    return before ? qobject_cast<QLabel*>(before->widget()) : nullptr;
}

}  // namespace

QList<QPointer<QWidget>> ScreenControls(QWidget* panes)
{
    QList<QPointer<QWidget>> out;
    if (!panes)
        return out;
    // Depth first, siblings in the order of children(). QWidget::raise() and lower() change that
    // order, and with it the order of the rows. The QPointers turn null if a control is destroyed
    // before its row is made.
    const std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            if (qobject_cast<QLabel*>(w))
                continue;
            out.append(w);
            // What an editor or a grid holds inside is theirs, not the screen's.
            if (!qobject_cast<TParEdit*>(w) && !qobject_cast<TParamGrid*>(w))
                walk(w);
        }
    };
    walk(panes);
    return out;
}

bool Shown(const QWidget* c)
{
    if (!c || !c->parentWidget())
        return false;
    // A group or panel that the screen hides hides everything inside it, however deep; a page
    // counts by its tab (and one of a page control inside a page by its own tab too).
    for (const QWidget* p = c; p && !p->isWindow(); p = p->parentWidget()) {
        if (hiddenByScreen(p))
            return false;
    }
    return true;
}

QString GroupCaption(const QWidget* c, bool& grouped)
{
    grouped = false;
    const QWidget* parent = c ? c->parentWidget() : nullptr;
    // Only the direct parent counts. A group box groups its controls even with a blank title, a
    // panel only when its caption has text.
    if (auto* box = qobject_cast<const QGroupBox*>(parent)) {
        grouped = true;
        return box->title().trimmed();
    }
    if (isPanel(parent)) {
        const QString caption = parent->property("_caption").toString().trimmed();
        grouped = !caption.isEmpty();
        return caption;
    }
    return QString();
}

TParEdit* ReportedEdit(QWidget* c)
{
    auto* e = qobject_cast<TParEdit*>(c);
    if (!e || e->Grid())
        return nullptr;
    for (const QWidget* p = e->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const TParamGrid*>(p))
            return nullptr;
    }
    static const QStringList customerPanels = {QStringLiteral("DBItems"), QStringLiteral("DBItemsBottomPanel"),
                                               QStringLiteral("DevVersionsPanel")};
    if (e->parentWidget() && customerPanels.contains(e->parentWidget()->objectName()))
        return nullptr;
    return e;
}

QString EditLabel(const TParEdit* e)
{
    const TParameter* p = e->Parameter();
    // Editors that share a parameter with several items would all get the same name, so they take
    // their own label or the one beside them.
    if (p && p->ItemCount() <= 1)
        return p->ParamName();
    if (QLabel* own = e->CaptionLabel())
        return own->text();
    if (QLabel* beside = layoutLabel(e))
        return beside->text();
    return QString();
}

bool ShowsCheckBox(const TParEdit* e)
{
    return e->Parameter() && e->Parameter()->DataType() == dtCheckBox;
}

QString CheckText(bool checked)
{
    return checked ? QStringLiteral("Checked") : QStringLiteral("Unchecked");
}

bool GridHasCells(const TParamGrid* g)
{
    return g->RowCount() > 1 && g->ColCount() > 1;
}

QString ScreenLabelText(QWidget* screen, const QStringList& names)
{
    if (!screen)
        return QString();
    for (const QString& name : names) {
        if (auto* label = screen->findChild<QLabel*>(name))
            return label->text();
    }
    return QString();
}

}  // namespace wlwalk

TrepWLess::TrepWLess(QWidget* parent) : TReportForm(parent)
{
    HandlerTable handlers;
    handlers.Add<void()>(QStringLiteral("ReportBeforePrint"), [this] { ReportBeforePrint(); });
    handlers.Add<void(bool&)>(QStringLiteral("ReportNeedData"), [this](bool& more) { ReportNeedData(more); });
    const LoadedForm form = LoadReportForm(QStringLiteral(":/forms/repWLess.form"), handlers);
    CurTitle = form.Get<TQRLabel>(QStringLiteral("CurTitle"));
    CurPHeader = form.Get<TQRLabel>(QStringLiteral("CurPHeader"));
    CPName = form.Get<TQRLabel>(QStringLiteral("CPName"));
    CurPhone = form.Get<TQRLabel>(QStringLiteral("CurPhone"));
    CPVer = form.Get<TQRLabel>(QStringLiteral("CPVer"));
    CurDataLbl = form.Get<TQRLabel>(QStringLiteral("CurDataLbl"));
    CurDiscrLbl = form.Get<TQRLabel>(QStringLiteral("CurDiscrLbl"));
    // Kept as loaded, so that each print derives its face from the design font and not from the
    // font set by the print before.
    valueFont_ = CurDiscrLbl->font();
}

TrepWLess::~TrepWLess() = default;

void TrepWLess::ReportBeforePrint()
{
    CurTitle->SetCaption(windowTitle());
    CurPHeader->SetCaption(windowTitle());
    // A finished run leaves FIndex at the end of the list; without the reset the next run would
    // print no rows. FCol -1 means that a grid's row heading is due, and FRow starts at 1 because
    // row 0 holds the column headings.
    FIndex = 0;
    FCol = -1;
    FRow = 1;
    FLastGroup = nullptr;
    LastToneLabel.clear();
    CurDiscrLbl->SetFont(PanelTextFont(valueFont_, LanguageClass));
}

void TrepWLess::ReportNeedData(bool& moreData)
{
    using namespace wlwalk;
    QString label;
    QString value;
    const auto answer = [&] {
        CurDataLbl->SetCaption(label);
        CurDiscrLbl->SetCaption(value);
        moreData = true;
    };
    // Skipped controls advance through the loop's ++FIndex; a branch that returns a row must
    // advance it itself, or leave it to stay on the same control.
    for (;; ++FIndex) {
        if (FIndex >= FControls.size()) {
            CurDataLbl->SetCaption(QString());
            CurDiscrLbl->SetCaption(QString());
            moreData = false;
            return;
        }
        QWidget* c = FControls[FIndex];
        if (!c || !Shown(c) || (c->metaObject() == &QFrame::staticMetaObject))
            continue;
        bool grouped = false;
        const QString caption = GroupCaption(c, grouped);
        if (grouped && c->parentWidget() != FLastGroup) {
            // The group's header row; the control itself follows at the next call.
            FLastGroup = c->parentWidget();
            label = caption;
            answer();
            return;
        }
        const QString indent = grouped ? FIndent : QString();
        if (auto* g = qobject_cast<TParamGrid*>(c)) {
            if (!GridHasCells(g))
                continue;
            // With 3 rows and 3 columns the calls give heading 1, cells (1,1) and (2,1), heading
            // 2, cells (1,2) and (2,2), as column and row. FRow is then 3, so it goes back to 1
            // for the next grid and FIndex moves on.
            if (FCol == -1) {
                label = indent + g->GetEditText(0, 0) + QLatin1Char(' ') + g->GetEditText(0, FRow);
                FCol = 1;
                answer();
                return;
            }
            label = indent + FIndent + g->GetEditText(FCol, 0);
            value = g->GetEditText(FCol, FRow);
            if (++FCol >= g->ColCount()) {
                FCol = -1;
                ++FRow;
            }
            answer();
            if (FRow < g->RowCount())
                return;
            FRow = 1;
            ++FIndex;
            return;
        }
        TParEdit* e = ReportedEdit(c);
        if (!e)
            continue;
        QString name = EditLabel(e);
        if (grouped && FLastGroup && FLastGroup->objectName() == QLatin1String("TonesGrb")) {
            // An unlabelled tone editor borrows the name of the labelled one before it, so the
            // order of the controls matters: "Chime" prints with the external suffix, the blank
            // one after it as "Chime" with the internal suffix. The two editors named below keep
            // their plain name and leave LastToneLabel alone.
            if (name.isEmpty()) {
                name = LastToneLabel + FIntToneSuffix;
            } else if (e->objectName() != QLatin1String("ToneOut") && e->objectName() != QLatin1String("SySpkBeepVol")) {
                LastToneLabel = name;
                name += FExtToneSuffix;
            }
        }
        label = indent + name;
        value = ShowsCheckBox(e) ? CheckText(e->CurrentIndex() == 1) : e->text();
        // Inside a group the indent alone makes the label non-empty, so an unnamed editor still
        // gets a row; outside a group it is skipped.
        if (!label.isEmpty()) {
            ++FIndex;
            answer();
            return;
        }
    }
}

}  // namespace pravel
