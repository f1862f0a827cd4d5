#pragma once

// The live monitor of the wireless panels (types 6, 10, 11 and 15). The panel reports its
// status as one system status record: on the framed link the answer to the status poll "CPG",
// on the block protocol status record 0, which the link keeps in the same layout. The record
// gives the arming state, the troubles, the open zones, the bell time, the panel clock and the
// signal levels; the bypassed zones come from their own query ("BS") or status record 3. One
// window serves every type, firmware and link: what it offers is decided when it is shown
// (MonWLessLayout.h).

#include "mainwindow/WirelessMonitorApi.h"
#include "monitor/MonWLessLayout.h"
#include "monitor/MonitorForm.h"
#include "platform/StringList.h"
#include "screens/WLessRegistered.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace pravel {

class TColGrid;
class TDataInfo;
class TParamGrid;
class TParEdit;
class TParameter;

// The data half. Status block (54 bytes): byte 0 the system byte (bits 0-3 the arming state,
// bit 5 home automation off, bit 6 battery low, bit 7 AC loss), byte 1 the flags (bits 0-1: the
// panel clock is valid), byte 2 the bell time, byte 2+z bits 0-1 the state of zone z (0 normal,
// 1 open, 2 bypassed), byte 2+u bits 2-3 the state of home-automation unit u (0 off, 1 on, 2 or 3
// not reported). It runs on the link timer thread and on the user-interface thread; what it needs
// of the window (row counts, the firmware's rules) the window hands it.
class WirelessStatus : public MonitorStatusBase {
public:
    static constexpr int kStatusLength = 54;
    // The system byte, the flags, the open zones and the panel clock.
    static constexpr int kLeastRecord = 13;

    WirelessStatus();

    // bypassOnly 0: stores the system status record; otherwise only the bypass bits of the
    // bypass mask that came with it (block protocol: status record 3; framed link: the reply
    // after a three-character echo). False, and nothing stored, when the reply cannot carry that.
    bool StoreStatusFrame(int bypassOnly) override;
    // While the window is on screen and commands may go out: the bypassed zones (the "BS" query
    // on the framed link, which only the link tick sends; status record 3 on the block protocol),
    // the zone-expander status and the programmable outputs of the block protocol. Then user
    // code 3.
    void StatusArrived() override;

    // What a command the panel took changes at once, before its next status tells it: the
    // bits of mask in the status byte of home-automation unit (or output) u, and the arming
    // state.
    void SetUnitState(int unit, int bits, int mask);
    // The state word of one home-automation poll into units 1 to 16 and the two programmable
    // outputs; block: it was built from the block protocol's status records.
    void TakeHomeAutomationWord(quint32 word, bool block);
    // One framed "HS" poll inside an exchange that holds the link already (the descriptor read
    // of the link); the window's own poll takes the link itself.
    std::optional<bool> PollHomeAutomation() override;
    void SetArmState(quint8 state);

    // Whether commands may go out now (link state and, on types 10 and 15, a known instant-arm
    // capability). Any thread.
    bool CommandsAllowed() const;
    // A Download may have changed the panel's instant-arm switch: the answer of the check is
    // forgotten after one, so that it is asked again. Any thread.
    void ForgetInstantArmAfterDownload();

    // From the window (user-interface thread).
    void SetZoneRows(int rows);
    // The home-automation rows and whether feature 63 decides the programmable outputs.
    void SetHomeAutomationRows(int rows, bool feature63);

    // The instant-arm capability of this connection: a new monitor for every connection starts
    // without it (type 10 on the block protocol has it at once).
    std::atomic<bool> InstantArmChecked{false};
    std::atomic<bool> InstantArmEnabled{false};
    // The zone-expander status is known.
    std::atomic<bool> ExpandersRead{false};

    // What the window shows of the last status, taken in one piece.
    struct View {
        QByteArray status;
        QByteArray clock = QByteArray(4, '\0');
        QByteArray record;          // the last system status record, empty before the first
        int framedDataLength = 0;   // its data bytes on the framed link
        quint8 rssiByte = 0;        // block protocol: record 13, byte 17
        quint8 outputByte = 0;      // block protocol: record 0, byte 14
        std::array<quint8, 4> expanders{};
    };
    View Snapshot() const;
    QByteArray ClockBytes() const;

private:
    void applyBypass(quint64 mask);
    void blockProtocolWork();
    void bypassQuery();

