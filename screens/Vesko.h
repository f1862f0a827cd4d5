#pragma once

// The programming screen of the Vesko family (panel types 4, 7, 8 and 9). The four types share
// the map ParamVesko; before each load the screen gives the map the lists, ranges, masks and
// addresses of the panel type and firmware, and shows the controls that layout has. Its
// handlers keep the Fire function of zone 1, the protocol and account number, remote access,
// the periodic test and the PIMA telephone rows consistent while the installer edits.

#include "screens/PanelScreen.h"

#include <QString>

class QLabel;

namespace pravel {

class TParEdit;
class TParamGrid;
class TParameter;

class TpanVesko_4 : public PanelScreen {
    Q_OBJECT
public:
    explicit TpanVesko_4(QWidget* parent = nullptr);
    ~TpanVesko_4() override;

    // --- operations of the main window -------------------------------------------------------
    int VerLevel() const override { return verLevel_; }

    // --- state ------------------------------------------------------------------------------
    bool CesaVariant() const { return cesaVariant_; }
    bool FireInList() const { return fireInList_; }

    // --- handlers -------------------------------------------------------------------------------
    void ZonesSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void ZonesSetText(QObject* sender);
    void PanesChange(QObject* sender);
    void TampKeySetText(QObject* sender);
    void ProtocolSetText(QObject* sender);
    void AccPer19SetText(QObject* sender);
    void AccType19SetText(QObject* sender);
    void Code1Enter(QObject* sender);
    void TabSheet6Enter(QObject* sender);
    void EvCoZoAlKeyPress(QObject* sender, QChar& key);
    void PETestPeriodTypeSetText(QObject* sender);
    void PhonesGrdSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void PhonesGrdSetText(QObject* sender);
    void PhonesGrdBeforeSetText(QObject* sender, int ACol, int ARow, QString& text);
    void PimaTxCountSetText(QObject* sender);
    void PimaTxCountBeforeSetText(QObject* sender, QString& text);
    void PimaTxCountBeforeUpdate(QObject* sender, QString& text);
    void PimaFormatBeforeSetText(QObject* sender, QString& text);
    void PimaFormatBeforeUpdate(QObject* sender, QString& text);

    // Points the PIMA editors at a telephone row and names the row above them.
    void UpdatePIMAPar(int row);

    // --- components -------------------------------------------------------------------------
    TParamGrid* Zones = nullptr;
    TParamGrid* ZoneN = nullptr;
    TParamGrid* PhonesGrd = nullptr;
    TParamGrid* EvCoZoAl = nullptr;
    TParamGrid* EvCoByp = nullptr;
    TParamGrid* EvCoZoTa = nullptr;
    TParEdit* TampKey = nullptr;
    TParEdit* KeyFunc = nullptr;
    TParEdit* PrimTel = nullptr;
    TParEdit* BackTel = nullptr;
    TParEdit* Protocol = nullptr;
    TParEdit* RingDet = nullptr;
    TParEdit* StopCommParEd = nullptr;
    TParEdit* HShake = nullptr;
    TParEdit* AccNum = nullptr;
    TParEdit* AccPer19 = nullptr;
    TParEdit* AccType19 = nullptr;
    TParEdit* TelNo19 = nullptr;
    TParEdit* PGM = nullptr;
    TParEdit* PETestPeriodType = nullptr;
    TParEdit* PTHours = nullptr;
    TParEdit* PimaTxCount = nullptr;
    TParEdit* PimaFormat = nullptr;
    QWidget* ZoneTab = nullptr;
    QWidget* CommTab = nullptr;
    QWidget* TelLinePar = nullptr;
    QWidget* TelLineParN = nullptr;
    QWidget* PIMASpecificGrp = nullptr;
    QWidget* GSMOptGrb = nullptr;
    QWidget* EvGSMGrb = nullptr;
    QWidget* EvCoZoTaGrb = nullptr;
    QLabel* TelIndic = nullptr;
    QLabel* PTLabel = nullptr;

private:
    void adapt(const QString& versionText) override;
    void refreshDependent() override;
    TParameter* mapParam(const char* name) const;
    TParameter* ownParam(const char* name) const;
    TParEdit* edit(const char* name) const;
    // The number cell of a telephone row as the grid shows it: a PIMA row's first four bytes
    // in hexadecimal, any other row its number.
    QString telephoneText(int row);
    void setAccountRange(int rangeLine);

    int verLevel_ = 0;
    bool cesaVariant_ = false;
    bool fireInList_ = true;
};

}  // namespace pravel
