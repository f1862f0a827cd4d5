// The wireless monitor's set-up at each showing (arm controls, home-automation rows, pages,
// status labels, the clock editors) and the instant-arm check of types 10 and 15.

#include "monitor/MonWLess.h"

#include "foundation/Notify.h"
#include "foundation/Services.h"
#include "link/DeviceSignature.h"
#include "link/GprsProt.h"
#include "link/Identify.h"
#include "link/LinkServices.h"
#include "link/LinkState.h"
#include "link/LinkTiming.h"
#include "link/ReplyWait.h"
#include "params/DataInfo.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace pravel {

namespace {

// The cast gives null when the resolved object is of another class, so callers test the result
// before use.
template <typename T>
T* mapComponent(const char* reference)
{
    return qobject_cast<T*>(ResolveParamReference(QString::fromLatin1(reference), nullptr));
}

QString linkVersion()
{
    return QString::fromLatin1(Link().FirmwareVersionText.Get());
}

// The separator of the computer's time format.
QString timeSeparator()
{
    // The first character that is neither letter nor space is taken: "HH:mm" gives ":" and "h.mm
    // AP" gives ".".
    for (const QChar c : QLocale::system().timeFormat(QLocale::ShortFormat)) {
        if (!c.isLetter() && !c.isSpace())
            return QString(c);
    }
    return QStringLiteral(":");
}

// A module's version as the hardware record gives it: two letters, the major version in hex,
// the minor as two hex digits, "H" and the hardware revision.
QString moduleVersion(const QByteArray& record)
{
    // The cast to quint8 keeps a byte of 0x80 or more from being sign-extended in the hex output.
    // The record must hold at least 12 bytes. Bytes 'A', 'B', 0x04, 0x12 and a twelfth byte 0x03
    // give "AB  4.12H03", the major version padded with a space.
    const auto b = [&record](int i) { return quint8(record[i]); };
    return QString::asprintf("%c%c %2X.%02XH%02X", b(0), b(1), b(2), b(3), b(11));
}

}  // namespace

// Collects what WirelessLayoutFor needs into one value. Fields filled under a condition keep their
// initial values when the variant is not 5 or a parameter cannot be resolved.
WirelessPanel TmonWLess_6::panelFacts() const
{
    const LinkState& l = Link();
    WirelessPanel p;
    p.type = l.LinkPanelType.load();
    p.version = linkVersion();
    p.variant = l.LinkVariant.load();
    const QByteArray info = ConnectedPanelInfo();
    // A byte past the end of the panel information reads as 0, so a short record leaves its flags
    // off instead of reading outside the array.
    const auto infoByte = [&info](int i) { return i < info.size() ? quint8(info[i]) : quint8(0); };
    if (p.variant == 5) {
        // Bit 0 comes from one byte and bits 2 and 6 from another; the masks do not overlap, so
        // both fit in one value. Bytes 0x03 and 0x45 give 0x01 | 0x44 = 0x45.
        p.blockLinkFlags = quint8((infoByte(cpi::FeatureBytes + 1) & 0x01) | (infoByte(cpi::FlagByte) & 0x44));
        p.extraOutputHA = infoByte(cpi::TelecontrolFlags) & 0x03;
        p.outputByte = Gprs().Status.Byte(0, 14);
    }
    if (auto* state = mapComponent<TParameter>("ParamWLess.StaHASta"))
        p.output17State = state->GetIntValue(17);
    if (auto* off = mapComponent<TParameter>("ParamWLess.StaHAEnab"))
        p.homeAutomationOff = off->GetIntValue(1) != 0;
    return p;
}

void TmonWLess_6::setPageVisible(QWidget* page, bool visible)
{
    // indexOf gives -1 for a page that is not in the tab control, and then nothing is changed.
    const int index = PageControl1->indexOf(page);
    if (index >= 0)
        PageControl1->setTabVisible(index, visible);
}

