/*
 * Drives one programming screen that serves several panel types, fitting a shared parameter map to
 * the type and version of the loaded file. The constructor loads the form with its handler table
 * and looks up the components; adapt then sets lists, ranges, addresses, bit masks and visibility,
 * and refreshDependent brings the cell-dependent controls into line. The map and the controls
 * outlive a file, so adapt must also undo what an earlier file of another type changed. The
 * handlers keep linked fields consistent while the user edits, and several check the loading flag
 * so that showing a file does not alter it. Types 8 and 9 use a telephone grid whose kPima rows
 * hold packed bytes in place of a number.
 */
#include "screens/Vesko.h"

#include "foundation/StartupValues.h"
#include "params/DataInfo.h"
#include "params/Maps.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "params/Versions.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

namespace pravel {

namespace {

// The ProtType value whose rows use the telephone field for packed parameters.
constexpr int kPima = 5;
// Length of one row's telephone field, and so the distance between the same byte of two
// neighbouring rows.
constexpr int kTelBytes = 16;

// Accepts ASCII digits only and rejects empty text, signs and blanks. It sets no limit on the
// length.
bool isDecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString rangeHint(const TParameter* p)
{
    // The first range line is the one shown; without a parameter or a range the bare prefix
    // remains.
    return QStringLiteral("Character Range: ") + (p && !p->Range().IsEmpty() ? p->Range()[0] : QString());
}

void setHint(TParEdit* e, const QString& hint)
{
    if (e)
        e->setToolTip(hint);
}

}  // namespace

TpanVesko_4::TpanVesko_4(QWidget* parent) : PanelScreen(parent)
{
    // The table has to be complete before LoadScreen, which receives it together with the form.
    HandlerTable h;
    AddHandler(h, QStringLiteral("ZonesSelectCell"), &TpanVesko_4::ZonesSelectCell);
    AddHandler(h, QStringLiteral("ZonesSetText"), &TpanVesko_4::ZonesSetText);
    AddHandler(h, QStringLiteral("PanesChange"), &TpanVesko_4::PanesChange);
    AddHandler(h, QStringLiteral("TampKeySetText"), &TpanVesko_4::TampKeySetText);
    AddHandler(h, QStringLiteral("ProtocolSetText"), &TpanVesko_4::ProtocolSetText);
    AddHandler(h, QStringLiteral("AccPer19SetText"), &TpanVesko_4::AccPer19SetText);
    AddHandler(h, QStringLiteral("AccType19SetText"), &TpanVesko_4::AccType19SetText);
    AddHandler(h, QStringLiteral("Code1Enter"), &TpanVesko_4::Code1Enter);
    AddHandler(h, QStringLiteral("TabSheet6Enter"), &TpanVesko_4::TabSheet6Enter);
    AddHandler(h, QStringLiteral("EvCoZoAlKeyPress"), &TpanVesko_4::EvCoZoAlKeyPress);
    AddHandler(h, QStringLiteral("PETestPeriodTypeSetText"), &TpanVesko_4::PETestPeriodTypeSetText);
    AddHandler(h, QStringLiteral("PhonesGrdSelectCell"), &TpanVesko_4::PhonesGrdSelectCell);
    AddHandler(h, QStringLiteral("PhonesGrdSetText"), &TpanVesko_4::PhonesGrdSetText);
    AddHandler(h, QStringLiteral("PhonesGrdBeforeSetText"), &TpanVesko_4::PhonesGrdBeforeSetText);
    AddHandler(h, QStringLiteral("PimaTxCountSetText"), &TpanVesko_4::PimaTxCountSetText);
    AddHandler(h, QStringLiteral("PimaTxCountBeforeSetText"), &TpanVesko_4::PimaTxCountBeforeSetText);
    AddHandler(h, QStringLiteral("PimaTxCountBeforeUpdate"), &TpanVesko_4::PimaTxCountBeforeUpdate);
    AddHandler(h, QStringLiteral("PimaFormatBeforeSetText"), &TpanVesko_4::PimaFormatBeforeSetText);
    AddHandler(h, QStringLiteral("PimaFormatBeforeUpdate"), &TpanVesko_4::PimaFormatBeforeUpdate);
    LoadScreen(QStringLiteral(":/forms/panVesko_4.form"), h);

    // The lookups go by object name and can succeed only after LoadScreen has built the form, so a
    // component renamed there must be renamed here too.
    const auto grid = [this](const char* name) { return Get<TParamGrid>(QLatin1String(name)); };
    const auto widget = [this](const char* name) { return Get<QWidget>(QLatin1String(name)); };
    Zones = grid("Zones");
    ZoneN = grid("ZoneN");
    PhonesGrd = grid("PhonesGrd");
    EvCoZoAl = grid("EvCoZoAl");
    EvCoByp = grid("EvCoByp");
    EvCoZoTa = grid("EvCoZoTa");
    TampKey = edit("TampKey");
    KeyFunc = edit("KeyFunc");
    PrimTel = edit("PrimTel");
    BackTel = edit("BackTel");
    Protocol = edit("Protocol");
    RingDet = edit("RingDet");
    StopCommParEd = edit("StopCommParEd");
    HShake = edit("HShake");
    AccNum = edit("AccNum");
    AccPer19 = edit("AccPer19");
    AccType19 = edit("AccType19");
    TelNo19 = edit("TelNo19");
    PGM = edit("PGM");
    PETestPeriodType = edit("PETestPeriodType");
    PTHours = edit("PTHours");
    PimaTxCount = edit("PimaTxCount");
    PimaFormat = edit("PimaFormat");
    ZoneTab = widget("ZoneTab");
    CommTab = widget("CommTab");
    TelLinePar = widget("TelLinePar");
    TelLineParN = widget("TelLineParN");
    PIMASpecificGrp = widget("PIMASpecificGrp");
    GSMOptGrb = widget("GSMOptGrb");
    EvGSMGrb = widget("EvGSMGrb");
    EvCoZoTaGrb = widget("EvCoZoTaGrb");
    TelIndic = Get<QLabel>(QStringLiteral("TelIndic"));
    PTLabel = Get<QLabel>(QStringLiteral("PTLabel"));
    FormCreate();
    MarkBuilt();
}

TpanVesko_4::~TpanVesko_4() = default;

TParameter* TpanVesko_4::mapParam(const char* name) const
{
    // Null when no map exists, which is why adapt returns early in that case. Handlers use the
    // result without a check and rely on the map being there.
    return ParamVesko ? ParamVesko->Param(QLatin1String(name)) : nullptr;
}

TParameter* TpanVesko_4::ownParam(const char* name) const
{
    // These parameters belong to the screen and act as templates: their lists and ranges are
    // copied into the map's parameters and are not edited themselves.
    return Get<TParameter>(QLatin1String(name));
}

TParEdit* TpanVesko_4::edit(const char* name) const
{
    return Get<TParEdit>(QLatin1String(name));
}

// --- adaptation -------------------------------------------------------------------------------

void TpanVesko_4::adapt(const QString& version)
{
    // The flag goes up before the first change, because handlers such as ProtocolSetText and
    // ZonesSetText write to the image when it is down.
    SetLoading(true);
    fireInList_ = true;
    PIMASpecificGrp->hide();
    PhonesGrd->SetReadOnlyCol(StringList());
    if (!ParamVesko)
        return;
    const int type = PanelType();
    const bool eightOrNine = type == 8 || type == 9;
    const bool sVersion = version.startsWith(QLatin1Char('S'));
    const int n = VersionDigits(version, 3, 3);

    TParameter* zoneFunc = mapParam("ZoneFunc");
    TParameter* zoneFuN = mapParam("ZoneFuN");
    TParameter* protocol = mapParam("Protocol");
    TParameter* accNum = mapParam("AccNum");
    TParameter* pgm = mapParam("PGM");
    TParameter* bell = mapParam("Bell");
    TParameter* typeParam = mapParam("Type");
    TParameter* repRound = mapParam("RepRound");
    TParameter* keyDef = mapParam("KeyDef");

    // Zone functions and protocols start from the screen's own lists on every file.
    for (TParameter* p : {zoneFunc, zoneFuN}) {
        p->SetLookUpList(ownParam("ZoneFunc")->LookUpList());
        p->SetLookUpGet(nullptr);
    }
    protocol->SetLookUpList(ownParam("Prot")->LookUpList());
    protocol->SetLookUpGet(nullptr);
    mapParam("ProtType")->SetLookUpGet(protocol);

    TParameter* prot242 = ownParam("Prot242");
    accNum->SetRange(StringList{prot242->Range()[0]});
    setHint(AccNum, rangeHint(accNum));

    // True for types 7, 8 and 9, and for four-character versions that begin with "S2".
    // ProtocolSetText uses it to decide which protocol value restricts the account number to
    // digits.
    cesaVariant_ = (sVersion && version.size() == 4 && version[1] == QLatin1Char('2')) || type == 7 || eightOrNine;
    if (cesaVariant_) {
        StringList& lines = protocol->LookUpListRef();
        if (type == 7 || eightOrNine) {
            lines.Add(ownParam("Prot")->Range()[0]);
        } else if (type == 4) {
            lines.Delete(3);
            lines.Delete(1);
            lines.Insert(1, prot242->LookUpList()[0]);
        }
    }

    verLevel_ = VersionLevelVesko(version, type);

    TParameter* primTelNo = mapParam("PrimTelNo");
    TParameter* backTelNo = mapParam("BackTelNo");
    TParameter* callBackT = mapParam("CallBackT");
    const StringList telRange6 = ownParam("TelRange6")->Range();
    const StringList telRange7 = ownParam("TelRange7")->Range();
    // All three start from the TelRange6 range, and the branches below replace it where the
    // version level or the type calls for TelRange7.
    for (TParameter* p : {primTelNo, backTelNo, callBackT})
        p->SetRange(telRange6);
    LinkLookUp(pgm, nullptr, bell);
    pgm->SetLookUpList(ownParam("PGM6")->LookUpList());
    if (verLevel_ == 1) {
        primTelNo->SetRange(telRange7);
        backTelNo->SetRange(telRange7);
        pgm->LookUpListRef().SetStrings(1, ownParam("PGM7")->LookUpList()[0]);
    } else if (eightOrNine) {
        callBackT->SetRange(telRange7);
        pgm->LookUpListRef().SetStrings(8, ownParam("PGM_NewP")->LookUpList()[0]);
    }
    setHint(PrimTel, rangeHint(primTelNo));
    // PrimTel's range serves for both hints because the two parameters get the same range in each
    // branch above.
    setHint(BackTel, rangeHint(primTelNo));
    setHint(TelNo19, rangeHint(callBackT));

    EvCoZoTa->SetFixedColText(EvCoByp->FixedColText());
    GSMOptGrb->setVisible(type == 7);
    EvGSMGrb->setVisible(type == 7);

    // Stays null for types above 9, in which case the addresses are left as they are.
    TParameter* addresses = nullptr;
    if (type == 7) {
        EvCoZoTaGrb->show();
        Zones->hide();
        ZoneN->show();
        addresses = ownParam("PGM7");
    } else {
        EvCoZoTaGrb->hide();
        Zones->show();
        ZoneN->hide();
        if (type < 7)
            addresses = ownParam("PGM6");
        else if (eightOrNine)
            addresses = ownParam("PGM8");
    }

    repRound->SetLookUpList(mapParam("RepAtt")->LookUpList());

    if (eightOrNine) {
        // ProtocolSetText returns at once for these types, so the hidden editor has no effect on
        // the account and handshake editors.
        ShowControl(Protocol, false);
        if (n > 39)
            protocol->LookUpListRef().Add(ownParam("ProtVx030")->LookUpList()[0]);
        // The two editors exclude each other: versions below 20 show RingDet, 20 and later show
        // StopCommParEd.
        ShowControl(RingDet, n < 20);
        ShowControl(StopCommParEd, n >= 20);
        TelLinePar->hide();
        TelLineParN->show();
    } else {
        // A screen that showed a file of type 8 or 9 before gets its protocol editor back.
        ShowControl(Protocol, true);
        ShowControl(RingDet, false);
        ShowControl(StopCommParEd, false);
        TelLinePar->show();
        TelLineParN->hide();
        repRound->LookUpListRef().SetStrings(15, ownParam("RepRound")->LookUpList()[0]);
    }

    if (addresses) {
        const QList<TParameter*> all = ParamVesko->Parameters();
        // Each usable line reads "Name=number" and moves the parameter of that name. Lines without
        // an equals sign or with a number that does not parse are skipped.
        for (const QString& line : addresses->Range()) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString name = line.left(eq);
            bool ok = false;
            const int address = line.mid(eq + 1).toInt(&ok);
            if (!ok)
                continue;
            // Names are compared without regard to case and the first match ends the search.
            for (TParameter* p : all) {
                if (p->objectName().compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                p->SetAddress(address);
                // The zone columns of both zone grids move together, also back to their place
                // for a file of another layout.
                if (name.compare(QLatin1String("ZoneFunc"), Qt::CaseInsensitive) == 0) {
                    zoneFuN->SetAddress(address);
                    bell->SetAddress(address);
                    typeParam->SetAddress(address);
                }
                break;
            }
        }
    }

    StringList& zoneTypes = typeParam->LookUpListRef();
    if (eightOrNine) {
        // The count check keeps a second file of type 8 or 9 from appending the same lines again.
        // The longer list goes with a mask of two bits in place of one.
        if (zoneTypes.Count() < 4) {
            zoneTypes.AddStrings(ownParam("ZoTyPIC18")->LookUpList());
            typeParam->SetBoolinMask(QStringLiteral("01100000"));
        }
    } else {
        // The mask is put back only if lines were removed, because the longer list and the wider
        // mask are set together above.
        bool deleted = false;
        while (zoneTypes.Count() > 2) {
            zoneTypes.Delete(2);
            deleted = true;
        }
        if (deleted)
            typeParam->SetBoolinMask(QStringLiteral("00100000"));
    }
    // Zones 5 to 8 of type 9 do not exist; a screen reused for another type offers them again.
    for (TParamGrid* g : {Zones, EvCoZoAl, EvCoByp}) {
        for (int row = 5; row <= 8 && row < g->RowCount(); ++row) {
            for (int col = 1; col <= 2 && col < g->ColCount(); ++col)
                g->CellSetEnabled(col, row, type != 9, false);
        }
    }

    const bool periodicTest = eightOrNine && n > 16;
    if (periodicTest) {
        // Byte 20 of the scratch block holds the on/off choice of the test, byte 21 the period to
        // restore when it is switched on. The choice is derived from the image, where a period of
        // 0 means off.
        TDataInfo* image = Block(QStringLiteral("ParData"));
        TDataInfo* temp = Block(QStringLiteral("Temp"));
        const int at = mapParam("SyTestPeriod")->Address();
        if (image && temp && temp->Contains(20, 2)) {
            const bool hours = image->Contains(at, 1) && image->Bytes()[at] != 0;
            temp->Bytes()[20] = hours ? 1 : 0;
            // Until the user switches off a stored period, switching the test on starts it at 1.
            temp->Bytes()[21] = 1;
        }
    } else if (TDataInfo* temp = Block(QStringLiteral("Temp")); temp && temp->Contains(20, 2)) {
        // Nothing of an earlier file's periodic test stays in the hidden editor.
        temp->Bytes()[20] = 0;
        temp->Bytes()[21] = 0;
    }
    ShowControl(PETestPeriodType, periodicTest);
    ShowControl(PTHours, periodicTest);
    PTLabel->setVisible(periodicTest);

    TParameter* keypads = mapParam("Keypads");
    TParameter* keyFun = mapParam("KeyFun");
    StringList& keyLines = keyDef->LookUpListRef();
    if (FeatureSupportedVesko(version, 1, type)) {
        // Guards against adding the third line twice when two such files follow each other.
        if (keyLines.Count() < 3)
            keyLines.Add(Msg(5) + QStringLiteral("=2"));
        keyDef->SetParamName(Msg(4));
        // A third value needs a second mask bit. The KeyFun and Keypads masks each move one place
        // to make room, so the three must be changed together or they overlap.
        keyDef->SetBoolinMask(QStringLiteral("00001100"));
        keypads->SetBoolinMask(QStringLiteral("01100000"));
        keyFun->SetBoolinMask(QStringLiteral("00010000"));
    } else {
        if (keyLines.Count() > 2)
            keyLines.Delete(2);
        keyDef->SetParamName(Msg(3));
        keyDef->SetBoolinMask(QStringLiteral("00000100"));
        keypads->SetBoolinMask(QStringLiteral("00110000"));
        keyFun->SetBoolinMask(QStringLiteral("00001000"));
    }
    // The caption follows the parameter name chosen above, so it has to be set last.
    if (auto* caption = Get<QLabel>(QStringLiteral("TampKeyLabel")))
        caption->setText(keyDef->ParamName() + QLatin1Char(':'));
}

void TpanVesko_4::refreshDependent()
{
    bool canSelect = true;
    ZonesSelectCell(nullptr, Zones->Col(), Zones->Row(), canSelect);
    Zones->viewport()->update();
    // PanesChange selects a telephone cell only while the communication page is in front, so for
    // other pages the row's state is refreshed here directly.
    if (Panes()->currentWidget() != CommTab)
        PhonesGrdSelectCell(PhonesGrd, 1, PhonesGrd->Row(), canSelect);
    PanesChange(Panes());
}

// --- zones ------------------------------------------------------------------------------------------

void TpanVesko_4::ZonesSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect)
{
    canSelect = true;
    if (ACol != 1)
        return;
    const bool first = ARow == 1;
    if (first == fireInList_)
        return;
    fireInList_ = first;
    TParameter* list = sender == ZoneN ? mapParam("ZoneFuN") : mapParam("ZoneFunc");
    if (first)
        list->SetLookUpList(ownParam("ZoneFunc")->LookUpList());
    else if (list->LookUpList().Count() > 6)
        list->LookUpListRef().Delete(6);
}

