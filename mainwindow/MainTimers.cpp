// The link tick, the supervision step and the 100 ms status timer of the main window.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/StandardComponents.h"
#include "link/ThrTimer.h"
#include "mainwindow/SessionHooks.h"
#include "platform/Clock.h"
#include "platform/Threading.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QThread>
#include <QTime>

namespace pravel {

QString SupervisionTimeText(const QString& localeTime)
{
    // The seconds go: the text is cut at its last colon when that stands after the third
    // character.
    const qsizetype colon = localeTime.lastIndexOf(QLatin1Char(':'));
    return colon > 2 ? localeTime.left(colon) : localeTime;
}

void TMainForm::ProtocolTimerTick()
{
    // The timer threads use the timers through pointers that stay put until the threads ended.
    ThrTimer* timer = protocolTimerThread_;
    if (tickBusy_.load() || !timer || !timer->Ticked.exchange(false))
        return;
    tickBusy_ = true;
    try {
        if (const auto& tick = MainLinkHooks().LinkTick)
            tick();
    } catch (...) {
        // The next tick tries again.
    }
    tickBusy_ = false;
}

void TMainForm::SupervisionTimerTick()
{
    ThrTimer* timer = supervisionTimerThread_;
    if (!timer || !timer->Ticked.exchange(false))
        return;
    if (supervisionBusy_.exchange(true))
        return;
    if (timer->Interval() != 100) {
        std::lock_guard<std::mutex> lock(timeLock_);
        timeText_ = QStringLiteral("LT: ") +
                    SupervisionTimeText(QLocale().toString(CurrentClock().LocalNow().time(), QLocale::LongFormat));
        timeTextDue_ = true;
    }
    PostUserCode(this, ucSupervision);

    // In a network installation the program's own file tells whether the server is there.
    if (networkMode_.load() && !serverLostPosted_) {
        bool found = true;
        if (!ServerLost) {
            found = false;
            for (int attempt = 0; attempt < 2 && timer->Enabled() && !found; ++attempt) {
                QElapsedTimer tried;
                tried.start();
                std::function<bool()> reachable;
                {
                    std::lock_guard<std::mutex> lock(reachableLock_);
                    reachable = programFileReachable_;
                }
                found = reachable && reachable();
                if (found || tried.elapsed() > 1000)
                    break;
                while (tried.elapsed() < 1000 && timer->Enabled())
                    QThread::msleep(10);
            }
        }
        if (ServerLost || (!found && timer->Enabled())) {
            if (Link().LinkConnected) {
                // The next supervision message disconnects; then the program ends.
                if (!ServerLost)
                    timer->SetInterval(100);
                ServerLost = true;
            } else {
                serverLostPosted_ = true;
                PostUserCode(this, ucServerLost);
            }
        }
    }
    supervisionBusy_ = false;
}

void TMainForm::RITmrTimer()
{
    // The link's threads read the check boxes and items through these copies.
    refreshCheckCopies();
    // "Modem: RING" from the receive parser stays for one tick.
    if (StatIcon && StatIcon->text() == QLatin1String("Modem: RING")) {
        if (ringCountdown_ > 0)
            --ringCountdown_;
        else
            StatIcon->setText(QStringLiteral("Modem: "));
    } else {
        ringCountdown_ = 1;
    }
    // The commands follow the link's state, which other threads change.
    if (++ruleTicks_ >= 5) {
        ruleTicks_ = 0;
        if (!FirstActivation && isEnabled())
            UpdateAllActions();
    }
}

}  // namespace pravel
