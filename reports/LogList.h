#pragma once

// The event-log list report: the rows of the log view's grid in the view's column order, under
// headings taken from the grid's first row. The log view hands it its grid through
// LogListSource.

#include "reports/ReportComponents.h"
#include <QString>

#include <array>

namespace pravel {


// What the report reads of the event-log view: its grid (row 0 the headings, rows 1 on the
// events, column 0 the fixed column) and its caption.
class LogListSource {
public:
    virtual ~LogListSource() = default;
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual QString Cell(int column, int row) const = 0;
    // The caption as it stands now, and the length of the caption the view had when shown (the
    // view appends the upload date to it).
    virtual QString Caption() const = 0;
    virtual int BaseCaptionLength() const = 0;
    // The view of the wireless families, whose grid has no system column.
    virtual bool Wireless() const = 0;
};

// The log view on screen installs itself while it exists; the report takes the one installed
// when it is created.
void SetLogListSource(LogListSource* source);
LogListSource* CurrentLogListSource();

class TrepLogList : public TReportForm {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;

    explicit TrepLogList(QWidget* parent = nullptr);
    ~TrepLogList() override;

    TQRLabel* CurTitle = nullptr;
    TQRLabel* CurPHeader = nullptr;
    // Label columns 1 to 6 at index 0 to 5; column 4 is gone in the wireless layout.
    std::array<TQRLabel*, kColumns> CurHeadC{};
    std::array<TQRLabel*, kColumns> CurDataC{};

    void ReportBeforePrint();
    void ReportNeedData(bool& moreData);

    // The label column (1 to 6) of a grid column, 0 past the last label.
    int LabelColumn(int gridColumn) const;

private:
    LogListSource* source_ = nullptr;
    int cursor_ = 1;
};

}  // namespace pravel
