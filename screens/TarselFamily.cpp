/*
 * Keeps lookup lists, grid cells and stored parameters in step for the screens of one panel
 * family, both while a file loads and while the user edits. A derived screen supplies the map, the
 * active grids in commun_ and route_ and a few hooks; it calls AddFamilyHandlers() before its form
 * is loaded and BindFamilyComponents() afterwards. During adaptation, packed image values are
 * spread into a scratch block for the grids and the descriptor list is built; refreshDependent()
 * then ends the loading state and fills the zones. Handlers that store derived values test
 * Loading() first, so a load does not alter the file.
 */
#include "screens/TarselFamily.h"

#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/ParamModule.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "screens/TarselLogic.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>

#include <algorithm>

namespace pravel {

TarselFamilyScreen::TarselFamilyScreen(QWidget* parent) : PanelScreen(parent) {}

TarselFamilyScreen::~TarselFamilyScreen() = default;

// The table is handed to the form loader, so this must run before the form is loaded. The two
// event-code handlers get their names from the caller, which lets a form use its own names for
// them.
void TarselFamilyScreen::AddFamilyHandlers(HandlerTable& h, const QString& codesEnter, const QString& codesKeyPress)
{
    using S = TarselFamilyScreen;
    AddHandler(h, QStringLiteral("CommTabEnter"), &S::CommTabEnter);
    AddHandler(h, QStringLiteral("ETimer1SetText"), &S::ETimer1SetText);
    AddHandler(h, QStringLiteral("LCDDesc1SetText"), &S::LCDDesc1SetText);
    AddHandler(h, QStringLiteral("IntervalSetText"), &S::IntervalSetText);
    AddHandler(h, QStringLiteral("EvMessSetText"), &S::EvMessSetText);
    AddHandler(h, QStringLiteral("CommunSelectCell"), &S::CommunSelectCell);
    AddHandler(h, QStringLiteral("CommunSetText"), &S::CommunSetText);
    AddHandler(h, QStringLiteral("CommunSetAllText"), &S::CommunSetAllText);
    AddHandler(h, QStringLiteral("CommunBeforeSetText"), &S::CommunBeforeSetText);
    AddHandler(h, QStringLiteral("CoSysIDSetText"), &S::CoSysIDSetText);
    AddHandler(h, QStringLiteral("CBTelNoSetText"), &S::CBTelNoSetText);
    AddHandler(h, QStringLiteral("AccTypeSetText"), &S::AccTypeSetText);
    AddHandler(h, QStringLiteral("EvRoutSetText"), &S::EvRoutSetText);
    AddHandler(h, QStringLiteral("EvRoutSetAllText"), &S::EvRoutSetAllText);
    AddHandler(h, codesEnter, &S::EvCodesZEnter);
    AddHandler(h, codesKeyPress, &S::EvCodesEKeyPress);
    AddHandler(h, QStringLiteral("UsersSelectCell"), &S::UsersSelectCell);
    AddHandler(h, QStringLiteral("PartSelectCell"), &S::PartSelectCell);
    AddHandler(h, QStringLiteral("PartBeforeSetText"), &S::PartBeforeSetText);
    AddHandler(h, QStringLiteral("PartBeforeUpdate"), &S::PartBeforeUpdate);
    AddHandler(h, QStringLiteral("DeZEGridSetText"), &S::DeZEGridSetText);
}

// The lookups go by component name and need a loaded form. commun_ is not set here: the derived
// constructor must do it before any handler uses it.
void TarselFamilyScreen::BindFamilyComponents()
{
    const auto grid = [this](const char* name) { return Get<TParamGrid>(QLatin1String(name)); };
    Users = grid("Users");
    Zones = grid("Zones");
    EvRout = grid("EvRout");
    DeZEGrid = grid("DeZEGrid");
    Part = grid("Part");
    EvMess = edit("EvMess");
    AccType = edit("AccType");
    CBTelNo = edit("CBTelNo");
    Interval = edit("Interval");
    Day = edit("Day");
    Hour = edit("Hour");
    Min = edit("Min");
    CoRFPar = Get<QWidget>(QStringLiteral("CoRFPar"));
    TLParGB = Get<QWidget>(QStringLiteral("TLParGB"));
    CommTab = Get<QWidget>(QStringLiteral("CommTab"));
    RoutEvent = Get<QWidget>(QStringLiteral("RoutEvent"));
    ZonesTab = Get<QWidget>(QStringLiteral("TabSheet1"));
    TelIndic = Get<QLabel>(QStringLiteral("TelIndic"));
    Sec = Get<QLabel>(QStringLiteral("Sec"));
    DayLbl = Get<QLabel>(QStringLiteral("DayLbl"));
    TimeLbl = Get<QLabel>(QStringLiteral("TimeLbl"));
    route_ = EvRout;
}

// --- helpers ------------------------------------------------------------------------------------

TParameter* TarselFamilyScreen::mapParam(const char* name) const
{
    return mapParam(QLatin1String(name));
}

// Map() is asked on each call and no map pointer is kept here. Without a map the result is null.
TParameter* TarselFamilyScreen::mapParam(const QString& name) const
{
    TDataModule* map = Map();
    return map ? map->Param(name) : nullptr;
}

TParameter* TarselFamilyScreen::ownParam(const char* name) const
{
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TarselFamilyScreen::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

// Column 0 is the fixed one, so the first parameter of the grid is column 1. The result is -1 for
// a null argument or a parameter the grid lacks, which is how callers recognise optional columns
// such as CoPrf.
int TarselFamilyScreen::columnOf(const TParamGrid* grid, const TParameter* p)
{
    const qsizetype i = grid && p ? grid->ColParams().indexOf(const_cast<TParameter*>(p)) : -1;
    return i < 0 ? -1 : int(i) + 1;
}

// Changes the name of a "name=value" line and keeps its value. The search is for the last equals
// sign because a name may contain one: "a=b=3" renamed to "c" becomes "c=3". A null parameter or a
// line outside the list is ignored.
void TarselFamilyScreen::nameListLine(TParameter* param, int line, const QString& name)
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

// A missing block or an address outside it reads as 0, which a caller cannot tell from a stored 0.
int TarselFamilyScreen::imageByte(int address)
{
    TDataInfo* image = Block(QStringLiteral("ParData"));
    return image && image->Contains(address, 1) ? int(image->Bytes()[address]) : 0;
}

// --- adaptation -------------------------------------------------------------------------------

void TarselFamilyScreen::refreshDependent()
{
    SetLoading(false);
    // The zone grid's lists were named by the editors during the load: it is filled once,
    // now that all of them are.
    refillZones(true);
    // With another page in front, CommTabEnter() selects no communication cell, so the radio group
    // and the read-only columns are set for the current row here.
    bool canSelect = true;
    if (Panes()->currentWidget() != CommTab)
        CommunSelectCell(commun_, 1, commun_->Row(), canSelect);
    CommTabEnter(nullptr);
}

// Counterpart of packExpander(): gives each expander a scratch byte of its own, from the address
// of DeExp upwards. Four units fill the address and the three bytes after it; a byte outside the
// block is skipped.
void TarselFamilyScreen::unpackExpanders(int byte476, int byte497, int units)
{
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    TParameter* deExp = mapParam("DeExp");
    if (!temp || !temp->HasBuffer() || !deExp)
        return;
    for (int n = 0; n < units; ++n) {
        if (temp->Contains(deExp->Address() + n, 1))
            temp->Bytes()[deExp->Address() + n] = uchar(UnpackExpanderType(byte476, byte497, n));
    }
}

// CoProt is the protocol as stored and CoProtE the scratch value shown in the grid. Each row of
// the second is worked out from the first, and the grid is loaded only when all rows are ready.
void TarselFamilyScreen::deriveProtocols(int clearRows)
{
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    TParameter* prot = mapParam("CoProt");
    TParameter* protE = mapParam("CoProtE");
    TParameter* pulseData = mapParam("CoPuData");
    // A row whose nibble names no protocol shows none, not what the previous file left in the
    // scratch block.
    if (temp && temp->HasBuffer() && protE) {
        for (int r = 1; r <= clearRows; ++r) {
            if (temp->Contains(protE->GetAddress(r), 1))
                temp->Bytes()[protE->GetAddress(r)] = 0;
        }
    }
    // UpdValues() is called for the line it leaves in LookUpIndex(); the text is not used. A
    // negative line leaves the row as cleared above.
    for (int r = 1; prot && protE && r <= prot->ItemCount(); ++r) {
        QString text;
        prot->UpdValues(text, r, 'R');
        int line = prot->LookUpIndex();
        // One stored line covers several shown protocols, and CoPuData tells them apart.
        // CommunSetText() does the reverse when the user picks one.
        if (line == kPulseProtocolsLine)
            line = ShownProtocolLine(line, pulseData->GetIntValue(r));
        if (line >= 0)
            writeLine(protE, r, line);
    }
    commun_->Loaded();
    FitGridWidth(commun_);
    commun_->SetText();
}

// The list is a copy, so the extra names do not pile up in the screen's own parameter from file to
// file. The saved order belonged to the list replaced here and is dropped with it.
void TarselFamilyScreen::installDescriptors(const char* extraList)
{
    TParameter* descriptors = mapParam("ZoLCD");
    StringList list = ownParam("ZoLCD")->LookUpList();
    if (extraList)
        list.AddStrings(ownParam(extraList)->LookUpList());
    descriptors->SetLookUpList(list);
    descriptors->SetLookUpGet(nullptr);
    savedDescriptors_.clear();
}

// In restricted mode, rows 3 to 5 lose their RoBell and RoBellD cells, and row 5 its RoLog cell
// too. The cells are those of route_, so the layout's grid has to be chosen first.
void TarselFamilyScreen::disableRestrictedRoutes()
{
    if (!RestrictedMode)
        return;
    const int log = columnOf(route_, mapParam("RoLog"));
    const int bell = columnOf(route_, mapParam("RoBell"));
    const int bellDelay = columnOf(route_, mapParam("RoBellD"));
    for (int row : {3, 4, 5}) {
        route_->CellSetEnabled(bell, row, false, false);
        route_->CellSetEnabled(bellDelay, row, false, false);
    }
    route_->CellSetEnabled(log, 5, false, true);
}

// Pass true only when the descriptor list stands in its own order: that order is saved here before
// sorting, for LCDDesc1SetText() to restore. Passing true for an already sorted list would save
// the sorted order and lose the original one.
void TarselFamilyScreen::refillZones(bool descriptorsRebuilt)
{
    if (descriptorsRebuilt) {
        TParameter* descriptors = mapParam("ZoLCD");
        savedDescriptors_ = descriptors->LookUpList().Text();
        if (OtherLanguage()) {
            StringList sorted = descriptors->LookUpList();
            QStringList lines = sorted.Lines();
            // Whole lines are sorted, so each value moves with its name and the codes stored for
            // the zones keep their meaning.
            std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            descriptors->SetLookUpList(StringList(lines));
        }
    }
    Zones->SetText();
}

// --- zones ---------------------------------------------------------------------------------------

void TarselFamilyScreen::ETimer1SetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    if (!e)
        return;
    const int i = e->ParamIndex();
    // With the text 30, the unit caption "sec" and index 2, the line is named "30 sec (2)". The
    // number keeps entries with equal times apart.
    nameListLine(mapParam("ZoDelay"), i, QStringLiteral("%1 %2 (%3)").arg(e->text(), Sec->text()).arg(i));
    if (!Loading())
        refillZones(false);
}

void TarselFamilyScreen::LCDDesc1SetText(QObject* sender)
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
    // An editor's code is the base plus its index: with base 59, the editor with index 2 looks for
    // value 61. The line is searched by value, and nothing is renamed if the list has no such
    // code.
    const int first = customDescriptorBase();
    const int line = descriptors->FindLookUpValue(e->ParamIndex() + first);
    if (line >= 0)
        nameListLine(descriptors, line, CustomDescriptorName(e->text(), Msg(4), line - first));
    if (!Loading())
        refillZones(true);
}

