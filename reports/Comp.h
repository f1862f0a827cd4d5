#pragma once

// The hex compare report: the rows of RepHV with the address, the byte of the other file (B)
// and the byte of the open file (A).

#include "reports/ReportComponents.h"

namespace pravel {


class TrepComp : public TReportForm {
    Q_OBJECT
public:
    explicit TrepComp(QWidget* parent = nullptr);
    ~TrepComp() override;

    TQRLabel* CurTitle = nullptr;
    TQRLabel* CurPHeader = nullptr;
    TQRLabel* CurContain = nullptr;
    TQRLabel* CurMemFile = nullptr;

    // The title lines: what the list holds, and the names of the two files.
    void TitleBeforePrint(bool& printBand);
};

}  // namespace pravel
