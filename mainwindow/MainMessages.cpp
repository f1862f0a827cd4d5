// The user-code events by which the timer threads and the monitors reach the user interface,
// and the application-wide hooks of the main window: exceptions, hints, help, newly active
// windows and the captions of their standard buttons, and the input it never delivers.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/HintWin.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/DynForm.h"
#include "foundation/StandardComponents.h"
#include "link/CommModem.h"
#include "link/DirectCable.h"
#include "link/ThrTimer.h"
#include "mainwindow/SessionHooks.h"
#include "params/ParamModule.h"
#include "platform/Threading.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWindowStateChangeEvent>
#include <QUrl>

namespace pravel {

// Sees every event of the application before its receiver: input while the program is blocked,
// right-button releases and context menus, the tooltips of range hints, and windows that become
// active.
class TMainForm::AppFilter : public QObject {
public:
    explicit AppFilter(TMainForm* main) : QObject(main), main_(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            if (main_->InputBlocked)
                return true;
            // The window's commands win over the keys an editor binds itself (a line editor's
            // Ctrl+U erases what was typed, its Ctrl+A selects): the editor is not asked, and
            // the command settles the pending entry before it runs.
            if (event->type() == QEvent::ShortcutOverride && winsOverEditor(watched, static_cast<QKeyEvent*>(event))) {
                event->ignore();
                return true;
            }
            // F1 in a window of the program opens the help at that window's topic.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
                QWidget* active = QApplication::activeWindow();
                if (active && active != main_ && watched == active->focusWidget()) {
                    const QString caption = active->windowTitle();
                    main_->AppHelp(1, main_->LngEng && main_->LngEng->isChecked() ? caption.section(QLatin1Char(' '), 0, 0)
                                                                                   : QString());
                    return true;
                }
            }
            // A right click never reaches a control, so no control opens a menu of its own.
            if (event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                return true;
            break;
        case QEvent::ContextMenu:
            return true;
        case QEvent::ToolTip:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                const QString shown = main_->AppShowHint(w->toolTip());
                if (shown != w->toolTip()) {
                    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown, w);
                    return true;
                }
            }
            break;
        case QEvent::WindowActivate:
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) && !busy_) {
                busy_ = true;
                main_->ActiveFormChange(w);
                busy_ = false;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool winsOverEditor(QObject* watched, const QKeyEvent* key) const
    {
        auto* w = qobject_cast<QWidget*>(watched);
        // Plain typing is never a command's key.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool functionKey = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35;
        if (!w || w->window() != main_ || (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !functionKey))
            return false;
        return main_->CommandOfKey(QKeySequence(QKeyCombination(mods, Qt::Key(key->key())))) != nullptr;
    }

    TMainForm* main_;
    bool busy_ = false;
};

void TMainForm::installAppFilter()
{
    if (appFilter_ || !qApp)
        return;
    appFilter_ = new AppFilter(this);
    qApp->installEventFilter(appFilter_);
}

void TMainForm::removeAppFilter()
{
    if (!appFilter_)
        return;
    if (qApp)
        qApp->removeEventFilter(appFilter_);
    delete appFilter_;
    appFilter_ = nullptr;
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == UserCodeEvent::EventType()) {
        HandleUserMessage(static_cast<UserCodeEvent*>(event)->Code());
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// --- the user codes ---------------------------------------------------------------------------

namespace {

TDataInfo* deviceBlock(const char* map)
{
    return qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QStringLiteral("HWVerInfo")));
}

}  // namespace

