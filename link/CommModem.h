#pragma once

// The program's serial transport: a port chosen by number (or the port behind a named modem
// line), served by a read thread and a write thread, reporting every port and line event
// through one handler. The main window owns the one instance; the frame sender, the receive
// parser, the link tick and the cable detection use it. Free of widgets.

#include "link/CommThreads.h"
#include "link/LinkTiming.h"
#include "platform/SerialPort.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pravel {

enum TSpeakerMode { smOff, smOn, smCall, smDefault };
enum TStandModul { stTrue, stFalse, stDefault };
enum TDialMode { dmTone, dmPulse, dmDefault };
enum TBlindDial { bdTrue, bdFalse, bdDefault };

// Event codes passed to OnCommEvent (read back with GetCommEvent).
enum CommEventCode : int {
    ceReceived = 2,
    ceTxEmpty = 3,
    ceCarrier = 5,
    ceRing = 6,
    ceCts = 7,
    ceDsr = 8,
    ceCallConnected = 4096,
    ceLineRing = 4098,
    ceCallBusy = 8193,
    ceCallIdle = 8194,
    ceDialing = 8195,
    ceDialTone = 8196,
    ceProceeding = 8197,
    ceRingBack = 8198,
    ceDisconnected = 8199,
};

// A modem line as the settings describe it: the device it is reached through in pass-through
// mode and the modem's own command fragments.
struct ModemLineInfo {
    QString devicePath;
    QString portSettings;  // e.g. "9600,n,8,1"; empty keeps what the port has
    QString modulationCcitt;
    QString modulationBell;
    std::optional<QString> dialSuffix;
};

// The modem lines of this computer; installed by the telephony helpers.
class ModemLineServices {
public:
    virtual ~ModemLineServices() = default;
    virtual QStringList LineNames() const = 0;
    virtual std::optional<ModemLineInfo> FindLine(const QString& name) const = 0;
};
ModemLineServices* ModemLineService();
void SetModemLineService(ModemLineServices* service);

class TCommModem : public QObject {
    Q_OBJECT
public:
    using EventHandler = std::function<void(TCommModem* sender)>;

    explicit TCommModem(QObject* parent = nullptr);
    ~TCommModem() override;

    // Settings of the component.
    int ConnTimeout = -1;
    int InactTimeout = -1;
    QString Settings = QStringLiteral("9600,n,8,1");
    int WriteTimeOut;  // ms; LinkTiming's value when created
    TSpeakerMode SpeakerMode = smCall;
    TStandModul StandartModulation = stDefault;
    bool VoiceMode = false;
    bool PassThrough = true;
    TDialMode DialingMode = dmDefault;
    TBlindDial BlindDial = bdDefault;

    // Raised for every port and line event, in the thread the event comes from (port events:
    // the read thread). The handler takes the code with GetCommEvent and the bytes with GetInput.
    // It must not wait for the user-interface thread while that thread may be closing the port
    // for long; CallSynchronized is served while a close waits.
    void SetOnCommEvent(EventHandler handler);

    int CommPort() const { return commPort_.load(); }
    // Closes an open port, stores the number and forgets the modem line name.
    void SetCommPort(int number);
    const QString& ModemLineName() const { return modemLine_; }
    // A modem line name to open instead of the numbered port; empty for the plain port.
    void SetModemProvProp(const QString& name);

    bool PortOpen() const { return portOpen_.load(); }
    // Opens or closes the link. A failed open leaves the port closed and LastOpenError() says
    // which device failed and why. True when the port is in the asked state.
    bool SetPortOpen(bool open);
    QString LastOpenError() const;
    // The device of the open port.
    QString DevicePath() const;

    // Hands the bytes to the write thread and waits until they are written or WriteTimeOut has
    // passed; nothing happens on a closed port or for no bytes. True when they were written.
    bool SetOutput(const QByteArray& bytes);
    // Takes the bytes received since the last call; for the event handler.
    QByteArray GetInput();
    // The code of the event being reported; refreshes ModemStatus first.
    int GetCommEvent();
    // Modem-status bits as of the last GetCommEvent (CTS 0x10, DSR 0x20, RING 0x40, RLSD 0x80).
    int ModemStatus() const { return modemStatus_.load(); }

