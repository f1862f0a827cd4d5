/*
 * Shows and edits the settings of panel types 6 and 11, fitting one form and one shared parameter
 * map, ParamWLess, to the firmware version at hand. The constructor loads the form and binds its
 * handlers; adapt then merges the version's overlays into the map, trims lists, grids and pages,
 * and spreads the packed image values over Temp items. While loading, the edit handlers leave the
 * image alone; afterwards they call writeBack, which packs an edited item again where the firmware
 * has a place for it. FormDestroy undoes the map's links to lists that belong to this screen.
 */
#include "screens/WLess.h"

#include "customers/Data1.h"
#include "foundation/StartupValues.h"
#include "foundation/Utils.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "params/Versions.h"
#include "screens/WLessLogic.h"
#include "screens/WLessMonitorRoute.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace pravel {

namespace {

// The rows of the user grid that end each kind of user: master, after the controlled, after
// the non-controlled, after the limited, duress, user two-way audio, central-station two-way
// audio, guard, installer. 33 names no row.
constexpr int kUserRowTables[3][9] = {
    {1, 22, 28, 31, 31, 33, 33, 33, 32},
    {1, 21, 27, 29, 29, 30, 31, 33, 32},
    {1, 20, 26, 28, 28, 29, 30, 31, 32},
};

QString rangeHint(const QString& range)
{
    return QStringLiteral("Character Range: ") + range;
}

QString firstRange(const TParameter* p)
{
    return p && !p->Range().IsEmpty() ? p->Range()[0] : QString();
}

// Replaces only the first range line; further lines of the parameter stay as they are.
void setFirstRange(TParameter* p, const QString& line)
{
    if (!p)
        return;
    StringList& range = p->RangeRef();
    if (range.IsEmpty())
        range.Add(line);
    else
        range.SetStrings(0, line);
}

// An index outside the list, including the -1 of a failed search, gives an empty string, so
// callers can pass a search result straight in.
QString lineOf(const TParameter* p, int line)
{
    return p && line >= 0 && line < p->LookUpList().Count() ? p->LookUpList()[line] : QString();
}

// The line of the given value replaced by line, or added when the list has none.
void putLineOfValue(TParameter* p, int value, const QString& line)
{
    if (!p)
        return;
    StringList& list = p->LookUpListRef();
    const int at = FindEntryByValue(&list, value);
    if (at >= 0)
        list.SetStrings(at, line);
    else
        list.Add(line);
}

// Compares the whole line, name and value together. This lets adapt run again on the same map
// without adding the line a second time.
void addLineOnce(TParameter* p, const QString& line)
{
    if (p && !line.isEmpty() && p->LookUpList().IndexOf(line) < 0)
        p->LookUpListRef().Add(line);
}

}  // namespace

TpanWLess_6::TpanWLess_6(QWidget* parent) : PanelScreen(parent)
{
    // The table has to be complete before LoadScreen receives it below, including the entries of
    // the four add...Handlers methods. The member pointers can be fetched only after that call,
    // because it creates the controls they point to.
    HandlerTable h;
    AddHandler(h, QStringLiteral("PanesChange"), &TpanWLess_6::PanesChange);
    AddHandler(h, QStringLiteral("LangSetText"), &TpanWLess_6::LangSetText);
    AddHandler(h, QStringLiteral("UsersKeyPress"), &TpanWLess_6::UsersKeyPress);
    AddHandler(h, QStringLiteral("UsersBeforeUpdate"), &TpanWLess_6::UsersBeforeUpdate);
    AddHandler(h, QStringLiteral("CommunSetText"), &TpanWLess_6::CommunSetText);
    AddHandler(h, QStringLiteral("DeKFobSetText"), &TpanWLess_6::DeKFobSetText);
    AddHandler(h, QStringLiteral("DeSKeySetText"), &TpanWLess_6::DeSKeySetText);
    AddHandler(h, QStringLiteral("EvGO1SetText"), &TpanWLess_6::EvGO1SetText);
    AddHandler(h, QStringLiteral("EvGO1BeforeSetText"), &TpanWLess_6::EvGO1BeforeSetText);
    AddHandler(h, QStringLiteral("KPadSVSetText"), &TpanWLess_6::KPadSVSetText);
    AddHandler(h, QStringLiteral("SyCutOffTimeSBeforeSetText"), &TpanWLess_6::SyCutOffTimeSBeforeSetText);
    AddHandler(h, QStringLiteral("SyCutOffTimeSBeforeUpdate"), &TpanWLess_6::SyCutOffTimeSBeforeUpdate);
    AddHandler(h, QStringLiteral("UplProdClick"), &TpanWLess_6::UplProdClick);
    addDeviceHandlers(h);
    addFactoryHandlers(h);
    addCommHandlers(h);
    addUsersHandlers(h);
    LoadScreen(QStringLiteral(":/forms/panWLess_6.form"), h);

    const auto grid = [this](const char* name) { return Get<TParamGrid>(QLatin1String(name)); };
    Users = grid("Users");
    Zones = grid("Zones");
    Commun = grid("Commun");
    HA = grid("HA");
    DeKFob = grid("DeKFob");
    DeKFob207 = grid("DeKFob207");
    DeKFob211 = grid("DeKFob211");
    DeSKey = grid("DeSKey");
    ParamGrid4 = grid("ParamGrid4");
    KFobRN = grid("KFobRN");
    SKeyRN = grid("SKeyRN");
    KPadRN = grid("KPadRN");
    WLRep = grid("WLRep");
    ProdGrd = grid("ProdGrd");
    KPadSV = grid("KPadSV");
    Lang = edit("Lang");
    Baner = edit("Baner");
    WLSyren = edit("WLSyren");
    SyCutOffTimeM = edit("SyCutOffTimeM");
    SyCutOffTimeS = edit("SyCutOffTimeS");
    UploadRN = Get<QPushButton>(QStringLiteral("UploadRN"));
    TabDevices = widget("TabDevices");
    TabDevices207 = widget("TabDevices207");
    CommTab = widget("CommTab");
    // The spare width goes right of the grids, so that the button keeps to them.
    if (auto* lower = qobject_cast<QGridLayout*>(widget("RNLower")->layout()))
        lower->setColumnStretch(3, 1);
    // Spare width of a group goes to the right of its last column, not between its fields.
    for (const auto& [group, column] : {std::pair{"GroupBoxTimers", 6}, std::pair{"SyVerFirGB", 2},
                                        std::pair{"PravelParGB", 2}, std::pair{"AliveGB", 2}}) {
        if (auto* grid = qobject_cast<QGridLayout*>(widget(group)->layout()))
            grid->setColumnStretch(column, 1);
    }
    // Twelve pages: the tabs are kept narrow so that every caption shows at the window's size.
    Panes()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 6px; }"));
    if (USEdition) {
        if (auto* medical = Get<QGroupBox>(QStringLiteral("MedicalGroupBox")))
            medical->setTitle(QStringLiteral(" Emergency "));
    }
    FormCreate();
    MarkBuilt();
}

