// The TCP socket of the link: its bytes go to the link's receive ring (TcpLink), and its errors
// are told to the user while a connection is being made or used, then the link is closed.

#include "mainwindow/Main.h"

#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "link/LinkState.h"
#include "link/ThrTimer.h"

#include <QPushButton>

namespace pravel {

void TMainForm::CSockConnect()
{
    Link().LinkConnected = true;
    Link().LastLinkError = LinkErrTcpConnected;
}

void TMainForm::CSockError(const QString& text, int code)
{
    if (code == 0 || !NotifyNotCancelled() || disconnecting_)
        return;
    ProtocolTimer()->SetEnabled(false);
    if (TspeNotify* notify = speNotify()) {
        notify->stdCancelBtn->setText(MessageOr(43, QStringLiteral("OK")));
        // The user must be able to close it.
        notify->stdCancelBtn->setEnabled(true);
        notify->stdCancelBtn->show();
    }
    SetNotifyText(text);
    while (NotifyNotCancelled())
        WaitAndProcessMessages();
    DisconBtnClick(this);
}

}  // namespace pravel