// The order matters: the status block is filled first, the layout is decided from it, and the
// later steps read layout_. The row counts must also reach the data half before the status is
// stored for the new layout.
void TmonWLess_6::FormShow()
{
    MonitorForm::FormShow();
    const LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    const bool block = l.LinkVariant.load() == 5;
    ShowModelCaption();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);

    // The state texts are saved before layOutArmControls can empty them. The flag keeps a second
    // showing without a close between them from saving the emptied list over the designed one.
    if (auto* operation = mapComponent<TParameter>("ParamWLess.StatOper"); operation && !statOperSaved_) {
        savedStatOper_ = operation->LookUpList();
        statOperSaved_ = true;
    }
    // Sets the usual caption again at each showing, because showModuleVersions may have replaced
    // it with the output caption the last time.
    HAVerLabel->setText(msg(35) + QLatin1Char(':'));

    // The status block holds the link's last status before the rows are laid out.
    if (block)
        Data().StoreStatusFrame(0);
    TakeStatusBlock();
    layout_ = WirelessLayoutFor(panelFacts());

    Com20->setVisible(layout_.pgmButtons);
    Com21->setVisible(layout_.pgmButtons);
    if (auto* signal = mapComponent<TParameter>("ParamWLess.StaRDSig")) {
        const StringList& all = RssiLevels->LookUpList();
        StringList levels;
        // Entries 0 to 7 of the list serve the plain levels and entries 8 to 12 the named ones.
        // The test against Count() cuts the range short when the list has fewer entries.
        for (int i = layout_.namedSignalLevels ? 8 : 0; i < (layout_.namedSignalLevels ? 13 : 8) && i < all.Count(); ++i)
            levels.Add(all[i]);
        signal->SetLookUpList(levels);
    }
    ZoneGrd->Loaded();
    // The heading counts as a row of the grid, so the number of zones is one less.
    Data().SetZoneRows(ZoneGrd->RowCount() - 1);
    layOutArmControls();
    layOutHomeAutomation();
    setPageVisible(ZoExpTabSheet, layout_.zoneExpanderPage);
    setPageVisible(EC, layout_.lanvetoPage);

    // The typed hour and minute go before PresetClock sets the editors' texts; otherwise
    // MinEdBeforeSetText would put the entry of an earlier showing in place of the present time.
    ForgetTypedClock();
    CurTS1->setText(timeSeparator());
    CurTS1->setAlignment(Qt::AlignCenter);
    PresetClock(clock_, DTimeGrp, HourEd, MinEd);
    if (block)
        RebuildExpanderGrid();

    ZoneGrd->UnSelAll();
    HAGrd->UnSelAll();
    FillRegDevGrid();
    zonesMarked_ = false;
    unitsMarked_ = false;

    CurGSMLevel->setVisible(layout_.signalLabels);
    CurRSSILevel->setVisible(layout_.rssiLabel);
    showModuleVersions();
    // StoreStatusFrame updates zones up to the row count it was given, so the record is stored
    // here after SetZoneRows has set that count for this showing.
    if (type != 11)
        Data().StoreStatusFrame(0);
    // With both flags set, checkInstantArm returns without asking the panel, and CommandsAllowed
    // no longer holds back types 10 and 15.
    if (layout_.instantArmKnown) {
        Data().InstantArmChecked.store(true);
        Data().InstantArmEnabled.store(true);
    }
    // A cancelled check stays cancelled until the window is shown again.
    instantArmCancelled_ = false;
    // A row whose controls are all hidden takes no room.
    for (const char* name : {"ArmRow1", "ArmRow2", "ArmRow3", "CMVerRow", "HAVerRow", "PgmButtons"}) {
        if (auto* row = findChild<QWidget*>(QLatin1String(name))) {
            bool shown = false;
            // isHidden tells whether the control itself was hidden. isVisible would also be false
            // under a hidden row, and a row hidden at one showing could then not return at the
            // next.
            for (QWidget* w : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                shown = shown || !w->isHidden();
            row->setVisible(shown);
        }
    }
    // The grids are filled whole at the first refresh.
    shownStatus_.clear();
    TellOutcome(QString());
    UpdateControls();
    EnableCommands();
    resize(sizeHint().expandedTo(QSize(640, 480)));
}

// Puts the saved state texts back and detaches the look-up source before the base class closes the
// window. Clearing the flag lets the next showing save them afresh.
int TmonWLess_6::FormClose(int requested)
{
    if (auto* operation = mapComponent<TParameter>("ParamWLess.StatOper"); operation && statOperSaved_) {
        operation->SetLookUpList(savedStatOper_);
        operation->SetLookUpGet(nullptr);
    }
    statOperSaved_ = false;
    return MonitorForm::FormClose(requested);
}