    QByteArray clock_ = QByteArray(4, '\0');
    QByteArray record_;
    int framedDataLength_ = 0;
    quint8 rssiByte_ = 0;
    quint8 outputByte_ = 0;
    // The Download runs of the link when the instant-arm answer was last taken as current.
    std::atomic<quint32> downloadsSeen_{0};
    // The open zones of the last full record; a bypass-only store uses it.
    quint64 openMask_ = 0;
    std::array<quint8, 4> expanders_{};
    int zoneRows_ = 33;
    int haRows_ = 16;
    bool feature63_ = false;
};

class TmonWLess_6 : public MonitorForm, public RegisteredDevicesSource, public WirelessMonitorApi {
    Q_OBJECT
public:
    explicit TmonWLess_6(QWidget* parent = nullptr);
    ~TmonWLess_6() override;

    WirelessStatus& Data() const;

    // Contract operations (user-interface thread).
    void UpdateControls() override;
    // The data work of a status, then the instant-arm check when it is due.
    void StatusArrived();
    // The command of a sender (the monitor's buttons, the main window's log clear).
    void Cmd8Click(QObject* sender) override;

    // Sets the command buttons; true when commands may go out now.
    bool EnableCommands();
    // The panel clock of the last status as text.
    QString GetSysDTime() const;
    // Whether Refresh applies to the page on screen.
    bool IsRefreshButtonVisible() const;
    // The set-up the window made at its last showing.
    const WirelessLayout& Layout() const { return layout_; }
    // The caption of a device kind (0 zones to 6 wireless sirens) for the registered devices.
    QString DeviceKindName(int kind) const;

    // RegisteredDevicesSource.
    bool RegisteredDevicesRead() const override { return regDevUploaded_; }
    QByteArray RegisteredDeviceTable() const override;

    // Handlers of the form.
    void BellCutOfSecondsBeforeSetText(QObject* sender, QString& text);
    void PageControl1Change(QObject* sender);
    void ZoExpGrdBeforeSetText(QObject* sender, int col, int row, QString& text);
    void HAGrdSetAllText(QObject* sender);
    void HAGrdBeforeSetText(QObject* sender, int col, int row, QString& text);
    void OndrelArmButClick(QObject* sender);
    void Cmd30Click(QObject* sender);
    void Cmd31Click(QObject* sender);

    // Components the code works with.
    QTabWidget* PageControl1 = nullptr;
    QWidget* PanelSheet = nullptr;
    QWidget* RDev = nullptr;
    QWidget* ZoExpTabSheet = nullptr;
    QWidget* HA = nullptr;
    QWidget* EC = nullptr;
    QGroupBox* Partition = nullptr;
    TParEdit* ParEdit16 = nullptr;
    TParEdit* OndrelArmParEdit = nullptr;
    QPushButton* OndrelArmBut = nullptr;
    QPushButton* OndrelDisarmBut = nullptr;
    TParEdit* ParEdit1 = nullptr;
    TParEdit* ParEdit2 = nullptr;
    TParEdit* BellCutOfMinutes = nullptr;
    TParEdit* BellCutOfSeconds = nullptr;
    TParamGrid* ZoneGrd = nullptr;
    QGroupBox* DTimeGrp = nullptr;
    QLabel* CurDT = nullptr;
    TParEdit* Day = nullptr;
    TParEdit* Month = nullptr;
    TParEdit* Year = nullptr;
    TParEdit* HourEd = nullptr;
    QLabel* CurTS1 = nullptr;
    TParEdit* MinEd = nullptr;
    QLabel* CurGSMLevel = nullptr;
    QLabel* CurRSSILevel = nullptr;
    QLabel* CMVerLabel = nullptr;
    QLabel* CurCMVerLbl = nullptr;
    QLabel* HAVerLabel = nullptr;
    QLabel* CurHAVerLbl = nullptr;
    QPushButton* Com20 = nullptr;
    QPushButton* Com21 = nullptr;
    TParamGrid* RegDev = nullptr;
    TParamGrid* ZoExpGrd = nullptr;
    TParamGrid* HAGrd = nullptr;
    TColGrid* ECStatusGrid = nullptr;
    QPushButton* stdCloseBtn = nullptr;
    QLabel* CurCmdResult = nullptr;
    TParameter* Msges = nullptr;
    TParameter* StatOper = nullptr;
    TParameter* OndrelArmPar = nullptr;
    TParameter* RssiLevels = nullptr;
    TDataInfo* OndrelArmDataInfo = nullptr;
    // Cmd3 to Cmd31 by number (nullptr where the form has none).
    QPushButton* Cmd(int number) const;

