// The wireless monitor's window: the refresh after each status, the command buttons, the row
// marks and the small editor hooks. Its set-up when it is shown and the instant-arm check are in
// MonWLessShow.cpp, its data half in MonWLessStatus.cpp.

#include "monitor/MonWLess.h"

#include "foundation/ColGrid.h"
#include "foundation/DynForm.h"
#include "foundation/Utils.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace pravel {

namespace {

// Turns the decoded wireless status into what the operator sees, and decides which commands can be
// pressed. A refresh runs through UpdateControls: it takes one snapshot from the data half, shows
// the clock and signal levels, then walks the form's components in form order and refills editors
// and grids. The status last shown is kept, so the next refresh rewrites only the grid rows whose
// bits changed. Parameters outside the form are looked up by name and the lookup gives null when
// the name resolves to nothing or to another type. Row marks, the current page, panel type and
// firmware version feed EnableCommands, which has to run again when one of them changes.
template <typename T>
T* mapComponent(const char* reference)
{
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

// The fallback stands in when the parameter cannot be resolved, so callers get a usable count
// without a null test of their own.
int itemCountOf(const char* reference, int fallback)
{
    const TParameter* p = mapComponent<TParameter>(reference);
    return p ? p->ItemCount() : fallback;
}

QString linkVersion()
{
    return QString::fromLatin1(Link().FirmwareVersionText.Get());
}

// The device-kind captions of the registered devices, from the header cells of the open
// wireless screen's registration grids.
QStringList deviceKindCaptions()
{
    // The slot in these lists is the device kind that DeviceKindName looks up, so both lists keep
    // the same order. The older screen has no grid for the last two kinds; the null entries hold
    // their places.
    const char* const older[] = {"ZoneNum", "KFobRN", "KPadRN", "SKeyRN", "WLRep", nullptr, nullptr};
    const char* const newest[] = {"ZoneNum", "KFobRN", "KPadRN", "SKeyRN", "WLRep", "WLExpRN", "WSirRN"};
    // The newer screen is tried first; the older one, with its shorter grid list, is used only
    // when the newer is not there.
    QWidget* screen = DynFormInstance(QStringLiteral("panWLess_10"));
    const char* const* grids = newest;
    if (!screen) {
        screen = DynFormInstance(QStringLiteral("panWLess_6"));
        grids = older;
    }
    // With neither screen there are no header cells to read, so fixed captions serve for the first
    // four kinds and the other three stay blank.
    if (!screen)
        return {QStringLiteral("Zone"), QStringLiteral("Keyfob"), QStringLiteral("Keypad"), QStringLiteral("Smartkey"),
                QString(), QString(), QString()};
    QStringList names;
    for (int slot = 0; slot < 7; ++slot) {
        const auto* grid = grids[slot] ? screen->findChild<TParamGrid*>(QLatin1String(grids[slot])) : nullptr;
        // A missing grid still adds an empty caption. Leaving it out would shift the later
        // captions to the wrong kind.
        names.append(grid ? grid->GetEditText(0, 0) : QString());
    }
    return names;
}

}  // namespace

TmonWLess_6::TmonWLess_6(QWidget* parent) : MonitorForm(QStringLiteral("monWLess_6"), std::make_shared<WirelessStatus>(), parent)
{
    // The table has to be complete before LoadForm gets it. Handlers can already run during the
    // load, while the component members below are still null.
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("Cmd8Click"), &TmonWLess_6::Cmd8Click);
    Handle(handlers, QStringLiteral("OndrelArmButClick"), &TmonWLess_6::OndrelArmButClick);
    Handle(handlers, QStringLiteral("Cmd30Click"), &TmonWLess_6::Cmd30Click);
    Handle(handlers, QStringLiteral("Cmd31Click"), &TmonWLess_6::Cmd31Click);
    Handle(handlers, QStringLiteral("MinEdBeforeUpdate"), &MonitorForm::MinEdBeforeUpdate);
    Handle(handlers, QStringLiteral("MinEdBeforeSetText"), &MonitorForm::MinEdBeforeSetText);
    Handle(handlers, QStringLiteral("BellCutOfSecondsBeforeSetText"), &TmonWLess_6::BellCutOfSecondsBeforeSetText);
    Handle(handlers, QStringLiteral("ZoneGrdKeyPress"), &MonitorForm::ZoneGrdKeyPress);
    Handle(handlers, QStringLiteral("ZoneGrdDblClick"), &MonitorForm::ZoneGrdDblClick);
    Handle(handlers, QStringLiteral("PageControl1Change"), &TmonWLess_6::PageControl1Change);
    Handle(handlers, QStringLiteral("ZoExpGrdBeforeSetText"), &TmonWLess_6::ZoExpGrdBeforeSetText);
    Handle(handlers, QStringLiteral("HAGrdSetAllText"), &TmonWLess_6::HAGrdSetAllText);
    Handle(handlers, QStringLiteral("HAGrdBeforeSetText"), &TmonWLess_6::HAGrdBeforeSetText);
    Handle(handlers, QStringLiteral("stdCloseBtnClick"), &MonitorForm::stdCloseBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/monWLess_6.form"), handlers);
    PageControl1 = form.Get<QTabWidget>(QStringLiteral("PageControl1"));
    PanelSheet = form.Get<QWidget>(QStringLiteral("PanelSheet"));
    RDev = form.Get<QWidget>(QStringLiteral("RDev"));
    ZoExpTabSheet = form.Get<QWidget>(QStringLiteral("ZoExpTabSheet"));
    HA = form.Get<QWidget>(QStringLiteral("HA"));
    EC = form.Get<QWidget>(QStringLiteral("EC"));
    Partition = form.Get<QGroupBox>(QStringLiteral("Partition"));
    ParEdit16 = form.Get<TParEdit>(QStringLiteral("ParEdit16"));
    OndrelArmParEdit = form.Get<TParEdit>(QStringLiteral("OndrelArmParEdit"));
    OndrelArmBut = form.Get<QPushButton>(QStringLiteral("OndrelArmBut"));
    OndrelDisarmBut = form.Get<QPushButton>(QStringLiteral("OndrelDisarmBut"));
    ParEdit1 = form.Get<TParEdit>(QStringLiteral("ParEdit1"));
    ParEdit2 = form.Get<TParEdit>(QStringLiteral("ParEdit2"));
    BellCutOfMinutes = form.Get<TParEdit>(QStringLiteral("BellCutOfMinutes"));
    BellCutOfSeconds = form.Get<TParEdit>(QStringLiteral("BellCutOfSeconds"));
    ZoneGrd = form.Get<TParamGrid>(QStringLiteral("ZoneGrd"));
    DTimeGrp = form.Get<QGroupBox>(QStringLiteral("DTimeGrp"));
    CurDT = form.Get<QLabel>(QStringLiteral("CurDT"));
    Day = form.Get<TParEdit>(QStringLiteral("Day"));
    Month = form.Get<TParEdit>(QStringLiteral("Month"));
    Year = form.Get<TParEdit>(QStringLiteral("Year"));
    HourEd = form.Get<TParEdit>(QStringLiteral("HourEd"));
    CurTS1 = form.Get<QLabel>(QStringLiteral("CurTS1"));
    MinEd = form.Get<TParEdit>(QStringLiteral("MinEd"));
    KeepTypedClock(HourEd, MinEd);
    CurGSMLevel = form.Get<QLabel>(QStringLiteral("CurGSMLevel"));
    CurRSSILevel = form.Get<QLabel>(QStringLiteral("CurRSSILevel"));
    CMVerLabel = form.Get<QLabel>(QStringLiteral("CMVerLabel"));
    CurCMVerLbl = form.Get<QLabel>(QStringLiteral("CurCMVerLbl"));
    HAVerLabel = form.Get<QLabel>(QStringLiteral("HAVerLabel"));
    CurHAVerLbl = form.Get<QLabel>(QStringLiteral("CurHAVerLbl"));
    Com20 = form.Get<QPushButton>(QStringLiteral("Com20"));
    Com21 = form.Get<QPushButton>(QStringLiteral("Com21"));
    RegDev = form.Get<TParamGrid>(QStringLiteral("RegDev"));
    ZoExpGrd = form.Get<TParamGrid>(QStringLiteral("ZoExpGrd"));
    HAGrd = form.Get<TParamGrid>(QStringLiteral("HAGrd"));
    ECStatusGrid = form.Get<TColGrid>(QStringLiteral("ECStatusGrid"));
    stdCloseBtn = form.Get<QPushButton>(QStringLiteral("stdCloseBtn"));
    CurCmdResult = form.Get<QLabel>(QStringLiteral("CurCmdResult"));
    Msges = form.Get<TParameter>(QStringLiteral("Msges"));
    StatOper = form.Get<TParameter>(QStringLiteral("StatOper"));
    OndrelArmPar = form.Get<TParameter>(QStringLiteral("OndrelArmPar"));
    RssiLevels = form.Get<TParameter>(QStringLiteral("RssiLevels"));
    OndrelArmDataInfo = form.Get<TDataInfo>(QStringLiteral("OndrelArmDataInfo"));
    // The order is kept because UpdateControls refreshes the components in this sequence. Objects
    // that no longer exist are left out.
    for (const QPointer<QObject>& o : form.InOrder()) {
        if (o)
            order_.append(o.data());
    }
    clock_ = mapComponent<TDataInfo>("ParamWLess.StaDTime");

    deviceKindNames_ = deviceKindCaptions();
    designedArmTypes_ = OndrelArmPar->LookUpList();
    // The arm type starts at "Full Arm".
    OndrelArmDataInfo->Allocate(1, char(1));
    OndrelArmParEdit->SetText();
    // Stays hidden until RebuildExpanderGrid has filled it and shows it as its last step.
    ZoExpGrd->hide();

    // The clock editors hold a few characters; the zone grid takes the room.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (TParEdit* editor : {Day, Month, HourEd, MinEd, BellCutOfMinutes, BellCutOfSeconds})
        editor->setMaximumWidth(digit * 6);
    Year->setMaximumWidth(digit * 8);
    for (TParEdit* editor : {ParEdit1, ParEdit2})
        editor->setMaximumWidth(digit * 10);
    // Row 0 of the grid is the header, hence the minus one in the fallback. UpdateControls sets
    // the count again at each refresh, as the parameter's item count can differ by then.
    Data().SetZoneRows(itemCountOf("ParamWLess.StaZLCD", ZoneGrd->RowCount() - 1));
}

TmonWLess_6::~TmonWLess_6() = default;

// The cast holds because the constructor hands the base class a WirelessStatus as its status half.
WirelessStatus& TmonWLess_6::Data() const
{
    return static_cast<WirelessStatus&>(StatusHalf());
}

// Gives null when the form has no button of that number, so callers test the result before they
// use it.
QPushButton* TmonWLess_6::Cmd(int number) const
{
    return findChild<QPushButton*>(QStringLiteral("Cmd%1").arg(number));
}

QString TmonWLess_6::msg(int line) const
{
    return Msges ? Msges->GetLookUpName(line) : QString();
}

QString TmonWLess_6::DeviceKindName(int kind) const
{
    // A kind outside the list gives an empty name instead of an index error.
    return deviceKindNames_.value(kind);
}

QByteArray TmonWLess_6::RegisteredDeviceTable() const
{
    const auto* info = mapComponent<TDataInfo>("ParamWLess.ConCPInfo");
    const auto* table = mapComponent<TParameter>("ParamWLess.StaRDDes");
    if (!info || !table || !info->HasBuffer())
        return QByteArray();
    // Takes ItemCount entries of ItemOffset bytes each, starting at the table's address. The
    // product is formed in qsizetype so it cannot overflow an int, and mid returns fewer bytes
    // when the buffer ends early, so a caller must not count on the full length.
    return info->Buffer().mid(table->Address(), qsizetype(table->ItemCount()) * table->ItemOffset());
}

QString TmonWLess_6::GetSysDTime() const
{
    return WirelessClockText(Data().ClockBytes());
}

void TmonWLess_6::StatusArrived()
{
    // The data half handles the arrival first; the instant-arm check comes after it.
    Data().StatusArrived();
    checkInstantArm();
}

bool TmonWLess_6::event(QEvent* event)
{
    // The base class goes first, since it takes the status on activation, and its answer is
    // returned unchanged whatever the check below does.
    const bool handled = MonitorForm::event(event);
    // The activation took the status (MonitorForm); the check follows on this thread.
    if (event->type() == QEvent::WindowActivate && isVisible())
        Guarded(QStringLiteral("FormActivate"), [this] { checkInstantArm(); });
    return handled;
}

// --- refresh -------------------------------------------------------------------------------------

bool TmonWLess_6::EnableCommands()
{
    const bool allowed = Data().CommandsAllowed();
    const int type = Link().LinkPanelType.load();
    auto* haOff = mapComponent<TParameter>("ParamWLess.StaHAEnab");
    // Item 1 must be 0 for the units to count as on. Without the parameter they also count as on.
    const bool unitsOn = !haOff || haOff->GetIntValue(1) == 0;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        const QString name = b->objectName();
        if (!name.startsWith(QLatin1String("Cmd")))
            continue;
        // At most two characters after "Cmd" are read: "Cmd8" gives 8 and "Cmd30" gives 30. A
        // suffix that is no number gives 0 and lands in the default case.
        switch (name.mid(3, 2).toInt()) {
        // Needs a marked zone row as well as permission to send; MarkToggled keeps that flag.
        case 5: b->setEnabled(allowed && zonesMarked_); break;
        case 20:
        case 21: b->setEnabled(allowed && unitsMarked_); break;
        case 12:
            // Visibility depends on panel type and layout, while the enabled state also needs the
            // instant-arm check to be done and to have allowed it.
            b->setVisible((type == 10 || type == 15) && layout_.instantArmButton);
            b->setEnabled(allowed && Data().InstantArmEnabled.load() && Data().InstantArmChecked.load());
            break;
        // Follows the current page and not the command permission, so it has to be worked out
        // again after a page change.
        case 30: b->setEnabled(IsRefreshButtonVisible()); break;
        case 22: b->setEnabled(unitsOn); break;
        default: b->setEnabled(allowed); break;
        }
    }
    return allowed;
}