void TpanVesko_4::ZonesSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    if (!g || g->Busy())
        return;
    TParEdit* ed = g->PEditor();
    if (ed->Parameter() != mapParam("ZoneFunc") || ed->ParamIndex() != 1)
        return;
    const bool fire = ed->CurrentIndex() == 6;
    Zones->CellSetEnabled(2, 1, !fire, !Loading());
    EnableControl(PGM, !fire);
    // While loading, only the enabled states above follow the file; the stored values stay as they
    // were read.
    if (Loading() || !fire)
        return;
    TParameter* bell = mapParam("Bell");
    const int row = g->Row();
    if (bell->GetIntValue(row) == 0) {
        writeLine(bell, row, 1);
        // The value was written past the grid, so the cell text has to be brought up to date by
        // hand.
        g->SetEditText(2, row, readItem(bell, row));
    }
    TParameter* pgm = mapParam("PGM");
    if (pgm->GetIntValue(1) != 0) {
        writeLine(pgm, 1, 0);
        PGM->SetText();
    }
}

void TpanVesko_4::TampKeySetText(QObject*)
{
    EnableControl(KeyFunc, currentValue(TampKey) == 0);
}

// --- page change ------------------------------------------------------------------------------------

void TpanVesko_4::PanesChange(QObject*)
{
    QTabWidget* panes = Panes();
    // Moving a grid's cursor can take the focus from the tab bar, so it is noted here and given
    // back at the end; otherwise keyboard paging would stop at the first grid.
    const bool hadFocus = panes->hasFocus();
    QWidget* page = panes->currentWidget();
    if (page == ZoneTab) {
        // Cell (2, 1) is the one ZonesSetText may have locked, so the cursor does not stay there.
        if (Zones->Col() == 2 && Zones->Row() == 1)
            Zones->SetCol(1);
    } else if (page == CommTab && !TelLineParN->isHidden()) {
        if (PhonesGrd->Col() == 1)
            PhonesGrd->SelectCell(1, PhonesGrd->Row());
        else
            PhonesGrd->SetCol(1);
    }
    if (hadFocus)
        panes->setFocus();
}

