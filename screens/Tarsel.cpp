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
#include <QScopeGuard>
#include <QTabWidget>

#include <algorithm>

namespace pravel {

namespace {

constexpr int kBaseRowsE = 35;  // corner and 34 event-oriented rows of the standard layout

TParamGrid* gridOf(QObject* sender)
{
    return qobject_cast<TParamGrid*>(sender);
}

// The value of the lookup line an editor stands on; -1 without one.
int currentValue(const TParEdit* e)
{
    return e && e->Parameter() ? e->Parameter()->GetLookUpValue(e->CurrentIndex()) : -1;
}

QString readItem(TParameter* p, int index)
{
    QString text;
    if (p)
        p->UpdValues(text, index, 'R');
    return text;
}

void writeItem(TParameter* p, int index, const QString& text)
{
    if (!p)
        return;
    QString t = text;
    p->UpdValues(t, index, 'W');
}

void writeLine(TParameter* p, int index, int line)
{
    if (!p)
        return;
    QString t;
    p->SetLookUpIndex(line);
    p->UpdValues(t, index, 'W');
}

int columnOf(const TParamGrid* grid, const TParameter* p)
{
    const qsizetype i = grid && p ? grid->ColParams().indexOf(const_cast<TParameter*>(p)) : -1;
    return i < 0 ? -1 : int(i) + 1;
}

}  // namespace

TpanTarsel_2::TpanTarsel_2(QWidget* parent) : PanelScreen(parent), timeFormat_(LocaleTimeFormat())
{
    HandlerTable h;
    AddHandler(h, QStringLiteral("CommTabEnter"), &TpanTarsel_2::CommTabEnter);
    AddHandler(h, QStringLiteral("ETimer1SetText"), &TpanTarsel_2::ETimer1SetText);
    AddHandler(h, QStringLiteral("LCDDesc1SetText"), &TpanTarsel_2::LCDDesc1SetText);
    AddHandler(h, QStringLiteral("WinDefOGridSelectCell"), &TpanTarsel_2::WinDefOGridSelectCell);
    AddHandler(h, QStringLiteral("WinDefOGridSetText"), &TpanTarsel_2::WinDefOGridSetText);
    AddHandler(h, QStringLiteral("WinDefOGridSetAllText"), &TpanTarsel_2::WinDefOGridSetAllText);
    AddHandler(h, QStringLiteral("WinSysGridSetText"), &TpanTarsel_2::WinSysGridSetText);
    AddHandler(h, QStringLiteral("WinSysGridSetAllText"), &TpanTarsel_2::WinSysGridSetAllText);
    AddHandler(h, QStringLiteral("IntervalSetText"), &TpanTarsel_2::IntervalSetText);
    AddHandler(h, QStringLiteral("EvMessSetText"), &TpanTarsel_2::EvMessSetText);
    AddHandler(h, QStringLiteral("CommunSelectCell"), &TpanTarsel_2::CommunSelectCell);
    AddHandler(h, QStringLiteral("CommunSetText"), &TpanTarsel_2::CommunSetText);
    AddHandler(h, QStringLiteral("CommunSetAllText"), &TpanTarsel_2::CommunSetAllText);
    AddHandler(h, QStringLiteral("CommunBeforeSetText"), &TpanTarsel_2::CommunBeforeSetText);
    AddHandler(h, QStringLiteral("CoSysIDSetText"), &TpanTarsel_2::CoSysIDSetText);
    AddHandler(h, QStringLiteral("CBTelNoSetText"), &TpanTarsel_2::CBTelNoSetText);
    AddHandler(h, QStringLiteral("AccTypeSetText"), &TpanTarsel_2::AccTypeSetText);
    AddHandler(h, QStringLiteral("EvRoutSetText"), &TpanTarsel_2::EvRoutSetText);
    AddHandler(h, QStringLiteral("EvRoutSetAllText"), &TpanTarsel_2::EvRoutSetAllText);
    AddHandler(h, QStringLiteral("EvCodesZEnter"), &TpanTarsel_2::EvCodesZEnter);
    AddHandler(h, QStringLiteral("EvCodesEKeyPress"), &TpanTarsel_2::EvCodesEKeyPress);
    AddHandler(h, QStringLiteral("UsersSelectCell"), &TpanTarsel_2::UsersSelectCell);
    AddHandler(h, QStringLiteral("PartSelectCell"), &TpanTarsel_2::PartSelectCell);
    AddHandler(h, QStringLiteral("PartBeforeSetText"), &TpanTarsel_2::PartBeforeSetText);
    AddHandler(h, QStringLiteral("PartBeforeUpdate"), &TpanTarsel_2::PartBeforeUpdate);
    AddHandler(h, QStringLiteral("DeZEGridSetText"), &TpanTarsel_2::DeZEGridSetText);
    LoadScreen(QStringLiteral(":/forms/panTarsel_2.form"), h);

    const auto grid = [this](const char* name) { return Get<TParamGrid>(QLatin1String(name)); };
    Users = grid("Users");
    Zones = grid("Zones");
    Commun = grid("Commun");
    CommunXL = grid("CommunXL");
    EvRout = grid("EvRout");
    EvRoutXL = grid("EvRoutXL");
    EvCodesE = grid("EvCodesE");
    EvCodesZ = grid("EvCodesZ");
    WinSysGrid = grid("WinSysGrid");
    WinDefOGrid = grid("WinDefOGrid");
    WinDefCGrid = grid("WinDefCGrid");
    DeZEGrid = grid("DeZEGrid");
    Part = grid("Part");
    EvMess = edit("EvMess");
    AccType = edit("AccType");
    CBTelNo = edit("CBTelNo");
    PravelSpeed = edit("PravelSpeed");
    Interval = edit("Interval");
    Day = edit("Day");
    Hour = edit("Hour");
    Min = edit("Min");
    AlaChime = edit("AlaChime");
    TamAl = edit("TamAl");
    Country = edit("Country");
    Lang = edit("Lang");
    CoRFPar = Get<QWidget>(QStringLiteral("CoRFPar"));
    TLParGB = Get<QWidget>(QStringLiteral("TLParGB"));
    ACP = Get<QWidget>(QStringLiteral("ACP"));
    CommTab = Get<QWidget>(QStringLiteral("CommTab"));
    RoutEvent = Get<QWidget>(QStringLiteral("RoutEvent"));
    WinArmTab = Get<QWidget>(QStringLiteral("WinArmTab"));
    ZonesTab = Get<QWidget>(QStringLiteral("TabSheet1"));
    TelIndic = Get<QLabel>(QStringLiteral("TelIndic"));
    Sec = Get<QLabel>(QStringLiteral("Sec"));
    DayLbl = Get<QLabel>(QStringLiteral("DayLbl"));
    TimeLbl = Get<QLabel>(QStringLiteral("TimeLbl"));
    PulsCouLbl = Get<QLabel>(QStringLiteral("PulsCouLbl"));
    commun_ = Commun;
    route_ = EvRout;
    baseRowsE_ = EvCodesE->FixedColText().Lines();
    baseRowsZ_ = EvCodesZ->FixedColText().Lines();
    FormCreate();
    MarkBuilt();
}

TpanTarsel_2::~TpanTarsel_2() = default;

TParameter* TpanTarsel_2::mapParam(const char* name) const
{
    return ParameterTarsel ? ParameterTarsel->Param(QLatin1String(name)) : nullptr;
}

TParameter* TpanTarsel_2::ownParam(const char* name) const
{
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TpanTarsel_2::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

void TpanTarsel_2::nameListLine(TParameter* param, int line, const QString& name)
{
    if (!param)
        return;
    StringList& list = param->LookUpListRef();
    if (line < 0 || line >= list.Count())
        return;
    const QString& old = list[line];
    const qsizetype eq = old.lastIndexOf(QLatin1Char('='));
    list.SetStrings(line, name + (eq < 0 ? QString() : old.mid(eq)));
}

// --- adaptation -------------------------------------------------------------------------------

void TpanTarsel_2::AdaptToVersion(const QString& versionText)
{
    Guard(QStringLiteral("AdaptToVersion"), [&] { adapt(versionText); });
}

void TpanTarsel_2::RefreshDependentFields()
{
    Guard(QStringLiteral("RefreshDependentFields"), [&] { refreshDependent(); });
}

void TpanTarsel_2::adapt(const QString& versionText)
{
    TParameterTarsel* map = ParameterTarsel;
    xl_ = false;
    SetLoading(true);
    if (!map)
        return;
    TParameter* zoneInfo = map->Param(QStringLiteral("StaZLCD"));
    const int zoneInfoCount = zoneInfo ? zoneInfo->ItemCount() : 0;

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
        if (TParameter* o = ownParam(own); o && mapParam(of))
            o->SetAddress(mapParam(of)->Address());
    };
    follow("WinSize", "WinOMid");
    follow("SyWeek", "SyInter");
    follow("Countries", "SyRRepD");
    follow("Langs", "SyRepD");
    ownParam("ZoLCD")->SetItemOffset(mapParam("ZoLCD")->ItemOffset());

    Commun->setVisible(CommunXL->isHidden());
    EvRout->setVisible(EvRoutXL->isHidden());
    Users->Loaded();
    FitGridWidth(Users);

    for (const char* name : {"CustomLCDDescr3", "CustomLCDDescr4"})
        ShowControl(edit(name), !xl_);
    for (int i = 3; i <= 10; ++i)
        ShowControl(Get<QWidget>(QStringLiteral("CustomLCDDescrXL%1").arg(i)), xl_);

    // The expander bytes, read before the table decides whether the second one counts.
    TDataInfo* image = Block(QStringLiteral("ParData"));
    const auto imageByte = [image](int address) {
        return image && image->Contains(address, 1) ? int(image->Bytes()[address]) : 0;
    };
    const int byte476 = imageByte(expanderByteAddress(476));
    int byte497 = imageByte(expanderByteAddress(497));
    TParameter* deExp = mapParam("DeExp");
    TParameter* zoSwing = mapParam("ZoSwing");

    const TarselAdaptation a = AdaptTarsel(PanelType(), ParseTarselVersion(versionText), xl_);
    earlyExpanders_ = a.earlyExpanders;
    LinkLookUp(deExp, ownParam(a.earlyExpanders ? "DeExp" : "DeExp02F"), zoSwing);
    if (a.earlyExpanders)
        byte497 = 0;
    LinkLookUp(mapParam("ZoType"), ownParam(a.loopTypes30 ? "LType30" : "LType1"), zoSwing);
    EvCodesE->Loaded();
    FitGridWidth(EvCodesE);
    setRowTexts(a);
    ShowControl(AlaChime, a.alarmChime);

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
    ownParam("Langs")->SetBoolinMask(a.languageLowBits ? QStringLiteral("00000111") : QStringLiteral("11100000"));
    if (a.countryLanguage) {
        ShowControl(Country, true);
        ShowControl(Lang, true);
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

    // Values the image holds packed, spread into the scratch block for the grids.
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    if (temp && temp->HasBuffer() && deExp) {
        for (int n = 0; n < 4; ++n) {
            if (temp->Contains(deExp->Address() + n, 1))
                temp->Bytes()[deExp->Address() + n] = uchar(UnpackExpanderType(byte476, byte497, n));
        }
    }
    TParameter* prot = mapParam("CoProt");
    TParameter* protE = mapParam("CoProtE");
    TParameter* pulseData = mapParam("CoPuData");
    // A row whose nibble names no protocol shows none, not what the previous file left in the
    // scratch block: the rows of either layout start empty.
    if (temp && temp->HasBuffer() && protE) {
        int rows = protE->ItemCount();
        if (ParameterTarselXL) {
            if (TParameter* xlProtE = ParameterTarselXL->Param(QStringLiteral("CoProtE")))
                rows = std::max(rows, xlProtE->ItemCount());
        }
        for (int r = 1; r <= rows; ++r) {
            if (temp->Contains(protE->GetAddress(r), 1))
                temp->Bytes()[protE->GetAddress(r)] = 0;
        }
    }
    for (int r = 1; prot && protE && r <= prot->ItemCount(); ++r) {
        QString text;
        prot->UpdValues(text, r, 'R');
        int line = prot->LookUpIndex();
        if (line == kPulseProtocolsLine)
            line = ShownProtocolLine(line, pulseData->GetIntValue(r));
        if (line >= 0)
            writeLine(protE, r, line);
    }
    commun_->Loaded();
    FitGridWidth(commun_);
    commun_->SetText();

    // The descriptors: the built-in names, then the codes of the layout's custom descriptors.
    TParameter* descriptors = mapParam("ZoLCD");
    StringList list = ownParam("ZoLCD")->LookUpList();
    list.AddStrings(ownParam(xl_ ? "ZoLCDXL" : "ZoLCDGF")->LookUpList());
    descriptors->SetLookUpList(list);
    descriptors->SetLookUpGet(nullptr);
    savedDescriptors_.clear();

    if (RestrictedMode) {
        const int log = columnOf(route_, mapParam("RoLog"));
        const int bell = columnOf(route_, mapParam("RoBell"));
        const int bellDelay = columnOf(route_, mapParam("RoBellD"));
        for (int row : {3, 4, 5}) {
            route_->CellSetEnabled(bell, row, false, false);
            route_->CellSetEnabled(bellDelay, row, false, false);
        }
        route_->CellSetEnabled(log, 5, false, true);
    }

    for (const char* name : {"CoCBPrf", "CoCallerID", "CoRDMPer", "CoRDMInt"}) {
        ShowControl(edit(name), xl_);
        if (xl_)
            edit(name)->Loaded();
    }
    Panes()->setFocus();
}

void TpanTarsel_2::setRowTexts(const TarselAdaptation& a)
{
    TParameter* names = ownParam("EvCoDe31");
    QStringList rowsE = baseRowsE_;
    QStringList rowsZ = baseRowsZ_;
    const auto put = [](QStringList& rows, int row, const QString& text) {
        while (rows.size() <= row)
            rows.append(QString());
        rows[row] = text;
    };
    put(rowsE, 10, names->GetLookUpName(a.bypassRows ? 1 : 0));
    put(rowsZ, 36, names->GetLookUpName(a.bypassRows ? 1 : 0));
    put(rowsE, 25, names->GetLookUpName(a.bypassRows ? 3 : 2));
    put(rowsZ, 51, names->GetLookUpName(a.bypassRows ? 3 : 2));
    rowsE = rowsE.mid(0, kBaseRowsE);
    if (a.sensorRows) {
        TParameter* sensors = ownParam("EvCoTarselFjXL");
        for (int i = 0; i < 4; ++i)
            put(rowsE, 35 + i, sensors->GetLookUpName(i));
    }
    EvCodesE->SetFixedColText(StringList(rowsE));
    EvCodesZ->SetFixedColText(StringList(rowsZ));
    for (int r = 1; r < EvCodesE->RowCount() && r < rowsE.size(); ++r)
        EvCodesE->SetEditText(0, r, rowsE[r]);
    for (int r = 1; r < EvCodesZ->RowCount() && r < rowsZ.size(); ++r)
        EvCodesZ->SetEditText(0, r, rowsZ[r]);
}

void TpanTarsel_2::refreshDependent()
{
    bool canSelect = true;
    for (TParamGrid* g : {WinDefOGrid, WinDefCGrid}) {
        if (g->Col() == 2)
            WinDefOGridSelectCell(g, 2, g->Row(), canSelect);
    }
    SetLoading(false);
    // The zone grid's lists were named by the editors during the load: it is filled once,
    // now that all of them are.
    refillZones(true);
    if (Panes()->currentWidget() != CommTab)
        CommunSelectCell(commun_, 1, commun_->Row(), canSelect);
    CommTabEnter(nullptr);
}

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

void TpanTarsel_2::refillZones(bool descriptorsRebuilt)
{
    if (descriptorsRebuilt) {
        TParameter* descriptors = mapParam("ZoLCD");
        savedDescriptors_ = descriptors->LookUpList().Text();
        if (OtherLanguage()) {
            StringList sorted = descriptors->LookUpList();
            QStringList lines = sorted.Lines();
            std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            descriptors->SetLookUpList(StringList(lines));
        }
    }
    Zones->SetText();
}

// --- zones ---------------------------------------------------------------------------------------

void TpanTarsel_2::ETimer1SetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    const int i = e->ParamIndex();
    nameListLine(mapParam("ZoDelay"), i, QStringLiteral("%1 %2 (%3)").arg(e->text(), Sec->text()).arg(i));
    if (!Loading())
        refillZones(false);
}

void TpanTarsel_2::LCDDesc1SetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    TParameter* descriptors = mapParam("ZoLCD");
    if (!e || !descriptors)
        return;
    // A sorted list is put back in its own order first, so that each code is found in its line.
    if (!Loading() && !savedDescriptors_.isEmpty()) {
        StringList saved;
        saved.SetText(savedDescriptors_);
        descriptors->SetLookUpList(saved);
    }
    const int first = xl_ ? 53 : 59;
    const int code = e->ParamIndex() + first;
    const int line = descriptors->FindLookUpValue(code);
    if (line >= 0)
        nameListLine(descriptors, line, CustomDescriptorName(e->text(), Msg(4), line - first));
    if (!Loading())
        refillZones(true);
}