void TMainForm::HandleUserMessage(int code)
{
    LinkState& link = Link();
    switch (code) {
    case ucSupervision: {
        // The time of day the supervision step took.
        if (timeTextDue_.exchange(false)) {
            std::lock_guard<std::mutex> lock(timeLock_);
            StatusBar1->SetPanelText(1, timeText_);
        }
        if (ReconnectPending.exchange(false)) {
            runCommand(QStringLiteral("ConectClick"), nullptr);
            if (!link.LinkConnected && PanelUsesUsbLink() && link.PcConnectMode)
                link.ReconnectsLeft = 0;
        }
        const bool ticking = protocolTimer_ && protocolTimer_->Enabled();
        if (!disconnectGuard_ && ticking) {
            const bool cancelled = !NotifyNotCancelled();
            // The modem ended the dial after the connect had handed over to the link tick (a
            // "NO CARRIER" once its wait for the carrier ran out, a late "BUSY").
            const int dialFailure = link.LinkConnected ? 0 : link.DialFailed();
            const bool due =
                link.ErrorLimitPassed() || ServerLost || (!link.PanelIdentified && cancelled) || dialFailure != 0;
            if (due) {
                disconnectGuard_ = true;
                // A dialled line that never came up within the error limit: dialling again
                // would meet the same silent line, so the connect ends and says why.
                const bool neverUp = link.ErrorLimitPassed() && !cancelled && !ServerLost && !link.LinkConnected &&
                                     !link.PanelIdentified && !Settings.TcpMode;
                const bool noCarrier = neverUp && !link.PcConnectMode && !dialFailure;
                // Likewise a direct cable on which no panel ever came up: the detection found none
                // of the cables it knows, or no panel answered behind the one it found.
                const bool silentCable = neverUp && link.PcConnectMode;
                // Taken now: the disconnect below ends what the detection found.
                QString silentCableText;
                if (silentCable) {
                    silentCableText = SilentCableMessage(Bus().Finding.load(), PanelDisplayName(), Comm->CommPort());
                    if (silentCableText.isEmpty())
                        silentCableText =
                            QStringLiteral("Connection failed. No control panel answered on the direct cable.");
                }
                if (link.PanelIdentified && !ServerLost && (!DialString.isEmpty() || link.PcConnectMode)) {
                    link.ReconnectsLeft = 4;
                    if (link.LinkVariant != 5)
                        link.PanelIdentified = false;
                } else if (cancelled || ServerLost || noCarrier || silentCable || dialFailure) {
                    link.ReconnectsLeft = 0;
                }
                // A wait for the panel's callback ends here too.
                link.CallbackWait = false;
                const int left = link.ReconnectsLeft;
                link.ReconnectsLeft = left > 1 ? left - 1 : 0;
                TDataInfo* devices10 = deviceBlock("ParamWLe10");
                TDataInfo* devices6 = deviceBlock("ParamWLess");
                const bool devicesMarked = (devices10 && devices10->Modified()) || (devices6 && devices6->Modified());
                runCommand(QStringLiteral("DisconBtnClick"), nullptr);
                // Only now: while the disconnect runs, a tick that found the count back at zero
                // would ask the silent panel once more.
                link.ErrorCount = 0;
                if (link.ReconnectsLeft > 0) {
                    ReconnectPending = true;
                    link.AutoReconnect = true;
                    for (TDataInfo* block : {devices10, devices6}) {
                        if (block)
                            block->SetModified(devicesMarked);
                    }
                }
                link.TransferActive = false;
                if (dialFailure && !cancelled && !ServerLost)
                    MsgBox(ModemCallEndMessage(dialFailure), TitleText, MB_ICONINFORMATION);
                if (noCarrier)
                    MsgBox(QStringLiteral("Connection failed. No carrier on the line: the control panel did not answer."),
                           TitleText, MB_ICONINFORMATION);
                if (silentCable)
                    MsgBox(silentCableText, TitleText, MB_ICONINFORMATION);
                disconnectGuard_ = false;
            } else if (link.PcConnectMode && !link.LinkConnected && !cancelled) {
                // The cable the detection found, and how many of its tries the link has had.
                const QString waiting = CableWaitText(Bus().Finding.load(), link.ErrorCount.load(),
                                                      link.MaxSubSeqErrs.load() + 1);
                if (!waiting.isEmpty())
                    SetNotifyText(MessageOr(27, QStringLiteral("Attempting to connect. Please wait.")) +
                                  QLatin1Char('\n') + waiting);
            }
        }
        if (!incomingGuard_ && protocolTimer_ && !protocolTimer_->Enabled() && link.RingCount > 1) {
            incomingGuard_ = true;
            if (!NotifyNotCancelled()) {
                const int answer = MsgBox(MessageOr(71, QStringLiteral("Incoming Call!\rDo you want to answer?")),
                                          TitleText, MB_YESNO | MB_ICONQUESTION);
                if (answer == mrYes)
                    runCommand(QStringLiteral("OffHookClick"), nullptr);
                else
                    IgnoreRings = true;
            }
            link.RingCount = 0;
            incomingGuard_ = false;
        }
        if (protocolTimer_ && protocolTimer_->Enabled() && link.PanelIdentified && MainLinkHooks().OpenMonitor)
            MainLinkHooks().OpenMonitor(1);
        scheduleActionUpdate();
        break;
    }
    case ucCloseNotify:
        CloseNotify();
        break;
    case ucMonitorStatus:
        if (MainLinkHooks().RefreshMonitorControls)
            MainLinkHooks().RefreshMonitorControls();
        break;
    case ucAccountMissing: {
        if (accountGuard_ || !NotifyNotCancelled())
            break;
        accountGuard_ = true;
        if (protocolTimer_)
            protocolTimer_->SetEnabled(false);
        if (TspeNotify* notify = speNotify())
            notify->stdCancelBtn->setText(MessageOr(43, QStringLiteral("OK")));
        QString text = MessageOr(108, QStringLiteral("You could not connect CP. Account No '?' is missing."));
        if (Settings.CpidMode) {
            const auto* cpid =
                qobject_cast<QLineEdit*>(DynFormControl(QStringLiteral("panWLess_10"), QStringLiteral("InCPID")));
            text = cpid && cpid->text().isEmpty()
                       ? MessageOr(129, QStringLiteral("Connection failed. CP with SN '?' is not currently connected."))
                       : MessageOr(127, QStringLiteral("Connection failed. CP with ID '?' is not currently connected."));
        }
        SetNotifyText(FillMsg(text, QString::fromLatin1(link.ClientId.Get())));
        while (NotifyNotCancelled())
            WaitAndProcessMessages();
        runCommand(QStringLiteral("DisconBtnClick"), nullptr);
        accountGuard_ = false;
        break;
    }
    case ucServerLost:
        EndOnLostServer();
        break;
    default:
        break;
    }
}

