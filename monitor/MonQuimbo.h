#pragma once

// The live monitor of panel types 1, 4, 7, 8 and 9: the Quimbo family and the Vesko-family panels.
// These panels answer the status read of 0x2000 with the arming state, the trouble byte, the
// bypassed and the open zones and, from firmware level 202, the panel's clock; the monitor sends
// its commands as small records written to the panel's pseudo addresses 0x2001 to 0x2005.

#include "monitor/MonitorForm.h"

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace pravel {

class TDataInfo;
class TParamGrid;
class TParEdit;
class TParameter;

// The data half. Status bytes: 0 arming state (bit 7 the bell), 1 troubles, 2 bypassed zones,
// 3 open zones, 4 to 11 one byte per zone (bit 7 open, bit 6 bypassed, bit 5 the operator's bypass
// request, which no status changes).
class QuimboStatus : public MonitorStatusBase {
public:
    static constexpr int kStatusLength = 12;
    static constexpr int kFirstClockLevel = 202;

    QuimboStatus() : MonitorStatusBase(kStatusLength) {}

    bool StoreStatusFrame(int which) override;
    void StatusArrived() override;

    // The panel clock of the last status: minutes since midnight (low byte first), day, month
    // counted from 0, year - 2000, seconds. Zero until a panel with a clock answered.
    std::array<quint8, 6> ClockBytes() const;
    // The panel clock as text: the date as the lists show it, then hours, minutes and seconds.
    static QString ClockText(const std::array<quint8, 6>& clock);

private:
    std::array<quint8, 6> clock_{};
};

class TmonQuimbo : public MonitorForm {
    Q_OBJECT
public:
    explicit TmonQuimbo(QWidget* parent = nullptr);
    ~TmonQuimbo() override;

    QuimboStatus& Status() const { return *quimbo_; }

    void UpdateControls() override;
    bool ClearLog() override;
    QString GetSysDTime() const;

    // Handlers of the form.
    void Cmd1Click(QObject* sender);
    void UpdateClick(QObject* sender);
    void BCancelClick(QObject* sender);
    void DnlDTimeClick(QObject* sender);

    QGroupBox* QuimboMonSysZoGrp = nullptr;
    QGroupBox* QuimboMonSysIndGrp = nullptr;
    QGroupBox* QuimboMonSysOpGrp = nullptr;
    QGroupBox* PerTest = nullptr;
    QGroupBox* DTimeGrp = nullptr;
    TParamGrid* Zones = nullptr;
    QPushButton* Update = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* Cmd1 = nullptr;
    QPushButton* Cmd5 = nullptr;
    QPushButton* Cmd6 = nullptr;
    QPushButton* DnlDTime = nullptr;
    QPushButton* stdCloseBtn = nullptr;
    QLabel* CurDT = nullptr;
    TParEdit* Day = nullptr;
    TParEdit* Month = nullptr;
    TParEdit* Year = nullptr;
    TParEdit* HourEd = nullptr;
    TParEdit* MinEd = nullptr;
    TParameter* Mess = nullptr;

protected:
    void FormShow() override;

private:
    // Runs a command's write when the link is free and tells how it went: the writer's result,
    // -1 when the command was refused or the form went meanwhile.
    int runCommand(const std::function<int()>& write);
    int sendRecord(const QString& address, const QByteArray& record);
    void tellResult(int result);
    void periodicTestMessage(int result);
    QString messText(int entry) const;
    void placeGroups(bool withClock);

    QuimboStatus* quimbo_ = nullptr;
    QList<TParEdit*> editors_;
    QList<TParamGrid*> grids_;
};

}  // namespace pravel