void TmonWLess_6::showStatus(const WirelessStatus::View& view)
{
    const int type = Link().LinkPanelType.load();
    const QString version = linkVersion();
    // A status shorter than two bytes counts as having both clock bits clear.
    const quint8 flags = view.status.size() > 1 ? quint8(view.status[1]) : 0;
    const bool clockChecked = type == 11 ? VersionFeature11(version, 2) : VersionFeature(version, 2, type);
    // The clock is good only when both low bits are set: flags 0x07 masks to 0x03 and passes, 0x01
    // masks to 0x01 and does not. Panels whose version lacks the feature are never reported as
    // invalid here.
    const bool invalid = (flags & 0x03) != 0x03 && clockChecked;
    const QString text = GetSysDTime();
    // Runs before the visibility test, so the panel time is passed on even while the window is
    // hidden. An invalid clock is passed on as empty text, whereas the label below still shows
    // what the panel sent.
    ShowPanelTime(invalid ? QString() : text);
    if (!isVisible())
        return;
    CurDT->setText(text);
    // The highlight is the sign of a panel clock that is not set.
    QPalette palette = CurDT->palette();
    // Only Window and WindowText are overwritten. The roles the colours come from stay intact, so
    // the label returns to its plain look once the clock is valid again.
    palette.setColor(QPalette::Window, palette.color(invalid ? QPalette::Highlight : QPalette::Button));
    palette.setColor(QPalette::WindowText, palette.color(invalid ? QPalette::HighlightedText : QPalette::Text));
    CurDT->setAutoFillBackground(true);
    CurDT->setPalette(palette);
    // An empty record leaves the signal texts as they were.
    if (type != 11 && !view.record.isEmpty())
        showSignalLevels(view);
    // isHidden tells whether the button itself was hidden. isVisible would also be false while
    // another page of the tab control is in front.
    if (!Com20->isHidden() && Link().LinkVariant.load() == 5) {
        // Bit 1 of the output byte picks the name: 0x02 gives entry 1, 0x01 gives entry 0.
        if (auto* state = mapComponent<TParameter>("ParamWLess.StaHASta"))
            CurHAVerLbl->setText(state->ValName(state->GetLookUpList(), (view.outputByte >> 1) & 1));
    }
    EnableCommands();
}

