/*
 * Turns both sides of a translation into plain string lists, so that tests can compare them whole.
 * A test builds a window from resource text and registers it with the translation form; TreeLines
 * then reads what was collected, while ShownTexts reads the widgets without going through the
 * tree. Language files go the same way, written by LangFile and read back by ReadLangFile.
 * TranslationTest ties this together and puts back the program-wide message tables and main window
 * service after each test.
 */
#pragma once

// Windows built from resources of the tests' own, the translation form over a temporary data
// folder, and a main window that only says whether "Other Language" is ticked and counts the
// refreshes of its docked screen.

#include "customers/MsgTable.h"
#include "foundation/ColListView.h"
#include "foundation/DynForm.h"
#include "foundation/FormLoader.h"
#include "foundation/Services.h"
#include "foundation/StandardComponents.h"
#include "params/ParEdit.h"
#include "params/ParamGrid.h"
#include "params/ParamModule.h"
#include "params/Parameter.h"
#include "platform/CodePage.h"
#include "tests/common/Fixtures.h"
#include "tests/customers/CustomersFixture.h"
#include "translation/Lang.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QAbstractButton>
#include <QTabWidget>

#include <memory>

// Makes GoogleTest print a failed list one entry per line. It stands outside the namespace because
// GoogleTest finds it by the argument's type, and QStringList belongs to the global namespace.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "[\n  " << list.join("\n  ").toStdString() << "\n]";
}

namespace pravel::test {

// A window of the tests, built from the resource text it is given.
class TfrmFixture : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFixture(const QString& resource)
    {
        // The parameter classes must be registered before the load, since the resource text may
        // name them. The handler table is empty, so these windows have no event handlers.
        RegisterParamComponents();
        FormLoader::Load(this, ParseFormText(resource, QStringLiteral("fixture.form")), HandlerTable());
    }
};

class FakeMainWindow : public MainWindowServices {
public:
    // Set by Switch, and read back by the program through OtherLanguageChecked.
    bool other = false;
    int refreshes = 0;
    QWidget* MainWidget() override { return nullptr; }
    bool OtherLanguageChecked() const override { return other; }
    bool PulseDialing() const override { return false; }
    bool SupervisionTimerEnabled() const override { return false; }
    void SetSupervisionTimerEnabled(bool) override {}
    void RefreshDockedScreen() override { ++refreshes; }
};

// Everything a window shows as text, read straight from its widgets and parameters.
inline QStringList ShownTexts(const QWidget& form)
{
    QStringList out{QStringLiteral("title=") + form.windowTitle()};
    // The first cast that matches decides the line. The plain widget test has to come last,
    // because labels, buttons and combo boxes are widgets too and would end there. Actions and
    // parameters are not widgets, hence the search over all objects.
    for (QObject* o : form.findChildren<QObject*>()) {
        const QString n = o->objectName();
        if (auto* label = qobject_cast<QLabel*>(o))
            out << n + QStringLiteral(" label=") + label->text();
        else if (auto* radio = qobject_cast<RadioGroup*>(o))
            out << n + QStringLiteral(" radio=") + radio->title() + QLatin1Char('|') + radio->Items().join('|') +
                       QStringLiteral(" #") + QString::number(radio->ItemIndex());
        else if (auto* group = qobject_cast<QGroupBox*>(o))
            out << n + QStringLiteral(" group=") + group->title();
        else if (auto* button = qobject_cast<QAbstractButton*>(o))
            out << n + QStringLiteral(" button=") + button->text() + QLatin1Char('|') + button->toolTip();
        else if (auto* combo = qobject_cast<QComboBox*>(o)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            // The selected index is part of the line, so a language switch that refills the items
            // but loses the selection shows up. Items "Pulse", "12", "Tone" with the third one
            // selected end in "Pulse|12|Tone #2".
            out << n + QStringLiteral(" combo=") + items.join('|') + QStringLiteral(" #") +
                       QString::number(combo->currentIndex());
        } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            for (int i = 0; i < tabs->count(); ++i)
                out << n + QStringLiteral(" tab=") + tabs->tabText(i);
        } else if (auto* action = qobject_cast<QAction*>(o))
            out << n + QStringLiteral(" action=") + action->text() + QLatin1Char('|') + action->toolTip() +
                       QLatin1Char('|') + action->statusTip();
        else if (auto* p = qobject_cast<TParameter*>(o))
            out << n + QStringLiteral(" parameter=") + p->ParamName() + QLatin1Char('|') +
                       p->LookUpList().Lines().join('|') + QLatin1Char('|') + p->Range().Lines().join('|');
        else if (auto* grid = qobject_cast<TParamGrid*>(o))
            out << n + QStringLiteral(" grid=") + grid->FixedColText().Lines().join('|');
        else if (auto* list = qobject_cast<TColListView*>(o))
            out << n + QStringLiteral(" list=") + list->toolTip() + QLatin1Char('|') +
                       list->ColumnCaptions().Lines().join('|');
        else if (auto* w = qobject_cast<QWidget*>(o); w && !w->toolTip().isEmpty())
            out << n + QStringLiteral(" hint=") + w->toolTip();
    }
    return out;
}

