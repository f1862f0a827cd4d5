// The registered devices of the newest wireless screen: the numbers of the devices the panel
// knows, one grid per kind, with the type each number names; the checks of a number typed in by
// hand in both numbering schemes; the registration step of an accepted number (the dual-sensor
// dialog, the defaults of a new sensor, camera numbers); the changed-device bits, one per device
// slot, that decide whether the page's Download is offered; reading the whole table from the
// panel and writing single keyfob and smart-key numbers through the wireless monitor; and the
// packed keyfob and smart-key settings of the Devices page.

#include "screens/WLess10.h"
#include "screens/WLess10Devices.h"

#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/GprsProt.h"
#include "link/LinkState.h"
#include "link/LinkTick.h"
#include "link/Transfer.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/LcdCharTable.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "platform/IntParse.h"
#include "platform/Prompter.h"
#include "screens/MagUniDet.h"
#include "screens/WLe10Temp.h"
#include "screens/WLessMonitorRoute.h"
#include "screens/WLessRegistered.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPointer>

#include <memory>

namespace pravel {

// --- window-free rules ----------------------------------------------------------------------------

namespace wle10dev {

// Reads hexadecimal text into 32 bits and returns -1 for empty text, a stray character or a value
// above FFFFFFFF. TypeCodeOf turns that -1 into type -1, which GridAccepts refuses, so callers
// need no separate test for unreadable input.
qint64 NumberOf(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 16);
    return ok && n >= 0 && n <= 0xFFFFFFFFLL ? n : -1;
}

// Finds the type part of a number. The newer scheme keeps it in the top byte, so 4A001234 gives
// 0x4A; the older one keeps it in bits 20 to 27, so 08112345 gives 0x81.
int TypeCodeOf(qint64 number, bool newer)
{
    if (number < 0)
        return -1;
    if (newer)
        return int(number >> 24);
    // An older number has seven significant digits. A non-zero top digit would be dropped by the
    // mask below and the number would pass as another one, so it is refused here.
    if (number > 0x0FFFFFFF)
        return -1;
    return int((number >> 20) & 0xFF);
}

namespace {

struct CodeRange {
    int low, high;
};

bool within(int code, std::initializer_list<CodeRange> ranges)
{
    for (const CodeRange& r : ranges) {
        if (code >= r.low && code <= r.high)
            return true;
    }
    return false;
}

}  // namespace

// Decides by the grid's object name and the numbering scheme. A grid name that is not listed falls
// through to a refusal, so a new device grid needs its own line here before a number can be
// entered in it.
bool GridAccepts(const QString& grid, int code, bool newer, ZoneExtras extras)
{
    if (code < 0)
        return false;
    if (grid == QLatin1String("WSirRN") || grid == QLatin1String("WLSyren"))
        return newer ? within(code, {{0x01, 0x02}}) : within(code, {{0x61, 0x63}, {0x67, 0x69}});
    if (grid == QLatin1String("KFobRN"))
        return newer ? within(code, {{0x10, 0x13}}) : within(code, {{0x11, 0x1F}, {0x21, 0x2F}, {0x31, 0x3F}});
    // Code 0x15 holds in both schemes, as 0x60 does for WLExpRN below.
    if (grid == QLatin1String("SKeyRN"))
        return code == 0x15;
    if (grid == QLatin1String("KPadRN"))
        return newer ? within(code, {{0x20, 0x22}}) : within(code, {{0x41, 0x4F}});
    if (grid == QLatin1String("ZoneNum")) {
        if (!newer)
            return within(code, {{0x81, 0x8F}, {0xB1, 0xBF}, {0xC1, 0xCF}, {0xD1, 0xDF}, {0xE1, 0xEF}});
        // The extras only move the upper ends: 0x38 passes with kestrun alone and 0x4C with dual4C
        // alone. Code 0x34 and codes 0x3A to 0x3F stay refused whatever the extras say.
        return within(code, {{0x30, 0x33}, {0x35, extras.kestrun ? 0x39 : 0x37}, {0x40, extras.dual4C ? 0x4C : 0x4B}});
    }
    if (grid == QLatin1String("WLExpRN"))
        return code == 0x60;
    if (grid == QLatin1String("WLRep"))
        return newer ? code == 0xFE : within(code, {{0x64, 0x66}});
    return false;
}

// Each line reads as name=low-high; with "Keyfob=16-19", code 17 gives "Keyfob". The first line
// whose bounds include the code wins, lines that do not parse are skipped, and an empty result
// means the type has no name.
QString TypeNameOf(const StringList& ranges, int code)
{
    for (int i = 0; i < ranges.Count(); ++i) {
        const QString line = ranges[i];
        // The bounds follow the last equals sign, while the name returned below ends at the first
        // one, so a line with a further part between them still works.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString bounds = line.mid(eq + 1, 50);
        const qsizetype dash = bounds.indexOf(QLatin1Char('-'));
        if (dash < 0)
            continue;
        int low = 0;
        int high = 0;
        if (!TryStrToInt(bounds.left(dash).trimmed(), low) || !TryStrToInt(bounds.mid(dash + 1).trimmed(), high))
            continue;
        if (low <= code && code <= high)
            return line.left(line.indexOf(QLatin1Char('=')));
    }
    return QString();
}

// Turns an item's address into its place in the changed-device map. With a first address of 2816
// and entries of 16 bytes, address 2976 is slot 10, which gives bit 2 of byte 2. The byte index
// counts from 1 and the outputs stay untouched when the result is false.
bool SlotOf(int itemAddress, int firstAddress, int itemOffset, int& bit, int& byteIndex)
{
    if (itemOffset <= 0 || itemAddress < firstAddress)
        return false;
    const int slot = (itemAddress - firstAddress) / itemOffset;
    // Ten map bytes of eight bits end at slot 79; a higher slot would index past the map.
    if (slot >= 80)
        return false;
    bit = slot % 8;
    byteIndex = slot / 8 + 1;
    return true;
}

}  // namespace wle10dev

using namespace wle10dev;

namespace {

constexpr int kMsgNotRegistered = 4;
constexpr int kMsgShortNumber = 5;
constexpr int kMsgRemove = 6;
constexpr int kMsgWrite = 7;
constexpr int kMsgSure = 8;
constexpr int kMsgDuplicate = 13;
constexpr int kMsgWrong = 14;
constexpr int kMsgOverwrite = 15;
constexpr int kMsgRange = 21;
constexpr int kMsgCameras = 29;
constexpr int kUploading = 28;
constexpr int kDownloading = 29;
constexpr int kDownloadingDevices = 92;
// Image bytes of the changed-device map (byte index i at 997 + i) and of the zones' sensors.
constexpr int kMapFirst = 998;
// Ten bytes give the 80 bits that SlotOf allows, so the two limits have to change together.
constexpr int kMapBytes = 10;
// Two bytes a zone, so the 64 bytes cover 32 zones; zone 3 has bytes 868 and 869.
constexpr int kSensorsAt = 864;
constexpr int kSensorBytes = 64;
// The registered-device table the panel and the main window compare (the four-byte layout).
constexpr int kDeviceTableAt = 2816;
// The keyfob and smart-key partitions, two devices a byte.
constexpr int kKeyfobPartitions = 847;
// Nineteen keyfobs at two a byte take ten bytes, 847 to 856, so the smart-key bytes begin right
// behind them.
constexpr int kSmartKeyPartitions = 857;
constexpr int kKeyfobs = 19;
constexpr int kSmartKeys = 16;

const QString kIncompatible = QStringLiteral("Reg. Number '?' is not a compatible sensor/device for this position.");
const QString kModifyQuestion = QStringLiteral("You intend to modify Registered Device number.");

QString caption()
{
    return MainForm ? MainForm->TitleText : QString();
}

// Looks the image up anew on each call and gives null when the module or its component is not
// there, so callers test the result before using it.
TDataInfo* image()
{
    return qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QStringLiteral("Data1")), QStringLiteral("ParData")));
}

// Gives the whole block or nothing: a range that leaves the image yields an empty array, never a
// shortened one. Callers that must tell "unreadable" from "zero" compare the size with the count
// they asked for.
QByteArray imageBytes(int address, int count)
{
    const TDataInfo* d = image();
    if (!d || !d->HasBuffer() || address < 0 || address + count > d->ByteCount())
        return QByteArray();
    // The result is a copy, so bytes remembered this way survive a later write to the same place,
    // which SKeyRNKeyPress depends on.
    return d->Buffer().mid(address, count);
}