// Gathers the raw values and the conditions for reading them into one SignalReading;
// WirelessSignalTexts then makes both texts from it without touching the window.
void TmonWLess_6::showSignalLevels(const WirelessStatus::View& view)
{
    const int type = Link().LinkPanelType.load();
    SignalReading reading;
    reading.type = type;
    reading.blockProtocol = Link().LinkVariant.load() == 5;
    reading.gsmWifi = type == 15 && VersionFeature(linkVersion(), 77, 15);
    reading.gsmModuleExpected = layout_.gsmModuleExpected;
    reading.rssiShown = layout_.rssiLabel;
    reading.record = view.record;
    reading.framedDataLength = view.framedDataLength;
    reading.rssiByte = view.rssiByte;
    // Byte 524 is read, so the block must hold at least 525 bytes; otherwise the field keeps its
    // initial value.
    if (const auto* names = mapComponent<TDataInfo>("Data1.Names"); names && names->ByteCount() > 524)
        reading.moduleBits = names->Bytes()[524];
    // The text is the 22nd field of 15 bytes, at offset 315.
    if (const auto* hardware = mapComponent<TDataInfo>("ParamWLe10.HWVerInfo"); hardware && hardware->HasBuffer())
        reading.engineText = GsmEngineText(hardware->Buffer().mid(21 * 15, 15));
    const SignalTexts texts = WirelessSignalTexts(reading, [this](int line) { return msg(line); });
    CurGSMLevel->setText(texts.gsm);
    // An empty text means no new reading to show, so the label keeps its last one. The GSM label
    // above is overwritten in either case.
    if (!texts.rssi.isEmpty())
        CurRSSILevel->setText(texts.rssi);
}

