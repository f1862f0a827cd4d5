// The users, telephones, guard code and communication time-outs of the newest wireless screen:
// the user partitions and the speed-dial interfaces that the image packs three bits each, the
// speed-dial call time-out kept as one total of seconds, and the value rules of a few editors.

#include "screens/WLess10.h"

#include "foundation/Messages.h"
#include "foundation/StartupValues.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Pack.h"

namespace pravel {

namespace {

// Two users share one partition byte from here, the odd-numbered one in the low three bits.
constexpr int kUserPartitions = 833;
// Users 29 to 32 have fixed partitions; the bytes after those of users 1 to 28 are the devices'.
constexpr int kUserPartitionBytes = 14;
// The five speed-dial interfaces, three bits each, in the GPRS layout.
constexpr int kSpeedDialInterfaces = 3408;
// Image position of the word that holds the total in seconds; SDC_TOutMMBeforeUpdate builds it
// from both editors.
constexpr int kSpeedDialTimeout = 792;
// The user whose passcode the guard-code settings can take over, and its column.
constexpr int kGuardUser = 31;
constexpr int kCodeColumn = 2;
// Smallest time in minutes that is accepted besides zero.
constexpr int kGsmLossMinimum = 3;
constexpr int kSecondsPerMinute = 60;

const char* const kGsmLossTooShort = "Values lower than 3 minutes are not acceptable.";

}  // namespace

void TpanWLess_10::addUsersHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("UsersSetText"), &TpanWLess_10::UsersSetText);
    AddHandler(h, QStringLiteral("UsersBeforeSetText"), &TpanWLess_10::UsersBeforeSetText);
    AddHandler(h, QStringLiteral("GaCodeSetText"), &TpanWLess_10::GaCodeSetText);
    AddHandler(h, QStringLiteral("GardCdCoSetText"), &TpanWLess_10::GardCdCoSetText);
    AddHandler(h, QStringLiteral("SpTelGrdSetText"), &TpanWLess_10::SpTelGrdSetText);
    AddHandler(h, QStringLiteral("VoiceMessGrdSelectCell"), &TpanWLess_10::VoiceMessGrdSelectCell);
    AddHandler(h, QStringLiteral("CoGSMMeLossToBeforeUpdate"), &TpanWLess_10::CoGSMMeLossToBeforeUpdate);
    AddHandler(h, QStringLiteral("SDC_TOutMMBeforeUpdate"), &TpanWLess_10::SDC_TOutMMBeforeUpdate);
    AddHandler(h, QStringLiteral("SDC_TOutMMSetText"), &TpanWLess_10::SDC_TOutMMSetText);
    AddHandler(h, QStringLiteral("SDC_TOutSSBeforeSetText"), &TpanWLess_10::SDC_TOutSSBeforeSetText);
    AddHandler(h, QStringLiteral("InPrPortBeforeUpdate"), &TpanWLess_10::InPrPortBeforeUpdate);
    AddHandler(h, QStringLiteral("ProHostKeyPress"), &TpanWLess_10::ProHostKeyPress);
}

// Gives 0 without feature 49 and 1 when the feature is there but FaMod_SV is not. Otherwise the
// answer is 1 if item 2 is zero or item 3 is one, so items 1 and 0 give 0.
int TpanWLess_10::DefaultIpInterfaceIndex() const
{
    if (!feature(49))
        return 0;
    TParameter* sv = mapParam("FaMod_SV");
    if (!sv)
        return 1;
    return sv->GetIntValue(2) == 0 || sv->GetIntValue(3) == 1 ? 1 : 0;
}

void TpanWLess_10::UsersSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParameter* part = mapParam("UserPart");
    // Acts only on a real edit of the partition column: loading and filling also set texts, and
    // the same grid editor serves other columns.
    if (Loading() || !g || g->Busy() || !part || g->PEditor()->Parameter() != part)
        return;
    const int user = g->PEditor()->ParamIndex();
    // Users count from 1 and share bytes in pairs: users 1 and 2 give 0, users 27 and 28 give 13,
    // the last byte allowed. User 29 gives 14 and is turned away, which protects the bytes behind.
    const int k = (user - 1) / 2;
    if (user < 1 || k >= kUserPartitionBytes)
        return;
    // Both users of the pair are read again, because the whole byte is replaced. An edit of user 6
    // has k = 2, reads items 5 and 6 and writes byte 835.
    const quint32 pair = wle10::TempGroups(part, 2 * k + 1, 2, 3, 0);
    wle10::PutImageByte(kUserPartitions + k, int(pair));
}

