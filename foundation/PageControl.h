#pragma once

// The page control of the forms: a tab widget whose tabs may go on over several rows
// (MultiLine), so that a screen with many pages shows every tab at once instead of hiding some
// behind the tab bar's scroll arrows.

#include <QTabWidget>

namespace pravel {

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    bool MultiLine() const { return multiLine_; }
    // Takes effect only before the first page is added (a form sets it before its pages).
    void SetMultiLine(bool multiLine);
    // Where the tab of the page stands in the tab bar (empty for a hidden tab).
    QRect TabRect(int index) const;

private:
    bool multiLine_ = false;
};

}  // namespace pravel
