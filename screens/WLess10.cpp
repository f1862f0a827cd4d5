#include "screens/WLess10.h"

#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "foundation/Messages.h"
#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/LcdCharTable.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLe10Temp.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>

#include <iterator>

namespace pravel {

int TpanWLess_10::ZoneColShift = 0;

TpanWLess_10::TpanWLess_10(QWidget* parent) : PanelScreen(parent)
{
    HandlerTable h;
    addFrameHandlers(h);
    addRefreshHandlers(h);
    addLangHandlers(h);
    addCommHandlers(h);
    addFactoryHandlers(h);
    addUsersHandlers(h);
    addGroupsHandlers(h);
    addTimersHandlers(h);
    addDeviceHandlers(h);
    addZonesHandlers(h);
    addSystemHandlers(h);
    LoadScreen(QStringLiteral(":/forms/panWLess_10.form"), h);
    if (USEdition) {
        if (auto* medical = Get<QGroupBox>(QStringLiteral("MedicalGroupBox")))
            medical->setTitle(QStringLiteral(" Emergency "));
    }
    FormCreate();
    wireGroupsPage();
    MarkBuilt();
}

TpanWLess_10::~TpanWLess_10() = default;

void TpanWLess_10::addFrameHandlers(HandlerTable& h)
{
    AddHandler(h, QStringLiteral("UsersEnter"), &TpanWLess_10::UsersEnter);
    AddHandler(h, QStringLiteral("UsersExit"), &TpanWLess_10::UsersExit);
    AddHandler(h, QStringLiteral("UsersSelectCell"), &TpanWLess_10::UsersSelectCell);
    AddHandler(h, QStringLiteral("UsersKeyPress"), &TpanWLess_10::UsersKeyPress);
    AddHandler(h, QStringLiteral("UsersBeforeUpdate"), &TpanWLess_10::UsersBeforeUpdate);
    AddHandler(h, QStringLiteral("CamerasGridBeforeUpdate"), &TpanWLess_10::CamerasGridBeforeUpdate);
    AddHandler(h, QStringLiteral("ZonesBeforeUpdate"), &TpanWLess_10::ZonesBeforeUpdate);
    AddHandler(h, QStringLiteral("CBTelNoSetText"), &TpanWLess_10::CBTelNoSetText);
    AddHandler(h, QStringLiteral("CBTelNoKeyPress"), &TpanWLess_10::CBTelNoKeyPress);
}

// --- components and map access ------------------------------------------------------------------

TDataModule* TpanWLess_10::mapModule() const
{
    const quint64 generation = ParamModuleGeneration();
    if (generation != mapModuleGeneration_) {
        mapModule_ = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLe10")));
        mapModuleGeneration_ = generation;
    }
    return mapModule_.data();
}

TParameter* TpanWLess_10::mapParam(const char* name) const
{
    TDataModule* map = mapModule();
    return map ? map->Param(QLatin1String(name)) : nullptr;
}

TParameter* TpanWLess_10::ownParam(const char* name) const
{
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TpanWLess_10::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

TParamGrid* TpanWLess_10::grid(const char* name) const
{
    return Get<TParamGrid>(QLatin1String(name));
}

QWidget* TpanWLess_10::widget(const char* name) const
{
    return Get<QWidget>(QLatin1String(name));
}

void TpanWLess_10::show(const char* name, bool visible)
{
    ShowControl(widget(name), visible);
}

bool TpanWLess_10::merge(const char* overlay)
{
    auto* base = qobject_cast<TParamWLe10*>(FindParamModule(QStringLiteral("ParamWLe10")));
    auto* extra = qobject_cast<TDataModule*>(FindParamModule(QLatin1String(overlay)));
    if (!base || !extra)
        return false;
    base->MergeParamModule(extra);
    return true;
}

wle10::Flags TpanWLess_10::Flags() const
{
    // A screen without the customer data module (its own host) takes the version it adapted to.
    return Data1 ? wle10::Flags::OfOpenFile() : wle10::Flags::Of(PanelType(), version_);
}

// --- frame ------------------------------------------------------------------------------------

namespace {

// Column widths of the zones grid, from the row-title column on.
const int kZonesColWidths[] = {30, 104, 67, 44, 44, 44, 42, 41, 54, 45, 48, 41, 37, 53};

// Zones a camera may watch, and how many one camera record holds.
constexpr int kCameraZones = 34;
constexpr int kZonesPerCamera = 4;
// Top bytes of the registered identifiers of camera detectors, and of a wired-zones expander.
constexpr quint32 kCameraKinds[] = {50, 57};
constexpr quint32 kWirelessExpanderKind = 96;
constexpr int kZonesPerExpander = 8;
constexpr int kExpanderZones = 16;
constexpr int kNameCells = 16;
constexpr int kMsgCameraZones = 125;

// True when w is placed by a layout of its parent (directly or in a nested layout).
bool inLayout(const QLayout* layout, const QWidget* w)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || inLayout(item->layout(), w))
            return true;
    }
    return false;
}

