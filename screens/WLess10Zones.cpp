// The "Zones" and "Zone 2WRF" pages of the newest wireless screen: keyswitch zones and their
// cells, the entry/exit row captions, the no-motion timeout kept as one total of minutes, the
// wireless zone parameters that change meaning with the kind of device registered in the zone,
// and the camera zone assignments.

#include "screens/WLess10.h"

#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"

namespace pravel {

namespace {

// Zone type of a keyswitch zone, and the first keyswitch text of MiscStrings.
constexpr int kKeyswitchType = 13;
constexpr int kKeyswitchTexts = 19;
constexpr int kZonesWithModules = 32;
// Zones 1 to 8 belong to module 1, zones 25 to 32 to module 4.
constexpr int kZonesPerModule = 8;

// Device kinds (top byte of the registered number) the 2WRF page treats apart.
constexpr int kPirCamera = 0x32;
constexpr int kZelmor = 0x33;
constexpr int kVibration = 0x36;
constexpr int kKestrun = 0x39;
constexpr int kDualA = 0x4A;
constexpr int kSmokeHeat = 0x4B;
constexpr int kDualC = 0x4C;
constexpr int kAdditionalZone = 0xFC;
// Type texts of MiscStrings: sensor types from line 39, smoke and heat types from line 44.
constexpr int kSensorTypeTexts = 39;
constexpr int kSmokeTypeTexts = 44;

// The text also works as a flag: the 2WRF page closes a cell when its text equals this one, so
// both uses must share the constant.
const QString kNa = QStringLiteral("N/A");

// The kind between these two, 0x4B, is smoke and heat and does not count as dual.
bool isDual(int t)
{
    return t == kDualA || t == kDualC;
}

bool isCamera(int t)
{
    return t == kPirCamera || t == kKestrun;
}

// Rows whose device has none of the page's parameters.
bool isPlain(int t)
{
    // A zone without a device has kind 0 and is plain. Smoke and heat devices are plain too, so
    // the type column must make an exception for them.
    return !(t == kPirCamera || t == kZelmor || t == kVibration || t == kKestrun || isDual(t) ||
             t == kAdditionalZone);
}

QString nameOfLine(const TParameter* list, int line)
{
    // A missing list or a line outside it gives an empty text, so callers can pass computed lines
    // without checking them first.
    return list && line >= 0 && line < list->LookUpList().Count() ? list->GetLookUpName(line) : QString();
}

bool named(const TParameter* p, const char* name)
{
    return p && p->objectName() == QLatin1String(name);
}

// The position counts from zero and is one less than the grid column, since column 0 of the grid
// has no parameter.
TParameter* columnParam(const TParamGrid* g, int position)
{
    return g && position >= 0 && position < g->ColParams().size() ? g->ColParams()[position] : nullptr;
}

// The lines of a list from first to last.
StringList linesOf(const TParameter* list, int first, int last)
{
    StringList out;
    // The last line is included. The loop ends early when the list is shorter, and a missing list
    // gives an empty result.
    for (int i = first; list && i <= last && i < list->LookUpList().Count(); ++i)
        out.Add(list->LookUpList()[i]);
    return out;
}

}  // namespace

void TpanWLess_10::addZonesHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("ZonesBeforeSetText"), &TpanWLess_10::ZonesBeforeSetText);
    AddHandler(h, QStringLiteral("ZonesSelectCell"), &TpanWLess_10::ZonesSelectCell);
    AddHandler(h, QStringLiteral("ZonesSetText"), &TpanWLess_10::ZonesSetText);
    AddHandler(h, QStringLiteral("EnExitGrdSetText"), &TpanWLess_10::EnExitGrdSetText);
    AddHandler(h, QStringLiteral("GeNMTiOut_HHBeforeUpdate"), &TpanWLess_10::GeNMTiOut_HHBeforeUpdate);
    AddHandler(h, QStringLiteral("GeNMTiOut_HHSetText"), &TpanWLess_10::GeNMTiOut_HHSetText);
    AddHandler(h, QStringLiteral("GeNMTiOut_MMBeforeSetText"), &TpanWLess_10::GeNMTiOut_MMBeforeSetText);
    AddHandler(h, QStringLiteral("ZonesWLBeforeSetText"), &TpanWLess_10::ZonesWLBeforeSetText);
    AddHandler(h, QStringLiteral("ZonesWLSelectCell"), &TpanWLess_10::ZonesWLSelectCell);
    AddHandler(h, QStringLiteral("CamerasGridBeforeSetText"), &TpanWLess_10::CamerasGridBeforeSetText);
    AddHandler(h, QStringLiteral("CamerasGridKeyDown"), &TpanWLess_10::CamerasGridKeyDown);
}

