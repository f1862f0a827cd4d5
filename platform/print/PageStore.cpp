/*
 * Keeps the recorded pages in order and emits pagesChanged after its state has changed, so a
 * receiver can read the new pages at once.
 */
#include "platform/print/PageStore.h"

#include <QPageSize>

#include <algorithm>

namespace pravel::print {

PageStore::PageStore(QObject* parent) : QObject(parent) {}

PageStore::~PageStore() = default;

QSizeF PageStore::PageSizePoints()
{
    return QPageSize(QPageSize::A4).size(QPageSize::Point);
}

const QPicture& PageStore::Page(int index) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const QPicture empty;
    if (index < 0 || index >= pages_.size())
        return empty;
    return pages_.at(index);
}

void PageStore::DrawPage(QPainter& painter, const QPicture& page, double pixelsPerPoint)
{
    QPaintDevice* device = painter.device();
    // For 16.67 pixels per point on a 1200 dpi device and a 96 dpi picture, the scale is 16.67 *
    // 96 / 1200 = 1.33; the replay's own factor of 12.5 brings it back to 16.67.
    const double sx = pixelsPerPoint * page.logicalDpiX() / std::max(1, device ? device->logicalDpiX() : 96);
    const double sy = pixelsPerPoint * page.logicalDpiY() / std::max(1, device ? device->logicalDpiY() : 96);
    painter.save();
    painter.scale(sx, sy);
    painter.drawPicture(0, 0, page);
    painter.restore();
}

void PageStore::AddPage(const QPicture& page)
{
    pages_.append(page);
    emit pagesChanged(PageCount(), finished_);
}

void PageStore::SetFinished()
{
    if (finished_)
        return;
    finished_ = true;
    emit pagesChanged(PageCount(), true);
}

void PageStore::Clear()
{
    pages_.clear();
    finished_ = false;
    emit pagesChanged(0, false);
}

}  // namespace pravel::print