void TmonWLess_6::refreshGrid(TParamGrid* grid, const QByteArray& status, quint8 mask)
{
    // Without a shown status of the same length the bytes cannot be compared one to one, so the
    // whole grid is filled.
    if (shownStatus_.size() != status.size()) {
        grid->SetText();
        return;
    }
    // Only the rows whose status bits changed are rewritten, so the rest of the grid (and the
    // operator's place in it) is left alone.
    auto* block = mapComponent<TDataInfo>("Data1.Status");
    // Row 1 belongs to status byte 3, row 2 to byte 4 and so on. The second condition stops at the
    // end of a status that covers fewer rows than the grid has.
    for (int row = 1; row < grid->RowCount() && 2 + row < status.size(); ++row) {
        // With mask 0x03, a change from 0x05 to 0x0D differs only in bit 3 and the row is skipped;
        // with mask 0x0C the same change rewrites it.
        if (!((quint8(status[2 + row]) ^ quint8(shownStatus_[2 + row])) & mask))
            continue;
        for (int col = 1; col < grid->ColCount(); ++col) {
            // Column 0 holds the row captions, so grid column 1 shows parameter 0 of the list.
            TParameter* p = grid->ColParams().value(col - 1);
            // Columns fed from another block do not depend on the compared status bytes and are
            // left as they are.
            if (!p || p->DataInfo() != block)
                continue;
            QString text;
            p->UpdValues(text, row, 'R');
            grid->SetEditText(col, row, text);
        }
    }
}

