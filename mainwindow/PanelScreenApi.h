#pragma once

// What the main window needs of the programming screen of the open file's panel type. Every
// screen implements it; the main window creates the screen through the form registry, finds
// this interface on it, and drives it in a fixed order: HideByAccessLevel once after creation,
// then for every loaded file AdaptToVersion, SetText on the screen's editors (and on its grids
// that are not dependent), RefreshDependentFields.

#include <QList>
#include <QObject>
#include <QString>

class QScrollArea;
class QTabWidget;
class QWidget;

namespace pravel {

class TParEdit;

class PanelScreenApi {
public:
    virtual ~PanelScreenApi() = default;

    // The screen's form.
    virtual QWidget* ScreenForm() = 0;
    // The pages; the main window docks them into its page area and hands them back before the
    // screen is freed.
    virtual QTabWidget* Panes() const = 0;
    // The scroll box of the "General" page that receives the main window's customer header.
    virtual QScrollArea* GenScrollBox() const = 0;
    // The access-code editor whose text the main window mirrors.
    virtual TParEdit* PravelAccCode() const = 0;
    // The screen's message about the length of access codes (for the main window's own
    // access-code editor).
    virtual QString AccessCodeMessage() const = 0;

    virtual void HideByAccessLevel(int accessLevel) = 0;
    virtual void AdaptToVersion(const QString& versionText) = 0;
    // Screens without dependent fields leave it empty and say so.
    virtual void RefreshDependentFields() = 0;
    virtual bool HasDependentFields() const { return true; }
    // The screen is loading a file (between AdaptToVersion and RefreshDependentFields).
    virtual bool Loading() const { return false; }
    // The alternative-language state the screen's adaptation follows.
    virtual void SetOtherLanguage(bool on) { Q_UNUSED(on); }
    // Rebuilds the screen's list of the panel's languages after the language names were read
    // from the panel (screens without one do nothing).
    virtual void RefreshLanguageList() {}
    // The firmware level the screen derived from the file's version (0 where it derives none).
    virtual int VerLevel() const { return 0; }
    // The screen's components in declaration order (its editors and grids among them).
    virtual QList<QObject*> ScreenComponents() const = 0;
};

}  // namespace pravel
