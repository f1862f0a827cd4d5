/*
 * Builds one panel screen from its form resource and fits it, together with the parameter map it
 * shares, to the panel type and firmware version of the loaded file. The constructor registers the
 * handlers, loads the form and keeps its original row captions. adapt() then chooses between two
 * layouts, points commun_ and route_ at the grids of the chosen one and fills the scratch values,
 * with the loading state on; refreshDependent() ends that state. From then on the window handlers
 * rebuild size lists and window names as times are edited, and packExpander() folds an edited
 * expander type back into two image bytes.
 */
#include "screens/Tarsel.h"

#include "foundation/StartupValues.h"
#include "link/LinkState.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

namespace pravel {

namespace {

constexpr int kBaseRowsE = 35;  // corner and 34 event-oriented rows of the standard layout

}  // namespace

// The handler table has to be complete before LoadScreen() takes it, and the components can be
// looked up by name only once the form is loaded. commun_ is set before FormCreate(), because the
// family handlers use it without a null check.
TpanTarsel_2::TpanTarsel_2(QWidget* parent) : TarselFamilyScreen(parent), timeFormat_(LocaleTimeFormat())
{
    HandlerTable h;
    AddFamilyHandlers(h, QStringLiteral("EvCodesZEnter"), QStringLiteral("EvCodesEKeyPress"));
    AddHandler(h, QStringLiteral("WinDefOGridSelectCell"), &TpanTarsel_2::WinDefOGridSelectCell);
    AddHandler(h, QStringLiteral("WinDefOGridSetText"), &TpanTarsel_2::WinDefOGridSetText);
    AddHandler(h, QStringLiteral("WinDefOGridSetAllText"), &TpanTarsel_2::WinDefOGridSetAllText);
    AddHandler(h, QStringLiteral("WinSysGridSetText"), &TpanTarsel_2::WinSysGridSetText);
    AddHandler(h, QStringLiteral("WinSysGridSetAllText"), &TpanTarsel_2::WinSysGridSetAllText);
    LoadScreen(QStringLiteral(":/forms/panTarsel_2.form"), h);
    BindFamilyComponents();

    const auto grid = [this](const char* name) { return Get<TParamGrid>(QLatin1String(name)); };
    Commun = grid("Commun");
    CommunXL = grid("CommunXL");
    EvRoutXL = grid("EvRoutXL");
    EvCodesE = grid("EvCodesE");
    EvCodesZ = grid("EvCodesZ");
    WinSysGrid = grid("WinSysGrid");
    WinDefOGrid = grid("WinDefOGrid");
    WinDefCGrid = grid("WinDefCGrid");
    PravelSpeed = edit("PravelSpeed");
    AlaChime = edit("AlaChime");
    TamAl = edit("TamAl");
    Country = edit("Country");
    Lang = edit("Lang");
    ACP = Get<QWidget>(QStringLiteral("ACP"));
    WinArmTab = Get<QWidget>(QStringLiteral("WinArmTab"));
    PulsCouLbl = Get<QLabel>(QStringLiteral("PulsCouLbl"));
    commun_ = Commun;
    // These copies are the starting point of setRowTexts() on each adaptation, so captions put in
    // for one firmware version do not carry over to the next file.
    baseRowsE_ = EvCodesE->FixedColText().Lines();
    baseRowsZ_ = EvCodesZ->FixedColText().Lines();
    FormCreate();
    MarkBuilt();
}

TpanTarsel_2::~TpanTarsel_2() = default;

TDataModule* TpanTarsel_2::Map() const
{
    return ParameterTarsel;
}

// Row 0 of column 1 is the column's header, read from whichever communication grid the layout
// uses.
QString TpanTarsel_2::radioRowCaption() const
{
    return commun_->GetEditText(1, 0);
}

// --- adaptation -------------------------------------------------------------------------------

void TpanTarsel_2::adapt(const QString& versionText)
{
    TParameterTarsel* map = ParameterTarsel;
    xl_ = false;
    // The state outlasts this method, even on the early return below, until the family's
    // refreshDependent() clears it. Handlers that run meanwhile test it before they store anything
    // in the image.
    SetLoading(true);
    if (!map)
        return;
    // The count is noted before AdaptToPanelType() can change it, so that it can be put back below
    // while a panel is connected and identified.
    TParameter* zoneInfo = map->Param(QStringLiteral("StaZLCD"));
    const int zoneInfoCount = zoneInfo ? zoneInfo->ItemCount() : 0;

    // Both grids go back to the standard arrangement first, with no read-only columns, so a
    // standard file opened after a type 14 one finds nothing of the XL layout.
    CommunXL->hide();
    EvRoutXL->hide();
    Commun->SetReadOnlyCol(StringList());
    CommunXL->SetReadOnlyCol(StringList());
    commun_ = Commun;
    route_ = EvRout;

    // The base definitions first, so that no type-14 layout outlives the file that needed it.
    xl_ = map->AdaptToPanelType(PanelType());
    if (xl_) {
        CommunXL->show();
        EvRoutXL->show();
        commun_ = CommunXL;
        route_ = EvRoutXL;
    }
    // While the link polls the panel's status, the monitor's layout of it stays.
    if (zoneInfo && Link().LinkConnected.load() && Link().PanelIdentified.load())
        zoneInfo->SetItemCount(zoneInfoCount);

    // The screen's own parameters follow the map's layout.
    const auto follow = [&](const char* own, const char* of) {
        // A pair with either parameter missing is passed over and keeps its address.
        if (TParameter* o = ownParam(own); o && mapParam(of))
            o->SetAddress(mapParam(of)->Address());
    };
    follow("WinSize", "WinOMid");
    follow("SyWeek", "SyInter");
    follow("Countries", "SyRRepD");
    follow("Langs", "SyRepD");
    ownParam("ZoLCD")->SetItemOffset(mapParam("ZoLCD")->ItemOffset());

    // isHidden() reports the explicit hide() or show() made above even while the screen itself is
    // not on display; isVisible() would then be false for both grids.
    Commun->setVisible(CommunXL->isHidden());
    EvRout->setVisible(EvRoutXL->isHidden());
    Users->Loaded();
    FitGridWidth(Users);

    // The standard layout has custom descriptors 3 and 4 in these two editors; the XL layout
    // replaces them with eight of its own, numbered 3 to 10.
    for (const char* name : {"CustomLCDDescr3", "CustomLCDDescr4"})
        ShowControl(edit(name), !xl_);
    for (int i = 3; i <= 10; ++i)
        ShowControl(Get<QWidget>(QStringLiteral("CustomLCDDescrXL%1").arg(i)), xl_);

    // The expander bytes, read before the table decides whether the second one counts.
    const int byte476 = imageByte(expanderByteAddress(476));
    // expanderByteAddress() adds 218 on the XL layout, so the pair 476 and 497 is read at 694 and
    // 715. xl_ must therefore be settled before this point.
    int byte497 = imageByte(expanderByteAddress(497));
    TParameter* deExp = mapParam("DeExp");
    TParameter* zoSwing = mapParam("ZoSwing");

    // The version rules are decided in AdaptTarsel() and merely applied here, flag by flag.
    // earlyExpanders_ is kept in the object because packExpander() needs the same decision later,
    // when the user edits.
    const TarselAdaptation a = AdaptTarsel(PanelType(), ParseTarselVersion(versionText), xl_);
    earlyExpanders_ = a.earlyExpanders;
    LinkLookUp(deExp, ownParam(a.earlyExpanders ? "DeExp" : "DeExp02F"), zoSwing);
    // On these versions the second byte belongs to another setting; as zero it cannot distort the
    // expander types unpacked below.
    if (a.earlyExpanders)
        byte497 = 0;
    LinkLookUp(mapParam("ZoType"), ownParam(a.loopTypes30 ? "LType30" : "LType1"), zoSwing);
    EvCodesE->Loaded();
    FitGridWidth(EvCodesE);
    setRowTexts(a);
    ShowControl(AlaChime, a.alarmChime);

    // There is one flag per data column and none for the fixed column 0, so index 5 governs column
    // 6. pageEntered() relies on this flag to keep the cursor out of that column. A grid with too
    // few columns keeps all flags at 0.
    QStringList readOnly(Zones->ColCount() - 1, QStringLiteral("0"));
    if (readOnly.size() >= 6)
        readOnly[5] = a.pulseReadOnly ? QStringLiteral("1") : QStringLiteral("0");
    Zones->SetReadOnlyCol(StringList(readOnly));
    for (const char* name : {"PCounter1", "PCounter2", "PCounter3"})
        EnableControl(edit(name), !a.pulseReadOnly);
    PulsCouLbl->setEnabled(!a.pulseReadOnly);

    const StringList sizes = ownParam("WinSize")->LookUpList();
    mapParam("WinOSize")->SetLookUpList(sizes);
    mapParam("WinCSize")->SetLookUpList(sizes);
    ShowControl(TamAl, a.tamperAlarm);

    // The language list and its bits are set on every layout, so that nothing of the previous
    // file's layout stays behind in the hidden editor.
    TParEdit* accessCode = PravelAccCode();
    RefreshLanguageList();
    // The mask selects either the lowest three bits of the byte or the highest three, depending on
    // where the version stores the language.
    ownParam("Langs")->SetBoolinMask(a.languageLowBits ? QStringLiteral("00000111") : QStringLiteral("11100000"));
    if (a.countryLanguage) {
        ShowControl(Country, true);
        ShowControl(Lang, true);
        // The access code editor is loaded again only when PravelSpeed really changes between
        // shown and hidden, not for each file of the same kind.
        if (!PravelSpeed->isHidden()) {
            ShowControl(PravelSpeed, false);
            accessCode->Loaded();
        }
        ACP->hide();
    } else {
        ShowControl(Country, false);
        ShowControl(Lang, false);
        ACP->setVisible(a.acPower);
        if (PravelSpeed->isHidden()) {
            ShowControl(PravelSpeed, true);
            accessCode->Loaded();
        }
    }

    // Values the image holds packed, spread into the scratch block for the grids; the rows of
    // either layout start empty.
    unpackExpanders(byte476, byte497, 4);
    // The file shown before may have used the layout with more rows, so the larger count is
    // cleared. With 4 rows here and 6 in the other map, rows 5 and 6 are emptied as well.
    int rows = mapParam("CoProtE") ? mapParam("CoProtE")->ItemCount() : 0;
    if (ParameterTarselXL) {
        if (TParameter* xlProtE = ParameterTarselXL->Param(QStringLiteral("CoProtE")))
            rows = std::max(rows, xlProtE->ItemCount());
    }
    deriveProtocols(rows);

    // The descriptors: the built-in names, then the codes of the layout's custom descriptors.
    installDescriptors(xl_ ? "ZoLCDXL" : "ZoLCDGF");
    disableRestrictedRoutes();

    // Editors that belong to the XL layout alone: on the standard layout they are hidden and not
    // loaded.
    for (const char* name : {"CoCBPrf", "CoCallerID", "CoRDMPer", "CoRDMInt"}) {
        ShowControl(edit(name), xl_);
        if (xl_)
            edit(name)->Loaded();
    }
    Panes()->setFocus();
}

// Replaces the version-dependent captions in fresh copies of the base rows, then writes the result
// both as fixed column text and into the cells. The same two events lie 26 rows further down in
// EvCodesZ: row 10 matches row 36, and row 25 matches row 51.
void TpanTarsel_2::setRowTexts(const TarselAdaptation& a)
{
    TParameter* names = ownParam("EvCoDe31");
    QStringList rowsE = baseRowsE_;
    QStringList rowsZ = baseRowsZ_;
    // Grows a list that is too short with blank captions before it writes: row 36 in a list of 30
    // entries adds 7, which makes index 36 valid.
    const auto put = [](QStringList& rows, int row, const QString& text) {
        while (rows.size() <= row)
            rows.append(QString());
        rows[row] = text;
    };
    put(rowsE, 10, names->GetLookUpName(a.bypassRows ? 1 : 0));
    put(rowsZ, 36, names->GetLookUpName(a.bypassRows ? 1 : 0));
    put(rowsE, 25, names->GetLookUpName(a.bypassRows ? 3 : 2));
    put(rowsZ, 51, names->GetLookUpName(a.bypassRows ? 3 : 2));
    // Indexes 0 to 34 are kept, and the sensor captions then take 35 to 38. Without sensor rows
    // the list ends at 34, whatever the form had beyond it.
    rowsE = rowsE.mid(0, kBaseRowsE);
    if (a.sensorRows) {
        TParameter* sensors = ownParam("EvCoTarselFjXL");
        for (int i = 0; i < 4; ++i)
            put(rowsE, 35 + i, sensors->GetLookUpName(i));
    }
    EvCodesE->SetFixedColText(StringList(rowsE));
    EvCodesZ->SetFixedColText(StringList(rowsZ));
    // Row 0 is the corner and stays as it is. The loop ends at the shorter of grid and list, so
    // neither is indexed past its end.
    for (int r = 1; r < EvCodesE->RowCount() && r < rowsE.size(); ++r)
        EvCodesE->SetEditText(0, r, rowsE[r]);
    for (int r = 1; r < EvCodesZ->RowCount() && r < rowsZ.size(); ++r)
        EvCodesZ->SetEditText(0, r, rowsZ[r]);
}

// The list of column 2 depends on the row, and a cursor already standing there causes no new
// selection after a load. The selection handler is therefore run by hand.
void TpanTarsel_2::refreshDependent()
{
    bool canSelect = true;
    for (TParamGrid* g : {WinDefOGrid, WinDefCGrid}) {
        if (g->Col() == 2)
            WinDefOGridSelectCell(g, 2, g->Row(), canSelect);
    }
    TarselFamilyScreen::refreshDependent();
}

// Items count from 1 and list lines from 0, so line i is named by item i + 1 and keeps i as its
// value. A blank third name gives the line "3=2".
void TpanTarsel_2::RefreshLanguageList()
{
    TParameter* names = mapParam("Langs");
    TParameter* own = ownParam("Langs");
    StringList& list = own->LookUpListRef();
    for (int i = 0; i < list.Count(); ++i) {
        const QString name = readItem(names, i + 1).trimmed();
        list.SetStrings(i, QStringLiteral("%1=%2").arg(name.isEmpty() ? QString::number(i + 1) : name).arg(i));
    }
    if (!Loading())
        Lang->SetText();
}

// --- zones ---------------------------------------------------------------------------------------

// --- opening and closing windows ------------------------------------------------------------------

QStringList TpanTarsel_2::windowSizeList(int rawMidTime) const
{
    // WindowSizeLines() yields line numbers for the given mid time. Numbers beyond the end of the
    // size list are dropped, so a shorter list just offers fewer sizes.
    const StringList& all = ownParam("WinSize")->LookUpList();
    QStringList out;
    for (int line : WindowSizeLines(rawMidTime)) {
        if (line < all.Count())
            out.append(all[line]);
    }
    return out;
}

// Column 3 holds the derived window text and refuses the cursor. For the other columns the size
// list is cut to what the selected row's mid time allows; one parameter serves all rows, so this
// has to happen again for each row selected.
void TpanTarsel_2::WinDefOGridSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect)
{
    TParamGrid* g = gridOf(sender);
    if (ACol == 3) {
        canSelect = false;
        return;
    }
    if (!g || g->ColParams().size() < 2)
        return;
    g->ColParams()[1]->SetLookUpList(StringList(windowSizeList(g->ColParams()[0]->GetIntValue(ARow))));
}

