/*
 * Prints the wireless comparison row by row while the open parameter block temporarily holds the
 * other file's image. Run swaps the blocks, collects the screen's controls into FControls and
 * prints or previews; its Restore object puts the blocks back when Run ends. ReportBeforePrint
 * resets the walk, then each ReportNeedData call moves FIndex, and FCol and FRow inside a grid, on
 * to the next value worth a row, which gridCell or editValues supplies. NamesDiffer is a separate
 * check on both images and swaps nothing.
 */
#include "reports/CompareWL.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/MsgTable.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/PrintHelpers.h"
#include "foundation/StartupValues.h"
#include "mainwindow/Main.h"
#include "params/DataInfo.h"
#include "params/DisplayNames.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "reports/Compare.h"
#include "reports/CompareImages.h"
#include "reports/ParValsWL.h"
#include "reports/Preview.h"
#include "screens/WLe10Names.h"
#include "screens/WLess.h"
#include "screens/WLess10.h"

#include <exception>

namespace pravel {

namespace {

TpanWLess_6* olderScreen()
{
    return DynFormAs<TpanWLess_6>(QStringLiteral("panWLess_6"));
}

TpanWLess_10* newestScreen()
{
    return DynFormAs<TpanWLess_10>(QStringLiteral("panWLess_10"));
}

TfrmCompare* compareDialog()
{
    return DynFormAs<TfrmCompare>(QStringLiteral("frmCompare"));
}

// The names readers take the block at fixed offsets: a shorter one is padded as unused.
QByteArray fullNames(QByteArray names)
{
    if (names.size() < wle10::kNamesBlockSize)
        names.append(QByteArray(wle10::kNamesBlockSize - names.size(), char(0xFF)));
    return names;
}

// With no names block open this is a full block of 0xFF, so the readers can still use their fixed
// offsets.
QByteArray openNames()
{
    return Data1 && Data1->Names ? fullNames(Data1->Names->Buffer()) : fullNames(QByteArray());
}

// Reads what the parameter's data block holds at this moment; for the parameter block that is the
// other file's image while Run is at work. A null parameter gives an empty text.
QString readItem(TParameter* p, int index)
{
    QString text;
    if (p)
        p->UpdValues(text, index, 'R');
    return text;
}

}  // namespace

TrepCompWL::TrepCompWL(QWidget* parent) : TReportForm(parent)
{
    HandlerTable handlers;
    handlers.Add<void()>(QStringLiteral("ReportBeforePrint"), [this] { ReportBeforePrint(); });
    handlers.Add<void(bool&)>(QStringLiteral("ReportNeedData"), [this](bool& more) { ReportNeedData(more); });
    handlers.Add<void()>(QStringLiteral("ReportAfterPrint"), [this] { ReportAfterPrint(); });
    handlers.Add<void(bool&)>(QStringLiteral("TitleBeforePrint"), [this](bool& band) { TitleBeforePrint(band); });
    const LoadedForm form = LoadReportForm(QStringLiteral(":/forms/repCompWL.form"), handlers);
    CurTitle = form.Get<TQRLabel>(QStringLiteral("CurTitle"));
    CurPHeader = form.Get<TQRLabel>(QStringLiteral("CurPHeader"));
    FileName = form.Get<TQRLabel>(QStringLiteral("FileName"));
    CurMemFile = form.Get<TQRLabel>(QStringLiteral("CurMemFile"));
    CurContain = form.Get<TQRLabel>(QStringLiteral("CurContain"));
    CurDataLbl = form.Get<TQRLabel>(QStringLiteral("CurDataLbl"));
    CurDisk = form.Get<TQRLabel>(QStringLiteral("CurDisk"));
    CurMem = form.Get<TQRLabel>(QStringLiteral("CurMem"));
}

TrepCompWL::~TrepCompWL() = default;

void TrepCompWL::ReportBeforePrint()
{
    CurTitle->SetCaption(windowTitle());
    CurPHeader->SetCaption(windowTitle());
    TfrmCompare* dialog = compareDialog();
    FAllData = dialog && dialog->AllData();
    FIndex = 0;
    // -1 means that no cell of the current row has been visited yet; gridCell turns it into 1,
    // since column 0 holds the row titles. Rows start at 1 because row 0 holds the headings.
    FCol = -1;
    FRow = 1;
    FGroupCaption.clear();
    // A run that ended early must not hand a held row or tone label to the next one.
    PendingRow = false;
    HeldRow = Values();
    LastToneLabel.clear();
    FSingleColGrids.clear();
    QWidget* screen = WirelessScreenForm();
    if (screen) {
        // From these grids only column 1 is reported: gridCell goes to the next row after a single
        // cell.
        for (const char* name : {"ZoneNum", "KFobRN", "KPadRN"}) {
            if (auto* g = screen->findChild<TParamGrid*>(QLatin1String(name)))
                FSingleColGrids.append(g);
        }
    }
    FIntToneText = IntToneText(screen);
    FExtToneText = ExtToneText(screen);
    if (!olderScreen()) {
        if (TpanWLess_10* newest = newestScreen())
            newest->PrepareCompareLists();
    }
    FAnyRow = false;
}

void TrepCompWL::TitleBeforePrint(bool&)
{
    TfrmCompare* dialog = compareDialog();
    CurContain->SetCaption(dialog ? dialog->ViewText() : QString());
    CurMemFile->SetCaption(QStringLiteral("Untitled"));
    const int type = Data1 ? Data1->CPType : 0;
    if (type == 11) {
        TpanWLess_6* older = olderScreen();
        auto* cpid = older ? older->findChild<TParEdit*>(QStringLiteral("CPID")) : nullptr;
        FileName->SetCaption(cpid ? readItem(cpid->Parameter(), 1) : QString());
    } else if (frmFind && frmFind->Sort && frmFind->Sort->Active()) {
        // The current record of the find list is the other file: Run takes the id of the image it
        // loads from this same record.
        FileName->SetCaption(frmFind->Sort->FieldByName(kFieldNameCust).AsString());
    }
    if (!Data1 || Data1->CurCustId == 0 || !Data1->Customer)
        return;
    // A record that cannot be read leaves the caption as it stands.
    try {
        if (type == 11) {
            CurMemFile->SetCaption(MainForm && MainForm->CurCPName ? MainForm->CurCPName->text() : QString());
            return;
        }
        db::DataSet& c = *Data1->Customer;
        const QString name = c.FieldByName(kFieldNameCust).AsString();
        if (c.FieldByName(QStringLiteral("Default")).AsBoolean())
            CurMemFile->SetCaption(CPModelName(name, c.FieldByName(kFieldPanelType).AsInteger(),
                                               c.FieldByName(kFieldVersion).AsString()));
        else
            CurMemFile->SetCaption(name);
    } catch (const std::exception&) {
    }
}

void TrepCompWL::ReportAfterPrint()
{
    if (TpanWLess_10* newest = newestScreen())
        newest->RefreshCommunFields(true);
}

// Needs a grid with cells, which ReportNeedData checks first. With ColCount 3 and RowCount 3
// successive calls visit (1,1), (2,1), (1,2) and (2,2); then FRow reaches 3, goes back to 1 and
// FIndex moves to the next control.
TrepCompWL::Values TrepCompWL::gridCell(TParamGrid* g)
{
    if (FCol == -1)
        FCol = 1;
    Values v;
    v.label = g->GetEditText(0, 0) + QLatin1Char(' ') + g->GetEditText(0, FRow) + QStringLiteral(" - ") +
              g->GetEditText(FCol, 0);
    const QList<TParameter*>& cols = g->ColParams();
    // ColParams has no entry for the title column, so grid column 1 reads cols[0]. A column past
    // the end of the list leaves the B text empty.
    if (FCol - 1 < cols.size()) {
        v.b = readItem(cols[FCol - 1], FRow);
        if (g->BeforeSetText())
            g->BeforeSetText()(g, FCol - 1, FRow, v.b);
    }
    // A must come from the grid's own text: a parameter read would now give the other file's
    // value.
    v.a = g->GetEditText(FCol, FRow);
    ++FCol;
    if (FCol >= g->ColCount() || FSingleColGrids.contains(g)) {
        FCol = -1;
        ++FRow;
    }
    // A grid ends once its last row is walked, also one that has fewer rows than the walk.
    if (FRow >= g->RowCount()) {
        FRow = 1;
        ++FIndex;
    }
    return v;
}

// Takes B through the parameter and A from the control, except for the language and default-set
// names, where both sides are derived from the images. An editor in TonesGrb without a label
// borrows the label of the last labelled one, so the order of the walk matters: a labelled editor
// "X" prints as "X" plus the external tone text, and the unlabelled one after it as "X" plus the
// internal one.
bool TrepCompWL::editValues(QWidget* c, Values& v)
{
    TParEdit* e = wlwalk::ReportedEdit(c);
    if (!e)
        return false;
    TParameter* p = e->Parameter();
    v.label = wlwalk::EditLabel(e);
    if (e->parentWidget() && e->parentWidget()->objectName() == QLatin1String("TonesGrb")) {
        if (v.label.isEmpty()) {
            v.label = LastToneLabel + QLatin1Char(' ') + FIntToneText;
        } else {
            LastToneLabel = v.label;
            v.label += QLatin1Char(' ') + FExtToneText;
        }
    }
    const QString name = e->objectName();
    // Null while the older screen exists, so the special cases by editor name below apply to the
    // newest screen only.
    TpanWLess_10* newest = olderScreen() ? nullptr : newestScreen();
    const QByteArray b = Data1 && Data1->ParData ? Data1->ParData->Buffer() : QByteArray();
    bool aDone = false;
    if (newest && (name == QLatin1String("SyLangNew") || name == QLatin1String("FaCurLang"))) {
        // Both sides by the same reader: the editor writes the name as its list does, the
        // reader as the names block or the panel's texts do, and a file without a names block
        // names its language as the other file does.
        v.b = newest->ImageLanguageName(b, fullNames(FOtherNames));
        v.a = newest->ImageLanguageName(FCurImage, openNames());
        v.caseBlind = true;
        // Keeps the A text just derived from being overwritten by the editor's text at the end.
        aDone = true;
    } else if (newest && name == QLatin1String("FaCurDef")) {
        v.b = newest->ImageDefaultSetName(b, fullNames(FOtherNames));
        v.a = newest->ImageDefaultSetName(FCurImage, openNames());
        aDone = true;
    } else if (newest && name == QLatin1String("SyFaCurDef") && !(newest->IsT15() && newest->NamesOwnDefaultSet())) {
        // The stored number counts from 0 and the printed one from 1: a stored 2 prints as the
        // default word and 3. A is still the editor's own text.
        v.b = newest->DefaultWordText() + QLatin1Char(' ') + QString::number((p ? p->GetIntValue(1) : 0) + 1);
    } else {
        v.b = readItem(p, e->ParamIndex());
        if (e->BeforeSetText())
            e->BeforeSetText()(e, v.b);
    }
    // A check box is compared by its state, index 1 on either side counting as ticked. This
    // replaces the B text set above.
    if (wlwalk::ShowsCheckBox(e)) {
        v.b = wlwalk::CheckText(p->LookUpIndex() == 1);
        v.a = wlwalk::CheckText(e->CurrentIndex() == 1);
    } else if (!aDone) {
        v.a = e->text();
    }
    return true;
}

void TrepCompWL::put(const QString& label, const QString& b, const QString& a)
{
    CurDataLbl->SetCaption(label);
    CurDisk->SetCaption(b);
    CurMem->SetCaption(a);
}

// Delivers one row per call, or ends the report with moreData false. Controls that are gone,
// hidden, without a value or, unless all data is wanted, equal on both sides are passed over
// inside the loop.
void TrepCompWL::ReportNeedData(bool& moreData)
{
    static const QString indent = QStringLiteral("    ");
    if (PendingRow) {
        PendingRow = false;
        put(indent + HeldRow.label, HeldRow.b, HeldRow.a);
        moreData = true;
        return;
    }
    put(QString(), QString(), QString());
    for (;;) {
        if (FIndex >= FControls.size()) {
            moreData = false;
            if (!FAnyRow)
                MsgBox(MsgText(122), windowTitle(), MB_ICONINFORMATION);
            return;
        }
        QWidget* c = FControls[FIndex];
        Values v;
        // FControls holds guarded pointers, so a control destroyed since the list was made reads
        // as null here.
        if (!c || !wlwalk::Shown(c)) {
            ++FIndex;
            continue;
        }
        if (auto* g = qobject_cast<TParamGrid*>(c)) {
            if (!wlwalk::GridHasCells(g)) {
                ++FIndex;
                continue;
            }
            v = gridCell(g);
        } else {
            // Moved on before the editor is read, so that a skipped editor cannot be met again.
            // For a grid gridCell does this itself after the last cell.
            ++FIndex;
            if (!editValues(c, v))
                continue;
        }
        const Qt::CaseSensitivity cs = v.caseBlind ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // A value without a label is dropped even when all data is listed. Blanks at either end do
        // not count as a difference.
        if (v.label.isEmpty() || (!FAllData && v.b.trimmed().compare(v.a.trimmed(), cs) == 0))
            continue;
        FAnyRow = true;
        moreData = true;
        bool grouped = false;
        const QString group = wlwalk::GroupCaption(c, grouped);
        // A group "G" with two values takes three calls: the first prints "G" alone and holds the
        // first value, the second prints that value indented, the third prints the second value
        // indented. Leaving a group for ungrouped controls prints no header.
        if (group != FGroupCaption) {
            FGroupCaption = group;
            if (group.isEmpty()) {
                put(v.label, v.b, v.a);
            } else {
                // The group's header row first; the value follows indented at the next call.
                PendingRow = true;
                HeldRow = v;
                put(group, QString(), QString());
            }
        } else {
            put(group.isEmpty() ? v.label : indent + v.label, v.b, v.a);
        }
        return;
    }
}

namespace {

class WirelessCompare : public WirelessCompareService {
public:
    void Run(TfrmCompare& dialog, bool print) override;
    bool NamesDiffer(const QByteArray& b, const QByteArray& otherNames) override;
};

// Tells whether the language names or the default sets of the two files differ. Without the newest
// screen or an open parameter block the answer is false.
bool WirelessCompare::NamesDiffer(const QByteArray& b, const QByteArray& otherNames)
{
    TpanWLess_10* newest = newestScreen();
    if (!newest || !Data1 || !Data1->ParData)
        return false;
    // This is the open file only as long as the block has not been lent out, so the check has to
    // run outside Run's swap.
    const QByteArray& a = Data1->ParData->Buffer();
    const QByteArray names = openNames();
    if (newest->ImageLanguageName(b, fullNames(otherNames)).compare(newest->ImageLanguageName(a, names),
                                                                     Qt::CaseInsensitive) != 0)
        return true;
    if (RestrictedMode) {
        auto* map = qobject_cast<TDataModule*>(FindParamModule(QStringLiteral("ParamWLe10")));
        TParameter* p = map ? map->Param(QStringLiteral("FaCurDefault")) : nullptr;
        const int at = p ? p->Address() : -1;
        // A location missing from either image counts as no difference.
        if (at < 0 || at >= a.size() || at >= b.size())
            return false;
        // Only the two lowest bits are compared: 0x05 and 0x09 both give 1 and count as equal.
        return (uchar(a[at]) & 3) != (uchar(b[at]) & 3);
    }
    return newest->ImageDefaultSetName(b, fullNames(otherNames)) != newest->ImageDefaultSetName(a, names);
}

// Leaves before anything is swapped when the dialog's comparison or the printer check says no, or
// when the report form is not there.
void WirelessCompare::Run(TfrmCompare& dialog, bool print)
{
    if (!dialog.CompareImages() || !CheckPrinter())
        return;
    const QString name = QStringLiteral("repCompWL");
    ShowDynForm(name, dfCreate);
    auto* rep = DynFormAs<TrepCompWL>(name);
    if (!rep)
        return;
    rep->CurTitle->SetCaption(rep->windowTitle());
    rep->CurPHeader->SetCaption(rep->windowTitle());
    const int type = Data1->CPType;
    TpanWLess_6* older = olderScreen();
    TpanWLess_10* newest = older ? nullptr : newestScreen();
    // Copies by value: the bytes have to outlive the swap below, which replaces the contents of
    // the block they come from.
    const QByteArray a = Data1->ParData->Buffer();
    const bool aModified = Data1->ParData->Modified();
    const QByteArray temp = Data1->Temp ? Data1->Temp->Buffer() : QByteArray();
    if (type == 10 || type == 15) {
        rep->FOtherNames = dialog.FOtherNames;
        rep->FCurImage = a;
    }
    // Whatever happens below, the open file's blocks and the screen's lists come back.
    struct Restore {
        // The members refer to locals of Run declared before this object, so they are still alive
        // when its destructor runs, also when an exception leaves Run.
        const QByteArray& a;
        bool aModified;
        const QByteArray& temp;
        TpanWLess_10* newest;
        ~Restore()
        {
            Data1->ParData->SetBuffer(a);
            // Set after the buffer, so that the flag ends as it was before the report, whatever
            // loading the buffer did to it.
            Data1->ParData->SetModified(aModified);
            if (Data1->Temp)
                Data1->Temp->SetBuffer(temp);
            if (newest)
                newest->RestoreAfterCompare();
        }
    } restore{a, aModified, temp, newest};
    if (newest)
        newest->SetReportLoading(true);
    const int idCust = frmFind->Sort->FieldByName(kFieldIdCust).AsInteger();
    const QByteArray b = Data1->Data
                             .Scalar(QStringLiteral("SELECT hexpar FROM customer WHERE id_cust = ?"), {idCust})
                             .toByteArray();
    // With an open image of 512 bytes, an image of 500 gets 12 bytes of 0x00, so every address of
    // the open image can be read. A longer one is kept whole.
    Data1->ParData->SetBuffer(b.size() < a.size() ? PaddedImage(b, a.size()) : b);
    // Cleared so that no value derived from the open file is left. The derivation below must
    // follow the swap, as it is meant to work from the other image.
    if (Data1->Temp)
        Data1->Temp->SetBuffer(QByteArray(temp.size(), '\0'));
    if (older)
        older->DeriveTempValues();
    else if (newest)
        newest->DeriveTempValues();
    rep->FControls = wlwalk::ScreenControls(MainForm ? MainForm->DockedPanes() : nullptr);
    // The report has to be finished when either call returns: the open file's image comes back as
    // soon as Run ends.
    if (print)
        PrintReport(*rep->Report, true, &dialog);
    else
        TfrmPreview::ShowReport(rep->Report, &dialog);
}

}  // namespace

void InstallWirelessCompare()
{
    // Static because the service is handed over by pointer and must outlive this call.
    static WirelessCompare service;
    SetWirelessCompareService(&service);
}

}  // namespace pravel
