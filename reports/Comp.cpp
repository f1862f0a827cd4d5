/*
 * Supplies the captions of the hex compare report. The constructor loads the form, binds
 * TitleBeforePrint by name and looks up the labels. The handler later reads the view choice from
 * the compare dialog and the file name from the current customer record, so both have to be in
 * place when the report runs.
 */
#include "reports/Comp.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "params/DisplayNames.h"
#include "reports/Compare.h"
#include "reports/ReportComponents.h"

#include <exception>

namespace pravel {

TrepComp::TrepComp(QWidget* parent) : TReportForm(parent)
{
    HandlerTable handlers;
    handlers.Add<void(bool&)>(QStringLiteral("TitleBeforePrint"),
                              [this](bool& printBand) { TitleBeforePrint(printBand); });
    const LoadedForm form = LoadReportForm(QStringLiteral(":/forms/repComp.form"), handlers);
    CurTitle = form.Get<TQRLabel>(QStringLiteral("CurTitle"));
    CurPHeader = form.Get<TQRLabel>(QStringLiteral("CurPHeader"));
    CurContain = form.Get<TQRLabel>(QStringLiteral("CurContain"));
    CurMemFile = form.Get<TQRLabel>(QStringLiteral("CurMemFile"));
}

TrepComp::~TrepComp() = default;

void TrepComp::TitleBeforePrint(bool&)
{
    if (auto* dialog = DynFormAs<TfrmCompare>(QStringLiteral("frmCompare")))
        CurContain->SetCaption(dialog->ViewText());
    // Set first as the fallback: it remains when no customer is open or when reading the record
    // fails before a name is set.
    CurMemFile->SetCaption(QStringLiteral("Untitled"));
    if (!Data1 || Data1->CurCustId == 0 || !Data1->Customer)
        return;
    // A record that cannot be read leaves the caption as it stands.
    try {
        db::DataSet& c = *Data1->Customer;
        const QString name = c.FieldByName(QStringLiteral("name_cust")).AsString();
        // A default record is shown under its model name, built from name, panel type and version;
        // any other under its own name.
        if (c.FieldByName(QStringLiteral("Default")).AsBoolean())
            CurMemFile->SetCaption(CPModelName(name, c.FieldByName(kFieldPanelType).AsInteger(),
                                               c.FieldByName(kFieldVersion).AsString()));
        else
            CurMemFile->SetCaption(name);
    } catch (const std::exception&) {
    }
}

}  // namespace pravel