// Writes the block completely or not at all and leaves the modified flag alone. The caller raises
// that flag when the write should count as a change to the customer's data.
void putImageBytes(int address, const QByteArray& bytes)
{
    TDataInfo* d = image();
    if (!d || !d->HasBuffer() || address < 0 || address + bytes.size() > d->ByteCount())
        return;
    std::copy(bytes.constBegin(), bytes.constEnd(), d->Bytes() + address);
}

// Takes the lowest byte first and counts missing bytes as zero, so an empty array gives 0. Bytes
// 34 12 00 4A give 4A001234, which is why the fourth byte of an entry holds the type, or the F
// digit of an older number.
quint32 le32(const QByteArray& b, int at = 0)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | (at + i < b.size() ? uchar(b[at + i]) : 0u);
    return v;
}

// The reverse of le32, for writing a value back in the image's byte order.
QByteArray lsb32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Items count from 1; item 0 would address the entry before the parameter's first.
int itemAddress(const TParameter* p, int item)
{
    return p->Address() + (item - 1) * p->ItemOffset();
}

// A missing parameter and unreadable bytes both read as 0, the value that stands for an empty slot
// throughout this screen.
quint32 numberOf(const TParameter* p, int item)
{
    return p ? le32(imageBytes(itemAddress(p, item), 4)) : 0;
}

TParameter* ownerParam(const char* map, const char* name)
{
    return qobject_cast<TParameter*>(FindModuleComponent(FindParamModule(QLatin1String(map)), QLatin1String(name)));
}

// Answers from the live link's firmware text and panel type, so the result is false whenever no
// link is up, whatever data the screen has open.
bool connectedFeature(int feature)
{
    const LinkState& l = Link();
    return l.LinkConnected.load() &&
           VersionFeature(QString::fromLatin1(l.FirmwareVersionText.Get()), feature, l.LinkPanelType.load());
}

// Null while the monitor form does not exist. The pointer belongs to that form, so it is fetched
// again after work during which the form may have closed.
RegisteredDevicesSource* monitorSource()
{
    return dynamic_cast<RegisteredDevicesSource*>(DynFormInstance(QStringLiteral("monWLess_6")));
}

// The connected panel's table as the monitor keeps it, from the first zone entry on.
QByteArray connectedTable(int length)
{
    const auto* info = qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QStringLiteral("ParamWLess")),
                                                                    QStringLiteral("ConCPInfo")));
    const TParameter* rdDes = ownerParam("ParamWLess", "StaRDDes");
    if (!info || !rdDes)
        return QByteArray();
    // A block that ends early gives fewer bytes than asked for; the comparison in
    // TrackDeviceChange then sees a difference.
    return info->Buffer().mid(rdDes->Address(), length);
}

// Stores what the panel is now known to hold, so that TrackDeviceChange compares the image with
// fresh data. The offset lets a single entry be replaced: 32 with four bytes changes one number
// and leaves the rest.
void putConnectedTable(const QByteArray& table, int offset = 0)
{
    auto* info = qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QStringLiteral("ParamWLess")),
                                                              QStringLiteral("ConCPInfo")));
    const TParameter* rdDes = ownerParam("ParamWLess", "StaRDDes");
    if (!info || !rdDes)
        return;
    // The copy may never have been filled, so it gets its 4096 bytes before the write, and the
    // range test below then measures against the real size.
    if (!info->HasBuffer() || info->ByteCount() < 4096)
        info->Allocate(4096);
    const int at = rdDes->Address() + offset;
    if (at >= 0 && at + table.size() <= info->ByteCount())
        std::copy(table.constBegin(), table.constEnd(), info->Bytes() + at);
}

// After a registration read through the monitor: the link as a finished command leaves it,
// also where the command stopped without a word.
void releaseAfterRead()
{
    if (NotifyNotCancelled())
        CloseNotify();
    LinkState& l = Link();
    l.ExpectReply();
    LinkTick();
}

// The value of a lookup line; 0 without one.
int lineValue(const TParameter* p, int line)
{
    const int v = p ? p->GetLookUpValue(line) : -1;
    // A missing line gives a negative value, whose set bits would fill the whole mask in
    // setImageBits; it becomes 0.
    return v < 0 ? 0 : v;
}

// Puts value into the bits of mask of an image byte.
void setImageBits(int address, uchar mask, int value)
{
    // Shifts the value up to the mask's lowest set bit and keeps the neighbouring bits: mask 0x06
    // with value 1 sets 0x02. Value bits that do not fit the mask are cut off. An empty mask must
    // return here, because the search for its lowest bit would not end.
    TDataInfo* d = image();
    if (!d || address < 0 || address >= d->ByteCount() || mask == 0)
        return;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    uchar& b = d->Bytes()[address];
    b = uchar((b & ~mask) | ((quint32(value) << shift) & mask));
    d->SetModified(true);
}

int ask(const QString& question)
{
    return MsgBox(question, caption(), MB_YESNO | MB_ICONQUESTION);
}

bool isGrid(const QObject* o, const char* name)
{
    return o && o->objectName() == QLatin1String(name);
}

}  // namespace

// --- wiring ----------------------------------------------------------------------------------------

void TpanWLess_10::addDeviceHandlers(HandlerTable& h)
{
    // Several handlers named after one grid serve others too: the ZoneNum set works on whichever
    // grid or editor sent the event, and the handlers tell the devices apart by the sender's
    // object name.
    AddHandler(h, QStringLiteral("ZoneNumBeforeSetText"), &TpanWLess_10::ZoneNumBeforeSetText);
    AddHandler(h, QStringLiteral("SKeyRNBeforeSetText"), &TpanWLess_10::SKeyRNBeforeSetText);
    AddHandler(h, QStringLiteral("SKeyRNSelectCell"), &TpanWLess_10::SKeyRNSelectCell);
    AddHandler(h, QStringLiteral("SKeyRNKeyPress"), &TpanWLess_10::SKeyRNKeyPress);
    AddHandler(h, QStringLiteral("SKeyRNBeforeUpdate"), &TpanWLess_10::SKeyRNBeforeUpdate);
    AddHandler(h, QStringLiteral("UploadRNClick"), &TpanWLess_10::UploadRNClick);
    AddHandler(h, QStringLiteral("DNloadRNClick"), &TpanWLess_10::DNloadRNClick);
    AddHandler(h, QStringLiteral("WLSyrenBeforeSetText"), &TpanWLess_10::WLSyrenBeforeSetText);
    AddHandler(h, QStringLiteral("DeKFobBeforeUpdate"), &TpanWLess_10::DeKFobBeforeUpdate);
    AddHandler(h, QStringLiteral("DeKFobSetText"), &TpanWLess_10::DeKFobSetText);
    AddHandler(h, QStringLiteral("DeSKeySetText"), &TpanWLess_10::DeSKeySetText);
    AddHandler(h, QStringLiteral("ZoneNumKeyPress"), &TpanWLess_10::ZoneNumKeyPress);
    AddHandler(h, QStringLiteral("ZoneNumDblClick"), &TpanWLess_10::ZoneNumDblClick);
    AddHandler(h, QStringLiteral("ZoneNumSetText"), &TpanWLess_10::ZoneNumSetText);
    AddHandler(h, QStringLiteral("ZoneNumBeforeUpdate"), &TpanWLess_10::ZoneNumBeforeUpdate);
    AddHandler(h, QStringLiteral("ZoneNumExit"), &TpanWLess_10::ZoneNumExit);
    AddHandler(h, QStringLiteral("ZoneNumKeyDown"), &TpanWLess_10::ZoneNumKeyDown);
}

