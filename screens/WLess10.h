#pragma once

// The programming screen of the newest wireless families: panel type 10 (with its GPRS and Zyb
// firmware lines) and type 15. It owns no data: its editors and grids are bound to the map
// ParamWLe10, which every adaptation first puts back to its base definitions and then bends to
// the firmware of the open file (overlays, lists, addresses, column chains, item counts). Values
// the panel packs into bit fields are shown one item per byte through the Temp block and packed
// back by the handlers of their editors.
//
// The class is spread over several files, one per share: the frame (WLess10.cpp), the version
// adaptation (WLess10Adapt.cpp) and its rules for the controls (WLess10Controls.cpp), the list
// fillers the adaptation calls (WLess10Services.cpp), the refresh of dependent fields
// (WLess10Refresh.cpp) and the languages and default sets (WLess10Lang.cpp).

#include "link/MonitorHooks.h"
#include "mainwindow/WirelessScreenApi.h"
#include "screens/PanelScreen.h"
#include "screens/WLe10Names.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QGroupBox;
class QLabel;
class QPushButton;

namespace pravel {

class TDataModule;
class TParEdit;
class TParamGrid;
class TParameter;

class TpanWLess_10 : public PanelScreen, public WirelessScreenApi, public RegisteredDevicesScreen {
    Q_OBJECT
public:
    explicit TpanWLess_10(QWidget* parent = nullptr);
    ~TpanWLess_10() override;

    // --- state of the adaptation ---------------------------------------------------------------
    // The firmware of the file the screen was adapted to (the version text and the flags).
    const QString& Version() const { return version_; }
    bool IsGprs35() const { return isGprs35_; }
    bool IsT15Old() const { return isT15Old_; }
    bool IsT15() const { return isT15_; }
    bool IsT15New() const { return isT15New_; }
    bool IsT10Zyb() const override { return isT10Zyb_; }
    // The GPRS layout of the image: feature 35, or the Zyb line of type 10.
    bool GprsLayout() const { return isGprs35_ || isT10Zyb_; }
    int VerLevel() const override { return verLevel_; }
    int HasExtSv() const { return hasExtSv_; }
    // The row of the user grid being entered minus 25 (0 above 2); read by Set Limited Code.
    int UserRowOffset() const { return userRowOffset_; }
    // The shift of the Zones columns 9 to 12: -2 while the partition column replaces the three
    // arming columns, else 0. One value for the run, as the handlers of every share read it.
    static int ZoneColShift;
    bool SigDevFlag() const { return sigDevFlag_; }
    void SetSigDevFlag(bool on) override { sigDevFlag_ = on; }
    int SdcMin() const { return sdcMin_; }
    int NmMin() const { return nmMin_; }
    // Image bytes 998-1007 when the firmware keeps a changed-device map there, else ten zeros.
    const QByteArray& Bytes998Copy() const { return bytes998Copy_; }
    // Remembers the main window's access level, which the adaptation respects for the pages it
    // shows by firmware.
    void HideByAccessLevel(int accessLevel) override;
    // The flags in the form the window-free rules of the names block take.
    wle10::Flags Flags() const;

    // --- WirelessScreenApi ---------------------------------------------------------------------
    int LimitedCodeSlot() const override { return 0; }
    QString GetProdSerialText() const override;

    // --- frame (WLess10.cpp) -------------------------------------------------------------------
    // Fills the Temp items of the packed values from the image now in ParData.
    void DeriveTempValues();
    void SetZonesColWidths(int count);
    // 1 plus the parameters chained after p (p counted); 1 for none.
    static int ColumnCountOf(const TParameter* p);
    // Closes the gaps that hidden controls leave in a column of controls.
    void RestackControls(const QList<QWidget*>& controls, int step);
    // The zone (1-16) lies on a registered wireless zone expander.
    bool HasWirelessExpander(const QString& version, int zone) const;

    // --- refresh (WLess10Refresh.cpp) ----------------------------------------------------------
    void RefreshCommunFields(bool includeService);
    void UpdatePgmGridEnabled();
    void ShowProdSerial();
    // Whether the registered smart keys and keyfobs may be written from the screen.
    void UpdateRegisteredState() override;

    // --- languages (WLess10Lang.cpp) -----------------------------------------------------------
    int GetLanguageClass() const override;
    void BuildLanguageLists(bool fromHardwareInfo, bool reload);
    void RefreshLanguageList() override;

    // --- list fillers of the adaptation (WLess10Services.cpp) -----------------------------------
    void FillInterfaceList(TParameter* p);
    void FillProtocolList();
    void SetPartitionArmNames(bool on);
    void UpdateZoneCells();
    void SetZonesWLColWidths(int count);
    void FillTemperatureZoneList();
    // Fits the interface list to the control entered (service, speed dial, voice messages,
    // remote programming).
    void VoiceMessGrdEnter(QObject* sender);