    bool RTSEnable() const { return rtsEnable_.load(); }
    bool DTREnable() const { return dtrEnable_.load(); }
    void SetRTSEnable(bool on);
    void SetDTREnable(bool on);
    void SetLineBreak();
    void ClearLineBreak();
    // A non-zero level clears RTS, zero sets it.
    void SetRTSPin(int level);
    // The port's settings now (the stored Settings while closed).
    std::optional<PortSettings> GetDcb() const;
    bool GetCTSHolding() const { return statusBit(0x10); }
    bool GetDSRHolding() const { return statusBit(0x20); }
    bool GetRingHolding() const { return statusBit(0x40); }
    bool GetCDHolding() const { return statusBit(0x80); }

    void SetSynchEvent();
    void ResetSynchEvent();
    bool WaitForSynchEvent(int ms);

    // Ends the call and closes the port, ending both threads.
    void HangupCall(bool keepLineOpen = false);

    // Modem lines and calls. The session dials with its own AT commands through SetOutput; these
    // calls are the component's own way to a modem line. A call opens the line's port in
    // pass-through mode; with a number the modem dials it ("ATD" and the number) and the call
    // stands once the modem reports "CONNECT" within CallTimeOut (raising 4096, the rate kept for
    // GetConnBRate); "BUSY", "NO CARRIER", "NO ANSWER", "NO DIALTONE", "ERROR" or the time-out
    // end it (8193 or 8199 with DisconnectReason) and close the port. Dropping a call lowers
    // DTR (the modem hangs up) and closes the port.
    int CallTimeOut = 60000;  // ms
    QStringList GetProvList() const;
    bool DropCall();
    bool ConnectAddress(const QString& number);
    bool DialAddress(const QString& number);
    bool AnswerCall();
    bool GenDigits(int digitMode, const QString& digits, int duration);
    QString GetCallerID() const;
    QString GetConnBRate() const;
    // Voice calls (wave files on the call) need a voice modem driver this program does not
    // have; they report failure.
    bool Play(const QString& waveFile);
    bool Record(const QString& waveFile, int minSeconds, int maxSeconds);

    // Raises a line event (4096 and above) on the calling thread; used by the modem-line
    // helpers.
    void RaiseLineEvent(int code);

    // Modem command fragments of the open modem line.
    QString ModulationCcitt;
    QString ModulationBell;
    QString DialSuffix;
    bool ModulationKnown = false;
    // The disconnect reason of the last call.
    QString DisconnectReason;
    int DisconnectCode = 0;

private:
    bool makeCall(const QString& number);
    // The result line of a dial among the bytes received so far; empty while none has come.
    static QByteArray dialResult(const QByteArray& received, const QByteArray& command);
    bool IO_Setup(const PortRef& port);
    bool fail(const QString& text);
    bool statusBit(int bit) const;
    void raise(int code);

    std::atomic<int> commPort_{1};
    QString modemLine_;
    std::atomic<bool> portOpen_{false};
    std::atomic<bool> rtsEnable_{true};
    std::atomic<bool> dtrEnable_{true};
    std::atomic<int> modemStatus_{0};
    std::atomic<int> ownEvent_{0};
    LinkTiming timing_;

    mutable std::mutex ioLock_;  // guards the four below
    PortRef port_;
    std::shared_ptr<thrReadCom> reader_;
    std::shared_ptr<thrWriteCom> writer_;
    QString lastError_;

    std::mutex handlerLock_;
    EventHandler handler_;
    std::atomic<bool> hangingUp_{false};

    // A dial in progress takes the port's received bytes for its result line.
    std::atomic<bool> dialing_{false};
    mutable std::mutex dialLock_;  // guards the three below
    std::condition_variable dialCv_;
    QByteArray dialAnswer_;
    QString connectRate_;

    std::mutex synchLock_;
    std::condition_variable synchCv_;
    bool synchSet_ = false;
};

// The device path of a port number, from the port map of the local settings.
QString CommPortDevice(int number);

// A modem's result line that ends a call before it stands: "BUSY", "NO ANSWER", "NO DIALTONE"
// (or "NO DIAL TONE"), "NO CARRIER", "ERROR". Numbered from 1; 0 for any other line.
int ModemCallEndOf(const QByteArray& line);
// The line event (8193, 8199) and the disconnect reason ("Disconnected: Busy") of a call end.
int ModemCallEndEvent(int callEnd);
QString ModemCallEndReason(int callEnd);
// What the installer is told when a dial ends that way, e.g. 'Connection failed. The modem
// answered "BUSY": the line is busy.'
QString ModemCallEndMessage(int callEnd);

}  // namespace pravel