void TpanTarsel_2::WinDefOGridSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || Loading() || g->Busy() || g->ColParams().size() < 2)
        return;
    TParEdit* ed = g->PEditor();
    // The pending entry is stored first, because the size list and the window text below read the
    // mid time back from the parameter.
    ed->UpdateParamValue();
    const int row = g->Row();
    if (g->Col() == 1) {
        TParameter* size = g->ColParams()[1];
        size->SetLookUpList(StringList(windowSizeList(g->ColParams()[0]->GetIntValue(row))));
        QString text = readItem(size, row);
        if (text.isEmpty()) {
            // The stored size runs past midnight now: the first one offered takes its place.
            writeLine(size, row, 0);
            text = readItem(size, row);
            g->SetEditText(2, row, text);
        }
    }
    TimeWindowText(g, row);
    // The window names just changed live in lookup lists that this grid shows, so it is refreshed
    // after them.
    WinSysGrid->SetText();
}

void TpanTarsel_2::WinDefOGridSetAllText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || g->ColParams().size() < 2)
        return;
    const bool open = g == WinDefOGrid;
    g->SetEditText(0, 0, mapParam(open ? "WinOpP1" : "WinClP1")->ParamName());
    // All rows are named in one pass, and a list narrowed for one row could lack the size another
    // row holds; hence the full list.
    g->ColParams()[1]->SetLookUpList(ownParam("WinSize")->LookUpList());
    for (int r = 1; r < g->RowCount(); ++r)
        TimeWindowText(g, r);
    WinSysGrid->SetText();
}

