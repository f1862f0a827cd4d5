// The translation utility window: the list of windows, the grid of default and alternative
// texts, editing, saving and closing.

#include "translation/Lang.h"

#include "customers/Data1.h"
#include "foundation/DynForm.h"
#include "foundation/FormLoader.h"
#include "foundation/Messages.h"
#include "params/DisplayNames.h"
#include "platform/Prompter.h"
#include "translation/LangGrid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace pravel {

namespace {

// Entries have the form "shown text~window name". Nothing follows the "~" here, so this entry gets
// an empty name in WinNames, and FormShow finds it by searching for an empty string.
const char* kCommonEntry = "Common Translation~";

// The panel type a monitor, screen or log-view name carries after its first "_"; 0 when none.
int panelTypeOf(const QString& name, bool* hasType)
{
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    *hasType = underscore >= 0;
    bool ok = false;
    // At most three characters after the underscore are read: "mon_012" gives 12, and "mon_0123"
    // gives 12 too. If they are not a number, as in "pan_abc", the result is 0 while hasType stays
    // true, so the caller does not fall back to its default type.
    const int type = underscore < 0 ? 0 : name.mid(underscore + 1, 3).toInt(&ok);
    return ok ? type : 0;
}

QString panelTypeName(int type)
{
    // A missing data module, a closed table and an unknown type all give an empty name, on which
    // windowEntry leaves the window out of the list.
    db::DataSet* types = Data1 ? Data1->CPParFre : nullptr;
    if (!types || !types->Active() || !types->Locate(QStringLiteral("Id_type"), type))
        return QString();
    return ApplyCPSubstitutions(types->FieldByName(QStringLiteral("CP_Name")).AsString());
}

}  // namespace

TspeLang::TspeLang(QWidget* parent) : QDialog(parent)
{
    // The object registers itself before the form is loaded; the destructor takes both
    // registrations back.
    speLang = this;
    SetTranslationService(this);
    // The table has to be complete before Load, which receives it together with the form.
    HandlerTable handlers;
    handlers.Add(QStringLiteral("FormsChange"), this, &TspeLang::FormsChange);
    handlers.Add(QStringLiteral("OKBtnClick"), this, &TspeLang::OKBtnClick);
    handlers.Add(QStringLiteral("CancelBtnClick"), this, &TspeLang::CancelBtnClick);
    const LoadedForm form = FormLoader::Load(this, QStringLiteral(":/forms/speLang.form"), handlers);
    Panel1 = form.Get<QFrame>(QStringLiteral("Panel1"));
    Label2 = form.Get<QLabel>(QStringLiteral("Label2"));
    Forms = form.Get<QComboBox>(QStringLiteral("Forms"));
    Label4 = form.Get<QLabel>(QStringLiteral("Label4"));
    OKBtn = form.Get<QPushButton>(QStringLiteral("OKBtn"));
    CancelBtn = form.Get<QPushButton>(QStringLiteral("CancelBtn"));
    SGrid = new TextGrid(this);
    SGrid->setObjectName(QStringLiteral("SGrid"));
    SGrid->OnEdited = [this](int row, const QString& text) { SGridSetEditText(row, text); };
    // The stretch factor of 1 gives the grid the space that the other items of the layout do not
    // claim.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(SGrid, 1);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setMinimumSize(564, 200);
    setModal(true);
}

TspeLang::~TspeLang()
{
    qApp->removeEventFilter(this);
    // Each global is cleared only while it still points to this object, so that a registration
    // made later by another one survives.
    if (TranslationService() == this)
        SetTranslationService(nullptr);
    if (speLang == this)
        speLang = nullptr;
}

// --- the window list -----------------------------------------------------------------------------

