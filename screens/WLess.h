#pragma once

// The programming screen of the older wireless family: panel type 6 and its broadband variant,
// type 11. Both share the map ParamWLess; before each load the screen puts the map's base
// definitions back, merges the overlay of the type and firmware, rebuilds the lists it fills
// from its own, and shows the pages and controls that firmware has. Settings the image packs bit
// by bit are shown one byte per item in the Temp block and packed back by the handlers.

#include "link/MonitorHooks.h"
#include "mainwindow/WirelessScreenApi.h"
#include "screens/PanelScreen.h"
#include "screens/WLessLogic.h"

#include <QString>

class QLabel;
class QPushButton;

namespace pravel {

class TDataModule;
class TParEdit;
class TParamGrid;
class TParameter;

class TpanWLess_6 : public PanelScreen, public WirelessScreenApi, public RegisteredDevicesScreen {
    Q_OBJECT
public:
    explicit TpanWLess_6(QWidget* parent = nullptr);
    ~TpanWLess_6() override;

    // --- operations of the main window -------------------------------------------------------
    int VerLevel() const override { return verLevel_; }
    void RefreshLanguageList() override;
    // --- WirelessScreenApi ---------------------------------------------------------------------
    int LimitedCodeSlot() const override { return limitedCodeSlot_; }

    // The class of the panel's language (1 Latin, 4 Hebrew, 14 Chinese, 16 Cyrillic), from the
    // language slots the language editor offers.
    int GetLanguageClass() const override;
    // The lists and limits of the broadband variant; enable: its firmware has the CP01 rules.
    void AdjustOndrelBBParams(bool enable);
    // Which registration grids may be written.
    void UpdateRegisteredState() override;
    // The user rows' captions of the chosen row table (0 A, 1 B, 2 C), for rows 1 to rows.
    static QStringList UserRowCaptions(int table, int rows, const QStringList& texts);

    bool PortWarningShown() const { return portWarning_; }

    // --- handlers -------------------------------------------------------------------------------
    void PanesChange(QObject* sender);
    void FormDestroy();
    void LangSetText(QObject* sender);
    void UsersKeyPress(QObject* sender, QChar& key);
    void UsersBeforeUpdate(QObject* sender, QString& text);
    void CommunSetText(QObject* sender);
    void DeKFobSetText(QObject* sender);
    void DeSKeySetText(QObject* sender);
    void EvGO1SetText(QObject* sender);
    void EvGO1BeforeSetText(QObject* sender, QString& text);
    void KPadSVSetText(QObject* sender);
    void SyCutOffTimeSBeforeSetText(QObject* sender, QString& text);
    void SyCutOffTimeSBeforeUpdate(QObject* sender, QString& text);
    void TiSVMBeforeSetText(QObject* sender, QString& text);
    // The SMS centre's Download button: the wireless monitor sends the number.
    void UplProdClick(QObject* sender);

    // --- components -------------------------------------------------------------------------
    TParamGrid* Users = nullptr;
    TParamGrid* Zones = nullptr;
    TParamGrid* Commun = nullptr;
    TParamGrid* HA = nullptr;
    TParamGrid* DeKFob = nullptr;
    TParamGrid* DeKFob207 = nullptr;
    TParamGrid* DeKFob211 = nullptr;
    TParamGrid* DeSKey = nullptr;
    TParamGrid* ParamGrid4 = nullptr;
    TParamGrid* KFobRN = nullptr;
    TParamGrid* SKeyRN = nullptr;
    TParamGrid* KPadRN = nullptr;
    TParamGrid* WLRep = nullptr;
    TParamGrid* ProdGrd = nullptr;
    TParamGrid* KPadSV = nullptr;
    TParEdit* Lang = nullptr;
    TParEdit* Baner = nullptr;
    TParEdit* WLSyren = nullptr;
    TParEdit* SyCutOffTimeM = nullptr;
    TParEdit* SyCutOffTimeS = nullptr;
    QPushButton* UploadRN = nullptr;
    QWidget* TabDevices = nullptr;
    QWidget* TabDevices207 = nullptr;
    QWidget* CommTab = nullptr;

private:
    void adapt(const QString& version) override;
    void refreshDependent() override;
    void rebuildLanguageList();
    // The firmware of the open file.
    wless::Firmware firmware() const;
    TParameter* mapParam(const char* name) const;
    TParameter* ownParam(const char* name) const;
    TParEdit* edit(const char* name) const;
    QWidget* widget(const char* name) const;
    void show(const char* name, bool visible);
    // Merges an overlay of the map when it exists; false when it does not.
    bool merge(const char* overlay);
    // The grid with its columns rebuilt from its chain and cut to colCount (fixed column
    // included).
    void setGridColumns(TParamGrid* grid, int colCount);
    void setWidths(TParamGrid* grid, const QList<int>& widths);
    void placeUploadButton();
    // The packed setting a grid or editor writes back, with the rule of its firmware.
    void writeBack(int what);
    void disableWithoutPlace();

    int verLevel_ = 0;
    int limitedCodeSlot_ = 0;
    bool portWarning_ = false;
    QString version_;
};

}  // namespace pravel
