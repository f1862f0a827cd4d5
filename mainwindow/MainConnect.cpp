// Opening the line to a panel: the set-up of the port or modem, the connect command (modem
// dialling with its own AT commands, the line interface's pulse dialling, the TCP socket, the
// direct cable) and the answer of a ringing line. Everything runs on the user-interface thread
// and serves its events while it waits; the progress window's Cancel ends a connect.

#include "mainwindow/Main.h"

#include "app/CommLog.h"
#include "app/HiddenProcess.h"
#include "customers/Data1.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/StandardComponents.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "link/CommModem.h"
#include "link/LinkTick.h"
#include "link/ModemLinesIni.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/ThrTimer.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/SessionHooks.h"
#include "mainwindow/WirelessScreenApi.h"
#include "params/DisplayNames.h"
#include "params/FieldChecks.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace pravel {

namespace {

// The fallback goes along with the number in the same lookup, so a message box here still has
// English wording when the message table gives none for that number.
QString text(int number, const char* fallback)
{
    return MessageOr(number, QString::fromLatin1(fallback));
}

// Reads the link settings anew on each call, so a change made in the configuration since the
// window last filled its own Settings takes effect. With no data module or no ini file the result
// is a default-built LinkSettings.
LinkSettings freshSettings()
{
    return Data1 && Data1->LocalIni ? ReadLinkSettings(*Data1->LocalIni) : LinkSettings();
}

// The access code the program presents to the panel: as many bytes as the access-code parameter
// takes, from the image, or from the header's editor when the user typed a code there.
QByteArray accessCodeToSend(const TParEdit* editor, bool halveMultiByte)
{
    if (!Data1)
        return QByteArray();
    const TParameter* code = Data1->AccessCodeParam.data();
    if (!code)
        return QByteArray();
    // MaxLength counts characters, while the result counts bytes. Four-bit characters go two to a
    // byte, so a code of 4 characters takes 2 bytes. Multi-byte integers are halved only for
    // ConectClick, which passes true; OffHookClick passes false.
    int length = code->MaxLength();
    if (code->CharLength() == cl4Bits || (halveMultiByte && code->DataType() == dtMBInt))
        length /= 2;
    // The result keeps this length whatever happens below: it stays filled with spaces when no
    // source is found or the source does not cover the address range. A negative length counts as
    // zero.
    QByteArray bytes(std::max(length, 0), ' ');
    const QString typed = editor ? editor->text() : QString();
    const TDataInfo* source = nullptr;
    int address = 0;
    // An empty editor, or one whose text holds an asterisk, counts as no typed code, and the code
    // is taken from the parameter image. Other text selects the Temp buffer at the address of
    // Pravel_PCode.
    if (typed.isEmpty() || typed.contains(QLatin1Char('*'))) {
        source = Data1->ParData;
        address = code->Address();
    } else if (Data1->Pravel_PCode) {
        source = Data1->Temp;
        address = Data1->Pravel_PCode->Address();
    }
    if (source && source->Contains(address, length))
        bytes = source->Buffer().mid(address, length);
    return bytes;
}

}  // namespace

// Puts the model name together from what is open: CP_Name from the panel table and Version from
// the customer record. A table that is closed or empty leaves its part blank, and without a data
// module the type is 0, so this can be called at any time.
QString TMainForm::PanelDisplayName() const
{
    QString name;
    QString version;
    int type = 0;
    if (Data1) {
        type = Data1->CPType;
        if (Data1->CPPar && Data1->CPPar->Active() && !Data1->CPPar->IsEmpty())
            name = Data1->CPPar->FieldByName(QStringLiteral("CP_Name")).AsString();
        if (Data1->Customer && Data1->Customer->Active() && !Data1->Customer->IsEmpty())
            version = Data1->Customer->FieldByName(QStringLiteral("Version")).AsString();
    }
    return CPModelName(name, type, version);
}

QString TMainForm::PanelMsgText(int number, const QString& fallback) const
{
    return FillMsg(MessageOr(number, fallback), PanelDisplayName());
}