// --- opening and closing windows ------------------------------------------------------------------

QStringList TpanTarsel_2::windowSizeList(int rawMidTime) const
{
    const StringList& all = ownParam("WinSize")->LookUpList();
    QStringList out;
    for (int line : WindowSizeLines(rawMidTime)) {
        if (line < all.Count())
            out.append(all[line]);
    }
    return out;
}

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
    WinSysGrid->SetText();
}

void TpanTarsel_2::WinDefOGridSetAllText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || g->ColParams().size() < 2)
        return;
    const bool open = g == WinDefOGrid;
    g->SetEditText(0, 0, mapParam(open ? "WinOpP1" : "WinClP1")->ParamName());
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
    const int none = open->FindLookUpValue(0);
    const QString noWindows = open->GetLookUpName(none);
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

void TpanTarsel_2::IntervalSetText(QObject*)
{
    const int v = currentValue(Interval);
    EnableControl(Hour, v > 1);
    EnableControl(Min, v > 0);
    if (v == 5) {
        Day->SetParameter(ownParam("SyWeek"));
        Day->setFixedWidth(Interval->width());
        Day->Loaded();
        if (!Loading())
            writeLine(ownParam("SyWeek"), 1, 0);
    } else if (v == 6) {
        Day->SetParameter(mapParam("SyMonth"));
        Day->setFixedWidth(Hour->width());
        Day->Loaded();
        if (!Loading())
            writeItem(mapParam("SyMonth"), 1, QStringLiteral("1"));
    }
    if (v > 4) {
        EnableControl(Day, true);
    } else {
        EnableControl(Day, false);
        Day->SetParameter(nullptr);
        Day->Loaded();
        if (!Loading())
            writeItem(mapParam("SyMonth"), 1, QStringLiteral("0"));
    }
    TimeLbl->setEnabled(Min->isEnabled());
    DayLbl->setEnabled(Day->isEnabled());
    Day->SetText();
}

