#pragma once

// The small transfers of the wireless screens that the live wireless monitor carries out (the
// SMS centre number, the language and default set): the screen hands the button to the
// monitor's command dispatcher, which sends the bytes of the image and tells the outcome.

class QObject;

namespace pravel {

// Nothing while the progress window is up (another transfer is running). False when no wireless
// monitor exists (no identified panel): nothing is sent.
bool RunWirelessMonitorCommand(QObject* sender);

}  // namespace pravel