void TmonWLess_6::UpdateControls()
{
    // One snapshot serves the whole refresh, so its parts belong together even if a newer status
    // arrives meanwhile.
    const WirelessStatus::View view = Data().Snapshot();
    Data().SetZoneRows(itemCountOf("ParamWLess.StaZLCD", ZoneGrd->RowCount() - 1));
    const bool haveBlock = TakeStatusBlock();
    if (Link().LinkVariant.load() == 5) {
        // The block must have room for four bytes before the expander bytes are copied into it.
        if (auto* expanders = mapComponent<TDataInfo>("ParamWLess.ZoExpInfo"); expanders && expanders->ByteCount() >= 4)
            std::copy(view.expanders.begin(), view.expanders.end(), expanders->Bytes());
    }
    // Works from the snapshot alone, so it runs even when the status block could not be taken.
    showStatus(view);
    // Leaving here also leaves shownStatus_ alone. It keeps describing what the grids really show,
    // so changes that came while the window was hidden are caught by the next full refresh.
    if (!isVisible() || !haveBlock)
        return;
    // More than 16 items are needed for the unit grid to be refreshed; with the parameter absent
    // the fallback of 16 keeps it out.
    const bool units = itemCountOf("ParamWLess.StaHADesc", 16) > 16;
    for (QObject* o : std::as_const(order_)) {
        // The arm type is the operator's choice and must survive a refresh.
        if (o == OndrelArmParEdit || o == RegDev)
            continue;
        // Has to come before the general grid case: this grid is a TParamGrid too, but its rows
        // are rebuilt from the expanders present instead of matched to status bytes.
        if (o == ZoExpGrd) {
            if (Link().LinkVariant.load() == 5)
                RebuildExpanderGrid();
        } else if (auto* editor = qobject_cast<TParEdit*>(o)) {
            // The clock editors keep what the operator typed.
            if (!DTimeGrp->isAncestorOf(editor))
                editor->SetText();
        } else if (auto* grid = qobject_cast<TParamGrid*>(o)) {
            if (grid == HAGrd && !units)
                continue;
            // Zones and units share the status bytes: bits 2 and 3 matter for the unit grid, bits
            // 0 and 1 for the others.
            refreshGrid(grid, view.status, grid == HAGrd ? 0x0C : 0x03);
        }
    }
    // Stored only after the loop, since each grid compares against the previous status. Set
    // earlier, no row would appear changed.
    shownStatus_ = view.status;
    if (!OndrelArmBut->isHidden()) {
        const TParameter* shown = ParEdit16->Parameter();
        // Arming is offered only while the shown state reads as the first entry of its look-up
        // list.
        OndrelArmBut->setEnabled(shown && ParEdit16->text() == shown->GetLookUpName(0));
    }
    if (QPushButton* instant = Cmd(12); instant && !instant->isHidden())
        instant->setEnabled(Data().InstantArmChecked.load() && Data().InstantArmEnabled.load());
    // An activation that found the link busy (the signature reads after the identification, a
    // transfer) left the check undone: it follows once this refresh has ended.
    if (!Data().InstantArmChecked.load())
        QTimer::singleShot(0, this, [this] { Guarded(QStringLiteral("StatusArrived"), [this] { checkInstantArm(); }); });
}