// Chooses the handlers that depend on the numbering and links the type column. The choice rests on
// the panel type and its features, so those have to be known before this runs.
void TpanWLess_10::adaptDeviceGrids()
{
    // In the newer numbering (type 15, or the Zyb line with feature 72) the keyfob and smart-key
    // numbers are checked as the other devices' are; otherwise they keep their own check and
    // their read and write keys.
    const bool newer = isT15_ || (isT10Zyb_ && feature(72));
    // Wraps a member function so that it runs inside Guard under its own name. The arguments are
    // passed on by reference, because the handlers answer by changing text or key in place; a copy
    // would lose that answer.
    const auto guarded = [this](const QString& name, auto member) {
        return [this, name, member](auto&&... args) { Guard(name, [&] { (this->*member)(args...); }); };
    };
    for (const char* name : {"KFobRN", "SKeyRN"}) {
        TParamGrid* g = grid(name);
        if (!g)
            continue;
        if (newer)
            g->SetBeforeUpdate(guarded(QStringLiteral("ZoneNumBeforeUpdate"), &TpanWLess_10::ZoneNumBeforeUpdate));
        else
            g->SetBeforeUpdate(guarded(QStringLiteral("SKeyRNBeforeUpdate"), &TpanWLess_10::SKeyRNBeforeUpdate));
    }
    // The type column beside the numbers: its text comes from the number (ZoneNumBeforeSetText).
    TParameter* type = mapParam("RegDType");
    for (const auto& [gridName, paramName] : {std::pair{"KFobRN", "RNKFob"}, {"KPadRN", "RNKPad"}, {"WLRep", "RegWLRep"},
                                              {"WLExpRN", "RNWLExp"}, {"WSirRN", "RNWSir"}}) {
        TParameter* number = mapParam(paramName);
        TParamGrid* g = grid(gridName);
        // A number already linked to the type column is skipped, so a repeated call does not set
        // the grid up again.
        if (!number || !g || !type || number->NextColParam() == type)
            continue;
        number->SetNextColParam(type);
        // The grid is loaded again after the link is made, since its columns follow the chain of
        // parameters.
        g->Loaded();
    }
    // Only the keyfob grid has its key handler switched here; the smart-key grid keeps the one it
    // already has.
    if (TParamGrid* keyfobs = grid("KFobRN")) {
        if (newer)
            keyfobs->SetOnKeyPress(guarded(QStringLiteral("ZoneNumKeyPress"), &TpanWLess_10::ZoneNumKeyPress));
        else
            keyfobs->SetOnKeyPress(guarded(QStringLiteral("SKeyRNKeyPress"), &TpanWLess_10::SKeyRNKeyPress));
    }
}

// --- slots and names -----------------------------------------------------------------------------

bool TpanWLess_10::DeviceSlotOf(const TParameter* p, int item, int& bit, int& byteIndex) const
{
    // The slot is counted from the first zone for every kind of device, because the kinds share
    // one table and one map. A parameter that lies before the zones or beyond slot 79 gives false
    // and has no bit.
    const TParameter* zones = mapParam("RNZone");
    if (!p || !zones)
        return false;
    return SlotOf(itemAddress(p, item), zones->Address(), p->ItemOffset(), bit, byteIndex);
}

// Names a device from its number, using this screen's own list for the Zyb line and the shared
// ParamWLess list otherwise. An empty name means no range covers the type, and MarkRegisteredRow
// then sets no mark.
QString TpanWLess_10::DeviceTypeName(quint32 number) const
{
    QString name;
    if (isT10Zyb_) {
        const TParameter* list = ownParam("RegDType2W");
        name = list ? TypeNameOf(list->Range(), TypeCodeOf(number, true)) : QString();
        // With feature 80 the list's names are replaced by the number of buttons. The comparison
        // is with the exact list text, so a renamed list entry would show unchanged.
        if (feature(80)) {
            if (name == QLatin1String("Keyfob"))
                name = QStringLiteral("4 Buttons");
            else if (name == QLatin1String("Medical") || name == QLatin1String("Panic"))
                name = QStringLiteral("1 Button");
        }
    } else {
        const TParameter* list = ownerParam("ParamWLess", "RegDType");
        // Only bits 20 to 27 are looked at, so a number stored with F as its top digit is still
        // named: F8112345 gives type 0x81 just as 08112345 does.
        name = list ? TypeNameOf(list->Range(), int((number >> 20) & 0xFF)) : QString();
    }
    return name;
}

// Keeps the star behind a row's label in step with its bit in bytes998Copy_. It can be called
// repeatedly, because the label is changed only when its state differs from the bit.
void TpanWLess_10::MarkRegisteredRow(TParamGrid* g, int row)
{
    TParameter* p = g ? g->Parameter() : nullptr;
    if (!p || row < 1 || row >= g->RowCount())
        return;
    int bit = 0;
    int byteIndex = 0;
    // The order of the tests matters: bit and byteIndex have values only after DeviceSlotOf has
    // succeeded, and only then is the map read.
    const bool marked = isT10Zyb_ && !DeviceTypeName(numberOf(p, row)).isEmpty() && DeviceSlotOf(p, row, bit, byteIndex) &&
                        (uchar(bytes998Copy_[byteIndex - 1]) & (1u << bit)) != 0;
    QString label = g->GetEditText(0, row);
    // The first blank marks the start of the star, so "5" becomes "5 *" and is cut back to "5". A
    // row label with a blank of its own would be shortened here.
    const qsizetype blank = label.indexOf(QLatin1Char(' '));
    if (blank < 0 && marked && feature(72))
        g->SetEditText(0, row, label + QStringLiteral(" *"));
    else if (blank >= 0 && !marked)
        g->SetEditText(0, row, label.left(blank));
}

// --- the number cells ----------------------------------------------------------------------------

void TpanWLess_10::ZoneNumBeforeSetText(QObject* sender, int col, int row, QString& text)
{
    // Supplies the shown text of a number grid. Here col counts the value columns from 0, number
    // then type, while in the grid itself column 0 is the label, 1 the number and 2 the type.
    TParamGrid* g = gridOf(sender);
    TParameter* p = g ? g->Parameter() : nullptr;
    if (!p)
        return;
    if (col == 1) {
        text = DeviceTypeName(numberOf(p, row));
        MarkRegisteredRow(g, row);
        return;
    }
    // The newer numbering shows the stored number unchanged, so the replacements below are for
    // older numbers only.
    if (col != 0 || PanelType() == 15 || (isT10Zyb_ && feature(72)))
        return;
    if (text.isEmpty()) {
        // An empty keyfob row stays blank while TimeForm is visible; elsewhere it says that
        // nothing is registered.
        const QWidget* timeForm = widget("TimeForm");
        if (!(isGrid(g, "KFobRN") && timeForm && timeForm->isVisible()))
            text = Msg(kMsgNotRegistered);
    } else if (!isT10Zyb_ && text.startsWith(QLatin1Char('F'))) {
        // The stored F as top digit is a flag that SKeyRNKeyPress can add when writing; the user
        // sees the plain number, F8112345 as 08112345.
        text[0] = QLatin1Char('0');
    }
}

// The smart-key grid is not given the type column, so the row's star is refreshed here, together
// with the number's text.
void TpanWLess_10::SKeyRNBeforeSetText(QObject* sender, int, int row, QString& text)
{
    if (text.startsWith(QLatin1Char('F')))
        text[0] = QLatin1Char('0');
    MarkRegisteredRow(gridOf(sender), row);
}

void TpanWLess_10::WLSyrenBeforeSetText(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    // On type 15 the siren's text stays as it is and only the change tracking runs. The siren is a
    // single editor, so its item is 1.
    if (PanelType() == 15) {
        TrackDeviceChange(e, 1);
        return;
    }
    const QByteArray bytes = e && e->Parameter() ? imageBytes(e->Parameter()->Address(), 4) : QByteArray();
    // The size test separates a siren number of 0 from bytes that could not be read. A fourth byte
    // of 240 or more has F as its top digit and counts as not registered here.
    if (bytes.size() == 4 && (le32(bytes) == 0 || uchar(bytes[3]) >= 240))
        text = Msg(kMsgNotRegistered);
}

void TpanWLess_10::SKeyRNSelectCell(QObject* sender, int col, int, bool&)
{
    TParamGrid* g = gridOf(sender);
    if (!g || col != 1)
        return;
    // A number typed into any row is compared with the other rows' numbers; the editor compares
    // only what was typed, so the "Not Registered" of an empty row is never taken for a number.
    if (TParEdit* e = g->PEditor())
        e->SetDifferIndex(101);
    EditMessages[EditMessageCount] = Msg(kMsgShortNumber);
    EditMessages[EditMessageCount + 2] = Msg(kMsgDuplicate);
}

// Checks a keyfob or smart-key number typed in the older way of working. Empty text passes, so a
// number can be deleted, while unreadable text gives type -1, lies outside each range below and is
// refused.
void TpanWLess_10::SKeyRNBeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || text.isEmpty())
        return;
    const int kind = TypeCodeOf(NumberOf(text), isT10Zyb_);
    bool wrong = false;
    // The limits are decimal here: 17 to 63 is 0x11 to 0x3F and 81 to 95 is 0x51 to 0x5F.
    // SmartKeyRangeFree lifts the smart-key check only.
    if (isGrid(g, "KFobRN"))
        wrong = isT10Zyb_ ? (kind != 16 && kind != 17) : (kind < 17 || kind > 63);
    else if (isGrid(g, "SKeyRN") && !SmartKeyRangeFree)
        wrong = isT10Zyb_ ? kind != 18 : (kind < 81 || kind > 95);
    if (!wrong)
        return;
    MsgBox(FillMsg(Msg(kMsgWrong), text), caption(), MB_ICONWARNING);
    // The handler has no result, so the refusal is left as a flag on the editor.
    if (TParEdit* e = g->PEditor())
        e->SetUpdateRejected(true);
}

