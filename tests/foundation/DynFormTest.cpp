/*
 * Drives the registry that creates, shows, finds and frees forms by name, with the services it
 * calls replaced by fakes. Before each test the fixture installs the fakes and registers three
 * factories, so `created` counts factory calls while the translation fake records which forms were
 * registered and which languages were applied. Modal showings are answered by a scripted prompter,
 * so a test hands over its answer before it calls ShowDynForm. Service pointers and registered
 * forms outlive a single call, which is why the teardown has to undo the setup.
 */
#include "foundation/DynForm.h"

#include "foundation/Services.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QDialog>
#include <QPointer>

using namespace pravel;

namespace {

class RecordingTranslation : public TranslationServices {
public:
    QStringList registered;
    QStringList applied;
    int RegisterFormTexts(const QString&, QWidget* form, bool collect) override
    {
        // A null form or a call without `collect` gives -1 and leaves no trace, so `registered`
        // lists just the forms that were really collected.
        if (!form || !collect)
            return -1;
        registered.append(form->objectName());
        // The result is the zero-based position of the form just appended: 0 for the first, 1 for
        // the second.
        return int(registered.size() - 1);
    }
    void LangChgChange(const QString& index, bool) override { applied.append(index); }
};

class FakeMain : public MainWindowServices {
public:
    // Read live by OtherLanguageChecked, so a test can flip it between two ShowDynForm calls.
    bool other = false;
    QWidget* MainWidget() override { return nullptr; }
    bool OtherLanguageChecked() const override { return other; }
    bool PulseDialing() const override { return false; }
    bool SupervisionTimerEnabled() const override { return true; }
    void SetSupervisionTimerEnabled(bool) override {}
};

class DynFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTranslationService(&translation);
        SetMainWindowService(&main);
        RegisterDynForm(19, [this] {  // frmSaveAs, kind 1
            ++created;
            return new QDialog;
        });
        RegisterDynForm(3, [this] {  // speAbout: only ever created for a showing
            ++created;
            return new QDialog;
        });
        RegisterDynForm(30, [this] {  // panWLess_10, kind 2
            ++created;
            return new QWidget;
        });
    }
    // Forms are reset first, while both services are still installed. The service pointers are
    // cleared afterwards because they refer to fixture members that die with the test.
    void TearDown() override
    {
        ResetDynForms();
        SetTranslationService(nullptr);
        SetMainWindowService(nullptr);
    }
    RecordingTranslation translation;
    FakeMain main;
    test::ScriptedPrompter prompter;
    int created = 0;
};

TEST_F(DynFormTest, TheListNamesEveryFormAndAll)
{
    EXPECT_EQ(DynForms().Count(), 32);
    EXPECT_EQ(DynForms()[0], "frmCommSet=1");
    EXPECT_EQ(DynForms()[30], "frmMagUniDet=31");
    // "All" carries 31, the same number as the form at position 30, so the number alone does not
    // tell the two apart.
    EXPECT_EQ(DynForms().Values("All"), "31");
    EXPECT_EQ(DynFormKindOf(2), DynFormKind::Modeless);
    EXPECT_EQ(DynFormKindOf(19), DynFormKind::Modal);
}

TEST_F(DynFormTest, AModalDialogIsShownCentredAndFreedAfterwards)
{
    // A QPointer turns null when its widget is destroyed, so the deletion can be checked after the
    // call without touching a dangling pointer.
    QPointer<QWidget> shown;
    prompter.AnswerDialog([&](QDialog& d) {
        // Runs while the dialog is up. The factory returned a bare QDialog, so the name and help
        // context seen here were set on the way to the showing.
        shown = &d;
        EXPECT_EQ(d.objectName(), "frmSaveAs");
        EXPECT_EQ(d.property("helpContext").toInt(), 1);
        return int(mrOk);
    });
    EXPECT_EQ(ShowDynForm("frmSaveAs", dfShow), 1);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(DynFormInstance("frmSaveAs"), nullptr);
    EXPECT_EQ(translation.registered, QStringList({"frmSaveAs"}));
}

