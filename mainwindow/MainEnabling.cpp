// Keeping the commands of the main window in step with the open file, the access level and the
// link: the window gathers the state, the rules decide, and the result goes to the items. The
// recent-file entries of the File menu follow the list of the data module here.

#include "mainwindow/Main.h"

#include "customers/Data1.h"
#include "mainwindow/FileDialogService.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/FormLoader.h"
#include "foundation/Notify.h"
#include "foundation/StandardComponents.h"
#include "foundation/StartupValues.h"
#include "link/CommModem.h"
#include "link/ThrTimer.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/SessionHooks.h"
#include "mainwindow/WirelessScreenApi.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace pravel {

namespace {

// Casts from the live form to any interface it implements; null when the form is not alive or does
// not implement T.
template <class T>
T* screenAs(const char* name)
{
    return dynamic_cast<T*>(DynFormInstance(QLatin1String(name)));
}

// No value means that the screen is not alive, which the rules can tell apart from a live screen
// with level 0.
std::optional<int> screenLevel(const char* name)
{
    if (auto* api = screenAs<PanelScreenApi>(name))
        return api->VerLevel();
    return std::nullopt;
}

// False also when the screen or the control does not exist. Qt reports a control as disabled when
// one of its parents is.
bool screenControlEnabled(const char* screen, const char* control)
{
    QWidget* w = DynFormControl(QLatin1String(screen), QLatin1String(control));
    return w && w->isEnabled();
}

// The items that run a command of the session parts; greyed while nobody provides it.
const QList<QPair<QString, QStringList>>& sessionItems()
{
    // Built on the first call and kept. The key is the name a command is registered under with
    // SetMainCommand, and one command may run several items, as "ExpTFilesClick" does with three.
    static const QList<QPair<QString, QStringList>> items = {
        {QStringLiteral("ImportClick"), {QStringLiteral("FileImport")}},
        {QStringLiteral("ExportClick"), {QStringLiteral("FileExport")}},
        {QStringLiteral("ExpTFilesClick"), {QStringLiteral("CBackup"), QStringLiteral("RBackup"), QStringLiteral("ExpTFiles")}},
        {QStringLiteral("PreviewClick"), {QStringLiteral("FilePrev")}},
        {QStringLiteral("PrintClick"), {QStringLiteral("FilePrint")}},
        {QStringLiteral("ConectClick"), {QStringLiteral("CommConn")}},
        {QStringLiteral("DisconBtnClick"), {QStringLiteral("CommDisc")}},
        {QStringLiteral("OffHookClick"), {QStringLiteral("OffHook")}},
        {QStringLiteral("UploadClick"), {QStringLiteral("CommUpl")}},
        {QStringLiteral("DownloadClick"), {QStringLiteral("CommDnl")}},
        {QStringLiteral("DnLoadChgsClick"), {QStringLiteral("DnLoadChgs")}},
        {QStringLiteral("UplLangClick"), {QStringLiteral("UplLang")}},
        {QStringLiteral("UplLogClick"), {QStringLiteral("UplLog")}},
        {QStringLiteral("ViewLogClick"), {QStringLiteral("ViewLog")}},
        {QStringLiteral("ClearLogClick"), {QStringLiteral("ClearLog")}},
        {QStringLiteral("MonitorClick"), {QStringLiteral("CommMon")}},
        {QStringLiteral("PeriphSNClick"), {QStringLiteral("PeriphSN")}},
        {QStringLiteral("Z2WRFClick"), {QStringLiteral("Z2WRF")}},
        {QStringLiteral("EnterQRegModeClick"), {QStringLiteral("EnterQRegMode"), QStringLiteral("EnterServiceMode")}},
        {QStringLiteral("SLimCodeClick"), {QStringLiteral("SLimCode")}},
        {QStringLiteral("SDefUserCodesClick"), {QStringLiteral("SDefUserCodes")}},
        {QStringLiteral("ModInitClick"), {QStringLiteral("ModInit")}},
        {QStringLiteral("CompareClick"), {QStringLiteral("Compare")}},
        {QStringLiteral("ConverttoVersionClick"), {QStringLiteral("ConverttoVersion")}},
        {QStringLiteral("EnAllGrpsClick"), {QStringLiteral("EnAllGrpsMi")}},
        {QStringLiteral("DefHexParClick"), {QStringLiteral("DefHexPar")}},
    };
    return items;
}

// The items whose dialog comes from the form registry; greyed while it is not registered.
const QList<QPair<QString, QStringList>>& dialogItems()
{
    // Here the key is a form name, which applyRules turns into a registry number; it must be
    // spelled as in DynForms().
    static const QList<QPair<QString, QStringList>> items = {
        {QStringLiteral("frmNewFile"), {QStringLiteral("FileNew")}},
        {QStringLiteral("frmNewLib"), {QStringLiteral("NewLib")}},
        {QStringLiteral("frmDelLib"), {QStringLiteral("DelLib")}},
        {QStringLiteral("frmMove"), {QStringLiteral("Move")}},
        {QStringLiteral("frmRename"), {QStringLiteral("RenFile")}},
        {QStringLiteral("frmRenameLi"), {QStringLiteral("RenLib")}},
        {QStringLiteral("frmSaveAs"), {QStringLiteral("SaveAs")}},
        {QStringLiteral("frmCommSet"), {QStringLiteral("Config")}},
    };
    return items;
}

}  // namespace