// Serves three arrangements: partitions, an arm type chosen in an editor, or the five plain
// buttons. Captions and lists are first set back to the designed ones, since the window can be
// shown again for another panel.
void TmonWLess_6::layOutArmControls()
{
    // The captions as designed, for a showing after one in the partition layout.
    static const char* const captions[] = {"&Disarm", "&Full Arm", "&Part Arm", "Pe&rimeter Arm"};
    QPushButton* buttons[] = {Cmd(8), Cmd(9), Cmd(10), Cmd(11), Cmd(12)};
    auto* operation = mapComponent<TParameter>("ParamWLess.StatOper");
    const bool partitions = layout_.arm == WirelessArmLayout::Partitions;
    const bool armType = layout_.arm == WirelessArmLayout::ArmType;
    for (int i = 0; i < 5; ++i) {
        if (!buttons[i])
            return;
        // Partitions show the last three buttons, the arm-type layout shows none of the five, and
        // the plain layout shows them all.
        buttons[i]->setVisible(partitions ? i >= 2 : !armType);
        if (i < 4)
            buttons[i]->setText(QString::fromLatin1(captions[i]));
    }
    OndrelArmParEdit->setVisible(partitions || armType);
    OndrelArmBut->setVisible(armType);
    OndrelDisarmBut->setVisible(armType);
    if (!partitions) {
        // The partition layout replaces this list, so the other layouts must restore the designed
        // one.
        OndrelArmPar->SetLookUpList(designedArmTypes_);
        OndrelArmParEdit->SetText();
        return;
    }
    // The third and fourth buttons take over arming and disarming here, with the captions of the
    // two buttons that this layout hides.
    buttons[2]->setText(OndrelArmBut->text());
    buttons[3]->setText(OndrelDisarmBut->text());
    // The state texts name the partitions.
    if (operation) {
        // The fixed list is emptied and StatOper set as the look-up source; FormClose undoes both.
        operation->SetLookUpList(StringList());
        operation->SetLookUpGet(StatOper);
    }
    // The arm types of the partitions: "Full Armed" 1, "P1 Armed" 2, "P2 Armed" 3, "P1 + P2
    // Armed" 5.
    StringList types = StatOper->LookUpList();
    // With entries 0 to 7, the deletions leave first 1 to 6, then 1, 2, 3, 4, 6 and at last 1, 2,
    // 4, 6. The first two keep their values and the others get 3 and 5. The order of deletion
    // matters because each one shifts the entries after it. A list of fewer than eight entries is
    // used unchanged.
    if (types.Count() >= 8) {
        types.Delete(0);
        while (types.Count() > 6)
            types.Delete(6);
        types.Delete(4);
        types.Delete(2);
        types.SetValueFromIndex(2, QStringLiteral("3"));
        types.SetValueFromIndex(3, QStringLiteral("5"));
    }
    OndrelArmPar->SetLookUpList(types);
    OndrelArmParEdit->SetText();
}

// The item counts and the data half's rows are set even when the page is hidden; the cells and the
// caption are worked on for a visible page.
void TmonWLess_6::layOutHomeAutomation()
{
    const int items = layout_.homeAutomationItems;
    const bool feature63 = VersionFeature(linkVersion(), 63, Link().LinkPanelType.load());
    for (const char* name : {"ParamWLess.StaHASta", "ParamWLess.StaHADesc"}) {
        if (auto* p = mapComponent<TParameter>(name))
            p->SetItemCount(items);
    }
    Data().SetHomeAutomationRows(items, feature63);
    HAGrd->Loaded();
    HAGrd->AdjCellArea(true);
    setPageVisible(HA, layout_.homeAutomationPage);
    if (!layout_.homeAutomationPage)
        return;
    HAGrd->UnSelAll();
    const quint8 telecontrol = panelFacts().extraOutputHA;
    const bool unitsOn = !panelFacts().homeAutomationOff;
    for (int row = 1; row <= items; ++row) {
        const int i = row - 1;
        // Rows 1 to 16 are switched together. From row 17 on, feature 63 gives each output its own
        // bit: telecontrol 0x02 disables row 17 and enables row 18. Without the feature the layout
        // decides for these rows.
        const bool enabled = i < 16 ? unitsOn : feature63 ? ((telecontrol >> (i - 16)) & 1) != 0 : layout_.extraOutputs;
        HAGrd->CellSetEnabled(1, row, enabled, false);
        HAGrd->CellSetEnabled(2, row, enabled, false);
    }
    const QString caption = layout_.pgmInPageCaption ? msg(8) + QLatin1Char('/') + msg(7) : msg(8);
    PageControl1->setTabText(PageControl1->indexOf(HA), caption);
    HAGrd->SetText();
    // With the units off, the cursor moves to the first output. The count includes the heading, so
    // more than 17 rows means that row 17 exists.
    if (!unitsOn && HAGrd->RowCount() > 17)
        HAGrd->SetRow(17);
    HAGrd->viewport()->update();
}