void TpanWLess_10::UsersBeforeSetText(QObject*, int col, int row, QString& text)
{
    TParameter* part = mapParam("UserPart");
    // Here col counts the grid's parameters, one less than the grid column used by CellEnabled.
    // Rows other than 29 to 32 keep the text they came with.
    if (col == 2 && part) {
        // The panel gives the last users their partitions itself.
        if (row == 29 || row == 30)
            text = part->GetLookUpName(0);
        else if (row == 31 || row == 32)
            text = part->GetLookUpName(7);
        return;
    }
    // Parameter column 1 is grid column kCodeColumn. In this edition a passcode whose cell is
    // closed is masked, while an open cell shows its text.
    if (col == 1 && USEdition) {
        TParamGrid* users = grid("Users");
        if (users && !users->CellEnabled(kCodeColumn, row))
            text = QStringLiteral("****");
    }
}

void TpanWLess_10::GaCodeSetText(QObject*)
{
    // The guard code in use hands the decision on to GardCdCoSetText; not in use, it closes the
    // event editor and opens the passcode cell of the guard user.
    TParEdit* gaCode = edit("GaCode");
    TParEdit* control = edit("GardCdCo");
    const bool inUse = currentValue(gaCode) != 0;
    // Must come before the call below, which reads whether this control is enabled.
    EnableControl(control, inUse);
    if (inUse) {
        GardCdCoSetText(control);
        return;
    }
    EnableControl(edit("GardCdEv"), false);
    // The row index equals the user number, so the grid needs more than 31 rows for this cell to
    // exist.
    if (TParamGrid* users = grid("Users"); users && users->RowCount() > kGuardUser)
        users->CellSetEnabled(kCodeColumn, kGuardUser, true, true);
}

void TpanWLess_10::GardCdCoSetText(QObject*)
{
    TParEdit* control = edit("GardCdCo");
    // A zero counts only while the control is enabled; a disabled control may still hold a zero
    // from earlier.
    const bool guardReports = control && control->isEnabled() && currentValue(control) == 0;
    EnableControl(edit("GardCdEv"), guardReports);
    TParamGrid* users = grid("Users");
    if (!users || users->RowCount() <= kGuardUser)
        return;
    // The guard user's passcode can be edited only while the guard settings do not claim it, and
    // in this branch not at all in the USEdition build.
    const bool codeOpen = !guardReports && !USEdition;
    users->CellSetEnabled(kCodeColumn, kGuardUser, codeOpen, true);
    // If the cursor stands on the cell that was just closed, it moves to column 1, so that it does
    // not stay on a disabled cell.
    if (!codeOpen && users->Row() == kGuardUser && users->Col() == kCodeColumn)
        users->SetCol(1);
}

void TpanWLess_10::SpTelGrdSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParameter* interf = mapParam("CoSpTInterf");
    // As in UsersSetText, only an edit of this very parameter may reach the image.
    if (Loading() || !g || g->Busy() || !interf || g->PEditor()->Parameter() != interf)
        return;
    // The base layout keeps the user names where the GPRS layout packs these interfaces.
    if (!GprsLayout())
        return;
    const quint32 v = wle10::TempGroups(interf, 1, 5, 3, 3);
    // Telephone 1 sits in the lowest three bits of the collected value, telephone 5 in bits 12 to
    // 14.
    const auto group = [v](int telephone) { return int((v >> (3 * (telephone - 1))) & 0x07); };
    // All three bytes are read before the first write, so a failed read leaves the image untouched
    // instead of half updated.
    const int b0 = wle10::ImageByte(kSpeedDialInterfaces);
    const int b1 = wle10::ImageByte(kSpeedDialInterfaces + 1);
    const int b2 = wle10::ImageByte(kSpeedDialInterfaces + 2);
    if (b0 < 0 || b1 < 0 || b2 < 0)
        return;
    // Telephone 1 takes bits 3 to 5 of the first byte; the pairs 2 and 3, then 4 and 5, fill the
    // low six bits of the next two. The remaining bits are kept: with b0 = 0x05 and interface 2
    // the first byte becomes 0x15.
    wle10::PutImageByte(kSpeedDialInterfaces, (b0 & ~0x38) | group(1) << 3);
    wle10::PutImageByte(kSpeedDialInterfaces + 1, (b1 & ~0x3F) | group(2) | group(3) << 3);
    wle10::PutImageByte(kSpeedDialInterfaces + 2, (b2 & ~0x3F) | group(4) | group(5) << 3);
}