// Takes one picture of everything the rules look at, so that ComputeMenuRules needs no access to
// the window. It changes nothing; what cannot be read, such as the file fields without Data1,
// keeps the default of MenuState.
MenuState TMainForm::GatherMenuState() const
{
    MenuState s;
    s.notifyRunning = NotifyNotCancelled();
    if (Data1) {
        s.fileOpen = Data1->CurCustId != 0;
        s.librarySelected = Data1->CurLibId != 0;
        s.level = Data1->AccessLevel;
        s.defaultFile = Data1->IsDefaultFile;
        s.untitled = Data1->Untitled;
        s.imageMissing = Data1->ImageAllocFailed;
        s.paramFamily = Data1->ParamFamily;
        s.custType = Data1->CPType;
        // The report hooks may be unset, and each is tested before it is called.
        const ReportHooks& reports = MainReportHooks();
        if (reports.HasPrintReport)
            s.printReport = reports.HasPrintReport(s.custType);
        if (reports.HasComparison)
            s.comparison = reports.HasComparison(s.custType);
        db::DataSet* customer = Data1->Customer;
        // A record being inserted or edited counts even if the set reports itself empty, so that a
        // file not stored yet has its version too.
        if (customer && customer->Active() && (customer->State() != db::DataSetState::Browse || !customer->IsEmpty()))
            s.fileVersion = customer->FieldByName(QStringLiteral("Version")).AsString();
        s.connecting = Dialing || Data1->ConnectInProgress;
        if (Data1->Librarys && Data1->Librarys->Active()) {
            s.libraryCount = Data1->Librarys->RecordCount();
            if (!Data1->Librarys->IsEmpty())
                s.currentLibraryId = Data1->Librarys->FieldByName(QStringLiteral("id_lib")).AsInteger();
        }
    }
    const LinkState& link = Link();
    s.connected = link.LinkConnected;
    s.identified = link.PanelIdentified;
    s.connType = link.LinkPanelType;
    s.connVersion = QString::fromLatin1(link.FirmwareVersionText.Get());
    s.connLevel = link.PanelVersionLevel;
    s.tickRunning = protocolTimer_ && protocolTimer_->Enabled();
    // Dialing is added once more because the first assignment is made only when Data1 exists.
    s.connecting = s.connecting || Dialing;
    s.tcpMode = Settings.TcpMode;
    s.modemType = Settings.ModemType;
    s.bell103 = Settings.Bell103Driver;
    s.portOpen = Comm && Comm->PortOpen();
    s.uploadedThisConnection = UploadedThisConnection;
    s.usEdition = USEdition;
    s.lowCostOption = LowCostPstnOption;
    s.restricted = RestrictedMode;

    s.quimboLevel = screenLevel("panQuimbo");
    s.veskoLevel = screenLevel("panVesko_4");
    s.wless6Level = screenLevel("panWLess_6");
    s.wless10Level = screenLevel("panWLess_10");
    // Only the existence of this screen is asked for, so no interface is needed.
    s.tarselExists = DynFormInstance(QStringLiteral("panTarsel_2")) != nullptr;
    // The three fields of this screen keep their defaults while it is not alive.
    if (auto* w10 = screenAs<WirelessScreenApi>("panWLess_10")) {
        s.isT10Zyb = w10->IsT10Zyb();
        s.limitedCodeSlot10 = w10->LimitedCodeSlot();
        s.eventGroupFocused = w10->EventGroupGridFocused();
    }
    if (auto* w6 = screenAs<WirelessScreenApi>("panWLess_6"))
        s.limitedCodeSlot6 = w6->LimitedCodeSlot();
    s.factoryGroupEnabled = screenControlEnabled("panWLess_10", "FaGrpSettings");
    s.curDefEnabled = screenControlEnabled("panWLess_10", "SyFaCurDef");

    // isHidden asks about the box alone. isVisible would also be false while the main window is
    // not shown, and the rules would see a box that is missing.
    s.dialGsmVisible = DialGSM && !DialGSM->isHidden();
    s.dialGsmChecked = DialGSM && DialGSM->isChecked();
    // A check mark in a hidden or greyed box does not count.
    s.lowCostBoxChecked = LowCostPSTN && LowCostPSTN->isChecked() && !LowCostPSTN->isHidden() && LowCostPSTN->isEnabled();
    // Pasting needs a writable line edit with the focus and text on the clipboard. An editor whose
    // parameter has a lookup list is left out, since its values come from that list.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()); edit && !edit->isReadOnly()) {
        const QMimeData* clip = QApplication::clipboard() ? QApplication::clipboard()->mimeData() : nullptr;
        auto* parEdit = qobject_cast<TParEdit*>(edit);
        const bool lookup = parEdit && parEdit->Parameter() && !parEdit->Parameter()->GetLookUpList().IsEmpty();
        s.canPaste = clip && clip->hasText() && !lookup;
    }
    s.otherLibraries = LibMove && LibMove->Active() && !LibMove->IsEmpty();
    if (TranslationServices* lang = TranslationService())
        s.translationUtilityShown = lang->UtilityShown();
    return s;
}