// Accepts or refuses a typed number, gives a camera detector its number and then hands over to
// RegisterDevice. It runs before the new number is in the image, so lookups of this row still find
// the old one.
void TpanWLess_10::ZoneNumBeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    // The sender is a grid or, for the siren, the editor itself; the object name taken below
    // selects the accepted types in both cases.
    TParEdit* e = g ? g->PEditor() : qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    const QString name = sender->objectName();
    const bool newer = isT10Zyb_;
    if (!text.isEmpty()) {
        const qint64 number = NumberOf(text);
        const ZoneExtras extras{feature(85), feature(82)};
        if (!GridAccepts(name, TypeCodeOf(number, newer), newer, extras)) {
            e->SetUpdateRejected(true);
            MsgBox(FillMsg(kIncompatible, text), caption(), MB_OK);
            return;
        }
        // The keyfob settings show data that depends on this number, but it is not stored yet. The
        // flag makes ZoneNumSetText refresh them once it is.
        if (newer && name == QLatin1String("KFobRN"))
            deKFobMarked_ = true;
    }
    // In the older numbering the type check is the whole job; camera numbers and the registration
    // step belong to the newer one.
    if (!newer)
        return;
    const int row = e->ParamIndex();
    const int top = int(NumberOf(text) >> 24);
    if (name == QLatin1String("ZoneNum") && !text.isEmpty() && IsCameraDetector(top)) {
        TParameter* camera = mapParam("ZoCamNu");
        // The parameter is shared with the dual sensors, which use its low six bits. The mask has
        // to name the top three before writeRaw runs, so that camera 5 is stored as 0xA0.
        if (camera)
            camera->SetBoolinMask(QStringLiteral("11100000"));
        const int number = FreeCameraNumber(row);
        // Eight other zones hold the camera numbers already, so the detector is refused before its
        // number is registered.
        if (number < 0) {
            MsgBox(Msg(kMsgCameras), caption(), MB_ICONWARNING);
            e->SetUpdateRejected(true);
            return;
        }
        // The camera number is written before the lists are adjusted, because
        // AdjustCameraAssignments reads it back from the image. The row is passed along since the
        // image does not yet show this zone as a camera.
        writeRaw(camera, row, number);
        AdjustCameraAssignments(row);
    } else {
        AdjustCameraAssignments(0);
    }
    RegisterDevice(e);
}

// Runs after a number has changed and brings the rest of the page in line. It does nothing while
// the page loads or the grid fills, when the texts change without any entry by the user.
void TpanWLess_10::ZoneNumSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || Loading() || g->Busy() || g->Filling())
        return;
    const int row = g->Row();
    TrackDeviceChange(g->PEditor(), row);
    if (!isGrid(g, "SKeyRN") && g->ColCount() > 2) {
        QString type;
        ZoneNumBeforeSetText(g, 1, row, type);
        g->SetEditText(2, row, type);
    } else {
        // The text is only a working copy and is dropped; the call is made for the star that
        // SKeyRNBeforeSetText sets on the row.
        QString number = g->GetEditText(1, row);
        SKeyRNBeforeSetText(g, 0, row, number);
    }
    // Adding or removing an expander changes which zones and outputs exist, so those grids are
    // drawn again and their cells enabled or closed.
    if (isGrid(g, "WLExpRN")) {
        UpdateZoneCells();
        if (TParamGrid* zones = grid("Zones"))
            zones->SetText();
        TParamGrid* pgm = grid("ZE_PGM");
        if (pgm && pgm->isVisible()) {
            for (int r = 1; r <= 4 && r < pgm->RowCount(); ++r) {
                // The expanders start at zones 1 and 9. Output rows 1 and 2 depend on the first,
                // rows 3 and 4 on the second.
                const bool on = HasWirelessExpander(version_, r <= 2 ? 1 : 9);
                for (int c = 1; c <= 4 && c < pgm->ColCount(); ++c)
                    pgm->CellSetEnabled(c, r, on, false);
            }
            pgm->SetText();
            UpdatePgmGridEnabled();
        }
    }
    if (isGrid(g, "ZoneNum")) {
        for (const char* name : {"ZonesWL", "CamerasGrid"}) {
            if (TParamGrid* other = grid(name))
                other->SetText();
        }
    }
    // The flag is cleared before the refresh, so one accepted keyfob number causes one refresh.
    if (deKFobMarked_) {
        deKFobMarked_ = false;
        if (TParamGrid* keyfobs = grid("DeKFob"))
            keyfobs->SetText();
    }
}

// Opens a number for editing in the newer numbering. A stored number that is not yet marked as
// changed needs a confirmation; after the first change its bit is set and the question is not
// repeated.
void TpanWLess_10::ZoneNumDblClick(QObject* sender)
{
    if (!(isT15_ || (isT10Zyb_ && feature(72))))
        return;
    // A device without a slot counts as unchanged, so its stored number is asked about as well.
    const auto bitClear = [this](const TParameter* p, int item) {
        int bit = 0;
        int byteIndex = 0;
        return !DeviceSlotOf(p, item, bit, byteIndex) || (uchar(bytes998Copy_[byteIndex - 1]) & (1u << bit)) == 0;
    };
    const QString question = kModifyQuestion + QLatin1Char(' ') + Msg(kMsgSure);
    if (auto* siren = qobject_cast<TParEdit*>(sender)) {
        if (numberOf(siren->Parameter(), 1) != 0 && bitClear(siren->Parameter(), 1) && ask(question) != mrYes)
            return;
        siren->SetReadOnly(false);
        siren->setFocus();
        return;
    }
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    if (!e || e->isVisible() || g->Col() != 1)
        return;
    const int row = g->Row();
    const QString s = g->GetEditText(1, row);
    // An FC number is the additional zone of a dual sensor. It is created and removed by
    // RegisterDevice for the sensor's own row, so it cannot be edited by itself.
    if (s.startsWith(QLatin1String("FC")))
        return;
    TParameter* p = g->Parameter();
    if (numberOf(p, row) != 0 && bitClear(p, row)) {
        if (ask(question) != mrYes)
            return;
    } else if (isGrid(g, "WLExpRN")) {
        // An expander takes the place of eight zones, which must be free.
        TParameter* zones = mapParam("RNZone");
        for (int z = row == 1 ? 1 : 9; z <= (row == 1 ? 8 : 16); ++z) {
            if (numberOf(zones, z) != 0)
                return;
        }
    }
    if (isT10Zyb_ && isGrid(g, "ZoneNum")) {
        // An enabled cell in column 11 of the zones grid means the zone is in use as a wired one,
        // the same test RegisterDevice makes, so it takes no wireless number.
        const TParamGrid* zonesGrid = grid("Zones");
        if (zonesGrid && zonesGrid->ColCount() > 11 && row < zonesGrid->RowCount() && zonesGrid->CellEnabled(11, row))
            return;
    }
    StringList readOnly = g->ReadOnlyCol();
    // The number column is normally read-only, which keeps a single click from opening the editor.
    // It is opened just long enough to show the editor and the old list is restored afterwards.
    const bool opened = readOnly.Count() > 0 && readOnly[0] == QLatin1String("1");
    if (opened) {
        StringList open = readOnly;
        open.SetStrings(0, QString());
        g->SetReadOnlyCol(open);
    }
    // The label belongs to the dual sensors, whose dialog the M key opens again.
    show("PressMLbl", s.startsWith(QLatin1String("4A")) || s.startsWith(QLatin1String("4C")));
    if (TParameter* param = e->Parameter(); param && param->Range().Count() == 0) {
        // Limits typing to hexadecimal digits, but only where the parameter has no range of its
        // own.
        param->SetRange(StringList{QStringLiteral("[0-9],[a-f],[A-F]")});
        e->UpdateHint();
    }
    g->ShowPEditor(true);
    if (opened)
        g->SetReadOnlyCol(readOnly);
    // The entry of an empty row starts empty and is compared with the other numbers.
    e->SetDifferIndex(101);
    if (numberOf(p, row) == 0 && e->text() == Msg(kMsgNotRegistered)) {
        e->setText(QString());
        // Clearing the text is not an entry by the user. With the flag down, leaving the cell
        // without typing does not count as a change.
        e->SetModified(false);
    }
}