bool placedByLayout(const QWidget* w)
{
    return w->parentWidget() && inLayout(w->parentWidget()->layout(), w);
}

// The value of the test "refuse a value that agrees with another row's over the shorter length",
// made on the displayed cells of the column.
bool agreesWithAnotherRow(const TParamGrid* g, const QString& entry)
{
    for (int row = 1; row < g->RowCount(); ++row) {
        if (row == g->Row())
            continue;
        const QString other = g->GetEditText(g->Col(), row);
        if (other.isEmpty())
            continue;
        const qsizetype n = qMin(entry.size(), other.size());
        if (QStringView(entry).left(n) == QStringView(other).left(n))
            return true;
    }
    return false;
}

}  // namespace

void TpanWLess_10::DeriveTempValues()
{
    wle10::TempConditions c;
    c.gprsLayout = GprsLayout();
    c.hasExtSv = hasExtSv_ != 0;
    c.f31 = VersionFeature(version_, 31, PanelType());
    c.f47 = VersionFeature(version_, 47, PanelType());
    if (QWidget* lan = widget("GroupBoxLAN"))
        c.lanHidden = lan->isHidden();
    const auto bound = [this](const char* name) {
        TParEdit* e = edit(name);
        return e ? e->Parameter() : nullptr;
    };
    c.sdcSeconds = bound("SDC_TOutSS");
    c.sdcMinutes = bound("SDC_TOutMM");
    c.nmHours = bound("GeNMTiOut_HH");
    c.nmMinutes = bound("GeNMTiOut_MM");
    wle10::DeriveTempValues(c);
}

void TpanWLess_10::SetZonesColWidths(int count)
{
    TParamGrid* zones = grid("Zones");
    if (!zones)
        return;
    QList<int> widths;
    for (int i = 0; i < count && i < int(std::size(kZonesColWidths)); ++i)
        widths.append(kZonesColWidths[i]);
    zones->SetColWidths(widths);
    zones->AdjCellArea(false);
    FitGridWidth(zones);
}

int TpanWLess_10::ColumnCountOf(const TParameter* p)
{
    // A chain that runs back into itself is counted once round, never for ever.
    QList<const TParameter*> seen;
    for (const TParameter* q = p; q && !seen.contains(q); q = q->NextColParam())
        seen.append(q);
    return 1 + int(seen.size());
}

// Closes the gaps of hidden controls in a column whose controls are placed by hand. A control that
// a layout places is the layout's business: a hidden one leaves no gap there, and moving it would
// fight the layout; such controls are passed over.
void TpanWLess_10::RestackControls(const QList<QWidget*>& controls, int step)
{
    if (controls.isEmpty() || !controls.first())
        return;
    int y = controls.first()->y();
    for (QWidget* c : controls) {
        if (!c)
            break;
        if (c->isHidden() || placedByLayout(c))
            continue;
        auto* editor = qobject_cast<TParEdit*>(c);
        const bool box = qobject_cast<QGroupBox*>(c) != nullptr;
        if (qAbs(c->y() - y) <= 4) {
            if (editor)
                y = c->y() + step;
            else if (box)
                y = c->y() + c->height() + 4;
            continue;
        }
        c->move(c->x(), y);
        if (editor) {
            if (QLabel* caption = editor->CaptionLabel(); caption && !placedByLayout(caption))
                caption->move(caption->x(), y + 3);
            y += step;
        } else if (box) {
            y += c->height() + 4;
        }
    }
}