// Carries the rules over to widgets and actions, then greys whatever has nothing behind it. The
// greying must come last: a rule may enable an item whose command or dialog is not there.
void TMainForm::applyRules(const MenuRuleSet& rules)
{
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        const QString& name = it.key();
        const ItemRule& rule = it.value();
        QWidget* widget = nullptr;
        QAction* action = nullptr;
        // A name with a dot means a control on a screen: "panWLess_10.SyFaCurDef" is split at
        // position 11 into the form "panWLess_10" and the control "SyFaCurDef". Without a dot the
        // position is -1, and the name is that of a box of the main window or of an action.
        if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot > 0) {
            widget = DynFormControl(name.left(dot), name.mid(dot + 1));
        } else if (name == QLatin1String("DialOnes")) {
            widget = DialOnes;
        } else if (name == QLatin1String("LowCostPSTN")) {
            widget = LowCostPSTN;
        } else {
            action = Item(name);
        }
        if (widget) {
            // A rule may set only one of the two states; the one it leaves open stays as it is.
            if (rule.enabled)
                widget->setEnabled(*rule.enabled);
            if (rule.visible)
                widget->setVisible(*rule.visible);
        } else if (action) {
            if (rule.enabled)
                action->setEnabled(*rule.enabled);
            if (rule.visible)
                action->setVisible(*rule.visible);
        }
    }
    // What the parts of the program that are not there yet would do stays greyed.
    for (const auto& [command, items] : sessionItems()) {
        // A command that is there leaves its items as the rules set them. This loop only disables.
        if (MainCommand(command))
            continue;
        for (const QString& item : items) {
            if (QAction* a = Item(item))
                a->setEnabled(false);
        }
    }
    for (const auto& [dialog, items] : dialogItems()) {
        // A form name without a usable number becomes 0 here and is looked up as such.
        if (IsDynFormRegistered(DynForms().Values(dialog).toInt()))
            continue;
        for (const QString& item : items) {
            if (QAction* a = Item(item))
                a->setEnabled(false);
        }
    }
    // These two items and the recent files follow the dialog service alone: the value is set both
    // ways and replaces what a rule may have set before.
    const bool dialogs = FileDialogs() != nullptr;
    for (const char* item : {"FileOpen", "ToolFind"}) {
        if (QAction* a = Item(QLatin1String(item)))
            a->setEnabled(dialogs);
    }
    for (QAction* cur : Cur) {
        // Cur also holds a separator, which has no state worth setting.
        if (cur && !cur->isSeparator())
            cur->setEnabled(dialogs);
    }
}

// Ignored while a pass is running, so that a state changed by the pass does not start another one
// inside it.
void TMainForm::FileNewUpdate(QObject*)
{
    if (!inRuleUpdate_)
        UpdateAllActions();
}

