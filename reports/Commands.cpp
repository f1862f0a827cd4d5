/*
 * Runs the preview, print and compare commands of the main window. The panel type of the open file
 * picks a report form by its registry name; that form is created, filled from Data1 and the main
 * window, handed to the printer or the preview, and freed again. The compare command only prepares
 * the skip list and shows the dialog, which does the rest. InstallReportCommands ties these
 * functions to command names and hooks, so it has to run before the menu entries can reach them.
 */
#include "reports/Commands.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/DBControls.h"
#include "foundation/DynForm.h"
#include "foundation/Messages.h"
#include "foundation/PrintHelpers.h"
#include "link/MonitorHooks.h"
#include "mainwindow/Main.h"
#include "mainwindow/PanelScreenApi.h"
#include "mainwindow/SessionHooks.h"
#include "params/DisplayNames.h"
#include "params/FieldChecks.h"
#include "params/HoleRanges.h"
#include "reports/Compare.h"
#include "reports/CompareWL.h"
#include "reports/HexVals.h"
#include "reports/LogList.h"
#include "reports/ParVals.h"
#include "reports/ParValsWL.h"
#include "reports/Preview.h"
#include "reports/ReportFonts.h"
#include "reports/ReportComponents.h"
#include "reports/ReportRows.h"

#include <QLineEdit>

#include <exception>