// --- periodic test ---------------------------------------------------------------------------------

void TarselFamilyScreen::IntervalSetText(QObject*)
{
    // The value opens the fields step by step: above 0 the minute, above 1 the hour, above 4 the
    // day. A value of 3 thus allows hour and minute but no day.
    const int v = currentValue(Interval);
    EnableControl(Hour, v > 1);
    EnableControl(Min, v > 0);
    if (v == 5) {
        // One editor serves two parameters: the day of the week for value 5 and the day of the
        // month for value 6. The parameter is exchanged before Loaded(), so that the editor loads
        // from the new one.
        Day->SetParameter(ownParam("SyWeek"));
        Day->setFixedWidth(Interval->width());
        Day->Loaded();
        // A change made by the user starts with the first choice, while a load keeps the day that
        // the file holds.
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
        // The editor is left without a parameter, and outside a load SyMonth is set to 0, so no
        // day of an earlier interval stays behind in it.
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

void TarselFamilyScreen::CommunSelectCell(QObject* sender, int ACol, int ARow, bool&)
{
    TParamGrid* g = gridOf(sender);
    if (!g || !g->CellEnabled(ACol, ARow))
        return;
    // The protocol is read from the stored parameter CoProt, not from the shown one. The group is
    // filled before it becomes visible, and stays hidden while the grid is disabled.
    const bool rf = IsRadioProtocol(mapParam("CoProt")->GetIntValue(ARow));
    if (rf)
        UpdateRFPar(ARow);
    CoRFPar->setVisible(rf && g->isEnabled());
    // A radio row's telephone field holds the radio parameters, edited in their own group; a
    // prefix column of the dialler's own ("CoPrf") goes with it, a cellular prefix does not.
    QStringList readOnly(g->ColCount() - 1, QStringLiteral("0"));
    // A read-only flag covers a whole column, though only radio rows need it. It is therefore set
    // just when the selected cell lies in that column on a radio row, and other rows can still be
    // edited.
    for (const char* name : {"CoPrf", "CoTel"}) {
        const int col = columnOf(g, mapParam(name));
        if (col > 0 && col <= readOnly.size())
            readOnly[col - 1] = ACol == col && rf ? QStringLiteral("1") : QStringLiteral("0");
    }
    g->SetReadOnlyCol(StringList(readOnly));
}

// Moves all editors of the radio group to one row; the index is set before the text, because the
// text depends on it. The label combines the grid's caption with the row number.
void TarselFamilyScreen::UpdateRFPar(int row)
{
    for (TParEdit* e : CoRFPar->findChildren<TParEdit*>()) {
        e->SetParamIndex(row);
        e->SetText();
    }
    TelIndic->setText(QStringLiteral("%1 %2").arg(radioRowCaption()).arg(row));
}

// Reads the field with the character table of PaAccNum, for contents that are not an ordinary
// telephone number. The table is swapped on the shared parameter, so the guard puts the old one
// back after readItem() has produced the text.
QString TarselFamilyScreen::telephoneText(int row)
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

// ACol is used directly as an index into the parameters, so 0 is the first of them, whereas the
// select handlers count that column as 1. The row's protocol comes from CoProtE, which
// deriveProtocols() must have filled.
void TarselFamilyScreen::CommunBeforeSetText(QObject* sender, int ACol, int ARow, QString& text)
{
    TParamGrid* g = gridOf(sender);
    if (!g || ACol < 0 || ACol >= g->ColParams().size() || g->ColParams()[ACol] != mapParam("CoTel"))
        return;
    if (IsRadioProtocol(mapParam("CoProtE")->GetIntValue(ARow)))
        text = telephoneText(ARow);
}

void TarselFamilyScreen::showUpToFirstBlank(TParEdit* e)
{
    if (!e || !e->text().contains(QLatin1Char(' ')))
        return;
    e->setText(CutAtFirstBlank(e->text()).trimmed());
}

// In the telephone and cellular prefix columns this just shortens the shown text. In the protocol
// column it carries a new choice through the row: telephone field, prefix, stored protocol, pulse
// data and the cells that may be edited.
void TarselFamilyScreen::CommunSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    TParEdit* ed = g->PEditor();
    TParameter* p = ed->Parameter();
    const int row = ed->ParamIndex();
    TParameter* tel = mapParam("CoTel");
    TParameter* protE = mapParam("CoProtE");
    if (p && (p == tel || p == mapParam("CoCelPre"))) {
        showUpToFirstBlank(ed);
        return;
    }
    if (!p || p != protE)
        return;

    const int value = currentValue(ed);
    // This must be read before UpdateParamValue() below overwrites it, as the comparison of old
    // and new value reveals a switch to or from a radio protocol.
    const int old = protE->GetIntValue(row);
    // Parameters are written only for an entry in a visible editor outside a load; otherwise the
    // handler just sets which cells are enabled.
    const bool active = !Loading() && !ed->isHidden();
    // The dialler's own prefix, where the grid has one, is part of a radio row's field.
    TParameter* prefix = mapParam("CoPrf");
    const int telCol = columnOf(g, tel);
    const int prefixCol = columnOf(g, prefix);
    if (active) {
        const bool rfNew = IsRadioProtocol(value);
        if (rfNew != IsRadioProtocol(old)) {
            // The field means something else on each side of the switch, so its old content is not
            // kept: a radio row starts with defaults, any other with an empty number.
            writeItem(tel, row, rfNew ? QLatin1String(kRadioDefaults) : QString());
            if (rfNew)
                UpdateRFPar(row);
            if (prefixCol > 0)
                writeItem(prefix, row, QString());
            CoRFPar->setVisible(rfNew);
            g->SetEditText(telCol, row, rfNew ? telephoneText(row) : readItem(tel, row));
            if (prefixCol > 0)
                g->SetEditText(prefixCol, row, readItem(prefix, row));
            ed->UpdateParamValue();
        } else if (rfNew && prefixCol > 0) {
            // From one radio protocol to another the radio parameters stay, and just the prefix is
            // emptied.
            writeItem(prefix, row, QString());
            g->SetEditText(prefixCol, row, readItem(prefix, row));
        }
    }
    int line = ed->CurrentIndex();
    // Values 16 and 17 exist in the shown list only. Both are stored as the same line of CoProt,
    // with CoPuData 0 for 16 and 1 for 17.
    if (value == 16 || value == 17) {
        line = kPulseProtocolsLine;
        if (active) {
            writeItem(mapParam("CoPuData"), row, value == 16 ? QStringLiteral("0") : QStringLiteral("1"));
            const int from = columnOf(g, mapParam(pulseReadBackFrom()));
            const int to = columnOf(g, mapParam("CoAckF"));
            // The cells are read back from their parameters to show what the choice has set. If
            // the grid lacks the first column, from is -1 and the loop does not run.
            for (int c = from; from > 0 && c <= to; ++c)
                g->SetEditText(c, row, readItem(g->ColParams()[c - 1], row));
        }
    }
    if (active)
        writeLine(mapParam("CoProt"), row, line);
    // Value 15 leaves the pulse settings to the user; any other protocol disables these three
    // cells in the row.
    const char* pulseColumns[] = {"CoDataF", "CoDataR", "CoAckF"};
    for (int i = 0; i < 3; ++i)
        g->CellSetEnabled(columnOf(g, mapParam(pulseColumns[i])), row, value == 15, i == 2 && !Loading());
}

void TarselFamilyScreen::CommunSetAllText(QObject*)
{
    commun_->viewport()->update();
}

void TarselFamilyScreen::CoSysIDSetText(QObject* sender)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    QWidget* focused = QApplication::focusWidget();
    // Texts set during a load or without a named widget in focus are not carried over to the grid.
    if (!e || Loading() || !focused || focused->objectName().isEmpty())
        return;
    const int row = e->ParamIndex();
    const QString text = telephoneText(row);
    const int telCol = columnOf(commun_, mapParam("CoTel"));
    // The radio editors work on parts of the telephone field, so the whole field is read again for
    // the grid. The cell is written only if its text differs.
    if (telCol > 0 && commun_->GetEditText(telCol, row) != text)
        commun_->SetEditText(telCol, row, text);
}