    // Commands (MonWLessCommands.cpp). Sends PendingCommand and PendingData (the framed link)
    // or the remote command of the sub-code set (block protocol), up to three attempts; true
    // when the panel answered with the echo expected (empty: PendingCommand).
    bool SendCommandText(int state, const QByteArray& echo);
    // A one-code remote command of the block protocol (14 quick registration, 15 service mode)
    // under its own progress window, with the panel's refusal told.
    bool SendShortCommand(int subCode, int value) override;
    // The remote-command sub-code the next SendCommandText uses on the block protocol.
    void SetRemoteSubCode(int subCode);

    // Pages (MonWLessPages.cpp). The registration table of the connected panel, read once per
    // connection after the operator agreed; true when it is there.
    bool UploadRegDevices() override;
    // The table a screen read from the panel: taken as this connection's read.
    void TakeRegisteredDevices(const QByteArray& table) override;
    // The device status bytes: read on the framed link, rebuilt from the status records on the
    // block protocol.
    bool UploadDeviceStatus();
    // One home-automation poll ("HS", status request on the block protocol): true when a state
    // word was stored.
    bool PollHomeAutomation();
    // The Lanveto status ("CPI"): true when the grid was filled.
    bool ReadLanvetoStatus();
    // Whether a device of that registration number reports its AC status.
    bool HasAcStatus(quint32 registration) const;
    bool ExpandersShown() const { return Data().ExpandersRead.load(); }
    bool LanvetoRead() const { return lanvetoRead_; }

protected:
    void FormShow() override;
    int FormClose(int requested) override;
    bool event(QEvent* event) override;
    void MarkToggled(TParamGrid* grid) override;

private:
    QString msg(int line) const;
    // The window work of a status (status-bar clock, clock label, status labels), done on the
    // user-interface thread just before the refresh.
    void showStatus(const WirelessStatus::View& view);
    void showSignalLevels(const WirelessStatus::View& view);
    void refreshGrid(TParamGrid* grid, const QByteArray& status, quint8 mask);
    // The home-automation grid reloads its cells from the units as the data half holds them: a
    // command or a poll changes them there, before a status refresh takes them over (which skips
    // the grid while it holds the 16 units alone).
    void reloadHomeAutomation();
    void layOutArmControls();
    void layOutHomeAutomation();
    void showModuleVersions();
    void setPageVisible(QWidget* page, bool visible);
    void RebuildExpanderGrid();
    void FillRegDevGrid();
    // Asks the panel once per connection whether it takes the instant arm (types 10 and 15).
    void checkInstantArm();
    bool readInstantArmByte(int type, int address, quint8& value);
    WirelessPanel panelFacts() const;

    // Commands (MonWLessCommands.cpp).
    struct Command;
    bool buildCommand(int state, QObject* sender, Command& c);
    int clearLogFeature();
    bool registrationItem(QObject* sender, int& address) const;
    void homeAutomationCommands(int state, bool& ok);
    void afterSuccess(int state);
    bool framedEchoMatches(const QByteArray& echo) const;
    void commandFailed(bool cancelled);
    // Pages (MonWLessPages.cpp).
    void refreshDeviceStatus();
    void rebuildDeviceStatusFromRecords();
    void fillLanvetoGrid(const QByteArray& data);
    bool readPageBlock(TDataInfo& block, int message);
    // A framed request sent and its reply waited for, up to three times: the reply's payload when
    // it echoes the command and carries minLength bytes, else empty.
    QByteArray framedPoll(const QByteArray& command, int minLength);
    // The progress window stays up a moment, then closes; false when this window went meanwhile.
    bool closeNotifyAfter(int ms);
    QWidget* lastPage_ = nullptr;
    QWidget* currentPage_ = nullptr;
    bool pageGoingBack_ = false;
    int remoteSubCode_ = 0;
    int lastLimitedUser_ = 0;
    bool commandRunning_ = false;
    // The registration table as the panel gave it: the link rebuilds the connected panel's
    // information block when it learns more of the panel, and the page must not lose it.
    QByteArray regTable_;

    // The form's components in the order of the form, as the refresh walks them.
    QList<QObject*> order_;
    WirelessLayout layout_;
    QStringList deviceKindNames_;
    StringList savedStatOper_;
    StringList designedArmTypes_;
    bool statOperSaved_ = false;
    bool zonesMarked_ = false;
    bool unitsMarked_ = false;
    bool regDevUploaded_ = false;
    bool lanvetoRead_ = false;
    // The status the grids show, so that a refresh rewrites only what changed; empty after
    // they were laid out again.
    QByteArray shownStatus_;
    // A check the operator cancelled is not asked again until the window is shown again.
    bool instantArmCancelled_ = false;
    bool checkingInstantArm_ = false;
    TDataInfo* clock_ = nullptr;
};

}  // namespace pravel
