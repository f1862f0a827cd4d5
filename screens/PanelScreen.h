#pragma once

// What every panel screen shares: a form built from its resource with the pages `Panes`, the
// page "General" with the scroll box that takes the main window's customer header, the user
// group `UManGB`, the access-code editor `PravelAccCode` and the message table `Msges`; the
// loading flag; hiding by access level; loading the editors in declaration order; docking of
// the pages and the customer header; and the lookup links a screen sets on the parameter maps,
// which it undoes when it goes (the maps live for the whole run, the screen's own lists do not).
//
// Handlers are registered through AddHandler: each runs guarded, so that no exception reaches
// the event loop; a failing handler is reported through MsgBox and the customer's memory blocks
// get back the bytes and marks they had before it ran.

#include "foundation/FormLoader.h"
#include "mainwindow/PanelScreenApi.h"

#include "params/ParamGrid.h"
#include "params/Parameter.h"

#include <QByteArray>
#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QTabWidget>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace pravel {

class TDataInfo;
class TParamGrid;

class PanelScreen : public QWidget, public PanelScreenApi {
    Q_OBJECT
public:
    ~PanelScreen() override;

    // --- PanelScreenApi ---------------------------------------------------------------------
    QWidget* ScreenForm() override { return this; }
    QTabWidget* Panes() const override { return panes_.data(); }
    QScrollArea* GenScrollBox() const override { return genScrollBox_.data(); }
    TParEdit* PravelAccCode() const override { return pravelAccCode_.data(); }
    QString AccessCodeMessage() const override { return Msg(AccessCodeMessageLine()); }
    // Level 2 hides the user group and the access code with its labels, level 4 the user group
    // and every page but "General"; other levels nothing. Nothing hidden ever shows again, and
    // a second call changes nothing.
    void HideByAccessLevel(int accessLevel) override;
    void SetOtherLanguage(bool on) override { otherLanguage_ = on; }
    // Both run guarded: a failing adaptation or refresh is told and leaves the blocks as they
    // were. The loading flag ends with the refresh whatever the refresh meets, or every later
    // entry would be taken for part of a load.
    void AdaptToVersion(const QString& versionText) override;
    void RefreshDependentFields() override;
    QList<QObject*> ScreenComponents() const override;

    // --- common members ---------------------------------------------------------------------
    QWidget* General() const { return general_.data(); }
    QGroupBox* UManGB() const { return uManGB_.data(); }
    TParameter* Msges() const { return msges_.data(); }
    // The text of a line of the message table.
    QString Msg(int line) const;
    bool Loading() const override { return loading_; }
    bool OtherLanguage() const { return otherLanguage_; }

    // Shows the image: SetText on every editor and on every grid that is not dependent, in
    // declaration order (what the main window does between AdaptToVersion and
    // RefreshDependentFields).
    void LoadEditors();

    // --- docking ----------------------------------------------------------------------------
    // The pages go into the main window's page area and come back before the screen is freed.
    void DockPanes(QWidget* pageArea);
    void UndockPanes();
    // The customer header goes to the top of the "General" page (the page scrolled to its
    // start); UndockCustomerDetails hands it to home. A header left on the screen when it is
    // freed is handed back to the home it came from, never destroyed with the screen.
    void DockCustomerDetails(QWidget* details);
    void UndockCustomerDetails(QWidget* home);

    // The panel type of the open file: the customer data module's; SetPanelType serves hosts
    // without one.
    int PanelType() const;
    void SetPanelType(int panelType) { panelType_ = panelType; }

    // A component of the screen's resource by name.
    QObject* Component(const QString& name) const { return form_.Find(name); }
    template <class T>
    T* Get(const QString& name) const
    {
        return qobject_cast<T*>(form_.Find(name));
    }

protected:
    explicit PanelScreen(QWidget* parent = nullptr);

    // Builds the screen from its resource with the handlers of the derived class; the common
    // handlers (PravelAccCodeEnter) are added here. A resource that lacks a common member
    // fails with FormError.
    void LoadScreen(const QString& resource, HandlerTable& handlers);

