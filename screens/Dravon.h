#pragma once

// The programming screen of the Dravon family (panel type 3). It shares the Tarsel screen's
// pages and handlers over its own map, ParameterDravon: 20 users, 24 zones, two systems, the
// cellular prefixes of the communication rows and the add-on modules. What differs is here:
// the version rule, the communication page, the expander byte, the house codes and the
// zone-oriented codes, whose eight bytes of zones 25 to 32 the panel leaves out.

#include "screens/TarselFamily.h"

#include <QString>

namespace pravel {

class TpanDravon_3 : public TarselFamilyScreen {
    Q_OBJECT
public:
    explicit TpanDravon_3(QWidget* parent = nullptr);
    ~TpanDravon_3() override;

    // --- handlers that differ from the Tarsel screen's ---------------------------------------
    void EvMessSetText(QObject* sender) override;
    void CommunSetText(QObject* sender) override;
    void CBTelNoSetText(QObject* sender) override;
    void AccTypeSetText(QObject* sender) override;
    void HomeASetText(QObject* sender);
    void EvCodesSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void EvCodesBeforeSetText(QObject* sender, int ACol, int ARow, QString& text);

    // --- components -------------------------------------------------------------------------
    TParamGrid* CommunHN = nullptr;
    TParamGrid* EvCodes = nullptr;
    TParamGrid* ParamGrid7 = nullptr;
    TParEdit* CBTelPref = nullptr;
    TParEdit* CallerID = nullptr;
    TParEdit* TeLiTrInd = nullptr;
    TParEdit* HomeA = nullptr;
    TParEdit* X10 = nullptr;
    QWidget* PravelParGB = nullptr;

protected:
    TDataModule* Map() const override;
    void adapt(const QString& versionText) override;
    int customDescriptorBase() const override { return 59; }
    QString radioRowCaption() const override;
    int communEntryColumn() const override { return 2; }
    const char* pulseReadBackFrom() const override { return "CoECForm"; }
    bool packExpander(TDataInfo* image, int unit, int type) override;

private:
    bool eventMessagesOn() const { return currentValue(EvMess) == 1; }
    // Puts the zone-oriented codes where a row's byte lies: rows 1 to 25 from byte 202, the
    // rows after zone 24 eight bytes further on. True when the address moved.
    bool placeZoneCodes(TParameter* p, int row);

    // "Telephone Event Message" as last shown: the rows are rewritten only when it is
    // switched on, not each time "Enabled" is accepted again.
    bool eventMessagesWereOn_ = false;
};

}  // namespace pravel
