#pragma once

// Whether the registered smart keys and keyfobs of the wireless screens (both families) may be
// written from the screen. One value each for the whole run, user-interface thread only: the
// screen of the open file rewrites them whenever it decides again (after an adaptation, when
// the wireless monitor appears, after a registered-device upload), and the key handlers of the
// registration grids read them.

#include <QByteArray>
#include <QtGlobal>

namespace pravel {

class TParameter;
class TParamGrid;

// The smart-key grid SKeyRN takes the "W" (write) key.
inline bool SmartKeyWriteAllowed = false;
// The keyfob grid KFobRN takes the "W" key.
inline bool KeyfobWriteAllowed = false;
// Smart-key numbers are taken whatever their device kind.
inline bool SmartKeyRangeFree = false;

// What the wireless monitor tells the screens of the registered devices it read from the panel.
class RegisteredDevicesSource {
public:
    virtual ~RegisteredDevicesSource() = default;
    // The registered devices were read from the panel in this connection.
    virtual bool RegisteredDevicesRead() const = 0;
    // The monitor's copy of the registered-device table, from the first zone entry on (16 bytes
    // an entry, the device identifier in the first four, low byte first).
    virtual QByteArray RegisteredDeviceTable() const = 0;
    // Reads the registration table of the connected panel once per connection, after the
    // operator agreed; true when it is there (read now or before).
    virtual bool UploadRegDevices() { return RegisteredDevicesRead(); }
    // A screen read the table itself (16 bytes an entry from the first zone entry on): the
    // monitor takes it as its own read of this connection.
    virtual void TakeRegisteredDevices(const QByteArray& table) { (void)table; }
};

// A keypad of kind 69 or 70 (bits 20 to 27 of its identifier) among the first four entries from
// keypadOffset on takes smart keys of any kind: those keypads register them themselves.
inline bool KeypadsFreeSmartKeyRange(const QByteArray& table, int keypadOffset)
{
    constexpr int kEntry = 16;
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = qsizetype(keypadOffset) + qsizetype(i) * kEntry;
        if (keypadOffset < 0 || at + 4 > table.size())
            break;
        const quint32 id = quint32(uchar(table[at])) | quint32(uchar(table[at + 1])) << 8 |
                           quint32(uchar(table[at + 2])) << 16 | quint32(uchar(table[at + 3])) << 24;
        if (id >= 0x4500000u && id <= 0x46FFFFFu)
            return true;
    }
    return false;
}

// Opens or closes the number column (the first) of a registration grid for entry. The marks of
// its other columns stay as the form gives them, one line each: the grid takes a column
// read-only only from a list of one line per data column.
void SetNumberColumnReadOnly(TParamGrid& g, bool readOnly);

// The device slot of a registered device, for the monitor's registered-device page: the newest
// wireless screen gives every item of its registration parameters a bit in a ten-byte map.
class DeviceSlotSource {
public:
    virtual ~DeviceSlotSource() = default;
    // False when the device has no bit (slot 80 and above, or an item before the first zone).
    // bit: 0 to 7; byteIndex: 1 to 10.
    virtual bool DeviceSlotOf(const TParameter* p, int item, int& bit, int& byteIndex) const = 0;
};

}  // namespace pravel