// ZonesSelectCell and ZonesWLSelectCell put lists for a single cell on these shared parameters.
// Here they are emptied and tied to GeAOExit again, so no row goes on showing another row's
// choices.
void TpanWLess_10::dropZoneCellLists()
{
    TParameter* enabled = mapParam("GeAOExit");
    for (const char* name : {"ZoSwing", "ZoFArm", "ZoLED"}) {
        if (TParameter* p = mapParam(name)) {
            p->SetLookUpList(StringList());
            p->SetLookUpGet(enabled);
        }
    }
}

int TpanWLess_10::ZoneDeviceKind(int zone)
{
    // The type column's parameter serves every registration grid: it is pointed at the zones'
    // numbers before it is read.
    TParameter* kind = mapParam("RegDType");
    TParameter* zones = mapParam("RNZone");
    if (!kind || !zones || zone < 1)
        return 0;
    // This changes a shared parameter and is not undone, so other code that reads RegDType must
    // set its own address first.
    kind->SetAddress(zones->Address());
    const int id = kind->GetIntValue(zone);
    // -1 marks a failed read and becomes "no device"; shifted, it would look like kind 0xFF. The
    // cast keeps the shift unsigned: 0xFC000012 gives 0xFC rather than a negative number.
    return id == -1 ? 0 : int(quint32(id) >> 24);
}

// --- Zones page ------------------------------------------------------------------------------------

namespace {

// The module of a zone supervises its wireless devices.
bool moduleSupervised(TParameter* moduleSv, int zone)
{
    // Zone 8 asks item 1, zone 9 item 2 and zone 32 item 4; later zones have no module and are
    // never supervised.
    return zone <= kZonesWithModules && moduleSv &&
           moduleSv->GetIntValue((zone - 1) / kZonesPerModule + 1) == 1;
}

}  // namespace

// Replaces the shown text where a cell does not apply or where a keyswitch zone gives the value
// another meaning. Other cells keep the text they came with.
void TpanWLess_10::ZonesBeforeSetText(QObject* sender, int col, int row, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    const int gridCol = col + 1;
    // In this panel's columns 10 to 12 a closed cell shows "N/A" instead of its stored value. The
    // row is tested first because texts can be asked for rows the grid does not have yet.
    if (isT10Zyb_ && gridCol >= 10 && gridCol <= 12 && row < g->RowCount() && !g->CellEnabled(gridCol, row)) {
        text = kNa;
        return;
    }
    TParameter* zoType = mapParam("ZoType");
    TParameter* p = columnParam(g, col);
    if (!zoType || zoType->GetIntValue(row) != kKeyswitchType)
        return;
    const bool swinger = named(p, "ZoSwing");
    if (!swinger && !named(p, "ZoFArm"))
        return;
    // Outside the T10Zyb panel the swinger column has keyswitch texts only if the zone's module is
    // supervised; otherwise the ordinary text stays.
    if (swinger && !isT10Zyb_ && !moduleSupervised(mapParam("FaMod_SV"), row))
        return;
    int v = p->GetIntValue(row);
    if (v < 0)
        return;
    if (!swinger)
        v = isT10Zyb_ ? 3 - v : v + 2;
    text = nameOfLine(ownParam("MiscStrings"), v + kKeyswitchTexts);
}

