#pragma once

// The one preview window of the program. ShowReport shows a report's pages as they are made, on
// behalf of an owner window that stays disabled meanwhile, and returns when the window closes;
// it cannot close before the last page is made or while a print from it runs.

#include "reports/ReportComponents.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;
class QKeyEvent;
class QPushButton;
class QToolButton;
class QWheelEvent;

namespace pravel {

namespace print {
class PreviewControl;
}

// An up-down pair of arrows stepping a position between Min and Max, shown in its associated
// edit.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    int Increment() const { return increment_; }
    void SetMin(int v);
    void SetMax(int v);
    void SetIncrement(int v) { increment_ = v > 0 ? v : 1; }
    // The position shown; outside the range it is kept as given (a computed zoom), and the next
    // step starts from the range's nearest end.
    void SetPosition(int v);
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return associate_; }
    // Steps as a click on an arrow does (up: +1, down: -1) and calls OnClick.
    void Step(int direction);

    std::function<void(QObject*)> OnClick;

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

private:
    void show();

    int min_ = 0, max_ = 100, position_ = 0, increment_ = 1;
    QPointer<QLineEdit> associate_;
    QToolButton* up_;
    QToolButton* down_;
};

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);
    ~TfrmPreview() override;

    // Shows the report's pages on behalf of owner (disabled meanwhile) and returns after the
    // preview window has closed.
    static void ShowReport(TQuickRep* report, QWidget* owner);

    // Scrolls for Page Up, Page Down, Left and Right pressed on the tool bar; true when the key
    // was one of them (it is then not delivered further).
    bool HandlePreviewKey(QKeyEvent* event);

    // Controls.
    QWidget* Panel1 = nullptr;
    QLineEdit* Page = nullptr;
    TUpDown* PageUpDn = nullptr;
    QLineEdit* Zoom = nullptr;
    TUpDown* ZoomUpDn = nullptr;
    QPushButton* ZFit = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Print = nullptr;
    QPushButton* stdCloseBtn = nullptr;
    print::PreviewControl* QRPreview = nullptr;

    // The report being shown, and whether a print from the preview runs.
    TQuickRep* Report() const { return report_; }
    bool Printing() const { return printing_; }
    bool FitFlag() const { return fit_; }
    bool IsPreviewing() const { return loop_ != nullptr; }

    // Handlers of the form resource.
    void FormShow();
    void FormResize();
    bool FormCloseQuery();
    void PageAvailable(int pageCount, bool finished);
    void PrintClick(QObject* sender);
    void stdCloseBtnClick(QObject* sender);
    void ZFitClick(QObject* sender);
    void Buttn2Click(QObject* sender);
    void ZoomUpDnClick(QObject* sender);
    void PageUpDnClick(QObject* sender);
    void ZoomExit(QObject* sender);
    void MouseWheel(QWheelEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run(TQuickRep* report, QWidget* owner);
    void setWorking(bool working);
    void scrollBarsToZero();

    QPointer<QWidget> owner_;
    QPointer<TQuickRep> report_;
    bool printing_ = false;
    bool fit_ = false;
    bool waitCursor_ = false;
    QEventLoop* loop_ = nullptr;
};

// The preview window of the run (created when first asked for when the start-up made none).
TfrmPreview* PreviewForm();

// Registers TUpDown and TQRPreview with the form loader. Runs once.
void RegisterPreviewComponents();

}  // namespace pravel
