#pragma once

// The event-log list report: the rows of the log view's grid in the view's column order, under
// headings taken from the grid's first row. The log view hands it its grid through
// LogListSource.

#include "monitor/LogListSource.h"
#include "reports/ReportComponents.h"
#include <QFont>
#include <QString>

#include <array>

namespace pravel {

class TrepLogList : public TReportForm {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    // The label column of the zone, user, unit or device names.
    static constexpr int kZoneColumn = 5;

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
    // The zone column's font as designed.
    QFont zoneFont_;
};

}  // namespace pravel
