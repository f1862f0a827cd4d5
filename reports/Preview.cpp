/*
 * Shows a report's pages in one shared, reusable window and holds the caller in a nested event
 * loop until that window is closed. run() disables the owner, starts the page generation and
 * waits; PageAvailable turns the tools on when the last page is there; FormCloseQuery releases the
 * pages, enables the owner and ends the wait. loop_ marks a running preview, and the enabled state
 * of the Print button doubles as the sign that the report is complete, which the handlers and the
 * close query test.
 */
#include "reports/Preview.h"

#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "foundation/PrintHelpers.h"
#include "platform/print/PreviewControl.h"
#include "reports/ReportComponents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <mutex>

namespace pravel {

namespace {

// Turns null by itself when the window is destroyed, and PreviewForm then builds a new one.
QPointer<TfrmPreview> g_preview;

// Runs a handler so that nothing it raises reaches the event loop.
void guarded(const std::function<void()>& work)
{
    // Qt does not support exceptions that pass through its event loop, so the handlers bound in
    // the constructor, the close query and the show, resize and wheel events run through here.
    try {
        work();
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowExceptionMessage(QStringLiteral("The preview met an unexpected error."));
    }
}

}  // namespace

// --- up-down ----------------------------------------------------------------------------------

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFixedSize(18, 12);
        // A click on an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::SetMin(int v)
{
    min_ = v;
    // The maximum follows a higher minimum: std::clamp in Step is undefined when the lower bound
    // exceeds the upper one. SetMax keeps the same rule from its side, so with a minimum of 1,
    // SetMax(0) gives 1.
    max_ = std::max(max_, min_);
}

void TUpDown::SetMax(int v)
{
    max_ = std::max(v, min_);
}

// The position is taken as given, without limits, because a fitted zoom may lie outside the range.
// OnClick is not called, so a handler can set the position without calling itself again.
void TUpDown::SetPosition(int v)
{
    position_ = v;
    show();
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    associate_ = edit;
    show();
}

// Hides QWidget::show within this class: it writes the number into the edit and does not make the
// widget visible.
void TUpDown::show()
{
    if (associate_)
        associate_->setText(QString::number(position_));
}

void TUpDown::Step(int direction)
{
    // The old position is brought into the range before the step. At 130 with a range of 10 to 100
    // and an increment of 10, a step down gives 90; without this it would stop at 100. OnClick
    // follows even when the limit keeps the position unchanged.
    const int from = std::clamp(position_, min_, max_);
    SetPosition(std::clamp(from + direction * increment_, min_, max_));
    if (OnClick)
        OnClick(this);
}

// --- the window -------------------------------------------------------------------------------

TfrmPreview::TfrmPreview(QWidget* parent) : QWidget(parent)
{
    // Must come before the load, which builds the up-down and preview components of the form
    // through their registered classes.
    RegisterPreviewComponents();
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    HandlerTable handlers;
    // Each handler is stored under the name the form uses, wrapped in guarded. The wrapper copies
    // the member pointer, as the arguments of notify are gone by the time it runs.
    const auto notify = [this, &handlers](const char* name, void (TfrmPreview::*member)(QObject*)) {
        handlers.Add<void(QObject*)>(QLatin1String(name), std::function<void(QObject*)>([this, member](QObject* s) {
                                         guarded([&] { (this->*member)(s); });
                                     }));
    };
    notify("ZoomExit", &TfrmPreview::ZoomExit);
    notify("PageUpDnClick", &TfrmPreview::PageUpDnClick);
    notify("ZoomUpDnClick", &TfrmPreview::ZoomUpDnClick);
    notify("ZFitClick", &TfrmPreview::ZFitClick);
    notify("Buttn2Click", &TfrmPreview::Buttn2Click);
    notify("PrintClick", &TfrmPreview::PrintClick);
    notify("stdCloseBtnClick", &TfrmPreview::stdCloseBtnClick);
    const LoadedForm form = FormLoader::Load(this, QStringLiteral(":/forms/frmPreview.form"), handlers);
    Panel1 = form.Get<QWidget>(QStringLiteral("Panel1"));
    Page = form.Get<QLineEdit>(QStringLiteral("Page"));
    PageUpDn = form.Get<TUpDown>(QStringLiteral("PageUpDn"));
    Zoom = form.Get<QLineEdit>(QStringLiteral("Zoom"));
    ZoomUpDn = form.Get<TUpDown>(QStringLiteral("ZoomUpDn"));
    ZFit = form.Get<QPushButton>(QStringLiteral("ZFit"));
    Button2 = form.Get<QPushButton>(QStringLiteral("Button2"));
    Print = form.Get<QPushButton>(QStringLiteral("Print"));
    stdCloseBtn = form.Get<QPushButton>(QStringLiteral("stdCloseBtn"));
    QRPreview = form.Get<print::PreviewControl>(QStringLiteral("QRPreview"));

    Panel1->setFixedHeight(41);
    Page->setFixedWidth(48);
    Zoom->setFixedWidth(48);
    // The desktop's icon theme where it has them; the program's own pictures otherwise (the
    // style has none for these commands).
    ZFit->setIcon(QIcon::fromTheme(QStringLiteral("zoom-fit-best"), QIcon(QStringLiteral(":/icons/zoom-fit-page.png"))));
    Button2->setIcon(QIcon::fromTheme(QStringLiteral("zoom-fit-width"), QIcon(QStringLiteral(":/icons/zoom-page-width.png"))));
    Print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), QIcon(QStringLiteral(":/icons/print.png"))));
    setWorking(false);

    connect(QRPreview, &print::PreviewControl::pageAvailable, this,
            [this](int count, bool finished) { guarded([&] { PageAvailable(count, finished); }); });
    connect(QRPreview, &print::PreviewControl::mousePressed, this, [this] { ZFit->setFocus(); });
    QRPreview->SetWheelHandler([this](QWheelEvent* e) { guarded([&] { MouseWheel(e); }); });
    // Keys pressed on the tool bar's controls scroll the pages (their own handling of these
    // keys, such as moving the cursor in an edit, is of no use here).
    for (QWidget* w : Panel1->findChildren<QWidget*>())
        w->installEventFilter(this);

    if (!g_preview)
        g_preview = this;
}

