/*
 * Guards event delivery against exceptions and turns termination signals into ordinary events. The
 * signal handler only writes a byte to a socket pair; a notifier on the other end wakes the event
 * loop, where Qt calls are allowed, and there the main window is closed.
 */
#include "app/program/PravelApplication.h"

#include "foundation/Program.h"
#include "foundation/Services.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace pravel {

namespace {

int g_signalPipe[2] = {-1, -1};
// A plain bool is enough, because the notifier's slot sets it and not the signal handler.
bool g_terminationRequested = false;

// May interrupt any code, so it is limited to write, which is async-signal-safe.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

}  // namespace

PravelApplication::PravelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PravelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleApplicationException(e);
    } catch (...) {
        HandleApplicationException(QStringLiteral("Unknown error."));
    }
    return false;
}

bool PravelApplication::TerminationRequested()
{
    return g_terminationRequested;
}

void PravelApplication::InstallTerminationHandler()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        g_terminationRequested = true;
        // Before the event loop runs (the start-up paints its logo) the program entry acts on
        // the request once the start-up is done.
        if (QThread::currentThread()->loopLevel() == 0)
            return;
        // The close runs from a later turn of the event loop, after the notifier's slot has
        // returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (QWidget* main = MainFormWidget())
                main->close();
            else
                QCoreApplication::quit();
        });
    });
    // The handlers are installed last, when the socket pair they write to exists.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace pravel
