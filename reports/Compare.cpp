/*
 * Takes a comparison from the choice of a file to the printed report. Showing the dialog narrows
 * the list to files that fit the open one. PrintClick moves the shared frmFind->Sort dataset to
 * the chosen row, keeps copies of the open blocks and then branches: wireless types go to the
 * installed service, the others through CompareImages, which fills RepHV, and printHex, which
 * outputs it. The later steps read the other file's id from that dataset, so its position must not
 * change in between.
 */
#include "reports/Compare.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "customers/Find.h"
#include "customers/MsgTable.h"
#include "foundation/Base64.h"
#include "foundation/ColListView.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/PrintHelpers.h"
#include "foundation/Scaling.h"
#include "foundation/StandardComponents.h"
#include "foundation/StartupValues.h"
#include "mainwindow/Main.h"
#include "mainwindow/PanelScreenApi.h"
#include "reports/Comp.h"
#include "reports/CompareImages.h"
#include "reports/Preview.h"
#include "reports/ReportComponents.h"

#include <QPushButton>

namespace pravel {

bool TfrmCompare::CompareBusy = false;

namespace {

WirelessCompareService* g_wireless = nullptr;

constexpr int kNamesBlockLength = 4096;

// The file's current values, or an invalid value when its record is gone.
QVariant storedField(int idCust, const char* field)
{
    // A column name cannot be a bound value, so it goes into the SQL text through Identifier; the
    // id is bound.
    return Data1->Data.Scalar(QStringLiteral("SELECT %1 FROM customer WHERE id_cust = ?")
                                  .arg(db::Database::Identifier(QLatin1String(field))),
                              {idCust});
}

QString customerVersion()
{
    db::DataSet* c = Data1->Customer;
    return c && c->Active() ? c->FieldByName(kFieldVersion).AsString() : QString();
}

// The open image and scratch block are lent to a comparison only for the time of one print.
class BlocksKept {
public:
    BlocksKept() : par_(Data1->ParData->Buffer()), parModified_(Data1->ParData->Modified())
    {
        if (Data1->Temp)
            temp_ = Data1->Temp->Buffer();
    }
    ~BlocksKept()
    {
        // The contents are compared, and an unchanged image is left alone together with its
        // modified flag. When it is restored, the flag is set after the buffer so that the saved
        // state has the last word.
        if (Data1->ParData->Buffer() != par_) {
            Data1->ParData->SetBuffer(par_);
            Data1->ParData->SetModified(parModified_);
        }
        if (Data1->Temp && Data1->Temp->Buffer() != temp_)
            Data1->Temp->SetBuffer(temp_);
    }

private:
    QByteArray par_;
    bool parModified_;
    QByteArray temp_;
};

}  // namespace

void SetWirelessCompareService(WirelessCompareService* service)
{
    g_wireless = service;
}

WirelessCompareService* CurrentWirelessCompareService()
{
    return g_wireless;
}

// These are the same four types for which PrintReportName gives repWLess; the two lists have to
// agree.
bool IsWirelessPanelType(int panelType)
{
    return panelType == 6 || panelType == 10 || panelType == 11 || panelType == 15;
}

TfrmCompare::TfrmCompare(QWidget* parent) : TCustDialog(parent), FOtherNames(kNamesBlockLength, char(0xFF))
{
    HandlerTable handlers;
    Handle(handlers, QStringLiteral("PrintClick"), &TfrmCompare::PrintClick);
    Handle(handlers, QStringLiteral("ColLViewDblClick"), &TfrmCompare::ColLViewDblClick);
    Handle(handlers, QStringLiteral("stdCancelBtnClick"), &TfrmCompare::stdCancelBtnClick);
    const LoadedForm form = LoadForm(QStringLiteral(":/forms/frmCompare.form"), handlers);
    View = form.Get<RadioGroup>(QStringLiteral("View"));
    Preview = form.Get<QPushButton>(QStringLiteral("Preview"));
    Print = form.Get<QPushButton>(QStringLiteral("Print"));
    stdCancelBtn = form.Get<QPushButton>(QStringLiteral("stdCancelBtn"));
    ColLView = form.Get<TColListView>(QStringLiteral("ColLView"));
    // The list shares this dataset with the find dialog, so the filter set in FormShow acts on the
    // same object.
    if (frmFind)
        ColLView->SetItemSource(frmFind->Sort);
    setMinimumWidth(470);
    setMaximumWidth(557);
    setMinimumHeight(180);
    ResetConstraints(this);
}

TfrmCompare::~TfrmCompare() = default;

bool TfrmCompare::AllData() const
{
    return View->ItemIndex() == 1;
}

// Gives an empty string when no item is selected, instead of reading outside the list.
QString TfrmCompare::ViewText() const
{
    const QStringList items = View->Items();
    const int i = View->ItemIndex();
    return i >= 0 && i < items.size() ? items[i] : QString();
}

void TfrmCompare::FormShow()
{
    CenterForm(MainFormWidget(), this);
    if (!Data1 || !frmFind || !frmFind->Sort)
        return;
    const int type = Data1->CPType;
    frmFind->Sort->SetFilter(QStringLiteral("id_s_type=%1").arg(type));
    // Works on a copy so that the other filter entries survive; only PenLOut is replaced before
    // the filter is set back. Both filters must be in place before LoadItems.
    StringList filter = ColLView->Filter();
    filter.SetValue(QStringLiteral("PenLOut"), QString::number(TfrmFind::FileLevel(type, customerVersion())));
    ColLView->SetFilter(filter);
    ColLView->LoadItems();
    const bool any = ColLView->RowCount() > 0;
    Preview->setEnabled(any);
    Print->setEnabled(any);
}

// The compare report form is freed here and not after each print, so it can stay between several
// runs of one dialog. Without Data1 the type counts as 0, which is not wireless.
int TfrmCompare::FormClose(int requested)
{
    const bool wireless = IsWirelessPanelType(Data1 ? Data1->CPType : 0);
    ShowDynForm(wireless ? QStringLiteral("repCompWL") : QStringLiteral("repComp"), dfFree);
    return TCustDialog::FormClose(requested);
}

void TfrmCompare::stdCancelBtnClick(QObject*)
{
    done(mrCancel);
}

void TfrmCompare::ColLViewDblClick(QObject*)
{
    // The button state stands for a list with rows, so a double click on an empty list does
    // nothing. Passing Preview as sender selects the preview.
    if (Preview->isEnabled())
        PrintClick(Preview);
}

void TfrmCompare::PrintClick(QObject* sender)
{
    if (CompareBusy || !Data1 || !frmFind || !frmFind->Sort)
        return;
    // Moves the dataset to the focused row; the library check and CompareImages read their fields
    // from that record.
    if (!ColLView->GotoRowRecord(ColLView->FocusedRow()))
        return;
    db::DataSet& sort = *frmFind->Sort;
    const int idLib = sort.FieldByName(kFieldIdLib).AsInteger();
    // Ids below 2 and the current library need no passcode. In restricted mode with library 2
    // current, a file of library 3 asks for one and a file of library 1 does not.
    if (idLib >= 2 && idLib != Data1->CurLibId && RestrictedMode) {
        const QString caption =
            MsgText(39) + QStringLiteral(" - ") + sort.FieldByName(QStringLiteral("name_lib")).AsString();
        if (Data1->AskLibraryPasscode(caption, idLib))
            return;
    }
    const bool print = sender == Print;
    CompareBusy = true;
    struct BusyEnd {
        ~BusyEnd() { TfrmCompare::CompareBusy = false; }
    } busyEnd;
    // Declared after busyEnd and therefore destroyed before it: the blocks are back in place
    // before another comparison can start.
    BlocksKept kept;
    if (IsWirelessPanelType(Data1->CPType)) {
        // The wireless comparison walks the open screen's controls; it comes with those screens.
        if (g_wireless)
            g_wireless->Run(*this, print);
        return;
    }
    printHex(print);
}

void TfrmCompare::printHex(bool print)
{
    // Comes before the printer check, so files without differences are reported as such even when
    // no printer is available.
    if (!CompareImages())
        return;
    if (!CheckPrinter())
        return;
    ShowDynForm(QStringLiteral("repComp"), dfCreate);
    auto* rep = DynFormAs<TrepComp>(QStringLiteral("repComp"));
    if (!rep)
        return;
    rep->CurTitle->SetCaption(rep->windowTitle());
    rep->CurPHeader->SetCaption(rep->windowTitle());
    if (print)
        PrintReport(*rep->Report, true, this);
    else
        TfrmPreview::ShowReport(rep->Report, this);
}

bool TfrmCompare::CompareImages()
{
    const int type = Data1->CPType;
    const bool wireless = IsWirelessPanelType(type);
    const QString version = customerVersion();
    // Reset on each run, so that names of a previously chosen file do not remain when this one has
    // none stored.
    FOtherNames = QByteArray(kNamesBlockLength, char(0xFF));

    ByteComparison c;
    c.a = Data1->ParData->Buffer();
    c.allData = AllData();
    c.wireless = wireless;
    if (wireless && HoleService()) {
        const RangeList range = HoleService()->SelectHoleRange(version, type);
        // Only the first range counts, and text that cannot be parsed gives no range. Inside it
        // the skip list does not apply and just the first 4 of every 16 bytes are compared: with a
        // start of 100, addresses 100 to 103 count, 104 to 115 do not, and 116 counts again.
        if (range.Built() && !range.lines.IsEmpty())
            c.deviceRange = ParseRangeText(range.lines[0]);
    }
    // CompareClick fills this list before it shows the dialog and leaves it empty for types that
    // are not wireless.
    if (MainForm && MainForm->SkipList())
        c.skipRanges = *MainForm->SkipList();

    const int idCust = frmFind->Sort->FieldByName(kFieldIdCust).AsInteger();
    const QVariant stored = storedField(idCust, "hexpar");
    if (!stored.isValid()) {
        // Another workstation deleted the file meanwhile: it leaves the list, nothing is compared.
        ColLView->LoadItems();
        return false;
    }
    // The length may differ from that of the open image: the comparison cuts a longer one and pads
    // a shorter one with zero bytes, so zeros at the end of the open image then count as equal.
    c.b = stored.toByteArray();
    if (type == 10 || type == 15) {
        const QByteArray names = storedField(idCust, "User_names").toByteArray();
        if (names.size() > 512) {
            // The names block is read at fixed offsets: a short decoding is padded as unused.
            QByteArray decoded = DecodeBase64(names);
            // A decoding of 4000 bytes, for example, gets 96 bytes of 0xFF.
            if (decoded.size() < kNamesBlockLength)
                decoded.append(QByteArray(kNamesBlockLength - decoded.size(), char(0xFF)));
            FOtherNames = decoded;
        }
    }
    if (type == 1) {
        auto* quimbo = DynFormAs<PanelScreenApi>(QStringLiteral("panQuimbo"));
        // Byte 0 is left out of the comparison below level 2.
        if (quimbo && quimbo->VerLevel() < 2)
            c.start = 1;
    }
    // These bytes produce no rows at access level 2, so a difference in them alone does not count.
    if (Data1->AccessLevel == 2)
        c.leftOut = AccessCodeRanges(type);

    ReplaceReportRows(*Data1->RepHV, CompareImageBytes(c));
    // Rows, not differences, decide: with all data chosen, equal files also fill the table and the
    // report goes ahead.
    bool differ = !Data1->RepHV->IsEmpty();
    // The language and default-set comparison of types 10 and 15 reads the names through the
    // wireless screen.
    if (!differ && (type == 10 || type == 15) && g_wireless)
        differ = g_wireless->NamesDiffer(PaddedImage(c.b, c.a.size()), FOtherNames);
    if (!differ)
        MsgBox(MsgText(37), windowTitle(), MB_ICONINFORMATION);
    return differ;
}

}  // namespace pravel
