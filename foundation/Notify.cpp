/*
 * Runs the progress window with its Cancel button, and the delays that this button can cut short.
 * The free functions work on the one window registered through SetSpeNotify. Pressing the button
 * and calling CloseNotify take the same path: stdCancelBtnClick marks the window closed, ends
 * running delays through CancelDelays and closes it. CancelDelays raises a shared counter, then
 * wakes waits on other threads through a condition variable and event loops through DelayWaker.
 * ShowNotify disables the active window, and closing enables it again.
 */
#include "foundation/Notify.h"

#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "platform/Clock.h"
#include "platform/Threading.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <time.h>

namespace pravel {

// Only compared with zero here: any other value lets DelayMs use the precise wait for mode 'F'.
std::atomic<double> PerfTicksPerMs{0.0};

namespace {

QPointer<TspeNotify> g_notify;

// Only ever counts up. A delay notes the value at its start and ends when it differs, so nothing
// has to be reset between delays.
std::atomic<quint64> g_cancelCount{0};
std::mutex g_cancelMutex;
std::condition_variable g_cancelCv;

// Wakes the event loops of delays on the user-interface thread when Cancel is pressed.
class DelayWaker : public QObject {
    Q_OBJECT
signals:
    void Cancelled();
};

DelayWaker* waker()
{
    static DelayWaker* w = [] {
        auto* created = new DelayWaker;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // The move comes before setParent, since a parent and its child must live in the same
            // thread.
            created->moveToThread(app->thread());
            created->setParent(app);
        }
        return created;
    }();
    return w;
}

void pumpOnce()
{
    QCoreApplication::processEvents();
}

void waitOnOtherThread(int ms, quint64 start)
{
    std::unique_lock lock(g_cancelMutex);
    // The condition is tested before sleeping as well, so a cancel that came after start was read
    // ends the wait at once.
    g_cancelCv.wait_for(lock, std::chrono::milliseconds(ms),
                        [start] { return g_cancelCount.load() != start; });
}

void preciseWait(int ms)
{
    MainWindowServices* main = MainWindowService();
    if (main)
        main->SetSupervisionTimerEnabled(false);
    timespec target{};
    clock_gettime(CLOCK_MONOTONIC, &target);
    // The deadline is absolute, so a sleep interrupted by a signal resumes without growing longer.
    // For 1250 ms from a nanosecond part of 900000000, the sum 1150000000 carries: two seconds are
    // added in all and 150000000 remains. The cancel counter is not consulted.
    target.tv_sec += ms / 1000;
    target.tv_nsec += long(ms % 1000) * 1000000L;
    if (target.tv_nsec >= 1000000000L) {
        target.tv_sec += 1;
        target.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
    // The supervision runs from the main window's creation to its closing, so it is simply
    // switched on again.
    if (main)
        main->SetSupervisionTimerEnabled(true);
}

}  // namespace

TspeNotify::TspeNotify(QWidget* parent) : QWidget(parent)
{
    HandlerTable handlers;
    handlers.Add(QStringLiteral("stdCancelBtnClick"), this, &TspeNotify::stdCancelBtnClick);
    const LoadedForm form = FormLoader::Load(this, QStringLiteral(":/forms/speNotify.form"), handlers);
    Panel1 = form.Get<QFrame>(QStringLiteral("Panel1"));
    Message = form.Get<QLabel>(QStringLiteral("Message"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    Shape1 = form.Get<QFrame>(QStringLiteral("Shape1"));
    Panel1->installEventFilter(this);
    Message->installEventFilter(this);
    setWindowFlag(Qt::Tool);
    waker();
}

TspeNotify::~TspeNotify()
{
    if (SavedWindow)
        SavedWindow->setEnabled(true);
}

void TspeNotify::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    CenterForm(nullptr, this);
    Closed = false;
    ShownAt = TickCount();
}

void TspeNotify::closeEvent(QCloseEvent* event)
{
    // Closing is refused until stdCancelBtnClick has set Closed, so a close request from the
    // window system alone does not remove the window.
    if (!Closed) {
        event->ignore();
        return;
    }
    event->accept();
    if (QWidget* saved = SavedWindow.data()) {
        // Enabling comes first because a disabled window cannot take the focus.
        saved->setEnabled(true);
        saved->activateWindow();
        saved->setFocus();
    }
    SavedWindow = nullptr;
}

void TspeNotify::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // While it is up the progress window keeps the focus, so that Escape reaches its Cancel.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !Closed && isVisible() &&
        isEnabled())
        QTimer::singleShot(0, this, [this] {
            // Tested again because the state may have changed before the timer fired. The
            // isEnabled test also keeps this window from taking activation back from a box for
            // which MsgBox disabled it.
            if (!Closed && isVisible() && isEnabled())
                activateWindow();
        });
}

