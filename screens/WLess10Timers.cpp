// The timers and tones of the newest wireless screen: the siren cut-off edited as minutes and
// seconds (tens of seconds on the earlier layout, where the panel keeps one byte of tens), the
// supervision minutes, the keypads that sound the keypad tones, and the editors that follow the
// trouble tones, the siren type and the after-two-way-audio report.

#include "screens/WLess10.h"

#include "params/ParEdit.h"
#include "params/Parameter.h"
#include "screens/WLe10Pack.h"

namespace pravel {

namespace {

// The earlier layout keeps the cut-off as one count of tens of seconds: 2 minutes 30 seconds is 2
// * 6 + 3 = 15.
constexpr int kTensPerMinute = 6;
constexpr int kKeypads = 4;
constexpr int kKeypadBitShift = 2;   // keypad 1 in bit 2 of the keypad-tones byte
// Bits 2 to 5, one for each of the four keypads. The other bits of the byte are not keypad
// selections and must survive an edit.
constexpr int kKeypadBits = 0x3C;
constexpr int kLeastSeconds = 10;    // the cut-off is never zero
constexpr int kTwoWaySiren = 1;
constexpr int kTwoWaySirenKeypad = 3;

// Pads only 0 to 9, so 7 becomes "07" while 12 and negative numbers come out unpadded.
QString twoDigits(int v)
{
    return v >= 0 && v <= 9 ? QLatin1Char('0') + QString::number(v) : QString::number(v);
}

}  // namespace

void TpanWLess_10::addTimersHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("TrbTonesSetText"), &TpanWLess_10::TrbTonesSetText);
    AddHandler(h, QStringLiteral("SirenTypeSetText"), &TpanWLess_10::SirenTypeSetText);
    AddHandler(h, QStringLiteral("EvTWARepSetText"), &TpanWLess_10::EvTWARepSetText);
    AddHandler(h, QStringLiteral("SyCutOffTimeSBeforeSetText"), &TpanWLess_10::SyCutOffTimeSBeforeSetText);
    AddHandler(h, QStringLiteral("SyCutOffTimeSBeforeUpdate"), &TpanWLess_10::SyCutOffTimeSBeforeUpdate);
    AddHandler(h, QStringLiteral("SyCutOffTimeMSetText"), &TpanWLess_10::SyCutOffTimeMSetText);
    AddHandler(h, QStringLiteral("TiSVMBeforeSetText"), &TpanWLess_10::TiSVMBeforeSetText);
    AddHandler(h, QStringLiteral("SyCrossZonBeforeUpdate"), &TpanWLess_10::SyCrossZonBeforeUpdate);
    AddHandler(h, QStringLiteral("SyKpdTonesBeforeSetText"), &TpanWLess_10::SyKpdTonesBeforeSetText);
    AddHandler(h, QStringLiteral("SyKpdTonesBeforeUpdate"), &TpanWLess_10::SyKpdTonesBeforeUpdate);
}

// --- enabling rules -------------------------------------------------------------------------------

void TpanWLess_10::TrbTonesSetText(QObject*)
{
    // Zero is the value that opens the two dependent controls; any other value closes both.
    const bool on = currentValue(edit("TrbTones")) == 0;
    EnableControl(widget("TelTrblTon"), on);
    EnableControl(widget("FirTrTones"), on);
}

void TpanWLess_10::SirenTypeSetText(QObject*)
{
    const int type = currentValue(edit("SirenType"));
    EnableControl(widget("DeCamTrig"), type == kTwoWaySiren || type == kTwoWaySirenKeypad);
}

void TpanWLess_10::EvTWARepSetText(QObject*)
{
    EnableControl(widget("EvTWATime"), currentValue(edit("EvTWARep")) == 0);
}

// --- siren cut-off --------------------------------------------------------------------------------