// True when the panel is to be reached with the standard modulation, false when Bell 103 is
// needed. SetLinkVariant runs on each call, even when the low-cost line option then turns the
// answer to false.
bool TMainForm::NormalModulation() const
{
    const int type = Data1 ? Data1->CPType : 0;
    return SetLinkVariant(type) && !LowCostPstnSelected();
}

// Estimates in milliseconds how long the modem needs to dial and get an answer; ConectClick waits
// that long after ATD. Pulse dialling "9,20" costs two character times (9 and 0), one comma, 9 + 2
// = 11 pulse steps, the extra for the zero, and the answer time.
int TMainForm::DialTimeEstimate(const QByteArray& dialString, bool pulse)
{
    const LinkTiming t = CurrentLinkTiming();
    int ms = 0;
    bool afterComma = false;
    for (const char c : dialString) {
        if (c == ',') {
            ms += t.DialCommaMs;
            afterComma = true;
            continue;
        }
        // The character right after a comma pays no character time of its own, though a pulse
        // digit there still pays for its steps.
        if (!afterComma)
            ms += pulse ? t.DialPulseCharMs : t.DialToneCharMs;
        afterComma = false;
        if (pulse && c >= '0' && c <= '9') {
            // A zero is sent as ten pulses but its digit value adds no steps, so its time comes
            // from the separate zero allowance.
            ms += (c - '0') * t.DialPulseStepMs;
            if (c == '0')
                ms += t.DialPulseZeroMs;
        }
    }
    return ms + t.DialAnswerMs;
}

// Sends a command to the modem and waits for its "OK"; the answer is looked for from now on.
bool TMainForm::sendModemCommand(const QByteArray& command, bool showMessage)
{
    LinkState& l = Link();
    // Skips whatever the modem sent earlier. This has to come before the output: done afterwards,
    // it could skip a quick answer to this very command and the wait would run out.
    l.ReadSlot = l.WriteSlot.load();
    CommLogSending(command);
    Comm->SetOutput(command);
    return WaitReply(showMessage);
}

// --- the port and modem set-up ----------------------------------------------------------------