void TMainForm::ShowLinkNotice()
{
    MsgBox(LinkNotice, TitleText, MB_ICONINFORMATION | MB_OK);
}

void TMainForm::AutoDisconnect()
{
    runCommand(QStringLiteral("DisconBtnClick"), nullptr);
}

// --- exceptions ---------------------------------------------------------------------------------

void TMainForm::AppException(const QString& message, FailureKind kind)
{
    if (Data1 && Data1->Quiet)
        return;
    // Only a database that cannot be reached any more ends the program; a lock held elsewhere
    // or another fault of the platform is shown, and the work goes on.
    if (kind == FailureKind::DatabaseUnreachable) {
        EndOnLostServer();
        return;
    }
    ShowExceptionMessage(message);
    if (kind == FailureKind::RecordDeleted || message == QLatin1String("Record/Key deleted.")) {
        if (Data1 && Data1->Customer) {
            try {
                Data1->Customer->Close();
                Data1->Customer->Open();
            } catch (const db::DbError&) {
            }
        }
        RefreshCustomerList();
    }
}

// --- hints ----------------------------------------------------------------------------------------

namespace {

// The range hints of the editors begin with these words; in the other language they are shown
// with the message table's words.
QString translatedRangeHint(const QString& hint)
{
    const QString value = QStringLiteral("Value Range");
    const QString chars = QStringLiteral("Character Range");
    if (hint.startsWith(value))
        return MessageOr(50, value) + hint.mid(value.size());
    if (hint.startsWith(chars))
        return MessageOr(51, chars) + hint.mid(chars.size());
    return hint;
}

}  // namespace

void TMainForm::AppHint(const QString& hint)
{
    QString text = hint;
    if (OtherLanguageChecked() && !text.isEmpty())
        text = translatedRangeHint(text);
    if (!(StatusHold && text.isEmpty()))
        StatusBar1->SetPanelText(0, text);
    StatusHold = false;
}

void TMainForm::HoldStatusText(const QString& text)
{
    StatusBar1->SetPanelText(0, text);
    StatusHold = true;
}

QString TMainForm::AppShowHint(const QString& hint) const
{
    if (!OtherLanguageChecked() || hint.isEmpty())
        return hint;
    return translatedRangeHint(hint);
}