// The lines of a window's texts in the tree: component\kind\line=text, in tree order.
inline QStringList TreeLines(const TspeLang& lang, int index)
{
    QStringList out;
    // The -1 of a refused registration gives an empty list instead of an access out of range.
    if (index < 0 || index >= lang.FormNodeCount())
        return out;
    for (const ComponentNode& c : lang.Tree().Form(index).components) {
        for (const KindNode& k : c.kinds) {
            for (const LineNode& l : k.lines)
                out << SectionKey(c.name, k.kind, l.line) + QLatin1Char('=') + l.defaultText;
        }
    }
    return out;
}

// A language file as the program writes it: UTF-16 little-endian with its mark, CR LF.
inline QByteArray LangFile(const QStringList& lines)
{
    // The last line gets its CR LF too: "a" and "b" become "a\r\nb\r\n".
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return EncodeText(text, TextEncoding::Utf16LE);
}

inline QStringList ReadLangFile(const QString& path)
{
    // Each failure comes back as a single line in angle brackets, so a comparison with the
    // expected lines fails and names the reason.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("\xFF\xFE"))
        return {QStringLiteral("<no UTF-16 mark>")};
    QString text = DecodeText(bytes, TextEncoding::Utf16LE);
    if (!text.endsWith(QStringLiteral("\r\n")))
        return {QStringLiteral("<last line without CR LF>")};
    // The final CR LF is cut off first, or split would add an empty last entry; empty lines within
    // the file are kept.
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbered and editor messages are program-wide and can be changed by a language
        // switch, so they are copied before the test touches anything.
        messages_ = MsgTable;
        editMessages_ = EditMessages;
        SetMainWindowService(&main);
        lang = std::make_unique<TspeLang>();
        lang->SetDataFolder(folder.Path());
    }
    void TearDown() override
    {
        // The windows go before the translation form, and the service is cleared last of the three
        // because main is a member of this fixture and the program must not keep a pointer to it.
        windows.clear();
        lang.reset();
        ResetDynForms();
        SetMainWindowService(nullptr);
        MsgTable = messages_;
        EditMessages = editMessages_;
    }

    TfrmFixture& Window(const QString& resource)
    {
        // The vector holds pointers, so a returned reference stays valid when more windows are
        // added, until windows is cleared.
        windows.push_back(std::make_unique<TfrmFixture>(resource));
        return *windows.back();
    }
    // Switches the language as the main window's menu does.
    void Switch(bool other, const QString& index = QStringLiteral("All"))
    {
        // Set before the call, so that the form finds the new state when it asks the main window
        // for the language.
        main.other = other;
        lang->LangChgChange(index, false);
    }
    void WriteLang(const QStringList& lines) { folder.Write(QString::fromLatin1(kLangFileName), LangFile(lines)); }

    // Declared before lang and therefore destroyed after it, so the data folder outlasts the form
    // that uses it.
    TempProgramFolder folder;
    ScriptedPrompter prompter;
    FakeMainWindow main;
    std::unique_ptr<TspeLang> lang;
    std::vector<std::unique_ptr<TfrmFixture>> windows;

private:
    std::array<QString, kMsgCount> messages_;
    std::array<QString, 7> editMessages_;
};

}  // namespace pravel::test
