#pragma once

// The translation form. It collects the texts of every translatable window the first time the
// window is registered (windows named "frm", "pan", "rep", "mon" or "lgv" ..., and the main
// window), shows each window in its default texts or in the alternative language of the
// language file, and is itself the translation utility in which the alternative texts are
// edited and saved. One instance lives for the whole run; the form registry and the main window
// reach it through TranslationServices.

#include "foundation/Services.h"
#include "translation/FormTexts.h"
#include "translation/LangStore.h"
#include "translation/TextTree.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace pravel {

class TextGrid;

class TspeLang : public QDialog, public TranslationServices {
    Q_OBJECT
public:
    explicit TspeLang(QWidget* parent = nullptr);
    ~TspeLang() override;

    // --- TranslationServices ------------------------------------------------------------------
    // The window's form index, or -1 (not translatable, or not collected with collect off).
    int RegisterFormTexts(const QString& name, QWidget* form, bool collect) override;
    // Writes the default or alternative texts (as "&Other Language" says) into the window of
    // that form index, or into every window for "All".
    void LangChgChange(const QString& index, bool note) override;
    // Collects every window that exists and reads the language file; once per run.
    void LoadTranslations() override;
    // Reads the dictionary again once it was read, and shows the windows in it.
    void ReadLanguageFilesAgain() override;
    // Collects the window again; it becomes the last window.
    int ReloadFormTexts(QWidget* form) override;
    // Collects every window of the form registry and lists them; false when the utility
    // cannot be shown ("Wrong Language Files.").
    bool BuildWindowList() override;
    void ShowUtility() override;
    bool UtilityShown() const override { return isVisible(); }

    // --- the text tree --------------------------------------------------------------------------
    const TextTree& Tree() const { return tree_; }
    int FormNodeCount() const { return tree_.FormCount(); }
    // Adds every translatable text of the window (looked up by name when form is none).
    void CollectFormTexts(const QString& name, QWidget* form);

    // --- the store ------------------------------------------------------------------------------
    LangStore& Store() { return store_; }
    bool TranslationsLoaded() const { return loaded_; }
    // Why the language file could not be read (empty when it could).
    const QString& LoadError() const { return loadError_; }
    // The data folder, where the language files lie: the customer database's, unless set.
    QString DataFolder() const;
    void SetDataFolder(const QString& folder) { dataFolder_ = folder; }
    // The alternative of a default text: the entry of CurKey in the section of window
    // CurWinIndex when there is one (AltMark then "*"), else the dictionary's; empty when none.
    // committed: the dictionary in use, else the utility's working copies.
    QString GetAltText(const QString& text, bool committed);
    // Writes the language file from the utility's working lists; false (and told) on failure.
    bool SaveTranslations();
    // The section of a window as the translation passes (committed) or the utility use it.
    WindowSection Section(const QString& window, bool committed) const;

    int CurWinIndex = -1;
    QString CurKey;
    QString AltMark;

    // --- the utility ----------------------------------------------------------------------------
    // Names parallel to the entries of Forms; empty for "Common Translation".
    QStringList WinNames;
    // The section key of each grid row while one window is shown.
    QStringList RowKeys;
    bool TextsModified = false;
    bool TextsSaved = false;

    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Forms = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    TextGrid* SGrid = nullptr;

    void FormShow();
    void FormsChange(QObject* sender);
    void FillGrid();
    void DiscardChanges() { TextsModified = false; }
    void OKBtnClick(QObject* sender);
    void CancelBtnClick(QObject* sender);
    // False keeps the utility open.
    bool FormCloseQuery();
    // An edit of an alternative text that ended with a changed text.
    void SGridSetEditText(int row, const QString& text);
    // Writes "AppTexts.txt" (Ctrl+A anywhere in the utility).
    void WriteAppTexts();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int collectAndRegister(const QString& name, QWidget* form);
    bool loadOnce(QString* error);
    // Reads the dictionary from the language files; false with the reason.
    bool readStore(QString* error);
    void applyForm(int index, bool alternative, QHash<QString, QWidget*>& topLevel);
    QString windowEntry(const FormTextNode& form) const;
    void fillAllTexts();
    void afterClose();

    TextTree tree_;
    LangStore store_;
    // The sections the passes use, and the utility's working copies, by window name in lower case.
    QHash<QString, WindowSection> committed_;
    QHash<QString, WindowSection> working_;
    // The numbered messages and the editor messages the translation replaced, by number.
    QHash<int, TextRecord> messageRecords_;
    QHash<int, TextRecord> editMessageRecords_;
    QString dataFolder_;
    QString loadError_;
    bool loaded_ = false;
    bool listBuilt_ = false;
    bool closing_ = false;
    bool filling_ = false;
};

extern TspeLang* speLang;

}  // namespace pravel
