#pragma once

#include <QApplication>

namespace pravel {

// The application object. No exception crosses the event loop: one that escapes an event
// handler is caught here and handed to the application's exception handler.
class PravelApplication : public QApplication {
    Q_OBJECT
public:
    PravelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // SIGTERM, SIGINT and SIGHUP close the main window the normal way.
    void InstallTerminationHandler();
    // One of those signals arrived.
    static bool TerminationRequested();
};

}  // namespace pravel
