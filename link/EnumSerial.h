#pragma once

// The serial ports offered by the Device Setup dialog: one line "number=friendly name" per
// port, the number being the port number the program stores.

#include "platform/SerialPortList.h"
#include "platform/StringList.h"

namespace pravel {

// Fills list with the ports that exist, and the ports the settings map to a device that exists
// (a pseudo-terminal of the simulated panel, for instance). A port that has no number yet gets
// the lowest free one, written into the settings so it keeps it. Raises std::runtime_error with
// the failing step when the ports cannot be listed.
void EnumSerialPorts(StringList& list);
void EnumSerialPorts(StringList& list, CommPortMap& map, const SysPaths& paths);

}  // namespace pravel