void TMainForm::ModInitClick(QObject* sender)
{
    LinkState& l = Link();
    const LinkTiming t = CurrentLinkTiming();
    l.ModemInitActive = true;
    // Over TCP there is no port or modem to set up, so only the tick interval changes. It grows
    // with the configured timeout: a TcpTimeout of 3 gives the normal tick plus three units, and a
    // negative one counts as 0.
    if (Settings.TcpMode) {
        ProtocolTimer()->SetInterval(t.LinkTickMs + t.TcpTimeoutUnitMs * std::max(Settings.TcpTimeout, 0));
        return;
    }
    const bool quiet = sender == quietInit_;
    // The port is closed before its settings change and is opened again only near the end. The
    // early returns below therefore leave it closed, which ConectClick and OffHookClick take as no
    // line to use.
    Comm->SetPortOpen(false);
    ResetUsbComPort(Comm->CommPort());
    DelayMs(t.PortResetWaitMs);
    StandardModulation = true;
    ProtocolTimer()->SetInterval(t.LinkTickMs);
    Comm->StandartModulation = stDefault;

    const auto done = [] {
        if (NotifyNotCancelled())
            CloseNotify();
    };
    // With a sender the port, modem type and driver are read again and checked; without one the
    // port is reopened with the modem type, driver and line modes already held.
    if (sender) {
        ApplyCommPortSetting();
        const LinkSettings s = freshSettings();
        Settings.ModemType = s.ModemType;
        Settings.ModemDriver = s.ModemDriver;
        Settings.DialPrefix = s.DialPrefix;
        Settings.DialMode = s.DialMode;
        bool configured = s.ModemTypeConfigured;
        if (configured) {
            l.QZModemMode = s.ModemType == mtLineInterface;
            l.PcConnectMode = s.ModemType == mtPcConnect;
            // The line interface and the direct cable need no modem driver, so a configured port
            // is enough for them. A modem counts as configured once a driver is named.
            if (l.QZModemMode || l.PcConnectMode) {
                configured = s.CommPortConfigured;
            } else {
                configured = !s.ModemDriver.isEmpty();
                Settings.Bell103Driver = s.ModemDriver.contains(QLatin1String("QZ Bell 103 Modem"));
            }
        }
        if (!configured) {
            MsgBox(text(23, "No modem is configured.\nPlease define a modem at Communications, Modem Configuration."),
                   TitleText, MB_ICONINFORMATION);
            done();
            return;
        }
    }
    const bool normal = NormalModulation();
    // The flag set at the top survives only for a modem with standard modulation. NormalModulation
    // is asked after the modem type has been reread, so both parts of the test are current.
    if (l.QZModemMode || l.PcConnectMode || !normal)
        l.ModemInitActive = false;

    const bool modem = !l.QZModemMode && !l.PcConnectMode;
    if (!modem) {
        StandardModulation = false;
        Comm->SetModemProvProp(QString());
        StatIcon->setText(QStringLiteral("Modem: "));
        Comm->Settings = l.QZModemMode ? QStringLiteral("300,n,8,1") : QStringLiteral("2400,n,8,1");
        // DTR and RTS are raised at once only for the direct cable. On the line interface they
        // work the telephone line: PulseDial makes its pulses with DTR and raises RTS after the
        // digits, so they must start low.
        Comm->SetDTREnable(l.PcConnectMode.load());
        Comm->SetRTSEnable(l.PcConnectMode.load());
    } else {
        if (!quiet) {
            ShowNotify(TitleText, text(4, "Initializing modem. Please wait."), false);
            DelayMs(t.ModemInitShownMs);
        }
        Comm->Settings = QStringLiteral("9600,n,8,1");
        if (sender) {
            if (DockedScreen() && dockedPanes_ && dockedPanes_->isVisible() && !normal) {
                StandardModulation = false;
                if (!Settings.Bell103Driver)
                    Comm->StandartModulation = stFalse;
            }
            // The driver's settings are stored in the ini file as hex text under the driver's name
            // and turned into bytes here. Without a driver name, or when the configuration is not
            // accepted, the set-up stops before the port is opened.
            QByteArray configuration;
            if (Data1 && Data1->LocalIni && !Settings.ModemDriver.isEmpty())
                configuration = ConvertHexString(Data1->LocalIni->ReadString(QStringLiteral("ModemDrivers"),
                                                                             Settings.ModemDriver, QString())
                                                     .toLatin1(),
                                                 true);
            if (Settings.ModemDriver.isEmpty() || !SetModemConfig(Settings.ModemDriver, configuration)) {
                MsgBox(text(14, "The computer is not receiving a response from the modem."), TitleText,
                       MB_ICONINFORMATION);
                done();
                return;
            }
            Comm->SetModemProvProp(Settings.ModemDriver);
        }
        Comm->SetDTREnable(true);
        Comm->SetRTSEnable(true);
    }

    // The port: two tries; the waits let the window work meanwhile.
    for (int attempt = 0; attempt < 2 && !Comm->PortOpen(); ++attempt) {
        if (!Comm->SetPortOpen(true) && attempt == 0)
            DelayMs(t.PortOpenRetryWaitMs);
        DelayMs(t.PortOpenSettleMs);
    }
    if (!Comm->PortOpen()) {
        // The reason (no such device, no access to it) goes with the message.
        QString message = Comm->LastOpenError();
        if (sender)
            message = text(68, "CommPort is not available.") + QLatin1Char('\n') + message;
        MsgBox(message, TitleText, MB_ICONINFORMATION);
    } else if (modem) {
        DelayMs(t.ModemCommandWaitMs);
        const QString command = StandardModulation ? QStringLiteral("AT ") + Comm->ModulationCcitt
                                                   : QStringLiteral("AT X0 S10=255 ") + Comm->ModulationBell;
        CommLog("Initializing modem: %s\n", qUtf8Printable(command));
        sendModemCommand(command.toLatin1() + '\r', true);
        const QString status = StatIcon->text();
        // The text "Modem: " takes 7 characters, so the modem's own message starts at index 7;
        // "Modem: NO MESSAGE" matches. The port is closed then, and also when the user cancelled
        // the progress window, so that a later connect does not dial on it.
        if ((status.size() > 14 && status.mid(7, 7) == QLatin1String("NO MESS")) || (!quiet && !NotifyNotCancelled()))
            Comm->SetPortOpen(false);
    }
    done();
}