// --- communication ----------------------------------------------------------------------------------

void TpanVesko_4::setAccountRange(int rangeLine)
{
    TParameter* accNum = mapParam("AccNum");
    accNum->SetRange(StringList{ownParam("Prot242")->Range()[rangeLine]});
    setHint(AccNum, rangeHint(accNum));
}

void TpanVesko_4::ProtocolSetText(QObject*)
{
    const int type = PanelType();
    if (type == 8 || type == 9)
        return;
    const int v = currentValue(Protocol);
    // Without the variant no protocol restricts the account range, and the number can be edited
    // for values 0 and 2 only.
    if (!cesaVariant_) {
        EnableControl(AccNum, v == 0 || v == 2);
    } else {
        bool cesa = false;
        if (type == 7) {
            EnableControl(AccNum, v == 0 || v == 2 || v == 4);
            cesa = v == 4;
        } else {
            EnableControl(AccNum, true);
            cesa = v == 1;
        }
        if (cesa) {
            setAccountRange(1);
            TParameter* accNum = mapParam("AccNum");
            // A number such as "12A4" does not fit the digits-only protocol and is replaced by
            // "1111". During loading the file's own number stays, even if it does not fit.
            if (!Loading() && !isDecimal(readItem(accNum, 1))) {
                writeItem(accNum, 1, QStringLiteral("1111"));
                AccNum->SetText();
            }
        } else {
            setAccountRange(0);
        }
    }
    EnableControl(HShake, v == 0);
}

