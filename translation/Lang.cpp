/*
 * Collects the texts of live windows into a tree, reads the dictionary of alternatives and writes
 * it back. A window enters through RegisterFormTexts, which returns the index it already has or
 * lets CollectFormTexts add its texts. loadOnce does this for the existing windows before it reads
 * the store. Two sets of sections are kept by lower-case window name, committed_ for the passes
 * and working_ for editing; SaveTranslations copies the second over the first once the file is
 * written. GetAltText depends on CurWinIndex and CurKey, which its caller sets beforehand.
 */
#include "translation/Lang.h"

#include "customers/Backup.h"
#include "customers/Data1.h"
#include "customers/MsgTable.h"
#include "foundation/Messages.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/Parameter.h"
#include "translation/FormTexts.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>

#include <algorithm>
#include <exception>

namespace pravel {

TspeLang* speLang = nullptr;

namespace {

bool translatableName(const QString& name)
{
    // Only the start counts, and case matters: "frmOrders" passes, "FrmOrders" does not.
    static const char* const prefixes[] = {"frm", "pan", "rep", "mon", "lgv"};
    for (const char* p : prefixes) {
        if (name.startsWith(QLatin1String(p)))
            return true;
    }
    return name == QLatin1String("MainForm");
}

// The hourglass for the time of a step; the one that was showing before stays.
class WaitCursor {
public:
    // Qt stacks override cursors, so waits may nest as long as each is restored once; a copy would
    // restore twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QWidget* findWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

}  // namespace

QString TspeLang::DataFolder() const
{
    if (!dataFolder_.isEmpty())
        return dataFolder_;
    return Data1 ? Data1->DatabaseFolder() : QString();
}

// --- registration and collection -------------------------------------------------------------

int TspeLang::RegisterFormTexts(const QString& name, QWidget* form, bool collect)
{
    const QString key = form ? form->objectName() : name;
    if (key.isEmpty())
        return -1;
    // A window made again under a known name keeps its index and collected texts; only the stored
    // pointer changes. This comes before the collect test, so known windows are found with collect
    // off too.
    if (const int index = tree_.IndexOf(key); index >= 0) {
        if (form)
            tree_.Form(index).form = form;
        return index;
    }
    if (!collect || !translatableName(key))
        return -1;
    return collectAndRegister(key, form);
}

int TspeLang::collectAndRegister(const QString& name, QWidget* form)
{
    const int before = tree_.FormCount();
    CollectFormTexts(name, form);
    // The tree grows only when a text was added, so a window without texts gets no index. A new
    // form goes to the end: with 7 forms before, its index is 7.
    if (tree_.FormCount() == before)
        return -1;
    tree_.Form(before).form = form ? form : findWindow(name);
    return before;
}

int TspeLang::ReloadFormTexts(QWidget* form)
{
    if (!form)
        return -1;
    // The old node has to go first, or RegisterFormTexts would find the name and return without
    // collecting.
    tree_.RemoveForm(tree_.IndexOf(form->objectName()));
    return RegisterFormTexts(QString(), form, true);
}

void TspeLang::CollectFormTexts(const QString& name, QWidget* form)
{
    const QString formName = form ? form->objectName() : name;
    if (!form)
        form = findWindow(name);
    if (!form)
        return;
    // The main window carries the numbered messages instead of its caption. UntranslatedOf yields
    // the default even while a translation shows, so a late collection does not take an
    // alternative for a default text.
    if (formName == QLatin1String("MainForm")) {
        for (int i = 0; i < kMsgCount; ++i)
            tree_.AddTextNode(formName, QStringLiteral("NS%1").arg(i), UntranslatedOf(MsgTable[size_t(i)], messageRecords_.value(i)),
                              tkMain, QStringLiteral("NoteStrings"));
        for (int i = 0; i < EditMessageCount; ++i)
            tree_.AddTextNode(formName, QStringLiteral("NPS%1").arg(i),
                              UntranslatedOf(EditMessages[size_t(i)], editMessageRecords_.value(i)), tkMain,
                              QStringLiteral("NotePStrings"));
    } else if (!formName.startsWith(QLatin1String("pan")) && !form->windowTitle().isEmpty()) {
        tree_.AddTextNode(formName, QStringLiteral("FormCap"), UntranslatedText({form, TextProperty::WindowTitle}),
                          tkMain, QStringLiteral("TForm"));
    }
    QList<CollectedText> texts;
    for (const DeclaredComponent& component : DeclaredComponents(form)) {
        const QString classText = CollectableTexts(component, &texts);
        if (classText.isEmpty())
            continue;
        const QString componentName = component.object->objectName();
        for (const CollectedText& t : std::as_const(texts))
            tree_.AddTextNode(formName, componentName, UntranslatedText(t.target), t.kind, classText);
        if (classText != QLatin1String("TParamGrid"))
            continue;
        auto* grid = qobject_cast<TParamGrid*>(component.object.data());
        // One column is the fixed one: with ColCount 4, j runs from 0 to 2 and the names end in
        // "~0" to "~2". applyForm splits them at the "~" again, so both must change together.
        for (int j = 0; grid && j < grid->ColCount() - 1; ++j) {
            TParameter* p = GridColumnParameter(grid, j);
            if (!p)
                continue;
            const QString columnName = componentName + QLatin1Char('~') + QString::number(j);
            const QString gridPar = QStringLiteral("GridPar");
            tree_.AddTextNode(formName, columnName, UntranslatedText({p, TextProperty::ParamName}), tkMain, gridPar);
            if (!p->LookUpVar())
                tree_.AddTextNode(formName, columnName, UntranslatedText({p, TextProperty::LookUpList}), tkNames,
                                  gridPar);
        }
    }
}

// --- the store ---------------------------------------------------------------------------------

void TspeLang::LoadTranslations()
{
    QString error;
    if (!loadOnce(&error))
        ShowExceptionMessage(error);
}

bool TspeLang::loadOnce(QString* error)
{
    if (loaded_)
        return true;
    // Set before the work, so a failed read is not repeated here: later calls return true, and
    // ReadLanguageFilesAgain is the way to read once more.
    loaded_ = true;
    const WaitCursor wait;
    // Every window there is now; the main window first, so that the file's sections start with it.
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        const bool mainA = a->objectName() == QLatin1String("MainForm");
        const bool mainB = b->objectName() == QLatin1String("MainForm");
        if (mainA != mainB)
            return mainA;
        return a->objectName() < b->objectName();
    });
    for (QWidget* w : std::as_const(windows)) {
        // A window that fails is reported, and the others are still collected.
        try {
            RegisterFormTexts(QString(), w, true);
        } catch (const std::exception& e) {
            ShowExceptionMessage(QString::fromUtf8(e.what()));
        }
    }
    return readStore(error);
}