// --- communication ------------------------------------------------------------------------------

void TpanTarsel_2::EvMessSetText(QObject*)
{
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

void TpanTarsel_2::CommunSelectCell(QObject* sender, int ACol, int ARow, bool&)
{
    TParamGrid* g = gridOf(sender);
    if (!g || !g->CellEnabled(ACol, ARow))
        return;
    const bool rf = IsRadioProtocol(mapParam("CoProt")->GetIntValue(ARow));
    if (rf)
        UpdateRFPar(ARow);
    CoRFPar->setVisible(rf && g->isEnabled());
    QStringList readOnly(g->ColCount() - 1, QStringLiteral("0"));
    if (xl_ && g == CommunXL) {
        readOnly[0] = ACol == 1 && rf ? QStringLiteral("1") : QStringLiteral("0");
        readOnly[1] = ACol == 2 && rf ? QStringLiteral("1") : QStringLiteral("0");
    } else if (!readOnly.isEmpty()) {
        readOnly[0] = ACol == 1 && rf ? QStringLiteral("1") : QStringLiteral("0");
    }
    g->SetReadOnlyCol(StringList(readOnly));
}

void TpanTarsel_2::UpdateRFPar(int row)
{
    for (TParEdit* e : CoRFPar->findChildren<TParEdit*>()) {
        e->SetParamIndex(row);
        e->SetText();
    }
    TelIndic->setText(QStringLiteral("%1 %2").arg(commun_->GetEditText(1, 0)).arg(row));
}

QString TpanTarsel_2::telephoneText(int row)
{
    TParameter* tel = mapParam("CoTel");
    TParameter* hex = mapParam("PaAccNum");
    if (!tel || !hex)
        return QString();
    const StringList table = tel->CharConvert();
    tel->SetCharConvert(hex->CharConvert());
    const auto restore = qScopeGuard([&] { tel->SetCharConvert(table); });
    return readItem(tel, row);
}

void TpanTarsel_2::CommunBeforeSetText(QObject* sender, int ACol, int ARow, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || ACol < 0 || ACol >= g->ColParams().size() || g->ColParams()[ACol] != mapParam("CoTel"))
        return;
    if (IsRadioProtocol(mapParam("CoProtE")->GetIntValue(ARow)))
        text = telephoneText(ARow);
}