QString TspeLang::windowEntry(const FormTextNode& node) const
{
    // The result is "shown text~name", or the bare name for a window of no known group. An empty
    // result keeps the window out of the list.
    const QString& name = node.name;
    if (name == QLatin1String("repWLess"))
        return QString();
    if (name.startsWith(QLatin1String("frm")) || name.startsWith(QLatin1String("rep"))) {
        QString caption;
        for (const ComponentNode& c : node.components) {
            // The first FormCap component that has a line supplies the caption, from the first
            // line of its first kind.
            if (c.name == QLatin1String("FormCap") && !c.kinds.empty() && !c.kinds.front().lines.empty()) {
                caption = c.kinds.front().lines.front().defaultText;
                break;
            }
        }
        // A window without a caption is listed by its name rather than as an empty entry.
        return (caption.isEmpty() ? name : caption) + QLatin1Char('~') + name;
    }
    if (name == QLatin1String("MainForm"))
        return QStringLiteral("Application~") + name;
    const bool monitor = name.startsWith(QLatin1String("mon"));
    const bool screen = name.startsWith(QLatin1String("pan"));
    const bool logView = name.startsWith(QLatin1String("lgv"));
    if (monitor || screen || logView) {
        bool hasType = false;
        int type = panelTypeOf(name, &hasType);
        if (!hasType) {
            if (logView)
                return QString();
            // A monitor or panes window without an underscore counts as type 1, whereas a log view
            // without one is not listed.
            type = 1;
        }
        const QString typeName = panelTypeName(type);
        if (typeName.isEmpty())
            return QString();
        const char* suffix = monitor ? " Monitor" : screen ? " Panes" : " Log View";
        return typeName + QLatin1String(suffix) + QLatin1Char('~') + name;
    }
    return name;
}

