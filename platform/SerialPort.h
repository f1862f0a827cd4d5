#pragma once

// A serial port over termios: opened exclusively by device path, raw and non-blocking, set up
// from a settings text such as "9600,n,8,1", with its control lines reached through the
// ModemLines installed for the path. Reading and writing are left to the caller's threads
// (poll on Fd()).

#include "platform/ModemLines.h"

#include <QString>

#include <memory>
#include <optional>

namespace pravel {

struct PortSettings {
    int baud = 9600;
    char parity = 'n';  // n, e, o, m (mark), s (space)
    int dataBits = 8;   // 5 to 8
    int stopBits = 1;   // 1, 2, or 15 for one and a half
    friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// "baud[,parity[,data[,stop]]]", letters in either case; missing parts default to n, 8, 1.
// Gives nothing, with the reason in error, for a text the port cannot take.
std::optional<PortSettings> ParsePortSettings(const QString& text, QString* error = nullptr);
QString PortSettingsText(const PortSettings& settings);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device for reading and writing, for this object alone, in raw mode. On failure
    // error names the device and the reason ("the user is not in the group ...").
    bool Open(const QString& path, QString* error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const QString& Path() const { return path_; }

    bool Apply(const PortSettings& settings, QString* error = nullptr);
    // The settings the port has now.
    std::optional<PortSettings> Current() const;

    bool SetRts(bool on);
    bool SetDtr(bool on);
    bool SetBreak(bool on);
    // ModemLines bits, or -1 when the port cannot report them.
    int ModemStatus() const;
    ModemLines& Lines() const { return *lines_; }
    // Drops what was received and not yet read.
    void PurgeInput();

private:
    int fd_ = -1;
    QString path_;
    std::shared_ptr<ModemLines> lines_ = std::make_shared<TermiosModemLines>();
};

// The message for a failed open of path with the errno value (used by Open).
QString PortOpenErrorText(const QString& path, int error);

}  // namespace pravel