bool TpanWLess_10::HasWirelessExpander(const QString& version, int zone) const
{
    if (zone < 1 || zone > kExpanderZones || !VersionFeature(version, 66, PanelType()))
        return false;
    TParameter* expanders = mapParam("RNWLExp");
    if (!expanders)
        return false;
    const int id = expanders->GetIntValue((zone - 1) / kZonesPerExpander + 1);
    return id != -1 && (quint32(id) >> 24) == kWirelessExpanderKind;
}

// --- handlers of the frame ----------------------------------------------------------------------

void TpanWLess_10::UsersEnter(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    const int offset = g->PEditor()->ParamIndex() - 25;
    userRowOffset_ = offset > 2 ? 0 : offset;
}

void TpanWLess_10::UsersExit(QObject*)
{
    userRowOffset_ = 0;
}

void TpanWLess_10::UsersSelectCell(QObject* sender, int col, int row, bool& canSelect)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    canSelect = g->CellEnabled(col, row);
    if (!canSelect || g->Busy())
        return;
    TParEdit* ed = g->PEditor();
    if (col != 2) {
        ed->SetDifferIndex(0);
        return;
    }
    // The US edition masks the codes on the screen: the other rows' stored codes are compared.
    ed->SetDifferIndex(USEdition ? 357 : 101);
    EditMessages[EditMessageCount] = Msg(1);
    EditMessages[EditMessageCount + 2] = Msg(3);
    if (TParameter* code = mapParam("UserCode"))
        code->SetMaxValue(row == 1 || row == 32 ? 9999 : 0);
}

void TpanWLess_10::UsersKeyPress(QObject*, QChar& key)
{
    UpperCaseKey(GetLanguageClass(), key);
}

void TpanWLess_10::UsersBeforeUpdate(QObject* sender, QString& text)
{
    if (Loading() || GetLanguageClass() != 20)
        return;
    // The descriptors of these grids and editors only: the first column of the users, zones,
    // home-automation units and smart keys, any text column of the other device grids.
    static const QStringList firstColumn = {QStringLiteral("Users"), QStringLiteral("Zones"), QStringLiteral("HA"),
                                            QStringLiteral("DeSKey")};
    static const QStringList anyColumn = {QStringLiteral("DeWSirGrd"), QStringLiteral("DeWLExp"),
                                          QStringLiteral("WLRepDev"),  QStringLiteral("DeKPad"),
                                          QStringLiteral("Baner"),     QStringLiteral("SyP1_Desc"),
                                          QStringLiteral("SyP2_Desc")};
    const QString who = sender ? sender->objectName() : QString();
    if (!(firstColumn.contains(who) && gridOf(sender) && gridOf(sender)->Col() == 1) && !anyColumn.contains(who))
        return;
    TParEdit* e = gridOf(sender) ? gridOf(sender)->PEditor() : qobject_cast<TParEdit*>(sender);
    TParameter* p = e ? e->Parameter() : nullptr;
    // Only descriptors: the codes, types and options of the same grids are no texts.
    if (!p || p->DataType() != dtString || !p->GetLookUpList().IsEmpty())
        return;
    text = UpperCaseFixedWidth(text, kNameCells);
}

