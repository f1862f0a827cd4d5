// The temperature sensor's range and unit, the controls that follow the standard and the
// partitions, the trigger lists of the PGM outputs, the supervision minutes, the wireless keypad
// volumes and the RF channel of the newest wireless screen.

#include "screens/WLess10.h"

#include "foundation/Messages.h"
#include "foundation/Services.h"
#include "foundation/Utils.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Temp.h"

namespace pravel {

namespace {

// The temperature byte: magnitude in bits 0-5, bit 7 for below zero (bit 6 is not read).
constexpr int kMagnitude = 0x3F;
constexpr int kNegative = 0x80;
// Both limits are in Celsius, the unit in which the panel's byte is kept. Their magnitudes fit the
// six bits, which hold up to 63.
constexpr int kLowestC = -40;
constexpr int kHighestC = 60;

bool isShown(const QWidget* w)
{
    // isHidden() tells whether the control itself was hidden, so one on a tab page that is not in
    // front still counts as shown. isVisible() would make the result depend on the open page.
    return w && !w->isHidden();
}

QString nameOfLine(const TParameter* list, int line)
{
    return list && line >= 0 && line < list->LookUpList().Count() ? list->GetLookUpName(line) : QString();
}

}  // namespace

// Ties the handler names to the methods. The BeforeSetText handlers turn a stored value into the
// text shown, and the BeforeUpdate handlers turn typed text back into the stored form, so the two
// of a pair must be changed together.
void TpanWLess_10::addSystemHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("SyTeRaMaxBeforeSetText"), &TpanWLess_10::SyTeRaMaxBeforeSetText);
    AddHandler(h, QStringLiteral("SyTeRaMaxBeforeUpdate"), &TpanWLess_10::SyTeRaMaxBeforeUpdate);
    AddHandler(h, QStringLiteral("SyTeDeTySetText"), &TpanWLess_10::SyTeDeTySetText);
    AddHandler(h, QStringLiteral("SyStdTypeValSetText"), &TpanWLess_10::SyStdTypeValSetText);
    AddHandler(h, QStringLiteral("SyPartEnExit"), &TpanWLess_10::SyPartEnExit);
    AddHandler(h, QStringLiteral("ZE_PGMSelectCell"), &TpanWLess_10::ZE_PGMSelectCell);
    AddHandler(h, QStringLiteral("TiSVHSetText"), &TpanWLess_10::TiSVHSetText);
    AddHandler(h, QStringLiteral("WKPSVolGrdSetText"), &TpanWLess_10::WKPSVolGrdSetText);
    AddHandler(h, QStringLiteral("FaRfFrBeforeSetText"), &TpanWLess_10::FaRfFrBeforeSetText);
    AddHandler(h, QStringLiteral("FaRfFrBeforeUpdate"), &TpanWLess_10::FaRfFrBeforeUpdate);
    AddHandler(h, QStringLiteral("FaCommFrSetText"), &TpanWLess_10::FaCommFrSetText);
    AddHandler(h, QStringLiteral("FaRfFrOffKeyPress"), &TpanWLess_10::FaRfFrOffKeyPress);
    AddHandler(h, QStringLiteral("FaRfFrOffBeforeSetText"), &TpanWLess_10::FaRfFrOffBeforeSetText);
}

// --- temperatures --------------------------------------------------------------------------------

namespace {

// A missing unit field counts as Celsius.
bool fahrenheit(const TParEdit* degrees)
{
    return degrees && degrees->CurrentIndex() == 1;
}

}  // namespace

// Decodes the stored byte for display. 138 is 0x8A: the magnitude is 10 and bit 7 is set, so the
// text is -10, or 14 when Fahrenheit is chosen. A negative raw value means there is nothing to
// decode, and the text stays as it came.
void TpanWLess_10::SyTeRaMaxBeforeSetText(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    TParameter* p = e ? e->Parameter() : nullptr;
    if (!p)
        return;
    const int raw = p->GetIntValue(1);
    if (raw < 0)
        return;
    int value = raw & kMagnitude;
    if (raw & kNegative)
        value = -value;
    if (fahrenheit(edit("SyTeDeTy")))
        value = ConvertTemperature(value, true);
    text = QString::number(value);
}

