/*
 * Loads the hex-values report from its form with an empty handler table and looks up three labels,
 * so no code here runs while it prints.
 */
#include "reports/HexVals.h"

#include "platform/db/DataSet.h"
#include "reports/ReportComponents.h"

namespace pravel {

TrepHexVal::TrepHexVal(QWidget* parent) : TReportForm(parent)
{
    const LoadedForm form = LoadReportForm(QStringLiteral(":/forms/repHexVal.form"), HandlerTable());
    CurTitle = form.Get<TQRLabel>(QStringLiteral("CurTitle"));
    CurPHeader = form.Get<TQRLabel>(QStringLiteral("CurPHeader"));
    CurPhone = form.Get<TQRLabel>(QStringLiteral("CurPhone"));
}

TrepHexVal::~TrepHexVal() = default;

}  // namespace pravel