void TpanWLess_10::ZonesSelectCell(QObject* sender, int col, int row, bool&)
{
    TParamGrid* g = gridOf(sender);
    if (!g || !g->CellEnabled(col, row))
        return;
    TParameter* swing = mapParam("ZoSwing");
    TParameter* fArm = mapParam("ZoFArm");
    TParameter* enabled = mapParam("GeAOExit");
    if (!swing || !fArm)
        return;
    // One parameter serves all rows, so a list left by a keyswitch zone would show up in ordinary
    // zones. Both are reset before the column and type are looked at, since the early returns
    // below rely on it.
    for (TParameter* p : {swing, fArm}) {
        p->SetLookUpList(StringList());
        p->SetLookUpGet(enabled);
    }
    // The columns move with the panel, so the column numbers are always counted from this shift.
    const int s = ZoneColShift;
    const bool forcedArm = col == 8 + s;
    if (!forcedArm && col != 9 + s)
        return;
    TParameter* zoType = mapParam("ZoType");
    if (!zoType || zoType->GetIntValue(row) != kKeyswitchType)
        return;
    TParameter* p = forcedArm ? fArm : swing;
    // The link to the shared list is cut before the cell gets its own choices.
    p->SetLookUpGet(nullptr);
    // The numbers after the equals sign are the stored values. The forced-arm pair is swapped
    // between the panels, in step with 3 - v and v + 2 in ZonesBeforeSetText.
    if (!forcedArm)
        p->SetLookUpList(StringList{QStringLiteral("NC=0"), QStringLiteral("NO=1")});
    else if (isT10Zyb_)
        p->SetLookUpList(StringList{QStringLiteral("Momentary=0"), QStringLiteral("Latching=1")});
    else
        p->SetLookUpList(StringList{QStringLiteral("Latching=0"), QStringLiteral("Momentary=1")});
}

// After a change of zone type, brings the other cells of the row in line: which are open and what
// their stored bits now mean.
void TpanWLess_10::ZonesSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (Loading() || !g)
        return;
    // Done before the type check below, because edits in either of the first two columns count
    // here, not only the zone type.
    if (g->Col() == 1 || g->Col() == 2)
        FillTemperatureZoneList();
    TParEdit* ed = g->PEditor();
    // While the grid is filling, ZonesBeforeSetText supplies the texts; this method goes on only
    // when the editor holds the zone type.
    if (g->Filling() || !named(ed->Parameter(), "ZoType"))
        return;
    const int r = g->Row();
    TParameter* moduleSv = mapParam("FaMod_SV");
    // The zone loops on wired inputs rather than on wireless devices.
    bool loop;
    // With hasExtSv_ each zone follows its own module and zones above 32 always loop. Otherwise
    // only module 1 is asked, and only for zones 1 to 8; T10Zyb adds zones above 32 and those on
    // an expander. Unsupervised zone 10 loops in the first case but not in the last.
    if (hasExtSv_)
        loop = r > kZonesWithModules || !moduleSupervised(moduleSv, r);
    else if (isT10Zyb_)
        loop = r > kZonesWithModules || HasWirelessExpander(version_, r) ||
               (r <= kZonesPerModule && !moduleSupervised(moduleSv, 1));
    else
        loop = r <= kZonesPerModule && !moduleSupervised(moduleSv, 1);

    const int s = ZoneColShift;
    const int bell = 6 + s, chime = 7 + s, fArmCol = 8 + s, swingCol = 9 + s, loopCol = 11 + s;
    // The grid may have fewer columns on some panels, so a column outside it is skipped.
    const auto set = [&](int c, bool on) {
        if (c >= 1 && c < g->ColCount())
            g->CellSetEnabled(c, r, on, true);
    };
    const auto show = [&](int c, const QString& text) {
        if (c >= 1 && c < g->ColCount())
            g->SetEditText(c, r, text);
    };
    TParameter* swing = mapParam("ZoSwing");
    TParameter* fArm = mapParam("ZoFArm");
    TParameter* enabledList = mapParam("GeAOExit");
    TParameter* misc = ownParam("MiscStrings");
    const int swingBit = swing ? swing->GetIntValue(r) : -1;
    const int fArmBit = fArm ? fArm->GetIntValue(r) : -1;
    // Gives the ordinary text of a bit, which a cell needs again once its zone is no longer a
    // keyswitch.
    const auto normal = [&](int v) { return enabledList ? enabledList->ValName(enabledList->LookUpList(), v) : QString(); };

    // The choice in the editor decides, not the stored type, so the row follows the new type at
    // once.
    if (ed->CurrentIndex() == kKeyswitchType) {
        // The swinger cell offers keyswitch choices unless the zone loops on a panel other than
        // T10Zyb; there it shows the ordinary text and is closed.
        if (!loop || isT10Zyb_) {
            show(swingCol, nameOfLine(misc, swingBit + kKeyswitchTexts));
            set(swingCol, true);
        } else {
            show(swingCol, normal(swingBit));
            set(swingCol, false);
        }
        // Follows the same swapped order as ZonesBeforeSetText, so the text does not change when
        // the cell is next redrawn.
        show(fArmCol, nameOfLine(misc, (isT10Zyb_ ? 3 - fArmBit : fArmBit + 2) + kKeyswitchTexts));
        set(bell, false);
        set(chime, false);
        if (isT10Zyb_) {
            set(loopCol, false);
            // Closing a cell does not replace its text, so the old loop value has to be
            // overwritten.
            show(loopCol, kNa);
        }
        return;
    }
    // Puts back what the keyswitch branch changed. The swinger cell is left alone on T15.
    if (!isT15_) {
        show(swingCol, normal(swingBit));
        // Reads the stored value again, since the cell may still show "N/A" from a keyswitch type.
        if (isT10Zyb_ && loop)
            show(loopCol, readItem(mapParam("ZoLoop"), r));
    }
    show(fArmCol, normal(fArmBit));
    set(bell, true);
    set(chime, true);
    if (!isT15_)
        set(swingCol, true);
    if (isT10Zyb_)
        set(loopCol, loop);
}

