#pragma once

// The wait that follows every request of the framed memory protocol, the one read request the
// link variants share, and the hex line of the status bar.
//
// The waits are event-driven: a receiver that names a reply (or completes a unit) wakes them at
// once. On the user-interface thread they serve its events meanwhile (Cancel of the progress
// window, the TCP socket); elsewhere they sleep. They look at the ring at least every
// ReplyPollMs as well.

#include <QByteArray>

#include <functional>

namespace pravel {

// True when a reply arrived (or, with no connection up, the modem answered "OK") before the
// time-out of the link. With no connection and no "OK" the status shows "Modem: NO MESSAGES"
// and, when asked, message 14 follows. A dial the modem ended (LinkState::DialFailed) ends the
// wait without either: the modem did answer. A Cancel of the progress window during the wait
// ends it as a wait without reply.
bool WaitReply(bool showMessage);

// Waits for the reply to a request of an exchange that is repeated when it goes unanswered.
// After a time-out the line is let go quiet and what arrives meanwhile is dropped (a half-received
// unit is cut), so that a late reply is not taken for the request sent next: a reply that does
// not name its address cannot be told from another. The reply that follows such a time-out is
// taken only once the line has been quiet after it, and the last one to arrive counts: the late
// answer to the request given up and the answer to its repetition may both come.
bool WaitRequestReply();
// After a request went unanswered: waits until no byte has come for the quiet time of the link
// (a Cancel ends the wait), then forgets what arrived meanwhile.
void DropLateReplies();

// Kinds of variant-2 reads.
enum ReadKind : int { rkMemory = 0, rkLogRecords = 1, rkParamWindow = 2, rkParamExtension = 4 };

// Sends the read request of the link variant for address (or index) and waits for its reply.
// True when a reply arrived; ended: the panel ended the session ("UH", "HO"; the progress window
// is closed); wrong: the reply does not belong to the request (LastLinkError 1102). On variant 2
// kindAndResult is the kind of read; on variant 0 it receives the 16-bit value read. reply
// receives a copy of the reply frame. A cancelled progress window stops it before it sends.
bool ExchangeBlockRequest(int address, bool& ended, bool& wrong, int& kindAndResult, QByteArray* reply = nullptr);

// Status-bar panel 4: the address as four hex digits, ": ", and each byte as two hex digits and
// a blank.
void ShowBlockHex(int address, const unsigned char* bytes, int count);
QString BlockHexText(int address, const unsigned char* bytes, int count);

// Waits until done() or timeoutMs have passed, waking on every received unit; on the
// user-interface thread events are served meanwhile. stopOnCancel: a Cancel of the progress
// window ends the wait. Returns done().
bool WaitLinkCondition(const std::function<bool()>& done, int timeoutMs, bool stopOnCancel);

// Waits for the next unit of a capture (LinkState::StartUnitCapture): a series of frames
// answering one request. False on time-out or Cancel.
bool WaitCapturedUnit(QByteArray& unit, int timeoutMs);

// The reply time-out of the link as it stands.
int ReplyTimeoutMs(bool connected, bool showMessage);

}  // namespace pravel