void TpanVesko_4::AccPer19SetText(QObject*)
{
    // AccType19 comes first because the next two lines read its enabled state: TelNo19 needs both
    // AccPer19 and AccType19 at 1.
    EnableControl(AccType19, currentValue(AccPer19) == 1);
    EnableControl(TelNo19, AccType19->isEnabled() && currentValue(AccType19) == 1);
    EnableControl(PravelAccCode(), AccType19->isEnabled());
}

void TpanVesko_4::AccType19SetText(QObject*)
{
    EnableControl(TelNo19, currentValue(AccType19) == 1);
}

void TpanVesko_4::Code1Enter(QObject*)
{
    // The first of these slots is shared with TabSheet6Enter, so whichever control was entered
    // last decides its text.
    EditMessages[EditMessageCount] = Msg(1);
    EditMessages[EditMessageCount + 2] = Msg(2);
}

void TpanVesko_4::TabSheet6Enter(QObject*)
{
    EditMessages[EditMessageCount] = Msg(0);
}

void TpanVesko_4::EvCoZoAlKeyPress(QObject*, QChar& key)
{
    // Only a to z are changed, in place through the reference; digits and other keys pass as
    // typed.
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
}

// --- periodic test -------------------------------------------------------------------------------

void TpanVesko_4::PETestPeriodTypeSetText(QObject*)
{
    // adapt hides the editor where the periodic test does not apply, and the period must then stay
    // untouched.
    if (PETestPeriodType->isHidden())
        return;
    TParameter* period = mapParam("SyTestPeriod");
    TDataInfo* temp = Block(QStringLiteral("Temp"));
    const bool hasTemp = temp && temp->Contains(21, 1);
    const int v = currentValue(PETestPeriodType);
    // A negative value, one without a valid reading, counts as no period.
    const int stored = period->GetIntValue(1) < 0 ? 0 : VersionDigits(readItem(period, 1), 1, 2);
    if (v > 0) {
        // The lower limit rises to 1 while the test is on, so that 0 cannot be entered; 0 is
        // reserved for off.
        period->SetMinValue(1);
        // Restores the remembered period as two digits, for example byte 5 as "05". A period
        // already stored is kept.
        if (!Loading() && stored == 0 && hasTemp)
            writeItem(period, 1, QStringLiteral("%1").arg(int(temp->Bytes()[21]), 2, 10, QLatin1Char('0')));
        EnableControl(PTHours, true);
    } else {
        // The limit drops before "0" is written below, since 0 lies under the minimum of 1 used
        // while the test is on.
        period->SetMinValue(0);
        EnableControl(PTHours, false);
        // The editor tells its choice before and after storing it; only a period that is
        // still stored is worth remembering.
        if (hasTemp && stored != 0)
            temp->Bytes()[21] = uchar(stored > 99 ? 1 : stored);
        if (stored != 0)
            writeItem(period, 1, QStringLiteral("0"));
    }
    // Comes after the writes, so that the editor shows the period as now stored.
    PTHours->SetText();
    PTLabel->setEnabled(PTHours->isEnabled());
}

