#pragma once

// What the foundation needs of the windows built on it. The main window, the translation form
// and the customer data module install themselves here when they are created; until then the
// foundation works without them (no main window to centre on, no translation, built-in texts).

#include <QString>

class QWidget;

namespace pravel {

class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;
    virtual QWidget* MainWidget() = 0;
    // The "&Other Language" menu item is checked.
    virtual bool OtherLanguageChecked() const = 0;
    // A number is being dialled by line pulses: delays must not pump events meanwhile.
    virtual bool PulseDialing() const = 0;
    virtual bool SupervisionTimerEnabled() const = 0;
    virtual void SetSupervisionTimerEnabled(bool enabled) = 0;
    // Shows the docked panel screen's values again (its lookup names may have changed).
    virtual void RefreshDockedScreen() {}
};

class TranslationServices {
public:
    virtual ~TranslationServices() = default;
    // Index of the form in the translation tree, or -1; collects a new form when asked.
    virtual int RegisterFormTexts(const QString& name, QWidget* form, bool collect) = 0;
    // Applies the alternative or the default texts to the form of that index, or to "All".
    virtual void LangChgChange(const QString& index, bool note) = 0;
    // Collects the texts of every form and reads the language file, once per run.
    virtual void LoadTranslations() {}
    // The language files were replaced (a backup was restored): what was read from them is read
    // again, so that nothing of the old files is shown or saved over the new ones.
    virtual void ReadLanguageFilesAgain() {}
    // Collects the form's texts again (after a screen changed its captions); its new index.
    virtual int ReloadFormTexts(QWidget* form) { return RegisterFormTexts(QString(), form, true); }
    // Prepares the translation utility; false when it cannot be shown.
    virtual bool BuildWindowList() { return false; }
    // Shows the translation utility modally.
    virtual void ShowUtility() {}
    // The translation utility is on screen.
    virtual bool UtilityShown() const { return false; }
};

class MessageServices {
public:
    virtual ~MessageServices() = default;
    // Text of a numbered message of the message table.
    virtual QString MessageText(int number) const = 0;
    // The database table of libraries is open.
    virtual bool LibrariesOpen() const = 0;
};

MainWindowServices* MainWindowService();
void SetMainWindowService(MainWindowServices* service);
TranslationServices* TranslationService();
void SetTranslationService(TranslationServices* service);
MessageServices* MessageService();
void SetMessageService(MessageServices* service);

// Text of a numbered message, or the fallback while no message table is installed.
QString MessageOr(int number, const QString& fallback);

// The main window's widget, or nullptr.
QWidget* MainFormWidget();

}  // namespace pravel