void TMainForm::UpdateMenuItems(QObject*)
{
    if (!inRuleUpdate_)
        UpdateAllActions();
}

// Gathers the state, computes the rules and applies them, once per call. The flag has to be
// cleared at the end, so a return added in between would stop all later updates.
void TMainForm::UpdateAllActions()
{
    if (inRuleUpdate_ || formClosed_)
        return;
    inRuleUpdate_ = true;
    const MenuRuleSet rules = ComputeMenuRules(GatherMenuState());
    // Before the start-up has finished, and while the program is on its way out, only the
    // actions follow their rules.
    const bool menus = !FirstActivation && !(Data1 && Data1->Quiet);
    if (menus) {
        applyRules(rules);
        updateRecentItems();
    } else {
        // While menus are held back, only these twelve names take their rules. applyRules still
        // greys items without a command or dialog, as it does in a full pass.
        static const QStringList actions = {
            QStringLiteral("FileNew"),  QStringLiteral("FileSave"), QStringLiteral("EditPaste"),
            QStringLiteral("FileImport"), QStringLiteral("FileExport"), QStringLiteral("FilePrev"),
            QStringLiteral("FilePrint"), QStringLiteral("CommConn"), QStringLiteral("CommDisc"),
            QStringLiteral("CommUpl"),  QStringLiteral("CommDnl"),  QStringLiteral("CommMon"),
        };
        MenuRuleSet subset;
        // A name without a rule gives a default one, which applyRules then handles like any other.
        for (const QString& a : actions)
            subset.insert(a, rules.value(a));
        applyRules(subset);
    }
    if (ReadWri)
        ReadWri->setVisible(Item(QStringLiteral("VErrCount"))->isChecked());
    refreshCheckCopies();
    inRuleUpdate_ = false;
}

// Collects requests: several made before the event loop runs again lead to one pass.
void TMainForm::scheduleActionUpdate()
{
    if (actionUpdatePending_)
        return;
    actionUpdatePending_ = true;
    // The flag is cleared before the pass, so that a request made during it is queued and not
    // lost. With this as the context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        actionUpdatePending_ = false;
        UpdateAllActions();
    });
}

// Fits the File menu to the recent files by its number of actions. k is the count without any
// entries; with n entries the menu has k + n + 1, the extra one being Cur[0], which stays between
// the entries and the last item.
void TMainForm::updateRecentItems()
{
    if (!Data1 || !File1)
        return;
    const int k = FileMenuBaseCount;
    // Cur[0] is not an entry, so one less than the size of Cur can be shown.
    const int n = std::min(Data1->RecentFiles.Count(), int(Cur.size()) - 1);
    const auto size = [this] { return int(File1->actions().size()); };
    if (n > 0) {
        if (size() == k)
            File1->insertAction(File1->actions().last(), Cur[0]);
        // Each new entry goes in before Cur[0], the last but one action. With k = 5 and n = 2,
        // Cur[0] makes the size 6, then Cur[1] and Cur[2] bring it to 8 and stand at positions 4
        // and 5.
        while (size() < k + n + 1) {
            const int present = size() - k - 1;
            const QList<QAction*> items = File1->actions();
            File1->insertAction(items[items.size() - 2], Cur[size_t(present + 1)]);
        }
        const QList<QAction*> items = File1->actions();
        for (int i = 0; i < n; ++i) {
            const QString line = Data1->RecentFiles[i];
            // The line is cut at its last equals sign, so a name that contains one itself stays
            // whole. Without any, left(-1) gives the full line.
            const QString name = line.left(line.lastIndexOf(QLatin1Char('=')));
            QString caption = name;
            // A single ampersand would mark a shortcut letter in the menu, so it is doubled: "A&B"
            // as the first entry becomes "&1 A&&B".
            caption.replace(QLatin1Char('&'), QLatin1String("&&"));
            // The first entry sits at position k - 1, just after the fixed items. The number is
            // filled in before the name, so that a percent sign in the name is not taken for a
            // place to fill.
            items[k - 1 + i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        }
    }
    // Surplus entries go from the end of the list: the third action from the end is the last
    // entry, before Cur[0] and the final item. With k = 5, going from two entries to one removes
    // position 5.
    while (size() > k + n + 1)
        File1->removeAction(File1->actions()[size() - 3]);
    // The size is k + 1 only when no entry is left; Cur[0] then goes too, and the menu is back to
    // k.
    if (size() == k + 1)
        File1->removeAction(Cur[0]);
}

}  // namespace pravel