void TpanWLess_10::ZoneNumKeyPress(QObject* sender, QChar& key)
{
    key = key.toUpper();
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    // M is no hexadecimal digit, so it can serve as a command. On an open, unchanged zone number
    // it repeats the registration step with the stored number, which brings back a dual sensor's
    // dialog and keeps its settings.
    if (isGrid(g, "ZoneNum") && key == QLatin1Char('M') && e && e->isVisible() && !e->Modified()) {
        key = QChar();
        RegisterDevice(e);
        if (TParamGrid* zonesWL = grid("ZonesWL"))
            zonesWL->SetText();
        return;
    }
    if (key == QLatin1Char('\r')) {
        // The key is swallowed before Enter acts like a double click, so the editor just opened
        // does not receive it.
        key = QChar();
        ZoneNumDblClick(sender);
    }
}

// Hides the label once M would no longer work: with no open editor, or after the text has been
// changed.
void TpanWLess_10::ZoneNumExit(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    if (!e || !e->isVisible() || e->Modified())
        show("PressMLbl", false);
}

void TpanWLess_10::ZoneNumKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers)
{
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    if (key == Qt::Key_Escape) {
        // Escape drops the typed text, so the number in the image decides whether M applies again.
        if (e && e->isVisible() && IsDualSensor(int(numberOf(e->Parameter(), e->ParamIndex()) >> 24)))
            show("PressMLbl", true);
        return;
    }
    ZoneNumExit(sender);
}

// --- cameras -------------------------------------------------------------------------------------

namespace {

// The camera number (0 to 7) a zone's sensor bytes hold for a camera detector: the top three
// bits of the zone's second sensor byte, whatever mask the shared parameter has at the moment.
int cameraOfZone(const TParameter* camera, int zone)
{
    const QByteArray b = camera ? imageBytes(itemAddress(camera, zone), 1) : QByteArray();
    // The result is -1 when the byte cannot be read; callers must not take that for camera 0.
    return b.isEmpty() ? -1 : (uchar(b[0]) >> 5) & 0x07;
}

}  // namespace

// Gives the lowest camera number that is unused or already held by this zone, or -1 when eight
// other zones hold them. With cameras 0 and 1 taken by other zones, a new detector gets 2.
int TpanWLess_10::FreeCameraNumber(int zone) const
{
    const TParameter* zones = mapParam("RNZone");
    const TParameter* camera = mapParam("ZoCamNu");
    if (!zones || !camera)
        return -1;
    // Holds a zone for each camera number; zones count from 1, so 0 can mean unused.
    int holders[8] = {};
    for (int r = 1; r <= zones->ItemCount(); ++r) {
        // The bits are read as a camera number only for camera detectors, since a dual sensor
        // keeps a zone number in the same byte.
        if (!IsCameraDetector(int(numberOf(zones, r) >> 24)))
            continue;
        const int c = cameraOfZone(camera, r);
        if (c >= 0 && c <= 7)
            holders[c] = r;
    }
    for (int c = 0; c < 8; ++c) {
        if (holders[c] == zone || holders[c] == 0)
            return c;
    }
    return -1;
}

// Drops zones from a camera's list when they are no longer detectors of that camera. The argument
// names a zone to be treated as a detector although its number is not stored yet; 0 matches no
// zone.
void TpanWLess_10::AdjustCameraAssignments(int zone)
{
    TParameter* lists = mapParam("ZoCaZoAsn");
    const TParameter* zones = mapParam("RNZone");
    const TParameter* camera = mapParam("ZoCamNu");
    TDataInfo* d = image();
    if (!lists || !zones || !camera || !d)
        return;
    bool changed = false;
    for (int i = 1; i <= lists->ItemCount(); ++i) {
        const int at = itemAddress(lists, i);
        const quint32 list = le32(imageBytes(at, 4));
        const quint32 kept = CloseCameraList(list, [&](int b) {
            const bool detector = IsCameraDetector(int(numberOf(zones, b) >> 24)) || b == zone;
            // Lists count from 1 and cameras from 0: a zone with camera number 2 belongs in list 3
            // and in no other.
            return detector && cameraOfZone(camera, b) + 1 == i;
        });
        if (kept != list) {
            putImageBytes(at, lsb32(kept));
            changed = true;
        }
    }
    if (changed)
        d->SetModified(true);
}

// --- the registration step -----------------------------------------------------------------------

