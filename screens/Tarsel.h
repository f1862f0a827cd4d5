#pragma once

// The programming screen of the Tarsel family (panel types 2, 5, 12 and 14). It adapts the
// shared map ParameterTarsel to the panel type (the XL layout of type 14) and the firmware
// version before each load, and its handlers keep the lookup lists, the derived values of the
// scratch block and the packed fields of the image consistent while the installer edits.

#include "screens/PanelScreen.h"
#include "screens/TarselLogic.h"

#include <QString>

class QLabel;

namespace pravel {

class TParEdit;
class TParamGrid;
class TParameter;
class TParameterTarsel;

class TpanTarsel_2 : public PanelScreen {
    Q_OBJECT
public:
    explicit TpanTarsel_2(QWidget* parent = nullptr);
    ~TpanTarsel_2() override;

    // --- operations of the main window -------------------------------------------------------
    void AdaptToVersion(const QString& versionText) override;
    void RefreshDependentFields() override;
    // Names the lines of the language list after the language names of the names block.
    void RefreshLanguageList() override;

    // --- state ------------------------------------------------------------------------------
    bool XL() const { return xl_; }
    TParamGrid* CurrentCommun() const { return commun_; }
    TParamGrid* CurrentRoute() const { return route_; }
    // The format of the window texts (the locale's short time format unless set).
    void SetTimeFormat(const QString& format) { timeFormat_ = format; }

    // --- handlers -------------------------------------------------------------------------------
    void CommTabEnter(QObject* sender);
    void ETimer1SetText(QObject* sender);
    void LCDDesc1SetText(QObject* sender);
    void WinDefOGridSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void WinDefOGridSetText(QObject* sender);
    void WinDefOGridSetAllText(QObject* sender);
    void WinSysGridSetText(QObject* sender);
    void WinSysGridSetAllText(QObject* sender);
    void IntervalSetText(QObject* sender);
    void EvMessSetText(QObject* sender);
    void CommunSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void CommunSetText(QObject* sender);
    void CommunSetAllText(QObject* sender);
    void CommunBeforeSetText(QObject* sender, int ACol, int ARow, QString& text);
    void CoSysIDSetText(QObject* sender);
    void CBTelNoSetText(QObject* sender);
    void AccTypeSetText(QObject* sender);
    void EvRoutSetText(QObject* sender);
    void EvRoutSetAllText(QObject* sender);
    void EvCodesZEnter(QObject* sender);
    void EvCodesEKeyPress(QObject* sender, QChar& key);
    void UsersSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void PartSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void PartBeforeSetText(QObject* sender, int ACol, int ARow, QString& text);
    void PartBeforeUpdate(QObject* sender, QString& text);
    void DeZEGridSetText(QObject* sender);

    // Shared by the handlers: the window text of a row, and the radio editors shown for a row.
    void TimeWindowText(TParamGrid* grid, int row);
    void UpdateRFPar(int row);

    // --- components -------------------------------------------------------------------------
    TParamGrid* Users = nullptr;
    TParamGrid* Zones = nullptr;
    TParamGrid* Commun = nullptr;
    TParamGrid* CommunXL = nullptr;
    TParamGrid* EvRout = nullptr;
    TParamGrid* EvRoutXL = nullptr;
    TParamGrid* EvCodesE = nullptr;
    TParamGrid* EvCodesZ = nullptr;
    TParamGrid* WinSysGrid = nullptr;
    TParamGrid* WinDefOGrid = nullptr;
    TParamGrid* WinDefCGrid = nullptr;
    TParamGrid* DeZEGrid = nullptr;
    TParamGrid* Part = nullptr;
    TParEdit* EvMess = nullptr;
    TParEdit* AccType = nullptr;
    TParEdit* CBTelNo = nullptr;
    TParEdit* PravelSpeed = nullptr;
    TParEdit* Interval = nullptr;
    TParEdit* Day = nullptr;
    TParEdit* Hour = nullptr;
    TParEdit* Min = nullptr;
    TParEdit* AlaChime = nullptr;
    TParEdit* TamAl = nullptr;
    TParEdit* Country = nullptr;
    TParEdit* Lang = nullptr;
    QWidget* CoRFPar = nullptr;
    QWidget* TLParGB = nullptr;
    QWidget* ACP = nullptr;
    QWidget* CommTab = nullptr;
    QWidget* RoutEvent = nullptr;
    QWidget* WinArmTab = nullptr;
    QWidget* ZonesTab = nullptr;
    QLabel* TelIndic = nullptr;
    QLabel* Sec = nullptr;
    QLabel* DayLbl = nullptr;
    QLabel* TimeLbl = nullptr;
    QLabel* PulsCouLbl = nullptr;

private:
    void adapt(const QString& versionText);
    void refreshDependent();
    TParameter* mapParam(const char* name) const;
    TParameter* ownParam(const char* name) const;
    TParEdit* edit(const char* name) const;
    // The telephone field of a row as its column shows it: radio rows in hexadecimal digits.
    QString telephoneText(int row);
    // A stored number ends at its first filler: what an editor shows of it. Nothing is written
    // back: only the installer's own entry changes the field.
    static QString shownTelephone(const QString& text);
    void refillZones(bool descriptorsRebuilt);
    void nameListLine(TParameter* param, int line, const QString& name);
    int expanderByteAddress(int standard) const { return xl_ ? standard + 218 : standard; }
    void setRowTexts(const TarselAdaptation& a);
    QStringList windowSizeList(int rawMidTime) const;

    bool xl_ = false;
    bool earlyExpanders_ = false;
    TParamGrid* commun_ = nullptr;
    TParamGrid* route_ = nullptr;
    // The descriptor list as the last rebuild left it, before any sorting.
    QString savedDescriptors_;
    QString timeFormat_;
    QStringList baseRowsE_;
    QStringList baseRowsZ_;
};

}  // namespace pravel