void TmonWLess_6::reloadHomeAutomation()
{
    // The block is taken before the fill so that the grid shows current values. The fill is
    // complete and does not compare rows.
    TakeStatusBlock();
    HAGrd->SetText();
}

// --- page rules ----------------------------------------------------------------------------------

bool TmonWLess_6::IsRefreshButtonVisible() const
{
    // The page control announces its first page while the form is still being built.
    const QWidget* page = PageControl1 ? PageControl1->currentWidget() : nullptr;
    const int type = Link().LinkPanelType.load();
    const QString version = linkVersion();
    if (page == EC && type == 11)
        return VersionFeature11(version, 42);
    if (page == RDev || page == ZoExpTabSheet)
        return true;
    if (page == HA && type == 10 && VersionFeature(version, 41, 10)) {
        auto* state = mapComponent<TParameter>("ParamWLess.StaHASta");
        // The count is tested first so that item 17 is not read from a shorter parameter. Values 0
        // and 1 allow the refresh, 2 and above do not.
        return state && state->ItemCount() >= 17 && state->GetIntValue(17) < 2;
    }
    return false;
}

void TmonWLess_6::RebuildExpanderGrid()
{
    const bool block = Link().LinkVariant.load() == 5;
    auto* supervision = mapComponent<TParameter>("ParamWLess.ZoExpSup");
    auto* tamper = mapComponent<TParameter>("ParamWLess.ZoExpTam");
    if (!supervision)
        return;
    // Joins the tamper column to the chain for variant 5 and cuts it off for the others. This has
    // to precede the loop below, which walks that chain.
    supervision->SetNextColParam(block ? tamper : nullptr);
    ZoExpGrd->SetReadOnlyCol(StringList(QStringList(block ? 5 : 3, QStringLiteral("1"))));
    for (TParameter* p = ZoExpGrd->Parameter(); p; p = p->NextColParam())
        p->SetItemCount(4);
    ZoExpGrd->Loaded();
    // The rows are dropped and built anew because the set of expanders present may have changed
    // since the last status.
    ZoExpGrd->setRowCount(0);
    const QString corner = ZoExpGrd->FixedColText().Count() > 0 ? ZoExpGrd->FixedColText()[0] : QString();
    ZoExpGrd->SetEditText(0, 0, corner);
    for (int k = 1; k <= 4; ++k) {
        // Only expanders with bit 0 of their supervision value set get a row, so the grid row and
        // the expander number can differ.
        if (!(supervision->GetIntValue(k) & 1))
            continue;
        const int row = ZoExpGrd->RowCount();
        ZoExpGrd->setRowCount(row);
        // Each expander covers eight zones: number 3 is captioned with 17-24, from 8 * 3 - 7 to 8
        // * 3.
        ZoExpGrd->SetEditText(0, row, QStringLiteral("%1 (%2 %3-%4)").arg(k).arg(msg(6)).arg(8 * k - 7).arg(8 * k));
        for (int col = 1; col < ZoExpGrd->ColCount(); ++col) {
            QString text;
            if (TParameter* p = ZoExpGrd->ColParams().value(col - 1))
                p->UpdValues(text, k, 'R');
            // The hook is called by hand with the parameter column, counted from 0, and the
            // expander number k. Passing the grid row instead would test the wrong expander as
            // soon as one is skipped.
            ZoExpGrdBeforeSetText(ZoExpGrd, col - 1, k, text);
            ZoExpGrd->SetEditText(col, row, text);
        }
    }
    ZoExpGrd->show();
}

