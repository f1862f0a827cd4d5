#pragma once

// The parameter maps that the program creates at start-up, each with one global instance named
// as the map itself (set when its construction begins, cleared when it is destroyed). A map
// loads its resource ":/maps/<instance>.form" and registers itself so that forms and later maps
// can name its components.

#include "params/ParamModule.h"

namespace pravel {

// Map of panel type 1, the Quimbo family; its status parameters also serve the monitor of the
// Vesko family (types 4, 7, 8 and 9).
class TParameterData : public TDataModule {
    Q_OBJECT
public:
    explicit TParameterData(QObject* parent = nullptr);
    ~TParameterData() override;

    void ParameterDataCreate(QObject* sender);
};

// Map of the Vesko family, panel types 4, 7, 8 and 9; the screen adapts its lists, masks and
// addresses to the type and firmware of the open file.
class TParamVesko : public TDataModule {
    Q_OBJECT
public:
    explicit TParamVesko(QObject* parent = nullptr);
    ~TParamVesko() override;
};

// Base map of the Tarsel family, panel types 2, 5, 12 and 14.
class TParameterTarsel : public TDataModule {
    Q_OBJECT
public:
    explicit TParameterTarsel(QObject* parent = nullptr);
    ~TParameterTarsel() override;

    // The Tarsel merge: like the general merge, but it copies the data type and never
    // re-points a parameter's block.
    void MergeParamModule(TDataModule* overlay);
    // Puts the definitions for a panel type in place: the base definitions come back from the
    // restore overlay, then panel type 14 gets its overlay; texts go back to the system code
    // page. True when the type-14 overlay was merged.
    bool AdaptToPanelType(int panelType);

    void ParameterTarselCreate(QObject* sender);
};

// Overlay with the definitions of panel type 14 (larger image: 32 users, 5-byte zone records,
// five telephone rows).
class TParameterTarselXL : public TDataModule {
    Q_OBJECT
public:
    explicit TParameterTarselXL(QObject* parent = nullptr);
    ~TParameterTarselXL() override;
};

// Restore overlay holding the base definitions of the Tarsel map.
class TParameterTarselOrig : public TDataModule {
    Q_OBJECT
public:
    explicit TParameterTarselOrig(QObject* parent = nullptr);
    ~TParameterTarselOrig() override;
};

// Map of panel type 3, the Dravon family: the Tarsel layout with 20 users, 24 zones shown, two
// systems, cellular prefixes and the add-on modules.
class TParameterDravon : public TDataModule {
    Q_OBJECT
public:
    explicit TParameterDravon(QObject* parent = nullptr);
    ~TParameterDravon() override;
};

// Base map of the older wireless family, panel types 6 and 11. Its own blocks hold what the link
// reads from the connected panel: descriptors and device table, clock being set, device and
// expander status, hardware and version records.
class TParamWLess : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLess(QObject* parent = nullptr);
    ~TParamWLess() override;

    // The general merge; the US edition then names "Medical" "Emergency" again, since a restore
    // overlay brings back the names of the resource.
    void MergeParamModule(TDataModule* overlay);
};

// Restore overlay: the base definitions of every parameter that a variant overlay or the
// wireless screen changes.
class TParamOrigWLess : public TDataModule {
    Q_OBJECT
public:
    explicit TParamOrigWLess(QObject* parent = nullptr);
    ~TParamOrigWLess() override;
};

// Overlay of type-6 firmware with the repeater table (feature 15 without feature 18).
class TParamWLess207 : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLess207(QObject* parent = nullptr);
    ~TParamWLess207() override;
};

// Overlay of type-6 firmware with 19 keyfobs and the wireless siren (feature 18).
class TParamWLess211 : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLess211(QObject* parent = nullptr);
    ~TParamWLess211() override;
};

// Overlay with the layout of panel type 11, the broadband variant.
class TParamWLessKRV : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLessKRV(QObject* parent = nullptr);
    ~TParamWLessKRV() override;
};

// Base map of the newest wireless families, panel types 10 and 15. Its own blocks hold the
// hardware and version records the link reads from the panel and its devices, and the copy of the
// sensor bytes of the image as the panel last had them.
class TParamWLe10 : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLe10(QObject* parent = nullptr);
    ~TParamWLe10() override;

    // The general merge; the US edition then names "Medical" "Emergency" again, since a restore
    // overlay brings back the names of the resource.
    void MergeParamModule(TDataModule* overlay);
};

// Restore overlay: the base definitions of every parameter that a variant overlay or the newest
// wireless screen changes.
class TParamWLe10Orig : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLe10Orig(QObject* parent = nullptr);
    ~TParamWLe10Orig() override;
};

// Overlay with the layout of panel type 15 and of the GPRS lines of type 10 (features 35, 63).
class TParamWLeGPRS : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLeGPRS(QObject* parent = nullptr);
    ~TParamWLeGPRS() override;
};

// Overlay of the feature-63 line of type 10, merged after the GPRS overlay.
class TParamWLe10Zyb : public TDataModule {
    Q_OBJECT
public:
    explicit TParamWLe10Zyb(QObject* parent = nullptr);
    ~TParamWLe10Zyb() override;
};

// Map of one decoded event-log row; the log views fill its block LogV.
class TParamLog : public TDataModule {
    Q_OBJECT
public:
    explicit TParamLog(QObject* parent = nullptr);
    ~TParamLog() override;
};

extern TParameterData* ParameterData;
extern TParamVesko* ParamVesko;
extern TParameterTarsel* ParameterTarsel;
extern TParameterTarselXL* ParameterTarselXL;
extern TParameterTarselOrig* ParameterTarselOrig;
extern TParameterDravon* ParameterDravon;
extern TParamWLess* ParamWLess;
extern TParamOrigWLess* ParamOrigWLess;
extern TParamWLess207* ParamWLess207;
extern TParamWLess211* ParamWLess211;
extern TParamWLessKRV* ParamWLessKRV;
extern TParamWLe10* ParamWLe10;
extern TParamWLe10Orig* ParamWLe10Orig;
extern TParamWLeGPRS* ParamWLeGPRS;
extern TParamWLe10Zyb* ParamWLe10Zyb;
extern TParamLog* ParamLog;

}  // namespace pravel