// Checks the typed limit against the other one and encodes it for the panel. Both limits are
// compared in the unit on the screen, so the check has to come before the conversion. Equal limits
// are accepted, and text that is not a number counts as 0.
void TpanWLess_10::SyTeRaMaxBeforeUpdate(QObject* sender, QString& text)
{
    TParEdit* maxEdit = edit("SyTeRaMax");
    TParEdit* minEdit = edit("SyTeRaMin");
    if (!maxEdit || !minEdit)
        return;
    auto* e = qobject_cast<TParEdit*>(sender);
    int n = text.trimmed().toInt();
    const int highest = e == maxEdit ? n : maxEdit->text().trimmed().toInt();
    const int lowest = e == minEdit ? n : minEdit->text().trimmed().toInt();
    if (highest < lowest) {
        if (e)
            e->SetUpdateRejected(true);
        const QString minName = minEdit->Parameter() ? minEdit->Parameter()->ParamName() : QString();
        const QString maxName = maxEdit->Parameter() ? maxEdit->Parameter()->ParamName() : QString();
        MsgBox(QStringLiteral("'%1' should not be greater than '%2'").arg(minName, maxName), QString(),
               MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (fahrenheit(edit("SyTeDeTy")))
        n = ConvertTemperature(n, false);
    // The reverse of SyTeRaMaxBeforeSetText: 14 in Fahrenheit is -10 in Celsius and is stored as
    // 10 + 128 = 138.
    text = QString::number(qAbs(n) + (n < 0 ? kNegative : 0));
}

// Fits both limit fields to the chosen unit. The new bounds are set before the texts and hints are
// renewed, so that these show the new unit.
void TpanWLess_10::SyTeDeTySetText(QObject*)
{
    const bool f = fahrenheit(edit("SyTeDeTy"));
    const int highest = f ? ConvertTemperature(kHighestC, true) : kHighestC;
    for (const char* name : {"SyTeRaMax", "SyTeRaMin"}) {
        TParEdit* e = edit(name);
        TParameter* p = e ? e->Parameter() : nullptr;
        if (!p)
            continue;
        // The lower bound needs no conversion, as -40 is the same temperature on both scales. The
        // upper one goes from 60 to 140.
        p->SetMinValue(kLowestC);
        p->SetMaxValue(highest);
        e->SetText();
        e->UpdateHint();
    }
}

// --- standards and partitions ------------------------------------------------------------------------

void TpanWLess_10::SyStdTypeValSetText(QObject* sender)
{
    auto* standard = qobject_cast<TParEdit*>(sender);
    if (!standard)
        return;
    // The stored value decides about the first two controls, while the BS8243 timers below go by
    // the position in the list.
    const int value = currentValue(standard);
    // A control the firmware hides goes back to the state a new screen gives it, so that what a
    // file shows never depends on the file opened before it.
    QWidget* t014 = widget("SyT014AEn");
    QWidget* troubles = widget("SyShoTrou");
    if (isShown(t014)) {
        EnableControl(t014, value == 1);
        if (isShown(troubles))
            EnableControl(troubles, value == 0 || value == 3);
    } else {
        EnableControl(t014, true);
    }
    if (!isShown(troubles))
        EnableControl(troubles, true);
    QWidget* disarm = widget("SyDisByCode");
    QWidget* timers = widget("BS8243Gbx");
    if (isShown(disarm)) {
        const bool bs8243 = standard->CurrentIndex() == 2;
        if (timers)
            timers->setEnabled(bs8243);
        // The disarm control follows the timer group. isEnabled() is also false while a parent of
        // the group is disabled, and the control then goes off with it.
        EnableControl(disarm, timers ? timers->isEnabled() : bs8243);
        // UpdateZoneCells reads whether SyDisByCode is enabled, so it has to run after the change.
        UpdateZoneCells();
    } else if (disarm && !disarm->isEnabled()) {
        if (timers)
            timers->setEnabled(true);
        EnableControl(disarm, true);
        UpdateZoneCells();
    }
}

void TpanWLess_10::SyPartEnExit(QObject*)
{
    TParameter* partEn = mapParam("SyPartEn");
    TParamGrid* users = grid("Users");
    if (!partEn || !users)
        return;
    // A stored 0 means that partitions are on.
    const bool partitions = partEn->GetIntValue(1) == 0;
    // The partition columns are laid out by the adaptation, which the main window runs again.
    if (partitions != (users->ColCount() == 4)) {
        if (MainWindowServices* main = MainWindowService())
            main->RefreshDockedScreen();
    }
}

// --- PGM outputs -----------------------------------------------------------------------------------

void TpanWLess_10::ZE_PGMSelectCell(QObject* sender, int col, int, bool&)
{
    TParamGrid* g = gridOf(sender);
    TParameter* triggers = mapParam("SyPGM_TO");
    if (!g || !triggers || !(isGprs35_ || col == 1) || !VersionFeature(version_, 41, PanelType()))
        return;
    StringList& lines = triggers->LookUpListRef();
    if (g == grid("ZE_PGM")) {
        // The expanders' outputs cannot drive the sirens nor take the telecontrol.
        DeleteEntryByValue(&lines, 15);
        DeleteEntryByValue(&lines, 16);
        if (isT10Zyb_ && !feature(68))
            DeleteEntryByValue(&lines, 14);
        return;
    }
    if (g != grid("MB_PGM"))
        return;
    TParameter* misc = ownParam("MiscStrings");
    // A value already in the list is not added again, so moving from cell to cell in MB_PGM makes
    // no duplicates.
    const auto addMissing = [&](int value, const QString& line) {
        if (!line.isEmpty() && FindEntryByValue(&lines, value) < 0)
            lines.Add(line);
    };
    addMissing(14, misc && misc->LookUpList().Count() > 36 ? misc->LookUpList()[36] : QString());
    const QString telecontrol = nameOfLine(misc, 23);
    // GetLookUpName gives the bare name, so the value is joined on here. The entries for 14 and 16
    // are taken as whole lines. The value is what a later deletion looks for.
    addMissing(15, telecontrol.isEmpty() ? QString() : telecontrol + QStringLiteral("=15"));
    if (!isT10Zyb_ && !isT15_)
        addMissing(16, misc && misc->LookUpList().Count() > 26 ? misc->LookUpList()[26] : QString());
}

// --- supervision times and keypad volumes ----------------------------------------------------------------

void TpanWLess_10::TiSVHSetText(QObject* sender)
{
    auto* hoursEdit = qobject_cast<TParEdit*>(sender);
    if (!isT10Zyb_ || !hoursEdit)
        return;
    TParEdit* minutesEdit = edit(hoursEdit == edit("TiSVFirH") ? "TiSVFirM" : "TiSVM");
    TParameter* minutes = minutesEdit ? minutesEdit->Parameter() : nullptr;
    if (!minutes)
        return;
    bool ok = false;
    const int hours = hoursEdit->text().trimmed().toInt(&ok);
    if (ok && hours != 0) {
        minutes->SetMinValue(0);
        minutesEdit->SetHintText(QStringLiteral("Value Range: [0 - 59]"));
        return;
    }
    // Under an hour the panel needs twelve minutes at least.
    minutes->SetMinValue(12);
    minutesEdit->SetHintText(QStringLiteral("Value Range: [12 - 59]"));
    // With 0 hours, 5 minutes become 12. During a load the stored value is left alone, so that
    // opening a file does not change it.
    if (!Loading() && minutesEdit->text().trimmed().toInt() <= 11) {
        writeItem(minutes, 1, QStringLiteral("12"));
        minutesEdit->SetText();
    }
}

// Packs the volumes of four keypads into one byte of the image, two bits each with keypad 1
// lowest. Volumes 3, 0, 1 and 2 give 3 + 0 + 16 + 128 = 147.
void TpanWLess_10::WKPSVolGrdSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    // Filling the grid also sets texts. Without this test, showing a file would mark its image as
    // modified.
    if (Loading() || (g && g->Filling()))
        return;
    TParameter* volume = mapParam("SyKPSpkVol");
    TDataInfo* image = Block(QStringLiteral("ParData"));
    const int at = wle10::Addresses().spkVol;
    if (!volume || !image || !image->HasBuffer() || !image->Contains(at, 1))
        return;
    int packed = 0;
    for (int keypad = 1; keypad <= 4; ++keypad)
        packed |= (qMax(0, volume->GetIntValue(keypad)) & 3) << (2 * (keypad - 1));
    image->Bytes()[at] = uchar(packed);
    image->SetModified(true);
}

// --- RF channel ----------------------------------------------------------------------------------------

QList<int> TpanWLess_10::FaRfFrGetTbl(QString& hint) const
{
    // Bit 0 of the last byte of the production serial number.
    TParameter* serial = mapParam("FaProdSN");
    // A serial at address 100 with length 10 has its last character at 109. For ASCII digits, bit
    // 0 is the parity of the digit itself.
    const int at = serial ? serial->Address() + qMax(1, serial->MaxLength()) - 1 : 4089;
    TDataInfo* image = Block(QStringLiteral("ParData"));
    // Without a readable image the serial counts as even.
    const bool odd = image && image->HasBuffer() && image->Contains(at, 1) && (image->Bytes()[at] & 1);
    const int band = currentValue(edit("FaCommFr"));
    const auto span = [](int first, int last) {
        QList<int> out;
        for (int c = first; c <= last; ++c)
            out.append(c);
        return out;
    };
    switch (band) {
    case 0:
        hint = QStringLiteral("Value Range: [1 - 6]");
        return odd ? QList<int>{1, 2, 3, 4, 5, 6} : QList<int>{2, 3, 4, 5, 1, 6};
    case 2: {
        hint = QStringLiteral("Value Range: [1-6, 15-39]");
        // The table has 31 entries for either parity, with 6 at position 30. Channel 15 is at
        // position 5 for an odd serial and at position 4 for an even one.
        QList<int> t = odd ? QList<int>{1, 2, 3, 4, 5} : QList<int>{2, 3, 4, 5};
        t += span(15, 39);
        t += odd ? QList<int>{6} : QList<int>{1, 6};
        return t;
    }
    case 3:
        hint = QStringLiteral("Value Range: [3-3]");
        return {3};
    default:
        hint = QStringLiteral("Value Range: [7 - 14]");
        return odd ? span(7, 14) : QList<int>{8, 9, 10, 11, 12, 13, 7, 14};
    }
}

// Shows the channel behind the stored position. A position outside the table, such as 7 in a band
// of six channels, shows as empty text. The hint is renewed here too because it depends on the
// band.
void TpanWLess_10::FaRfFrBeforeSetText(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    TParameter* p = e ? e->Parameter() : nullptr;
    if (!p)
        return;
    QString hint;
    const QList<int> table = FaRfFrGetTbl(hint);
    e->SetHintText(hint);
    const int position = p->GetIntValue(1);
    text = position >= 0 && position < table.size() ? QString::number(table[position]) : QString();
}

// Turns the typed channel into its table position. In band 0 with an even serial, channel 5 is
// stored as 3. A channel the band does not have is rejected, with the allowed range in the
// message.
void TpanWLess_10::FaRfFrBeforeUpdate(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    QString hint;
    const QList<int> table = FaRfFrGetTbl(hint);
    bool ok = false;
    int channel = text.trimmed().toInt(&ok);
    if (!ok)
        channel = 1;
    const qsizetype position = table.indexOf(channel);
    if (position >= 0) {
        text = QString::number(position);
        return;
    }
    if (e)
        e->SetUpdateRejected(true);
    MsgBox(FillPlaceholders(Msg(26), {text, hint}), QString(), MB_OK | MB_ICONINFORMATION);
}

// The same stored position names another channel in another band, so the channel field is shown
// anew whenever the band is.
void TpanWLess_10::FaCommFrSetText(QObject*)
{
    if (TParEdit* channel = edit("FaRfFr"))
        channel->SetText();
}

void TpanWLess_10::FaRfFrOffKeyPress(QObject*, QChar& key)
{
    // The key is changed through the reference, before the editor takes it, so small letters are
    // entered as capitals.
    key = key.toUpper();
}

void TpanWLess_10::FaRfFrOffBeforeSetText(QObject*, QString& text)
{
    if (text.isEmpty())
        text = QStringLiteral("00");
}

}  // namespace pravel