bool TspeLang::readStore(QString* error)
{
    // Sections of the earlier dictionary must not outlast it; applyForm reads them again window by
    // window when there is a section file.
    committed_.clear();
    const LangStore::TableReader table = [](const std::function<void(const QString&, const QString&)>& pair) {
        // Without an open database or the table, the reader supplies no pairs and raises no error.
        if (!Data1 || !Data1->Data.IsOpen() || !Data1->Data.TableExists(QStringLiteral("Lang")))
            return;
        QSqlQuery q = Data1->Data.Exec(QStringLiteral("SELECT EngString, SecString FROM Lang"));
        while (q.next())
            pair(q.value(0).toString(), q.value(1).toString());
    };
    loadError_.clear();
    if (!store_.Load(DataFolder(), table, &loadError_)) {
        *error = loadError_;
        return false;
    }
    return true;
}

void TspeLang::ReadLanguageFilesAgain()
{
    // Files not read yet are read when they are first needed.
    if (!loaded_)
        return;
    QString error;
    if (!readStore(&error))
        ShowExceptionMessage(error);
    // Default texts do not depend on the dictionary, so the windows are rewritten only while the
    // other language is chosen.
    MainWindowServices* main = MainWindowService();
    if (main && main->OtherLanguageChecked())
        LangChgChange(QStringLiteral("All"), false);
}

QString TspeLang::GetAltText(const QString& text, bool committed)
{
    AltMark.clear();
    // The window's own entry beats the dictionary, so one default text can read differently in two
    // places. An empty entry falls through to the dictionary.
    if (CurWinIndex >= 0 && CurWinIndex < tree_.FormCount() && !CurKey.isEmpty()) {
        const QString alt = SectionValue(Section(tree_.Form(CurWinIndex).name, committed), CurKey);
        if (!alt.isEmpty()) {
            AltMark = QStringLiteral("*");
            return alt;
        }
    }
    const QStringList& defs = committed ? store_.DefTexts : store_.EditDefTexts;
    const QStringList& alts = committed ? store_.AltTexts : store_.EditAltTexts;
    int position = 0;
    // The lists run parallel: a default found at position 4 has its alternative at 4.
    if (FindExact(defs, text, position))
        return alts.value(position);
    return QString();
}

WindowSection TspeLang::Section(const QString& window, bool committed) const
{
    return (committed ? committed_ : working_).value(window.toLower());
}

bool TspeLang::SaveTranslations()
{
    const QString folder = DataFolder();
    // Unchanged texts are still written when the folder has no language file yet.
    if (!TextsModified && !FindFileInFolder(folder, QLatin1String(kLangFileName)).isEmpty())
        return true;
    OKBtn->setEnabled(false);
    QList<QPair<QString, WindowSection>> sections;
    for (int i = 0; i < tree_.FormCount(); ++i) {
        const QString& name = tree_.Form(i).name;
        sections.append({name, working_.value(name.toLower())});
    }
    QString error;
    const bool saved = store_.Save(folder, sections, &error);
    OKBtn->setEnabled(true);
    if (!saved) {
        ShowExceptionMessage(error);
        return false;
    }
    // Only a successful save reaches the passes; after a failure they keep the sections they had.
    for (const auto& [name, section] : std::as_const(sections))
        committed_.insert(name.toLower(), section);
    TextsSaved = true;
    return true;
}

}  // namespace pravel