    // --- handlers of the frame --------------------------------------------------------------------
    void UsersEnter(QObject* sender);
    void UsersExit(QObject* sender);
    void UsersSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void UsersKeyPress(QObject* sender, QChar& key);
    void UsersBeforeUpdate(QObject* sender, QString& text);
    void CamerasGridBeforeUpdate(QObject* sender, QString& text);
    void ZonesBeforeUpdate(QObject* sender, QString& text);
    void CBTelNoSetText(QObject* sender);
    void CBTelNoKeyPress(QObject* sender, QChar& key);
    // --- handlers of the refresh --------------------------------------------------------------------
    void PanesChange(QObject* sender);
    // --- handlers of the languages ------------------------------------------------------------------
    void LangSetText(QObject* sender);
    void SyFaCurDefExit(QObject* sender);
    void FaCurDefExit(QObject* sender);
    // The Download buttons of the SMS centre and of the language and default set: the wireless
    // monitor sends the image bytes.
    void UplProdClick(QObject* sender);

    // --- components and map access (shared by every share) -------------------------------------
    TParameter* mapParam(const char* name) const;
    TParameter* ownParam(const char* name) const;
    TParEdit* edit(const char* name) const;
    TParamGrid* grid(const char* name) const;
    QWidget* widget(const char* name) const;
    void show(const char* name, bool visible);
    // Merges an overlay into ParamWLe10; false when the overlay does not exist.
    bool merge(const char* overlay);

private:
    void adapt(const QString& version) override;
    void refreshDependent() override;

    // Each share registers the handlers its form wiring names.
    void addFrameHandlers(HandlerTable& h);
    void addRefreshHandlers(HandlerTable& h);
    void addLangHandlers(HandlerTable& h);

    // --- private members of the frame (WLess10.cpp) ---------------------------------------------

    // --- private members of the adaptation (WLess10Adapt.cpp, WLess10Controls.cpp) ---------------
    bool feature(int n) const;
    // Tells the installer, once per version, that the file's firmware belongs to no line the
    // rules know, so the screen shows what the rules give for it.
    void tellUnknownFirmware() const;
    // The name of a line of the main window's device-signature texts.
    static QString devSignName(int index);
    void collectRestackLists();
    void setGridColumns(TParamGrid* grid, int colCount);
    void setGridRows(TParamGrid* grid, int rowCount);
    void setPartitions(bool on);
    void adaptZoneColumns(bool partitionsOn);
    void adaptModuleRows(bool afterZoneStep1);
    void setFactoryAddresses(int c);
    void adaptCp01Lists();
    void adaptZoneTypes();
    void adaptRegistrationEditors();
    void adaptCameras();
    void adaptZonesWLColumns();
    void adaptDeviceReportColumns();
    // Rules of the controls, each run at its step of the adaptation.
    void ruleInternetTab();          // V1
    void ruleZone2WTab();            // V2
    void ruleLanguageEditors();      // V3
    void ruleLanAndWiFi();           // V4
    void ruleFactoryAndSirens();     // V5 to V7
    void ruleExpanderPgm();          // V8
    void ruleZoneControls();         // V9
    void ruleCmsReport();            // V10
    void ruleCp01Controls();         // V11, V12
    void ruleTelephonesTab();        // V13
    void ruleFactoryAndSystem();     // V14 to V17
    void ruleCommunicationColumn();  // V18
    void ruleSoftwareUpdate();       // V18a
    void ruleNoMotionTimeout();      // V19
    void ruleCamerasAndSpeedDial();  // V20 to V22
    void ruleType15();               // V23
    void hideSmartKeyBox();          // V23a
    void ruleSystemOptions();        // V24
    void ruleFactoryColumn();        // V25 to V27
    void ruleInternetPage();         // V28
    void ruleExpanders();            // V29
    void ruleSirens();               // V30
    void ruleEventPanels();          // V31 to V33
    int accessLevel_ = 3;
    bool f34_ = false;
    bool f40_ = false;
    bool f54_ = false;
    bool partitionsOn_ = false;
    QList<QWidget*> restack_[6];
    StringList mbPgmFixed_;
    bool mbPgmFixedTaken_ = false;

    // --- private members of the refresh and languages (WLess10Refresh.cpp, WLess10Lang.cpp) ------
    // Tells the installer once for each file that its stored language tables cannot be read.
    void tellUnreadableNames(const QByteArray& names) const;
    // The access-code editor complains of six digits.
    int AccessCodeMessageLine() const override { return 0; }
    // A text of the main window's device-signature list (lines of its lookup list, or of its
    // Range with fromRange); the built-in fallback while there is no such list.
    static QString devSignText(int line, const char* fallback, bool fromRange = false);
    // The texts the language and default-set lists are built from, as this screen shows them.
    wle10::Texts languageTexts() const;

    // --- state ----------------------------------------------------------------------------------
    QString version_;
    bool isGprs35_ = false;
    bool isT15Old_ = false;
    bool isT15_ = false;
    bool isT15New_ = false;
    bool isT10Zyb_ = false;
    int verLevel_ = 0;
    int hasExtSv_ = 0;
    int userRowOffset_ = 0;
    bool sigDevFlag_ = false;
    int sdcMin_ = 0;
    int nmMin_ = 0;
    QByteArray bytes998Copy_ = QByteArray(10, '\0');
};

}  // namespace pravel
