#pragma once

// The "Compare List Options" dialog: the open customer file (A) against another file (B) of the
// same panel type and firmware level, chosen from a list; the differing bytes (or all of them)
// go to the report table and the hex compare report prints or previews them. The wireless panel
// types compare parameter by parameter through their screen (reports/CompareWL.cpp).

#include "customers/CustDialog.h"

#include <QByteArray>

class QPushButton;

namespace pravel {

class RadioGroup;
class TColListView;
class TfrmCompare;

// The comparison of the wireless panel types (6, 10, 11, 15). Without one installed these types
// compare nothing.
class WirelessCompareService {
public:
    virtual ~WirelessCompareService() = default;
    // Print (true) or preview the comparison of the open file with the chosen one.
    virtual void Run(TfrmCompare& dialog, bool print) = 0;
    // Types 10 and 15: two images equal in every counted byte still differ when they select
    // another language or default set. b: the other image; otherNames: its names block.
    virtual bool NamesDiffer(const QByteArray& b, const QByteArray& otherNames)
    {
        (void)b;
        (void)otherNames;
        return false;
    }
};
void SetWirelessCompareService(WirelessCompareService* service);
WirelessCompareService* CurrentWirelessCompareService();

bool IsWirelessPanelType(int panelType);

class TfrmCompare : public TCustDialog {
    Q_OBJECT
public:
    explicit TfrmCompare(QWidget* parent = nullptr);
    ~TfrmCompare() override;

    RadioGroup* View = nullptr;
    QPushButton* Preview = nullptr;
    QPushButton* Print = nullptr;
    QPushButton* stdCancelBtn = nullptr;
    TColListView* ColLView = nullptr;

    // The names block of the (B) file: 4096 bytes of 0xFF unless a long one is stored.
    QByteArray FOtherNames;
    // Set while a print or preview of any comparison dialog runs.
    static bool CompareBusy;

    // Print with the Print button as sender, preview with any other.
    void PrintClick(QObject* sender);
    void ColLViewDblClick(QObject* sender);
    void stdCancelBtnClick(QObject* sender);
    // Fills the report table with what the hex compare report lists; true when the images
    // differ, else says that there is nothing to print.
    bool CompareImages();

    // "Only Differences" or "All Data".
    bool AllData() const;
    QString ViewText() const;

protected:
    void FormShow() override;
    int FormClose(int requested) override;

private:
    void printHex(bool print);
};

}  // namespace pravel
