#pragma once

// Identification of the connected panel: the request the session sends until the panel
// answers, the evaluation of the answer (panel type, firmware version, link variant and poll
// family), the status-poll window of the identified type, and the description of the connected
// panel that the monitors show.

#include <QByteArray>

namespace pravel {

// The 24-byte record of the identified panel.
namespace cpi {
inline constexpr int kSize = 24;
inline constexpr int VersionLow = 0;       // 2 bytes, low byte first
inline constexpr int VersionExtra = 2;
inline constexpr int FeatureBytes = 3;     // PanelFeatureBytes, 4 bytes
inline constexpr int InfoBytes = 7;        // PanelInfoBytes, 10 bytes
inline constexpr int OptionFlags = 17;     // PanelOptionFlags
inline constexpr int GroupFlags = 18;      // PanelGroupFlags
inline constexpr int FlagByte = 22;        // PanelFlagByte
inline constexpr int TelecontrolFlags = 23;  // PanelTelecontrolFlags
}  // namespace cpi
QByteArray ConnectedPanelInfo();
void SetConnectedPanelInfo(const QByteArray& info);

// Sends the identification request of the link variant with the panel access code: "DP"
// (variants 0 and 3), the one-byte request 0x20 (variant 1, a dial-once call not answered yet)
// or 0x00, "PS" with "QZ" after the code (variant 2; a variant 5 goes back to 2 for it).
void SendIdentRequest();

// Evaluates the reply in the reply slot as the answer to the identification request. True when
// it was not an acceptable identification (the session counts an error). A known panel becomes
// the identified one; a panel the program cannot serve is refused with a message, and the
// error count is set so that the supervision ends the session. The changes to the parameter
// maps, the customer data and the windows are made on the user-interface thread.
bool ProcessIdentReply();

// The status-poll window and the status block of LinkPanelType, then UpdateConnectedCPInfo.
// Runs on the user-interface thread (it is carried over there from other threads).
void SetPollParameters();
// Rebuilds the description of the connected panel from the open customer file.
void UpdateConnectedCPInfo();

// The four per-partition status bytes of a wireless panel from status bytes a and b; only the
// bits named change.
void BuildPartitionStatus(quint8 a, quint8 b, quint8 out[4]);

}  // namespace pravel
