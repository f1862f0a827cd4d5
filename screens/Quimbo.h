#pragma once

// The programming screen of the Quimbo family (panel type 1). Before each load it puts into the
// shared map ParameterData the lookup lists, telephone character ranges and option masks of the
// file's firmware; its handlers enable the editors that the chosen options make meaningful.
// Nothing here derives values from other values, so the screen needs no loading flag and has
// no dependent fields to refresh.

#include "screens/PanelScreen.h"

#include <QString>

class QGroupBox;

namespace pravel {

class TParEdit;
class TParameter;

class TpanQuimbo : public PanelScreen {
    Q_OBJECT
public:
    explicit TpanQuimbo(QWidget* parent = nullptr);
    ~TpanQuimbo() override;

    // --- operations of the main window -------------------------------------------------------
    void RefreshDependentFields() override {}
    bool HasDependentFields() const override { return false; }
    // The firmware level of the last adapted version, 0 to 6.
    int VerLevel() const override { return verLevel_; }

    // --- handlers -------------------------------------------------------------------------------
    void TampKeySetText(QObject* sender);
    void ProtocolSetText(QObject* sender);
    void AccPer19SetText(QObject* sender);
    void AccType19SetText(QObject* sender);
    void Code1Enter(QObject* sender);
    void TabSheet6Enter(QObject* sender);
    void Byp1KeyPress(QObject* sender, QChar& key);

    // --- components -------------------------------------------------------------------------
    TParEdit* TampKey = nullptr;
    TParEdit* KeyFunc = nullptr;
    TParEdit* Protocol = nullptr;
    TParEdit* HShake = nullptr;
    TParEdit* AccNum = nullptr;
    TParEdit* AccPer19 = nullptr;
    TParEdit* AccType19 = nullptr;
    TParEdit* TelNo19 = nullptr;
    TParEdit* PrimTel = nullptr;
    TParEdit* BackTel = nullptr;
    TParEdit* RepRo = nullptr;
    TParEdit* RepAtt = nullptr;
    QGroupBox* TelLinePar = nullptr;
    QGroupBox* CommunSet = nullptr;
    QWidget* TabSheet6 = nullptr;

private:
    void adapt(const QString& versionText) override;
    TParameter* mapParam(const char* name) const;
    TParameter* ownParam(const char* name) const;
    TParEdit* edit(const char* name) const;
    // The lines of the screen's own lists, joined in order.
    StringList ownLines(std::initializer_list<const char*> names) const;

    int verLevel_ = 0;
};

}  // namespace pravel