// Type 11 shows the versions of two modules. Other types use the home-automation label pair for
// the state of an output, or hide it. It must run after layOutHomeAutomation, because it asks
// whether that page is visible.
void TmonWLess_6::showModuleVersions()
{
    const int type = Link().LinkPanelType.load();
    if (type != 11) {
        HAVerLabel->setVisible(layout_.pgmLabel);
        CurHAVerLbl->setVisible(layout_.pgmLabel);
        if (layout_.pgmLabel) {
            HAVerLabel->setText(msg(7) + QLatin1Char(':'));
            auto* state = mapComponent<TParameter>("ParamWLess.StaHASta");
            // Bit 1 of the output byte picks the text: 0x02 gives value 1, and 0x01 gives value 0.
            CurHAVerLbl->setText(state ? state->ValName(state->GetLookUpList(), (Gprs().Status.Byte(0, 14) >> 1) & 1) : QString());
        } else {
            CurHAVerLbl->clear();
        }
        CurCMVerLbl->clear();
        CMVerLabel->hide();
        CurCMVerLbl->hide();
        return;
    }
    for (QLabel* label : {HAVerLabel, CurHAVerLbl, CMVerLabel, CurCMVerLbl})
        label->show();
    const auto* hardware = mapComponent<TDataInfo>("ParamWLess.HWVerInfo");
    const QByteArray bytes = hardware && hardware->HasBuffer() ? hardware->Buffer() : QByteArray();
    const auto record = [&bytes](int at) {
        // Records are cut out only of a block of at least 360 bytes. A shorter block and an empty
        // signature both give an empty array, which the labels show as a missing module.
        const QByteArray r = bytes.size() > 359 ? bytes.mid(at, kSignatureRecordSize) : QByteArray();
        return IsEmptySignature(r) ? QByteArray() : r;
    };
    const QByteArray module = record(195);
    const QByteArray homeAutomation = record(60);
    // A block never read says so; one read without the module says it is missing.
    const QString missing = bytes.size() <= 359 && !(hardware && hardware->Modified()) ? msg(5) : msg(2);
    CurCMVerLbl->setText(module.isEmpty() ? missing : moduleVersion(module));
    const bool haShown = PageControl1->isTabVisible(PageControl1->indexOf(HA));
    // A hidden page shows the missing text even when the block holds a record for the module.
    CurHAVerLbl->setText(haShown && !homeAutomation.isEmpty() ? moduleVersion(homeAutomation) : missing);
}

// --- instant arm -------------------------------------------------------------------------------

bool TmonWLess_6::readInstantArmByte(int type, int address, quint8& value)
{
    LinkState& l = Link();
    // Tested before each try, so a lost link, a panel no longer identified or a cancel by the user
    // ends the loops. No number of tries is set here.
    const auto going = [&l] { return l.LinkConnected.load() && l.PanelIdentified.load() && NotifyNotCancelled(); };
    if (type == 15 && l.LinkVariant.load() == 5) {
        while (going()) {
            TDataInfo byte;
            byte.SetAddress(QString::number(address));
            byte.SetLength(1);
            QByteArray buffer(1, '\0');
            int position = 0;
            if (UploadDataInfoGprs(byte, buffer, position)) {
                value = quint8(buffer[0]);
                return true;
            }
            l.CountError();
        }
        return false;
    }
    // The answer to the last status request is taken first, so that it is not read as this one.
    if (l.Reply() == LinkState::kNoReply)
        WaitReply(false);
    while (going()) {
        bool ended = false;
        bool wrong = false;
        int kind = rkMemory;
        QByteArray reply;
        const bool answered = ExchangeBlockRequest(address, ended, wrong, kind, &reply);
        // The low six bits of the header announce the length: two bytes of command echo, two of
        // address and the value make five. With the header, the 'X' and the check byte the frame
        // has eight bytes.
        const bool whole = reply.size() >= 8 && (quint8(reply[0]) & 0x3F) >= 5;
        // The address comes low byte first: 0x34, 0x12 is 0x1234. An incomplete frame gives -1,
        // which equals no panel address.
        const int echoed = whole ? quint8(reply[4]) | (quint8(reply[5]) << 8) : -1;
        // The read-back must not be taken for the answer to the next status request.
        l.ExpectReply();
        // Both the command echo and the address must match, so a late answer to another request is
        // not taken for this byte.
        if (answered && !wrong && whole && reply.mid(1, 3) == "XUD" && echoed == address) {
            value = quint8(reply[6]);
            return true;
        }
        l.CountError();
        if (ended)
            break;
    }
    return false;
}