void TarselFamilyScreen::CBTelNoSetText(QObject*)
{
    showUpToFirstBlank(CBTelNo);
}

void TarselFamilyScreen::AccTypeSetText(QObject*)
{
    EnableControl(CBTelNo, currentValue(AccType) == 1);
}

// --- routes and event codes ------------------------------------------------------------------

void TarselFamilyScreen::EvRoutSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g)
        return;
    TParEdit* ed = g->PEditor();
    const int row = ed->ParamIndex();
    // Rows 1 and 2 tie RoBellD to RoBell: a bell value of 0 disables the delay. Other rows are
    // left out, so the cells that disableRestrictedRoutes() closes in rows 3 to 5 are not reopened
    // here.
    if (ed->Parameter() != mapParam("RoBell") || (row != 1 && row != 2))
        return;
    g->CellSetEnabled(columnOf(g, mapParam("RoBellD")), row, currentValue(ed) != 0, !Loading());
}

void TarselFamilyScreen::EvRoutSetAllText(QObject*)
{
    route_->viewport()->update();
}

void TarselFamilyScreen::EvCodesZEnter(QObject*)
{
    EditMessages[EditMessageCount] = Msg(0);
}

// The key is passed by reference, so a typed a arrives in the editor as A. Characters outside a to
// z pass unchanged.
void TarselFamilyScreen::EvCodesEKeyPress(QObject*, QChar& key)
{
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

// --- users and sub-systems ------------------------------------------------------------------

void TarselFamilyScreen::UsersSelectCell(QObject*, int ACol, int, bool& canSelect)
{
    // One editor serves all columns of the grid, so the setting made for column 2 has to be reset
    // to 0 when another column is selected.
    if (ACol == 2) {
        EditMessages[EditMessageCount] = Msg(1);
        EditMessages[EditMessageCount + 2] = Msg(3);
        Users->PEditor()->SetDifferIndex(101);
    } else {
        Users->PEditor()->SetDifferIndex(0);
    }
    canSelect = true;
}

void TarselFamilyScreen::PartSelectCell(QObject*, int ACol, int, bool& canSelect)
{
    if (ACol == 8)
        EditMessages[EditMessageCount] = Msg(2);
    canSelect = true;
}

// Shows the account number in its stripped form. PartBeforeUpdate() pads it again before it is
// stored, so a change to one of the two needs a matching change to the other.
void TarselFamilyScreen::PartBeforeSetText(QObject*, int ACol, int, QString& text)
{
    if (ACol >= 0 && ACol < Part->ColParams().size() && Part->ColParams()[ACol] == mapParam("PaAccNum"))
        text = StripAccountNumber(text);
}

void TarselFamilyScreen::PartBeforeUpdate(QObject*, QString& text)
{
    if (Part->PEditor()->Parameter() == mapParam("PaAccNum"))
        text = PadAccountNumber(text);
}

// --- expanders --------------------------------------------------------------------------------------

void TarselFamilyScreen::DeZEGridSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TDataInfo* image = Block(QStringLiteral("ParData"));
    if (!g || Loading() || g->Busy() || !image)
        return;
    // Grid rows count from 1 and expanders from 0, so row 3 is unit 2. A negative value stores
    // nothing.
    const int type = currentValue(g->PEditor());
    // packExpander() writes straight into the image bytes, so the image is marked as modified
    // here, and only if the bytes were within it.
    if (type >= 0 && packExpander(image, g->Row() - 1, type))
        image->SetModified(true);
}

// --- page change --------------------------------------------------------------------------------------

void TarselFamilyScreen::CommTabEnter(QObject*)
{
    QTabWidget* panes = Panes();
    // Selecting a cell can draw the focus into a grid. The tabs get it back at the end if they had
    // it, so the keyboard can go on switching pages.
    const bool hadFocus = panes->hasFocus();
    QWidget* page = panes->currentWidget();
    if (page == CommTab) {
        // If the cursor already stands in the entry column, there is no column change to act on;
        // the cell is then selected explicitly, so that the radio group follows the current row.
        const int col = communEntryColumn();
        if (commun_->Col() == col)
            commun_->SelectCell(col, commun_->Row());
        else
            commun_->SetCol(col);
    } else if (page == RoutEvent) {
        if (route_->Col() > columnOf(route_, mapParam("RoBell")))
            route_->SetCol(1);
    } else {
        pageEntered(page);
    }
    if (hadFocus)
        panes->setFocus();
}

}  // namespace pravel
