// The main window's construction, its first activation and its closing.

#include "mainwindow/Main.h"

#include "app/Startup.h"
#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "mainwindow/FileDialogService.h"
#include "foundation/DBControls.h"
#include "foundation/FormLoader.h"
#include "foundation/HintWin.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Scaling.h"
#include "foundation/StandardComponents.h"
#include "link/CommModem.h"
#include "link/ReceiveParser.h"
#include "link/LinkTiming.h"
#include "link/Sender.h"
#include "link/ThrTimer.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/SessionHooks.h"
#include "params/FieldChecks.h"
#include "params/Parameter.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "platform/IniFile.h"
#include "platform/SerialPortList.h"
#include "platform/Threading.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QFontInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QToolBar>

#include <exception>

namespace pravel {

// Set at the start of the constructor and cleared when the window goes or its construction fails,
// so users outside the window's lifetime find null.
TMainForm* MainForm = nullptr;

namespace {

// A menu is represented by the action that opens it. The result is null for a null object and for
// one that is neither menu nor action.
QAction* actionOf(QObject* o)
{
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->menuAction();
    return qobject_cast<QAction*>(o);
}

}  // namespace

// The order matters: services are registered, the form is loaded, FormCreate starts the timers,
// and then the settings go to the link. The window stays disabled at the end; FormActivate enables
// it.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    MainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    SetMainWindowService(this);
    SetLinkWindowService(this);
    EndProgram = [](int exitCode) { QCoreApplication::exit(exitCode); };
    // An exception during the test counts as "not reachable", so none leaves the test on the
    // thread that calls it.
    programFileReachable_ = [] {
        try {
            return QFileInfo::exists(QCoreApplication::applicationFilePath());
        } catch (...) {
            return false;
        }
    };

    // The form resource; its creation handler runs inside, before the rest of the construction.
    try {
        // FormCreate uses the status bar and the actions that loadForm finds, so it can't come
        // first.
        loadForm();
        FormCreate();
    } catch (const StartupEnded&) {
        throw;
    } catch (const std::exception& e) {
        // The window is not usable: the failure is shown and the start ends with an error.
        const QString message = QString::fromUtf8(e.what());
        // C++ does not run the destructor of an object whose constructor throws, so the steps of
        // the destructor are repeated here. The threads end before the message is shown, and none
        // of them works on a half-built window meanwhile.
        EndThreads();
        FormDestroy();
        if (MainForm == this)
            MainForm = nullptr;
        ShowExceptionMessage(message);
        throw StartupEnded(1);
    }

    // Texts, the link settings and the link's start values.
    Link().OnlyChanges = false;
    Dialing = false;
    // Without local settings the defaults of LinkSettings stay in force, for example ModemType 1
    // and TcpPort 0.
    if (Data1 && Data1->LocalIni) {
        Settings = ReadLinkSettings(*Data1->LocalIni);
        // The port numbers of the local settings name the devices.
        SetCommPortIniFile(Data1->LocalIni->FileName());
    }
    ApplyCommPortSetting();
    Link().QZModemMode = Settings.ModemType == mtLineInterface;
    // TCP wins over the PC connection: ModemType 2 with TCPConnect "YES" sets TcpMode and leaves
    // PcConnectMode false. The line interface flag above has no such condition.
    Link().PcConnectMode = Settings.ModemType == mtPcConnect && !Settings.TcpMode;
    Link().TcpMode = Settings.TcpMode;
    Link().MaxSubSeqErrs = Settings.MaxSubSeqErrs;
    Link().TcpTimeoutSeconds = Settings.TcpTimeout;
    Link().HaGsmDlTimeoutMs = Settings.HaGsmDlToMs;
    Link().HaGsmDlCheck = Settings.HaGsmDlCheck != 0;
    if (Settings.TcpMode) {
        CSockHost = Settings.TcpHost;
        // ReadLinkSettings has limited the port to 0 to 65535, so the narrowing loses nothing.
        CSockPort = quint16(Settings.TcpPort);
        // A TCP link has no modem whose state the line panel would show.
        StatIcon->setText(QString());
    }
    Link().ByteIndex = 0;
    Link().WriteSlot = 0;
    Link().ReplySlot = LinkState::kNoReply;
    Link().PanelIdentified = false;
    Link().TransferActive = false;
    Link().ErrorCount = 0;
    InputBlocked = false;
    ServerLost = false;
    DialString.clear();
    PulseDigits.clear();