TEST_F(DynFormTest, AModelessWindowIsCreatedOnceAndFreedOnRequest)
{
    EXPECT_EQ(ShowDynForm("panWLess_10", dfCreate), 0);
    QWidget* first = DynFormInstance("PANWLESS_10");  // names ignore letter case
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ShowDynForm("panWLess_10", dfCreate), 0);
    EXPECT_EQ(DynFormInstance("panWLess_10"), first);
    EXPECT_EQ(created, 1);
    EXPECT_FALSE(first->isVisible());

    ShowDynForm("panWLess_10", dfFree);
    EXPECT_EQ(DynFormInstance("panWLess_10"), nullptr);

    // A window that freed itself is created anew on the next showing.
    ShowDynForm("panWLess_10", dfShow);
    // This is a different window from `first`, which dfFree has already destroyed.
    QWidget* second = DynFormInstance("panWLess_10");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    // Deletes the window without telling the registry; the lookup must then give null, not the old
    // address.
    delete second;
    EXPECT_EQ(DynFormInstance("panWLess_10"), nullptr);
    ShowDynForm("panWLess_10", dfShow);
    // Three factory calls: the first dfCreate, the showing after dfFree, and the showing after the
    // delete.
    EXPECT_EQ(created, 3);
}

TEST_F(DynFormTest, TheAboutBoxExistsOnlyForAShowing)
{
    EXPECT_EQ(ShowDynForm("speAbout", dfCreate), 0);
    EXPECT_EQ(created, 0);
    prompter.AnswerDialog([](QDialog&) { return int(mrOk); });
    ShowDynForm("speAbout", dfShow);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(DynFormInstance("speAbout"), nullptr);
}

TEST_F(DynFormTest, AllCreatesAndFreesWhatItCreatedAndOnlyInCreateMode)
{
    ShowDynForm("panWLess_10", dfCreate);
    QWidget* existing = DynFormInstance("panWLess_10");
    // "All" combined with dfShow is a no-op: the count stays at the 1 left by the dfCreate above.
    EXPECT_EQ(ShowDynForm("All", dfShow), 0);
    EXPECT_EQ(created, 1);

    EXPECT_EQ(ShowDynForm("All", dfCreate), 0);
    EXPECT_EQ(DynFormInstance("panWLess_10"), existing);  // existed before: kept
    EXPECT_EQ(DynFormInstance("frmSaveAs"), nullptr);      // created by the pass: freed
    // The freed dialog leaves its registration as evidence that the pass did create it.
    EXPECT_TRUE(translation.registered.contains("frmSaveAs"));
    EXPECT_TRUE(translation.applied.isEmpty());  // the pass applies no language
}

TEST_F(DynFormTest, AnUnknownNameDoesNothing)
{
    EXPECT_EQ(ShowDynForm("frmNoSuch", dfShow), 0);
    EXPECT_EQ(ShowDynForm("frmNewLib", dfShow), 0);  // listed, but no class provides it yet
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(translation.registered.isEmpty());
}

TEST_F(DynFormTest, TheAlternativeLanguageIsAppliedWhenOnOrRememberedForTheForm)
{
    ShowDynForm("panWLess_10", dfCreate);
    EXPECT_TRUE(translation.applied.isEmpty());
    main.other = true;
    // The window already exists, so this shows that the language is applied on a repeated call
    // too, not just at creation.
    ShowDynForm("panWLess_10", dfCreate);
    EXPECT_EQ(translation.applied, QStringList({"1"}));
    main.other = false;
    // With `other` off again, the flag remembered for form 30 must by itself cause the second
    // application.
    SetDynFormAltLanguage(30, true);
    ShowDynForm("panWLess_10", dfShow);
    EXPECT_EQ(translation.applied.size(), 2);
    ShowDynForm("panWLess_10", dfFree);  // freeing applies nothing
    EXPECT_EQ(translation.applied.size(), 2);
}

}  // namespace
