#pragma once

// What the programming screens of the Tarsel family and of its Dravon relative share: the same
// pages over maps of the same layout, the entry-timer and custom-descriptor names of the zone
// grid, the periodic test, the users and sub-systems grids, the radio parameters of a
// communication row, the protocol column, the routes and the event-code editors. Each screen
// names its own map; where the two differ the screen overrides a hook or a handler.

#include "screens/PanelScreen.h"

#include <QString>

class QLabel;

namespace pravel {

class TDataInfo;
class TDataModule;
class TParEdit;
class TParamGrid;
class TParameter;

class TarselFamilyScreen : public PanelScreen {
    Q_OBJECT
public:
    ~TarselFamilyScreen() override;

    // --- operations of the main window -------------------------------------------------------

    TParamGrid* CurrentCommun() const { return commun_; }
    TParamGrid* CurrentRoute() const { return route_; }

    // --- handlers ---------------------------------------------------------------------------
    void CommTabEnter(QObject* sender);
    void ETimer1SetText(QObject* sender);
    void LCDDesc1SetText(QObject* sender);
    void IntervalSetText(QObject* sender);
    virtual void EvMessSetText(QObject* sender) = 0;
    void CommunSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    virtual void CommunSetText(QObject* sender);
    void CommunSetAllText(QObject* sender);
    void CommunBeforeSetText(QObject* sender, int ACol, int ARow, QString& text);
    void CoSysIDSetText(QObject* sender);
    virtual void CBTelNoSetText(QObject* sender);
    virtual void AccTypeSetText(QObject* sender);
    void EvRoutSetText(QObject* sender);
    void EvRoutSetAllText(QObject* sender);
    void EvCodesZEnter(QObject* sender);
    void EvCodesEKeyPress(QObject* sender, QChar& key);
    void UsersSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void PartSelectCell(QObject* sender, int ACol, int ARow, bool& canSelect);
    void PartBeforeSetText(QObject* sender, int ACol, int ARow, QString& text);
    void PartBeforeUpdate(QObject* sender, QString& text);
    void DeZEGridSetText(QObject* sender);

    // The radio editors show the parameters of a row.
    void UpdateRFPar(int row);

    // --- components -------------------------------------------------------------------------
    TParamGrid* Users = nullptr;
    TParamGrid* Zones = nullptr;
    TParamGrid* EvRout = nullptr;
    TParamGrid* DeZEGrid = nullptr;
    TParamGrid* Part = nullptr;
    TParEdit* EvMess = nullptr;
    TParEdit* AccType = nullptr;
    TParEdit* CBTelNo = nullptr;
    TParEdit* Interval = nullptr;
    TParEdit* Day = nullptr;
    TParEdit* Hour = nullptr;
    TParEdit* Min = nullptr;
    QWidget* CoRFPar = nullptr;
    QWidget* TLParGB = nullptr;
    QWidget* CommTab = nullptr;
    QWidget* RoutEvent = nullptr;
    QWidget* ZonesTab = nullptr;
    QLabel* TelIndic = nullptr;
    QLabel* Sec = nullptr;
    QLabel* DayLbl = nullptr;
    QLabel* TimeLbl = nullptr;

protected:
    explicit TarselFamilyScreen(QWidget* parent = nullptr);

    // The handlers both screens wire under the same names; the event-code editors are wired
    // under the screen's own names.
    void AddFamilyHandlers(HandlerTable& h, const QString& codesEnter, const QString& codesKeyPress);
    // Finds the shared components once the resource is built.
    void BindFamilyComponents();

    // --- hooks --------------------------------------------------------------------------------
    virtual TDataModule* Map() const = 0;
    void adapt(const QString& versionText) override = 0;
    // After a load: the loading flag cleared, the zone grid filled once with the names the
    // editors built, the radio group and the page's current cell brought up to date.
    void refreshDependent() override;
    // The code of the first custom zone descriptor less one.
    virtual int customDescriptorBase() const = 0;
    // The caption of the radio group's row indicator.
    virtual QString radioRowCaption() const = 0;
    // The column that takes the cursor when the communication page is shown.
    virtual int communEntryColumn() const = 0;
    // The first column read back when a row switches to a 4/2 protocol.
    virtual const char* pulseReadBackFrom() const = 0;
    // Page-change work of pages other than the communication and route pages.
    virtual void pageEntered(QWidget* page) { Q_UNUSED(page); }
    // Packs an expander type into the image; false when nothing was written.
    virtual bool packExpander(TDataInfo* image, int unit, int type) = 0;

    // --- shared by the handlers and the adaptations -------------------------------------------
    TParameter* mapParam(const char* name) const;
    TParameter* mapParam(const QString& name) const;
    TParameter* ownParam(const char* name) const;
    TParEdit* edit(const char* name) const;
    static int columnOf(const TParamGrid* grid, const TParameter* p);
    static void nameListLine(TParameter* param, int line, const QString& name);
    // The image byte at address, 0 outside the image.
    static int imageByte(int address);

    // The telephone field of a row as its column shows it: radio rows in hexadecimal digits.
    QString telephoneText(int row);
    // A stored number ends at its first filler: the editor shows what precedes it. Nothing is
    // written back: only the installer's own entry changes the field.
    static void showUpToFirstBlank(TParEdit* e);
    void refillZones(bool descriptorsRebuilt);

    // Adaptation steps: the expander types of units 0 to units-1 into the scratch block; the
    // protocol of each row as the grid shows it (rows 1 to clearRows of the scratch block
    // start empty); the map's descriptor list from the screen's lists (extraList after the
    // built-in names, or none); the route cells that restricted mode locks.
    void unpackExpanders(int byte476, int byte497, int units);
    void deriveProtocols(int clearRows);
    void installDescriptors(const char* extraList);
    void disableRestrictedRoutes();

    TParamGrid* commun_ = nullptr;
    TParamGrid* route_ = nullptr;

private:
    // The descriptor list as the last rebuild left it, before any sorting.
    QString savedDescriptors_;
};

}  // namespace pravel