    // The precise clock counts nanoseconds.
    PerfTicksPerMs = 1.0e6;

    StatusHold = false;
    // Counted before the recent-file items are created, so they are not part of the number.
    FileMenuBaseCount = int(File1->actions().size());
    for (int i = 0; i < int(Cur.size()); ++i) {
        auto* item = new QAction(this);
        item->setObjectName(QStringLiteral("Cur%1").arg(i));
        if (i == 0) {
            item->setSeparator(true);
        } else {
            // Each entry passes itself as the sender, which is how FindClick can tell the entries
            // apart. The separator at index 0 gets no handler.
            connect(item, &QAction::triggered, this, [this, item] { FindClick(item); });
        }
        Cur[size_t(i)] = item;
    }

    Link().ReconnectsLeft = 0;
    ReconnectPending = false;
    Link().RingCount = 0;
    IgnoreRings = false;

    TitleText = CompanyCaption.isEmpty() ? AppTitle : CompanyCaption + QLatin1Char(' ') + AppTitle;
    setWindowTitle(TitleText);

    // The remembered screen font: the window's own, or the system font where that one is the
    // larger choice the screen can take.
    ScreenFontHeight = -QFontInfo(font()).pixelSize();
    // Heights are compared as negative pixel sizes, so a 13 pixel font is -13.
    const int systemHeight = GetScreenFontHeight();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const bool at96 = qFuzzyCompare(screen->logicalDotsPerInch(), 96.0);
        // With -13 for the system and -11 for the window the ratio is about 1.18. A screen 768
        // pixels high allows 1.28, so the system font is taken; one of 600 allows 1.0, and the
        // window's own stays. The tests for zero stand before the division and protect it.
        if (at96 && systemHeight != 0 && systemHeight != ScreenFontHeight && ScreenFontHeight != 0 &&
            qreal(systemHeight) / ScreenFontHeight < qreal(screen->geometry().height()) / 600.0)
            ScreenFontHeight = systemHeight;
    }
    UploadedThisConnection = false;

    StatusBar1->SetPanelText(4, MessageOr(48, QStringLiteral("Off Line")));
    // Disabled until the first activation has asked the passcode and opened the tables.
    setEnabled(false);
}

