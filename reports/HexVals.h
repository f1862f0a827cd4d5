#pragma once

// The hex-values report: every byte of the open parameter image as its address and two
// hexadecimal digits, from the report table RepHV.

#include "reports/ReportComponents.h"

namespace pravel {


// The model number in the design caption that the model name of the open file replaces.
inline constexpr const char* kHexValModelWord = "5174KVN";

class TrepHexVal : public TReportForm {
    Q_OBJECT
public:
    explicit TrepHexVal(QWidget* parent = nullptr);
    ~TrepHexVal() override;

    TQRLabel* CurTitle = nullptr;
    TQRLabel* CurPHeader = nullptr;
    TQRLabel* CurPhone = nullptr;
};

}  // namespace pravel