void TmonWLess_6::ZoExpGrdBeforeSetText(QObject*, int col, int row, QString& text)
{
    auto* supervision = mapComponent<TParameter>("ParamWLess.ZoExpSup");
    // Blanks the first two columns of an expander whose supervision value is 0. Here row is the
    // item number of the parameter, not a place on the screen.
    if ((col == 0 || col == 1) && supervision && supervision->GetIntValue(row) == 0)
        text.clear();
}

void TmonWLess_6::HAGrdSetAllText(QObject*)
{
    // With the feature, rows 17 and 18 are numbered "#1" and "#2"; without it row 17 has the plain
    // caption and row 18 is not touched. The row counts are tested because the grid may be
    // shorter.
    const bool two = VersionFeature(linkVersion(), 63, Link().LinkPanelType.load());
    if (HAGrd->RowCount() > 17)
        HAGrd->SetEditText(0, 17, two ? msg(7) + QStringLiteral("#1") : msg(7));
    if (two && HAGrd->RowCount() > 18)
        HAGrd->SetEditText(0, 18, msg(7) + QStringLiteral("#2"));
}

void TmonWLess_6::HAGrdBeforeSetText(QObject*, int col, int row, QString& text)
{
    const QString version = linkVersion();
    // Rows above 16 keep their text in column 0 only when both features are present. They are
    // asked for as type 10, whatever panel is connected.
    if (col == 0 && row > 16 && !(VersionFeature(version, 63, 10) && VersionFeature(version, 76, 10)))
        text.clear();
}

// --- marks and editor hooks ----------------------------------------------------------------------

void TmonWLess_6::MarkToggled(TParamGrid* grid)
{
    // Only these two grids carry marks that unlock commands. The flag of the toggled grid is
    // updated first and the buttons after it, as EnableCommands reads both flags.
    if (grid != ZoneGrd && grid != HAGrd)
        return;
    (grid == ZoneGrd ? zonesMarked_ : unitsMarked_) = ToggleRowMark(grid);
    EnableCommands();
}

// Serves both bell editors; the sender decides whether the text is formatted as minutes or as
// seconds. Text that is not a number is treated as 0.
void TmonWLess_6::BellCutOfSecondsBeforeSetText(QObject* sender, QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    const int type = Link().LinkPanelType.load();
    // Panel types 10 and 15 always use the tens format, type 6 only from a version that has
    // feature 26.
    const bool tens = type == 10 || type == 15 || (type == 6 && VersionFeature(linkVersion(), 26, 6));
    text = sender == BellCutOfMinutes ? BellMinutesText(ok ? value : 0, tens) : BellSecondsText(ok ? value : 0, tens);
}

// The commands are in MonWLessCommands.cpp, the page reads in MonWLessPages.cpp.

}  // namespace pravel