QString TpanTarsel_2::shownTelephone(const QString& text)
{
    return text.contains(QLatin1Char(' ')) ? CutAtFirstBlank(text).trimmed() : text;
}

void TpanTarsel_2::CommunSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    TParEdit* ed = g->PEditor();
    TParameter* p = ed->Parameter();
    const int row = ed->ParamIndex();
    TParameter* tel = mapParam("CoTel");
    TParameter* protE = mapParam("CoProtE");
    if (p == tel) {
        const QString shown = shownTelephone(ed->text());
        if (shown != ed->text())
            ed->setText(shown);
        return;
    }
    if (p != protE)
        return;

    const int value = currentValue(ed);
    const int old = protE->GetIntValue(row);
    const bool active = !Loading() && !ed->isHidden();
    TParameter* prefix = mapParam("CoPrf");
    const int telCol = columnOf(g, tel);
    const int prefixCol = columnOf(g, prefix);
    if (active) {
        const bool rfNew = IsRadioProtocol(value);
        if (rfNew != IsRadioProtocol(old)) {
            writeItem(tel, row, rfNew ? QLatin1String(kRadioDefaults) : QString());
            if (rfNew)
                UpdateRFPar(row);
            if (xl_)
                writeItem(prefix, row, QString());
            CoRFPar->setVisible(rfNew);
            g->SetEditText(telCol, row, rfNew ? telephoneText(row) : readItem(tel, row));
            if (xl_ && prefixCol > 0)
                g->SetEditText(prefixCol, row, readItem(prefix, row));
            ed->UpdateParamValue();
        } else if (rfNew && xl_) {
            writeItem(prefix, row, QString());
            if (prefixCol > 0)
                g->SetEditText(prefixCol, row, readItem(prefix, row));
        }
    }
    int line = ed->CurrentIndex();
    if (value == 16 || value == 17) {
        line = kPulseProtocolsLine;
        if (active) {
            writeItem(mapParam("CoPuData"), row, value == 16 ? QStringLiteral("0") : QStringLiteral("1"));
            const int from = columnOf(g, mapParam(xl_ ? "CoECForm" : "CoDataF"));
            const int to = columnOf(g, mapParam("CoAckF"));
            for (int c = from; from > 0 && c <= to; ++c)
                g->SetEditText(c, row, readItem(g->ColParams()[c - 1], row));
        }
    }
    if (active)
        writeLine(mapParam("CoProt"), row, line);
    const char* pulseColumns[] = {"CoDataF", "CoDataR", "CoAckF"};
    for (int i = 0; i < 3; ++i)
        g->CellSetEnabled(columnOf(g, mapParam(pulseColumns[i])), row, value == 15, i == 2 && !Loading());
}

