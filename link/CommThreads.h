#pragma once

// The two threads that serve an open serial port. thrReadCom waits (poll) for bytes and for
// changes of the control lines and reports each one through its callback, in its own thread.
// thrWriteCom writes what SetOutput hands over; the caller waits until its bytes are out or
// its time-out has passed. Both wake at once when they are told to stop.

#include "link/LinkTiming.h"
#include "platform/SerialPort.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace pravel {

// The open port, shared by its owner and both threads; it is closed when the last of them lets
// go of it, so a thread never works on a descriptor that was closed under it.
using PortRef = std::shared_ptr<SerialPort>;

class thrReadCom {
public:
    // Called in the read thread with the event code (2 bytes received, 3 transmit buffer empty,
    // 5 carrier changed, 6 ring, 7 CTS changed, 8 DSR changed).
    using Callback = std::function<void(int code)>;

    thrReadCom(PortRef port, const LinkTiming& timing);
    ~thrReadCom();
    thrReadCom(const thrReadCom&) = delete;
    thrReadCom& operator=(const thrReadCom&) = delete;

    // Prepares the thread: false when the port is not a serial device or the wake-up cannot be
    // created.
    bool StartComm();
    // Starts the thread (after StartComm).
    void Start(Callback callback);
    // Tells the thread to stop and waits up to waitMs for it. True when it ended; a thread held
    // up in its callback past that is left to end on its own (it keeps the port till then).
    bool Stop(int waitMs);
    bool Running() const;

    QByteArray GetInput();
    void SetInput(const QByteArray& bytes);
    // The code of the event being reported.
    int EventCode() const;
    // The write thread finished a write: report "transmit buffer empty" once the port's output
    // queue has drained.
    void NoteWriteDone();

    struct State;

private:
    std::shared_ptr<State> s_;
};

class thrWriteCom {
public:
    explicit thrWriteCom(PortRef port);
    ~thrWriteCom();
    thrWriteCom(const thrWriteCom&) = delete;
    thrWriteCom& operator=(const thrWriteCom&) = delete;

    // Starts the thread; Ready() turns true once it waits for work.
    bool Start();
    bool Ready() const;
    // Called in the write thread after each completed write.
    void SetOnWritten(std::function<void()> written);

    // Hands the bytes to the thread and waits until they are written, the write failed, or
    // timeoutMs have passed. Writes never overlap: a request waits for the ones before it. A
    // request whose writing has not begun when its time runs out is withdrawn whole; one that
    // has begun is written to its end by the thread, which keeps its own copy of the bytes.
    // True when every byte was written.
    bool SetOutput(const QByteArray& bytes, int timeoutMs);
    bool Stop(int waitMs);
    bool Running() const;

    struct State;

private:
    std::shared_ptr<State> s_;
};

}  // namespace pravel
