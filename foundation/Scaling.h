#pragma once

// Adapting forms to the screen, the pixel density and large system fonts. The forms lay out
// with Qt layouts, so scaling moves no control: it sizes windows, size limits and the column
// widths of grids and lists, which the layouts then follow.

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pravel {

// The system font as the program remembers it: its name and its height in the old convention
// (negative: character height in pixels).
extern QString ScreenFontName;
extern int ScreenFontHeight;
// Set whenever the panel screen of a new panel type is created; ScaleFormToScreen clears it.
extern bool RescalePending;

// The screen the forms are scaled for: its size in pixels and its logical pixels per inch.
struct ScreenMetrics {
    QSize size;
    qreal dotsPerInch = 96.0;
};
// Replaces what the scaling learns of the screen (tests stand in other screens); an empty
// probe asks the primary screen again.
void SetScreenMetricsProbe(std::function<ScreenMetrics()> probe);

// Horizontal and vertical factors of a screen against the 1024 x 768, 96-dpi design screen.
QPointF ScreenScaleFactors(QSize screen, qreal dotsPerInch);
// Rescales a newly created form to the screen, once per pending rescale; nothing on screens of
// 800 pixels width or less.
void ScaleFormToScreen(QWidget* form);

// Factor f for a form font of fontHeight (old convention) on a screen of screenHeight pixels:
// none when the form needs no enlarging.
std::optional<qreal> FontScaleFactor(int fontHeight, int screenHeight);
void ScaleFormForFont(QWidget* form);
void ScaleAndCenterForm(QWidget* form, bool center);

// Multiplies the minimum and maximum sizes of a control, truncating.
void ScaleConstraints(QWidget* control, qreal factor);
// Size limits of a form designed at 96 dpi, brought to the screen's density.
void ResetConstraints(QWidget* form);
int ScaleToDpi(int value, qreal dotsPerInch);

// Widths of grid columns spread over the available width in proportion to their widths, each
// counted with its one-pixel grid line.
QList<int> SpreadColumnWidths(const QList<int>& widths, int available);

// Remembers the name of the system font and returns its height (old convention), 0 if none.
int GetScreenFontHeight();
// Gives a label or a window the remembered screen font.
void ApplyScreenFont(QWidget* control);
bool FontFamilyExists(const QString& faceName);

// Grids that fit their cell area to their size register how to refit (the parameter grid).
using GridRefit = std::function<void(QWidget* grid, qreal heightFactor)>;
void SetGridRefit(GridRefit refit);

}  // namespace pravel