void TpanWLess_10::EnExitGrdSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    // Rows 2 and 3 are written below, so the grid must have at least four.
    if (!g || g->RowCount() < 4)
        return;
    TParameter* partEn = mapParam("SyPartEn");
    // Here a zero in SyPartEn means that partitions are on; the panel version must know them as
    // well.
    const bool partitions = VersionFeature(version_, 59, PanelType()) && partEn && partEn->GetIntValue(1) == 0;
    if (partitions) {
        TParameter* p1 = mapParam("SyP1_Desc");
        TParameter* p2 = mapParam("SyP2_Desc");
        // With partitions the two rows carry the names of the description parameters, otherwise
        // two fixed texts.
        g->SetEditText(0, 2, p1 ? p1->ParamName() : QString());
        g->SetEditText(0, 3, p2 ? p2->ParamName() : QString());
    } else {
        TParameter* misc = ownParam("MiscStrings");
        g->SetEditText(0, 2, nameOfLine(misc, 27));
        g->SetEditText(0, 3, nameOfLine(misc, 28));
    }
}

namespace {

// The most minutes the panel takes, and the most hours, as the map holds them.
int maxOf(const TParameter* p, int fallback)
{
    // A missing parameter and a maximum of zero or less both count as unknown and give the
    // fallback.
    return p && p->MaxValue() > 0 ? p->MaxValue() : fallback;
}

}  // namespace