// --- telephone rows of types 8 and 9 -----------------------------------------------------------------

QString TpanVesko_4::telephoneText(int row)
{
    TParameter* tel = mapParam("TelNo");
    // Other rows show the parameter's own text; a kPima row shows its first four bytes as
    // hexadecimal digits, FF 00 00 00 giving "FF000000". Outside the image the text is empty.
    if (mapParam("ProtType")->GetIntValue(row) != kPima)
        return readItem(tel, row);
    TDataInfo* image = Block(QStringLiteral("ParData"));
    const int at = tel->GetAddress(row);
    if (!image || !image->Contains(at, 4))
        return QString();
    return QString::fromLatin1(image->Buffer().mid(at, 4).toHex().toUpper());
}

void TpanVesko_4::UpdatePIMAPar(int row)
{
    for (TParEdit* e : PIMASpecificGrp->findChildren<TParEdit*>(Qt::FindDirectChildrenOnly)) {
        // The index has to be set before the text is refreshed, or the editor would show the
        // previous row's value.
        e->SetParamIndex(row);
        e->SetText();
    }
    // Heading of the telephone column followed by the row number, so the user sees which row the
    // group edits.
    TelIndic->setText(QStringLiteral("%1 %2").arg(PhonesGrd->GetEditText(1, 0)).arg(row));
}