void TpanWLess_10::SyCutOffTimeSBeforeSetText(QObject*, QString& text)
{
    // The item holds plain seconds in the GPRS layout and tens of seconds in the other, so a
    // stored 3 is shown as "03" or as "30". Zero is written out because 0 * 10 would show a single
    // digit.
    const int v = wle10::NumberOf(text);
    if (GprsLayout())
        text = twoDigits(v);
    else
        text = v == 0 ? QStringLiteral("00") : QString::number(v * 10);
}

// Serves both parts of the cut-off and tells them apart by the sender. An entry in one part may
// correct the other, and on the earlier layout it also rewrites the combined byte of SySCOTime.
void TpanWLess_10::SyCutOffTimeSBeforeUpdate(QObject* sender, QString& text)
{
    TParEdit* minutesEd = edit("SyCutOffTimeM");
    TParEdit* secondsEd = edit("SyCutOffTimeS");
    if (!minutesEd || !secondsEd || !minutesEd->Parameter() || !secondsEd->Parameter())
        return;
    TParameter* minutes = minutesEd->Parameter();
    TParameter* seconds = secondsEd->Parameter();
    TParameter* cutOff = mapParam("SySCOTime");
    const int v = wle10::NumberOf(text);
    const int maxMinutes = minutes->MaxValue();
    const bool gprs = GprsLayout();

    if (sender == secondsEd) {
        // The GPRS layout stores the seconds as typed, so there is nothing to convert.
        if (gprs)
            return;
        // 1 to 9 seconds round up to one ten, so a small entry does not turn into zero; from 10 on
        // the units are dropped, and 45 gives 4.
        int tens = v >= 1 && v <= 9 ? 1 : v / 10;
        int m = qMax(0, wle10::ItemByte(minutes, 1));
        if (tens == 0 && m == 0)
            tens = 1;
        // Stored minutes above the maximum are pulled back to one below it, which leaves room for
        // the tens being added. The minutes editor is redrawn because its item changed without it.
        if (m > maxMinutes) {
            m = maxMinutes - 1;
            wle10::PutItemByte(minutes, 1, m);
            minutesEd->SetText();
        }
        // The item takes tens, not the typed seconds: "45" is stored as "4", and
        // SyCutOffTimeSBeforeSetText shows it again as "40".
        text = QString::number(tens);
        if (cutOff)
            wle10::PutImageByte(cutOff->GetAddress(1), m * kTensPerMinute + tens);
        return;
    }
    if (sender != minutesEd)
        return;

    // Seconds in the GPRS layout, tens of seconds in the other; a negative result of the read
    // counts as zero.
    const int stored = qMax(0, wle10::ItemByte(seconds, 1));
    if (gprs) {
        // Below the maximum the seconds get their full range back, since an earlier entry of the
        // maximum may have narrowed it to 0. Zero minutes also need at least ten seconds.
        if (v < maxMinutes) {
            if (v == 0 && stored < kLeastSeconds)
                writeItem(seconds, 1, QString::number(kLeastSeconds));
            seconds->SetMaxValue(59);
        } else {
            // At the maximum number of minutes no seconds may be added, so the item is cleared and
            // its range closed.
            writeItem(seconds, 1, QStringLiteral("0"));
            seconds->SetMaxValue(0);
        }
        secondsEd->SetText();
        return;
    }
    int tens = stored;
    // Zero minutes with zero tens would make a cut-off of zero, so one ten is put in; at the
    // maximum the tens are dropped instead.
    if (v == 0 && tens == 0)
        tens = 1;
    if (v >= maxMinutes)
        tens = 0;
    // The item and its editor are touched only when the correction changed something.
    if (tens != stored) {
        wle10::PutItemByte(seconds, 1, tens);
        secondsEd->SetText();
    }
    // Written even when the tens stayed the same, because the minutes are part of this byte: 3
    // minutes and 2 tens give 20.
    if (cutOff)
        wle10::PutImageByte(cutOff->GetAddress(1), tens + v * kTensPerMinute);
}