// --- connect -------------------------------------------------------------------------------------

void TMainForm::watchConnectCancel()
{
    TspeNotify* notify = speNotify();
    // The signal is connected once for each progress window. Connecting again on each connect
    // would make one Cancel post the message several times.
    if (!notify || watchedNotify_ == notify)
        return;
    watchedNotify_ = notify;
    connect(notify, &TspeNotify::Cancelled, this, [this] {
        // Cancel is passed on only while the link tick runs and the panel has not been identified.
        // During dialling the tick is stopped, and ConectClick looks for Cancel itself.
        if (protocolTimer_ && protocolTimer_->Enabled() && !Link().PanelIdentified)
            PostToWindow(ucSupervision);
    });
}

void TMainForm::ConectClick(QObject* sender)
{
    // With a sender this is a new attempt by the user: the input is checked, the dial string built
    // and the access code set. Without one it repeats the last attempt with the values left from
    // it.
    LinkState& l = Link();
    const LinkTiming t = CurrentLinkTiming();
    if ((Data1 && Data1->Quiet) || ServerLost || ParEditErrorFocus() || connecting_)
        return;
    if (!Data1 || Data1->CurCustId == 0 || l.LinkConnected || ProtocolTimer()->Enabled())
        return;
    // The waits below serve window events, so a second click can arrive while this call is still
    // running. The flag turns it away, and the guard object clears it on each way out.
    connecting_ = true;
    watchConnectCancel();
    struct Done {
        TMainForm* w;
        ~Done() { w->connecting_ = false; }
    } doneGuard{this};

    // Stays false when the attempt is repeated without a sender, so a repeat places a single call
    // and leaves out the first call and its hang-up.
    bool callbackMode = false;
    if (sender) {
        if (ValidateMaskEdit(Tel) || ValidateMaskEdit(DialDelay))
            return;
        // A line that is dialled needs a number; nothing is changed or opened without one.
        if (!Settings.TcpMode && !l.PcConnectMode && Tel->text().trimmed().isEmpty()) {
            MsgBox(QStringLiteral("You cannot connect CP. The telephone number is empty."), TitleText, MB_ICONINFORMATION);
            return;
        }
        l.ReconnectsLeft = 3;
        l.ClearErrors();
        const bool normal = NormalModulation();
        if (Settings.TcpMode) {
            // Only the newest wireless panels are reached over TCP/IP; the relay tells them
            // apart by the identifier their screen holds.
            QWidget* screen = DynFormInstance(QStringLiteral("panWLess_10"));
            if (!screen)
                return;
            QByteArray clientId;
            auto* wireless = dynamic_cast<WirelessScreenApi*>(screen);
            const auto* cpid = qobject_cast<QLineEdit*>(DynFormControl(screen, QStringLiteral("InCPID")));
            if (Settings.CpidMode) {
                // An empty identifier field is replaced by "0" and the product serial number, so
                // serial 1234 is sent as 01234. Outside CpidMode the identifier comes from the
                // account cell of the grid instead. Whichever is used, an empty result ends the
                // attempt before any link state has it.
                if (cpid && cpid->text().isEmpty()) {
                    const QString serial = wireless ? wireless->GetProdSerialText() : QString();
                    if (serial.isEmpty()) {
                        MsgBox(text(128, "Connection is not possible. The CP ID is empty and the product SN is "
                                         "missing or invalid."),
                               TitleText, MB_ICONINFORMATION);
                        return;
                    }
                    clientId = "0" + serial.toLatin1();
                } else {
                    clientId = cpid ? cpid->text().toLatin1() : QByteArray();
                }
            } else if (const auto* commun = qobject_cast<TParamGrid*>(DynFormControl(screen, QStringLiteral("Commun")))) {
                clientId = commun->GetEditText(4, 1).toLatin1();
            }
            if (clientId.isEmpty()) {
                MsgBox(Settings.CpidMode ? text(126, "You cannot connect CP. QZAS CP ID is empty.")
                                         : text(107, "You cannot connect CP. Account No 1 is empty."),
                       TitleText, MB_ICONINFORMATION);
                return;
            }
            l.ClientId.Set(clientId);
        } else if (!l.PcConnectMode) {
            // Holds one second more than the delay typed, because the countdowns start from this
            // value minus 1: "20" is stored as 21 and counts from 20. An empty field gives 12 and
            // counts from 11.
            DialDelaySeconds = DialDelay->text().trimmed().isEmpty() ? 12 : DialDelay->text().trimmed().toInt() + 1;
            DialString = (Settings.DialPrefix + Tel->text()).toLatin1();
            if (!l.QZModemMode && !normal && !Comm->ModulationKnown) {
                MsgBox(PanelMsgText(72, QStringLiteral("It is not possible to connect ? Control Panel.\rThe Modem does "
                                                       "not support Bell 103 Modulation Type.")),
                       TitleText, MB_ICONINFORMATION);
                return;
            }
            // The modem is set up again only when it is prepared for the other modulation. If that
            // fails the port stays closed, and the port check further down ends the connect
            // without dialling.
            if (!l.QZModemMode && normal != StandardModulation)
                ModInitClick(sender);
            // The modem was set up before this file was open: the full-speed mode follows the
            // panel now being dialled.
            l.ModemInitActive = !l.QZModemMode && normal;
            // A visible but disabled box counts as dial once whatever its check mark says; a
            // hidden one does not count at all. The two-call sequence is used when neither this
            // nor the cellular option applies.
            const bool dialOnce = !DialOnes->isHidden() && (!DialOnes->isEnabled() || DialOnes->isChecked());
            const bool cellular = !DialGSM->isHidden() && DialGSM->isChecked();
            callbackMode = !dialOnce && !cellular;
        }
        l.SetPanelAccessCode(accessCodeToSend(APassCode, true));
    } else if (l.LinkVariant == 5) {
        UploadedThisConnection = false;
    }
    if (sender)
        UploadedThisConnection = false;
    IgnoreRings = false;
    l.CallAnswered = false;

    if (!Settings.TcpMode) {
        // An open port is required here, except for a direct cable panel that is linked over USB.
        if (!(Comm->PortOpen() || (l.PcConnectMode && PanelUsesUsbLink())))
            return;
        if (!l.PcConnectMode) {
            // A modem or the line interface dials.
            if (DialString.isEmpty())
                return;
            const bool modem = !l.QZModemMode;
            // Mode 0 is pulse and mode 1 is tone, and either is set with its own command before
            // dialling. Any other value leaves the modem on the method it has.
            const int dialMode = freshSettings().DialMode;
            const auto failure = [&] {
                // Clearing the repeats first keeps the disconnect below from leading to another
                // attempt after a cancelled or failed dial.
                l.ReconnectsLeft = 0;
                Dialing = false;
                DisconBtnClick(sender);
            };
            // A dial the modem ends (BUSY, NO DIALTONE, NO CARRIER, ERROR) ends the attempt as
            // soon as the answer comes, and the installer is told which it was.
            const auto dialEnded = [&] {
                const int end = l.DialFailed();
                if (!end)
                    return false;
                // The attempt is wound up before the message is shown, so the line is not held
                // while the installer reads it.
                failure();
                MsgBox(ModemCallEndMessage(end), TitleText, MB_ICONINFORMATION);
                return true;
            };
            // Waits ms for the dial to go on (Cancel ends the wait); false when the modem ended it.
            const auto waitDial = [&](int ms) {
                WaitLinkCondition([&l] { return l.DialFailed() != 0; }, ms, true);
                // Running out of time is the good outcome here: the modem has had its time to dial
                // and reported no end to the call.
                return !dialEnded();
            };
            // The modem's "OK" to a dial that leaves it in command mode; false when the attempt
            // ended.
            const auto dialOk = [&] {
                if (WaitReply(true))
                    return true;
                // dialEnded already does the clean-up when the modem gave a reason. The plain
                // failure is for a missing answer, so the clean-up runs once in either case.
                if (!dialEnded())
                    failure();
                return false;
            };
            if (modem && dialMode <= 1) {
                if (!sendModemCommand(dialMode == 0 ? "ATP\r" : "ATT\r", true)) {
                    failure();
                    return;
                }
            }
            const int estimate = DialTimeEstimate(DialString, dialMode == 0);
            // The link tick must not run while the modem is still dialling; it is started again at
            // the common end.
            ProtocolTimer()->SetEnabled(false);
            Dialing = true;
            const QString dialing = text(34, "Dialing") + QLatin1Char(' ') + QString::fromLatin1(DialString);
            const auto show = [&](const QString& message) {
                if (NotifyNotCancelled())
                    SetNotifyText(message);
                else
                    ShowNotify(TitleText, message, true);
            };
            const auto countdown = [&](int from, const QString& what) {
                for (int n = from; n >= 1; --n) {
                    // Cancel is looked for before each step but not after the last one. A caller
                    // that must notice a Cancel in the final step has to test for it itself, as
                    // the wait between the two calls does.
                    if (!NotifyNotCancelled() || l.DialFailed())
                        return false;
                    SetNotifyText(QString::number(n) + QLatin1Char(' ') + what);
                    WaitLinkCondition([&l] { return l.DialFailed() != 0; }, t.CountdownStepMs, true);
                }
                return !l.DialFailed();
            };
            QString message = dialing;
            // The first call only rings the panel and is hung up again; after a pause the second
            // call makes the connection.
            if (callbackMode) {
                show(dialing + QLatin1Char('\r') + PanelMsgText(5, QStringLiteral("First Call ? Control Panel.")));
                // PulseDial counts down the dialing delay itself, so the countdown below is for
                // the modem only. Lowering both lines afterwards lets go of the telephone line.
                if (!modem) {
                    PulseDigits = DialString;
                    PulseDialNumber = QString::fromLatin1(DialString);
                    PulseDial();
                    Comm->SetDTREnable(false);
                    Comm->SetRTSEnable(false);
                } else if (Comm->DialSuffix == QLatin1String(";")) {
                    // The semicolon keeps the modem in command mode after dialling, so it answers
                    // "OK" and that answer is waited for. Without it no "OK" is due, and only the
                    // end of the call is watched for.
                    l.AwaitDial();
                    Comm->SetOutput("ATD" + DialString + ";\r");
                    if (!waitDial(estimate) || !dialOk())
                        return;
                } else {
                    l.AwaitDial();
                    Comm->SetOutput("ATD" + DialString + "\r");
                    if (!waitDial(estimate))
                        return;
                }
                if (modem && !countdown(DialDelaySeconds - 1, text(35, "seconds of dialing delay remaining."))) {
                    if (!dialEnded())
                        failure();
                    return;
                }
                // The first call is ended on purpose: what the modem says to that is no answer
                // to the second call.
                l.DialAwaited = false;
                Comm->SetOutput("ATH\r");
                if (!countdown(t.CallbackGapSeconds,
                               PanelMsgText(7, QStringLiteral("sec. remain before Second Call ? Control Panel."))) ||
                    !NotifyNotCancelled()) {
                    failure();
                    return;
                }
                message = dialing + QLatin1Char('\r') + PanelMsgText(6, QStringLiteral("Second Call ? Control Panel."));
            }
            show(message);
            // The delay belongs to the first call. At 0, PulseDial skips its countdown and makes
            // its fixed short wait instead.
            DialDelaySeconds = 0;
            if (!modem) {
                // PulseDial empties both members when it is done, so they are filled again for
                // this call.
                PulseDigits = DialString;
                PulseDialNumber = QString::fromLatin1(DialString);
                PulseDial();
            } else {
                const QByteArray method = dialMode == 0 ? "ATP\r" : dialMode == 1 ? "ATT\r" : "AT\r";
                if (!sendModemCommand(method, true)) {
                    failure();
                    return;
                }
                // Old answers are skipped and the watch for a failed dial is started before the
                // dial command goes out, so that an early BUSY belongs to this call.
                l.ReadSlot = l.WriteSlot.load();
                l.AwaitDial();
                if (StandardModulation) {
                    Comm->SetOutput("ATD" + DialString + "\r");
                    if (!waitDial(estimate))
                        return;
                } else if (Comm->DialSuffix == QLatin1String(";")) {
                    // Dials and stays in command mode, waits longer for the Bell 103 panel to pick
                    // up, then ATA makes the modem take the answering side of the connection.
                    Comm->SetOutput("ATD" + DialString + ";\r");
                    if (!waitDial(estimate + t.Bell103AnswerMs) || !dialOk())
                        return;
                    Comm->SetOutput("ATA\r");
                } else {
                    Comm->SetOutput("ATD" + DialString + Comm->DialSuffix.toLatin1() + "\r");
                }
            }
            if (!NotifyNotCancelled()) {
                failure();
                return;
            }
        }
    }

    // Common end: the link tick takes over.
    if (Data1)
        Data1->ConnectInProgress = true;
    // These flags must be reset before the tick timer starts, since the tick would otherwise begin
    // with the state of the previous connection.
    l.CallbackWait = false;
    l.PanelIdentified = false;
    l.TransferActive = false;
    l.HangUpPending = false;
    const QString attempting = text(27, "Attempting to connect. Please wait.");
    if (NotifyNotCancelled()) {
        SetNotifyText(attempting);
    } else if (Settings.TcpMode || l.PcConnectMode) {
        ShowNotify(TitleText, attempting, true);
        if (Settings.TcpMode) {
            // The socket is disconnected first, so that no earlier connection is carried into the
            // new one.
            CSock->Disconnect();
            SetLinkSocket(CSock);
            CSock->ConnectToHost(CSockHost, CSockPort);
        }
    }
    // The direct cable does not use the tick to connect: the detection below is called at once,
    // and the attempt is ended when it is not installed or finds nothing.
    if (!l.PcConnectMode)
        ProtocolTimer()->SetEnabled(true);
    Dialing = false;
    if (l.PcConnectMode) {
        l.BusCodesType11 = Data1 && Data1->CPType == 11;
        const auto detect = LinkExtension().DetectPCConnect;
        if (!detect || !detect())
            DisconBtnClick(sender);
    }
}

