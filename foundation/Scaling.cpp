/*
 * Derives scale factors from the screen's size and density or from the height of a form's font,
 * and applies them to the window size and to the column widths of the grids and trees inside it.
 * The arithmetic works on plain numbers; the functions that take a widget fetch those numbers from
 * the screen and the font and pass them in. A probe can stand in for the primary screen, so the
 * same path runs for other screens. RescalePending is shared state that ScaleFormToScreen uses up.
 */
#include "foundation/Scaling.h"

#include "foundation/Messages.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

namespace pravel {

QString ScreenFontName;
int ScreenFontHeight = 0;
bool RescalePending = true;

namespace {

GridRefit& gridRefit()
{
    static GridRefit refit;
    return refit;
}

std::function<ScreenMetrics()>& screenProbe()
{
    static std::function<ScreenMetrics()> probe;
    return probe;
}

ScreenMetrics screenMetrics()
{
    if (screenProbe())
        return screenProbe()();
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen the design screen is reported, which makes both scale factors 1.
    return s ? ScreenMetrics{s->geometry().size(), s->logicalDotsPerInch()} : ScreenMetrics{QSize(1024, 768), 96.0};
}

QSize screenSize()
{
    return screenMetrics().size;
}

qreal screenDpi()
{
    return screenMetrics().dotsPerInch;
}

int fontHeightOf(const QWidget* w)
{
    return -QFontInfo(w->font()).pixelSize();
}

void spreadTableColumns(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    QList<int> widths;
    for (int c = 0; c < header->count(); ++c)
        widths.append(header->sectionSize(c));
    const QList<int> spread = SpreadColumnWidths(widths, table->viewport()->width() - 4);
    for (int c = 0; c < spread.size(); ++c)
        header->resizeSection(c, spread[c]);
}

void scaleGrids(QWidget* form, qreal heightFactor, bool spreadTables)
{
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->property("parameterGrid").toBool()) {
            if (gridRefit())
                gridRefit()(w, heightFactor);
        } else if (auto* table = qobject_cast<QTableView*>(w); table && spreadTables) {
            spreadTableColumns(table);
        }
    }
}

}  // namespace

void SetScreenMetricsProbe(std::function<ScreenMetrics()> probe)
{
    screenProbe() = std::move(probe);
}

QPointF ScreenScaleFactors(QSize screen, qreal dotsPerInch)
{
    qreal fx = qreal(screen.width()) / 1024.0;
    qreal fy = qreal(screen.height()) / 768.0;
    if (dotsPerInch > 0 && !qFuzzyCompare(dotsPerInch, 96.0)) {
        // At 1920 x 1080 and 144 dpi the factors 1.875 and 1.40625 become 1.25 and 0.9375.
        fx *= 96.0 / dotsPerInch;
        fy *= 96.0 / dotsPerInch;
    }
    return QPointF(fx, fy);
}

void ScaleFormToScreen(QWidget* form)
{
    const QSize screen = screenSize();
    // These tests come before the flag is cleared, so a null form or a narrow screen leaves the
    // rescale pending for a later call.
    if (!form || screen.width() <= 800 || !RescalePending)
        return;
    RescalePending = false;
    const QPointF f = ScreenScaleFactors(screen, screenDpi());
    form->resize(int(form->width() * f.x()), int(form->height() * f.y()));
    scaleGrids(form, f.y(), true);
}

std::optional<qreal> FontScaleFactor(int fontHeight, int screenHeight)
{
    if (screenHeight <= 600 || fontHeight >= -11)
        return std::nullopt;
    const qreal f = qreal(fontHeight) / -11.0;
    // Within this bound a form up to 600 pixels high still fits after enlarging. A height of -16
    // gives 1.45: accepted on 1080 pixels (bound 1.8), refused on 768 (bound 1.28).
    if (f > qreal(screenHeight) / 600.0)
        return std::nullopt;
    return f;
}

void ScaleFormForFont(QWidget* form)
{
    if (!form)
        return;
    const std::optional<qreal> f = FontScaleFactor(fontHeightOf(form), screenSize().height());
    if (!f)
        return;
    const qreal fh = *f + (fontHeightOf(form) == -12 ? 0.01 : 0.0);
    // The limits go first, because Qt clamps resize to them and an old maximum would stop the
    // enlargement.
    ScaleConstraints(form, *f);
    const int height = qFuzzyCompare(screenDpi(), 96.0) ? int(form->height() * fh) : form->height();
    form->resize(int(form->width() * *f), height);
    for (QTreeView* view : form->findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        for (int c = 0; c < header->count(); ++c)
            header->resizeSection(c, int(header->sectionSize(c) * fh));
    }
    scaleGrids(form, *f, true);
}

void ScaleAndCenterForm(QWidget* form, bool center)
{
    ScaleFormForFont(form);
    if (center)
        CenterForm(nullptr, form);
}

void ScaleConstraints(QWidget* control, qreal factor)
{
    if (!control)
        return;
    // QWIDGETSIZE_MAX is Qt's value for no limit, so it passes through unscaled.
    const auto scale = [factor](int v) { return v >= QWIDGETSIZE_MAX ? v : int(v * factor); };
    control->setMinimumSize(scale(control->minimumWidth()), scale(control->minimumHeight()));
    control->setMaximumSize(scale(control->maximumWidth()), scale(control->maximumHeight()));
}

int ScaleToDpi(int value, qreal dotsPerInch)
{
    if (value >= QWIDGETSIZE_MAX)
        return value;
    return int(qint64(value) * qint64(dotsPerInch) / 96);
}

void ResetConstraints(QWidget* form)
{
    if (!form)
        return;
    const qreal dpi = screenDpi();
    // Works from the limits in force, so a second call would scale them again: 200 at 120 dpi
    // becomes 250, then 312.
    form->setMinimumSize(ScaleToDpi(form->minimumWidth(), dpi), ScaleToDpi(form->minimumHeight(), dpi));
    form->setMaximumSize(ScaleToDpi(form->maximumWidth(), dpi), ScaleToDpi(form->maximumHeight(), dpi));
}

QList<int> SpreadColumnWidths(const QList<int>& widths, int available)
{
    qint64 total = 0;
    for (int w : widths)
        total += w + 1;
    // Columns are never shrunk, and an empty list leaves here before the division by total.
    if (total <= 0 || total >= available)
        return widths;
    QList<int> out;
    qint64 running = 0;
    qint64 placed = 0;
    for (int w : widths) {
        running += w + 1;
        // Rounding the running sum instead of each column keeps errors from piling up: widths 10,
        // 20 and 30 over 100 pixels give 17, 32 and 49, which fill it exactly with the two lines
        // between them.
        const qint64 width = running * available / total - placed;
        out.append(int(width));
        placed += width + 1;
    }
    return out;
}

int GetScreenFontHeight()
{
    // Only the name is stored here; putting the returned height into ScreenFontHeight is left to
    // the caller.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    ScreenFontName = font.family();
    return -QFontInfo(font).pixelSize();
}

void ApplyScreenFont(QWidget* control)
{
    if (!control || (!qobject_cast<QLabel*>(control) && !control->isWindow()))
        return;
    QFont font = control->font();
    if (ScreenFontHeight < 0)
        font.setPixelSize(-ScreenFontHeight);
    if (!ScreenFontName.isEmpty())
        font.setFamily(ScreenFontName);
    control->setFont(font);
}

bool FontFamilyExists(const QString& faceName)
{
    return QFontDatabase::hasFamily(faceName.left(31));
}

void SetGridRefit(GridRefit refit)
{
    gridRefit() = std::move(refit);
}

}  // namespace pravel
