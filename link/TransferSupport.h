#pragma once

// Helpers shared by the readers, writers and engines.

#include <QByteArray>
#include <QString>

namespace pravel {

class TDataInfo;

namespace transfer {

// The block's numeric panel address; -1 when its Address is no number.
int BlockAddress(const TDataInfo& block);
bool Named(const TDataInfo& block, const char* name);
// Reading or writing may go on: the progress window is up and not cancelled, and the panel is
// connected and identified.
bool MayGoOn();
// A reader may go on: as MayGoOn, and its failed exchanges have not reached the link's error
// limit. A reader that keeps failing gives up there instead of asking without end.
bool ReaderMayGoOn();
// A numbered message (English text while no message table is installed).
QString Message(int number);
// The progress window's text (message, "\r", "?% Complete.") and the main window's bar. The
// text is drawn when the thread next serves its events.
void ShowProgress(int message, int percent);
// Sets the progress window's text now, dropping a progress text not yet drawn.
void SetFinalText(const QString& text);
void SetProgressBar(int position);
int Percent(qint64 part, qint64 whole);
// Counts a failed exchange; after a reply that did not match, waits before the retry.
void CountFailure(bool wrongAnswer);
// The main window's caption.
QString Caption();

}  // namespace transfer
}  // namespace pravel