// --- answer --------------------------------------------------------------------------------------

void TMainForm::OffHookClick(QObject* sender)
{
    LinkState& l = Link();
    if (ParEditErrorFocus() || connecting_ || l.LinkConnected || ProtocolTimer()->Enabled())
        return;
    // A call without a sender needs an open customer file of parameter family 2. A click by the
    // user goes on without these.
    if (!sender && (!Data1 || Data1->CurCustId == 0 || Data1->ParamFamily != 2))
        return;
    if (!Data1 || !Comm->PortOpen())
        return;
    l.SetPanelAccessCode(accessCodeToSend(APassCode, false));
    if (l.QZModemMode) {
        Comm->SetRTSEnable(true);
        Comm->SetDTREnable(true);
    } else {
        const bool normal = NormalModulation();
        if (!normal && !Comm->ModulationKnown) {
            MsgBox(PanelMsgText(72, QStringLiteral("It is not possible to connect ? Control Panel.\rThe Modem does not "
                                                   "support Bell 103 Modulation Type.")),
                   TitleText, MB_ICONINFORMATION);
            return;
        }
        // The menu item is passed on in place of the sender, which may be null: without a sender
        // the modem set-up would skip the configuration of the driver.
        if (normal != StandardModulation)
            ModInitClick(Item(QStringLiteral("OffHook")));
        l.ModemInitActive = normal;
        l.ReadSlot = l.WriteSlot.load();
        Comm->SetOutput("ATA\r");
    }
    ShowNotify(TitleText, text(27, "Attempting to connect. Please wait."), true);
    if (l.LinkVariant == 1)
        IgnoreRings = true;
    // An answered call cannot be dialled again, so no repeats are left and the old number is
    // cleared; ConectClick gives up on an empty dial string for modem and line interface.
    l.ReconnectsLeft = 0;
    l.ClearErrors();
    DialString.clear();
    Data1->ConnectInProgress = false;
    l.CallbackWait = false;
    l.CallAnswered = true;
    l.PanelIdentified = false;
    l.TransferActive = false;
    l.HangUpPending = false;
    UploadedThisConnection = false;
    ProtocolTimer()->SetEnabled(true);
}

