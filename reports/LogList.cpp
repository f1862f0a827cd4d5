/*
 * Copies the log view's grid into the report's labels, one grid row for each ReportNeedData call.
 * The constructor fetches the current LogListSource, which must therefore be in place before the
 * report is created, and fills title and headings from it. LabelColumn links grid columns to
 * labels for both headings and data, and cursor_ carries the position from row to row.
 */
#include "reports/LogList.h"

#include "customers/CustomerFields.h"
#include "customers/Data1.h"
#include "mainwindow/Main.h"
#include "params/DisplayNames.h"
#include "reports/ReportComponents.h"
#include "reports/ReportFonts.h"

#include <QAction>

namespace pravel {

TrepLogList::TrepLogList(QWidget* parent) : TReportForm(parent)
{
    HandlerTable handlers;
    handlers.Add<void()>(QStringLiteral("ReportBeforePrint"), [this] { ReportBeforePrint(); });
    handlers.Add<void(bool&)>(QStringLiteral("ReportNeedData"), [this](bool& more) { ReportNeedData(more); });
    const LoadedForm form = LoadReportForm(QStringLiteral(":/forms/repLogList.form"), handlers);
    CurTitle = form.Get<TQRLabel>(QStringLiteral("CurTitle"));
    CurPHeader = form.Get<TQRLabel>(QStringLiteral("CurPHeader"));
    for (int n = 1; n <= kColumns; ++n) {
        CurHeadC[n - 1] = form.Get<TQRLabel>(QStringLiteral("curHeadC%1").arg(n));
        CurDataC[n - 1] = form.Get<TQRLabel>(QStringLiteral("curDataC%1").arg(n));
    }
    zoneFont_ = CurDataC[kZoneColumn - 1]->font();

    source_ = CurrentLogListSource();
    if (!source_)
        return;
    if (source_->Wireless()) {
        // The wireless views have no system column: the column and its separators go.
        for (const char* name : {"ShapeHSys", "ShapeDSys"})
            delete form.Find(QLatin1String(name));
        // Index 3 is label column 4. The pointers are cleared because the loops over the columns
        // test them before use.
        delete CurHeadC[3];
        delete CurDataC[3];
        CurHeadC[3] = CurDataC[3] = nullptr;
    }

    if (!Data1 || !Data1->CPParFre)
        return;
    db::DataSet& types = *Data1->CPParFre;
    if (!types.Active() || !types.Locate(QStringLiteral("Id_type"), Data1->CPType))
        return;
    QString version;
    if (Data1->Customer && Data1->Customer->Active() && !Data1->Customer->IsEmpty())
        version = Data1->Customer->FieldByName(kFieldVersion).AsString();
    const QString caption =
        CPModelName(types.FieldByName(QStringLiteral("cp_name")).AsString(), Data1->CPType, version) +
        QLatin1Char(' ') + windowTitle();
    setWindowTitle(caption);
    CurTitle->SetCaption(caption);
    // Appends what the view's caption has beyond its base length: with a base length of 3, "Log 7"
    // adds " 7".
    CurPHeader->SetCaption(caption + source_->Caption().mid(source_->BaseCaptionLength()));

    for (int i = 0; i < source_->ColumnCount(); ++i) {
        const int n = LabelColumn(i);
        if (n > 0 && CurHeadC[n - 1])
            CurHeadC[n - 1]->SetCaption(source_->Cell(i, 0));
    }
}

TrepLogList::~TrepLogList() = default;

// A wireless grid lacks the system column, so its columns 0 to 2 go to labels 1 to 3, but 3 and 4
// to labels 5 and 6. Column 5 would be 7 and gives 0, which callers skip.
int TrepLogList::LabelColumn(int gridColumn) const
{
    const int n = source_ && source_->Wireless() && gridColumn > 2 ? gridColumn + 2 : gridColumn + 1;
    return n <= kColumns ? n : 0;
}

void TrepLogList::ReportBeforePrint()
{
    // Row 0 holds the headings, so the data starts at 1, also when a preview is printed again.
    cursor_ = 1;
    // The zone, user and device names are the panel's texts: in the English program they print
    // in the face of the panel's language.
    TQRLabel* zone = CurDataC[kZoneColumn - 1];
    // Back to the designed font first, so that a panel face set in an earlier run does not stay.
    zone->SetFont(zoneFont_);
    const int languageClass = OpenScreenLanguageClass();
    if (languageClass != 0 && MainForm && MainForm->LngEng && MainForm->LngEng->isChecked())
        zone->SetFont(PanelTextFont(zoneFont_, languageClass));
}

void TrepLogList::ReportNeedData(bool& moreData)
{
    // At or past the end: a grid with only its heading row prints no row at all.
    if (!source_ || cursor_ >= source_->RowCount()) {
        moreData = false;
        return;
    }
    for (int i = 0; i < source_->ColumnCount(); ++i) {
        const int n = LabelColumn(i);
        if (n > 0 && CurDataC[n - 1])
            CurDataC[n - 1]->SetCaption(source_->Cell(i, cursor_));
    }
    ++cursor_;
    moreData = true;
}

}  // namespace pravel