void TpanTarsel_2::TimeWindowText(TParamGrid* grid, int row)
{
    if (!grid || grid->ColParams().size() < 2)
        return;
    QString mid = grid->GetEditText(1, row);
    // The row being edited shows its pending entry.
    if (!Loading() && grid->Col() == 1 && grid->Row() == row)
        mid = grid->PEditor()->text();
    const QString text = WindowText(mid, grid->ColParams()[0]->GetIntValue(row),
                                    grid->ColParams()[1]->GetIntValue(row), timeFormat_);
    if (grid == WinDefOGrid)
        nameListLine(mapParam("WinOpP1"), row, text);
    else
        nameListLine(mapParam("WinClP1"), row - 1, text);
    grid->SetEditText(3, row, text);
}

void TpanTarsel_2::WinSysGridSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || Loading() || g->Busy())
        return;
    const int c = g->Col();
    if (c % 2 == 0)
        return;
    TParEdit* ed = g->PEditor();
    const bool windows = currentValue(ed) != 0;
    // Column 1 gives WinClP1 and column 3 gives WinClP2, since (3 + 1) / 2 is 2.
    TParameter* close = mapParam(QStringLiteral("WinClP%1").arg((c + 1) / 2).toLatin1().constData());
    const int row = g->Row();
    QString text;
    if (windows) {
        text = readItem(close, row);
    } else {
        writeLine(close, row, 0);
        text = ed->text();
    }
    g->SetEditText(c + 1, row, text);
    g->CellSetEnabled(c + 1, row, windows, ed->Modified());
}