TMainForm::~TMainForm()
{
    // The threads must have ended before FormDestroy takes away the services and docked pages they
    // can reach. The same order is used when the construction fails.
    EndThreads();
    FormDestroy();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::EndThreads()
{
    // The port's read thread reports to this window and reads its timers: it ends first, then
    // the timer threads, which reach this window and the other permanent objects.
    if (Comm) {
        // The handler goes first, so events raised while the line is being dropped no longer reach
        // the receive parser.
        Comm->SetOnCommEvent(nullptr);
        Comm->HangupCall(false);
    }
    // Afterwards both pointers are null. The timer methods below test for that and then report
    // "not enabled" or do nothing.
    protocolTimer_.reset();
    supervisionTimer_.reset();
}

// Builds the window from the form resource, stores pointers to its parts in the public members,
// and then adds what is created in code: progress bar, status timer, port and socket. The
// parameter components and the command handlers must be registered before the load, which needs
// both.
void TMainForm::loadForm()
{
    RegisterParamComponents();
    HandlerTable handlers;
    wireCommands(handlers);
    // The loaded form is kept because Item looks up its names there for as long as the window
    // lives.
    form_ = std::make_unique<LoadedForm>(FormLoader::Load(this, QStringLiteral(":/forms/MainForm.form"), handlers));
    const LoadedForm& f = *form_;
    File1 = f.Get<QMenu>(QStringLiteral("File1"));
    Comms = f.Get<QMenu>(QStringLiteral("Comms"));
    Tools = f.Get<QMenu>(QStringLiteral("Tools"));
    LangMenuMenu = f.Get<QMenu>(QStringLiteral("LangMenu"));
    ToolBar1 = f.Get<QToolBar>(QStringLiteral("ToolBar1"));
    // The status bar is used without a null test further down, so the form resource has to contain
    // one under this name and of this type.
    StatusBar1 = qobject_cast<StatusBar*>(f.Find(QStringLiteral("StatusBar1")));
    Page = f.Get<QWidget>(QStringLiteral("Page"));
    NoFileNote = f.Get<QLabel>(QStringLiteral("NoFileNote"));
    DBItems = f.Get<QFrame>(QStringLiteral("DBItems"));
    DevVersionsPanel = f.Get<QFrame>(QStringLiteral("DevVersionsPanel"));
    DBItemsBottomPanel = f.Get<QFrame>(QStringLiteral("DBItemsBottomPanel"));
    NameLbl = f.Get<QLabel>(QStringLiteral("NameLbl"));
    CurCPName = f.Get<QLabel>(QStringLiteral("CurCPName"));
    CurDevSignVerCPLabel = f.Get<QLabel>(QStringLiteral("CurDevSignVerCPLabel"));
    FName = f.Get<TDBEdit>(QStringLiteral("FName"));
    FVersion = f.Get<TDBEdit>(QStringLiteral("FVersion"));
    Tel = f.Get<TDBEdit>(QStringLiteral("Tel"));
    DialDelay = f.Get<TDBEdit>(QStringLiteral("DialDelay"));
    City = f.Get<TDBEdit>(QStringLiteral("City"));
    Address = f.Get<TDBEdit>(QStringLiteral("Address"));
    EMail = f.Get<TDBMemo>(QStringLiteral("EMail"));
    Comment = f.Get<TDBMemo>(QStringLiteral("Comment"));
    DialGSM = f.Get<TDBCheckBox>(QStringLiteral("DialGSM"));
    DialOnes = f.Get<QCheckBox>(QStringLiteral("DialOnes"));
    LowCostPSTN = f.Get<QCheckBox>(QStringLiteral("LowCostPSTN"));
    APassCode = f.Get<TParEdit>(QStringLiteral("APassCode"));
    Msges = qobject_cast<TParameter*>(f.Find(QStringLiteral("Msges")));
    DevSignMsgs = qobject_cast<TParameter*>(f.Find(QStringLiteral("DevSignMsgs")));
    LngEng = f.Get<QAction>(QStringLiteral("LngEng"));
    LngOther = f.Get<QAction>(QStringLiteral("LngOther"));

    // The key rules of the telephone and dialling-delay edits are the edits' own filters, so
    // that a whole text can be checked again with them.
    SetKeyPressHandler(Tel, [this](QObject* s, QChar& k) { TelKeyPress(s, k); });
    SetKeyPressHandler(DialDelay, [this](QObject* s, QChar& k) { DialDelayKeyPress(s, k); });
    EMail->setFixedHeight(EMail->fontMetrics().height() + 12);
    Comment->setFixedHeight(Comment->fontMetrics().height() * 2 + 12);
    // The short fields stay short; the texts take the room.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths follow the font: with digits 8 pixels wide this edit gets at most 48 pixels and the
    // passcode edit 112.
    DialDelay->setMaximumWidth(digit * 6);
    APassCode->setMaximumWidth(digit * 14);
    if (auto* grid = qobject_cast<QGridLayout*>(DBItemsBottomPanel->layout())) {
        grid->setColumnStretch(1, 3);
        grid->setColumnStretch(3, 1);
        grid->setColumnStretch(6, 2);
    }
    // The device rows keep to their texts' width, the first column's versions apart from the
    // second column's names.
    if (auto* grid = qobject_cast<QGridLayout*>(DevVersionsPanel->layout()))
        grid->setColumnStretch(grid->columnCount(), 1);
    // A label number missing from the form is skipped.
    for (int n = 1; n <= 6; ++n) {
        if (auto* version = f.Get<QLabel>(QStringLiteral("DevSignVerLabel%1").arg(n)))
            version->setContentsMargins(0, 0, digit * 4, 0);
    }

    ReadWri = new QLabel(QStringLiteral("R"), StatusBar1);
    ReadWri->setObjectName(QStringLiteral("ReadWri"));
    ReadWri->setVisible(false);
    StatusBar1->insertPermanentWidget(0, ReadWri);
    // The link shows the progress of a transfer in panel 2.
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setMaximumHeight(StatusBar1->Panel(2)->sizeHint().height());
    ProgressBar1->setVisible(false);
    StatusBar1->insertPermanentWidget(3, ProgressBar1);

    // The recent files and the rules are right when the File menu opens.
    connect(File1, &QMenu::aboutToShow, this, [this] { UpdateMenuItems(File1); });

    RITmr = new QTimer(this);
    RITmr->setObjectName(QStringLiteral("RITmr"));
    RITmr->setInterval(100);
    connect(RITmr, &QTimer::timeout, this, &TMainForm::RITmrTimer);
    // The ticks come from the event loop of the user-interface thread, so RITmrTimer may use
    // widgets directly, unlike the callbacks of the two thread timers.
    RITmr->start();

    Comm = new TCommModem(this);
    Comm->setObjectName(QStringLiteral("Comm"));
    // The window's own settings of its port; the local settings and the connect command set
    // the port number and the line settings in use later.
    Comm->SetCommPort(2);
    Comm->ConnTimeout = 125;
    Comm->Settings = QStringLiteral("300,n,8,1");
    Comm->SpeakerMode = smDefault;
    // The port's events go to the link's receive parser on the port's read thread.
    Comm->SetOnCommEvent([](TCommModem* sender) { CommReceive(sender); });
    CSock = new TcpLink(this);
    CSock->setObjectName(QStringLiteral("CSock"));
    // The text supplied with the signal is ignored; the message is made anew from the event and
    // its code.
    connect(CSock, &TcpLink::LinkError, this,
            [this](int event, int code, const QString&) { CSockError(TcpLink::ErrorText(event, code), code); });
    // A marker object without behaviour. Its address alone counts, when ModInitClick compares its
    // sender with QuietInit().
    quietInit_ = new QObject(this);
    quietInit_->setObjectName(QStringLiteral("QuietInit"));
}

// Gives null before the form is loaded, so callers that can run early have to test the result.
QAction* TMainForm::Item(const QString& name) const
{
    if (!form_)
        return nullptr;
    return actionOf(form_->Find(name));
}

// --- FormCreate ---------------------------------------------------------------------------------

void TMainForm::FormCreate()
{
    networkMode_ = Data1 && Data1->NetworkMode;
    // The two timer threads; one that does not come up ends the start.
    protocolTimer_ = std::make_unique<ThrTimer>();
    protocolTimerThread_ = protocolTimer_.get();
    // Waits until the thread is up, since its priority and interval are set further down.
    protocolTimer_->WaitCreated();
    supervisionTimer_ = std::make_unique<ThrTimer>();
    supervisionTimerThread_ = supervisionTimer_.get();
    supervisionTimer_->WaitCreated();

    // The application's handlers.
    SetApplicationExceptionHandler([this](const QString& message, FailureKind kind) { AppException(message, kind); });
    installAppFilter();

    // The help file beside the program.
    helpFile_ = ProgramFile(QStringLiteral("PravelHelp.html"));

    protocolTimer_->setPriority(QThread::NormalPriority);
    protocolTimer_->SetInterval(3000);
    protocolTimer_->SetOnTimer([this] { ProtocolTimerTick(); });
    // The protocol timer is prepared but stays off until SetLinkTickEnabled switches it on.
    protocolTimer_->SetEnabled(false);
    supervisionTimer_->setPriority(QThread::NormalPriority);
    supervisionTimer_->SetInterval(CurrentLinkTiming().SupervisionMs);
    supervisionTimer_->SetOnTimer([this] { SupervisionTimerTick(); });
    // Enabled last, after interval and callback are in place. From here on a supervision tick can
    // run on its own thread while the constructor is still at work.
    supervisionTimer_->SetEnabled(true);

    // The third panel gets a name of its own because SetConnectionStatus writes to it. The
    // constructor clears its text again for a TCP link, which relies on this having run.
    StatIcon = StatusBar1->Panel(3);
    StatIcon->setObjectName(QStringLiteral("StatIcon"));
    StatIcon->setText(QStringLiteral("Modem: "));

    AttachLabelHints(this);
    StatusBar1->setToolTip(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    setButtonTexts();
}

// --- the first activation -------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The zero timer lets the show event finish first, so the dialogs of the activation open from
    // the event loop. Several show events may queue several calls; FormActivate's own flags let
    // one of them do the work.
    if (FirstActivation)
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
}

void TMainForm::FormActivate()
{
    // The dialogs and waits below process events, so this method can be called again while it is
    // still running; activating_ stops that second call.
    if (!FirstActivation || activating_ || closing_)
        return;
    // FirstActivation stays set here, so a later call can still do the activation.
    if (FileDialogService* dialogs = FileDialogs(); dialogs && dialogs->EntryDialogVisible())
        return;
    activating_ = true;
    // Clears the flag on each way out, the early returns and exceptions included.
    const auto done = qScopeGuard([this] { activating_ = false; });

    if (RestrictedMode) {
        Item(QStringLiteral("VErrCount"))->setVisible(false);
        Item(QStringLiteral("DefHexPar"))->setVisible(false);
    }
    // Override cursors are stacked, so one restore may not be enough to get the normal cursor
    // back.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    IniFile* ini = Data1 ? Data1->LocalIni.get() : nullptr;
    const QString section = QLatin1String(kConfigSection);
    // The text "2" alone takes this branch; a missing key, a missing settings file and other texts
    // take the second one.
    if (ini && ini->ReadString(section, QStringLiteral("Language"), QStringLiteral("1")) == QLatin1String("2")) {
        LngEngClick(nullptr);
    } else {
        nameEntryPasscodeDialog();
    }
    // Without a settings file the text is empty, which counts as maximised.
    if (WindowStartsMaximised(ini ? ini->ReadString(section, QStringLiteral("WindowState"), QString()) : QString()))
        showMaximized();

    if (RestrictedMode && Data1) {
        Data1->TakeDownLogo();
        // True means refusal here, not success. StartupFailed is left false, so ending this way
        // gives exit code 0.
        if (Data1->AskEntryPasscode()) {
            // Cancelled or wrong: the program ends; the flag stays so that nothing repeats.
            close();
            return;
        }
        QString levelName;
        // The name fills the "?" of the message, so level 4 reads "Passcode accepted. Operator
        // access." with the fallback texts. Level 3 takes its name from the menu item, without the
        // hotkey mark. An unlisted level leaves the name empty.
        switch (Data1->AccessLevel) {
        case 1: levelName = MessageOr(55, QStringLiteral("Supervisor")); break;
        case 2: levelName = MessageOr(56, QStringLiteral("Technician")); break;
        case 3: levelName = StripHotkeyChars(Item(QStringLiteral("Lang"))->text()); break;
        case 4:
            levelName = MessageOr(57, QStringLiteral("Operator"));
            Item(QStringLiteral("DiscADnLoad"))->setVisible(false);
            break;
        default: break;
        }
        ShowNotify(windowTitle(), FillMsg(MessageOr(54, QStringLiteral("Passcode accepted. ? access.")), levelName), true);
        // Events are processed while the notice stands, so the user can close the window during
        // this wait. That is why closing_ is tested afterwards, before the tables are opened.
        while (NotifyNotCancelled())
            WaitAndProcessMessages();
        if (closing_)
            return;
    }
    if (Data1 && Data1->AccessLevel == 3) {
        if (TranslationServices* lang = TranslationService())
            lang->LoadTranslations();
    }

    if (Data1) {
        try {
            Data1->OpenCustomerTables();
        } catch (const std::exception& e) {
            // A database error carries its own message text; other exceptions have just what(),
            // read as UTF-8.
            const auto* dbError = dynamic_cast<const db::DbError*>(&e);
            ShowExceptionMessage(dbError ? dbError->Message() : QString::fromUtf8(e.what()));
            // Must be set before close(), because closeEvent runs inside that call and picks the
            // exit code from this flag.
            StartupFailed = true;
            close();
            return;
        }
    }

    // Cleared after the passcode and the tables have succeeded, so a start that ended early is not
    // taken for a finished one.
    FirstActivation = false;
    setEnabled(true);
    openLibMove();

    if (Item(QStringLiteral("LangMenu"))->isVisible()) {
        const bool translator = Data1 && Data1->AccessLevel == 3;
        Item(QStringLiteral("Lang"))->setVisible(translator);
        Item(QStringLiteral("ExpTFiles"))->setVisible(translator);
    }
    PaneV18Change(nullptr);
    // The menu item as sender asks for the full modem set-up; a null sender or QuietInit() would
    // select another variant. The rules run after it, so they see the state it leaves.
    runCommand(QStringLiteral("ModInitClick"), Item(QStringLiteral("ModInit")));
    UpdateAllActions();
}

// --- closing ---------------------------------------------------------------------------------------

bool TMainForm::FormCloseQuery()
{
    if (NotifyNotCancelled() || ParEditErrorFocus())
        return false;
    if (Link().LinkConnected)
        runCommand(QStringLiteral("DisconBtnClick"), this);
    bool canClose = true;
    if (Data1 && Data1->Customer && Data1->Customer->Active()) {
        // The entry check is repeated after the save question, since saving can itself put the
        // focus on a faulty field.
        canClose = CheckSaveChanges() && !ParEditErrorFocus();
        if (canClose && Data1->CustQ) {
            try {
                // A database error in this query is swallowed, so it can't keep the program open
                // once the user's changes are settled.
                Data1->ReopenDataSet(Data1->CustQ);
                Data1->CustQ->Close();
            } catch (const db::DbError&) {
            }
        }
    }
    if (canClose) {
        // With no reconnects left, the link does not dial again while the files are being closed.
        Link().ReconnectsLeft = 0;
        QGuiApplication::setApplicationDisplayName(AppTitle + QLatin1String(" - Closing Files..."));
        showMinimized();
    }
    return canClose;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A repeated close request is accepted at once, so the questions, the saving and EndProgram
    // are not run a second time.
    if (closing_) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Set before FormClose, so a close request arriving during its work takes the short way above.
    closing_ = true;
    event->accept();
    FormClose();
    EndProgram(StartupFailed ? 1 : 0);
}

void TMainForm::FormClose()
{
    formClosed_ = true;
    if (Data1 && Data1->LocalIni) {
        // FormCloseQuery has already minimised the window, but Qt keeps the maximised flag beside
        // the minimised one, so the earlier state is still readable. Maximised is stored as an
        // empty text, which WindowStartsMaximised turns back into maximised at the next start.
        Data1->LocalIni->WriteString(QLatin1String(kConfigSection), QStringLiteral("WindowState"),
                                     isMaximized() || (windowState() & Qt::WindowMaximized) ? QString()
                                                                                              : QStringLiteral("Normal"));
    }
    // Supervision is switched off before the database closes, so no new round is started during
    // that work.
    if (supervisionTimer_)
        supervisionTimer_->SetEnabled(false);
    if (Data1)
        Data1->SaveAndCloseDatabase();
}

// Undoes the registrations of the construction. It also runs after a failed start, when parts of
// the window may not exist, hence the null tests.
void TMainForm::FormDestroy()
{
    removeAppFilter();
    SetApplicationExceptionHandler(nullptr);
    // The screen's pages go back to the screen before the window goes.
    if (dockedPanes_ && dockedForm_) {
        // The customer header can sit inside the docked pages. It returns to the window's own page
        // first, or it would leave with them.
        if (DBItems && Page)
            DBItems->setParent(Page);
        dockedPanes_->hide();
        dockedPanes_->setParent(dockedForm_);
    }
    dockedPanes_ = nullptr;
    panelHoles_.reset();
    skipList_.reset();
    // Each registration is removed if it still points to this window or its objects; one that has
    // been replaced meanwhile stays.
    if (MainWindowService() == this)
        SetMainWindowService(nullptr);
    if (LinkWindowService() == this)
        SetLinkWindowService(nullptr);
    if (LinkComm() == Comm)
        SetLinkComm(nullptr);
    if (CSock && CurrentLinkSocket() == CSock)
        SetLinkSocket(nullptr);
}

// --- services -----------------------------------------------------------------------------------------

bool TMainForm::OtherLanguageChecked() const
{
    return LngOther && LngOther->isChecked();
}

bool TMainForm::SupervisionTimerEnabled() const
{
    return supervisionTimer_ && supervisionTimer_->Enabled();
}

void TMainForm::SetSupervisionTimerEnabled(bool enabled)
{
    if (supervisionTimer_)
        supervisionTimer_->SetEnabled(enabled);
}

// Takes the values that the link's threads read in place of the widgets. Each condition must match
// the one in the corresponding Checked method, or the two threads would get different answers. It
// reads widgets, so it belongs on the user-interface thread.
void TMainForm::refreshCheckCopies()
{
    cellularCopy_ = DialGSM && DialGSM->isChecked();
    dialOnesCopy_ = DialOnes && DialOnes->isChecked();
    QAction* autoAnswer = Item(QStringLiteral("AutoAn"));
    autoAnswerCopy_ = autoAnswer && autoAnswer->isVisible() && autoAnswer->isChecked();
    QAction* errors = Item(QStringLiteral("VErrCount"));
    viewErrorsCopy_ = errors && errors->isChecked();
    // isHidden tells whether the box itself was hidden. isVisible would also be false when a
    // parent is not shown, and a ticked box would then count as clear.
    lowCostCopy_ = LowCostPSTN && !LowCostPSTN->isHidden() && LowCostPSTN->isEnabled() && LowCostPSTN->isChecked();
}

// Widgets may be touched on the user-interface thread alone. Other threads get the copy, which can
// be as old as the last refreshCheckCopies.
bool TMainForm::CellularDialChecked() const
{
    if (IsUiThread())
        return DialGSM && DialGSM->isChecked();
    return cellularCopy_;
}

bool TMainForm::DialOnesChecked() const
{
    if (IsUiThread())
        return DialOnes && DialOnes->isChecked();
    return dialOnesCopy_;
}

bool TMainForm::AutoAnswerChecked() const
{
    if (IsUiThread()) {
        QAction* item = Item(QStringLiteral("AutoAn"));
        // A hidden item counts as unchecked, whatever its tick says.
        return item && item->isVisible() && item->isChecked();
    }
    return autoAnswerCopy_;
}

bool TMainForm::ViewErrorCountChecked() const
{
    if (IsUiThread()) {
        QAction* item = Item(QStringLiteral("VErrCount"));
        return item && item->isChecked();
    }
    return viewErrorsCopy_;
}

// Has no copy for other threads and reads the item directly, so it is meant for the user-interface
// thread. A disabled item counts as unchecked.
bool TMainForm::PeripheralsOnlyChecked() const
{
    const QAction* periphSN = Item(QStringLiteral("PeriphSN"));
    return periphSN && periphSN->isEnabled() && periphSN->isChecked();
}

bool TMainForm::LowCostBoxChecked() const
{
    if (IsUiThread())
        return LowCostPSTN && !LowCostPSTN->isHidden() && LowCostPSTN->isEnabled() && LowCostPSTN->isChecked();
    return lowCostCopy_;
}

// Posting returns without waiting for the window to handle the code.
void TMainForm::PostToWindow(int code)
{
    PostUserCode(this, code);
}

void TMainForm::RepaintWindow()
{
    repaint();
}

void TMainForm::SetProgramFileReachable(std::function<bool()> test)
{
    // Held for the exchange, so a caller using the same lock never meets a half-replaced function.
    std::lock_guard<std::mutex> lock(reachableLock_);
    programFileReachable_ = std::move(test);
}

bool TMainForm::LinkTickEnabled() const
{
    return protocolTimer_ && protocolTimer_->Enabled();
}

void TMainForm::SetLinkTickEnabled(bool on)
{
    if (protocolTimer_)
        protocolTimer_->SetEnabled(on);
}

bool TMainForm::NewestWirelessScreenExists() const
{
    return DynFormInstance(QStringLiteral("panWLess_10")) != nullptr;
}

// Looks a value up in the "Msges" list of a screen that already exists; it does not create one.
// The result is empty when the screen, its list or the value is missing. The first list of that
// name decides.
QString TMainForm::ScreenMessage(const QString& screen, int value) const
{
    auto* api = dynamic_cast<PanelScreenApi*>(DynFormInstance(screen));
    if (!api)
        return QString();
    for (QObject* component : api->ScreenComponents()) {
        auto* list = qobject_cast<TParameter*>(component);
        if (list && list->objectName() == QLatin1String("Msges")) {
            // A negative line means that the value is not in the list.
            const int line = list->FindLookUpValue(value);
            return line < 0 ? QString() : list->GetLookUpName(line);
        }
    }
    return QString();
}

void TMainForm::SetConnectionStatus(const QString& text)
{
    if (StatIcon)
        StatIcon->setText(text);
}

void TMainForm::SetReadWrite(const QString& text)
{
    if (ReadWri)
        ReadWri->setText(text);
}

void TMainForm::SetStatusPanel(int panel, const QString& text)
{
    if (StatusBar1)
        StatusBar1->SetPanelText(panel, text);
}

// A negative position hides the bar. Larger values than 100 are cut to 100, because QProgressBar
// ignores values outside its range and would stay at the old position: 130 shows as 100.
void TMainForm::SetProgressBar(int position)
{
    if (!ProgressBar1)
        return;
    ProgressBar1->setVisible(position >= 0);
    if (position >= 0)
        ProgressBar1->setValue(std::min(position, 100));
}

void TMainForm::ShowPendingMessage(const QString& text)
{
    MsgBox(text, windowTitle(), MB_ICONINFORMATION | MB_OK);
}

void TMainForm::Beep()
{
    QApplication::beep();
}

// Reads the file again and not Settings, so a number changed since the start takes effect with the
// next call. It replaces the port 2 set in loadForm; "300" or "COM3" gives port 1.
void TMainForm::ApplyCommPortSetting()
{
    const QString text = Data1 && Data1->LocalIni
                             ? Data1->LocalIni->ReadString(QLatin1String(kConfigSection), QStringLiteral("CommPort"),
                                                           QStringLiteral("1"))
                             : QStringLiteral("1");
    if (Comm)
        Comm->SetCommPort(CommPortOf(text));
}

bool TMainForm::PanelUsesUsbLink() const
{
    // The version is read from the current customer record, so the table must be open and a file
    // selected; a CurCustId of 0 counts as none.
    if (!Data1 || !Data1->Customer || !Data1->Customer->Active() || Data1->CurCustId == 0)
        return false;
    return UsbCablePanel(Data1->CPType, Data1->Customer->FieldByName(QStringLiteral("Version")).AsString());
}

}  // namespace pravel