void TpanVesko_4::PhonesGrdSelectCell(QObject* sender, int ACol, int ARow, bool&)
{
    TParamGrid* g = gridOf(sender);
    // The header row, disabled cells and the layout without this grid are left alone.
    if (!g || TelLineParN->isHidden() || !g->CellEnabled(ACol, ARow) || ARow < 1)
        return;
    const bool pima = mapParam("ProtType")->GetIntValue(ARow) == kPima;
    // The editors are pointed at the new row before the group is shown, so that it does not appear
    // with another row's values.
    if (pima)
        UpdatePIMAPar(ARow);
    PIMASpecificGrp->setVisible(pima && g->isEnabled());
    // Set anew for each selected cell because protocols differ by row: the packed digits of a
    // kPima row are changed through the group's editors, a normal number in the cell itself.
    g->SetReadOnlyCol(StringList{ACol == 1 && pima ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0")});
}

void TpanVesko_4::PhonesGrdSetText(QObject* sender)
{
    TParamGrid* g = gridOf(sender);
    TParameter* protType = mapParam("ProtType");
    if (!g || TelLineParN->isHidden() || g->PEditor()->Parameter() != protType)
        return;
    TParEdit* ed = g->PEditor();
    const int row = g->Row();
    const int now = currentValue(ed);
    // Read before the new protocol is stored at the end; the comparison below depends on the old
    // value.
    const int old = protType->GetIntValue(row);
    // Only a choice made in the visible in-place editor may rewrite the telephone field, not a
    // refresh or a load.
    const bool acting = !Loading() && !ed->isHidden();
    if (!acting)
        return;
    // The field is reset only when the row enters or leaves kPima, as its bytes mean different
    // things on the two sides. A change between two other protocols keeps the number.
    if ((now == kPima) != (old == kPima)) {
        TParameter* tel = mapParam("TelNo");
        QString cell;
        if (now == kPima) {
            TDataInfo* image = Block(QStringLiteral("ParData"));
            const int at = tel->GetAddress(row);
            if (image && image->Contains(at, kTelBytes)) {
                // Bytes 1 to 3 become 0 and the other thirteen 0xFF, which is why the cell text
                // set below is "FF000000".
                for (int i = 0; i < kTelBytes; ++i)
                    image->Bytes()[at + i] = i >= 1 && i <= 3 ? 0 : 0xFF;
                image->SetModified(true);
            }
            cell = QStringLiteral("FF000000");
        } else {
            // Packed bytes make no telephone number, so the field is emptied and the cell takes
            // the text read back from it.
            writeItem(tel, row, QString());
            cell = readItem(tel, row);
        }
        PIMASpecificGrp->setVisible(now == kPima);
        g->SetEditText(1, row, cell);
        if (now == kPima)
            UpdatePIMAPar(row);
        else
            ed->UpdateParamValue();
    }
    writeLine(protType, row, ed->CurrentIndex());
}

void TpanVesko_4::PhonesGrdBeforeSetText(QObject*, int ACol, int ARow, QString& text)
{
    // Only column 0 of a kPima row has its text replaced; the rest keep the text passed in.
    if (TelLineParN->isHidden() || ACol != 0)
        return;
    if (mapParam("ProtType")->GetIntValue(ARow) == kPima)
        text = telephoneText(ARow);
}

void TpanVesko_4::PimaTxCountSetText(QObject*)
{
    // The grid's in-place editor is no control of the form: while it has the focus the grid
    // itself is changing the row, and the number cell is its business.
    QWidget* focused = QApplication::focusWidget();
    auto* focusedEdit = qobject_cast<TParEdit*>(focused);
    if (Loading() || !focused || focused->objectName().isEmpty() || (focusedEdit && focusedEdit->Grid()))
        return;
    const int row = PhonesGrd->Row();
    // Relies on the stored protocol. While PhonesGrdSetText is switching a row that is still the
    // old one, so the text would be that of the old protocol.
    const QString text = telephoneText(row);
    // Comparing first spares the grid a needless update.
    if (PhonesGrd->GetEditText(1, row) != text)
        PhonesGrd->SetEditText(1, row, text);
}

void TpanVesko_4::PimaTxCountBeforeSetText(QObject*, QString& text)
{
    // 255 is the stored form of "not set"; PimaTxCountBeforeUpdate makes the reverse step.
    if (text == QLatin1String("255"))
        text.clear();
}

void TpanVesko_4::PimaTxCountBeforeUpdate(QObject*, QString& text)
{
    const QString entry = text.trimmed();
    // Empty, "0" and "00" all mean "not set"; non-numeric text passes on unchanged.
    if (entry.isEmpty() || (isDecimal(entry) && entry.toInt() == 0)) {
        // "Not set" lies outside the editor's 0-15: it is stored here, then the entry
        // names the same value.
        TDataInfo* image = Block(QStringLiteral("ParData"));
        const int at = mapParam("PimaTxCount")->GetAddress(PhonesGrd->Row());
        if (image && image->Contains(at, 1)) {
            image->Bytes()[at] = 0xFF;
            image->SetModified(true);
        }
        text = QStringLiteral("255");
    }
}

void TpanVesko_4::PimaFormatBeforeSetText(QObject* sender, QString& text)
{
    auto* e = qobject_cast<TParEdit*>(sender);
    TDataInfo* image = Block(QStringLiteral("ParData"));
    TParameter* format = mapParam("PimaFormat");
    // A sender that is no editor is treated as row 1.
    const int row = e ? e->ParamIndex() : 1;
    // The field repeats every 16 bytes, so row 3 lies 32 bytes after the first.
    const int at = format->Address() + kTelBytes * (row - 1);
    if (!image || !image->Contains(at, 3)) {
        text.clear();
        return;
    }
    // The three bytes hold one decimal digit each. A byte above 9, such as the filler 0xFF, means
    // no number is stored, and the editor stays blank.
    for (int i = 0; i < 3; ++i) {
        if (image->Bytes()[at + i] > 9) {
            text.clear();
            return;
        }
    }
    // Drops the leading zeros that PimaFormatBeforeUpdate adds: "007" is shown as "7" and "000" as
    // "0".
    text = QString::number(isDecimal(text) ? text.toInt() : 0);
}

void TpanVesko_4::PimaFormatBeforeUpdate(QObject*, QString& text)
{
    // Empty or non-numeric input counts as 0 and is stored as "000"; an entry of 7 becomes "007",
    // so that each of the three digit bytes gets a value.
    const int v = isDecimal(text.trimmed()) ? text.trimmed().toInt() : 0;
    text = v >= 100 ? QString::number(v) : QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
}

}  // namespace pravel