void TpanWLess_10::RegisterDevice(TParEdit* editor)
{
    TParameter* p = editor ? editor->Parameter() : nullptr;
    TParamGrid* zoneGrid = grid("ZoneNum");
    TParameter* zones = mapParam("RNZone");
    if (!p || !zones)
        return;
    // Carries an accepted number through the steps its type needs. It is called before the
    // editor's update, so the image still holds the previous number, which is what shows whether a
    // dual sensor is being replaced.
    const int item = editor->ParamIndex();
    const quint32 old = numberOf(p, item);
    const QString text = editor->text().trimmed().toUpper();
    // A number typed now (not the one the image holds, as after "M") is a new device.
    const bool typed = quint32(std::max<qint64>(NumberOf(text), 0)) != old;
    // The additional zone's number names the sensor's own zone in two hexadecimal digits, so zone
    // 10 gives FC00000A. Searching for that number later finds the additional zone again.
    const QString partnerText = QStringLiteral("FC0000%1").arg(item, 2, 16, QLatin1Char('0')).toUpper();
    const quint32 partnerNumber = quint32(NumberOf(partnerText));

    // A dual sensor leaves the additional zone it had.
    int previousPartner = 0;
    if (IsDualSensor(int(old >> 24))) {
        for (int z = 1; z <= zones->ItemCount(); ++z) {
            if (numberOf(zones, z) != partnerNumber)
                continue;
            // The old additional zone is emptied before the dialog is filled. It then counts as
            // free, appears in the list and can be offered as the current choice.
            writeItem(zones, z, QString());
            if (zoneGrid && z < zoneGrid->RowCount()) {
                zoneGrid->SetEditText(1, z, QString());
                zoneGrid->SetEditText(2, z, QString());
            }
            previousPartner = z;
            break;
        }
    }

    TParameter* led = mapParam("ZoLED");
    // The mask on this shared parameter differs between the sensor types, so each branch sets its
    // own before writing a line.
    const auto ledMask = [led] {
        if (led)
            led->SetBoolinMask(QStringLiteral("00000111"));
    };
    if (text.startsWith(QLatin1String("4A")) || text.startsWith(QLatin1String("4C"))) {
        // The number is stored before the dialog opens, and nothing after the dialog takes it
        // back.
        writeItem(p, item, text);
        ShowDynForm(QStringLiteral("frmMagUniDet"), dfCreate);
        QPointer<TfrmMagUniDet> dialog = qobject_cast<TfrmMagUniDet*>(DynFormInstance(QStringLiteral("frmMagUniDet")));
        if (!dialog)
            return;
        // The same text is put in front of each zone in the list and cut off again when the choice
        // is read.
        const QString zoneText = zoneGrid && zoneGrid->FixedColText().Count() > 0 ? zoneGrid->FixedColText()[0]
                                                                                   : QStringLiteral("Zone");
        const TParamGrid* zonesGrid = grid("Zones");
        const auto wired = [zonesGrid](int z) {
            return zonesGrid && zonesGrid->ColCount() > 11 && z < zonesGrid->RowCount() && zonesGrid->CellEnabled(11, z);
        };
        for (int z = 1; z <= zones->ItemCount(); ++z) {
            if (z == item) {
                // Taken before the item is added, so it is the index the sensor's own zone is
                // about to get. Choosing that zone means there is no additional one.
                dialog->OwnZoneIndex = dialog->ZoneCbo->count();
                dialog->ZoneCbo->addItem(zoneText + QString::number(z));
                if (previousPartner == 0)
                    dialog->ZoneCbo->setCurrentIndex(dialog->OwnZoneIndex);
            } else if (!wired(z) && numberOf(zones, z) == 0) {
                dialog->ZoneCbo->addItem(zoneText + QString::number(z));
                if (z == previousPartner)
                    dialog->ZoneCbo->setCurrentIndex(dialog->ZoneCbo->count() - 1);
            }
        }
        const TParameter* misc = ownParam("MiscStrings");
        if (led && misc) {
            StringList kinds;
            const int last = text.startsWith(QLatin1String("4C")) ? 43 : 41;
            for (int line = 39; line <= last && line < misc->LookUpList().Count(); ++line)
                kinds.Add(misc->LookUpList()[line]);
            led->SetLookUpGet(nullptr);
            led->SetLookUpList(kinds);
        }
        // The mask has to be in place before the dialog's editor is bound to the parameter and
        // loaded from it.
        ledMask();
        dialog->TypePe->SetParameter(led);
        dialog->TypePe->SetParamIndex(item);
        dialog->TypePe->Loaded();
        // A zone that was not a dual sensor starts with the first type; one that was keeps its
        // type.
        if (!IsDualSensor(int(old >> 24)))
            writeLine(led, item, 0);
        dialog->ZoPCou->SetParameter(mapParam("ZoPCouNu"));
        dialog->ZoPCou->SetParamIndex(item);
        dialog->ZoPCou->Loaded();
        dialog->ZoInpProt->SetParameter(mapParam("ZoInpProt"));
        dialog->ZoInpProt->SetParamIndex(item);
        dialog->ZoInpProt->Loaded();
        if (typed)
            writeItem(mapParam("ZoPCouNu"), item, QStringLiteral("1"));
        TParameter* camera = mapParam("ZoCamNu");
        if (camera) {
            // For a dual sensor the low six bits hold the additional zone. Writing the sensor's
            // own zone number means it has none, until the choice below replaces it.
            camera->SetBoolinMask(QStringLiteral("00111111"));
            writeRaw(camera, item, item);
        }
        CurrentPrompter().ExecDialog(*dialog);
        // The dialog runs its own event loop and may be gone when that ends; the guarded pointer
        // is then null and the starting values stand.
        if (dialog) {
            const int kind = dialog->ChosenType();
            // Only these two kinds use an additional zone; the others leave the sensor on its own.
            if (kind == 2 || kind == 4) {
                // At most two digits follow the prefix, so "Zone12" gives 12.
                const QString chosen = dialog->ZoneCbo->currentText().mid(zoneText.size(), 2);
                bool ok = false;
                const int z = chosen.toInt(&ok);
                if (ok && z != item && z >= 1 && z <= zones->ItemCount()) {
                    // Both directions are stored: the sensor's byte names the additional zone, and
                    // that zone's number names the sensor. The cleaning step at the start of this
                    // method relies on the second.
                    writeRaw(camera, item, z);
                    writeItem(zones, z, partnerText);
                    if (zoneGrid && z < zoneGrid->RowCount()) {
                        zoneGrid->SetEditText(1, z, partnerText);
                        QString type;
                        ZoneNumBeforeSetText(zoneGrid, 1, z, type);
                        zoneGrid->SetEditText(2, z, type);
                    }
                }
            }
        }
        ShowDynForm(QStringLiteral("frmMagUniDet"), dfFree);
    } else if (text.startsWith(QLatin1String("4B"))) {
        // A 4B number needs no dialog and takes the first type line.
        writeItem(p, item, text);
        ledMask();
        writeLine(led, item, 0);
    } else if (text.startsWith(QLatin1String("39"))) {
        writeItem(p, item, text);
        if (typed) {
            // A new sensor starts from the defaults the panel gives it. The sensitivity (bits 1
            // and 2 of the zone's first sensor byte) and the alarm delay (bits 0 to 4 of its
            // second) are lists of the screen's own, bound to no bytes: their values go in
            // directly.
            if (led)
                led->SetBoolinMask(QStringLiteral("00000001"));
            writeLine(led, item, 0);
            const int sensors = kSensorsAt + 2 * (item - 1);
            // For zone 3 these writes go to bytes 868 and 869. The masks leave the other bits of
            // both bytes alone.
            setImageBits(sensors, 0x06, lineValue(ownParam("ZoSensLH"), 1));
            setImageBits(sensors + 1, 0x1F, lineValue(ownParam("ZoAlDelNF"), 0));
            writeLine(mapParam("ZoMwSens"), item, 3);
            writeLine(mapParam("ZoPosSens"), item, 0);
            writeLine(mapParam("ZoAmDet"), item, 0);
        }
    } else if (text.isEmpty()) {
        // An emptied cell clears the stored number; a dual sensor's additional zone was already
        // released above.
        writeItem(p, item, QString());
    }
    // Without an editor this only refreshes the Download button. The map bit follows from
    // ZoneNumSetText, once the number is in the image.
    TrackDeviceChange(nullptr, item);
}

void TpanWLess_10::writeRaw(TParameter* p, int item, int value)
{
    // The bits of the parameter's mask, without the offset of its shown value.
    if (!p)
        return;
    // The mask text runs from bit 7 on the left to bit 0 on the right, so "11100000" becomes 0xE0.
    // The mask comes from the parameter as it is set now, so the caller sets it first; an empty
    // one writes nothing.
    QString mask;
    const int at = p->GetAddress(item, &mask);
    uchar bits = 0;
    for (int i = 0; i < mask.size() && i < 8; ++i) {
        if (mask[i] == QLatin1Char('1'))
            bits |= uchar(0x80 >> i);
    }
    setImageBits(at, bits, value);
}

// Does two jobs: it enables Download when the image differs from the panel, and, given an editor,
// updates the changed bit of the edited device. Callers that want only the button pass a null
// editor.
void TpanWLess_10::TrackDeviceChange(TParEdit* editor, int item)
{
    TDataInfo* d = image();
    if (!d || !d->HasBuffer())
        return;
    const TParameter* list = mapParam("RegDType");
    const int length = list ? list->ItemCount() * list->ItemOffset() : 0;
    bool tableChanged = imageBytes(kDeviceTableAt, length) != connectedTable(length);
    // With feature 72 the zones' sensor bytes go to the panel with the numbers, so a difference
    // there is enough to offer the download.
    if (!tableChanged && feature(72)) {
        const auto* sensors = qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")),
                                                                           QStringLiteral("SensorsInfo")));
        tableChanged = sensors && imageBytes(kSensorsAt, kSensorBytes) != sensors->Buffer();
    }
    if (QWidget* down = widget("DNloadRN")) {
        const QAction* download = MainForm ? MainForm->Item(QStringLiteral("CommDnl")) : nullptr;
        // Beyond a difference, the button needs data uploaded in this connection, an enabled main
        // download command and the open monitor form.
        down->setEnabled(MainForm && MainForm->UploadedThisConnection && download && download->isEnabled() &&
                         DynFormInstance(QStringLiteral("monWLess_6")) && tableChanged);
    }
    // A load shows the image and changes nothing in it.
    TParameter* p = editor ? editor->Parameter() : nullptr;
    if (!p || editor->text().isEmpty() || Loading())
        return;
    const int at = itemAddress(p, item);
    // The whole entry is compared, not just the four bytes of the number.
    const QByteArray now = imageBytes(at, p->ItemOffset());
    // Without a snapshot every number typed counts as a change of this screen.
    const bool changed = !Data1 || !Data1->SnapshotBuf || Data1->SnapshotBuf->mid(at, p->ItemOffset()) != now;
    int bit = 0;
    int byteIndex = 0;
    if (!DeviceSlotOf(p, item, bit, byteIndex))
        return;
    const uchar mask = uchar(1u << bit);
    // The byte index counts from 1, so index 1 is image byte 998 and entry 0 of the copy. The copy
    // has to hold ten bytes for this to stay in range.
    uchar& imageBit = d->Bytes()[kMapFirst - 1 + byteIndex];
    char& mapByte = bytes998Copy_[byteIndex - 1];
    if (changed) {
        mapByte = char(uchar(mapByte) | mask);
        if (!(imageBit & mask)) {
            imageBit |= mask;
            d->SetModified(true);
        }
    } else {
        // A number put back to its snapshot value does not clear the image's bit, which may stem
        // from an earlier change; the copy simply follows the image again.
        mapByte = char((imageBit & mask) ? uchar(mapByte) | mask : uchar(mapByte) & ~mask);
    }
}

// --- the panel's table ---------------------------------------------------------------------------

