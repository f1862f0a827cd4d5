#pragma once

// Programs run in the background, and the reset of a USB serial adapter that stopped
// answering.

#include "platform/SerialPortList.h"

#include <QByteArray>
#include <QString>

namespace pravel {

// Runs a command line without a window and returns what it wrote to its standard output. Only
// a " >" in the command asks for the output: the " >" and up to eight characters after it are
// removed, and up to bufferSize bytes are read until the program ends or timeoutMs have passed;
// a program still running then is ended. Without " >" the result is empty: the call waits up to
// timeoutMs for the program to end and leaves it running after that. The program must be named
// by its absolute path (no search of PATH); anything else is refused and logged.
QByteArray RunHiddenCapture(const QString& command, int bufferSize, int timeoutMs = 1000);

// Switches off and on again the USB device that carries the port of that number, through the
// device's "authorized" switch in sysfs, and waits up to waitMs for the port to come back.
// Nothing happens for a port that is not on a USB device. Where the switch may not be written
// (the program is not privileged) the reset is skipped and the communication log says why. No
// result and no message: the caller goes on with the port as it is.
void ResetUsbComPort(int number, const SysPaths& paths = {}, int waitMs = 3000);

}  // namespace pravel