TfrmPreview::~TfrmPreview()
{
    if (loop_)
        loop_->quit();
    if (owner_)
        owner_->setEnabled(true);
    // Override cursors form a stack for the whole application, so a push still open here has to be
    // popped, or the wait cursor would outlive the window.
    if (waitCursor_)
        QApplication::restoreOverrideCursor();
}

TfrmPreview* PreviewForm()
{
    // The constructor enters the new window in g_preview itself, so the result of new needs no
    // assignment.
    if (!g_preview)
        new TfrmPreview;
    return g_preview;
}

void TfrmPreview::ShowReport(TQuickRep* report, QWidget* owner)
{
    if (!report)
        return;
    PreviewForm()->run(report, owner);
}

// Besides greying the tools this sets the state that the zoom, key and close code reads from
// Print->isEnabled().
void TfrmPreview::setWorking(bool working)
{
    Print->setEnabled(working);
    PageUpDn->setEnabled(working);
    ZoomUpDn->setEnabled(working);
    stdCloseBtn->setEnabled(working);
}

void TfrmPreview::scrollBarsToZero()
{
    QRPreview->horizontalScrollBar()->setValue(0);
    QRPreview->verticalScrollBar()->setValue(0);
}

void TfrmPreview::run(TQuickRep* report, QWidget* owner)
{
    // One preview at a time; the callers' own busy flags keep a second one from coming.
    if (loop_)
        return;
    owner_ = owner;
    // A disabled owner takes no input, which makes the preview act as modal towards it without
    // being a modal window.
    if (owner_)
        owner_->setEnabled(false);
    printing_ = false;
    setWorking(false);
    PageUpDn->SetMin(1);
    PageUpDn->SetMax(1);
    PageUpDn->SetPosition(1);
    report_ = report;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursor_ = true;
    fit_ = true;

    QEventLoop loop;
    loop_ = &loop;
    // While a modal window is up (the Compare dialog) the toolkit gives input only to that
    // window and to modal windows above it: over one, the preview is modal itself.
    const Qt::WindowModality modality = QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        // The toolkit takes a new modality only from a hidden window.
        hide();
        setWindowModality(modality);
    }
    if (!isVisible()) {
        // The first show, or one from the minimized state, is maximized; later ones keep the size
        // the user left.
        if (!property("_shownOnce").toBool() || isMinimized()) {
            setProperty("_shownOnce", true);
            showMaximized();
        } else {
            show();
        }
    }
    raise();
    activateWindow();
    QRPreview->SetStore(nullptr);
    QRPreview->ZoomToWidth();
    ZoomUpDn->SetPosition(QRPreview->Zoom());

    report->StartPreviewGeneration();
    // Pages() is handed over after the generation has started, and the window learns of the
    // finished report through pageAvailable.
    QRPreview->SetStore(report->Pages());
    QRPreview->SetPageNumber(1);
    // The close query releases the pages and ends the wait; a report that had nothing to show
    // may already have closed the window.
    if (report_ && report_->Pages())
        loop.exec();
    // It points to a local of this call and also blocks a second run, so it is cleared as soon as
    // the wait is over and before AfterPreview is called.
    loop_ = nullptr;

    if (report_ && report_->AfterPreview)
        guarded([this] { report_->AfterPreview(); });
    report_ = nullptr;
    // The close query has already set owner_ to null, hence the parameter. It has also enabled the
    // owner, without which the owner could not take the focus.
    if (owner) {
        owner->activateWindow();
        owner->setFocus();
    }
}