void TpanWLess_10::UploadRNClick(QObject*)
{
    LinkState& l = Link();
    // Also refuses to start while a notification is showing or a transfer is running, because the
    // link carries one at a time.
    if (NotifyNotCancelled() || !l.LinkConnected.load() || l.TransferActive.load())
        return;
    const TParameter* zones = mapParam("RNZone");
    const TParameter* list = mapParam("RegDType");
    TDataInfo* d = image();
    if (!zones || !list || !d || !d->HasBuffer())
        return;
    const int length = list->ItemCount() * list->ItemOffset();
    // The table is read into a block of its own, so a transfer that stops halfway never reaches
    // the image.
    auto block = std::make_unique<TDataInfo>();
    block->setObjectName(QStringLiteral("RegisteredDevicesOfScreen"));
    block->SetAddress(QString::number(zones->Address()));
    block->SetLength(length);
    block->Allocate(length);
    ShowNotify(windowTitle(), MessageOr(kUploading, QStringLiteral("Uploading. Please wait.")), true);
    // Ranges left from an earlier transfer would cut holes into the table, so the list is emptied
    // first.
    l.SkipRanges.Set(StringList());
    QPointer<TpanWLess_10> self(this);
    // Events run during the transfer and the page may be closed meanwhile; after this call nothing
    // of the page is used before the pointer has been checked.
    const bool read = UploadDataInfo(*block, true, kUploading);
    if (!self)
        return;
    // A table of another size would put every device in the wrong slot; a failed read leaves
    // the image and the page as they were.
    if (read && block->ByteCount() == length && zones->Address() + length <= d->ByteCount()) {
        putImageBytes(zones->Address(), block->Buffer());
        // The image and the copy of the panel's table receive the same bytes, and an open monitor
        // does too, so the later comparison starts from a common state.
        putConnectedTable(block->Buffer());
        if (RegisteredDevicesSource* source = monitorSource())
            source->TakeRegisteredDevices(block->Buffer());
        if (isT10Zyb_ && connectedFeature(72)) {
            // The pending bits are padded or cut to exactly ten bytes. The page's copy is then
            // read back from the image, so both agree.
            putImageBytes(kMapFirst, Gprs().PendingRegMask.leftJustified(kMapBytes, '\0', true));
            bytes998Copy_ = imageBytes(kMapFirst, kMapBytes);
        }
        d->SetModified(true);
        for (const char* name : {"ZoneNum", "SKeyRN", "KFobRN", "KPadRN", "WLRep"}) {
            if (TParamGrid* g = grid(name))
                g->SetText();
        }
        for (const char* name : {"WLExpRN", "WSirRN"}) {
            if (TParamGrid* g = grid(name); g && g->isVisible())
                g->SetText();
        }
        if (TParEdit* siren = edit("WLSyren"); siren && siren->isVisible())
            siren->SetText();
        UpdateRegisteredState();
    }
    block.reset();
    if (NotifyNotCancelled())
        CloseNotify();
}

void TpanWLess_10::DNloadRNClick(QObject*)
{
    if (NotifyNotCancelled() || !DynFormInstance(QStringLiteral("monWLess_6")) || !Data1 || !image() || !image()->HasBuffer())
        return;
    const RangeList ranges = Data1->GetUsedRanges();
    // Stops with the reason before anything is sent when the ranges to leave out cannot be worked
    // out.
    if (!ranges.Built()) {
        MsgBox(ranges.failure, caption(), MB_ICONWARNING);
        return;
    }
    LinkState& l = Link();
    QAction* periphSN = MainForm ? MainForm->Item(QStringLiteral("PeriphSN")) : nullptr;
    // Undoes the transfer settings on each way out, including cancellation and a page closed
    // during the download. It keeps only the action's pointer and nothing of the page, which may
    // no longer exist by then.
    struct Finish {
        QAction* periphSN;
        ~Finish()
        {
            if (periphSN)
                periphSN->setChecked(false);
            Link().SkipRanges.Set(StringList());
            if (NotifyNotCancelled())
                CloseNotify();
        }
    } finish{periphSN};
    l.SkipRanges.Set(ranges.lines);
    if (periphSN)
        periphSN->setChecked(true);
    TransferOptions options;
    options.skipRanges = ranges.lines;
    ShowNotify(windowTitle(), MessageOr(kDownloadingDevices, QStringLiteral("Downloading registered devices Serial Numbers...")),
               true);
    QPointer<TpanWLess_10> self(this);
    // A failed transfer and a closed page end here alike; the snapshot and the pending bits stay
    // as they were.
    if (!DownloadDataInfo(*image(), true, kDownloadingDevices, options) || !self)
        return;
    if (periphSN)
        periphSN->setChecked(false);
    if (!NotifyNotCancelled())
        return;
    // Type 15 is finished after the first pass; the other types need the general download as well.
    if (!isT15_) {
        SetNotifyText(MessageOr(kDownloading, QStringLiteral("Downloading. Please wait.")));
        if (!DownloadDataInfo(*image(), true, kDownloading, options) || !self || !NotifyNotCancelled())
            return;
    }
    // What was sent becomes the new baseline, so numbers typed from now on are compared with it in
    // TrackDeviceChange.
    Data1->TakeSnapshot(image()->Buffer());
    if (connectedFeature(72)) {
        Gprs().PendingRegMask = bytes998Copy_;
        // The sensor bytes just sent become the reference too; otherwise the page would go on
        // offering the download.
        if (auto* sensors = qobject_cast<TDataInfo*>(FindModuleComponent(FindParamModule(QStringLiteral("ParamWLe10")),
                                                                         QStringLiteral("SensorsInfo"))))
            sensors->SetBuffer(imageBytes(kSensorsAt, kSensorBytes));
    }
    TrackDeviceChange(nullptr, 0);
}

// --- keyfob and smart-key numbers written in the panel ---------------------------------------------

void TpanWLess_10::SKeyRNKeyPress(QObject* sender, QChar& key)
{
    // W writes the row's number to the panel and R removes it, each after a question. Other keys
    // are passed on in upper case, and a handled key is swallowed so that it does not land in the
    // cell.
    TParamGrid* g = gridOf(sender);
    TParameter* p = g ? g->Parameter() : nullptr;
    key = key.toUpper();
    if (!p || (key != QLatin1Char('R') && key != QLatin1Char('W')))
        return;
    const bool smartKeys = isGrid(g, "SKeyRN");
    // Asked again after the table has been read, because the permission can change with what the
    // panel reported.
    const auto writeAllowed = [smartKeys] { return smartKeys ? SmartKeyWriteAllowed : KeyfobWriteAllowed; };
    const bool write = key == QLatin1Char('W');
    if (write && !writeAllowed())
        return;
    RegisteredDevicesSource* source = monitorSource();
    if (write && source) {
        // A write begins with a fresh read of the panel's table, since the duplicate check below
        // is only as good as that table. If the read fails, the key is dropped and nothing is
        // written.
        if (!source->UploadRegDevices()) {
            key = QChar();
            return;
        }
        UpdateRegisteredState();
        if (!writeAllowed()) {
            key = QChar();
            return;
        }
    }
    if (write && g->Col() == 1) {
        for (const char* name : {"SKeyRN", "KFobRN"}) {
            TParamGrid* other = grid(name);
            TParEdit* e = other ? other->PEditor() : nullptr;
            // Both editors are checked, but only an error in the grid that received the key stops
            // the write.
            if (e && e->ErrorCheck() && other == g) {
                key = QChar();
                return;
            }
        }
    }
    key = QChar();
    TParEdit* e = g->PEditor();
    // Fetched again because the read above may have outlived the monitor form.
    source = monitorSource();
    if (!source || !e)
        return;
    const int row = g->Row();
    const int at = itemAddress(p, row);
    // Keeps the number typed, or the one to be removed, because the commands below replace these
    // image bytes with the panel's answer.
    const QByteArray remembered = imageBytes(at, 4);
    if (remembered.size() != 4 || (write && (g->Col() != 1 || le32(remembered) == 0)))
        return;
    if (ask(Msg(write ? kMsgWrite : kMsgRemove) + QLatin1Char(' ') + Msg(kMsgSure)) != mrYes)
        return;
    QPointer<TpanWLess_10> self(this);
    if (write) {
        // The slot is read back from the panel first: a number there is never overwritten.
        e->SetUpdateRejected(true);
        // Brings the slot's contents from the panel into the image over the typed number, which is
        // put back from the remembered bytes afterwards.
        RunWirelessMonitorCommand(g);
        if (!self)
            return;
        const quint32 held = le32(imageBytes(at, 4));
        bool stop = false;
        if (held != 0) {
            stop = true;
            const QString number = QString::number(held, 16).toUpper().rightJustified(8, QLatin1Char('0'));
            releaseAfterRead();
            // A held number with F as its second digit stops the write without a message; others
            // are named to the user.
            if (number[1] != QLatin1Char('F'))
                MsgBox(FillMsg(Msg(kMsgOverwrite), QLatin1Char('0') + number.mid(1)), caption(), MB_ICONWARNING);
        } else {
            const TParameter* rdDes = ownerParam("ParamWLess", "StaRDDes");
            const QByteArray table = source->RegisteredDeviceTable();
            const int step = rdDes && rdDes->ItemOffset() > 0 ? rdDes->ItemOffset() : 16;
            const int count = rdDes ? rdDes->ItemCount() : 0;
            // The top digit is left out of the comparison because it may carry the F flag:
            // F8112345 and 08112345 are the same device.
            const quint32 wanted = le32(remembered) & 0x0FFFFFFF;
            // The loop also ends where the table does, so a table shorter than the parameter's
            // item count is not read past its end.
            for (int i = 0; i < count && (i + 1) * step <= table.size() && !stop; ++i) {
                if ((le32(table, i * step) & 0x0FFFFFFF) == wanted)
                    stop = true;
            }
            if (stop) {
                releaseAfterRead();
                MsgBox(FillMsg(Msg(kMsgDuplicate), g->GetEditText(1, row)), caption(), MB_ICONWARNING);
            }
        }
        // The typed number goes back into the image in both cases, so a refused write does not
        // lose the user's entry.
        putImageBytes(at, remembered);
        if (stop) {
            e->SetUpdateRejected(false);
            g->SetText();
            return;
        }
    }
    e->SetUpdateRejected(false);
    QByteArray sent = remembered;
    if (!write) {
        // Four zero bytes are the empty slot, so a removal is a write of zero.
        sent = QByteArray(4, '\0');
    } else if (const QWidget* timeForm = widget("TimeForm"); timeForm && timeForm->isVisible()) {
        // While TimeForm is visible the number is sent with F as its top digit, 08112345 as
        // F8112345. The screen shows that digit as 0.
        sent[3] = char(uchar(sent[3]) | 0xF0);
    }
    putImageBytes(at, sent);
    RunWirelessMonitorCommand(g);
    if (!self)
        return;
    // The command leaves the panel's answer in the image, so equality with the bytes sent is the
    // proof that they were accepted.
    const QByteArray now = imageBytes(at, 4);
    if (now != sent) {
        // The panel did not take it: the image says what the panel holds.
        putImageBytes(at, write ? QByteArray(4, '\0') : remembered);
    } else {
        // The panel took it: the monitor's copy of its table follows, also after a write, whose
        // number the image held already.
        if (now != remembered)
            image()->SetModified(true);
        const TParameter* zones = mapParam("RNZone");
        QByteArray table = source->RegisteredDeviceTable();
        const int offset = zones ? at - zones->Address() : -1;
        // The monitor's table is patched only if it has really been read and the entry lies inside
        // it; otherwise a partly filled table would pass for a complete one.
        if (source->RegisteredDevicesRead() && offset >= 0 && offset + 4 <= table.size()) {
            table.replace(offset, 4, now);
            source->TakeRegisteredDevices(table);
        }
        if (offset >= 0)
            putConnectedTable(now, offset);
    }
    g->SetText();
}

