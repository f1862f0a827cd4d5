#pragma once

// The described parameter-value report of the Quimbo family (panel type 1) and the Vesko family
// (types 4, 7, 8 and 9): the image as a numbered list of the panel's programming locations, each
// with its value and a description, under section headings. Which bytes are listed comes from the
// docked screen: only what its visible editors and grid cells show is printed, in address order,
// each value on the next numbered line of the panel type's description template.

#include "reports/ReportComponents.h"

#include <QList>
#include <QString>

class QWidget;

namespace pravel {

class TDataInfo;
class TParameter;

// The family word in the design caption that the model name replaces for types other than 1.
inline constexpr const char* kParValFamilyWord = "Quimbo";

// The windowed controls below root, each before its children, in the order the tab key visits
// them on a freshly built screen (declaration order).
QList<QWidget*> TabOrderControls(QWidget* root);

class TrepParVal : public TReportForm {
    Q_OBJECT
public:
    explicit TrepParVal(QWidget* parent = nullptr);
    ~TrepParVal() override;

    TQRLabel* CurTitle = nullptr;
    TQRLabel* CurPHeader = nullptr;
    TQRLabel* CurPhone = nullptr;
    TQRLabel* CurDataLbl = nullptr;
    TQRLabel* CurDiscrLbl = nullptr;

    // Description templates by panel type, and the lines appended for extended firmware.
    TParameter* PReport = nullptr;
    TParameter* EReport = nullptr;
    TParameter* EDReport = nullptr;
    TParameter* PIC18Rep = nullptr;
    TParameter* PIC18_4Rep = nullptr;
    TParameter* Vx017Extra = nullptr;

    // What the lines are built from: the open file's panel type and version, its image, and
    // the parameter whose lists hold the lines (Range the data column, LookUpList the
    // descriptions, ItemCount the lines to print, Increment the print cursor).
    struct LineSource {
        int panelType = 0;
        QString version;
        TDataInfo* image = nullptr;
        TParameter* store = nullptr;
    };

    // Builds the lines of the open customer file into Data1's Report parameter. controls: the
    // docked screen's controls in tab order; versionLevel: the Quimbo screen's firmware level
    // (4 without that screen); restricted: the user may not see the codes (access level 2).
    void BuildReportLines(const QList<QWidget*>& controls, int versionLevel, bool restricted);
    void BuildLines(const LineSource& source, const QList<QWidget*>& controls, int versionLevel, bool restricted);

    void ReportBeforePrint();
    void ReportNeedData(bool& moreData);

    // The template of a panel type; nullptr for a type this report does not print.
    TParameter* Template(int panelType) const;
    TParameter* Store() const { return store_; }

private:
    TParameter* store_ = nullptr;
};

}  // namespace pravel
