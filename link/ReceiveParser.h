#pragma once

// The receivers of the panel link. Every byte the panel sends is turned into units of the
// receive ring: modem result lines while no connection is up, frames of the link variant once
// it is. A receiver checks each frame, names the reply slot and wakes whoever waits for it.
//
// Serial and modem links: CommReceive is the handler of every event of the port (it runs in
// the port's read thread). TCP links: TcpReceive takes what the socket read (user-interface
// thread). A connection is either serial or TCP, so one receiver at a time writes the ring.

#include <QByteArray>

namespace pravel {

class TCommModem;

// The port's event handler; a null sender is the ring signal of the main window's timer.
void CommReceive(TCommModem* sender);
// The byte machine of the serial link: the bytes of one port event, first to last. A frame that
// fails its check drops the rest of the bytes of its event; false then.
bool ParseReceivedBytes(const QByteArray& bytes);
// The port event of received bytes: the byte machine, then the event's last step (a link that
// came up during the event starts with no errors), which a frame failing its check skips.
void PortBytesReceived(const QByteArray& bytes);
// The bytes of one socket read, in TCP envelopes. An envelope that fails (check, identifier,
// inner frame, length) drops the rest of the bytes of its read.
void TcpReceive(const QByteArray& bytes);

}  // namespace pravel