    // Registers member as the handler name of the resource, guarded.
    template <class C, class... A>
    void AddHandler(HandlerTable& table, const QString& name, void (C::*member)(A...))
    {
        C* self = static_cast<C*>(this);
        table.Add<void(A...)>(name, std::function<void(A...)>([this, self, member, name](A... args) {
                                  Guard(name, [&] { (self->*member)(args...); });
                              }));
    }
    // Runs work; an exception is told through MsgBox and the blocks of the customer data module
    // get back what they held before work began.
    void Guard(const QString& what, const std::function<void()>& work);

    void SetLoading(bool on) { loading_ = on; }
    // The screen's own adaptation and refresh, run by AdaptToVersion and RefreshDependentFields.
    virtual void adapt(const QString& versionText) { Q_UNUSED(versionText); }
    virtual void refreshDependent() {}
    // Handlers run only once the screen is fully built (building a page control already
    // raises its page change).
    void MarkBuilt() { built_ = true; }
    // The line of Msges with the access-code message.
    virtual int AccessCodeMessageLine() const { return 1; }

    // Gives a grid the width of its designed columns (and its scroll bar when it scrolls).
    static void FitGridWidth(TParamGrid* grid);
    // Widens the designed columns of a grid to what their captions and choices need in the font
    // of this desktop, then fits the grid to them (the page scrolls where it is narrower).
    static void WidenColumnsToTexts(TParamGrid* grid);

    // Points param's lookup link at target; when the screen goes it points at restoreTo again.
    void LinkLookUp(TParameter* param, TParameter* target, TParameter* restoreTo);

    // A memory block of the customer data module ("ParData", "Names", "Temp", ...).
    static TDataInfo* Block(const QString& name);

    // Reading and writing items of the map's parameters as the handlers do; a missing
    // parameter reads as empty and takes no write.
    static TParamGrid* gridOf(QObject* sender) { return qobject_cast<TParamGrid*>(sender); }
    // The value of the lookup line an editor stands on; -1 without one.
    static int currentValue(const TParEdit* e);
    static QString readItem(TParameter* p, int index);
    static void writeItem(TParameter* p, int index, const QString& text);
    // Writes the value of a lookup line.
    static void writeLine(TParameter* p, int index, int line);

    // Shows or hides, enables or disables a control together with the labels that name it.
    void ShowControl(QWidget* control, bool visible);
    void EnableControl(QWidget* control, bool enabled);

    // Common handlers.
    void FormCreate();
    void PravelAccCodeEnter(QObject* sender);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct LookUpLink {
        QPointer<TParameter> param;
        QPointer<TParameter> restoreTo;
    };
    struct BlockState {
        QPointer<TDataInfo> block;
        QByteArray bytes;
        bool hadBuffer = false;
        bool modified = false;
    };
    // The customer blocks a handler may change (ParData, Names, Temp): every handler runs under
    // Guard, so they are looked up again only when the modules change.
    std::array<QPointer<TDataInfo>, 3> guardedBlocks_;
    quint64 guardedGeneration_ = 0;
    QList<QLabel*> labelsOf(QWidget* control) const;
    void placeCustomerDetails(QWidget* details);
    bool isOwnComponent(const QObject* o) const;

    LoadedForm form_;
    QPointer<QTabWidget> panes_;
    QPointer<QWidget> general_;
    QPointer<QScrollArea> genScrollBox_;
    QPointer<QWidget> genInner_;
    QPointer<QGroupBox> uManGB_;
    QPointer<TParEdit> pravelAccCode_;
    QPointer<TParameter> msges_;
    QPointer<QWidget> details_;
    QPointer<QWidget> detailsHome_;
    QList<LookUpLink> links_;
    bool built_ = false;
    bool loading_ = false;
    bool otherLanguage_ = false;
    int panelType_ = 0;
};

}  // namespace pravel
