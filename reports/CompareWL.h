#pragma once

// The wireless compare report (panel types 6, 10, 11 and 15): for every value the open wireless
// screen shows, the value of the other file (B) beside the one on the screen (A), only where
// they differ or for every value. While it runs the comparison dialog has lent the (B) image to
// the parameter block, so a parameter read yields the (B) value while the control still shows
// (A).

#include "reports/ReportComponents.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace pravel {

class TParamGrid;

class TrepCompWL : public TReportForm {
    Q_OBJECT
public:
    explicit TrepCompWL(QWidget* parent = nullptr);
    ~TrepCompWL() override;

    TQRLabel* CurTitle = nullptr;
    TQRLabel* CurPHeader = nullptr;
    TQRLabel* FileName = nullptr;
    TQRLabel* CurMemFile = nullptr;
    TQRLabel* CurContain = nullptr;
    TQRLabel* CurDataLbl = nullptr;
    TQRLabel* CurDisk = nullptr;
    TQRLabel* CurMem = nullptr;

    // Given by the comparison dialog.
    QList<QPointer<QWidget>> FControls;
    QByteArray FOtherNames;
    QByteArray FCurImage;

    // True once a row was produced in the current run.
    bool AnyRow() const { return FAnyRow; }

    void ReportBeforePrint();
    void ReportNeedData(bool& moreData);
    void ReportAfterPrint();
    void TitleBeforePrint(bool& printBand);

private:
    struct Values {
        QString label;
        QString b;
        QString a;
        // Language names: the panel writes its texts in capitals, the program's lists do not.
        bool caseBlind = false;
    };
    // The value of the cell the walk stands on, and the walk moved on by one cell.
    Values gridCell(TParamGrid* g);
    // The values of an editor; false when it prints nothing.
    bool editValues(QWidget* c, Values& v);
    void put(const QString& label, const QString& b, const QString& a);

    int FIndex = 0;
    int FCol = -1;
    int FRow = 1;
    bool FAllData = false;
    bool FAnyRow = false;
    QString FGroupCaption;
    QString FIntToneText;
    QString FExtToneText;
    QList<QPointer<TParamGrid>> FSingleColGrids;
    bool PendingRow = false;
    Values HeldRow;
    QString LastToneLabel;
};

// Installs the comparison of the wireless types with the comparison dialog.
void InstallWirelessCompare();

}  // namespace pravel
