#include "foundation/PageControl.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace pravel {

namespace {

// Tabs that do not fit one row go on in the rows above; the row of the current tab stands last,
// next to its page, and the rows of several are spread over the whole width.
class MultiLineTabBar : public QTabBar {
public:
    explicit MultiLineTabBar(QWidget* parent) : QTabBar(parent)
    {
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setExpanding(false);
    }

    QSize sizeHint() const override
    {
        const int width = rowWidth();
        return QSize(width, rowsFor(width).size() * tabHeight());
    }

    QSize minimumSizeHint() const override
    {
        int widest = 0;
        for (int i = 0; i < count(); ++i) {
            if (isTabVisible(i))
                widest = qMax(widest, tabSizeHint(i).width());
        }
        return QSize(widest, rowsFor(rowWidth()).size() * tabHeight());
    }

protected:
    void tabLayoutChange() override
    {
        QTabBar::tabLayoutChange();
        updateGeometry();
        update();
    }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        const QList<QRect> rects = tabRects();
        const QPoint mouse = mapFromGlobal(QCursor::pos());
        const int current = currentIndex();
        // The current tab comes last, so that it is drawn over its neighbours.
        QList<int> order;
        for (int i = 0; i < count(); ++i) {
            if (i != current && !rects[i].isNull())
                order.append(i);
        }
        if (current >= 0 && current < rects.size() && !rects[current].isNull())
            order.append(current);
        for (int i : std::as_const(order)) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            option.rect = rects[i];
            const bool first = i == firstInRow(rects, i);
            const bool last = i == lastInRow(rects, i);
            option.position = first && last ? QStyleOptionTab::OnlyOneTab
                              : first       ? QStyleOptionTab::Beginning
                              : last        ? QStyleOptionTab::End
                                            : QStyleOptionTab::Middle;
            option.selectedPosition = QStyleOptionTab::NotAdjacent;
            option.state &= ~QStyle::State_MouseOver;
            if (underMouse() && rects[i].contains(mouse))
                option.state |= QStyle::State_MouseOver;
            painter.drawControl(QStyle::CE_TabBarTab, option);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            const QList<QRect> rects = tabRects();
            for (int i = 0; i < rects.size(); ++i) {
                if (!rects[i].isNull() && rects[i].contains(event->position().toPoint()) && isTabEnabled(i)) {
                    setCurrentIndex(i);
                    break;
                }
            }
        }
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        update();
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

    void leaveEvent(QEvent* event) override
    {
        update();
        QTabBar::leaveEvent(event);
    }

private:
    // The width the rows are broken for: the page control's, less a little for its frame, so
    // that the bar it is given holds the rows it asked for.
    int rowWidth() const
    {
        const QWidget* pages = parentWidget();
        return qMax(1, (pages ? pages->width() : width()) - 6);
    }

    int tabHeight() const
    {
        int height = 0;
        for (int i = 0; i < count(); ++i) {
            if (isTabVisible(i))
                height = qMax(height, tabSizeHint(i).height());
        }
        return height;
    }

    // The visible tabs in their order, a new row wherever the next one would pass the width.
    QList<QList<int>> broken(int width) const
    {
        QList<QList<int>> rows;
        int x = 0;
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            const int w = tabSizeHint(i).width();
            if (rows.isEmpty() || (x > 0 && x + w > width)) {
                rows.append(QList<int>());
                x = 0;
            }
            rows.last().append(i);
            x += w;
        }
        return rows;
    }

    // The visible tabs row by row, as few rows as the width needs and as even as they can be,
    // the current tab's row last.
    QList<QList<int>> rowsFor(int width) const
    {
        QList<QList<int>> rows = broken(width);
        // The narrowest width that still needs no more rows evens them out.
        int low = 1;
        int high = width;
        while (rows.size() > 1 && low < high) {
            const int middle = (low + high) / 2;
            if (broken(middle).size() <= rows.size())
                high = middle;
            else
                low = middle + 1;
        }
        if (rows.size() > 1)
            rows = broken(high);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (rows[r].contains(currentIndex())) {
                rows.move(r, rows.size() - 1);
                break;
            }
        }
        return rows;
    }

public:
    QList<QRect> tabRects() const
    {
        QList<QRect> rects(count());
        const QList<QList<int>> rows = rowsFor(rowWidth());
        const int height = tabHeight();
        for (qsizetype r = 0; r < rows.size(); ++r) {
            int natural = 0;
            for (int i : rows[r])
                natural += tabSizeHint(i).width();
            // One row keeps its tabs' own widths; several fill the width between them.
            const int spread = rows.size() > 1 ? width() : natural;
            int used = 0;
            int sum = 0;
            for (int i : rows[r]) {
                sum += tabSizeHint(i).width();
                const int right = natural > 0 ? int(qint64(sum) * spread / natural) : used;
                rects[i] = QRect(used, int(r) * height, right - used, height);
                used = right;
            }
        }
        return rects;
    }

private:
    static int firstInRow(const QList<QRect>& rects, int i)
    {
        int first = i;
        for (int j = 0; j < rects.size(); ++j) {
            if (!rects[j].isNull() && rects[j].top() == rects[i].top() && rects[j].left() < rects[first].left())
                first = j;
        }
        return first;
    }

    static int lastInRow(const QList<QRect>& rects, int i)
    {
        int last = i;
        for (int j = 0; j < rects.size(); ++j) {
            if (!rects[j].isNull() && rects[j].top() == rects[i].top() && rects[j].left() > rects[last].left())
                last = j;
        }
        return last;
    }
};

}  // namespace

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {}

QRect TPageControl::TabRect(int index) const
{
    if (index < 0 || index >= count() || !isTabVisible(index))
        return QRect();
    if (const auto* bar = dynamic_cast<const MultiLineTabBar*>(tabBar()))
        return bar->tabRects().value(index);
    return tabBar()->tabRect(index);
}

void TPageControl::SetMultiLine(bool multiLine)
{
    if (multiLine == multiLine_ || count() > 0)
        return;
    multiLine_ = multiLine;
    setTabBar(multiLine ? new MultiLineTabBar(this) : new QTabBar(this));
}

}  // namespace pravel
