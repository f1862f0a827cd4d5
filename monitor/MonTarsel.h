#pragma once

// The live monitor of the Tarsel family (panel types 2, 5, 12, 14) and of type 3: partitions,
// zones with their bypass and open state, relays, system indicators and the panel clock, and the
// operator's commands. Three link variants feed it: variant 0 polls one 4-byte block per tick
// (pseudo addresses 0x2000 to 0x2004), variant 3 gets the whole status in one reply, variant 1
// gets a status frame followed by a "W" frame.

#include "monitor/MonitorForm.h"

#include <QByteArray>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

namespace pravel {

class TDataInfo;
class TParamGrid;
class TParEdit;
class TParameter;

// The data half: decodes the status replies into the 79-byte status block, the clock word and
// the system block that the frame-level commands send back. Runs on the link timer thread and,
// after a command, on the user-interface thread; it reads nothing of the parameter maps, so the
// window hands it the item counts it needs.
class TarselStatus : public MonitorStatusBase {
public:
    static constexpr int kStatusLength = 79;
    static constexpr int kSysLen = 1;

    TarselStatus();

    // which: a block's pseudo address 0x2000 to 0x2004 (variant 0), or below 0x2000 when one
    // reply carries everything (variants 1 and 3). False when the reply is refused.
    bool StoreStatusFrame(int which) override;
    // Stores one 4-byte block as a status reply would (the read-back of a confirmed change).
    bool StoreBlock(int which, const QByteArray& data);

    // The partition count (items of the partition list) and the zone count (items of the zone
    // list) of the connected panel, from the window.
    void SetCounts(int partCount, int zoneCount);
    int PartCount() const;
    int ZoneByteCount() const;

    QByteArray ClockBytes() const;
    // SysLen system bytes (the relay byte), PartCount partition bytes, ZoneByteCount zone bypass
    // bytes, as the last status left them.
    QByteArray SysBlock() const;

    // The clock word as a date and time; invalid when it holds no date.
    static QDateTime ClockTime(const QByteArray& clockBytes);

private:
    void storeBlock(int which, const uchar* b);

    QByteArray clock_;
    QByteArray sysBlock_;
    int partCount_ = 2;
    int zoneByteCount_ = 4;
};

class TmonTarsel_2 : public MonitorForm {
    Q_OBJECT
public:
    explicit TmonTarsel_2(QWidget* parent = nullptr);
    ~TmonTarsel_2() override;

    TarselStatus& Data() const;

    // Components the code works with.
    QGroupBox* DTimeGrp = nullptr;
    QLabel* CurDT = nullptr;
    TParEdit* Day = nullptr;
    TParEdit* Month = nullptr;
    TParEdit* Year = nullptr;
    TParEdit* HourEd = nullptr;
    QLabel* CurTS1 = nullptr;
    TParEdit* MinEd = nullptr;
    QPushButton* DnlDTime = nullptr;
    QGroupBox* Partition = nullptr;
    TParamGrid* Part = nullptr;
    TParamGrid* Part_3 = nullptr;
    QPushButton* Cmd1 = nullptr;
    QPushButton* Cmd2 = nullptr;
    QPushButton* Cmd4 = nullptr;
    QPushButton* Cmd5 = nullptr;
    QGroupBox* Zones = nullptr;
    TParamGrid* ZoneGrd = nullptr;
    QPushButton* UpdZone = nullptr;
    QPushButton* UnbypAll = nullptr;
    QGroupBox* Releay = nullptr;
    TParamGrid* RelGrd = nullptr;
    QPushButton* UpdRel = nullptr;
    QGroupBox* System = nullptr;
    QPushButton* CancelBell = nullptr;
    QPushButton* RSReset = nullptr;
    QPushButton* stdCloseBtn = nullptr;
    QLabel* CurCmdResult = nullptr;
    TParameter* Oper24 = nullptr;
    TParameter* Oper25 = nullptr;

    bool FrameMode() const { return frameMode_; }
    bool ZonesPending() const { return zonesPending_; }
    bool RelaysPending() const { return relaysPending_; }

    // Contract operations (user-interface thread).
    void UpdateControls() override;
    bool SendCommand(const QString& address, const QByteArray& record) override;
    bool ExchangeCommand(int kind, const QByteArray& data) override;

    // The panel clock of the last status as text; empty while it holds no date.
    QString GetSysDTime() const;
    // Sets the command buttons; true when commands may go out.
    bool EnableCommands();

    // Handlers of the form.
    void Cmd1Click(QObject* sender);
    void CancelBellClick(QObject* sender);
    void RSResetClick(QObject* sender);
    void DnlDTimeClick(QObject* sender);
    void UpdZoneClick(QObject* sender);

    // The clock word of a date and time (year from 2000), most significant byte first.
    static QByteArray ClockWord(int year, int month, int day, int hour, int minute, int halfSeconds);

protected:
    void FormShow() override;
    void MarkToggled(TParamGrid* grid) override;

private:
    // The partition grid that is shown for the panel type.
    TParamGrid* partitionGrid() const;
    void handOverCounts();
    // The data of the 0xE0 frame with the system block as stored and every flag clear.
    QByteArray commandFrameData() const;
    // Shows the progress of a command that talks frame by frame once the claim holds the link;
    // false (and the result line says why) when another transfer or command holds it.
    bool beginFrameCommand(const MonitorCommandClaim& claim, bool cancelable);
    // Sends one frame-level command and lets the panel act on it (variant 1).
    // True when the frame went out and the link stayed up while the panel carried it out.
    bool sendFrame(const QByteArray& command, const QByteArray& data, int waitMs, const QString& done);
    // Variant 0: announces the block, checks the write address, writes the record and reads the
    // block back. True when the panel confirmed the change.
    bool writeConfirmed(int block, const QByteArray& record, quint32 wanted, bool& ended);
    void tellLinkOutcome(bool sent);

    bool frameMode_ = false;
    bool zonesPending_ = false;
    bool relaysPending_ = false;
    // The grids were filled since the window was laid out for this showing.
    bool gridsFilled_ = false;
    TDataInfo* clock_ = nullptr;
};

}  // namespace pravel
