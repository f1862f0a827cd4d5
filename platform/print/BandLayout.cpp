/*
 * Turns a stream of bands into recorded A4 pages and hands them to the page store one by one. Each
 * band is measured first by BandHeight, then painted at the running position y_, which moves down
 * by that height. The first band opens a page; a detail row that does not fit closes it and opens
 * the next, while Finish closes the last one. The repeating bands must be set beforehand, as
 * openPage reserves the footer's room when a page starts. A title belongs before the first detail
 * row, because columns begin at the height it leaves in columnTop_.
 */
#include "platform/print/BandLayout.h"

#include <QFontMetricsF>
#include <QLocale>

#include <algorithm>

namespace pravel::print {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// The vertical part of an item's alignment is dropped: text hangs from the top of its rectangle.
// BandHeight and paintBand share these flags, so a text wraps the same way when measured and when
// drawn.
int textFlags(const PrintItem& item)
{
    int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    flags |= item.autoStretch ? Qt::TextWordWrap : Qt::TextSingleLine;
    return flags;
}

}  // namespace

ReportWriter::ReportWriter(PageStore& store, const PageSetup& setup, const QDateTime& printedAt)
    : store_(store), setup_(setup), printedAt_(DateTimeText(printedAt))
{
    const QSizeF page = PageStore::PageSizePoints();
    const QMarginsF m = setup.marginsMm * kPointsPerMm;
    content_ = QRectF(m.left(), m.top(), page.width() - m.left() - m.right(), page.height() - m.top() - m.bottom());
    // At least one column, as the width below is divided by this count. With a content width of
    // 538 points, two columns and a gap of 14, each column is (538 - 14) / 2 = 262 points wide.
    setup_.columns = std::max(1, setup.columns);
    columnGap_ = std::max(0.0, setup.columnGapMm * kPointsPerMm);
    columnWidth_ = (content_.width() - columnGap_ * (setup_.columns - 1)) / setup_.columns;
    // Pictures lay fonts out at their own resolution; point sizes are scaled so that a point
    // of the font is a unit of the page.
    fontScale_ = PageStore::kPointsPerInch / std::max(1, measure_.logicalDpiY());
}

// A page still open here is dropped: its painter is ended, but the picture does not reach the
// store, which takes pages from closePage.
ReportWriter::~ReportWriter()
{
    if (painter_)
        painter_->end();
}

QString ReportWriter::DateTimeText(const QDateTime& at)
{
    return QLocale::system().toString(at, QLocale::ShortFormat);
}

QFont ReportWriter::deviceFont(const QFont& font) const
{
    QFont f(font);
    // A font set by pixel size reports a point size of -1; it is then taken as 10 points. On a
    // picture of 96 dots per inch, fontScale_ is 0.75, so a 10 point font is set to 7.5 points,
    // which that device renders 10 units high.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    f.setPointSizeF(points * fontScale_);
    return f;
}

// Only wrapping texts with a width can raise the height; lines, boxes and single-line texts must
// fit the band's own. In a band of 20 points, a text at top 5 that needs 36 makes the height
// max(20, 5 + 36) = 41.
double ReportWriter::BandHeight(const PrintBand& band) const
{
    double height = band.height;
    for (const PrintItem& item : band.items) {
        if (item.kind != PrintItem::Kind::Text)
            continue;
        if (item.autoStretch && item.rect.width() > 0) {
            const QFontMetricsF fm(deviceFont(item.font), &measure_);
            // The huge height leaves the text free to grow downwards while the item's width forces
            // the line breaks.
            const QRectF need = fm.boundingRect(QRectF(0, 0, item.rect.width(), 1e6), textFlags(item), item.text);
            height = std::max(height, item.rect.top() + std::max(need.height(), item.rect.height()));
        }
    }
    return height;
}

// The area must have the height BandHeight gave for the same band, since stretching texts and the
// band's frame reach to its bottom edge. Items are drawn in list order, so later ones lie over
// earlier ones.
void ReportWriter::paintBand(const PrintBand& band, const QRectF& area)
{
    QPainter& p = *painter_;
    for (const PrintItem& item : band.items) {
        QRectF r = item.rect.translated(area.topLeft());
        switch (item.kind) {
        case PrintItem::Kind::VLine:
            // A line without a length of its own takes the band's full height, including what a
            // stretched text added.
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.top() + (r.height() > 0 ? r.height() : area.height())));
            break;
        case PrintItem::Kind::HLine:
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left() + (r.width() > 0 ? r.width() : area.width()), r.top()));
            break;
        case PrintItem::Kind::Box:
            p.drawRect(r);
            break;
        case PrintItem::Kind::Text: {
            QString text = item.text;
            if (item.sys == SysField::PageNumber)
                text += QString::number(pageNumber_);
            else if (item.sys == SysField::DateTime)
                text = printedAt_;
            const QFont font = deviceFont(item.font);
            p.setFont(font);
            // A text without width reaches to the right edge of the area, which gives right or
            // centred alignment something to align against.
            if (r.width() <= 0)
                r.setRight(area.right());
            if (item.autoStretch)
                r.setHeight(area.bottom() - r.top());
            else if (r.height() <= 0)
                r.setHeight(QFontMetricsF(font, p.device()).height());
            p.drawText(r, textFlags(item), text);
            if (item.frame != FrameNone) {
                const QRectF box = item.rect.translated(area.topLeft());
                if (item.frame & FrameLeft) p.drawLine(box.topLeft(), box.bottomLeft());
                if (item.frame & FrameRight) p.drawLine(box.topRight(), box.bottomRight());
                if (item.frame & FrameTop) p.drawLine(box.topLeft(), box.topRight());
                if (item.frame & FrameBottom) p.drawLine(box.bottomLeft(), box.bottomRight());
            }
            break;
        }
        }
    }
    if (band.frame & FrameLeft) p.drawLine(area.topLeft(), area.bottomLeft());
    if (band.frame & FrameRight) p.drawLine(area.topRight(), area.bottomRight());
    if (band.frame & FrameTop) p.drawLine(area.topLeft(), area.topRight());
    if (band.frame & FrameBottom) p.drawLine(area.bottomLeft(), area.bottomRight());
}

