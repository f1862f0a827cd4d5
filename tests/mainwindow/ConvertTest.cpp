/*
 * Drives the small hex and decimal byte converter the way a user would, with simulated keys and
 * clicks, and checks the two edits after each step. The fixture opens a new window for each of its
 * tests, and type() replaces the content of an edit by key events. Tests that expect message boxes
 * queue the answers in a scripted prompter first. The last test leaves the fixture aside and opens
 * the window through the form registry, to check its lifetime.
 */
#include "mainwindow/Convert.h"

#include "foundation/DynForm.h"
#include "mainwindow/MainWindowForms.h"

#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace pravel;

namespace {

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TfrmConvert;
        form->show();
        // Keyboard focus belongs to the active window, so without this the setFocus in type()
        // would not take hold.
        QApplication::setActiveWindow(form);
    }
    void TearDown() override { delete form.data(); }
    // Sends real key events because setText would bypass the check of each typed character.
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Becomes null when the window is deleted elsewhere, so the delete in TearDown then does
    // nothing.
    QPointer<TfrmConvert> form;
};

TEST_F(ConvertTest, EnterConvertsEitherWay)
{
    type(form->Hex, "ff");
    QTest::keyClick(form->Hex, Qt::Key_Return);
    EXPECT_EQ(form->Dec->text(), "255");
    EXPECT_EQ(form->Hex->selectedText(), "ff");
    type(form->Hex, "0A");
    QTest::keyClick(form->Hex, Qt::Key_Return);
    EXPECT_EQ(form->Dec->text(), "10");
    type(form->Dec, "7");
    QTest::keyClick(form->Dec, Qt::Key_Return);
    // A single digit is padded to two: 7 gives 07.
    EXPECT_EQ(form->Hex->text(), "07");
}

TEST_F(ConvertTest, DecimalAboveAByteIsCutByEnterAndRefusedByTheButton)
{
    type(form->Dec, "300");
    QTest::keyClick(form->Dec, Qt::Key_Return);
    EXPECT_EQ(form->Dec->text(), "255");
    EXPECT_EQ(form->Hex->text(), "FF");
    test::ScriptedPrompter prompter;
    prompter.AnswerMessage(mrOk);
    type(form->Dec, "300");
    form->Conv->click();
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"300 does not fit in one byte (0 to 255)."}));
    // FF is still the result of the Enter above; the refused click leaves it alone.
    EXPECT_EQ(form->Hex->text(), "FF");
}

TEST_F(ConvertTest, CharactersOutsideTheRangeAreRefusedWithAMessage)
{
    test::ScriptedPrompter prompter;
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    type(form->Hex, "G");
    EXPECT_EQ(form->Hex->text(), "");
    type(form->Dec, "A");
    EXPECT_EQ(form->Dec->text(), "");
    EXPECT_EQ(prompter.Messages().size(), 2);
    type(form->Hex, "abc");  // two digits at most
    EXPECT_EQ(form->Hex->text(), "ab");
}

// Control keys are the edit's commands, never characters to check: Ctrl+A selects, Ctrl+X cuts,
// and no box interrupts the typing.
TEST_F(ConvertTest, ControlKeysWorkWithoutARangeMessage)
{
    test::ScriptedPrompter prompter;
    for (QLineEdit* edit : {form->Hex, form->Dec}) {
        type(edit, "12");
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(edit->selectedText(), "12");
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), "");
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), "12");
    }
    EXPECT_TRUE(prompter.Messages().isEmpty()) << prompter.MessageTexts().join(" | ").toStdString();
}

TEST_F(ConvertTest, AnEmptySourceChangesNothing)
{
    form->Dec->setText("12");
    // Makes Hex, which is empty, the source, so a conversion that went ahead would overwrite the
    // 12.
    form->HexSide = true;
    form->ConvClick(nullptr);
    EXPECT_EQ(form->Dec->text(), "12");
}

TEST(ConvertWindow, FreesItselfWhenClosedAndTheRegistryMakesANewOne)
{
    RegisterMainWindowForms();
    ShowDynForm("frmConvert", dfShow);
    QPointer<QWidget> first = DynFormInstance("frmConvert");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    first->close();
    // The deletion is only posted by the close, and no event loop runs here to carry it out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ShowDynForm("frmConvert", dfShow);
    EXPECT_NE(DynFormInstance("frmConvert"), nullptr);
    ResetDynForms();
}

}  // namespace