// Fits the range and hint of the seconds to the minutes just shown, then makes sure that zero
// minutes do not stand beside zero seconds.
void TpanWLess_10::SyCutOffTimeMSetText(QObject* sender)
{
    auto* minutesEd = qobject_cast<TParEdit*>(sender);
    TParEdit* secondsEd = edit("SyCutOffTimeS");
    if (!minutesEd || !minutesEd->Parameter() || !secondsEd || !secondsEd->Parameter())
        return;
    TParameter* seconds = secondsEd->Parameter();
    const int m = wle10::NumberOf(minutesEd->text());
    if (m != 0) {
        // At the maximum only 0 seconds remain. Otherwise the limit is 59, or 50 where the last
        // whole ten below a minute is the highest entry.
        const int maximum = m < minutesEd->Parameter()->MaxValue() ? (isT10Zyb_ ? 59 : 50) : 0;
        seconds->SetMinValue(0);
        seconds->SetMaxValue(maximum);
        secondsEd->setToolTip(wle10::RangeHint(0, maximum));
        return;
    }
    // Skipped when the minimum is already ten, so the hint is rebuilt only on a change.
    if (seconds->MinValue() != kLeastSeconds) {
        seconds->SetMinValue(kLeastSeconds);
        secondsEd->setToolTip(wle10::RangeHint(kLeastSeconds, seconds->MaxValue()));
    }
    // Nothing is written during loading, when the items may not all be filled yet, nor when some
    // seconds are already stored.
    if (Loading() || wle10::ItemByte(seconds, 1) > 0)
        return;
    // No cut-off of zero: ten seconds, which the earlier layout keeps as one ten.
    if (GprsLayout()) {
        writeItem(seconds, 1, QString::number(kLeastSeconds));
    } else {
        wle10::PutItemByte(seconds, 1, 1);
        // The minutes are zero here, so the combined byte is just the one ten.
        if (TParameter* cutOff = mapParam("SySCOTime"))
            wle10::PutImageByte(cutOff->GetAddress(1), 1);
    }
    secondsEd->SetText();
}

void TpanWLess_10::TiSVMBeforeSetText(QObject*, QString& text)
{
    bool ok = false;
    // Text that is not a number passes through unchanged.
    const int v = text.toInt(&ok);
    if (ok)
        text = twoDigits(v);
}

void TpanWLess_10::SyCrossZonBeforeUpdate(QObject*, QString&) {}

// --- keypad tones ---------------------------------------------------------------------------------

void TpanWLess_10::SyKpdTonesBeforeSetText(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    // The selection is typed as keypad digits, more than the one character the byte takes.
    if (e)
        e->SetMaxLength(kKeypads);
    const int byte = wle10::ItemByte(e ? e->Parameter() : mapParam("SyKpdTones"), 1);
    // A byte of 0x14 has bits 2 and 4 set, which gives 5 after the shift and is shown as "1.3.". A
    // failed read counts as no selection.
    const int keypads = byte < 0 ? 0 : (byte & kKeypadBits) >> kKeypadBitShift;
    // None selected: the panel sounds the tones on every keypad.
    if (keypads == 0) {
        text = QStringLiteral("1234");
        return;
    }
    text.clear();
    for (int k = 0; k < kKeypads; ++k)
        text += keypads & (1 << k) ? QChar(u'1' + k) : QChar(u'.');
}

void TpanWLess_10::SyKpdTonesBeforeUpdate(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    const int byte = qMax(0, wle10::ItemByte(e ? e->Parameter() : mapParam("SyKpdTones"), 1));
    // Only bits 2 to 5 are replaced. With a byte of 0x81 and digit bits 5, the result is 0x81 |
    // 0x14 = 0x95.
    const int value = (byte & ~kKeypadBits) | (wle10::DigitBits(text, kKeypads) << kKeypadBitShift);
    // The item takes its byte as one character, so the typed digits are replaced by the character
    // with that code.
    text = QString(QChar(ushort(value)));
}

}  // namespace pravel
