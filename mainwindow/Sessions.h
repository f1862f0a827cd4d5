#pragma once

// Puts the session commands of the main window (connect, answer, modem set-up, disconnect,
// Upload, Download) and the link's parts (the link tick, the monitor hooks, the serial port and
// the TCP socket, the modem lines of the settings) in place. The program does it once its main
// window exists; without it the window offers no session.

namespace pravel {

class TMainForm;

void InstallSessions(TMainForm& main);

}  // namespace pravel
