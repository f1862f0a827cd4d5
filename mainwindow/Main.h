#pragma once

// The main window: the installer's workplace. It shows the open customer file's header and the
// programming screen of its panel type, offers the file, session and tool commands, runs the two
// link timers and the supervision of the connection, and is the one way by which the timer
// threads reach the user interface. Closing it ends the program.

#include "foundation/Program.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "mainwindow/LinkSettings.h"
#include "mainwindow/MenuRules.h"
#include "platform/StringList.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QAction;
class QKeySequence;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTcpSocket;
class QTimer;
class QToolBar;

namespace pravel {

namespace db {
class DataSet;
}
class LoadedForm;
class PanelScreenApi;
class StatusBar;
class TCommModem;
class TcpLink;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TParEdit;
class TParameter;
class ThrTimer;

// Codes of the user-code events the main window handles; 1 to 4 come from the link's threads
// and the monitors, the last one from the supervision step.
enum MainUserCode : int {
    ucSupervision = 1,
    ucCloseNotify = 2,
    ucMonitorStatus = 3,
    ucAccountMissing = 4,
    ucServerLost = 101,
};

class TMainForm : public QMainWindow, public MainWindowServices, public LinkWindowServices {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- MainWindowServices and LinkWindowServices (the link's threads read the check boxes
    // and items through copies the user-interface thread keeps current)
    QWidget* MainWidget() override { return this; }
    bool OtherLanguageChecked() const override;
    bool PulseDialing() const override { return !PulseDialNumber.isEmpty(); }
    bool SupervisionTimerEnabled() const override;
    void SetSupervisionTimerEnabled(bool enabled) override;
    void RefreshDockedScreen() override;
    bool CellularDialChecked() const override;
    bool DialOnesChecked() const override;
    bool AutoAnswerChecked() const override;
    bool ViewErrorCountChecked() const override;
    bool LinkTickEnabled() const override;
    void SetLinkTickEnabled(bool on) override;
    bool NewestWirelessScreenExists() const override;
    QString ScreenMessage(const QString& screen, int value) const override;
    QString Caption() const override { return windowTitle(); }
    QString PanelDisplayName() const override;
    void SetConnectionStatus(const QString& text) override;
    void SetReadWrite(const QString& text) override;
    void SetStatusPanel(int panel, const QString& text) override;
    void SetProgressBar(int position) override;
    void ShowPendingMessage(const QString& text) override;
    void Beep() override;
    bool LowCostBoxChecked() const override;
    bool PeripheralsOnlyChecked() const override;
    void PostToWindow(int code) override;
    void RepaintWindow() override;

    // --- components of the form ----------------------------------------------------------
    QMenu* File1 = nullptr;
    QMenu* Comms = nullptr;
    QMenu* Tools = nullptr;
    QMenu* LangMenuMenu = nullptr;
    QToolBar* ToolBar1 = nullptr;
    StatusBar* StatusBar1 = nullptr;
    QWidget* Page = nullptr;
    QLabel* NoFileNote = nullptr;
    QFrame* DBItems = nullptr;
    QFrame* DevVersionsPanel = nullptr;
    QFrame* DBItemsBottomPanel = nullptr;
    QLabel* NameLbl = nullptr;
    QLabel* CurCPName = nullptr;
    QLabel* CurDevSignVerCPLabel = nullptr;
    QLabel* StatIcon = nullptr;
    QLabel* ReadWri = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TDBEdit* FName = nullptr;
    TDBEdit* FVersion = nullptr;
    TDBEdit* Tel = nullptr;
    TDBEdit* DialDelay = nullptr;
    TDBEdit* City = nullptr;
    TDBEdit* Address = nullptr;
    TDBMemo* EMail = nullptr;
    TDBMemo* Comment = nullptr;
    TDBCheckBox* DialGSM = nullptr;
    QCheckBox* DialOnes = nullptr;
    QCheckBox* LowCostPSTN = nullptr;
    TParEdit* APassCode = nullptr;
    TParameter* Msges = nullptr;
    // The texts of the device signatures (grid captions, device names, "N/A"), translated with
    // the window; its Range holds the fallback names of the language and default-set lists.
    TParameter* DevSignMsgs = nullptr;
    QAction* LngEng = nullptr;
    QAction* LngOther = nullptr;
    // An item or action of the form by name (menus by their own action).
    QAction* Item(const QString& name) const;
    // Five items of the recent files: "Cur0" the separator, "Cur1" to "Cur4" the entries.
    std::array<QAction*, 5> Cur{};

    // The two thread timers (link tick and supervision) and the 100 ms status timer.
    ThrTimer* ProtocolTimer() const { return protocolTimer_.get(); }
    // Ends the port's threads and the two timer threads; the window's own end and the end of
    // the program's permanent objects call it before anything those threads reach goes.
    void EndThreads();
    ThrTimer* SupervisionTimer() const { return supervisionTimer_.get(); }
    QTimer* RITmr = nullptr;
    TCommModem* Comm = nullptr;
    TcpLink* CSock = nullptr;
    // The libraries other than the open file's (the move dialog's choice).
    db::DataSet* LibMove = nullptr;
    QString CSockHost;
    quint16 CSockPort = 0;

    // --- state ------------------------------------------------------------------------------
    QString TitleText;                       // the program title of the caption
    std::atomic<bool> Dialing{false};        // a connect sets up the line
    bool StatusHold = false;                 // an empty hint keeps status panel 0
    bool UploadedThisConnection = false;
    std::atomic<bool> ReconnectPending{false};
    std::atomic<bool> InputBlocked{false};   // every input of the program is swallowed
    std::atomic<bool> ServerLost{false};     // the program file went away during a connection
    std::atomic<bool> IgnoreRings{false};
    QByteArray DialString;
    QByteArray PulseDigits;
    QString PulseDialNumber;  // being dialled by line pulses; empty otherwise
    QString LinkNotice;
    int DialDelaySeconds = 0;
    int FileMenuBaseCount = 0;
    LinkSettings Settings;
    // The first activation has not run yet (it stays set when it closes the window).
    bool FirstActivation = true;
    // The start-up ended in a failure: the program ends with a non-zero code.
    bool StartupFailed = false;

    // --- construction, activation, closing
    void FormCreate();
    // The first activation: language, window state, logo, entry passcode, tables, screen.
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();

    // --- settings
    void ApplyCommPortSetting() override;
    bool PanelUsesUsbLink() const override;

    // --- messages from the timer threads, and the application's hooks
    void HandleUserMessage(int code);
    void AppException(const QString& message, FailureKind kind);
    void AppHint(const QString& hint);
    // Status panel 0 shows the text (the end of a command's work) until a hint replaces it.
    void HoldStatusText(const QString& text);
    // The tooltip shown for a hint (range texts in the other language).
    QString AppShowHint(const QString& hint) const;
    void ActiveFormChange(QWidget* active);
    // The enabled command of the window's menus and actions that the key runs; nullptr when none.
    QAction* CommandOfKey(const QKeySequence& keys) const;
    void AppRestore();
    bool AppHelp(int command, const QString& keyword);
    void ShowLinkNotice();
    void AutoDisconnect() override;

    // --- timers
    void ProtocolTimerTick();
    void SupervisionTimerTick();
    void RITmrTimer();
    // The supervision step's test of the program file in a network installation (tests put
    // their own). The supervision thread calls it, so it is swapped under a lock.
    void SetProgramFileReachable(std::function<bool()> test);

    // --- sessions with a panel (their commands are installed by InstallSessions)
    void ConectClick(QObject* sender);
    void OffHookClick(QObject* sender);
    // sender: none for the Device Setup dialog's OK, QuietInit() for the disconnect's
    // re-initialisation (no progress window), anything else for a full set-up.
    void ModInitClick(QObject* sender);
    QObject* QuietInit() const { return quietInit_; }
    void DisconBtnClick(QObject* sender);
    void UploadClick(QObject* sender);
    void DnLoadClick(QObject* sender);
    void DnLoadChgsClick(QObject* sender);
    void LowCostPSTNClick(QObject* sender);
    // The event log, the Tarsel family's language names and the limited code.
    void UplLogClick(QObject* sender);
    void ViewLogClick(QObject* sender);
    void ClearLogClick(QObject* sender);
    void UplLangClick(QObject* sender);
    void SLimCodeClick(QObject* sender);
    // "Enter Quick Registration Mode" / "Enter Service Mode": after a confirmation, the
    // wireless monitor sends the one-code command.
    void EnterQRegModeClick(QObject* sender);
    // Checks or unchecks "Peripherals SN", which has the next Download write the registered
    // devices first.
    void PeriphSNClick(QObject* sender);

    // --- device signatures of the wireless panels (types 10, 11 and 15)
    // The file keeps what the link read of the connected panel in this connection: its devices'
    // signature records, and (types 10 and 15) its language tables and language bytes.
    void SyncDevInfoToNames();
    void SyncLangTablesToNames();
    // The panel carries the language the file selects, or that cannot be told.
    bool LanguageMatchesPanel();
    // The file's device signatures in the wireless screen's grid and the header's version rows.
    void ShowDevSignatures();
    // Header label n (1 to 12) of a device's name (name set) or version: shows the text, and
    // only when there is one. None for another n.
    QLabel* SetDevSignLabel(int n, const QString& text, bool name);
    // Text of line index of DevSignMsgs.
    QString DevSignText(int index) const;
    void PulseDial();
    // A numbered message with its "?" replaced by the display name of the open file's panel.
    QString PanelMsgText(int number, const QString& fallback) const;
    // The panel type of the open file has a link variant of its own and the 300 bps option
    // does not apply (sets the first link variant as a side effect).
    bool NormalModulation() const;
    // The socket's reports.
    void CSockConnect();
    void CSockError(const QString& text, int code);
    // The modem was initialised with its standard modulation command.
    bool StandardModulation = true;
    // The dial time estimate of a dial string (ms).
    static int DialTimeEstimate(const QByteArray& dialString, bool pulse);

    // --- docking
    void PaneV18Change(QObject* sender);
    void RefreshPanelScreen(QObject* sender);
    void UpdateTitle();
    PanelScreenApi* DockedScreen() const;
    int LastDockedType() const { return lastDockedType_; }
    QTabWidget* DockedPanes() const { return dockedPanes_.data(); }
    StringList* PanelHoles() const { return panelHoles_.get(); }
    StringList* SkipList() const { return skipList_.get(); }

    // --- enabling
    void FileNewUpdate(QObject* action);
    void UpdateMenuItems(QObject* sender);
    // Runs every rule now.
    void UpdateAllActions();
    MenuState GatherMenuState() const;

    // --- file commands
    bool CheckSaveChanges();
    void RefreshCustomerList();
    void NewCustomerClick(QObject* sender);
    void NewLibClick(QObject* sender);
    void OpenClick(QObject* sender);
    void DeleteClick(QObject* sender);
    void DelLibClick(QObject* sender);
    void SaveFileClick(QObject* sender);
    void SaveAsClick(QObject* sender);
    bool _SaveFileClick();
    bool _SaveAsClick();
    void MoveClick(QObject* sender);
    void RenameClick(QObject* sender);
    void RenLibClick(QObject* sender);
    void ChangeLibCodeClick(QObject* sender);
    void FileExitItemClick(QObject* sender);
    void ConfigClick(QObject* sender);
    void LngEngClick(QObject* sender);
    void LangMenuClick(QObject* sender);
    void HEXConvertor1Click(QObject* sender);
    void FindClick(QObject* sender);
    void ChangePCClick(QObject* sender);
    void VErrCountClick(QObject* sender);
    void HelpClick(QObject* sender);
    void AboutPravelClick(QObject* sender);
    void EditPasteExecute(QObject* sender);
    // Editor rules of the customer header.
    void TelKeyPress(QObject* sender, QChar& key);
    void DialDelayKeyPress(QObject* sender, QChar& key);
    void TelExit(QObject* sender);
    void EMailKeyPress(QObject* sender, QChar& key);
    void DialGSMClick(QObject* sender);
    void APassCodeEnter(QObject* sender);
    void FormResize();
    // The pending-entry check of the file commands; false stops the command.
    bool PendingEntryCheck(bool settleDataEdits);

    // --- the database out of reach
    // Keeps what the open file holds unsaved (saved, or written to a file the user chooses),
    // then ends the program with code 1.
    void EndOnLostServer();
    // How the program ends; tests replace it.
    std::function<void(int exitCode)> EndProgram;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class AppFilter;
    friend class AppFilter;

    void loadForm();
    void installAppFilter();
    void removeAppFilter();
    void openLibMove();
    void wireCommands(class HandlerTable& handlers);
    void runCommand(const QString& name, QObject* sender);
    void updateRecentItems();
    void applyRules(const MenuRuleSet& rules);
    void setButtonTexts();
    void nameEntryPasscodeDialog();
    void placeHeader(bool onPage);
    void freeDockedScreen();
    void showNoScreenNote(int panelType);
    void clearDevSignLabels();
    bool lostServerRescue();
    void disableCustomerControls();
    void enableCustomerControls();
    void scheduleActionUpdate();
    // What the header holds for this session of the file only: the refresh after a save puts
    // it back.
    struct SessionHeader {
        bool uploaded = false;
        bool z2wrfChecked = false;
        bool dialOnce = false;
        QString accessCode;  // as typed in the header, empty when none was
    };
    SessionHeader keepSessionHeader() const;
    void refreshAfterSave(const SessionHeader& kept);
    // The "Dial Once" box after the "Cellular" box; a click of the user also clears the tick.
    void applyCellularBox(bool clicked);

    std::unique_ptr<ThrTimer> protocolTimer_;
    std::unique_ptr<ThrTimer> supervisionTimer_;
    AppFilter* appFilter_ = nullptr;
    std::unique_ptr<LoadedForm> form_;

    // The session steps that may not run twice at once.
    bool sessionCommand(const char* name, QObject* sender);
    bool connectFailed(QObject* sender);
    bool sendModemCommand(const QByteArray& command, bool showMessage);
    // A Cancel of the progress window while a connect waits for its panel is seen at once, not
    // at the next supervision step.
    void watchConnectCancel();
    QPointer<QWidget> watchedNotify_;
    // A read from the panel that stopped at the link's error limit.
    void tellPanelNotResponding();
    void refreshCheckCopies();
    bool uploadRunning_ = false;
    bool logUploadRunning_ = false;
    bool downloadRunning_ = false;
    bool connecting_ = false;
    bool disconnecting_ = false;
    QObject* quietInit_ = nullptr;
    std::atomic<bool> dialOnesCopy_{false};
    std::atomic<bool> cellularCopy_{false};
    std::atomic<bool> autoAnswerCopy_{true};
    std::atomic<bool> viewErrorsCopy_{false};
    std::atomic<bool> lowCostCopy_{false};

    std::atomic<bool> tickBusy_{false};
    std::atomic<bool> supervisionBusy_{false};
    bool disconnectGuard_ = false;
    bool incomingGuard_ = false;
    bool accountGuard_ = false;
    bool activating_ = false;
    bool inRuleUpdate_ = false;
    bool actionUpdatePending_ = false;
    bool closing_ = false;
    bool formClosed_ = false;
    int controlsDisabled_ = 0;
    int ringCountdown_ = 1;
    int shownCustId_ = 0;
    int lastDockedType_ = 0;
    QPointer<QTabWidget> dockedPanes_;
    QPointer<QWidget> dockedForm_;
    std::unique_ptr<StringList> panelHoles_;
    std::unique_ptr<StringList> skipList_;
    QString helpFile_;
    QString timeText_;  // handed from the supervision thread to the user interface
    std::atomic<bool> timeTextDue_{false};
    std::mutex timeLock_;
    std::mutex reachableLock_;
    std::function<bool()> programFileReachable_;
    // Set at construction: the supervision thread reads it without the data module.
    std::atomic<bool> networkMode_{false};
    ThrTimer* protocolTimerThread_ = nullptr;
    ThrTimer* supervisionTimerThread_ = nullptr;
    std::atomic<bool> serverLostPosted_{false};
    int ruleTicks_ = 0;
    bool otherLanguage_ = false;
};

extern TMainForm* MainForm;

// The time of day of status panel 1: the locale's time text without its seconds.
QString SupervisionTimeText(const QString& localeTime);

}  // namespace pravel