// --- newly active windows -------------------------------------------------------------------------

void TMainForm::setButtonTexts()
{
    ButtonTexts texts;
    texts.ok = MessageOr(43, QStringLiteral("OK"));
    texts.cancel = MessageOr(44, QStringLiteral("Cancel"));
    texts.yes = MessageOr(45, QStringLiteral("Yes"));
    texts.no = MessageOr(46, QStringLiteral("No"));
    texts.close = MessageOr(47, QStringLiteral("Close"));
    SetStandardButtonTexts(texts);
}

void TMainForm::ActiveFormChange(QWidget* active)
{
    if (!active || active->objectName() == QLatin1String("speNotify"))
        return;
    AttachLabelHints(active);
    static const struct {
        const char* name;
        int message;
        const char* fallback;
    } buttons[] = {
        {"stdOKBtn", 43, "OK"}, {"stdCancelBtn", 44, "Cancel"}, {"stdCloseBtn", 47, "Close"}, {"Ok", 43, "OK"},
        {"Cancel", 44, "Cancel"}, {"Yes", 45, "Yes"},          {"No", 46, "No"},
    };
    for (const auto& b : buttons) {
        for (QAbstractButton* button : active->findChildren<QAbstractButton*>(QLatin1String(b.name)))
            button->setText(MessageOr(b.message, QLatin1String(b.fallback)));
    }
    // Message boxes carry the button captions of the language in use.
    setButtonTexts();
    CenterActiveForm(active);
}

namespace {

// Whether a menu item's key is live: the item and every menu above it are shown and enabled.
bool menuItemLive(const QAction* item)
{
    if (!item->isEnabled() || !item->isVisible())
        return false;
    for (QObject* o : item->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o))
            return menuItemLive(menu->menuAction());
    }
    return true;
}

QAction* keyInMenu(const QList<QAction*>& items, const QKeySequence& keys)
{
    for (QAction* item : items) {
        if (item->isSeparator())
            continue;
        if (QMenu* sub = item->menu()) {
            if (QAction* found = keyInMenu(sub->actions(), keys))
                return found;
        } else if (item->shortcuts().contains(keys) && menuItemLive(item)) {
            return item;
        }
    }
    return nullptr;
}

}  // namespace

QAction* TMainForm::CommandOfKey(const QKeySequence& keys) const
{
    for (QAction* a : actions()) {
        if (a->isEnabled() && a->isVisible() && a->shortcuts().contains(keys))
            return a;
    }
    return keyInMenu(menuBar()->actions(), keys);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange &&
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) && !isMinimized())
        AppRestore();
}

void TMainForm::AppRestore()
{
    TspeNotify* notify = speNotify();
    if (!notify || NotifyNotCancelled() || !notify->MinimizedAtCancel)
        return;
    // The window the progress window disabled gets its input back.
    ShowNotify(QStringLiteral("0"), QStringLiteral("0"), false);
    notify->ShownAt = 0;
    CloseNotify();
}

// --- help -------------------------------------------------------------------------------------------

bool TMainForm::AppHelp(int command, const QString& keyword)
{
    if (!QFileInfo::exists(helpFile_)) {
        MsgBox(FillMsg(QStringLiteral("The help file '?' cannot be found."), helpFile_), TitleText, MB_ICONINFORMATION);
        return true;
    }
    QUrl url = QUrl::fromLocalFile(helpFile_);
    // Context help opens the topic of the active window by the first word of its caption.
    if (command == 1 && !keyword.isEmpty())
        url.setFragment(keyword);
    // Without a program for web pages (on Debian xdg-open, of xdg-utils) nothing would open.
    if (!QDesktopServices::openUrl(url))
        MsgBox(FillMsg(QStringLiteral("No program to show the help was found on this computer (on Debian it comes with "
                                      "the package xdg-utils). The help is the file '?': open it in a web browser."),
                       QDir::toNativeSeparators(helpFile_)),
               TitleText, MB_ICONINFORMATION);
    return true;
}

void TMainForm::HelpClick(QObject*)
{
    AppHelp(3, QString());
}

}  // namespace pravel