void TfrmPreview::PageAvailable(int pageCount, bool finished)
{
    if (!finished)
        return;
    PageUpDn->SetMax(std::max(1, pageCount));
    ZoomUpDn->SetPosition(QRPreview->Zoom());
    // Has to precede the close query below, which refuses while Print is disabled; an empty report
    // would otherwise stay open.
    setWorking(true);
    if (waitCursor_) {
        // Cleared together with the pop, so that neither a repeated signal nor the destructor
        // restores the cursor a second time.
        waitCursor_ = false;
        QApplication::restoreOverrideCursor();
    }
    // A report that found nothing to print (a comparison without differences) closes at once.
    if (pageCount == 0 && FormCloseQuery())
        hide();
}

bool TfrmPreview::FormCloseQuery()
{
    // While a preview runs, closing is refused until the pages are complete and while a print is
    // under way, since both still use the report's pages.
    if (loop_ && (!Print->isEnabled() || printing_))
        return false;
    QRPreview->SetPageNumber(1);
    if (QRPreview->Store()) {
        // The control lets go of the pages before the report releases them; in the other order it
        // would hold a store already given up.
        QRPreview->SetStore(nullptr);
        if (report_)
            report_->ReleasePages();
    }
    // Done before the window disappears, so that the owner can become active again.
    if (owner_)
        owner_->setEnabled(true);
    owner_ = nullptr;
    // quit() has no effect on a loop that is not running yet, which is why run() tests the pages
    // before it calls exec().
    if (loop_)
        loop_->quit();
    return true;
}

void TfrmPreview::closeEvent(QCloseEvent* event)
{
    // Starts as false, so an exception in the query leaves the window open.
    bool allowed = false;
    guarded([&] { allowed = FormCloseQuery(); });
    if (allowed)
        event->accept();
    else
        event->ignore();
}

void TfrmPreview::PrintClick(QObject*)
{
    if (printing_ || !report_)
        return;
    printing_ = true;
    const bool ok = PrintReport(*report_, false, this);
    // Reset before close(), as the close query refuses while printing_ is set.
    printing_ = false;
    if (!ok)
        close();
}

void TfrmPreview::stdCloseBtnClick(QObject*)
{
    close();
}

void TfrmPreview::ZFitClick(QObject*)
{
    if (!Print->isEnabled())
        return;
    QRPreview->ZoomToFit();
    fit_ = true;
    ZoomUpDn->SetPosition(QRPreview->Zoom());
}

void TfrmPreview::Buttn2Click(QObject*)
{
    if (!Print->isEnabled())
        return;
    QRPreview->ZoomToWidth();
    // With fit_ set, FormResize leaves the zoom alone and only shows the preview's current value;
    // ZoomUpDnClick clears it for a zoom chosen by hand.
    fit_ = true;
    ZoomUpDn->SetPosition(QRPreview->Zoom());
}

void TfrmPreview::ZoomUpDnClick(QObject*)
{
    scrollBarsToZero();
    QRPreview->SetZoom(ZoomUpDn->Position());
    fit_ = false;
}

void TfrmPreview::PageUpDnClick(QObject*)
{
    QRPreview->SetPageNumber(PageUpDn->Position());
}

void TfrmPreview::ZoomExit(QObject* sender)
{
    if (!Print->isEnabled())
        return;
    // One handler serves both edits and tells them apart by the sender; an edit left empty gets
    // back the number the preview is using.
    if (sender == Zoom && Zoom->text().isEmpty())
        Zoom->setText(QString::number(QRPreview->Zoom()));
    else if (sender == Page && Page->text().isEmpty())
        Page->setText(QString::number(QRPreview->PageNumber()));
}

void TfrmPreview::FormShow()
{
    CenterForm(nullptr, this);
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    ZFit->setFocus();
}

void TfrmPreview::FormResize()
{
    // Only a zoom chosen by hand in a window that is not maximized is set again, from the top left
    // corner.
    if (!isMaximized() && !fit_) {
        scrollBarsToZero();
        QRPreview->SetZoom(QRPreview->Zoom());
    }
    ZoomUpDn->SetPosition(QRPreview->Zoom());
}

void TfrmPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window, and must not centre the window again.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TfrmPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    guarded([this] { FormResize(); });
}

