#pragma once

// The one progress window of long operations, the cancel it offers, and the delays that keep
// the user interface alive while an operation waits.

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <atomic>

class QFrame;
class QLabel;
class QPushButton;

namespace pravel {

class TspeNotify : public QWidget {
    Q_OBJECT
public:
    explicit TspeNotify(QWidget* parent = nullptr);
    ~TspeNotify() override;

    // The window may close (true while hidden and after Cancel). The link's threads read both.
    std::atomic<bool> Closed{true};
    // The Cancel handler is running.
    std::atomic<bool> Busy{false};
    bool Dragging = false;
    // The main window was minimised when Cancel ran.
    bool MinimizedAtCancel = false;
    QPoint DragStart;
    // Tick count when the window was shown; the Cancel handler stores the time it was up.
    quint32 ShownAt = 0;
    // The window that was active when the progress window appeared; disabled meanwhile.
    QPointer<QWidget> SavedWindow;

    QFrame* Panel1 = nullptr;
    QLabel* Message = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    QFrame* Shape1 = nullptr;

    void stdCancelBtnClick(QObject* sender);

signals:
    // The window was closed by its Cancel (or by CloseNotify); every running delay has ended.
    void Cancelled();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The progress window of the program, created once at start-up; nullptr before that.
TspeNotify* speNotify();
void SetSpeNotify(TspeNotify* window);
QWidget* NotifyWidget();

// Shows the progress window with a caption, a message and (when cancelable) a Cancel button.
void ShowNotify(const QString& caption, const QString& message, bool cancelable);
void SetNotifyText(const QString& message);
// True while the progress window is up and its Cancel has not been pressed.
bool NotifyNotCancelled();
// Closes the progress window the way its Cancel does.
void CloseNotify();

// Cancels every running tick-count delay. The Cancel button calls it; each delay compares the
// cancel count with the one it started with, so a delay started later cannot undo a Cancel.
void CancelDelays();
quint64 DelayCancelCount();

// The rate of the precise clock in ticks per millisecond; 0 makes every delay a normal one.
extern std::atomic<double> PerfTicksPerMs;

// Waits ms milliseconds. Mode 'N': on the user-interface thread events are processed meanwhile
// (unless a number is being dialled by pulses); on other threads it sleeps; either way Cancel
// ends the wait at once. Mode 'F': a precise wait without processing events, with the
// supervision timer held off, used for pulse dialling.
void DelayMs(int ms, char mode = 'N');
// Waits until an event arrives for this thread and processes what is pending.
void WaitAndProcessMessages();

}  // namespace pravel