// Waiting here processes messages, so the window can be activated again or destroyed meanwhile.
// checkingInstantArm_ turns a nested call away, and self is tested after the waits before a member
// is touched.
void TmonWLess_6::checkInstantArm()
{
    WirelessStatus& data = Data();
    // Must come before the flag is tested below: a download since the last look makes the earlier
    // answer void.
    data.ForgetInstantArmAfterDownload();
    LinkState& l = Link();
    const int type = l.LinkPanelType.load();
    auto* enable = mapComponent<TParameter>("ParamWLe10.SyIArmEn");
    // A notification already running belongs to other work, so the check leaves it alone and
    // returns.
    if (checkingInstantArm_ || instantArmCancelled_ || !isVisible() || (type != 10 && type != 15) || !enable ||
        data.InstantArmChecked.load() || NotifyNotCancelled())
        return;
    const int address = enable->Address();
    QPointer<TmonWLess_6> self(this);
    checkingInstantArm_ = true;
    const LinkWindowServices* window = LinkWindowService();
    bool shown = false;
    bool checked = false;
    bool enabled = false;
    bool cancelled = false;
    for (;;) {
        l.ClearErrors();
        {
            // One atomic claim: a tick or a transfer that holds the link makes the check wait for
            // the next activation.
            MonitorCommandClaim claim;
            if (!claim.Held())
                break;
            // The notification is opened once and stays through the restarts after a lost link.
            if (!shown) {
                ShowNotify(window ? window->Caption() : QString(),
                           MessageOr(81, QStringLiteral("Checking Instant Arm feature...")), type == 15);
                shown = true;
            }
            EnableCommands();
            quint8 value = 0;
            checked = readInstantArmByte(type, address, value);
            // A clear bit 0x20 means enabled: 0x00 enables and 0x20 does not. A failed read counts
            // as not enabled.
            enabled = checked && !(value & 0x20);
            // The user's cancel is told from a lost link by the link still being up. A cancel is
            // remembered for this showing, while a lost link leads to the wait below.
            cancelled = !checked && !NotifyNotCancelled() && l.LinkConnected.load() && l.PanelIdentified.load();
        }
        // Tested after the block has closed, so the claim on the link is released even when the
        // window is gone.
        if (!self)
            return;
        const auto up = [&l] { return l.LinkConnected.load() && l.PanelIdentified.load(); };
        if (checked || cancelled || up())
            break;
        // The link went: the check starts again once a reconnection has brought the panel back,
        // and gives up when none is pending.
        l.ReconnectWait.store(true);
        while (!up() && l.ReconnectsLeft.load() != 0) {
            WaitAndProcessMessages();
            if (!self)
                return;
        }
        if (!up() || !NotifyNotCancelled())
            break;
        DelayMs(CurrentLinkTiming().InstantArmRestartMs, 'N');
        if (!self)
            return;
    }
    l.ReconnectWait.store(false);
    data.InstantArmEnabled.store(enabled);
    // Stored after InstantArmEnabled, so a thread that sees the check as done also finds its
    // result. Without an answer the flag stays false and a later activation can check again.
    if (checked)
        data.InstantArmChecked.store(true);
    instantArmCancelled_ = cancelled;
    if (shown && NotifyNotCancelled()) {
        DelayMs(CurrentLinkTiming().InstantArmShownMs, 'N');
        if (!self)
            return;
        // Asked again because the user may have cancelled during the delay.
        if (NotifyNotCancelled())
            CloseNotify();
    }
    checkingInstantArm_ = false;
    EnableCommands();
}

}  // namespace pravel
