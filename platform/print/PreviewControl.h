#pragma once

// Shows one page of a page store at a time, scaled to a zoom in per cent (100 % is the page's
// real size on the screen), with scroll bars when the page is larger than the view. Zoom to
// width and zoom to fit are kept while the view is resized. Only the shown page is painted.

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>

class QWheelEvent;

namespace pravel::print {

class PageStore;

class PreviewControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PreviewControl(QWidget* parent = nullptr);
    ~PreviewControl() override;

    // Shows the store's pages (not owned); nullptr detaches it.
    void SetStore(PageStore* store);
    PageStore* Store() const { return store_; }

    void ZoomToWidth();
    void ZoomToFit();
    // An explicit zoom; ends zoom to width or fit.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }

    // 1-based; held within the pages there are.
    void SetPageNumber(int page);
    int PageNumber() const { return page_; }

    // Takes the wheel instead of the default scrolling.
    void SetWheelHandler(std::function<void(QWheelEvent*)> handler) { wheelHandler_ = std::move(handler); }

    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 1000;

signals:
    void pageAvailable(int count, bool finished);
    void mousePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Mode { Fixed, Width, Fit };
    void applyMode();
    void updateBars();
    double pixelsPerPoint() const;
    QSize pageSizePixels() const;
    void storeChanged(int count, bool finished);

    QPointer<PageStore> store_;
    Mode mode_ = Mode::Fixed;
    int zoom_ = 100;
    int page_ = 1;
    std::function<void(QWheelEvent*)> wheelHandler_;
};

}  // namespace pravel::print
