#include "foundation/PageControl.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <QTest>

using namespace pravel;

namespace {

// More tabs than one row of a narrow page control holds: every tab shows, in rows, the current
// tab's row next to the page; a click picks the tab under it.
TEST(PageControl, MultiLineTabsShowEveryTabInRowsWithTheCurrentOneNextToThePage)
{
    TPageControl pages;
    pages.SetMultiLine(true);
    const QStringList captions = {"General", "Zones", "Communications", "Telephones", "Event Groups Options",
                                  "Devices", "Registered Devices", "System", "Internet", "Factory"};
    for (const QString& caption : captions)
        pages.addTab(new QLabel(caption), caption);
    pages.setTabVisible(3, false);
    pages.resize(420, 300);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));

    const QTabBar* bar = pages.tabBar();
    const int rowHeight = pages.TabRect(0).height();
    ASSERT_GT(rowHeight, 0);
    EXPECT_GE(bar->height(), 2 * rowHeight) << "the tabs take several rows";
    EXPECT_TRUE(pages.TabRect(3).isNull()) << "a hidden tab takes no place";
    for (int i = 0; i < pages.count(); ++i) {
        if (i == 3)
            continue;
        SCOPED_TRACE(captions[i].toStdString());
        const QRect r = pages.TabRect(i);
        EXPECT_TRUE(bar->rect().contains(r)) << "no tab behind the bar's edge";
        for (int j = i + 1; j < pages.count(); ++j)
            EXPECT_FALSE(r.intersects(pages.TabRect(j))) << captions[j].toStdString();
    }
    const auto bottomRow = [&](int i) { return pages.TabRect(i).bottom() == bar->rect().bottom(); };
    EXPECT_TRUE(bottomRow(pages.currentIndex()));

    // The last tab's row comes down to the page when it is chosen.
    ASSERT_FALSE(bottomRow(9));
    QTest::mouseClick(const_cast<QTabBar*>(bar), Qt::LeftButton, Qt::NoModifier, pages.TabRect(9).center());
    EXPECT_EQ(pages.currentIndex(), 9);
    EXPECT_TRUE(bottomRow(9));
    EXPECT_FALSE(bottomRow(0));

    // Wide enough for all of them: one row.
    pages.resize(2000, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() == rowHeight; }, 30000));
    EXPECT_EQ(pages.TabRect(0).top(), pages.TabRect(9).top());
}

}  // namespace
