#pragma once

// The pages of one generated report, each recorded as a picture in points (72 per inch) on an
// A4 portrait sheet. Pages are added while the report is generated; viewers follow
// pagesChanged.

#include <QList>
#include <QObject>
#include <QPainter>
#include <QPicture>
#include <QSizeF>
#include <QString>

namespace pravel::print {

class PageStore : public QObject {
    Q_OBJECT
public:
    explicit PageStore(QObject* parent = nullptr);
    ~PageStore() override;

    // The sheet size in points.
    static QSizeF PageSizePoints();
    // Points per inch of the pictures' coordinates.
    static constexpr double kPointsPerInch = 72.0;

    int PageCount() const { return int(pages_.size()); }
    bool Finished() const { return finished_; }
    // 0-based; an index out of range gives an empty picture.
    const QPicture& Page(int index) const;

    // The name print jobs carry.
    const QString& DocumentTitle() const { return title_; }
    void SetDocumentTitle(const QString& title) { title_ = title; }

    // Draws a page at the painter's origin with pixelsPerPoint device pixels to a point.
    // Pictures replay scaled by the device's resolution against their own; that is undone here.
    static void DrawPage(QPainter& painter, const QPicture& page, double pixelsPerPoint);

    void AddPage(const QPicture& page);
    void SetFinished();
    // Back to no pages, generation not finished.
    void Clear();

signals:
    void pagesChanged(int count, bool finished);

private:
    QList<QPicture> pages_;
    bool finished_ = false;
    QString title_;
};

// A report that can generate its pages and give them for printing.
class PrintableReport {
public:
    virtual ~PrintableReport() = default;
    // Generates every page; false when generation failed (already reported).
    virtual bool Prepare() = 0;
    // The generated pages, or nullptr when there are none.
    virtual PageStore* Pages() = 0;
    // Frees the generated pages.
    virtual void ReleasePages() = 0;
    virtual QString DocumentTitle() const = 0;
};

}  // namespace pravel::print