namespace pravel {

namespace {

bool g_printing = false;

// Gives an empty string when the customer table is absent, closed or without a record, so callers
// can pass the result on unchecked. Data1 itself must exist.
QString customerField(const QString& name)
{
    db::DataSet* c = Data1->Customer;
    return c && c->Active() && !c->IsEmpty() ? c->FieldByName(name).AsString() : QString();
}

// Without an open panel record the name stays empty, and CPModelName has only the type and the
// customer's version to go by.
QString modelName()
{
    QString cpName;
    if (Data1->CPPar && Data1->CPPar->Active() && !Data1->CPPar->IsEmpty())
        cpName = Data1->CPPar->FieldByName(QStringLiteral("CP_Name")).AsString();
    return CPModelName(cpName, Data1->CPType, customerField(kFieldVersion));
}

void fillHexValues(TrepHexVal& rep, TMainForm& main)
{
    rep.CurPhone->SetCaption(main.Tel ? main.Tel->text() : QString());
    QString caption = rep.windowTitle();
    // The design caption holds a word that stands for the model. If it is not found, the window
    // title stays as it is and the labels below take it over unchanged.
    const qsizetype at = caption.indexOf(QLatin1String(kHexValModelWord));
    if (at >= 0) {
        caption.replace(at, qsizetype(qstrlen(kHexValModelWord)), modelName());
        rep.setWindowTitle(caption);
    }
    rep.CurTitle->SetCaption(caption);
    rep.CurPHeader->SetCaption(caption);
    // Only access level 2 gets ranges to hide; at any other level the range list is empty.
    const AddressRanges hidden = Data1->AccessLevel == 2 ? AccessCodeRanges(Data1->CPType) : AddressRanges();
    ReplaceReportRows(*Data1->RepHV, HexValueRows(Data1->ParData->Buffer(), hidden));
}

// The title with the model name of the open file in place of the family word of the design
// caption; type 1 is the family's own model and keeps it.
void setParValTitle(TrepParVal& rep, TMainForm& main)
{
    rep.CurPhone->SetCaption(main.Tel ? main.Tel->text() : QString());
    QString caption = rep.windowTitle();
    const qsizetype at = caption.indexOf(QLatin1String(kParValFamilyWord));
    if (at >= 0 && Data1->CPType != 1) {
        caption.replace(at, qsizetype(qstrlen(kParValFamilyWord)), modelName());
        rep.setWindowTitle(caption);
    }
    rep.CurTitle->SetCaption(caption);
    rep.CurPHeader->SetCaption(caption);
}

void fillParValues(TrepParVal& rep, TMainForm& main)
{
    setParValTitle(rep, main);
    // Without a docked screen nothing tells which locations the panel shows: the list is empty
    // and the report lists the option and zone bytes it writes out itself.
    const QList<QWidget*> controls = TabOrderControls(main.DockedPanes());
    // Level 4 holds unless the panQuimbo form is open and offers PanelScreenApi.
    int level = 4;
    if (auto* quimbo = dynamic_cast<PanelScreenApi*>(DynFormInstance(QStringLiteral("panQuimbo"))))
        level = quimbo->VerLevel();
    rep.BuildReportLines(controls, level, Data1->AccessLevel == 2);
}

void fillWirelessValues(TrepWLess& rep, TMainForm& main)
{
    QString caption = rep.windowTitle();
    const qsizetype at = caption.indexOf(QLatin1String(kWLessModelWord));
    if (at >= 0) {
        caption.replace(at, qsizetype(qstrlen(kWLessModelWord)), modelName());
        rep.setWindowTitle(caption);
    }
    rep.CurPhone->SetCaption(main.Tel ? main.Tel->text() : QString());
    FillWirelessTitle(*rep.CPName, *rep.CPVer, main);
    QWidget* screen = WirelessScreenForm();
    // The leading space sets the tone text off from what it is appended to; an empty tone text
    // still leaves a suffix of one space.
    rep.FExtToneSuffix = QLatin1Char(' ') + ExtToneText(screen);
    rep.FIntToneSuffix = QLatin1Char(' ') + IntToneText(screen);
    rep.LanguageClass = OpenScreenLanguageClass();
    rep.FControls = wlwalk::ScreenControls(main.DockedPanes());
}

}  // namespace

// Never returns null: a type without a report gives "", which lets the HasPrintReport hook test
// the first character directly. For example, 12 gives repHexVal and 13 gives "".
const char* PrintReportName(int panelType)
{
    switch (panelType) {
    case 1:
    case 4:
    case 7:
    case 8:
    case 9:
        return "repParVal";
    case 2:
    case 3:
    case 5:
    case 12:
    case 14:
        return "repHexVal";
    case 6:
    case 10:
    case 11:
    case 15:
        return "repWLess";
    default:
        return "";
    }
}

void PrintPreviewClick(TMainForm& main, bool print)
{
    // The tests run from left to right, so Data1 is known to exist below and the printer is
    // checked only when nothing else stands in the way.
    if (g_printing || !Data1 || ParEditErrorFocus() || !CheckPrinter())
        return;
    CloseLogViews();
    const QString name = QLatin1String(PrintReportName(Data1->CPType));
    if (name.isEmpty())
        return;
    // Print and Print Preview share the command: neither starts again while it runs.
    g_printing = true;
    // The destructor clears the flag on every way out, including an exception that the handler
    // below does not catch. Otherwise both commands would stay blocked.
    struct PrintingEnd {
        ~PrintingEnd() { g_printing = false; }
    } printingEnd;
    try {
        ShowDynForm(name, dfCreate);
        TReportForm* rep = nullptr;
        // The form is recognised by its class, so at most one branch fills it. If no form was
        // created under the name, rep stays null and nothing is printed.
        if (auto* hex = DynFormAs<TrepHexVal>(name)) {
            fillHexValues(*hex, main);
            rep = hex;
        } else if (auto* parVal = DynFormAs<TrepParVal>(name)) {
            fillParValues(*parVal, main);
            rep = parVal;
        } else if (auto* wless = DynFormAs<TrepWLess>(name)) {
            fillWirelessValues(*wless, main);
            rep = wless;
        }
        if (rep) {
            if (print)
                PrintReport(*rep->Report, true, &main);
            else
                TfrmPreview::ShowReport(rep->Report, &main);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    }
    // Placed after the handler so that the form is freed both after a normal run and after a
    // reported error. The fill functions replace a word of the design caption, so each run needs a
    // fresh form: a reused one would still show the previous model name.
    ShowDynForm(name, dfFree);
}

void CompareClick(TMainForm& main)
{
    if (ParEditErrorFocus())
        return;
    // The wireless types leave out their compare holes; the others compare every byte.
    if (StringList* skip = main.SkipList()) {
        // Cleared before the type is looked at, so that ranges from an earlier wireless comparison
        // do not hide bytes of another file.
        skip->Clear();
        QWidget* screen = WirelessScreenForm();
        if (screen && HoleService() && IsWirelessPanelType(Data1->CPType)) {
            // The factory control has a different object name on the panWLess_6 screen than on the
            // other wireless screens. If it is not found, it counts as not shown.
            const bool older = DynFormInstance(QStringLiteral("panWLess_6")) == screen;
            const QWidget* factory = screen->findChild<QWidget*>(older ? QStringLiteral("ProdGrd") : QStringLiteral("Produc"));
            const bool factoryShown = factory && wlwalk::Shown(factory);
            // The holes depend on version, type and whether the factory control is shown. If they
            // could not be built, the list stays empty and no address is skipped.
            const RangeList holes = HoleService()->GetCompareHoles(customerField(kFieldVersion), Data1->CPType, factoryShown);
            if (holes.Built())
                *skip = holes.lines;
        }
    }
    if (TfrmPreview* preview = PreviewForm(); preview && preview->isVisible())
        preview->close();
    ShowDynForm(QStringLiteral("frmCompare"), dfShow);
}

// Follows the same create, use and free sequence as PrintPreviewClick, but passes no data to the
// report here and does not take part in its g_printing flag.
void PrintLogList(QWidget* owner, bool print)
{
    const QString name = QStringLiteral("repLogList");
    try {
        ShowDynForm(name, dfCreate);
        if (auto* rep = DynFormAs<TrepLogList>(name)) {
            if (print)
                PrintReport(*rep->Report, true, owner);
            else
                TfrmPreview::ShowReport(rep->Report, owner);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    }
    ShowDynForm(name, dfFree);
}

void InstallReportCommands(TMainForm& main)
{
    SetLogListPrinter(PrintLogList);
    // The handlers below keep this bare pointer, so the main window must outlive every call of the
    // commands.
    TMainForm* w = &main;
    SetMainCommand(QStringLiteral("PreviewClick"), [w](QObject*) { PrintPreviewClick(*w, false); });
    SetMainCommand(QStringLiteral("PrintClick"), [w](QObject*) { PrintPreviewClick(*w, true); });
    SetMainCommand(QStringLiteral("CompareClick"), [w](QObject*) { CompareClick(*w); });
    ReportHooks& hooks = MainReportHooks();
    hooks.HasPrintReport = [](int type) { return *PrintReportName(type) != '\0'; };
    InstallWirelessCompare();
    hooks.HasComparison = [](int) { return true; };
    if (Data1) {
        // Panel-type names show in their generic form while a hex report is on its way.
        Data1->ReportFormsOpen = [] {
            return DynFormInstance(QStringLiteral("repHexVal")) || DynFormInstance(QStringLiteral("repComp"));
        };
    }
}

}  // namespace pravel