void TpanWLess_10::CamerasGridBeforeUpdate(QObject* sender, QString& text)
{
    TParamGrid* g = gridOf(sender);
    TParameter* assignment = mapParam("ZoCaZoAsn");
    if (!g || !assignment || g->PEditor()->Parameter() != assignment)
        return;
    // Clearing the assignment is no list to adjust.
    if (text.trimmed().isEmpty())
        return;
    TParameter* cameraOf = mapParam("ZoCamNu");
    // The zones' device list: the type column's parameter is shared by the device grids, so it is
    // pointed at the zones' numbers before it is read.
    TParamGrid* devices = grid("ZoneNum");
    TParameter* ids = devices && devices->ColParams().size() > 1 ? devices->ColParams()[1] : mapParam("RegDType");
    TParameter* zoneIds = devices && !devices->ColParams().isEmpty() ? devices->ColParams()[0] : mapParam("RNZone");
    if (ids && zoneIds)
        ids->SetAddress(zoneIds->Address());

    const int cameraRow = g->Row();
    QList<int> taken;
    bool refused = false;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        int zone = piece.trimmed().toInt(&ok);
        if (!ok)
            zone = -1;
        if (zone < 1 || zone > kCameraZones || taken.size() >= kZonesPerCamera || taken.contains(zone)) {
            refused = true;
            continue;
        }
        const int camera = cameraOf ? cameraOf->GetIntValue(zone) + 1 : 0;
        const int id = ids ? ids->GetIntValue(zone) : -1;
        const quint32 kind = quint32(id) >> 24;
        // A camera detector cannot be assigned to its own camera.
        if (id != -1 && (kind == kCameraKinds[0] || kind == kCameraKinds[1]) && camera == cameraRow) {
            refused = true;
            continue;
        }
        taken.append(zone);
    }
    quint32 packed = 0;
    for (int i = 0; i < taken.size(); ++i)
        packed |= quint32(taken[i]) << (8 * i);
    text = QString::number(packed, 16).toUpper().rightJustified(8, QLatin1Char('0'));
    if (refused)
        MsgBox(MsgText(kMsgCameraZones), QString(), MB_OK | MB_ICONINFORMATION);
}

void TpanWLess_10::ZonesBeforeUpdate(QObject* sender, QString& text)
{
    if (Loading())
        return;
    UsersBeforeUpdate(sender, text);
    TParamGrid* g = gridOf(sender);
    if (!g || g->Col() != 2)
        return;
    TParEdit* ed = g->PEditor();
    // 24HR-X, and the keyswitch (or crash-and-smash) type: one zone of each at most.
    if (ed->CurrentIndex() != 8 && ed->CurrentIndex() != 13)
        return;
    ed->SetDifferIndex(102);
    EditMessages[EditMessageCount + 2] = Msg(11);
    // The editor's own check is running already (this handler is part of it) and does not run
    // twice at once: the same comparison is made here.
    if (agreesWithAnotherRow(g, text)) {
        MessageBoxCentered(FillPlaceholders(EditMessages[EditMessageCount + 2], {text}), MB_ICONINFORMATION);
        ed->SetUpdateRejected(true);
    }
    ed->SetDifferIndex(0);
}

void TpanWLess_10::CBTelNoSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e || !e->Parameter())
        return;
    // Leading blanks are skipped: the number before them would otherwise be written empty.
    QString shown = e->text();
    qsizetype lead = 0;
    while (lead < shown.size() && shown[lead] == QLatin1Char(' '))
        ++lead;
    const qsizetype blank = shown.indexOf(QLatin1Char(' '), lead);
    if (shown.isEmpty() || blank < 0)
        return;
    const QString number = shown.mid(lead, blank - lead);
    // Cleaning up what the panel sent is not an edit of the installer's.
    TDataInfo* image = e->Parameter()->DataInfo();
    const bool wasModified = image && image->Modified();
    writeItem(e->Parameter(), e->ParamIndex(), number);
    if (image && !wasModified)
        image->SetModified(false);
    e->setText(number.trimmed());
}

void TpanWLess_10::CBTelNoKeyPress(QObject* sender, QChar& key)
{
    TParamGrid* g = gridOf(sender);
    if (g && g->Col() == 4 && key >= QLatin1Char('a') && key <= QLatin1Char('f'))
        key = key.toUpper();
    if ((!g || g->Col() == 1) && (key == QLatin1Char('p') || key == QLatin1Char('t')))
        key = key.toUpper();
}

}  // namespace pravel
