#pragma once

// The direct cable of the "PC Connect" device mode. Three cables exist: a USB cable (115200
// baud, plain frames), the new serial cable (57600 baud), whose converter carries every frame
// inside an internal-bus frame addressed to the panel's bus unit, and the old serial cable
// (2400 baud, plain frames). DetectPCConnect finds out which one is attached when a connection
// starts; while the new cable is in use every request is wrapped (WrapBusRequest) and the
// panel's replies are taken out of their bus frames (BusReceive) in place of the receive parser.
//
// Bus frame: 0x00, destination, source, L (payload bytes + 1), the payload (at most 64 bytes),
// check = 0xFF XOR every byte before it; the XOR of the whole frame is 0xFF.

#include <QByteArray>

#include <atomic>

namespace pravel {

namespace bus {
constexpr quint8 kPanelUnit = 0x01;   // the panel's bus unit
constexpr quint8 kProgram = 0xF1;     // the program on the bus
constexpr quint8 kCableUnit = 0xFE;   // the cable's set-up unit
constexpr quint8 kSetupAddress = 0xF6;  // the program's set-up address
constexpr int kMaxPayload = 64;
constexpr int kHeader = 4;            // start, destination, source, L
}  // namespace bus

// What the last detection found on the port.
enum class CableFinding : int {
    None,            // no detection ran, or the port did not open
    UsbCable,        // the USB cable's port opened at 115200 baud
    SerialCable,     // the serial cable answered its probe and its internal bus was set up
    SerialCableNoBus,  // the serial cable answered its probe, its bus did not come up
    NoSerialCable,   // nothing answered the probe: the old cable is assumed at 2400 baud
    BusStillUp,      // a reconnection found the serial cable's bus still up
};

// The bus state of the cable; the flags keep their values after a disconnection. BusCableMode
// and BusCodesType11 live in the link state.
struct BusState {
    std::atomic<CableFinding> Finding{CableFinding::None};
    std::atomic<bool> BusReady{false};       // the bus unit acknowledged the set-up
    std::atomic<bool> BusAckPending{false};  // a probe waits for the cable's acknowledgement
    std::atomic<int> BusLength{0};           // L of the bus frame being received
    // Bus frames refused as malformed (length out of range, bad check) since the start.
    std::atomic<int> RefusedFrames{0};
    void Reset();
};
BusState& Bus();

// The frame of a payload (cut to its first 64 bytes).
QByteArray BuildBusFrame(const QByteArray& payload, quint8 destination, quint8 source);
// The XOR of the L + 4 bytes of the frame at frame (count bytes there) is 0xFF.
bool BusFrameIntact(const unsigned char* frame, int count);
// A valid data reply from the panel (00 F1 01, L 4 to 64, intact): its bytes from offset 5 on
// (the inner reply frame and the bus check) move to the front of the frame. L below 4 carries
// no inner frame with its check and is refused.
bool CheckBusReply(unsigned char* frame, int count);
// An acknowledgement of the cable (00 F6 FE 04, intact) with that code in the low six bits of
// its code byte; a code of -1 accepts any.
bool IsBusAck(const unsigned char* frame, int count, int code);
// The bus frame of a request frame of the framed protocol: the connect request for the frame of
// "PCCONNECT\r\n", the data prefix and the request otherwise; to the panel's bus unit.
QByteArray WrapBusRequest(const QByteArray& request);

// The receiver of the port's received bytes while the new cable is in use (read thread).
void BusReceive(const QByteArray& received);
// Handles the complete bus frame in WriteSlot; true when it is a valid data reply whose inner
// frame now starts the slot.
bool HandleBusFrame();

// Finds out which cable is attached and sets it up; true when the port is open and the link
// tick runs. User-interface thread; the window serves its events while the detection waits,
// and a Cancel of the progress window ends it (false).
bool DetectPCConnect();

// What the installer is told when no control panel came up on the direct cable the detection
// found (Bus().Finding) before the link gave up; panel names the panel looked for, port the
// port's number. Empty when the detection found nothing to tell (no detection ran).
QString SilentCableMessage(CableFinding finding, const QString& panel, int port);
// The line of the progress window while the link waits for the panel on that cable: the tries
// made and the tries it has.
QString CableWaitText(CableFinding finding, int tries, int limit);

// Joins the cable to the link (its receiver, wrapping and detection).
void InstallDirectCable();

}  // namespace pravel