bool TspeLang::BuildWindowList()
{
    // A list once built serves every later showing. After a failure listBuilt_ stays false, so the
    // next showing tries again unless loadError_ is set.
    if (listBuilt_)
        return loadError_.isEmpty();
    const auto wrong = [] {
        MsgBox(QStringLiteral("Wrong Language Files."), QString(), MB_OK | MB_ICONINFORMATION);
        return false;
    };
    // A language file this run could not read is never written over from here.
    if (!loadError_.isEmpty())
        return wrong();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, including the early return and the exception
    // path.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        QString error;
        if (!loadOnce(&error))
            return wrong();
        // Every window of the registry, so that the texts of windows never opened are listed too.
        ShowDynForm(QStringLiteral("All"), dfCreate);
        QStringList entries{QLatin1String(kCommonEntry)};
        for (int i = 0; i < tree_.FormCount(); ++i) {
            const QString entry = windowEntry(tree_.Form(i));
            if (!entry.isEmpty())
                entries.append(entry);
        }
        QCollator order;
        order.setCaseSensitivity(Qt::CaseInsensitive);
        // Whole entries are compared, so windows with the same caption are ordered by the name
        // behind the "~". Sorting comes before the loop below, which fills the combo box and
        // WinNames in step: index i means the same window in both.
        std::stable_sort(entries.begin(), entries.end(),
                         [&order](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
        WinNames.clear();
        // Clearing and filling the combo box would otherwise fire its change signals while
        // WinNames is still incomplete.
        Forms->blockSignals(true);
        Forms->clear();
        for (const QString& entry : std::as_const(entries)) {
            const qsizetype tilde = entry.indexOf(QLatin1Char('~'));
            Forms->addItem(tilde < 0 ? entry : entry.left(tilde));
            // An entry without "~" serves as its own name; from the others at most 50 characters
            // after the "~" are kept.
            WinNames.append(tilde < 0 ? entry : entry.mid(tilde + 1, 50));
        }
        // Qt selects the first item added to an empty combo box. Going back to -1 tells FormShow
        // that no window has been chosen yet.
        Forms->setCurrentIndex(-1);
        Forms->blockSignals(false);
        fillAllTexts();
    } catch (const std::exception&) {
        Forms->clear();
        WinNames.clear();
        return wrong();
    }
    listBuilt_ = true;
    return true;
}

void TspeLang::fillAllTexts()
{
    // The list is collected from the tree once, when the window list is built. InsertSorted drops
    // exact repeats but keeps texts that differ in case: "Close" and "close" are two entries.
    store_.AllTexts.clear();
    for (int i = 0; i < tree_.FormCount(); ++i) {
        for (const ComponentNode& c : tree_.Form(i).components) {
            for (const KindNode& k : c.kinds) {
                for (const LineNode& l : k.lines)
                    InsertSorted(store_.AllTexts, l.defaultText);
            }
        }
    }
}

// --- showing and the grid ------------------------------------------------------------------------

void TspeLang::ShowUtility()
{
    // FormShow has to run first, since it builds the list; if that fails, the dialog is not opened
    // at all.
    FormShow();
    if (!listBuilt_)
        return;
    // The filter sits on the application because key presses go to the focused child widget, not
    // to the dialog. It is installed only around ExecDialog.
    qApp->installEventFilter(this);
    CurrentPrompter().ExecDialog(*this);
    qApp->removeEventFilter(this);
}

void TspeLang::FormShow()
{
    CenterForm(nullptr, this);
    if (isMinimized())
        showNormal();
    TextsModified = false;
    TextsSaved = false;
    if (!BuildWindowList())
        return;
    // Sections not saved at the last showing are gone: they come from the file again, or from
    // what was saved last when there is no file yet.
    working_ = committed_;
    if (store_.HasSectionFile()) {
        for (int i = 0; i < tree_.FormCount(); ++i) {
            const QString& name = tree_.Form(i).name;
            // The file's section replaces the committed one under the same lower-case name. A
            // window the file has no section for gets an empty one.
            working_.insert(name.toLower(), store_.ReadSection(name));
        }
    }
    // Edits of the common list go to these copies, so the dictionary in use stays as it was until
    // a save takes them over.
    store_.EditDefTexts = store_.DefTexts;
    store_.EditAltTexts = store_.AltTexts;
    // On later showings the combo box still holds its selection and the grid is simply refilled.
    // The first time, the common entry is selected with signals blocked, and FormsChange is then
    // called by hand so that it runs exactly once.
    if (Forms->currentIndex() >= 0) {
        FillGrid();
    } else {
        Forms->blockSignals(true);
        Forms->setCurrentIndex(int(WinNames.indexOf(QString())));
        Forms->blockSignals(false);
        FormsChange(Forms);
    }
}

void TspeLang::FormsChange(QObject*)
{
    FillGrid();
    // Filling the grid for a single window leaves CurKey at the key of its last row, which must
    // not carry over into later lookups.
    CurKey.clear();
}

void TspeLang::FillGrid()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int selected = Forms->currentIndex();
    const QString window = selected >= 0 ? WinNames.value(selected) : QString();
    // A negative index stands for the common list, which gathers the texts of all windows;
    // otherwise only the window at that index is walked.
    const int only = RegisterFormTexts(window, nullptr, false);
    CurWinIndex = only;
    const int first = only < 0 ? 0 : only;
    const int last = only < 0 ? tree_.FormCount() - 1 : only;
    QStringList texts;
    RowKeys.clear();
    for (int i = first; i <= last; ++i) {
        for (const ComponentNode& c : tree_.Form(i).components) {
            for (const KindNode& k : c.kinds) {
                for (const LineNode& l : k.lines) {
                    if (l.defaultText.isEmpty())
                        continue;
                    int position = 0;
                    const bool found = FindExact(texts, l.defaultText, position);
                    // The common list shows each text once. A single window keeps repeats, because
                    // every line has its own section key and can have its own alternative.
                    if (only < 0 && found)
                        continue;
                    texts.insert(position, l.defaultText);
                    // Both lists are inserted at the same position, so RowKeys[r] belongs to row
                    // r. If "Close" already stands at row 2, a second "Close" takes row 2 and the
                    // earlier one moves to row 3 along with its key. In the common list RowKeys
                    // stays empty.
                    if (only >= 0)
                        RowKeys.insert(position, SectionKey(c.name, k.kind, l.line));
                }
            }
        }
    }
    QStringList alternatives;
    QStringList marks;
    for (int r = 0; r < texts.size(); ++r) {
        // The key has to be in place before GetAltText looks up the row, and AltMark is read right
        // after that call, before the next row's lookup.
        if (only >= 0)
            CurKey = RowKeys[r];
        alternatives.append(GetAltText(texts[r], false));
        marks.append(AltMark);
    }
    SGrid->SetRows(texts, alternatives, marks);
    QApplication::restoreOverrideCursor();
}