void TpanWLess_10::VoiceMessGrdSelectCell(QObject* sender, int, int, bool&)
{
    // Selecting a cell does the same work as entering the grid; the selection itself is left as it
    // was.
    VoiceMessGrdEnter(sender);
}

void TpanWLess_10::CoGSMMeLossToBeforeUpdate(QObject* sender, QString& text)
{
    // Values that arrive while loading are not checked, so the message cannot appear without an
    // entry by the user.
    if (Loading())
        return;
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    // Zero is allowed apart from the minimum. 1, 2, negative numbers and text that is not a number
    // lead to the message.
    if (ok && (minutes == 0 || minutes >= kGsmLossMinimum))
        return;
    MsgBox(QLatin1String(kGsmLossTooShort), QString(), MB_OK | MB_ICONINFORMATION);
    // The typed text is not corrected; the editor is told to reject the update.
    if (auto* e = qobject_cast<TParEdit*>(sender))
        e->SetUpdateRejected(true);
}

// Serves the minutes and seconds editors by sender and keeps their sum within the limits of
// CoSDC_TOut by adjusting the seconds.
void TpanWLess_10::SDC_TOutMMBeforeUpdate(QObject* sender, QString& text)
{
    TParEdit* mm = edit("SDC_TOutMM");
    TParEdit* ss = edit("SDC_TOutSS");
    TParameter* total = mapParam("CoSDC_TOut");
    if (!mm || !ss || !total || !mm->Parameter() || !ss->Parameter())
        return;
    const int maximum = total->MaxValue();
    const int minimum = total->MinValue();
    const int n = wle10::NumberOf(text);
    int sum = 0;
    if (sender == mm) {
        int seconds = qMax(0, wle10::ItemByte(ss->Parameter(), 1));
        sum = kSecondsPerMinute * n + seconds;
        // With limits of 10 and 150 seconds, 2 minutes and a stored 45 seconds make 165, so the
        // seconds drop to 30; 0 minutes with 5 seconds are raised to 10.
        if (kSecondsPerMinute * n <= maximum) {
            if (sum > maximum)
                seconds = maximum - kSecondsPerMinute * n;
            else if (n == 0 && seconds < minimum)
                seconds = minimum;
            // The seconds byte keeps what the total now holds, or the next minutes entry would
            // add the seconds that were cut off again.
            if (kSecondsPerMinute * n + seconds != sum) {
                wle10::PutItemByte(ss->Parameter(), 1, seconds);
                sum = kSecondsPerMinute * n + seconds;
                ss->SetText();
            }
        }
    } else {
        // For a seconds entry the typed number is added to the stored minutes, and an unreadable
        // minutes item counts as zero.
        sum = n + kSecondsPerMinute * qMax(0, wle10::ItemByte(mm->Parameter(), 1));
    }
    // The image keeps sixteen bits, so the sum is held to what a word can carry.
    wle10::PutImageWord(kSpeedDialTimeout, qBound(0, sum, 0xFFFF));
}

void TpanWLess_10::SDC_TOutMMSetText(QObject* sender)
{
    auto* mm = qobject_cast<TParEdit*>(sender);
    TParEdit* ss = edit("SDC_TOutSS");
    TParameter* total = mapParam("CoSDC_TOut");
    if (!mm || !ss || !ss->Parameter() || !total)
        return;
    // The lower limit of the total falls on the seconds only while the minutes are zero; one
    // minute or more lets the seconds go down to 0.
    const int minimum = wle10::NumberOf(mm->text()) == 0 ? total->MinValue() : 0;
    ss->Parameter()->SetMinValue(minimum);
    ss->setToolTip(wle10::RangeHint(minimum, ss->Parameter()->MaxValue()));
}

void TpanWLess_10::SDC_TOutSSBeforeSetText(QObject*, QString& text)
{
    // "5" becomes "05", while an empty text stays empty.
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
}

void TpanWLess_10::InPrPortBeforeUpdate(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    // Without an editor or parameter the length is 0 and the text stays as typed.
    const int length = e && e->Parameter() ? e->Parameter()->MaxLength() : 0;
    // Zeros go in on the left: with a length of 5, "80" becomes "00080".
    if (text.size() < length)
        text = text.rightJustified(length, QLatin1Char('0'));
}

void TpanWLess_10::ProHostKeyPress(QObject*, QChar& key)
{
    // The key is changed in place, so the letter is already a capital when the editor takes it.
    key = key.toUpper();
}

}  // namespace pravel
