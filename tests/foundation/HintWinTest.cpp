/*
 * Checks when the shared hint window appears over clipped labels and grid cells, where it stands
 * and what makes it go, and counts the pixels that DrawCheckMark paints. The fixture shows a real,
 * active window with a label and a grid, each too narrow for some of its text. Tests move the
 * pointer and then read the one object behind HintWin(). A label reacts to the mouse move alone
 * once AttachLabelHints has run on the window, while a grid cell also needs the call to
 * StringGridMouseMove.
 */
#include "foundation/HintWin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace pravel;

namespace {

class HintWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateHintWin(nullptr);
        window.setObjectName("frmHints");
        auto* layout = new QVBoxLayout(&window);
        label = new QLabel("Front door and hallway", &window);
        // Forty pixels are too few for this caption but enough for the "ok" that a test sets
        // later.
        label->setFixedWidth(40);
        layout->addWidget(label);
        grid = new QTableWidget(2, 2, &window);
        // The header's minimum width otherwise comes from style and font; it is lowered first so
        // that it cannot get in the way of the 40-pixel column.
        grid->horizontalHeader()->setMinimumSectionSize(10);
        grid->setColumnWidth(0, 40);
        grid->setColumnWidth(1, 200);
        grid->setItem(0, 0, new QTableWidgetItem("A zone name that is too long"));
        grid->setItem(1, 0, new QTableWidgetItem("Another long zone name here"));
        grid->setItem(0, 1, new QTableWidgetItem("Fits"));
        layout->addWidget(grid);
        window.move(100, 100);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QGuiApplication::sync();
        AttachLabelHints(&window);
    }
    void TearDown() override
    {
        HideHintWin();
        QTest::keyRelease(&window, Qt::Key_Shift);
    }
    void hover(QWidget* w, QPoint p)
    {
        // The real cursor and the delivered event must name the same spot, so that code reading
        // either one sees the same widget under the mouse.
        QCursor::setPos(w->mapToGlobal(p));
        QTest::mouseMove(w, p);
    }
    // Grids hand their mouse moves to the hint window themselves.
    void hoverCell(int row, int col)
    {
        const QPoint p = grid->visualRect(grid->model()->index(row, col)).center();
        hover(grid->viewport(), p);
        StringGridMouseMove(grid, p);
    }

    QWidget window;
    QLabel* label = nullptr;
    QTableWidget* grid = nullptr;
};

TEST_F(HintWinTest, AClippedLabelShowsItsWholeCaptionOverItself)
{
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    hover(label, QPoint(5, 5));
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Front door and hallway");
    EXPECT_EQ(HintWin()->HintedControl(), label);
    EXPECT_EQ(HintWin()->pos(), label->mapToGlobal(QPoint(-2, -2)));

    // In a label "&&" stands for one visible ampersand, so the hint has to show the caption as
    // painted and not as stored.
    label->setText("Tom && Jerry's alarm panel");
    hover(label, QPoint(6, 5));
    EXPECT_EQ(HintWin()->text(), "Tom & Jerry's alarm panel");

    label->setText("ok");
    hover(label, QPoint(7, 5));
    EXPECT_FALSE(HintWin()->isVisible());  // it fits: no hint
}

TEST_F(HintWinTest, GridCellsHintOnlyWhenClippedAndMoveFromCellToCell)
{
    hoverCell(0, 1);
    EXPECT_FALSE(HintWin()->isVisible());
    hoverCell(0, 0);
    ASSERT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "A zone name that is too long");
    const QPoint first = HintWin()->pos();
    hoverCell(1, 0);
    EXPECT_TRUE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->text(), "Another long zone name here");
    EXPECT_NE(HintWin()->pos(), first);
}

TEST_F(HintWinTest, AHeldKeySuppressesTheHintAndAKeyDownHidesIt)
{
    hoverCell(0, 0);
    ASSERT_TRUE(HintWin()->isVisible());
    QTest::keyPress(&window, Qt::Key_Shift);
    EXPECT_FALSE(HintWin()->isVisible());
    hoverCell(1, 0);
    EXPECT_FALSE(HintWin()->isVisible());
    QTest::keyRelease(&window, Qt::Key_Shift);
    hoverCell(1, 0);
    EXPECT_TRUE(HintWin()->isVisible());
}

TEST_F(HintWinTest, LeavingTheControlHidesTheHint)
{
    hover(label, QPoint(5, 5));
    ASSERT_TRUE(HintWin()->isVisible());
    hoverCell(0, 1);
    EXPECT_FALSE(HintWin()->isVisible());
    EXPECT_EQ(HintWin()->HintedControl(), nullptr);
}

TEST_F(HintWinTest, NoHintNearTheBottomOfTheScreen)
{
    const QRect screen = window.screen()->geometry();
    // On a screen 768 pixels high with a label of 20, bottom() is 767 and the window goes to 745,
    // so the clipped label has almost no screen left below it.
    window.move(100, screen.bottom() - label->height() - 2);
    QGuiApplication::sync();
    hover(label, QPoint(5, 5));
    EXPECT_FALSE(HintWin()->isVisible());
}

TEST(DrawCheckMark, DrawsTheMarkForEveryValueButZero)
{
    // Paints on white with a white brush and a black pen, so only the mark can be dark, and
    // returns the number of pixels darker than mid-grey.
    const auto draw = [](int value) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        DrawCheckMark(p, QRect(0, 0, 20, 20), value);
        p.end();
        int dark = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_EQ(draw(0), 0);
    EXPECT_GT(draw(1), 10);
    EXPECT_EQ(draw(-1), draw(1));  // a value without a lookup entry is drawn checked
}

}  // namespace
