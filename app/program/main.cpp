// The program entry: the application object, the permanent objects in their fixed order, the
// message loop, and the closing line of the communication debug log.

#include "app/CommLog.h"
#include "app/Startup.h"
#include "app/program/ProgramObjects.h"
#include "app/program/PravelApplication.h"
#include "foundation/Messages.h"
#include "foundation/Services.h"

#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

bool haveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!haveDisplay()) {
        std::fprintf(stderr,
                     "Pravel needs a display, and none is set (DISPLAY or WAYLAND_DISPLAY).\n"
                     "Start it from a desktop session, or without one:\n"
                     "  xvfb-run -a ./run                   (a virtual X display)\n"
                     "  QT_QPA_PLATFORM=offscreen ./run     (no window at all)\n");
        return 1;
    }

    pravel::PravelApplication app(argc, argv);
    // The title stays empty until the customer data module has read it from the settings.
    pravel::PravelApplication::setApplicationDisplayName(QString());
    pravel::PravelApplication::setQuitOnLastWindowClosed(false);
    app.InstallTerminationHandler();

    pravel::StartupSequence sequence;
    pravel::ProvideProgramObjects(sequence);
    int exitCode = 0;
    try {
        sequence.Run();
        if (!pravel::PravelApplication::TerminationRequested()) {
            if (QWidget* main = pravel::MainFormWidget())
                main->show();
            exitCode = pravel::PravelApplication::exec();
        }
    } catch (const pravel::StartupEnded& e) {
        exitCode = e.ExitCode();
    } catch (const std::exception& e) {
        pravel::ShowExceptionMessage(QString::fromUtf8(e.what()));
        exitCode = 1;
    }
    pravel::CommLogEnd();
    sequence.Destroy();
    return exitCode;
}
