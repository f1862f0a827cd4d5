#pragma once

// The control lines of a serial port: the inputs a modem drives (CTS, DSR, ring, carrier) and
// the outputs the program drives (RTS, DTR, break). A real port reads and drives them through
// termios ioctls. A pseudo-terminal has no such lines, so a test or the simulated panel installs
// a FakeModemLines for the device path; whoever opens that path then sees the fake's lines.

#include <QString>

#include <atomic>
#include <memory>

namespace pravel {

class ModemLines {
public:
    // Input bits as the program's modem-status word holds them.
    enum : int { Cts = 0x10, Dsr = 0x20, Ring = 0x40, Rlsd = 0x80 };

    virtual ~ModemLines() = default;
    // The input bits now, or -1 when the port cannot report them.
    virtual int Status(int fd) = 0;
    virtual bool SetRts(int fd, bool on) = 0;
    virtual bool SetDtr(int fd, bool on) = 0;
    virtual bool SetBreak(int fd, bool on) = 0;
    // A descriptor that becomes readable when the inputs may have changed, or -1 when the
    // inputs must be polled. AckChange consumes the notice.
    virtual int ChangeFd() const { return -1; }
    virtual void AckChange() {}
};

// The lines of a real port, through TIOCMGET / TIOCMBIS / TIOCMBIC / TIOCSBRK.
class TermiosModemLines : public ModemLines {
public:
    int Status(int fd) override;
    bool SetRts(int fd, bool on) override;
    bool SetDtr(int fd, bool on) override;
    bool SetBreak(int fd, bool on) override;
};

// Lines that another party sets: the inputs come from SetInputs, the outputs are recorded for
// the other party to read. Safe from any thread.
class FakeModemLines : public ModemLines {
public:
    FakeModemLines();
    ~FakeModemLines() override;

    // Replaces the input bits (Cts, Dsr, Ring, Rlsd) and notifies the reader.
    void SetInputs(int bits);
    void SetInput(int bit, bool on);
    int Inputs() const { return inputs_.load(); }
    bool Rts() const { return rts_.load(); }
    bool Dtr() const { return dtr_.load(); }
    // How often DTR went from on to off (a modem hangs up on it).
    int DtrDrops() const { return dtrDrops_.load(); }
    bool BreakOn() const { return break_.load(); }

    int Status(int fd) override;
    bool SetRts(int fd, bool on) override;
    bool SetDtr(int fd, bool on) override;
    bool SetBreak(int fd, bool on) override;
    int ChangeFd() const override { return eventFd_; }
    void AckChange() override;

private:
    std::atomic<int> inputs_{0};
    std::atomic<bool> rts_{false};
    std::atomic<bool> dtr_{false};
    std::atomic<int> dtrDrops_{0};
    std::atomic<bool> break_{false};
    int eventFd_ = -1;
};

// Lines for a device path: the ones installed for it (compared by canonical path), otherwise
// the termios lines.
std::shared_ptr<ModemLines> ModemLinesFor(const QString& devicePath);
void InstallModemLines(const QString& devicePath, std::shared_ptr<ModemLines> lines);
void RemoveModemLines(const QString& devicePath);

}  // namespace pravel