// Serves the hours and minutes editors by sender. The pair is held under the maximum by adjusting
// the other part, and the sum is written straight into the image.
void TpanWLess_10::GeNMTiOut_HHBeforeUpdate(QObject* sender, QString& text)
{
    TParEdit* hhEdit = edit("GeNMTiOut_HH");
    TParEdit* mmEdit = edit("GeNMTiOut_MM");
    TParameter* total = mapParam("GeNMTiOutInMins");
    TDataInfo* image = total ? total->DataInfo() : nullptr;
    if (!hhEdit || !mmEdit || !total || !image || !image->HasBuffer())
        return;
    TParameter* hours = hhEdit->Parameter();
    TParameter* minutes = mmEdit->Parameter();
    const int at = total->GetAddress(1);
    // Both bytes of the total must lie inside the buffer, because they are written without a
    // further check.
    if (!hours || !minutes || !image->Contains(at, 2))
        return;
    // 4320 minutes are 72 hours, which matches the fallback for the hours below.
    const int most = maxOf(total, 4320);
    // Text that is not a number counts as 0.
    const int n = text.trimmed().toInt();
    int sum;
    if (sender == hhEdit) {
        sum = 60 * n + qMax(0, minutes->GetIntValue(1));
        // With a maximum of 4320, 72 hours and a stored 30 minutes make 4350, so the minutes are
        // cut to 0 and the total is 4320.
        if (60 * n <= most && sum > most) {
            // The minutes follow the cap in the Temp block too: the next entry of either part
            // computes from them.
            writeItem(minutes, 1, QString::number(most - 60 * n));
            mmEdit->SetText();
            sum = most;
        }
    } else {
        sum = 60 * qMax(0, hours->GetIntValue(1)) + n;
        // When the minutes go over the maximum, the total becomes the maximum: the entry turns
        // into "00" and the hours go to their own highest value.
        if (sum > most) {
            sum = most;
            text = QStringLiteral("00");
            writeItem(hours, 1, QString::number(maxOf(hours, 72)));
            hhEdit->SetText();
        }
    }
    uchar* bytes = image->Bytes() + at;
    // Low byte first: 4320 is 0x10E0 and is stored as E0, 10.
    bytes[0] = uchar(sum & 0xFF);
    bytes[1] = uchar((sum >> 8) & 0xFF);
    // The bytes were written past the parameter, so the image has to be marked as changed by hand.
    image->SetModified(true);
}

void TpanWLess_10::GeNMTiOut_HHSetText(QObject* sender)
{
    auto* hh = qobject_cast<TParEdit*>(sender);
    TParEdit* mmEdit = edit("GeNMTiOut_MM");
    TParameter* minutes = mmEdit ? mmEdit->Parameter() : nullptr;
    if (!hh || !minutes)
        return;
    bool ok = false;
    const int hours = hh->text().trimmed().toInt(&ok);
    TParameter* total = mapParam("GeNMTiOutInMins");
    // Zero or unreadable hours put the minimum of the total on the minutes; with one hour or more
    // the minutes may be 0.
    const int least = !ok || hours == 0 ? (total ? total->MinValue() : 0) : 0;
    minutes->SetMinValue(least);
    mmEdit->SetHintText(QStringLiteral("Value Range: [%1 - 59]").arg(least));
}

void TpanWLess_10::GeNMTiOut_MMBeforeSetText(QObject*, QString& text)
{
    if (text.size() == 1)
        text.prepend(QLatin1Char('0'));
}

// --- Zone 2WRF page ------------------------------------------------------------------------------