void TspeLang::SGridSetEditText(int row, const QString& text)
{
    const QString def = SGrid->Cell(row, TextGrid::DefaultColumn);
    // In the common list an edit changes the dictionary's working copy. Text and alternative are
    // inserted at the same position to stay paired; a pair with an emptied alternative remains in
    // the lists, and LangStore::Save leaves it out of the file.
    if (CurWinIndex < 0) {
        int position = 0;
        if (FindExact(store_.EditDefTexts, def, position)) {
            store_.EditAltTexts[position] = text;
        } else {
            store_.EditDefTexts.insert(position, def);
            store_.EditAltTexts.insert(position, text);
        }
    } else if (CurWinIndex < tree_.FormCount() && row < RowKeys.size()) {
        // The operator creates an empty section when the window has none yet. Names are
        // lower-cased here as in FormShow, so both reach the same entry.
        WindowSection& section = working_[tree_.Form(CurWinIndex).name.toLower()];
        section.SetValue(RowKeys[row], text);
        if (text.isEmpty()) {
            // The window's own entry is gone: the dictionary's alternative shows again.
            CurKey.clear();
            SGrid->SetCell(row, TextGrid::AlternativeColumn, GetAltText(def, false));
            SGrid->SetCell(row, TextGrid::MarkColumn, QString());
        } else {
            SGrid->SetCell(row, TextGrid::MarkColumn, QStringLiteral("*"));
        }
    }
    // Typing the original text back does not reset this flag.
    TextsModified = true;
}

void TspeLang::WriteAppTexts()
{
    QString error;
    if (!LangStore::WriteAppTexts(DataFolder(), store_.AllTexts, &error))
        ShowExceptionMessage(error);
}

// --- closing -----------------------------------------------------------------------------------

void TspeLang::OKBtnClick(QObject*)
{
    // Without this, the text in a still open editor would be missing from the save. If saving
    // fails, the window stays open with the edits in place.
    SGrid->CommitOpenEdit();
    if (SaveTranslations())
        close();
}

void TspeLang::CancelBtnClick(QObject*)
{
    // An edit still open ends as the focus leaves the grid, before the changes are dropped.
    SGrid->CommitOpenEdit();
    DiscardChanges();
    close();
}

bool TspeLang::FormCloseQuery()
{
    SGrid->CommitOpenEdit();
    // The question comes up only for changes not yet saved. Yes closes the window if the save
    // succeeds, No drops the changes, and any other answer keeps the window open.
    if (TextsModified && !TextsSaved) {
        const int answer = MsgBox(QStringLiteral("Do you want to save changes?"), QString(),
                                  MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == mrYes) {
            if (!SaveTranslations())
                return false;
        } else if (answer == mrNo) {
            DiscardChanges();
        } else {
            return false;
        }
    }
    return true;
}

void TspeLang::afterClose()
{
    MainWindowServices* main = MainWindowService();
    // The program's windows are translated again only if the other language is switched on and
    // this showing changed a text; otherwise they are left alone.
    if (main && main->OtherLanguageChecked() && TextsModified) {
        LangChgChange(QStringLiteral("All"), true);
        main->RefreshDockedScreen();
    }
}

void TspeLang::reject()
{
    // Escape and the window's close button go the way of the system menu's Close.
    if (closing_)
        QDialog::reject();
    else
        close();
}

void TspeLang::closeEvent(QCloseEvent* event)
{
    // A close request that arrives while one is already being carried out is ignored, before the
    // user can be asked a second time.
    if (closing_ || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject() on a visible dialog. With closing_ set, reject() hides
    // the dialog through the base class; otherwise it would call close() again and the dialog
    // would stay open.
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
    afterClose();
}

bool TspeLang::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+A anywhere in the utility, also while a text is being edited; the key goes on.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key no widget takes passes up through the parents; it counts where it arrives.
        QWidget* focus = QApplication::focusWidget();
        // The application filter sees the same key press again for each parent it passes up to.
        // Accepting it only at the focus widget, or at the dialog when nothing has the focus,
        // writes the file once per press.
        if (widget && widget != (focus ? focus : this))
            widget = nullptr;
        // Holding the keys down does not write again, and widgets outside this window are left
        // out.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier && !key->isAutoRepeat() && widget &&
            (widget == this || isAncestorOf(widget)))
            WriteAppTexts();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace pravel
