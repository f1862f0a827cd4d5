#pragma once

// What a wireless panel of types 10, 11 and 15 on the framed protocol knows about its device
// groups, read before its status is polled and before an upload: a 15-byte signature record of
// every device group it has ("CPE"), its type byte and serial number (type 10, "UD"), and the
// names of its languages and default sets ("GL", "GD"). The results go into the hardware
// information block of the wireless map.

#include <QByteArray>

#include <array>

namespace pravel {

class TDataInfo;

// One device group: its key, the bus address its "CPE" request names, and whether the panel
// has it. The position in the table is the position of its record in the signature area.
struct DeviceSignatureGroup {
    int key;
    quint8 address;
    bool enabled;
};
inline constexpr int kSignatureGroups = 24;

// Places in the hardware information block.
inline constexpr int kSignatureAreaBytes = kSignatureGroups * 15;  // from byte 0
inline constexpr int kSerialNumberAt = 480;
inline constexpr int kSerialNumberBytes = 10;
inline constexpr int kDescriptorsAt = 490;
inline constexpr int kDescriptorNameBytes = 16;
inline constexpr int kDescriptorNames = 6;  // languages 0-2, default sets 0-2
inline constexpr int kDescriptorAreaBytes = kDescriptorNames * kDescriptorNameBytes;

// The groups (a key below 1 ends the table). The enabled flags keep the values of the last read.
const std::array<DeviceSignatureGroup, kSignatureGroups + 1>& DeviceSignatureTable();
// Sets the enabled flags for the connected panel (type, firmware version text, identification
// bytes); the first step of every signature read.
void EnableSignatureGroups(int panelType, const QByteArray& version, const QByteArray& panelInfo);

// Bit 7 of the type byte of the type-10 panel was clear at the last signature read.
bool CpTypeHighBitClear();

// Reads the signature records into signatures (kSignatureAreaBytes; records of groups not read
// are 0xFF) and, for type 10, the serial number into serialNumber (when given). closeAtEnd:
// the progress window goes after a complete read. TransferActive takes transferActiveAtEnd at
// the end. True when the read completed; false when the progress window went, the panel ended
// the session or did not answer within the error limit; when the link or the identification
// was lost, whether the group handled last before was read. Only for types 10, 11 and 15 while
// connected.
bool ReadDeviceSignatures(QByteArray& signatures, bool closeAtEnd, QByteArray* serialNumber,
                          bool transferActiveAtEnd);

// Reads the names of the languages and default sets into descriptors (kDescriptorAreaBytes,
// blank-padded), then the status answer that the wireless monitor takes, and on firmware with
// home automation the monitor's poll of the units ("HS"). True when the read completed, or
// ended after the status answer for want of the wireless monitor; false when the
// progress window went or the panel did not answer within the error limit; when the link or the
// identification was lost, the outcome of the last exchange. Only for types 10 and 15.
bool ReadPanelDescriptors(QByteArray& descriptors, bool closeAtEnd, bool transferActiveAtEnd);

// The two reads on a hardware information block (signatures from byte 0, serial number at
// kSerialNumberAt, names at kDescriptorsAt), as the link tick and the Upload engine call them.
bool ReadDeviceSignaturesInto(TDataInfo& block);
bool ReadPanelDescriptorsInto(TDataInfo& block);

// Makes the two reads the link's (LinkExtensions), keeping its other parts.
void InstallWirelessSignatureReads();

}  // namespace pravel