void TpanWLess_10::ZonesWLBeforeSetText(QObject* sender, int col, int row, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || col == 0)
        return;
    // Found anew for each cell, because the device kind decides which parameter a column shows and
    // whether the cell applies.
    const int t = ZoneDeviceKind(row);
    const bool plain = isPlain(t);
    const int gridCol = col + 1;
    // Opens or closes the cell by its final text, so it must be called after the last change to
    // the text.
    const auto enableAsShown = [&](bool repaint) {
        if (row < g->RowCount() && gridCol < g->ColCount())
            g->CellSetEnabled(gridCol, row, text != kNa, repaint);
    };
    TParameter* led = mapParam("ZoLED");
    TParameter* misc = ownParam("MiscStrings");
    // Parameter columns are one less than grid columns, so this is the last column of the grid.
    const int last = g->ColCount() - 2;

    if (col == 1) {
        // Smoke and heat devices are plain but do have a type, so they are let through here.
        if (t == kVibration || t == kAdditionalZone || (plain && t != kSmokeHeat)) {
            text = kNa;
        } else if (led) {
            const bool typed = isDual(t) || t == kSmokeHeat;
            // The same byte holds a three-bit type or a one-bit setting. The mask stays on the
            // parameter, so it has to be set before each read.
            led->SetBoolinMask(QLatin1String(typed ? "00000111" : "00000001"));
            const int v = led->GetIntValue(row);
            if (typed)
                text = nameOfLine(misc, (t == kSmokeHeat ? kSmokeTypeTexts : kSensorTypeTexts) + v);
            else
                text = nameOfLine(mapParam("GeAOExit"), v);
            // A value without a text in the list is shown as its number, so that the cell does not
            // look empty.
            if (text.isEmpty() && v >= 0)
                text = QString::number(v);
        }
        // From feature 72 on the type of a dual sensor is shown but cannot be changed here.
        const bool on = text != kNa && !(VersionFeature(version_, 72, PanelType()) && isDual(t));
        if (row < g->RowCount())
            g->CellSetEnabled(gridCol, row, on, true);
        return;
    }
    if (col == last) {
        TParameter* camera = mapParam("ZoCamNu");
        if (camera && isCamera(t)) {
            // Cameras use the top three bits and count from zero, so 2 is shown as "#3". Dual
            // sensors use the low six bits of the same parameter for a zone number, shown as it
            // is. Each read therefore needs its own mask.
            camera->SetBoolinMask(QStringLiteral("11100000"));
            const TParamGrid* cameras = grid("CamerasGrid");
            // The caption comes from the first heading of the other grid, and stays empty if that
            // grid or its headings are missing.
            const QString caption = cameras && !cameras->FixedColText().IsEmpty() ? cameras->FixedColText()[0] : QString();
            text = caption + QStringLiteral(" #") + QString::number(camera->GetIntValue(row) + 1);
        } else if (camera && isDual(t)) {
            camera->SetBoolinMask(QStringLiteral("00111111"));
            const TParamGrid* zones = grid("Zones");
            const QString caption = zones && !zones->FixedColText().IsEmpty() ? zones->FixedColText()[0] : QString();
            text = caption + QStringLiteral(" #") + QString::number(camera->GetIntValue(row));
        } else {
            text = kNa;
        }
        return;
    }
    if (col == 2) {
        if (t == kAdditionalZone || isDual(t) || plain) {
            // If the column currently carries the pulse count, the text it came with is already
            // right and stays.
            text = kNa;
        } else if (!named(columnParam(g, col), "ZoPCou")) {
            if (TParameter* sens = mapParam("ZoSens")) {
                // A vibration sensor uses the whole byte for its sensitivity, the others only bits
                // 1 and 2.
                sens->SetBoolinMask(QLatin1String(t == kVibration ? "11111111" : "00000110"));
                if (VersionFeature(version_, 71, PanelType()) && t != kVibration)
                    text = readItem(ownParam("ZoSensLH"), row);
                else
                    text = QString::number(sens->GetIntValue(row));
            }
        }
        if (led) {
            // Runs after "N/A" was set for dual sensors and may replace it: type 3 with a count of
            // 5 shows "5", while type 2 keeps "N/A".
            led->SetBoolinMask(QStringLiteral("00000111"));
            // Roller-shutter types of a dual sensor count pulses in this column.
            if (isDual(t) && led->GetIntValue(row) > 2)
                text = QString::number(qMax(0, mapParam("ZoPCouNu") ? mapParam("ZoPCouNu")->GetIntValue(row) : 0));
        }
        // Comes after the pulse count, so a dual sensor that shows one also gets an open cell.
        enableAsShown(false);
        return;
    }
    if (col == 3) {
        // Kinds not named here keep the text of the column's own parameter.
        if (t == kAdditionalZone || isDual(t) || t == kVibration || plain)
            text = kNa;
        else if (t == kKestrun)
            text = readItem(ownParam("ZoAlDelNF"), row);
        enableAsShown(false);
        return;
    }
    // The sensor columns of the later firmware.
    if (t != kKestrun)
        text = kNa;
    enableAsShown(false);
}

