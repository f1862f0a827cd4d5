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
#include "params/ParamModule.h"
#include "screens/PanelScreen.h"
#include "screens/WLe10Names.h"
#include "screens/WLessRegistered.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <initializer_list>

class QGroupBox;
class QLabel;
class QPushButton;

namespace pravel {

class TDataModule;
class TParEdit;
class TParamGrid;
class TParameter;

class TpanWLess_10 : public PanelScreen,
                     public WirelessScreenApi,
                     public RegisteredDevicesScreen,
                     public DeviceSlotSource {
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
    // --- what the wireless compare report asks (WLess10Report.cpp) -------------------------------
    // The language and the default set an image selects, named from a names block.
    QString ImageLanguageName(const QByteArray& image, const QByteArray& names) const;
    QString ImageDefaultSetName(const QByteArray& image, const QByteArray& names) const;
    // The word before a default set's number ("Default").
    QString DefaultWordText() const;
    // Type 15 with feature 77 names its default set itself.
    bool NamesOwnDefaultSet() const { return isT15New_; }
    // The signature and protocol lists refilled for a report that reads another file's image.
    void PrepareCompareLists();
    // Back to the open file once a report of another file's image is done: the language and
    // default-set lists from its names block and the wireless-zone grid shown again.
    void RestoreAfterCompare();
    // The flag with which the handlers ignore the changes a report makes.
    void SetReportLoading(bool on) { SetLoading(on); }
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

    // --- communication settings (WLess10Comm.cpp) ------------------------------------------------
    void CommunSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void CommunBeforeUpdate(QObject* sender, QString& text);
    void CommunBeforeSetText(QObject* sender, int paramCol, int row, QString& text);
    void CommunSetText(QObject* sender);
    void InCPIDBeforeUpdate(QObject* sender, QString& text);
    void InPrIPAddrBeforeUpdate(QObject* sender, QString& text);
    // Four decimal parts of 0 to 255, each padded to three digits ("001.002.003.004"); empty
    // for anything else.
    static QString PaddedIpAddress(const QString& text);
    // Puts packed bytes into the image from at, marking it modified only when a byte changes: an
    // editor showing a value again packs what the image holds already.
    static void storePacked(TDataInfo* image, uchar* at, std::initializer_list<uchar> bytes);

    // --- factory page and direct transfers (WLess10Factory.cpp) -----------------------------------
    // The factory block moves between program and panel (Upload, Download of the Factory page);
    // the SMS centre and the language and default set go through the wireless monitor.
    void UplProdClick(QObject* sender);
    void ProdGrdSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void ProdGrdBeforeSetText(QObject* sender, int paramCol, int row, QString& text);
    void ProdGrdBeforeUpdate(QObject* sender, QString& text);
    void FaPinBeforeSetText(QObject* sender, QString& text);
    void KPadSVSetText(QObject* sender);
    void ModuSVSetText(QObject* sender);
    void FaANSIBeforeSetText(QObject* sender, QString& text);
    // The control lies on the sheet (its chain of parents reaches it).
    static bool IsInsidePage(const QWidget* control, const QWidget* sheet);
    // The first image byte of the factory block for the connected panel.
    int FactoryBlockStart() const;

    // --- users, telephones, guard code and time-outs (WLess10Users.cpp) -------------------------
    // The interface the communication grid gives a line that turns to the IP protocol.
    int DefaultIpInterfaceIndex() const;
    void UsersSetText(QObject* sender);
    void UsersBeforeSetText(QObject* sender, int col, int row, QString& text);
    void GaCodeSetText(QObject* sender);
    void GardCdCoSetText(QObject* sender);
    void SpTelGrdSetText(QObject* sender);
    void VoiceMessGrdSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void CoGSMMeLossToBeforeUpdate(QObject* sender, QString& text);
    void SDC_TOutMMBeforeUpdate(QObject* sender, QString& text);
    void SDC_TOutMMSetText(QObject* sender);
    void SDC_TOutSSBeforeSetText(QObject* sender, QString& text);
    void InPrPortBeforeUpdate(QObject* sender, QString& text);
    void ProHostKeyPress(QObject* sender, QChar& key);

    // --- event groups, keyfob types, schedules and other settings (WLess10Groups.cpp) -----------
    bool EventGroupGridFocused() const override { return eventGroupFocus_; }
    // Enables every group of a line of "Groups per Account" (0: the grid's current line).
    void ClearEventGroupRow(int line) override;
    // The type list of one keyfob row: medical and panic keyfobs have their own.
    void KeyfobTypeList(int row);
    void EvGO1BeforeSetText(QObject* sender, QString& text);
    void EvGO1SetText(QObject* sender);
    void DeKFobBeforeSetText(QObject* sender, int col, int row, QString& text);
    void DeKFobSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void EvAccGrGrdEnter(QObject* sender);
    void EvAccGrGrdExit(QObject* sender);
    // A mouse button released over a cell of the account-groups grid (grid column and row).
    void EvAccGrGrdMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int col, int row);
    void ADFulBtnClick(QObject* sender);
    void FaCMSRepSetText(QObject* sender);
    void AutoApnSetText(QObject* sender);
    void SyHdaConfSetText(QObject* sender);
    void SyHdaConfBeforeUpdate(QObject* sender, QString& text);
    void HomeASetText(QObject* sender);
    void HABeforeSetText(QObject* sender, int col, int row, QString& text);
    void HABeforeUpdate(QObject* sender, QString& text);
    void HASetText(QObject* sender);
    void HASetAllText(QObject* sender);

