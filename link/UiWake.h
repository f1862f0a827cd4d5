#pragma once

// How the link's own threads (the port's read thread, the link tick) reach the user-interface
// thread: they queue work under a lock and signal an event descriptor that a socket notifier of
// the user-interface thread watches. No Qt object or event is handed between threads, so the
// order of the work is visible to the thread checker, and a waiting engine wakes at once.

#include <QObject>

#include <functional>

namespace pravel {

class LinkUiWaker : public QObject {
    Q_OBJECT
signals:
    // On the user-interface thread, after the queued work has run.
    void Woken();
};

// The waker; created on the user-interface thread the first time it is asked for there.
// nullptr when asked first on another thread.
LinkUiWaker* LinkUiWake();
// Runs fn on the user-interface thread: at once when called there, else as soon as that thread
// serves its events. Work queued from one thread runs in the order it was queued.
void PostToLinkUi(std::function<void()> fn);
// Wakes the user-interface thread (its waits look again).
void WakeLinkUi();

}  // namespace pravel