TpanWLess_6::~TpanWLess_6()
{
    FormDestroy();
}

// The module is looked up on each call rather than kept, and the result is null when ParamWLess is
// not there. Changes made through the returned pointer reach the shared map, not a copy belonging
// to the screen.
TParameter* TpanWLess_6::mapParam(const char* name) const
{
    auto* map = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLess")));
    return map ? map->Param(QLatin1String(name)) : nullptr;
}

TParameter* TpanWLess_6::ownParam(const char* name) const
{
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TpanWLess_6::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

QWidget* TpanWLess_6::widget(const char* name) const
{
    return Get<QWidget>(QLatin1String(name));
}

void TpanWLess_6::show(const char* name, bool visible)
{
    ShowControl(widget(name), visible);
}

// Lays the named overlay over ParamWLess. When either module is missing, nothing is merged and the
// result is false; adapt relies on this to show the 207 keyfob grid only after its overlay went
// in.
bool TpanWLess_6::merge(const char* overlay)
{
    auto* base = qobject_cast<TParamWLess*>(FindParamModule(QStringLiteral("ParamWLess")));
    auto* extra = qobject_cast<TDataModule*>(FindParamModule(QLatin1String(overlay)));
    if (!base || !extra)
        return false;
    base->MergeParamModule(extra);
    return true;
}

wless::Firmware TpanWLess_6::firmware() const
{
    // A screen without the customer data module (its own host) takes the version it adapted to.
    return Data1 ? wless::Firmware::OfOpenFile() : wless::Firmware::Of(PanelType(), version_);
}

// colCount includes the fixed column, which Qt's columnCount leaves out: 11 for Zones leaves ten
// table columns. The method narrows a grid but does not widen it beyond what Loaded set up. A
// current cell in a column about to go is moved to the first column before the removal.
void TpanWLess_6::setGridColumns(TParamGrid* grid, int colCount)
{
    if (!grid)
        return;
    grid->PEditor()->hide();
    grid->Loaded();
    if (grid->columnCount() > colCount - 1) {
        if (grid->Col() >= colCount)
            grid->setCurrentCell(grid->currentRow(), 0);
        grid->setColumnCount(colCount - 1);
        grid->AdjCellArea(false);
    }
    FitGridWidth(grid);
}

void TpanWLess_6::setWidths(TParamGrid* grid, const QList<int>& widths)
{
    grid->SetColWidths(widths);
    grid->AdjCellArea(false);
    FitGridWidth(grid);
}

// --- adaptation -------------------------------------------------------------------------------

void TpanWLess_6::adapt(const QString& V)
{
    // From here Loading() is true, so LangSetText may choose the character table while the other
    // edit handlers return early. Otherwise the texts set below would be packed back into the
    // image as if the user had entered them.
    SetLoading(true);
    version_ = V;
    const int T = PanelType();
    const auto F = [&](int n) { return VersionFeature(V, n, T); };
    // F asks for a feature under the panel type at hand, F6 and F11 give false on the other type.
    // B and L are the two features asked most: 27 of type 11, and 6.
    const auto F6 = [&](int n) { return T == 6 && VersionFeature(V, n, 6); };
    const auto F11 = [&](int n) { return T == 11 && VersionFeature11(V, n); };
    const bool B = T == 11 && VersionFeature11(V, 27);
    const bool L = F(6);

    // 1. Start.
    KFobRN->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KFobRN->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UploadRN->hide();
    // Each load decides afresh which keyfob grid the later devices page shows.
    DeKFob207->show();
    DeKFob211->show();

    // 2. The base definitions, then the lists the screen fills from its own.
    merge("ParamOrigWLess");
    TParameter* zoType = mapParam("ZoType");
    TParameter* coProt = mapParam("CoProt");
    TParameter* coInterf = mapParam("CoInterf");
    TParameter* coPravelInterf = mapParam("CoPravelInterf");
    TParameter* deHAPTime = mapParam("DeHAPTime");
    TParameter* desc = ownParam("Desc");
    TParameter* misc = ownParam("MiscStrings");
    TParameter* prot131 = ownParam("Prot131");
    if (!zoType || !coProt)
        return;
    {
        StringList& lines = zoType->LookUpListRef();
        // Cuts the list back to its first eight zone types, because the type 11 branch and the
        // steps for features 13 and 16 append their own lines further down. Without the cut, each
        // new load would make the list longer.
        while (lines.Count() > 8)
            lines.Delete(lines.Count() - 1);
    }
    {
        const StringList& own = ownParam("CoProtLookup")->LookUpList();
        StringList lines;
        for (int i = 0; i < own.Count(); ++i) {
            if (T != 11 || (i != 0 && i != 2))
                lines.Add(own[i]);
        }
        coProt->SetLookUpList(lines);
    }
    deHAPTime->SetParamName(desc->GetLookUpName(2));
    mapParam("SyBpEnID")->SetLookUpList(StringList{lineOf(misc, 4), lineOf(misc, 5), lineOf(misc, 6)});
    mapParam("SySwing")->SetLookUpList(
        StringList{lineOf(misc, 7), lineOf(misc, 8), lineOf(misc, 9), lineOf(misc, 10), lineOf(misc, 11)});
    // Value 14 is taken out for every version here; AdjustOndrelBBParams puts it back when it is
    // called with feature 27.
    DeleteEntryByValue(&mapParam("SyPGM_TO")->LookUpListRef(), 14);
    {
        const StringList interfaces = T == 11 ? StringList{lineOf(desc, 4)} : StringList{lineOf(desc, 3), lineOf(desc, 4)};
        mapParam("CoSTInterf")->SetLookUpList(interfaces);
        coPravelInterf->SetLookUpList(interfaces);
    }
    {
        StringList& siren = mapParam("SySiType")->LookUpListRef();
        if (siren.Count() > 3)
            siren.Delete(3);
    }

    // 3. Home automation.
    if (T == 6) {
        mapParam("DeHARand")->SetNextColParam(deHAPTime);
        setWidths(HA, {30, 131, 30, 30, 30, 30, 61, 33, 32, 61, 78, 67, 66, 72});
    }
    deHAPTime->SetLookUpList(ownParam("DeHAPTimeLookup")->LookUpList());

    // 4. and 5. The later or the first layout generation.
    QWidget* activate = nullptr;
    QTabWidget* panes = Panes();
    // Type 11 and type 6 with feature 15 use the later devices page. Within that branch, type 11
    // takes the KRV overlay, type 6 with feature 18 takes the 211 overlay if that module exists,
    // and the remaining type 6 versions take the 207 overlay.
    const bool later = F6(15) || T == 11;
    if (later) {
        if (T == 11 || (F6(18) && FindParamModule(QStringLiteral("ParamWLess211")))) {
            if (T == 6) {
                merge("ParamWLess211");
                // Nineteen keyfobs: the grid shows them all, the registration grid scrolls.
                DeKFob211->setMinimumHeight(DeKFob211->DefaultRowHeight() * 20 + 8);
                KFobRN->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                show("WLRepGrpBox", true);
            } else {
                // The overlay goes in before AdjustOndrelBBParams and the item count, so that
                // those changes apply to the merged parameters. The same holds for the addresses
                // that feature 44 sets below.
                merge("ParamWLessKRV");
                AdjustOndrelBBParams(B);
                mapParam("DeKFDesc")->SetItemCount(8);
                DeKFob211->setMinimumHeight(DeKFob207->minimumHeight());
                KFobRN->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                mapParam("DeHaOnByAlarm")->SetParamName(desc->GetLookUpName(1));
                for (const QString& line : ownParam("ZoTypeKRV")->LookUpList())
                    zoType->LookUpListRef().Add(line);
                if (F11(44)) {
                    TParameter* restart = mapParam("GeExitRestart");
                    restart->SetAddress(3694);
                    restart->SetBoolinMask(QStringLiteral("01000000"));
                    mapParam("FaBatType")->SetAddress(1547);
                }
            }
            DeKFob207->hide();
            DeKFob211->show();
            DeKFob211->Loaded();
        } else if (merge("ParamWLess207")) {
            DeKFob207->show();
            DeKFob211->hide();
            DeKFob207->Loaded();
        }
        setGridColumns(Zones, 11);
        if (Zones->ColCount() > 10) {
            QList<int> widths = {36, 120, 100, 62, 62, 64, 50, 60, 72, 54, 58};
            // The last column takes the width of the one before it, so it ends at 54 and not at
            // the 58 in the list.
            widths[10] = widths[9];
            setWidths(Zones, widths);
        }
        setGridColumns(HA, T == 11 ? 15 : 14);
        if (HA->ColCount() > 14)
            setWidths(HA, {30, 120, 30, 30, 30, 30, 61, 33, 32, 61, 64, 78, 80, 72, 80});
        // The page the user was on is noted before its tab is hidden, since Qt then moves to
        // another page by itself. The switch to the matching devices page waits until step 6 has
        // made that tab visible.
        if (panes->currentWidget() == TabDevices)
            activate = TabDevices207;
        panes->setTabVisible(panes->indexOf(TabDevices), false);
    } else {
        setGridColumns(HA, 14);
        setGridColumns(Zones, 10);
        panes->setTabVisible(panes->indexOf(TabDevices), true);
        if (panes->currentWidget() == TabDevices207)
            activate = TabDevices;
    }

    // 6. Both layouts.
    Zones->AdjCellArea(false);
    HA->AdjCellArea(false);
    // The second devices tab gets the opposite state of the first, so exactly one of them shows
    // after this step. Access level 4 hides both later, which is why step 20 has to come after
    // this one.
    const bool oldDevices = panes->isTabVisible(panes->indexOf(TabDevices));
    panes->setTabVisible(panes->indexOf(TabDevices207), !oldDevices);
    WLRep->setVisible(!oldDevices);
    if (activate)
        panes->setCurrentWidget(activate);
    KFobRN->Loaded();
    if (!panes->isTabVisible(panes->indexOf(TabDevices207)))
        DeKFob->Loaded();
    {
        TParameter* kfDesc = mapParam("DeKFDesc");
        // Walks the chain of column parameters from DeKFDesc and gives each the same number of
        // items, for example 8 on type 11. The seen list ends the walk if the chain leads back to
        // a parameter already visited.
        QList<TParameter*> seen{kfDesc};
        for (TParameter* p = kfDesc->NextColParam(); p && !seen.contains(p); p = p->NextColParam()) {
            p->SetItemCount(kfDesc->ItemCount());
            seen.append(p);
        }
        TParameter* x10 = mapParam("DeX10");
        // Fills an empty list with the sixteen letters, from "A=0" to "P=15", after clearing its
        // link to another list. A list that already has lines is left alone.
        if (x10->LookUpList().IsEmpty()) {
            x10->SetLookUpGet(nullptr);
            StringList letters;
            for (int i = 0; i < 16; ++i)
                letters.Add(QString(QChar(u'A' + i)) + QLatin1Char('=') + QString::number(i));
            x10->SetLookUpList(letters);
        }
    }
    // The rows follow the item counts just set.
    for (TParamGrid* g : {DeKFob, DeKFob207, DeKFob211})
        g->Loaded();

    // 7. Languages and protocols.
    mapParam("SyLang")->LookUpListRef().Clear();
    // The protocol list is brought to a known state before feature 6 decides on its fifth line:
    // with the feature the line is added if fewer than five are there, without it the entry at
    // index 4 is removed. Both branches check the count, so repeating the step changes nothing.
    DeleteEntryByValue(&coProt->LookUpListRef(), 5);
    if (FindEntryByValue(&coInterf->LookUpList(), 2) < 0)
        coInterf->LookUpListRef().Add(lineOf(desc, 0));
    // Both interface masks start at one bit. Type 11 with feature 6 widens them to two bits below,
    // and setting the narrow mask first keeps that width from staying on when another version is
    // loaded.
    coInterf->SetBoolinMask(QStringLiteral("10000000"));
    coPravelInterf->SetBoolinMask(QStringLiteral("10000000"));
    TParameter* zoBell = mapParam("ZoBell");
    const bool aliveShown = !(L && T == 11);
    for (const char* name : {"InADisCyLbl", "InAArmCyLbl", "InADisCyPEdit", "InAArmCyPEdit"})
        show(name, aliveShown);
    show("AliveGB", aliveShown);
    if (L) {
        rebuildLanguageList();
        if (coProt->LookUpList().Count() < 5)
            coProt->LookUpListRef().Add(lineOf(prot131, 0));
        if (T == 11) {
            coInterf->SetBoolinMask(QStringLiteral("11000000"));
            coPravelInterf->SetBoolinMask(QStringLiteral("11000000"));
        }
    } else if (coProt->LookUpList().Count() > 4) {
        coProt->LookUpListRef().Delete(4);
    }
    for (const char* name : {"CoEvGO1", "CoEvGO2", "CoEvGO8"}) {
        TParameter* p = mapParam(name);
        // With feature 6 the report groups take their choices from EvGO131 and use two mask bits,
        // otherwise they share ZoBell's list and use one. EvGO131 belongs to this screen while the
        // CoEvGO parameters belong to the map, so FormDestroy has to link them back.
        LinkLookUp(p, L ? ownParam("EvGO131") : zoBell, zoBell);
        p->SetBoolinMask(QLatin1String(L ? "00011000" : "00010000"));
    }
    // ProtTemp gets its copy before the next line adds one more protocol, so the copy lacks that
    // entry. Swapping the two lines would put it into both lists.
    ownParam("ProtTemp")->SetLookUpList(coProt->LookUpList());
    coProt->LookUpListRef().Add(lineOf(prot131, 1));
    // Lang is shown or hidden before its text is set, because LangSetText passes that state on
    // when it applies the character table.
    ShowControl(Lang, L);
    Lang->Loaded();
    Lang->SetText();
    show("MicSp", L);
    // The arguments are column, then row. Row 1 needs type 6 as well as feature 6, rows 2 and 3
    // need the feature alone. disableWithoutPlace runs at the end and decides again for the
    // call-continue and call-attempt columns.
    Commun->CellSetEnabled(7, 1, L && T == 6, false);
    Commun->CellSetEnabled(7, 2, L, false);
    Commun->CellSetEnabled(7, 3, L, false);
    for (int col : {1, 4, 5, 6})
        Commun->CellSetEnabled(col, 1, T == 6, false);
    if (Zones->ColCount() > 10)
        Zones->CellSetEnabled(10, 33, false, false);
    verLevel_ = T == 11 ? VersionLevel11(V) : VersionLevel6(V);

    // 8. User rows.
    {
        // The highest feature decides: 7 selects table 2, otherwise 3 selects table 1, otherwise
        // table 0 applies. A version with both features therefore gets table 2.
        const int table = F(7) ? 2 : F(3) ? 1 : 0;
        TParameter* userTexts = ownParam("UsersFText");
        QStringList texts;
        for (int i = 0; i < userTexts->LookUpList().Count(); ++i)
            texts.append(userTexts->GetLookUpName(i));
        const QStringList captions = UserRowCaptions(table, Users->RowCount() - 1, texts);
        StringList fixed = Users->FixedColText();
        if (fixed.IsEmpty())
            fixed.Add(QString());
        // Entry 0 belongs to the heading row, so the caption of row r goes to entry r. A list that
        // is too short is padded with empty strings first, and entries already there are replaced,
        // so that a second load does not append the captions again.
        for (int r = 1; r <= captions.size(); ++r) {
            while (fixed.Count() < r)
                fixed.Add(QString());
            if (fixed.Count() == r)
                fixed.Add(captions[r - 1]);
            else
                fixed.SetStrings(r, captions[r - 1]);
        }
        Users->SetFixedColText(fixed);
    }

    // 9. The values the image packs, one byte per item.
    wless::DeriveTempValues(firmware());

    // 10. Communication options.
    panes->setTabVisible(panes->indexOf(widget("Produc")), !RestrictedMode);
    ProdGrd->setVisible(!RestrictedMode);
    const bool smsCentre = T == 6 && F(3);
    show("SMSCeGB", smsCentre);
    show("HASMSConf", smsCentre);
    show("HATone", F(3));
    show("RepCyc", F(3));
    show("GSM_RX_RE", F(8));
    show("CoTWA_Mode", F(11));
    // Without feature 11 the two-way audio mode lies in byte 4080 under its own mask, and the
    // factory page edits it from feature 5 on. With feature 11 the merged definition stands and
    // CoTWA_Mode is shown in its place.
    if (!F(11)) {
        TParameter* twa = mapParam("FaTWAMo");
        twa->SetBoolinMask(QStringLiteral("00000010"));
        twa->SetAddress(4080);
    }

    // 11. Factory page.
    show("FaPin", F(4));
    show("FaTWA_Mode", F(5) && !F(11));
    show("FaRepSou", F(5));
    show("FaBatType", F(5));
    show("GaCode", F(7));
    show("FaClrLog", F(12));
    show("FaSirOut", F6(22));
    show("FaJamDetect", T == 11);
    show("FaLowBatInd", T == 11);
    show("FaCP010", B);
    const bool f44 = F11(44);
    for (const char* name : {"FaCP01Reports", "FaSysInTest", "FaPhIPEdit", "SyBatType"})
        show(name, f44);
    // This must follow the line above that shows FaBatType for feature 5. With feature 44 the
    // SyBatType editor takes its place.
    if (f44)
        show("FaBatType", false);
    for (const char* name : {"SyKFArm", "SyKpdTones", "SyVerFir", "SyVerFirLable", "GeExitRestart"})
        show(name, B);
    show("SyVerFirGB", B);

    // 12. Timers.
    show("LabelSySupArmPer", F(13));
    show("SySupArmPer", F(13));
    for (const char* name : {"TiSVFirH", "TiSVFirM", "lblSupFire", "lblColIndicator", "lblSupFirHHMM"})
        show(name, T == 11);
    // Either the pair of minutes and seconds editors is shown or the single SyCutOffTime, never
    // both. Feature 21 of type 6 decides.
    const bool minutesAndSeconds = F6(21);
    for (const char* name : {"SyCutOffTimeM", "SyCutOffTimeS", "LabelCutOffColumn", "WL213SysCoTimeLabel", "LabelSyCutOff"})
        show(name, minutesAndSeconds);
    show("SyCutOffTime", !minutesAndSeconds);
    show("SyCoTimeOut212Prompt", !minutesAndSeconds);

    // 13. Zone types of type 6: "24HR-X".
    if (T == 6) {
        // The entry is removed in every case and added again only with feature 13, so a reload
        // neither doubles it nor leaves it behind for a version without the feature. Step 15 does
        // the same for value 9 and feature 16.
        DeleteEntryByValue(&zoType->LookUpListRef(), 8);
        if (F(13))
            zoType->LookUpListRef().Add(lineOf(ownParam("ZoType135"), 0));
    }

    // 14. Arming tones.
    const bool A = T == 11 || F6(18);
    show("ToneOut", A);
    show("BevelArmTones", A);
    show("WLSyren", A);
    show("SySpkBeepVol", T == 11);

    // 15. Zone types of type 6: "Environmental".
    if (T == 6) {
        DeleteEntryByValue(&zoType->LookUpListRef(), 9);
        if (F(16))
            zoType->LookUpListRef().Add(lineOf(ownParam("ZoType135"), 1));
    }

    // 16. Telephone characters and remote access.
    {
        TParameter* coTel = mapParam("CoTel");
        TParameter* coAcc = mapParam("CoAcc");
        QString s = firstRange(coTel);
        const QString star = QStringLiteral("'*',");
        bool changed = false;
        // Feature 9 adds a fourth remote-access choice and puts the star at the front of the
        // telephone character range; without it both are taken away again. A range beginning '0'
        // would then begin '*','0'. The list count and the contains test keep a second load from
        // repeating either change.
        if (F(9)) {
            if (coAcc->LookUpList().Count() == 3)
                coAcc->LookUpListRef().Add(lineOf(ownParam("PravelAcc"), 0));
            if (!s.contains(star)) {
                s = star + s;
                changed = true;
            }
        } else {
            if (coAcc->LookUpList().Count() > 3)
                coAcc->LookUpListRef().Delete(3);
            if (s.contains(star)) {
                s.remove(s.indexOf(star), star.size());
                changed = true;
            }
        }
        // CoTel's range is the model for all four telephone parameters, and they are rewritten
        // only when the star was added or removed. The hints are set on every load, since the
        // editors need them even when the range stayed the same.
        if (changed) {
            for (const char* name : {"CoTel", "CoCBTel", "CoServTel", "CoSMSCe"})
                setFirstRange(mapParam(name), s);
        }
        for (const char* name : {"CBTelNo", "ServiceTel", "SMSCe"})
            edit(name)->setToolTip(rangeHint(s));
        if (Commun->PEditor()->hasFocus() && Commun->Col() == 1)
            Commun->PEditor()->setToolTip(rangeHint(s));
        show("TimeForm", F(9));
        show("TrbTones", F(9));
    }

    // 17. and 21. The system options column.
    show("TelTrblTon", F(9));
    show("SyRFTrTo", F(28));
    show("SySVLoInd", F6(36));
    show("SyFiTrbTones", T == 11);
    show("SyUsSetBit", T == 11);
    show("SyJamDetect", T == 11);
    show("SyCancelAlarm", B);
    show("SyCrossZon", B);

    // 18. Arm indication and the restore reports.
    show("ArmInd", F(10));
    for (const char* name : {"EvGR1", "EvGR2", "EvGR3", "EvGR4", "EvGR5", "EvGR6", "EvGR7", "EvGR8"})
        EnableControl(edit(name), F(10));

    // 19. Registration grids.
    UpdateRegisteredState();

    // 20. Pages by access level.
    const int level = Data1 ? Data1->AccessLevel : 3;
    panes->setTabVisible(panes->indexOf(widget("TabInternet")), T == 11 && level != 4);
    if (level == 4) {
        panes->setTabVisible(panes->indexOf(TabDevices), false);
        panes->setTabVisible(panes->indexOf(TabDevices207), false);
    }

    // 22. Devices and supervision.
    show("GeNoMotionTiOut", T == 11);
    // The group holds only editors of the broadband variant.
    show("GenZoneGrp", T == 11);
    show("SKeyGrpBoxDev", T == 6);
    ShowControl(SKeyRN, T == 6);
    show("FaSvLAN", T == 11);
    ShowControl(KPadSV, T == 11);
    if (auto* group = Get<QGroupBox>(QStringLiteral("SKnKFGrpBoxRN")))
        group->setTitle(QLatin1Char(' ') + Msg(T == 11 ? 18 : 17) + QLatin1Char(' '));

    // 23. The device signatures belong to the broadband variant.
    if (MainForm)
        MainForm->ShowDevSignatures();
    show("DevSignGrpBox", T == 11);

    // 24. Battery types.
    {
        StringList& battery = mapParam("FaBatType")->LookUpListRef();
        const QString line2 = T == 11 || !F6(23) ? lineOf(misc, 3) : lineOf(misc, 2);
        if (battery.Count() > 2)
            battery.SetStrings(2, line2);
        if (T == 6) {
            DeleteEntryByValue(&battery, 4);
            DeleteEntryByValue(&battery, 5);
        }
    }

    // 25. After two-way audio and the RDM period.
    show("AfterTWAGrp", F6(24));
    show("RDMPer", F6(25));
    show("RDMPerLbl", F6(25));

    // 26. The US edition keeps the user codes of the ordinary users from view.
    for (int r = 1; r <= 29 && r < Users->RowCount(); ++r)
        Users->CellSetEnabled(2, r, !USEdition, false);

    // 27. The broadband variant's two-way siren and keypad.
    if (T == 11)
        addLineOnce(mapParam("SySiType"), lineOf(misc, 14));

    // 28. The port warning starts anew; the abort window follows its firmware.
    portWarning_ = false;
    show("AboWinGrb", VersionFeature(V, 55, 11));
    edit("SyAW_Gl")->SetText();

    // Runs last because it sets cells and editors that earlier steps have already enabled or
    // disabled. Run sooner, those steps could open a cell again whose value this firmware has no
    // place for.
    disableWithoutPlace();
}

// Rebuilds SyLang's choices from bytes 5 to 8 of the names block, one code for each language slot
// 0 to 3. Each line keeps the name found for the code but carries the slot number as its value:
// codes 254, 33, 255, 255 give the entry of code 0 with "=0" and Bulgarian with "=1". A code that
// the list does not hold adds no line.
void TpanWLess_6::rebuildLanguageList()
{
    TParameter* syLang = mapParam("SyLang");
    TDataInfo* names = Block(QStringLiteral("Names"));
    if (!syLang || !names)
        return;
    StringList& lines = syLang->LookUpListRef();
    lines.Clear();
    const QByteArray bytes = names->Buffer();
    // A names block too short for a slot reads as 0xFF there, the same as a slot without a
    // language.
    const auto code = [&](int slot) { return 5 + slot < bytes.size() ? uchar(bytes[5 + slot]) : 0xFF; };
    bool allFF = true;
    bool allFE = true;
    for (int i = 0; i < 4; ++i) {
        allFF = allFF && code(i) == 0xFF;
        allFE = allFE && code(i) == 0xFE;
    }
    TParameter* parLang = ownParam("ParLang");
    // When all four slots are 0xFF or all are 0xFE, the block names no languages. The first line
    // of ParLang then becomes the only choice, on type 11 as well.
    if (allFF || allFE) {
        lines.Add(lineOf(parLang, 0));
        return;
    }
    const TParameter* list = PanelType() == 11 ? ownParam("ParLangKRV") : parLang;
    bool zeroTaken = false;
    for (int i = 0; i < 4; ++i) {
        int c = code(i);
        // 254 stands for code 0. Only the first slot holding it is listed, so the same language
        // does not appear twice under different slot numbers.
        if (c == 254) {
            if (zeroTaken)
                continue;
            zeroTaken = true;
            c = 0;
        }
        // A language is found by its code, not by its place in the list: the codes have gaps
        // (Bulgarian is 33).
        const QString line = list ? lineOf(list, FindEntryByValue(&list->LookUpList(), c)) : QString();
        // The text is cut at the last "=", which keeps a name that itself contains one in a single
        // piece.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq >= 0)
            lines.Add(line.left(eq) + QLatin1Char('=') + QString::number(i));
    }
}

// Renews the language choices outside a load, and does nothing while Lang is hidden. The character
// table stays as it was, because LangSetText acts only during a load.
void TpanWLess_6::RefreshLanguageList()
{
    Guard(QStringLiteral("RefreshLanguageList"), [&] {
        if (!Lang || Lang->isHidden())
            return;
        rebuildLanguageList();
        Lang->Loaded();
        Lang->SetText();
    });
}

// Builds "01 kind" captions from one row of kUserRowTables. Entries 1 to 3 of that row are bounds
// that the range does not include, the others each name a single row. With table 2, row 19 gets
// text 1, rows 20 to 25 text 2, 26 and 27 text 3, and 28 to 32 one text each from 4 to 8. A table
// number outside 0 to 2 is clamped, and a row without a text shows its number alone.
QStringList TpanWLess_6::UserRowCaptions(int table, int rows, const QStringList& texts)
{
    const int* f = kUserRowTables[qBound(0, table, 2)];
    const auto text = [&](int i) { return i < texts.size() ? texts[i] : QString(); };
    QStringList out;
    for (int r = 1; r <= rows; ++r) {
        const QString number = QStringLiteral("%1").arg(r, 2, 10, QLatin1Char('0'));
        QString kind;
        if (r == f[0])
            kind = text(0);
        else if (r < 10)
            kind = text(1);
        else if (r < f[1])
            kind = text(1);
        else if (r < f[2])
            kind = text(2);
        else if (r < f[3])
            kind = text(3);
        else if (r == f[4])
            kind = text(4);
        else if (r == f[5])
            kind = text(5);
        else if (r == f[6])
            kind = text(6);
        else if (r == f[7])
            kind = text(7);
        else if (r == f[8])
            kind = text(8);
        out.append(kind.isEmpty() ? number : number + QLatin1Char(' ') + kind);
    }
    return out;
}

// Sets the lists and limits that depend on feature 27 of type 11 and on the CP01 option. It
// shortens the swing and bypass lists but does not restore them, so adapt gives both their full
// lines before calling it. If FaBatType or FaCP01Opt is missing, nothing is changed.
void TpanWLess_6::AdjustOndrelBBParams(bool enable)
{
    TParameter* misc = ownParam("MiscStrings");
    TParameter* battery = mapParam("FaBatType");
    TParameter* cp01Option = mapParam("FaCP01Opt");
    if (!battery || !cp01Option)
        return;
    // The option counts as switched on when its stored value is 0, and only if enable is true as
    // well.
    const bool cp01 = enable && cp01Option->GetIntValue(1) == 0;
    putLineOfValue(battery, 4, lineOf(misc, 0));
    if (enable) {
        putLineOfValue(mapParam("SyPGM_TO"), 14, lineOf(misc, 13));
        if (cp01) {
            mapParam("SySwing")->SetLookUpList(StringList{lineOf(misc, 7), lineOf(misc, 8), lineOf(misc, 12)});
            mapParam("SyBpEnID")->SetLookUpList(StringList{lineOf(misc, 6)});
        }
        putLineOfValue(battery, 5, lineOf(misc, 1));
    } else {
        DeleteEntryByValue(&battery->LookUpListRef(), 5);
    }
    TParameter* sirenDelay = mapParam("SySDelay");
    // Under CP01 the siren delay must lie between 15 and 45, otherwise between 0 and 63. Entry and
    // exit time only have their minimum raised, to 30 and 45; their maximum is not touched here.
    sirenDelay->SetMinValue(cp01 ? 15 : 0);
    sirenDelay->SetMaxValue(cp01 ? 45 : 63);
    mapParam("GeEnTime")->SetMinValue(cp01 ? 30 : 0);
    mapParam("GeExTime")->SetMinValue(cp01 ? 45 : 0);
    // The cancel-alarm choices are the first two lines of ZoBell. Under CP01 the line "Disabled=1"
    // is left out, so the function cannot be switched off there.
    TParameter* zoBell = mapParam("ZoBell");
    StringList cancel;
    for (int i = 0; i < 2; ++i) {
        const QString line = lineOf(zoBell, i);
        if (!line.isEmpty() && !(cp01 && line == QLatin1String("Disabled=1")))
            cancel.Add(line);
    }
    mapParam("SyCancelAlarm")->SetLookUpList(cancel);
}

// --- refresh ------------------------------------------------------------------------------------

void TpanWLess_6::refreshDependent()
{
    Commun->viewport()->update();
    TParameter* kfob = KFobRN->ColParams().isEmpty() ? nullptr : KFobRN->ColParams()[0];
    if (KFobRN->Col() == 1 && kfob && !kfob->Range().IsEmpty())
        KFobRN->PEditor()->setToolTip(rangeHint(kfob->Range()[0]));
    placeUploadButton();
    UploadRN->show();
    PanesChange(nullptr);
    refreshInterfaceCells();
    // The current cell is selected again at the very end, because PanesChange may have moved
    // Commun to column 1 and refreshInterfaceCells comes after that.
    Commun->SelectCell(Commun->Col(), Commun->Row());
}

// The button is taken out of the grid layout before it is added again, so it has one place however
// often this runs. isHidden() is used because it tells whether WLRep itself was hidden;
// isVisible() would also be false while its page is not in front.
void TpanWLess_6::placeUploadButton()
{
    auto* lower = qobject_cast<QGridLayout*>(widget("RNLower")->layout());
    if (!lower)
        return;
    lower->removeWidget(UploadRN);
    // Beside the keypads, level with their bottom; with the repeaters shown beside them, under
    // the repeaters at the height of the siren's editor.
    if (!WLRep->isHidden())
        lower->addWidget(UploadRN, 1, 1, Qt::AlignRight | Qt::AlignTop);
    else
        lower->addWidget(UploadRN, 0, 1, Qt::AlignLeft | Qt::AlignBottom);
}

// Brings the main grid of the page now in front to its current cell again, and Commun to column 1.
// On the later devices page it takes whichever keyfob grid adapt left unhidden. A grid with only
// its heading row is skipped.
void TpanWLess_6::PanesChange(QObject*)
{
    QTabWidget* panes = Panes();
    const bool focused = panes->hasFocus();
    QWidget* page = panes->currentWidget();
    if (page == CommTab && Commun->Col() != 1)
        Commun->SetCol(1);
    TParamGrid* grid = nullptr;
    if (page == General())
        grid = Users;
    else if (page == TabDevices)
        grid = DeKFob;
    else if (page == TabDevices207)
        grid = !DeKFob207->isHidden() ? DeKFob207 : DeKFob211;
    if (grid && grid->RowCount() > 1)
        grid->SelectCell(grid->Col(), grid->Row());
    // Selecting a cell can move the focus into the grid. If the tabs had it, they get it back, so
    // that the arrow keys go on moving between pages.
    if (focused)
        panes->setFocus();
}

void TpanWLess_6::FormDestroy()
{
    // The three parameters stay in the shared map after the screen is gone, whereas EvGO131, which
    // adapt may have linked them to, goes with it. Linking them back to ZoBell keeps them from
    // pointing to a deleted list.
    for (const char* name : {"CoEvGO1", "CoEvGO2", "CoEvGO8"}) {
        if (TParameter* p = mapParam(name))
            p->SetLookUpGet(mapParam("ZoBell"));
    }
}

// --- handlers -----------------------------------------------------------------------------------

int TpanWLess_6::GetLanguageClass() const
{
    TParameter* p = Lang ? Lang->Parameter() : nullptr;
    TDataInfo* names = Block(QStringLiteral("Names"));
    // Without a language parameter or a names block, class 1 is used, so the key and name handlers
    // still get a class to work with.
    if (!p || !names)
        return 1;
    return wless::LanguageClass(p->GetLookUpList().Lines(), names->Buffer(), PanelType());
}

void TpanWLess_6::LangSetText(QObject*)
{
    // The character table is decided once per load; a later choice of language waits for the
    // next load.
    if (!Loading())
        return;
    wless::ApplyCharTable(ownParam("ParLang"), firstRange(ownParam("Desc")), GetLanguageClass(), !Lang->isHidden());
    // The hint is read after ApplyCharTable, so that it shows the banner's range as it stands
    // then.
    if (Baner)
        Baner->setToolTip(rangeHint(firstRange(mapParam("SyBaner"))));
}

void TpanWLess_6::UsersKeyPress(QObject*, QChar& key)
{
    wless::TypedNameKey(GetLanguageClass(), key);
}

// Passes the whole entry through NameEntry before it is stored, while UsersKeyPress handles one
// key at a time; pasted text is therefore covered here. In a grid only column 1 is treated, and
// outside the grids only the Baner editor.
void TpanWLess_6::UsersBeforeUpdate(QObject* sender, QString& text)
{
    if (Loading())
        return;
    if (TParamGrid* g = gridOf(sender)) {
        if (g->Col() != 1)
            return;
    } else if (sender != Baner) {
        return;
    }
    text = wless::NameEntry(GetLanguageClass(), text);
}

// Packs one kind of edited Temp items back into the image. A firmware without a place for the
// value is left untouched; disableWithoutPlace closes the matching cells by the same HasPlace
// test, so the two stay in step.
void TpanWLess_6::writeBack(int what)
{
    const auto packed = static_cast<wless::Packed>(what);
    const wless::Firmware fw = firmware();
    if (wless::HasPlace(packed, fw))
        wless::WriteBack(packed, fw);
}

namespace {

// The parameter of the cell a grid's editor stands on, unless the grid is only filling its
// cells or moving its editor.
TParameter* editedParam(QObject* sender)
{
    auto* g = qobject_cast<TParamGrid*>(sender);
    if (!g || g->Busy())
        return nullptr;
    return g->PEditor()->Parameter();
}

bool named(const TParameter* p, const char* name)
{
    return p && p->objectName() == QLatin1String(name);
}

}  // namespace

// Decides by the name of the edited parameter, not by its column number, so the handler still
// holds when the columns are arranged differently. Columns with other parameters need no packing
// here.
void TpanWLess_6::CommunSetText(QObject* sender)
{
    if (Loading())
        return;
    TParameter* p = editedParam(sender);
    if (named(p, "CoProt"))
        CommunProtocolSetText(sender);
    else if (named(p, "CoCCont"))
        writeBack(int(wless::Packed::CallContinue));
    else if (named(p, "CoAcRet"))
        writeBack(int(wless::Packed::CallAttempts));
}

void TpanWLess_6::DeKFobSetText(QObject* sender)
{
    if (!Loading() && named(editedParam(sender), "DeKFType"))
        writeBack(int(wless::Packed::KeyfobTypes));
}

void TpanWLess_6::DeSKeySetText(QObject* sender)
{
    if (!Loading() && named(editedParam(sender), "DeSKType"))
        writeBack(int(wless::Packed::SmartKeyTypes));
}

// The event groups are edited in single editors and not in a grid, so there is no cell to test and
// Loading() alone holds the write-back off.
void TpanWLess_6::EvGO1SetText(QObject*)
{
    if (!Loading())
        writeBack(int(wless::Packed::EventGroups));
}

// An empty text is replaced by the name of the third choice of CoEvGO1. If its list has two
// entries or fewer, the text stays empty.
void TpanWLess_6::EvGO1BeforeSetText(QObject*, QString& text)
{
    if (!text.isEmpty())
        return;
    TParameter* report = mapParam("CoEvGO1");
    if (report && report->GetLookUpList().Count() > 2)
        text = report->GetLookUpName(2);
}

void TpanWLess_6::KPadSVSetText(QObject* sender)
{
    if (!Loading() && editedParam(sender))
        writeBack(int(wless::Packed::KeypadSupervision));
}

void TpanWLess_6::SyCutOffTimeSBeforeSetText(QObject*, QString& text)
{
    text = wless::SirenTensShown(text);
}

// Serves the minutes and the seconds editor alike, the sender telling which one is being entered.
// The text is replaced by the value actually accepted, and the other editor is refreshed if the
// entry changed its part too.
void TpanWLess_6::SyCutOffTimeSBeforeUpdate(QObject* sender, QString& text)
{
    const bool tens = sender == SyCutOffTimeS;
    const wless::SirenEntry entry = tens ? wless::EnterSirenTens(text) : wless::EnterSirenMinutes(text);
    text = QString::number(entry.value);
    // The editor being entered shows its own value once the entry is written.
    if (entry.reloadMinutes && tens)
        SyCutOffTimeM->SetText();
    if (entry.reloadTens && !tens)
        SyCutOffTimeS->SetText();
}

// Enables or disables the editors of packed values according to whether this firmware stores them.
// Each state is set both ways, so cells closed for one version open again when another is loaded.
void TpanWLess_6::disableWithoutPlace()
{
    const wless::Firmware fw = firmware();
    const auto column = [](TParamGrid* g, const char* param, bool enabled) {
        // Grid column 0 is the fixed one and has no parameter, so column c belongs to
        // ColParams()[c - 1]. The second condition stops the loop when a grid has more columns
        // than parameters.
        for (int c = 1; c < g->ColCount() && c - 1 < g->ColParams().size(); ++c) {
            if (!named(g->ColParams()[c - 1], param))
                continue;
            for (int r = 1; r < g->RowCount(); ++r)
                g->CellSetEnabled(c, r, enabled, false);
        }
    };
    const bool callContinue = wless::HasPlace(wless::Packed::CallContinue, fw);
    const bool callAttempts = wless::HasPlace(wless::Packed::CallAttempts, fw);
    const int T = fw.panelType;
    // Row 1 of the broadband variant keeps its own rule (its cells stay disabled).
    const auto communColumn = [&](const char* param, bool enabled) {
        for (int c = 1; c < Commun->ColCount() && c - 1 < Commun->ColParams().size(); ++c) {
            if (!named(Commun->ColParams()[c - 1], param))
                continue;
            // On type 11 with a place for the value, row 1 stays disabled and the rows from 2 on
            // are enabled; on type 6 all rows follow the flag.
            for (int r = 1; r < Commun->RowCount(); ++r)
                Commun->CellSetEnabled(c, r, enabled && (r != 1 || T == 6), false);
        }
    };
    communColumn("CoCCont", callContinue);
    communColumn("CoAcRet", callAttempts);
    const bool keyfobs = wless::HasPlace(wless::Packed::KeyfobTypes, fw);
    // All three keyfob grids are set, the hidden ones too, so their state is right whichever of
    // them is shown.
    for (TParamGrid* g : {DeKFob, DeKFob207, DeKFob211})
        column(g, "DeKFType", keyfobs);
    const bool smartKeys = wless::HasPlace(wless::Packed::SmartKeyTypes, fw);
    for (TParamGrid* g : {DeSKey, ParamGrid4})
        column(g, "DeSKType", smartKeys);
    const bool groups = wless::HasPlace(wless::Packed::EventGroups, fw);
    for (const char* name : {"EvGO1", "EvGO2", "ParEdit15", "ParEdit16", "ParEdit18", "ParEdit19", "ParEdit20", "EvGO8"})
        EnableControl(edit(name), groups);
    EnableControl(KPadSV, wless::HasPlace(wless::Packed::KeypadSupervision, fw));
}

}  // namespace pravel
