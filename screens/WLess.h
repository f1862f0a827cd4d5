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
    // Fills the Temp items of the packed settings from the image now in ParData (WLess6Report.cpp).
    void DeriveTempValues();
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
    // The factory area's Upload and Download (the area alone, between the program and the
    // connected panel) and the SMS centre's Download button (the wireless monitor sends it).
    void UplProdClick(QObject* sender);
    // Registered devices (WLess6Devices.cpp).
    void UploadRNClick(QObject* sender);
    void SKeyRNKeyPress(QObject* sender, QChar& key);
    void SKeyRNSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void ZoneNumBeforeSetText(QObject* sender, int col, int row, QString& text);
    void SKeyRNBeforeSetText(QObject* sender, int col, int row, QString& text);
    void SKeyRNBeforeUpdate(QObject* sender, QString& text);
    void WLSyrenBeforeSetText(QObject* sender, QString& text);
    // Factory page (WLess6Factory.cpp).
    void ProdGrdSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void ProdGrdBeforeSetText(QObject* sender, int col, int row, QString& text);
    void ProdGrdBeforeUpdate(QObject* sender, QString& text);
    void FaPinBeforeSetText(QObject* sender, QString& text);
    void FaCP010BeforeSetText(QObject* sender, QString& text);
    // The first address of the factory area that the factory Upload and Download move (to
    // 4095), by the editors shown and the connected panel's firmware.
    int FactoryStart() const;

    // --- communication and internet pages (WLess6Comm.cpp) ---------------------------------
    void CommunSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void CommunBeforeSetText(QObject* sender, int col, int row, QString& text);
    void CommunBeforeUpdate(QObject* sender, QString& text);
    // The protocol half of CommunSetText: the interface the chosen protocol allows.
    void CommunProtocolSetText(QObject* sender);
    void CBTelNoKeyPress(QObject* sender, QChar& key);
    void CBTelNoSetText(QObject* sender);
    void UsersKeyPressIn(QObject* sender, QChar& key);
    void IPAddrBeforeUpdate(QObject* sender, QString& text);
    void InterGrdSetText(QObject* sender);
    void CurURLClick(QObject* sender);
    void CPPWordBeforeUpdate(QObject* sender, QString& text);
    void SSLSecurityBeforeUpdate(QObject* sender, QString& text);
    void SSLSecurityExit(QObject* sender);

    // --- users, zones, home automation and system options (WLess6Users.cpp) ------------------
    void UsersEnter(QObject* sender);
    void UsersExit(QObject* sender);
    void UsersSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void UsersBeforeSetText(QObject* sender, int col, int row, QString& text);
    void ZonesBeforeUpdate(QObject* sender, QString& text);
    void HomeASetText(QObject* sender);
    void HABeforeSetText(QObject* sender, int col, int row, QString& text);
    void HABeforeUpdate(QObject* sender, QString& text);
    void HASetText(QObject* sender);
    void HASetAllText(QObject* sender);
    void TrbTonesSetText(QObject* sender);
    void EvTWARepSetText(QObject* sender);
    void SirenTypeSetText(QObject* sender);
    void TiSVHSetText(QObject* sender);
    void SyKpdTonesBeforeSetText(QObject* sender, QString& text);
    void SyKpdTonesBeforeUpdate(QObject* sender, QString& text);
    void SyCrossZonBeforeUpdate(QObject* sender, QString& text);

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
    void addDeviceHandlers(HandlerTable& h);
    void addFactoryHandlers(HandlerTable& h);
    // The handlers of WLess6Comm.cpp and WLess6Users.cpp.
    void addCommHandlers(HandlerTable& h);
    void addUsersHandlers(HandlerTable& h);
    // The interface cells of the report lines follow the protocols shown.
    void refreshInterfaceCells();
    // "R" removes, "W" writes the registration number of the grid's current row in the panel.
    void registrationKey(TParamGrid* grid, bool write);
    // Tells a refused registration write once the link is free for the status poll again.
    void tellRegistration(const QString& message, const QString& value);
    // The registration grids read again from the image.
    void reloadRegistrationGrids();

    int verLevel_ = 0;
    int limitedCodeSlot_ = 0;
    bool portWarning_ = false;
    QString version_;
};

}  // namespace pravel
