/*
 * Checks how forms, fonts and columns are fitted to the size and pixel density of the screen. The
 * factors are plain calculations on the numbers passed in. Rescaling a form reads the screen
 * through a replaceable probe and hands its grids to a replaceable refit function, and
 * RescalePending limits this to once per new screen.
 */
#include "foundation/Scaling.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace pravel;

namespace {

TEST(Scaling, ScreenFactors)
{
    // The base is 1024 x 768 at 96 dpi: 1280 / 1024 = 1.25 and 1024 / 768 = 1.3333. At 120 dpi the
    // width gives 1.25 * 96 / 120 = 1.0.
    const QPointF f = ScreenScaleFactors(QSize(1280, 1024), 96);
    EXPECT_DOUBLE_EQ(f.x(), 1.25);
    EXPECT_NEAR(f.y(), 1.3333, 1e-4);
    const QPointF g = ScreenScaleFactors(QSize(1280, 1024), 120);
    EXPECT_DOUBLE_EQ(g.x(), 1.0);
}

TEST(Scaling, FontFactorOnlyForLargeFontsThatFitTheScreen)
{
    EXPECT_FALSE(FontScaleFactor(-11, 1024).has_value());
    EXPECT_NEAR(*FontScaleFactor(-14, 1024), 14.0 / 11.0, 1e-9);
    EXPECT_FALSE(FontScaleFactor(-14, 600).has_value());
    EXPECT_FALSE(FontScaleFactor(-14, 700).has_value());  // 14/11 > 700/600
}

TEST(Scaling, ConstraintsFollowThePixelDensity)
{
    // 800 * 120 / 96 = 1000.
    EXPECT_EQ(ScaleToDpi(800, 120), 1000);
    EXPECT_EQ(ScaleToDpi(QWIDGETSIZE_MAX, 120), QWIDGETSIZE_MAX);  // no limit stays no limit
    QWidget w;
    w.setMinimumSize(100, 50);
    ScaleConstraints(&w, 1.5);
    EXPECT_EQ(w.minimumSize(), QSize(150, 75));
    EXPECT_EQ(w.maximumWidth(), QWIDGETSIZE_MAX);
}

TEST(Scaling, ColumnsSpreadOverTheAvailableWidth)
{
    EXPECT_EQ(SpreadColumnWidths({99, 199}, 600), QList<int>({200, 399}));
    EXPECT_EQ(SpreadColumnWidths({300, 300}, 400), QList<int>({300, 300}));  // already fills it
}

TEST(Scaling, ScreenRescaleHappensOncePerNewScreen)
{
    struct Case {
        QSize screen;
        qreal dpi;
        QSize scaled;  // of a 400 x 300 form; the design size when nothing is scaled
        // The factor given to the grid is the vertical one: 1080 / 768, not 1920 / 1024. A 0 marks
        // a screen where no refit is expected.
        qreal gridFactor;
    } cases[] = {
        {QSize(1280, 1024), 96, QSize(500, 400), 1024.0 / 768.0},
        {QSize(1280, 960), 192, QSize(250, 187), 0.625},
        {QSize(1920, 1080), 96, QSize(750, 421), 1080.0 / 768.0},
        {QSize(800, 600), 96, QSize(400, 300), 0},  // small screens are never rescaled
    };
    QList<qreal> refits;
    SetGridRefit([&refits](QWidget*, qreal factor) { refits.append(factor); });
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 x %2 at %3 dpi").arg(c.screen.width()).arg(c.screen.height()).arg(c.dpi).toStdString());
        // The probe refers to the current case, so it is set anew in each pass.
        SetScreenMetricsProbe([&c] { return ScreenMetrics{c.screen, c.dpi}; });
        refits.clear();
        QWidget form;
        form.resize(400, 300);
        QWidget grid(&form);
        // This property marks the child that the refit function is called for.
        grid.setProperty("parameterGrid", true);

        RescalePending = false;
        ScaleFormToScreen(&form);
        EXPECT_EQ(form.size(), QSize(400, 300)) << "no new screen, no rescale";

        RescalePending = true;  // a new panel screen was created
        ScaleFormToScreen(&form);
        EXPECT_EQ(form.size(), c.scaled);
        if (c.gridFactor == 0) {
            // A small screen leaves the request pending, as nothing was rescaled.
            EXPECT_TRUE(RescalePending);
            EXPECT_TRUE(refits.isEmpty());
            continue;
        }
        EXPECT_FALSE(RescalePending);
        ASSERT_EQ(refits.size(), 1);
        EXPECT_NEAR(refits[0], c.gridFactor, 1e-9);
        ScaleFormToScreen(&form);  // a second call without a new screen does nothing
        EXPECT_EQ(form.size(), c.scaled);
        EXPECT_EQ(refits.size(), 1);
    }
    // Both hooks refer to variables of this test and must be gone before it returns.
    SetScreenMetricsProbe({});
    SetGridRefit({});
    RescalePending = true;
}

TEST(Scaling, FontFamilyLookup)
{
    EXPECT_FALSE(FontFamilyExists("No Such Font Family 1234"));
}

}  // namespace
