#pragma once

// The wireless parameter report (panel types 6, 10, 11 and 15): the parameters as the docked
// wireless screen shows them, one row per value, under the captions of the screen's groups, with
// every cell of its parameter grids. It reads no parameter itself: it walks the controls.
//
// The walk helpers are shared with the wireless compare report, which visits the same controls.

#include "reports/ReportComponents.h"

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace pravel {

class TMainForm;
class TParEdit;
class TParamGrid;

// The word of the design caption that the panel model's name replaces.
inline constexpr const char* kWLessModelWord = "WLess";

// The open wireless screen (type 6/11 or type 10/15), or nullptr.
QWidget* WirelessScreenForm();
// The captions of the screen's tone columns ("External", "Internal").
QString ExtToneText(QWidget* screen);
QString IntToneText(QWidget* screen);
// "Customer:" and "Version:" of a wireless report: the file's name and version, or for panel
// type 11 the panel identifier and device version that the main window shows.
void FillWirelessTitle(TQRLabel& name, TQRLabel& version, TMainForm& main);

namespace wlwalk {

// The windowed controls of the screen's pages in tab order, each before the controls inside it:
// tab sheets, group boxes, panels, editors and grids; labels and the inner parts of editors and
// grids are not in it.
QList<QPointer<QWidget>> ScreenControls(QWidget* panes);
// Hidden by the screen on purpose, not merely not shown yet: a tab page only when its tab is
// taken off the page control.
bool HiddenByScreen(const QWidget* w);
// Shown by the screen: it has a parent, and neither it nor any container around it is hidden by
// the screen (HiddenByScreen).
bool Shown(const QWidget* c);
// The caption of the group around c, without leading and trailing blanks: a group box's title
// or a captioned panel's caption; empty when c is in neither.
QString GroupCaption(const QWidget* c, bool& grouped);
// A parameter editor the reports print: not a grid's in-place editor, and not on the customer
// details and device versions that the main window places into the screen.
TParEdit* ReportedEdit(QWidget* c);
// The label of an editor: its parameter's name when the parameter has one item, else the
// caption of the editor's own label (empty when it has none).
QString EditLabel(const TParEdit* e);
bool ShowsCheckBox(const TParEdit* e);
// "Checked" or "Unchecked".
QString CheckText(bool checked);
// A grid with no data row or no data column gives nothing.
bool GridHasCells(const TParamGrid* g);
// The text of a label of the screen found by name, the first of names that exists.
QString ScreenLabelText(QWidget* screen, const QStringList& names);

}  // namespace wlwalk

class TrepWLess : public TReportForm {
    Q_OBJECT
public:
    explicit TrepWLess(QWidget* parent = nullptr);
    ~TrepWLess() override;

    TQRLabel* CurTitle = nullptr;
    TQRLabel* CurPHeader = nullptr;
    TQRLabel* CPName = nullptr;
    TQRLabel* CurPhone = nullptr;
    TQRLabel* CPVer = nullptr;
    TQRLabel* CurDataLbl = nullptr;
    TQRLabel* CurDiscrLbl = nullptr;

    // Given by the filler.
    QList<QPointer<QWidget>> FControls;
    QString FExtToneSuffix;
    QString FIntToneSuffix;
    // The panel identifier and device version the main window shows (panel type 11 prints
    // them in place of the file's name and version).
    QString PanelIdText;
    QString PanelVersionText;
    // The language class of the open screen (0 when there is none); it chooses the face of the
    // value column.
    int LanguageClass = 0;

    void ReportBeforePrint();
    void ReportNeedData(bool& moreData);

private:
    int FIndex = 0;
    int FCol = -1;
    int FRow = 1;
    QPointer<QWidget> FLastGroup;
    QString FIndent = QStringLiteral("    ");
    QString LastToneLabel;
    QFont valueFont_;
};

}  // namespace pravel