void TfrmPreview::MouseWheel(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    QScrollBar* bar = QRPreview->verticalScrollBar();
    // The step grows with the zoom: at 100 a notch of 120 gives 100 * 120 / 250 = 48 pixels,
    // negative for upwards. Fine wheel movements can round to 0, as 25 * 8 / 250 does, and then
    // move one pixel.
    int step = -(QRPreview->Zoom() * delta / 250);
    if (step == 0)
        step = delta < 0 ? 1 : -1;
    int position = bar->value();
    const int bottom = bar->maximum();
    // A notch that reaches the top stops there, and only the next one turns back a page. The step
    // then becomes the full range, so that the previous page opens at its bottom.
    if (position + step <= 0) {
        step = -position;
        if (position == 0 && PageUpDn->Position() > PageUpDn->Min()) {
            PageUpDn->SetPosition(PageUpDn->Position() - 1);
            PageUpDnClick(PageUpDn);
            step = bottom;
        }
    }
    if (bottom <= 0)
        position = bottom;
    // The same at the lower end: from 480 with a bottom of 500 a step of 48 is cut to 20, and the
    // next notch opens the following page at its top. A page that fits the window has a bottom of
    // 0 and turns at once.
    if (step > 0 && position + step >= bottom) {
        step = bottom - position;
        if (position == bottom && PageUpDn->Position() < PageUpDn->Max()) {
            PageUpDn->SetPosition(PageUpDn->Position() + 1);
            PageUpDnClick(PageUpDn);
            position = 0;
            step = 0;
        }
    }
    if (bottom > 0)
        bar->setValue(position + step);
}

void TfrmPreview::wheelEvent(QWheelEvent* event)
{
    guarded([&] { MouseWheel(event); });
}

// Returns true when the key is used up. The four keys are swallowed even while the report is still
// being built, so that they do not reach the edits.
bool TfrmPreview::HandlePreviewKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_PageUp && key != Qt::Key_PageDown && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    if (!Print->isEnabled())
        return true;
    const bool vertical = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    QScrollBar* bar = vertical ? QRPreview->verticalScrollBar() : QRPreview->horizontalScrollBar();
    const int extent = vertical ? QRPreview->height() : QRPreview->width();
    // Leaves 60 pixels of the old view in sight: a height of 700 scrolls by 640. The floor of 8
    // keeps a very small window moving.
    const int step = std::max(8, extent - 60);
    if (key == Qt::Key_PageUp || key == Qt::Key_Left)
        bar->setValue(std::max(0, bar->value() - step));
    else
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
    return true;
}

void TfrmPreview::keyPressEvent(QKeyEvent* event)
{
    if (!HandlePreviewKey(event))
        QWidget::keyPressEvent(event);
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Returning true keeps the key from the control; digits, Tab and other keys give false and
        // go on to it as usual.
        if (widget && Panel1->isAncestorOf(widget))
            return HandlePreviewKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

// --- components -------------------------------------------------------------------------------

void RegisterPreviewComponents()
{
    static std::once_flag once;
    // The registry is shared by all windows, so a second preview window must not register the
    // classes again.
    std::call_once(once, [] {
        using P = const FormProperty&;
        using C = FormBuildContext&;
        const auto upDown = [](QObject* o) { return static_cast<TUpDown*>(o); };

        ComponentClass ud;
        ud.name = QStringLiteral("TUpDown");
        ud.base = QStringLiteral("TControl");
        ud.create = [](QObject* parent, C) -> QObject* { return new TUpDown(qobject_cast<QWidget*>(parent)); };
        ud.properties = {
            {QStringLiteral("Associate"), [upDown](QObject* o, P p, C c) {
                 auto* edit = qobject_cast<QLineEdit*>(c.Component(c.Text(p)));
                 if (!edit)
                     c.Fail(p.line, QStringLiteral("Associate must name an edit"));
                 upDown(o)->SetAssociate(edit);
             }},
            {QStringLiteral("Min"), [upDown](QObject* o, P p, C c) { upDown(o)->SetMin(c.Int(p)); }},
            {QStringLiteral("Max"), [upDown](QObject* o, P p, C c) { upDown(o)->SetMax(c.Int(p)); }},
            {QStringLiteral("Increment"), [upDown](QObject* o, P p, C c) { upDown(o)->SetIncrement(c.Int(p)); }},
            {QStringLiteral("Position"), [upDown](QObject* o, P p, C c) { upDown(o)->SetPosition(c.Int(p)); }},
        };
        ud.events = {
            {QStringLiteral("OnClick"), [upDown](QObject* o, P p, C c) {
                 // The handler comes from the table given to the loader, so a click on an arrow
                 // runs through the guarded wrapper made in the constructor.
                 upDown(o)->OnClick = c.Handler<void(QObject*)>(p);
             }},
        };
        RegisterComponentClass(ud);

        ComponentClass preview;
        preview.name = QStringLiteral("TQRPreview");
        preview.base = QStringLiteral("TControl");
        preview.create = [](QObject* parent, C) -> QObject* {
            return new print::PreviewControl(qobject_cast<QWidget*>(parent));
        };
        RegisterComponentClass(preview);
    });
}

}  // namespace pravel