// Starts a page and resets the column state. The page number rises before the header is painted,
// so the header shows the new page's number.
void ReportWriter::openPage()
{
    ++pageNumber_;
    picture_ = std::make_unique<QPicture>();
    const QSizeF page = PageStore::PageSizePoints();
    picture_->setBoundingRect(QRect(0, 0, qRound(page.width()), qRound(page.height())));
    painter_ = std::make_unique<QPainter>(picture_.get());
    QPen pen(Qt::black);
    pen.setWidthF(0.5);
    painter_->setPen(pen);
    y_ = content_.top();
    if (pageHeader_) {
        const double h = BandHeight(*pageHeader_);
        paintBand(*pageHeader_, QRectF(content_.left(), y_, content_.width(), h));
        y_ += h;
    }
    // Rows must stop above the footer, which closePage paints later: with the content ending at
    // 813 and a footer of 20 points, bottom_ is 793.
    bottom_ = content_.bottom() - (pageFooter_ ? BandHeight(*pageFooter_) : 0.0);
    columnTop_ = y_;
    column_ = 0;
    // The column header waits for the first detail row, so that a title can still be placed above
    // it.
    columnStarted_ = false;
    columnHasRow_ = false;
}

// Does nothing when no page is open, so Finish may call it for an empty report. The footer is set
// upwards from the content's bottom edge, into the room openPage kept for it.
void ReportWriter::closePage()
{
    if (!painter_)
        return;
    if (pageFooter_) {
        const double h = BandHeight(*pageFooter_);
        paintBand(*pageFooter_, QRectF(content_.left(), content_.bottom() - h, content_.width(), h));
    }
    // The recording is complete only once the painter has ended, so this comes before the picture
    // is stored; the painter also has to go before the picture it paints on.
    painter_->end();
    painter_.reset();
    store_.AddPage(*picture_);
    picture_.reset();
}

void ReportWriter::startColumn()
{
    columnStarted_ = true;
    columnHasRow_ = false;
    y_ = columnTop_;
    if (columnHeader_) {
        const double h = BandHeight(*columnHeader_);
        const double x = content_.left() + column_ * (columnWidth_ + columnGap_);
        paintBand(*columnHeader_, QRectF(x, y_, columnWidth_, h));
        y_ += h;
    }
}

void ReportWriter::EnsurePage()
{
    // The page number stays above 0 once a page was opened, so a call after the last page was
    // closed adds no blank one.
    if (!painter_ && pageNumber_ == 0)
        openPage();
}

void ReportWriter::PrintTitle(const PrintBand& band)
{
    if (!painter_)
        openPage();
    const double h = BandHeight(band);
    paintBand(band, QRectF(content_.left(), y_, content_.width(), h));
    y_ += h;
    // The columns of this page now begin below the title; the next openPage sets columnTop_ anew.
    columnTop_ = y_;
}

void ReportWriter::PrintDetail(const PrintBand& band)
{
    if (!painter_)
        openPage();
    if (!columnStarted_)
        startColumn();
    const double h = BandHeight(band);
    // A row that does not fit goes whole to the next column or page; one taller than a whole
    // column is printed where a column begins and runs past it, as there is nowhere better.
    if (y_ + h > bottom_ && columnHasRow_) {
        if (column_ + 1 < setup_.columns) {
            ++column_;
        } else {
            closePage();
            openPage();
        }
        // Needed in both cases: it puts y_ back to the column's top and repeats the column header.
        startColumn();
    }
    const double x = content_.left() + column_ * (columnWidth_ + columnGap_);
    paintBand(band, QRectF(x, y_, columnWidth_, h));
    y_ += h;
    columnHasRow_ = true;
}

void ReportWriter::Finish()
{
    // A page without detail rows still shows its column header. If no page was ever opened, the
    // store is marked finished with no pages.
    if (painter_ && !columnStarted_ && columnHeader_)
        startColumn();
    closePage();
    store_.SetFinished();
}

}  // namespace pravel::print
