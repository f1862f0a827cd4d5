#pragma once

// The programming screen of the Tarsel family (panel types 2, 5, 12 and 14). It adapts the
// shared map ParameterTarsel to the panel type (the XL layout of type 14) and the firmware
// version before each load, and its handlers keep the lookup lists, the derived values of the
// scratch block and the packed fields of the image consistent while the installer edits.

#include "screens/TarselFamily.h"
#include "screens/TarselLogic.h"

#include <QString>

class QLabel;

namespace pravel {

class TParEdit;
class TParamGrid;
class TParameter;
class TParameterTarsel;

class TpanTarsel_2 : public TarselFamilyScreen {
    Q_OBJECT
public:
    explicit TpanTarsel_2(QWidget* parent = nullptr);
    ~TpanTarsel_2() override;

    // --- operations of the main window -------------------------------------------------------
    // Names the lines of the language list after the language names of the names block.
    void RefreshLanguageList() override;

    // --- state ------------------------------------------------------------------------------
    bool XL() const { return xl_; }
    // The format of the window texts (the locale's short time format unless set).
    void SetTimeFormat(const QString& format) { timeFormat_ = format; }

    // --- handlers -------------------------------------------------------------------------------
    void WinDefOGridSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void WinDefOGridSetText(QObject* sender);
    void WinDefOGridSetAllText(QObject* sender);
    void WinSysGridSetText(QObject* sender);
    void WinSysGridSetAllText(QObject* sender);
    void EvMessSetText(QObject* sender) override;

    // The window text of a row.
    void TimeWindowText(TParamGrid* grid, int row);

    // --- components -------------------------------------------------------------------------
    TParamGrid* Commun = nullptr;
    TParamGrid* CommunXL = nullptr;
    TParamGrid* EvRoutXL = nullptr;
    TParamGrid* EvCodesE = nullptr;
    TParamGrid* EvCodesZ = nullptr;
    TParamGrid* WinSysGrid = nullptr;
    TParamGrid* WinDefOGrid = nullptr;
    TParamGrid* WinDefCGrid = nullptr;
    TParEdit* PravelSpeed = nullptr;
    TParEdit* AlaChime = nullptr;
    TParEdit* TamAl = nullptr;
    TParEdit* Country = nullptr;
    TParEdit* Lang = nullptr;
    QWidget* ACP = nullptr;
    QWidget* WinArmTab = nullptr;
    QLabel* PulsCouLbl = nullptr;

protected:
    TDataModule* Map() const override;
    void adapt(const QString& versionText) override;
    void refreshDependent() override;
    int customDescriptorBase() const override { return xl_ ? 53 : 59; }
    QString radioRowCaption() const override;
    int communEntryColumn() const override { return 1; }
    const char* pulseReadBackFrom() const override { return xl_ ? "CoECForm" : "CoDataF"; }
    void pageEntered(QWidget* page) override;
    bool packExpander(TDataInfo* image, int unit, int type) override;

private:
    int expanderByteAddress(int standard) const { return xl_ ? standard + 218 : standard; }
    void setRowTexts(const TarselAdaptation& a);
    QStringList windowSizeList(int rawMidTime) const;

    bool xl_ = false;
    bool earlyExpanders_ = false;
    QString timeFormat_;
    QStringList baseRowsE_;
    QStringList baseRowsZ_;
};

}  // namespace pravel