// --- keyfob and smart-key settings -----------------------------------------------------------------

void TpanWLess_10::DeKFobBeforeUpdate(QObject* sender, QString& text)
{
    // Checks the values of the two button settings and prepares the description text before either
    // is stored.
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    TParameter* p = e ? e->Parameter() : nullptr;
    if (!p)
        return;
    const QString name = p->objectName();
    if ((name == QLatin1String("DeKFB1") || name == QLatin1String("DeKFB2")) && feature(41)) {
        bool ok = false;
        const int v = text.toInt(&ok);
        // With feature 41 the buttons take 0 to 16 and 30, on the Zyb line also 31, so 17 is
        // refused. Text that is no number is not judged here.
        if (ok && v > 16 && v != 30 && !(isT10Zyb_ && v == 31)) {
            MsgBox(FillPlaceholders(Msg(kMsgRange), {text, isT10Zyb_ ? QStringLiteral("[0 - 16],30,31") : QStringLiteral("[0 - 16],30")}),
                   caption(), MB_ICONWARNING);
            e->SetUpdateRejected(true);
        }
        return;
    }
    if (name == QLatin1String("DeKFDesc") && !Loading() && GetLanguageClass() == 20)
        text = UpperCaseFixedWidth(text, 16);
}

namespace {

// Packs the bit of each device's Temp byte into consecutive bits from the first image byte on.
void packBits(TDataInfo* temp, TDataInfo* d, int firstTemp, int count, uchar bit, int address, int bytes)
{
    // A range that does not fit either block stops the packing before a single byte is written.
    if (!temp || !d || firstTemp + count > temp->ByteCount() || address + bytes > d->ByteCount())
        return;
    // Device 1 goes to bit 0, so devices 1 and 10 give 0x201 and the bytes 01 02 00. The bytes are
    // rebuilt from the whole block each time, and bits past the last device become 0. The count
    // must not exceed 32.
    quint32 v = 0;
    for (int i = 0; i < count; ++i) {
        if (temp->Bytes()[firstTemp + i] & bit)
            v |= 1u << i;
    }
    for (int i = 0; i < bytes; ++i)
        d->Bytes()[address + i] = uchar(v >> (8 * i));
    d->SetModified(true);
}

// The partitions (Temp bits 3 to 5) of the pair of devices that holds row into one image byte:
// the odd device in bits 0 to 2, the even one in bits 3 to 5.
void packPartitions(TDataInfo* temp, TDataInfo* d, int firstTemp, int count, int row, int address)
{
    // Row 5 belongs to pair 2: with keyfobs it is read from Temp bytes 30 and 31 and stored in
    // image byte 849.
    const int k = (row - 1) / 2;
    const int first = firstTemp + 2 * k;
    if (!temp || !d || row < 1 || row > count || first + 1 >= temp->ByteCount() || address + k >= d->ByteCount())
        return;
    const int a = (temp->Bytes()[first] >> 3) & 0x07;
    // Nineteen keyfobs leave the last pair half empty. Its second place is stored as 0 instead of
    // being read from a Temp byte that belongs to no keyfob.
    const int b = 2 * k + 2 <= count ? (temp->Bytes()[first + 1] >> 3) & 0x07 : 0;
    uchar& out = d->Bytes()[address + k];
    // Partitions 5 and 2 give 0x15; the top two bits are kept as they were.
    out = uchar((out & 0xC0) | a | (b << 3));
    d->SetModified(true);
}

}  // namespace

void TpanWLess_10::DeKFobSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    TParameter* p = e ? e->Parameter() : nullptr;
    // Loading and filling only show stored values, so nothing is packed back into the image then.
    if (!p || Loading() || g->Filling())
        return;
    const QString name = p->objectName();
    const bool button = name == QLatin1String("DeKFB1") || name == QLatin1String("DeKFB2");
    if (g->Busy()) {
        // The hint names the values the buttons take.
        QString hint = e->toolTip();
        const qsizetype at = hint.indexOf(QLatin1String("100]"));
        if (button && feature(41) && !hint.contains(QLatin1String(",30")) && at >= 0) {
            // The hint is cut after the 1 of "100]" and finished with the new text, so "[0 - 100]"
            // becomes "[0 - 16],30". The test for ",30" keeps this from being done twice.
            hint = hint.left(at + 1) + (isT10Zyb_ ? QStringLiteral("6],30,31") : QStringLiteral("6],30"));
            e->setToolTip(hint);
        }
        return;
    }
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    // The type bits are packed for all nineteen keyfobs although one changed, because they share
    // three bytes; the partitions need only the byte of the edited pair.
    if (name == QLatin1String("DeKFType"))
        packBits(temp, image(), 3, kKeyfobs, 0x02, wle10::Addresses().kfType, 3);
    else if (name == QLatin1String("DeKFPart"))
        packPartitions(temp, image(), 26, kKeyfobs, e->ParamIndex(), kKeyfobPartitions);
}

void TpanWLess_10::DeSKeySetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParEdit* e = g ? g->PEditor() : nullptr;
    TParameter* p = e ? e->Parameter() : nullptr;
    // A busy grid returns at once here, since the smart-key settings have no hint to adjust.
    if (!p || Loading() || g->Busy() || g->Filling())
        return;
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    // The types start at the same Temp byte as the keyfobs' but use bit 0x04 instead of 0x02.
    // Sixteen smart keys fill two image bytes exactly.
    if (p->objectName() == QLatin1String("DeSKType"))
        packBits(temp, image(), 3, kSmartKeys, 0x04, wle10::Addresses().skType, 2);
    else if (p->objectName() == QLatin1String("DeSKPart"))
        packPartitions(temp, image(), 46, kSmartKeys, e->ParamIndex(), kSmartKeyPartitions);
}

}  // namespace pravel
