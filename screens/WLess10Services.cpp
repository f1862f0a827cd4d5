// The list fillers and cell rules the version adaptation and the handlers of the pages share.

#include "screens/WLess10.h"

#include "foundation/Messages.h"
#include "foundation/Utils.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QRegularExpression>
#include <QSet>

namespace pravel {

namespace {

QStringList linesOf(const TParameter* p)
{
    return p ? p->LookUpList().Lines() : QStringList();
}

// A registration number that names a device: an erased slot reads all zeros or all F.
bool registered(const QString& number)
{
    // An empty number, "0000" and "ffff" all count as erased, while a mix such as "00F0" counts as
    // a device.
    const QString n = number.trimmed();
    static const QRegularExpression blank(QStringLiteral("^(0*|[Ff]*)$"));
    return !blank.match(n).hasMatch();
}

}  // namespace

// Replaces the whole list with the one for this panel type and version, which also undoes the
// deletions VoiceMessGrdEnter makes. The 39 device names are passed in order, so that a name's
// place in the list is its number.
void TpanWLess_10::FillInterfaceList(TParameter* p)
{
    if (!p)
        return;
    QStringList devSign;
    for (int i = 0; i <= 38; ++i)
        devSign.append(devSignName(i));
    p->SetLookUpList(wle10::SignatureListLines(wle10::Flags::Of(PanelType(), version_), devSign, linesOf(ownParam("Desc"))));
}

void TpanWLess_10::FillProtocolList()
{
    TParameter* prot = mapParam("CoProt");
    if (!prot)
        return;
    const wle10::Flags flags = wle10::Flags::Of(PanelType(), version_);
    // The report mode is the image's: the editor may still show the file before.
    QWidget* cmsEditor = widget("FaCMSRep");
    TParameter* cms = mapParam("FaCMSRep");
    // On a screen without this control, the panel type and feature 72 stand in for its visibility.
    const bool cmsShown = cmsEditor ? !cmsEditor->isHidden() : isT10Zyb_ && feature(72);
    const bool restricted = wle10::CmsRestriction(flags, cmsShown, cms ? cms->GetIntValue(1) : -1);
    prot->SetLookUpGet(nullptr);
    prot->SetLookUpList(wle10::ProtocolListLines(flags, restricted, linesOf(ownParam("Desc"))));
}

// Swaps the texts of the PGM triggers with values 2 and 3. Entries are found by value, not by
// position, because other handlers delete lines from this list. The replacing line is stored whole
// and must carry the same value, or the next switch would not find it.
void TpanWLess_10::SetPartitionArmNames(bool on)
{
    TParameter* pgm = mapParam("SyPGM_TO");
    TParameter* misc = ownParam("MiscStrings");
    if (!pgm || !misc)
        return;
    StringList& lines = pgm->LookUpListRef();
    const auto put = [&](int value, int miscLine) {
        const int at = FindEntryByValue(&lines, value);
        if (at >= 0 && miscLine < misc->LookUpList().Count())
            lines.SetStrings(at, misc->LookUpList()[miscLine]);
    };
    put(2, on ? 31 : 29);
    put(3, on ? 32 : 30);
}

// Enables or disables the cells of each zone row from the zone's type, its wireless state and the
// panel. It must run again after a change to any of these or to SyDisByCode, whose enabled state
// is read here.
void TpanWLess_10::UpdateZoneCells()
{
    TParamGrid* zones = grid("Zones");
    if (!zones)
        return;
    const int s = ZoneColShift;
    const int bell = 6 + s, chime = 7 + s, swinger = 9 + s, repeater = 10 + s, loop = 11 + s, speed = 12 + s;
    const auto set = [&](int col, int row, bool on) {
        if (row < zones->RowCount())
            zones->CellSetEnabled(col, row, on, false);
    };
    TParameter* zoType = mapParam("ZoType");
    TParameter* moduleSv = mapParam("FaMod_SV");
    const bool f40 = feature(40);
    const bool f54 = feature(54);
    QWidget* disByCode = widget("SyDisByCode");
    const bool disByCodeOn = disByCode && disByCode->isEnabled();
    for (int z = 1; z <= 34; ++z) {
        const int type = zoType ? zoType->GetIntValue(z) : -1;
        bool wireless;
        if (isT10Zyb_)
            wireless = !HasWirelessExpander(version_, z);
        else
            wireless = z <= 32 && moduleSv && moduleSv->GetIntValue((z - 1) / 8 + 1) == 1;
        const bool keyswitch = f40 && type == 13;
        if (keyswitch) {
            set(bell, z, false);
            set(chime, z, false);
            set(swinger, z, isT10Zyb_ || (wireless && z <= 32));
        } else {
            set(bell, z, true);
            set(chime, z, true);
            set(swinger, z, true);
        }
        // Zones 33 and 34 have just the bell, chime and swinger cells set by zone type; the
        // wireless rules below stop at 32.
        if (z > 32)
            continue;
        if (!isT10Zyb_ && (isT15_ || (z >= 9 && f54)))
            wireless = true;
        if (isT15_) {
            set(swinger, z, true);
            set(repeater, z, false);
            set(11, z, disByCodeOn);
            // Row 33 is set along with zone 32, since the loop leaves before this point for zone
            // 33.
            if (z == 32)
                set(11, 33, disByCodeOn);
            continue;
        }
        set(repeater, z, wireless);
        set(speed, z, !wireless);
        const bool countsWireless = wireless || (isT10Zyb_ && type == 13);
        set(loop, z, !countsWireless);
    }
}

// Sets the first count columns, nine at most, and keeps the widths of the others. The cell area
// and the grid's width are fitted afterwards because both depend on the new widths.
void TpanWLess_10::SetZonesWLColWidths(int count)
{
    TParamGrid* g = grid("ZonesWL");
    if (!g)
        return;
    static const int widths[] = {30, 149, 67, 44, 44, 44, 44, 44, 44};
    QList<int> design = g->ColWidths();
    for (int c = 0; c < count && c < int(std::size(widths)); ++c) {
        while (design.size() <= c)
            design.append(g->DefaultColWidth());
        design[c] = widths[c];
    }
    g->SetColWidths(design);
    g->AdjCellArea(false);
    FitGridWidth(g);
}

// Rebuilds the choice of temperature sensors from the registered zones of type 11. The last line
// of the list is a fixed entry: it survives the clearing, and the zones are inserted in front of
// it in rising order.
void TpanWLess_10::FillTemperatureZoneList()
{
    QWidget* box = widget("TempGrp");
    if (!box || box->isHidden())
        return;
    TParameter* list = mapParam("SyTeSeLCD");
    TParameter* rn = mapParam("RNZone");
    TParameter* zoType = mapParam("ZoType");
    TParameter* zoLCD = mapParam("ZoLCD");
    if (!list || !rn || !zoType || !zoLCD)
        return;
    StringList& lines = list->LookUpListRef();
    while (lines.Count() > 1)
        lines.Delete(0);
    for (int z = 1; z <= 32; ++z) {
        if (!registered(readItem(rn, z)) || zoType->GetIntValue(z) != 11)
            continue;
        QString name = readItem(zoLCD, z).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Zone %1 - no descriptor").arg(z);
        // The stored value counts from zero: zone 5 without a name becomes "Zone 5 - no
        // descriptor=4".
        lines.Insert(qMax(0, lines.Count() - 1), name + QLatin1Char('=') + QString::number(z - 1));
    }
    if (TParEdit* e = edit("SyTeSeLCD"))
        e->SetText();
}

// Cuts the shared CoInterf list down to the choices the entered field may offer. The sender's
// object name picks the form: the service fields keep the first two lines at most, any other
// sender gets the list for the communication groups now shown.
void TpanWLess_10::VoiceMessGrdEnter(QObject* sender)
{
    TParameter* interf = mapParam("CoInterf");
    if (!interf)
        return;
    // Fewer than four lines means the list was shortened for another field or not filled yet, so
    // it is built anew before cutting.
    if (interf->LookUpList().Count() < 4)
        FillInterfaceList(interf);
    StringList& lines = interf->LookUpListRef();
    const auto hidden = [this](const char* name) {
        QWidget* w = widget(name);
        return !w || w->isHidden();
    };
    const auto drop = [&](int at) {
        if (at >= 0 && at < lines.Count())
            lines.Delete(at);
    };
    const bool gprsLine = GprsLayout();
    const QString who = sender ? sender->objectName() : QString();
    if (who == QLatin1String("ServInter") || who == QLatin1String("SpTelGrd") ||
        who == QLatin1String("VoiceMessGrd")) {
        while (lines.Count() > 2)
            lines.Delete(lines.Count() - 1);
        if (gprsLine && hidden("GroupBoxGRPS"))
            drop(0);
        return;
    }
    if (!gprsLine) {
        DeleteEntryByValue(&lines, 4);
        DeleteEntryByValue(&lines, 3);
        if (!sigDevFlag_)
            drop(2);
    } else if (!hidden("GroupBoxGRPS")) {
        if (hidden("InWFiGrp"))
            DeleteEntryByValue(&lines, 4);
        if (hidden("GroupBoxLAN"))
            DeleteEntryByValue(&lines, 3);
    } else {
        drop(2);
        drop(0);
    }
}

void TpanWLess_10::tellUnknownFirmware() const
{
    if (version_.isEmpty() || KnownFirmwareLine(PanelType(), version_))
        return;
    // Every reload adapts again; the installer hears it once for each version.
    static QSet<QString> told;
    // The panel type is part of the key, so the same version text on another panel is told again.
    // The set lives as long as the program and is shared by all screens of this class.
    const QString key = QString::number(PanelType()) + QLatin1Char(' ') + version_;
    if (told.contains(key))
        return;
    // Marked before the box opens, so that a reload while it is on the screen does not bring up a
    // second one.
    told.insert(key);
    MsgBox(QStringLiteral("The firmware version '%1' is not known to this program. The screen shows the settings "
                          "of the nearest firmware it knows: check them against the panel before a Download.")
               .arg(version_),
           QString(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace pravel
