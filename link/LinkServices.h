#pragma once

// What the panel link needs of the subsystems above it. Each installs its part when it is
// created; until then the link works without it (no status texts, no customer file, no block
// protocol). The link calls the window and data services on the user-interface thread only; it
// carries calls from its other threads over itself.

#include "platform/StringList.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace pravel {

class TDataInfo;

// The main window.
class LinkWindowServices {
public:
    virtual ~LinkWindowServices() = default;
    // The customer's "Cellular" dialling box is checked.
    virtual bool CellularDialChecked() const = 0;
    // The "dial once" box is checked.
    virtual bool DialOnesChecked() const { return false; }
    // The "&Pickup Message" menu item is visible and checked.
    virtual bool AutoAnswerChecked() const { return true; }
    // "View &Error Count" is checked.
    virtual bool ViewErrorCountChecked() const { return false; }
    // The link-tick timer is enabled.
    virtual bool LinkTickEnabled() const { return false; }
    // The screen of the newest wireless families is open.
    virtual bool NewestWirelessScreenExists() const { return false; }
    // The name of a value of the message list of a programming screen, in the language the
    // screen was translated to; empty when that screen does not exist.
    virtual QString ScreenMessage(const QString& screen, int value) const
    {
        (void)screen, (void)value;
        return QString();
    }
    // The window's caption (progress window and message boxes of the link).
    virtual QString Caption() const { return QString(); }
    // The display name of the open file's panel model; empty without one.
    virtual QString PanelDisplayName() const { return QString(); }

    // Controls of the window.
    virtual void SetConnectionStatus(const QString& text) { (void)text; }  // StatIcon
    virtual void SetReadWrite(const QString& text) { (void)text; }         // ReadWri ("R", "W")
    virtual void SetStatusPanel(int panel, const QString& text) { (void)panel, (void)text; }
    // The progress bar: a position 0 to 100, or -1 to hide it.
    virtual void SetProgressBar(int position) { (void)position; }
    // Shows a message of the link in an information box.
    virtual void ShowPendingMessage(const QString& text) { (void)text; }
    virtual void Beep() {}
    // The wireless monitor shows the device names of a newly read image.
    virtual void RefreshWirelessDeviceNames() {}

    // "Peripherals SN" is enabled and checked: a Download writes the registered devices alone.
    virtual bool PeripheralsOnlyChecked() const { return false; }
    // The customer header's "300 bps" box is visible, enabled and checked.
    virtual bool LowCostBoxChecked() const { return false; }
    // Posts a user code to the window (2 closes the progress window, 4 reports a missing
    // account number); any thread.
    virtual void PostToWindow(int code) { (void)code; }
    // Ends the session the way the disconnect command does without a sender.
    virtual void AutoDisconnect() {}
    // Draws the window now.
    virtual void RepaintWindow() {}

    // The direct cable's detection: sets the port number from the settings, tells whether the
    // open file's panel is reached over the USB cable, and starts or stops the link tick.
    virtual void ApplyCommPortSetting() {}
    virtual bool PanelUsesUsbLink() const { return false; }
    virtual void SetLinkTickEnabled(bool on) { (void)on; }
};
LinkWindowServices* LinkWindowService();
void SetLinkWindowService(LinkWindowServices* service);
// Runs fn with the window's services on the user-interface thread: at once when called there,
// else later (the caller does not wait). Nothing happens without a window.
void WithLinkWindow(std::function<void(LinkWindowServices&)> fn);

// The customer data module.
class LinkDataServices {
public:
    virtual ~LinkDataServices() = default;
    // The panel-type table's name of a type; false when the table has no row for it.
    virtual bool PanelTypeName(int panelType, QString* name) const = 0;
    // The ranges a Download leaves out of the image of a panel of that version and type (with
    // the user-code and device holes); lines "first-last".
    virtual StringList DownloadHoles(const QString& version, int panelType) = 0;
    // The main window is connecting for a dial-out session with callback.
    virtual bool ConnectInProgress() const = 0;
    virtual void SetConnectInProgress(bool on) = 0;
    // The open customer file: its key (0 when none), panel type and version.
    virtual int CurrentCustomerId() const = 0;
    virtual int CustomerPanelType() const = 0;
    virtual QString CustomerVersion() const = 0;
    // A panel was identified with this version: when the image of the open file could not be
    // allocated, its record takes the version.
    virtual void NoteIdentifiedVersion(const QString& version) = 0;
    // Bytes of the parameter image of a panel type (the number as the image layout takes it).
    virtual int ImageSize(int panelType, int number) const = 0;
};
LinkDataServices* LinkDataService();
void SetLinkDataService(LinkDataServices* service);

// The parts of the link that other parts of the program add later: the block protocol, the
// internal bus of the direct cable and the device-signature reads of the wireless panels. An
// empty function stands for a part that is not there.
struct LinkExtensions {
    // Block protocol: the CRC test of a received frame (the count bytes before the two CRC
    // bytes, which follow them), and where a receiver hands each good frame (any thread).
    std::function<bool(const unsigned char* frame, int count)> CheckFrameCrc;
    std::function<void(const unsigned char* frame, int count)> GprsFrameReceived;
    // Handles the received block-protocol frames (user-interface thread); 7 when the panel
    // ended the session.
    std::function<int()> PollGprsFrames;
    // Block-protocol transfers of whole blocks; position in and out. A Download leaves out the
    // ranges given.
    std::function<bool(TDataInfo& block, QByteArray& buffer, int& position)> UploadGprs;
    std::function<bool(TDataInfo& block, int& position, const StringList& skipRanges)> DownloadGprs;
    std::function<void()> StartGprsSession;
    // Marks the blocks of the image whose digest differs from the panel's; true when any does.
    std::function<bool(const QByteArray& image)> MarkChangedBlocks;
    // The whole block-protocol frame of a command with its body and header byte.
    std::function<QByteArray(int command, const QByteArray& body, int header)> BuildGprsFrame;
    // Byte of a block-protocol status record.
    std::function<quint8(int record, int byte)> GprsStatusByte;
    // Direct cable in bus mode: the receiver of a whole port event, and the wrapping of a frame.
    std::function<void(const QByteArray& received)> BusReceive;
    std::function<QByteArray(const QByteArray& frame)> BusWrap;
    // Finds out which direct cable is attached and sets it up; true when the port is open and
    // the link tick runs.
    std::function<bool()> DetectPCConnect;
    // Wireless panels: signatures and panel descriptors into the signature block.
    std::function<bool(TDataInfo& signatures)> ReadDeviceSignatures;
    std::function<bool(TDataInfo& signatures)> ReadPanelDescriptors;
};
LinkExtensions LinkExtension();
void SetLinkExtensions(const LinkExtensions& extensions);

}  // namespace pravel
