#include "link/TransferSupport.h"

#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "params/DataInfo.h"

namespace pravel::transfer {

int BlockAddress(const TDataInfo& block)
{
    int address = 0;
    return block.TryAddressValue(address) ? address : -1;
}

bool Named(const TDataInfo& block, const char* name)
{
    return block.objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool MayGoOn()
{
    const LinkState& l = Link();
    return NotifyNotCancelled() && l.LinkConnected.load() && l.PanelIdentified.load();
}

QString Message(int number)
{
    const char* fallback = "";
    switch (number) {
    case 28: fallback = "Uploading. Please wait."; break;
    case 29: fallback = "Downloading. Please wait."; break;
    case 36: fallback = "?% Complete."; break;
    case 79: fallback = "Could not retrieve devices signatures. Upload operation cannot continue."; break;
    case 98: fallback = "Uploading AC Loss status..."; break;
    case 109: fallback = "Uploading Zone Expanders status..."; break;
    case 123: fallback = "Uploading Parameters. Please wait."; break;
    case 124: fallback = "Uploading Log. Please wait."; break;
    default: break;
    }
    return MessageOr(number, QString::fromLatin1(fallback));
}

void SetProgressBar(int position)
{
    WithLinkWindow([position](LinkWindowServices& w) { w.SetProgressBar(position); });
}

int Percent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 100;
    return int(std::clamp<qint64>(part * 100 / whole, 0, 100));
}

void ShowProgress(int message, int percent)
{
    SetProgressBar(percent);
    if (NotifyNotCancelled())
        SetNotifyText(Message(message) + QLatin1Char('\r') + FillMsg(Message(36), percent));
}

void CountFailure(bool wrongAnswer)
{
    Link().CountError();
    if (wrongAnswer)
        DelayMs(CurrentLinkTiming().WrongAnswerWaitMs);
}

QString Caption()
{
    const LinkWindowServices* w = LinkWindowService();
    return w ? w->Caption() : QString();
}

}  // namespace pravel::transfer