    // --- timers, tones and their enabling rules (WLess10Timers.cpp) -----------------------------
    void TrbTonesSetText(QObject* sender);
    void SirenTypeSetText(QObject* sender);
    void EvTWARepSetText(QObject* sender);
    void SyCutOffTimeSBeforeSetText(QObject* sender, QString& text);
    void SyCutOffTimeSBeforeUpdate(QObject* sender, QString& text);
    void SyCutOffTimeMSetText(QObject* sender);
    void TiSVMBeforeSetText(QObject* sender, QString& text);
    void SyCrossZonBeforeUpdate(QObject* sender, QString& text);
    void SyKpdTonesBeforeSetText(QObject* sender, QString& text);
    void SyKpdTonesBeforeUpdate(QObject* sender, QString& text);

    // --- registered devices, keyfobs and smart keys (WLess10Devices.cpp) -------------------------
    // The slot of item of a registration parameter and its bit in the changed-device map.
    bool DeviceSlotOf(const TParameter* p, int item, int& bit, int& byteIndex) const override;
    // The device type named by a registration number; empty for none.
    QString DeviceTypeName(quint32 number) const;
    void MarkRegisteredRow(TParamGrid* g, int row);
    // The registration step of an accepted number (dual sensors, defaults of a new sensor).
    void RegisterDevice(TParEdit* editor);
    // Keeps the changed-device bits of item and whether Download of the registered devices is
    // offered; editor may be null.
    void TrackDeviceChange(TParEdit* editor, int item);
    // The camera number (0 to 7) a camera detector in zone gets; -1 when all are taken.
    int FreeCameraNumber(int zone) const;
    void AdjustCameraAssignments(int zone);
    void ZoneNumBeforeSetText(QObject* sender, int col, int row, QString& text);
    void SKeyRNBeforeSetText(QObject* sender, int col, int row, QString& text);
    void SKeyRNSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void SKeyRNKeyPress(QObject* sender, QChar& key);
    void SKeyRNBeforeUpdate(QObject* sender, QString& text);
    void UploadRNClick(QObject* sender);
    void DNloadRNClick(QObject* sender);
    void WLSyrenBeforeSetText(QObject* sender, QString& text);
    void DeKFobBeforeUpdate(QObject* sender, QString& text);
    void DeKFobSetText(QObject* sender);
    void DeSKeySetText(QObject* sender);
    void ZoneNumKeyPress(QObject* sender, QChar& key);
    void ZoneNumDblClick(QObject* sender);
    void ZoneNumSetText(QObject* sender);
    void ZoneNumBeforeUpdate(QObject* sender, QString& text);
    void ZoneNumExit(QObject* sender);
    void ZoneNumKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);

    // --- zones, 2WRF zones and cameras (WLess10Zones.cpp) ---------------------------------------
    void ZonesBeforeSetText(QObject* sender, int col, int row, QString& text);
    void ZonesSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void ZonesSetText(QObject* sender);
    void EnExitGrdSetText(QObject* sender);
    void GeNMTiOut_HHBeforeUpdate(QObject* sender, QString& text);
    void GeNMTiOut_HHSetText(QObject* sender);
    void GeNMTiOut_MMBeforeSetText(QObject* sender, QString& text);
    void ZonesWLBeforeSetText(QObject* sender, int col, int row, QString& text);
    void ZonesWLSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void CamerasGridBeforeSetText(QObject* sender, int col, int row, QString& text);
    void CamerasGridKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    // The top byte of the number registered in a zone (1-32): the kind of device; 0 for none.
    int ZoneDeviceKind(int zone);

    // --- temperatures, standards, PGM outputs, supervision, RF channel (WLess10System.cpp) ------
    void SyTeRaMaxBeforeSetText(QObject* sender, QString& text);
    void SyTeRaMaxBeforeUpdate(QObject* sender, QString& text);
    void SyTeDeTySetText(QObject* sender);
    void SyStdTypeValSetText(QObject* sender);
    void SyPartEnExit(QObject* sender);
    void ZE_PGMSelectCell(QObject* sender, int col, int row, bool& canSelect);
    void TiSVHSetText(QObject* sender);
    void WKPSVolGrdSetText(QObject* sender);
    // The channel table of the band chosen in FaCommFr and of the production data's odd flag;
    // hint receives the range the table allows.
    QList<int> FaRfFrGetTbl(QString& hint) const;
    void FaRfFrBeforeSetText(QObject* sender, QString& text);
    void FaRfFrBeforeUpdate(QObject* sender, QString& text);
    void FaCommFrSetText(QObject* sender);
    void FaRfFrOffKeyPress(QObject* sender, QChar& key);
    void FaRfFrOffBeforeSetText(QObject* sender, QString& text);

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
    // The map module, which nearly every handler consults: looked up again only when the
    // modules change.
    TDataModule* mapModule() const;
    mutable QPointer<TDataModule> mapModule_;
    mutable quint64 mapModuleGeneration_ = 0;

    void adapt(const QString& version) override;
    void refreshDependent() override;

    // Each share registers the handlers its form wiring names.
    void addFrameHandlers(HandlerTable& h);
    void addRefreshHandlers(HandlerTable& h);
    void addLangHandlers(HandlerTable& h);
    void addZonesHandlers(HandlerTable& h);
    // The lists the zone grids' cells put on shared parameters go with the file that had them:
    // the restore overlay knows nothing of them.
    void dropZoneCellLists();
    void addSystemHandlers(HandlerTable& h);
    void addCommHandlers(HandlerTable& h);
    void addFactoryHandlers(HandlerTable& h);
    // The parts of the factory handler (WLess10Factory.cpp).
    void uploadFactoryBlock();
    void downloadFactoryBlock();
    void downloadLanguageAndDefault(QObject* sender);
    bool defaultSetSupported() const;
    void reloadFactoryPage();
    void addDeviceHandlers(HandlerTable& h);
    // Registration grids of the newer numbering take the number checks and key of the zones.
    void adaptDeviceGrids();
    // Writes value into the bits of p's mask for item, as the panel holds them.
    void writeRaw(TParameter* p, int item, int value);
    bool deKFobMarked_ = false;
    void addUsersHandlers(HandlerTable& h);
    void addGroupsHandlers(HandlerTable& h);
    void addTimersHandlers(HandlerTable& h);
    // The parts of the event-groups page the form cannot wire: the account grid's mouse, and the
    // three-state report lists of the groups that report after two-way audio.
    void wireGroupsPage();
    void adaptEventGroupReports();
    // Builds the protocol and interface lists again and fills the communication grid anew.
    void refillCommun();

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
    bool eventGroupFocus_ = false;
};

}  // namespace pravel
