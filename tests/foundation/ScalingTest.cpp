#include "foundation/Scaling.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace pravel;

namespace {

TEST(Scaling, ScreenFactors)
{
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
    QWidget form;
    form.resize(400, 300);
    RescalePending = false;
    ScaleFormToScreen(&form);
    EXPECT_EQ(form.size(), QSize(400, 300));
    RescalePending = true;
    ScaleFormToScreen(&form);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (screen.width() <= 800) {
        EXPECT_TRUE(RescalePending);  // small screens are never rescaled
        EXPECT_EQ(form.size(), QSize(400, 300));
    } else {
        EXPECT_FALSE(RescalePending);
        const QPointF f = ScreenScaleFactors(screen, QGuiApplication::primaryScreen()->logicalDotsPerInch());
        EXPECT_EQ(form.size(), QSize(int(400 * f.x()), int(300 * f.y())));
        ScaleFormToScreen(&form);  // a second call without a new screen does nothing
        EXPECT_EQ(form.size(), QSize(int(400 * f.x()), int(300 * f.y())));
    }
}

TEST(Scaling, FontFamilyLookup)
{
    EXPECT_FALSE(FontFamilyExists("No Such Font Family 1234"));
}

}  // namespace