void TpanTarsel_2::WinSysGridSetAllText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    TParameter* open = mapParam("WinOpP1");
    // The line with value 0 may be absent; the result is then negative and every closing cell
    // stays enabled.
    const int none = open->FindLookUpValue(0);
    const QString noWindows = open->GetLookUpName(none);
    // The limit admits complete pairs only: with 5 columns, c takes the values 1 and 3.
    for (int c = 1; c + 1 < g->ColCount(); c += 2) {
        for (int r = 1; r < g->RowCount(); ++r) {
            const bool closed = none >= 0 && g->GetEditText(c, r) == noWindows;
            if (closed)
                g->SetEditText(c + 1, r, noWindows);
            g->CellSetEnabled(c + 1, r, !closed, false);
        }
    }
    g->viewport()->update();
}

// --- periodic test ---------------------------------------------------------------------------------

// --- communication ------------------------------------------------------------------------------

void TpanTarsel_2::EvMessSetText(QObject*)
{
    // Any value other than 1 disables the communication grid and hides the radio group. On return
    // to 1, CommunSelectCell() decides for the current row whether that group is shown again.
    const bool on = currentValue(EvMess) == 1;
    commun_->setEnabled(on);
    commun_->SetText();
    if (!on) {
        CoRFPar->hide();
    } else if (!Loading()) {
        bool canSelect = true;
        CommunSelectCell(commun_, 1, commun_->Row(), canSelect);
    }
    for (QWidget* w : TLParGB->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EnableControl(w, on);
}

// --- routes and event codes ------------------------------------------------------------------

// --- users and sub-systems ------------------------------------------------------------------

// --- expanders --------------------------------------------------------------------------------------

bool TpanTarsel_2::packExpander(TDataInfo* image, int unit, int type)
{
    // Both addresses are checked before either byte changes, so an image that is too short stays
    // untouched and the caller does not mark it as modified. unit counts from 0.
    const int a476 = expanderByteAddress(476);
    const int a497 = expanderByteAddress(497);
    if (!image->Contains(a476, 1) || !image->Contains(a497, 1))
        return false;
    int b476 = image->Bytes()[a476];
    int b497 = image->Bytes()[a497];
    PackExpanderType(b476, b497, unit, type);
    image->Bytes()[a476] = uchar(b476);
    // Where the bus expander is not offered the second byte is another setting's (the AC loss
    // delay or the language): it is left alone.
    if (!earlyExpanders_)
        image->Bytes()[a497] = uchar(b497);
    return true;
}

// --- page change --------------------------------------------------------------------------------------

void TpanTarsel_2::pageEntered(QWidget* page)
{
    // Even columns of WinSysGrid can hold disabled cells, and column 6 of the zones can be
    // read-only, so the cursor moves to column 1 when it would otherwise rest there.
    if (page == WinArmTab) {
        if (WinSysGrid->Col() % 2 == 0)
            WinSysGrid->SetCol(1);
    } else if (page == ZonesTab) {
        if (Zones->Col() == 6 && Zones->IsReadOnlyCol(6))
            Zones->SetCol(1);
    }
}

}  // namespace pravel
