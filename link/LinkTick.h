#pragma once

// One step of the session with the panel, run by the link-tick timer of the main window every
// few seconds: it looks at the reply to the previous request, moves the session on, and sends
// the next request. Its phases: waiting for the callback, identification, the first reading of
// the device signatures of wireless panels, and the endless status poll whose answers go to the
// open monitor. It stays out of the way while an engine or a monitor command owns the link.

namespace pravel {

// One tick. A tick that finds another one running returns at once.
void LinkTick();
// Queues the goodbye of the link variant as the next request (it does not send).
void SendHangUp();
// The 300 bps option applies to the open file (type 10, the option offered, the "300 bps" box
// visible, enabled and checked).
bool LowCostPstnSelected();
// The text appended to the error count for a last-link-error code.
const char* TickErrorSuffix(int code, bool connected);

}  // namespace pravel
