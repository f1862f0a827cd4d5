/*
 * Shows one page of a store in a scrolling viewport. The zoom is either fixed or worked out by
 * applyMode from the room available; updateBars then sets the scroll ranges from it, and
 * paintEvent places the page by the bars' values. The order matters: the zoom has to be settled
 * before the bars are updated. New pages arrive through the store's signal, which is passed on as
 * pageAvailable.
 */
#include "platform/print/PreviewControl.h"

#include "platform/print/PageStore.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pravel::print {

namespace {
constexpr int kPageMargin = 10;  // grey space around the page, in pixels
}

PreviewControl::PreviewControl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

PreviewControl::~PreviewControl() = default;

void PreviewControl::SetStore(PageStore* store)
{
    if (store_ == store)
        return;
    // Signals of the former store must no longer reach this view, or its page counts would be
    // mixed with those of the new one.
    if (store_)
        disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    page_ = 1;
    if (store_)
        connect(store_, &PageStore::pagesChanged, this, &PreviewControl::storeChanged);
    updateBars();
    viewport()->update();
    // Pages added before the connection was made sent their signal unheard, so they are announced
    // here.
    if (store_ && (store_->PageCount() > 0 || store_->Finished()))
        emit pageAvailable(store_->PageCount(), store_->Finished());
}

void PreviewControl::storeChanged(int count, bool finished)
{
    // The page in view repaints only when it is the one that changed.
    if (count == page_ || count == 0)
        viewport()->update();
    updateBars();
    emit pageAvailable(count, finished);
}

double PreviewControl::pixelsPerPoint() const
{
    // At 100 % on a screen of 96 dots per inch a point is 96 / 72 = 1.33 pixels, which makes an A4
    // page of 595 by 842 points 793 by 1123 pixels.
    return zoom_ / 100.0 * logicalDpiX() / PageStore::kPointsPerInch;
}

QSize PreviewControl::pageSizePixels() const
{
    const QSizeF points = PageStore::PageSizePoints();
    return QSize(qRound(points.width() * pixelsPerPoint()), qRound(points.height() * pixelsPerPoint()));
}

void PreviewControl::applyMode()
{
    if (mode_ == Mode::Fixed)
        return;
    const QSizeF points = PageStore::PageSizePoints();
    const double perPoint100 = logicalDpiX() / PageStore::kPointsPerInch;
    // The room a page has when no scroll bar takes space from it.
    const QSize room = maximumViewportSize() - QSize(2 * kPageMargin, 2 * kPageMargin);
    double zoom = 100.0 * room.width() / (points.width() * perPoint100);
    if (mode_ == Mode::Fit)
        zoom = std::min(zoom, 100.0 * room.height() / (points.height() * perPoint100));
    else if (100.0 * room.height() / (points.height() * perPoint100) < zoom)
        // The vertical bar will show and take its width from the page.
        zoom = 100.0 * (room.width() - verticalScrollBar()->sizeHint().width()) / (points.width() * perPoint100);
    // Rounded down, as rounding up could make the page larger than the room and bring up a scroll
    // bar.
    zoom_ = std::clamp(int(std::floor(zoom)), kMinZoom, kMaxZoom);
}

void PreviewControl::ZoomToWidth()
{
    mode_ = Mode::Width;
    applyMode();
    updateBars();
    viewport()->update();
}

void PreviewControl::ZoomToFit()
{
    mode_ = Mode::Fit;
    applyMode();
    updateBars();
    viewport()->update();
}

void PreviewControl::SetZoom(int percent)
{
    mode_ = Mode::Fixed;
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    updateBars();
    viewport()->update();
}

void PreviewControl::SetPageNumber(int page)
{
    const int count = store_ ? store_->PageCount() : 0;
    // Without a store or pages the number stays at 1, so the first page shows as soon as it is
    // added.
    page_ = std::clamp(page, 1, std::max(1, count));
    viewport()->update();
}

void PreviewControl::updateBars()
{
    const QSize page = pageSizePixels() + QSize(2 * kPageMargin, 2 * kPageMargin);
    const QSize view = viewport()->size();
    // The range is what the view cannot show: a page of 793 pixels with its margins needs 813, so
    // a view of 600 scrolls from 0 to 213.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, page.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
}

void PreviewControl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Leaves a fixed zoom alone; width and fit are worked out again for the new size.
    applyMode();
    updateBars();
}

void PreviewControl::scrollContentsBy(int, int)
{
    // The whole viewport is repainted, since paintEvent reads the scroll position from the bars.
    viewport()->update();
}

void PreviewControl::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    // Until the wanted page exists only the dark background shows.
    if (!store_ || page_ > store_->PageCount())
        return;
    const QSize page = pageSizePixels();
    const QSize view = viewport()->size();
    // A page narrower than the view is centred; a larger one scrolls.
    int x = kPageMargin - horizontalScrollBar()->value();
    if (page.width() + 2 * kPageMargin < view.width())
        x = (view.width() - page.width()) / 2;
    const int y = kPageMargin - verticalScrollBar()->value();
    const QRect sheet(QPoint(x, y), page);
    p.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
    p.fillRect(sheet, Qt::white);
    // The clip keeps anything drawn beyond the sheet off the margins. It is set before the origin
    // moves, because the sheet is given in viewport coordinates.
    p.setClipRect(sheet);
    p.translate(x, y);
    PageStore::DrawPage(p, store_->Page(page_ - 1), pixelsPerPoint());
}

void PreviewControl::wheelEvent(QWheelEvent* event)
{
    if (wheelHandler_) {
        wheelHandler_(event);
        // Accepted, so that the event does not go on to a parent widget as well.
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PreviewControl::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed();
    QAbstractScrollArea::mousePressEvent(event);
}

}  // namespace pravel::print