bool TspeNotify::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Panel1 && watched != Message)
        return QWidget::eventFilter(watched, event);
    const auto panelPoint = [&](QMouseEvent* m) {
        QPoint p = m->position().toPoint();
        // Both widgets' points are expressed in Panel1's coordinates, so a drag is measured the
        // same way wherever it began.
        if (watched == Message)
            p += Message->mapTo(Panel1, QPoint(0, 0));
        return p;
    };
    if (event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        Dragging = m->button() == Qt::LeftButton;
        if (Dragging)
            DragStart = panelPoint(m);
    } else if (event->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!(m->buttons() & Qt::LeftButton)) {
            Dragging = false;
        } else if (Dragging) {
            // DragStart stays fixed: after the window has moved by delta, the cursor is over the
            // same panel point again. Shifts of one pixel are ignored.
            const QPoint delta = panelPoint(m) - DragStart;
            if (qAbs(delta.x()) > 1 || qAbs(delta.y()) > 1)
                move(pos() + delta);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TspeNotify::stdCancelBtnClick(QObject*)
{
    const quint32 elapsed = TickCount() - ShownAt;
    ShownAt = elapsed;
    // A window that was up only briefly stays as long again, so that it can be read.
    if (elapsed < 300)
        QThread::msleep(elapsed);
    QWidget* main = MainFormWidget();
    MinimizedAtCancel = !main || main->isMinimized();
    Busy = true;
    // Must precede close(), or closeEvent would refuse. While Busy is set, NotifyNotCancelled
    // still answers true.
    Closed = true;
    stdCancelBtn->hide();
    CancelDelays();
    close();
    Busy = false;
    // Sent after Busy is cleared, so receivers called directly already see NotifyNotCancelled
    // return false.
    emit Cancelled();
}

TspeNotify* speNotify()
{
    return g_notify.data();
}

void SetSpeNotify(TspeNotify* window)
{
    g_notify = window;
}

QWidget* NotifyWidget()
{
    return g_notify.data();
}

void ShowNotify(const QString& caption, const QString& message, bool cancelable)
{
    TspeNotify* w = speNotify();
    if (!w)
        return;
    while (w->Busy)
        pumpOnce();
    QWidget* active = QApplication::activeWindow();
    // A repeated call while the window is up keeps the window saved first, which is the one to
    // enable again on closing.
    if (!w->SavedWindow && active != w) {
        w->SavedWindow = active;
        if (active && active->isEnabled())
            active->setEnabled(false);
    }
    w->setWindowTitle(caption);
    // Before the database is open the button can only acknowledge.
    MessageServices* messages = MessageService();
    w->stdCancelBtn->setText(messages && messages->LibrariesOpen() ? MessageOr(44, QStringLiteral("Cancel"))
                                                                   : MessageOr(43, QStringLiteral("OK")));
    // Repeated here because showEvent does not run when the window is already visible.
    w->Closed = false;
    w->stdCancelBtn->setVisible(cancelable);
    w->stdCancelBtn->setEnabled(cancelable);
    w->Message->setText(message);
    w->move(CenterOnMainForm(w->frameGeometry().size()));
    w->show();
    w->raise();
    pumpOnce();
}

void SetNotifyText(const QString& message)
{
    TspeNotify* w = speNotify();
    if (!w)
        return;
    w->Message->setText(message);
    if (w->stdCancelBtn->isVisible() && !w->stdCancelBtn->hasFocus())
        w->stdCancelBtn->setFocus();
    // Lets a waiting click on Cancel be handled, so a working loop can check NotifyNotCancelled
    // after each text.
    pumpOnce();
}

bool NotifyNotCancelled()
{
    const TspeNotify* w = speNotify();
    // Having no window gives the same answer as a cancelled one.
    return w && (!w->Closed || w->Busy);
}

void CloseNotify()
{
    // An ordinary close therefore also ends running delays and emits Cancelled.
    if (TspeNotify* w = speNotify())
        w->stdCancelBtnClick(nullptr);
    pumpOnce();
}

void CancelDelays()
{
    {
        // Counting under the lock keeps a waiter from missing the wake-up between testing its
        // condition and falling asleep.
        std::lock_guard lock(g_cancelMutex);
        g_cancelCount.fetch_add(1);
    }
    g_cancelCv.notify_all();
    QMetaObject::invokeMethod(waker(), &DelayWaker::Cancelled, Qt::AutoConnection);
}

quint64 DelayCancelCount()
{
    return g_cancelCount.load();
}

void DelayMs(int ms, char mode)
{
    if (ms <= 0)
        return;
    if (mode == 'F' && PerfTicksPerMs.load() != 0.0) {
        preciseWait(ms);
        return;
    }
    const quint64 start = g_cancelCount.load();
    MainWindowServices* main = MainWindowService();
    // During pulse dialing the user-interface thread blocks as well, and no events are processed
    // until the wait ends.
    if (!IsUiThread() || (main && main->PulseDialing())) {
        waitOnOtherThread(ms, start);
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(waker(), &DelayWaker::Cancelled, &loop, &QEventLoop::quit);
    timer.start(ms);
    // A cancel before the connections were made would not reach this loop, and quit() has no
    // effect before exec(), so the counter is checked once more.
    if (g_cancelCount.load() != start)
        return;
    loop.exec();
}

void WaitAndProcessMessages()
{
    // Blocks until an event arrives when none is pending, unlike pumpOnce, which returns at once.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace pravel

#include "Notify.moc"