// Prepares the parameter, limits and choices behind a cell before it is edited, since neighbouring
// rows may hold devices of another kind.
void TpanWLess_10::ZonesWLSelectCell(QObject* sender, int col, int row, bool&)
{
    TParamGrid* g = gridOf(sender);
    if (!g || !g->CellEnabled(col, row))
        return;
    const int t = ZoneDeviceKind(row);
    TParEdit* ed = g->PEditor();
    // A column that takes another parameter: the editor standing on it follows at once.
    const auto put = [&](int c, TParameter* p) {
        if (!p || c >= g->ColCount())
            return;
        // Compared before the column is changed, or the old parameter could no longer be told from
        // the new.
        const bool changed = g->ColParams()[c - 1] != p;
        g->SetColParam(c, p);
        // The editor is loaded again even when it already holds this parameter, because its limits
        // and mask may have just changed.
        if (col == c && (changed || ed->Parameter() == p)) {
            ed->SetParameter(p);
            ed->Loaded();
        }
    };
    QWidget* expanders = widget("WLExpDeGrp");
    // The sensitivity column is switched only while the WLExpDeGrp group is not hidden and the
    // grid is not filling.
    if (col == 3 && !g->Filling() && expanders && !expanders->isHidden()) {
        TParameter* sens = mapParam("ZoSens");
        if (sens && (t == kVibration || !VersionFeature(version_, 71, PanelType()))) {
            if (t == kVibration) {
                // Limits and mask belong together: a whole byte from 1 to 100 needs three digits,
                // while the two-bit form takes one digit, 0 to 1 for kZelmor and 1 to 2 for the
                // rest.
                sens->SetMaxLength(3);
                sens->SetMinValue(1);
                sens->SetMaxValue(100);
                sens->SetBoolinMask(QStringLiteral("11111111"));
            } else {
                sens->SetMaxLength(1);
                sens->SetMinValue(t == kZelmor ? 0 : 1);
                sens->SetMaxValue(t == kZelmor ? 1 : 2);
                sens->SetBoolinMask(QStringLiteral("00000110"));
            }
            put(3, sens);
        } else {
            put(3, ownParam("ZoSensLH"));
        }
    }
    TParameter* led = mapParam("ZoLED");
    if (col == 2 && led) {
        TParameter* misc = ownParam("MiscStrings");
        if (isDual(t) || t == kSmokeHeat) {
            led->SetBoolinMask(QStringLiteral("00000111"));
            if (t == kSmokeHeat)
                led->SetLookUpList(linesOf(misc, kSmokeTypeTexts, kSmokeTypeTexts + 2));
            else
                led->SetLookUpList(linesOf(misc, kSensorTypeTexts, kSensorTypeTexts + (t == kDualC ? 4 : 2)));
        } else if (!led->LookUpList().IsEmpty()) {
            // For the remaining kinds, a type list left by an earlier row is removed, and the mask
            // goes back to the single bit that GeAOExit describes.
            led->SetBoolinMask(QStringLiteral("00000001"));
            led->SetLookUpList(StringList());
            led->SetLookUpGet(mapParam("GeAOExit"));
        }
    }
    if (col == 4 && !g->Filling() && VersionFeature(version_, 85, PanelType()))
        put(4, t == kKestrun ? ownParam("ZoAlDelNF") : mapParam("ZoAlDe"));
}

void TpanWLess_10::CamerasGridBeforeSetText(QObject* sender, int col, int, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || !named(columnParam(g, col), "ZoCaZoAsn") || text.isEmpty())
        return;
    bool ok = false;
    // The cell's text is a hexadecimal number with one zone in each of its four bytes; text that
    // cannot be read this way is left alone.
    const quint32 v = text.toUInt(&ok, 16);
    if (!ok)
        return;
    QStringList zones;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first and empty places are skipped: "00000C05" is shown as "5,12".
        const quint32 zone = (v >> (8 * i)) & 0xFF;
        if (zone != 0)
            zones.append(QString::number(zone));
    }
    text = zones.join(QLatin1Char(','));
}

void TpanWLess_10::CamerasGridKeyDown(QObject* sender, int&, Qt::KeyboardModifiers)
{
    // One editor serves all columns, so the length is raised only when it stands on the assignment
    // column.
    TParamGrid* g = gridOf(sender);
    // Four zone numbers of up to two digits with their commas.
    if (g && g->Col() >= 1 && named(columnParam(g, g->Col() - 1), "ZoCaZoAsn"))
        g->PEditor()->SetMaxLength(11);
}

}  // namespace pravel