// Dials PulseDigits on the line interface by switching DTR off and on: "3" makes three pulses and
// "0" makes ten. It then waits out the dialing delay and raises RTS. It returns nothing, so the
// caller has to test for Cancel afterwards.
void TMainForm::PulseDial()
{
    const LinkTiming t = CurrentLinkTiming();
    if (PulseDigits.isEmpty()) {
        PulseDialNumber.clear();
        return;
    }
    Comm->SetDTREnable(true);
    for (const char c : PulseDigits) {
        if (!NotifyNotCancelled())
            break;
        // The pause comes before each character, including those that are no digits, so a comma or
        // a space in the number adds a pause and no pulses.
        DelayMs(t.PulseDigitPauseMs, 'F');
        QCoreApplication::processEvents();
        if (c < '0' || c > '9')
            continue;
        const int pulses = c == '0' ? 10 : c - '0';
        for (int p = 0; p < pulses; ++p) {
            Comm->SetDTREnable(false);
            DelayMs(t.PulseOffMs, 'F');
            Comm->SetDTREnable(true);
            DelayMs(t.PulseOnMs, 'F');
        }
    }
    // Reached after a Cancel too: the digits not yet sent are dropped, the countdown is skipped,
    // and RTS is still raised at the end.
    PulseDigits.clear();
    PulseDialNumber.clear();
    for (int n = DialDelaySeconds - 1; n >= 1 && NotifyNotCancelled(); --n) {
        SetNotifyText(QString::number(n) + QLatin1Char(' ') + text(35, "seconds of dialing delay remaining."));
        DelayMs(t.CountdownStepMs);
    }
    if (DialDelaySeconds == 0)
        DelayMs(t.PulseNoDelayWaitMs);
    Comm->SetRTSEnable(true);
}

void TMainForm::LowCostPSTNClick(QObject*)
{
    if (!LowCostPstnOption || !Data1 || Data1->CPType != 10)
        return;
    QWidget* screen = DynFormInstance(QStringLiteral("panWLess_10"));
    auto* api = dynamic_cast<PanelScreenApi*>(screen);
    // While the screen is loading, the box is being set from the data, and that must not be
    // written back as a change by the user.
    if (!screen || (api && api->Loading()))
        return;
    // Byte 15 is changed below, so the block must hold at least 16 bytes.
    if (!Data1->Names || Data1->Names->ByteCount() <= 15)
        return;
    uchar& flags = Data1->Names->Bytes()[15];
    // The bit has the opposite sense of the box: checked clears bit 0 and unchecked sets it, with
    // the other bits kept. A byte of 0x05 becomes 0x04 when checked, and 0x05 again when
    // unchecked.
    flags = LowCostPSTN->isChecked() ? uchar(flags & ~0x01) : uchar(flags | 0x01);
    Data1->Names->SetModified(true);
}

}  // namespace pravel