void TpanTarsel_2::CommunSetAllText(QObject*)
{
    commun_->viewport()->update();
}

void TpanTarsel_2::CoSysIDSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    QWidget* focused = QApplication::focusWidget();
    if (!e || Loading() || !focused || focused->objectName().isEmpty())
        return;
    const int row = e->ParamIndex();
    const QString text = telephoneText(row);
    const int telCol = columnOf(commun_, mapParam("CoTel"));
    if (telCol > 0 && commun_->GetEditText(telCol, row) != text)
        commun_->SetEditText(telCol, row, text);
}

void TpanTarsel_2::CBTelNoSetText(QObject*)
{
    const QString shown = shownTelephone(CBTelNo->text());
    if (shown != CBTelNo->text())
        CBTelNo->setText(shown);
}

void TpanTarsel_2::AccTypeSetText(QObject*)
{
    EnableControl(CBTelNo, currentValue(AccType) == 1);
}

// --- routes and event codes ------------------------------------------------------------------

void TpanTarsel_2::EvRoutSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    TParEdit* ed = g->PEditor();
    const int row = ed->ParamIndex();
    if (ed->Parameter() != mapParam("RoBell") || (row != 1 && row != 2))
        return;
    g->CellSetEnabled(columnOf(g, mapParam("RoBellD")), row, currentValue(ed) != 0, !Loading());
}

