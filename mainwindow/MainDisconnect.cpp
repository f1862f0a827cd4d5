// Ending a connection in an orderly way: the panel is told goodbye by the link tick, then the
// socket closes or the line drops, and the displays go back to "Off Line".

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/StandardComponents.h"
#include "link/CommModem.h"
#include "link/ReplyWait.h"
#include "link/Sender.h"
#include "link/ThrTimer.h"
#include "mainwindow/SessionHooks.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

namespace pravel {

namespace {

TDataInfo* signatureBlock(const char* map)
{
    return qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QStringLiteral("HWVerInfo")));
}

}  // namespace

void TMainForm::DisconBtnClick(QObject* sender)
{
    if (disconnecting_)
        return;
    disconnecting_ = true;
    LinkState& l = Link();
    const LinkTiming t = CurrentLinkTiming();
    // What the modem says from now on answers no dial of this attempt.
    l.DialAwaited = false;

    if (sender || l.ReconnectsLeft <= 0) {
        if (MainLinkHooks().OpenMonitor)
            MainLinkHooks().OpenMonitor(3);
        if (sender)
            l.ReconnectsLeft = 0;
    }
    l.TransferActive = true;
    const QString disconnecting = MessageOr(32, QStringLiteral("Disconnecting. Please wait."));
    if (NotifyNotCancelled()) {
        if (TspeNotify* notify = speNotify())
            notify->stdCancelBtn->hide();
        SetNotifyText(disconnecting);
    } else {
        ShowNotify(TitleText, disconnecting, false);
    }

    // The goodbye: the link tick sends it when it finds the request and the link free.
    if (l.PanelIdentified && l.LinkConnected && ProtocolTimer()->Enabled()) {
        QAction* afterDownload = Item(QStringLiteral("DiscADnLoad"));
        if (afterDownload && afterDownload->isChecked())
            DelayMs(t.GoodbyeDelayMs);
        for (int attempt = 0; attempt < 2 && !l.HangUpPending; ++attempt) {
            l.HangUpPending = true;
            l.TransferActive = false;
            WaitLinkCondition([&l] { return !l.HangUpPending.load(); }, t.GoodbyeAttemptMs, false);
        }
        if (!l.HangUpPending)
            WaitLinkCondition([] { return false; }, t.GoodbyeAfterMs, false);
    }
    l.TransferActive = true;
    // A goodbye that was never taken does not follow the line into the next session.
    l.HangUpPending = false;

    if (Settings.TcpMode) {
        if (CSock)
            CSock->Disconnect();
    } else if (l.QZModemMode) {
        Comm->SetRTSEnable(false);
        Comm->SetDTREnable(false);
        WaitLinkCondition([] { return false; }, t.LineDropMs, false);
    } else if (!l.PcConnectMode) {
        const auto expectAnswer = [&l] {
            l.RequestReceiveReset();
            l.ReadSlot = l.WriteSlot.load();
        };
        if (l.LinkConnected && Comm->DTREnable()) {
            Comm->SetDTREnable(false);
            WaitLinkCondition([] { return false; }, t.LineDropMs, false);
            expectAnswer();
            Comm->SetDTREnable(true);
            l.LinkConnected = false;
            WaitReply(false);
            Comm->SetOutput("ATH\r");
            expectAnswer();
            WaitReply(false);
            expectAnswer();
            Comm->SetOutput("AT\r");
            if (!WaitReply(false))
                ModInitClick(quietInit_);
        }
        if (Comm->PortOpen())
            Comm->SetOutput("ATH\r");
    }

    WaitLinkCondition([] { return false; }, t.DisconnectSettleMs, false);
    l.LinkConnected = false;
    l.TransferActive = false;

    if (!l.CallbackWait) {
        ProtocolTimer()->SetEnabled(false);
        if (NotifyNotCancelled())
            CloseNotify();
        Dialing = false;
        // Whatever ended the connect, the commands are back as they were before it.
        if (Data1)
            Data1->ConnectInProgress = false;
        FileNewUpdate(sender);
    }
    // The line is back in command mode; a TCP link has no modem to speak of.
    StatIcon->setText(Settings.TcpMode ? QString() : QStringLiteral("Modem: OK"));
    StatusBar1->SetPanelText(2, QStringLiteral("RT:"));
    StatusBar1->SetPanelText(4, MessageOr(48, QStringLiteral("Off Line")));
    disconnecting_ = false;

    if (IgnoreRings && l.ReconnectsLeft > 0 && sender != Item(QStringLiteral("CommDisc")))
        return;
    l.AutoReconnect = false;
    for (TDataInfo* block : {signatureBlock("ParamWLe10"), signatureBlock("ParamWLess")}) {
        if (block)
            block->SetModified(false);
    }
}

}  // namespace pravel
