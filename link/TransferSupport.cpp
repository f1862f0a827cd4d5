/*
 * Decides whether a transfer may continue, supplies its texts and shows its progress. Progress
 * takes two paths: the percentage goes straight to the main window's bar, while the text waits in
 * g_pendingText until a zero-delay timer runs showPendingText. The pending text and its flag have
 * no lock, so ShowProgress and SetFinalText must be called on the thread that runs the timer.
 */
#include "link/TransferSupport.h"

#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "params/DataInfo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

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

bool ReaderMayGoOn()
{
    return MayGoOn() && !Link().ErrorLimitReached();
}

QString Message(int number)
{
    const char* fallback = "";
    switch (number) {
    case 28: fallback = "Uploading. Please wait."; break;
    case 29: fallback = "Downloading. Please wait."; break;
    case 36: fallback = "?% Complete."; break;
    case 77: fallback = "Retrieving devices signatures..."; break;
    case 79: fallback = "Could not retrieve devices signatures. Upload operation cannot continue."; break;
    case 82: fallback = "Uploading Language and Defaults descriptors..."; break;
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
    // An empty whole counts as finished, which also avoids dividing by zero. Otherwise the result
    // rounds down: 3 of 8 gives 300 / 8 = 37.
    if (whole <= 0)
        return 100;
    return int(std::clamp<qint64>(part * 100 / whole, 0, 100));
}

namespace {

// The progress text waiting to be shown; it is drawn from the event loop, so that a transfer
// sends its next request first and the drawing happens while the panel answers.
QString g_pendingText;
// True from the moment the timer is set until it fires, so a burst of progress calls shares one
// timer and only the newest text is drawn.
bool g_textQueued = false;

void showPendingText()
{
    g_textQueued = false;
    const QString text = g_pendingText;
    g_pendingText.clear();
    // The text is empty when SetFinalText dropped it, and the window may have been cancelled since
    // the timer was set.
    if (!text.isEmpty() && NotifyNotCancelled())
        SetNotifyText(text);
}

}  // namespace

void ShowProgress(int message, int percent)
{
    // Kept from one transfer to the next; -1 lies outside the range of Percent, so the first
    // percentage reaches the bar.
    static int shownBar = -1;
    if (percent != shownBar) {
        shownBar = percent;
        SetProgressBar(percent);
    }
    if (!NotifyNotCancelled())
        return;
    // Only a change is drawn.
    const QString text = Message(message) + QLatin1Char('\r') + FillMsg(Message(36), percent);
    const bool pending = !g_pendingText.isEmpty();
    // A waiting text is what the window will show next, so it is compared before the label. With
    // 40% on screen and 41% waiting, a call for 40% must still replace the waiting text.
    if ((pending && g_pendingText == text) || (!pending && speNotify() && speNotify()->Message->text() == text))
        return;
    g_pendingText = text;
    if (!g_textQueued && QCoreApplication::instance()) {
        g_textQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), showPendingText);
    }
}

void SetFinalText(const QString& text)
{
    // A timer already set still fires, finds nothing to draw and leaves the final text alone.
    g_pendingText.clear();
    SetNotifyText(text);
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