void TpanTarsel_2::EvRoutSetAllText(QObject*)
{
    route_->viewport()->update();
}

void TpanTarsel_2::EvCodesZEnter(QObject*)
{
    EditMessages[EditMessageCount] = Msg(0);
}

void TpanTarsel_2::EvCodesEKeyPress(QObject*, QChar& key)
{
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

// --- users and sub-systems ------------------------------------------------------------------

void TpanTarsel_2::UsersSelectCell(QObject*, int ACol, int, bool& canSelect)
{
    if (ACol == 2) {
        EditMessages[EditMessageCount] = Msg(1);
        EditMessages[EditMessageCount + 2] = Msg(3);
        Users->PEditor()->SetDifferIndex(101);
    } else {
        Users->PEditor()->SetDifferIndex(0);
    }
    canSelect = true;
}

void TpanTarsel_2::PartSelectCell(QObject*, int ACol, int, bool& canSelect)
{
    if (ACol == 8)
        EditMessages[EditMessageCount] = Msg(2);
    canSelect = true;
}

void TpanTarsel_2::PartBeforeSetText(QObject*, int ACol, int, QString& text)
{
    if (ACol >= 0 && ACol < Part->ColParams().size() && Part->ColParams()[ACol] == mapParam("PaAccNum"))
        text = StripAccountNumber(text);
}

void TpanTarsel_2::PartBeforeUpdate(QObject*, QString& text)
{
    if (Part->PEditor()->Parameter() == mapParam("PaAccNum"))
        text = PadAccountNumber(text);
}

// --- expanders --------------------------------------------------------------------------------------

void TpanTarsel_2::DeZEGridSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!g || Loading() || g->Busy() || !image)
        return;
    const int type = currentValue(g->PEditor());
    const int a476 = expanderByteAddress(476);
    const int a497 = expanderByteAddress(497);
    if (type < 0 || !image->Contains(a476, 1) || !image->Contains(a497, 1))
        return;
    int b476 = image->Bytes()[a476];
    int b497 = image->Bytes()[a497];
    PackExpanderType(b476, b497, g->Row() - 1, type);
    image->Bytes()[a476] = uchar(b476);
    // Where the bus expander is not offered the second byte is another setting's (the AC loss
    // delay or the language): it is left alone.
    if (!earlyExpanders_)
        image->Bytes()[a497] = uchar(b497);
    image->SetModified(true);
}

// --- page change --------------------------------------------------------------------------------------

void TpanTarsel_2::CommTabEnter(QObject*)
{
    QTabWidget* panes = Panes();
    const bool hadFocus = panes->hasFocus();
    QWidget* page = panes->currentWidget();
    if (page == CommTab) {
        if (commun_->Col() == 1)
            commun_->SelectCell(1, commun_->Row());
        else
            commun_->SetCol(1);
    } else if (page == RoutEvent) {
        if (route_->Col() > columnOf(route_, mapParam("RoBell")))
            route_->SetCol(1);
    } else if (page == WinArmTab) {
        if (WinSysGrid->Col() % 2 == 0)
            WinSysGrid->SetCol(1);
    } else if (page == ZonesTab) {
        if (Zones->Col() == 6 && Zones->IsReadOnlyCol(6))
            Zones->SetCol(1);
    }
    if (hadFocus)
        panes->setFocus();
}

}  // namespace pravel
