#pragma once

// The band layout engine: places bands of text, lines and boxes on A4 pages in a page store.
// A page carries its page header at the top and its page footer at the bottom; the title comes
// once, after the first page header; detail rows fill a column downwards, each column headed by
// the column header, then the next column to the right, then the next page. A row is never cut:
// one that does not fit in the rest of a column goes whole to the next column or page.
// Everything is measured in points (72 per inch); margins are given in millimetres.

#include "platform/print/PageStore.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPainter>
#include <QPicture>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

namespace pravel::print {

enum class BandKind { Title, PageHeader, ColumnHeader, Detail, PageFooter };

// Edges of a frame, combinable.
enum FrameEdge : int { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameBox = 15 };

// Text filled in when the page is drawn.
enum class SysField { None, PageNumber, DateTime };

struct PrintItem {
    enum class Kind { Text, VLine, HLine, Box };
    Kind kind = Kind::Text;
    // Relative to the band (a detail or column header: to its column). A text without width is
    // as wide as it needs, placed by its alignment between left and the band's right edge; a
    // height of 0 is one line of the font.
    QRectF rect;
    QString text;
    QFont font;  // point sizes in real points
    Qt::Alignment alignment = Qt::AlignLeft;
    // Wraps within the width and grows downwards; the band grows to hold it.
    bool autoStretch = false;
    int frame = FrameNone;
    // The text is put before the page number, or replaced by the date and time of printing.
    SysField sys = SysField::None;
};

struct PrintBand {
    BandKind kind = BandKind::Detail;
    double height = 0;  // points
    int frame = FrameNone;
    QList<PrintItem> items;
};

struct PageSetup {
    QMarginsF marginsMm{10, 10, 10, 10};  // left, top, right, bottom
    int columns = 1;
    double columnGapMm = 0;
};

class ReportWriter {
public:
    ReportWriter(PageStore& store, const PageSetup& setup, const QDateTime& printedAt);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // The repeating bands, set before the first band is printed.
    void SetPageHeader(const PrintBand& band) { pageHeader_ = band; }
    void SetPageFooter(const PrintBand& band) { pageFooter_ = band; }
    void SetColumnHeader(const PrintBand& band) { columnHeader_ = band; }

    void PrintTitle(const PrintBand& band);
    void PrintDetail(const PrintBand& band);
    // Opens a page when none was opened yet (a report printed although it has nothing).
    void EnsurePage();
    // Closes the page in hand and marks the store finished.
    void Finish();

    // The height a band takes: its own, or more where a stretching text needs it.
    double BandHeight(const PrintBand& band) const;
    int PagesDone() const { return pageNumber_ - (painter_ ? 1 : 0); }

    // Date and time as the page footer shows it.
    static QString DateTimeText(const QDateTime& at);

private:
    void openPage();
    void closePage();
    void startColumn();
    void paintBand(const PrintBand& band, const QRectF& area);
    QFont deviceFont(const QFont& font) const;

    PageStore& store_;
    PageSetup setup_;
    QString printedAt_;
    std::optional<PrintBand> pageHeader_, pageFooter_, columnHeader_;

    QRectF content_;
    double columnWidth_ = 0;
    double columnGap_ = 0;
    double fontScale_ = 1;
    mutable QPicture measure_;  // the device texts are measured on

    std::unique_ptr<QPicture> picture_;
    std::unique_ptr<QPainter> painter_;
    int pageNumber_ = 0;
    int column_ = 0;
    bool columnStarted_ = false;
    bool columnHasRow_ = false;
    double columnTop_ = 0;
    double y_ = 0;
    double bottom_ = 0;
};

}  // namespace pravel::print
