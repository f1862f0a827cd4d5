/*
 * These tests open the passcode dialogs through the data module and act as the user inside them.
 * Answers are queued on the prompter before the call that opens a dialog, because the steps handed
 * to Drive run while that call is still waiting. What the user would notice is then checked from
 * outside: the return value, the access level, the stored records and the message texts. The Ask
 * calls return true when the user is turned away and false when let in, while the Change calls
 * return true when the dialog ended with OK.
 */
#include "DialogFixture.h"

#include "customers/ImpCode.h"

#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

int LogCount(TData1& data)
{
    return data.Data.Scalar("SELECT count(*) FROM Log").toInt();
}

// --- Entry Passcode -----------------------------------------------------------------------------

TEST_F(DialogTest, TheEntryTableGainsTheOperatorRecordOnlyWhenItHoldsThree)
{
    // Leaves exactly three records, the one count at which asking for the entry passcode adds
    // record 4.
    data->Data.Exec("DELETE FROM Log WHERE Id_item = 4");
    ASSERT_EQ(LogCount(*data), 3);
    CancelPasscode();
    // Cancelling is answered with true, yet the record has been added by then, so the addition
    // doesn't depend on a right passcode.
    EXPECT_TRUE(data->AskEntryPasscode());
    EXPECT_EQ(LogCount(*data), 4);
    EXPECT_EQ(data->Data.Scalar("SELECT Type FROM Log WHERE Id_item = 4").toInt(), 4);
    // The operator code of the settings lets the user in at level 4.
    AnswerPasscode("847159");
    EXPECT_FALSE(data->AskEntryPasscode());
    EXPECT_EQ(data->AccessLevel, 4);

    // Any other count stays as it is.
    data->Data.Exec("DELETE FROM Log WHERE Id_item IN (3, 4)");
    // Two records are left, and asking again must not fill the table up.
    CancelPasscode();
    data->AskEntryPasscode();
    EXPECT_EQ(LogCount(*data), 2);
}

TEST_F(DialogTest, PasscodesAreCaseBlindInBothModesAndOnlyTheTableSetsTheLevel)
{
    // Stored in mixed case and typed in lower case, so the match can't rest on equal letters.
    SetEntryPasscode(data->Data, 2, "TecH22");
    AnswerPasscode("tech22");
    EXPECT_FALSE(data->AskEntryPasscode());
    EXPECT_EQ(data->AccessLevel, 2);

    // Expected mode: a library passcode in other letter case opens it; the level stays, even
    // when what is typed is an entry passcode.
    AnswerPasscode("ABC123");
    // The passcode of library 3 opens it, and level 2 from the entry before must survive.
    EXPECT_FALSE(data->AskLibraryPasscode("Library - Jones", 3));
    EXPECT_EQ(data->AccessLevel, 2);
    QString caption;
    prompter.AnswerDialog([&](QDialog& d) {
        caption = d.windowTitle();
        return Drive(d, [&] {
            auto& e = dynamic_cast<TfrmEnter&>(d);
            // This is a valid entry passcode, but here only the library's own counts. The click on
            // OK is refused and uses up the queued message, then Cancel ends the call with true.
            e.Password->setText("111111");
            e.stdOKBtn->click();
            e.stdCancelBtn->click();
        });
    });
    prompter.AnswerMessage(mrOk);
    EXPECT_TRUE(data->AskLibraryPasscode("Library - Jones", 3));
    EXPECT_EQ(caption, "Library - Jones");
    // The caption belonged to that one call; the form has its usual title again afterwards.
    EXPECT_EQ(enter->windowTitle(), "Entry Passcode");
    EXPECT_EQ(data->AccessLevel, 2);

    // A stored passcode that is empty is matched by an empty entry only, never by the table.
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([](QDialog& d) {
        return Drive(d, [&] {
            auto& e = dynamic_cast<TfrmEnter&>(d);
            e.Password->setText("111111");
            e.stdOKBtn->click();  // refused; the dialog stays
            e.Password->clear();
            e.stdOKBtn->click();
        });
    });
    EXPECT_FALSE(data->AskPasscode("", ""));
    EXPECT_EQ(data->AccessLevel, 2);
}

TEST_F(DialogTest, WrongPasscodesAreAnsweredAfterAGrowingDelayAndTheDialogStaysOpen)
{
    int result = 0;
    // One message answer for each of the three wrong passcodes below.
    for (int i = 0; i < 3; ++i)
        prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& e = dynamic_cast<TfrmEnter&>(d);
            for (const char* wrong : {"000000", "999999", "abcdef"}) {
                e.Password->setText(wrong);
                e.stdOKBtn->click();
                EXPECT_TRUE(e.isVisible());
                // The field is emptied after a refusal, so the next attempt starts from nothing.
                EXPECT_TRUE(e.Password->text().isEmpty());
            }
            e.Password->setText("222222");
            e.stdOKBtn->click();
        });
        return result;
    });
    EXPECT_FALSE(data->AskEntryPasscode());
    EXPECT_EQ(result, mrOk);
    // The delay doubles from one second with each wrong passcode, and the right one that follows
    // adds no wait.
    EXPECT_EQ(waits, QList<int>({1000, 2000, 4000}));
    EXPECT_EQ(prompter.MessageTexts(), QStringList(3, "Incorrect Passcode."));
    EXPECT_EQ(data->AccessLevel, 2);

    // The count starts again after a right passcode, and cancelling after a wrong one is No.
    waits.clear();
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& e = dynamic_cast<TfrmEnter&>(d);
            e.Password->setText("nope00");
            e.stdOKBtn->click();
            e.stdCancelBtn->click();
        });
        return result;
    });
    EXPECT_TRUE(data->AskEntryPasscode());
    EXPECT_EQ(result, mrNo);
    // Had the count gone on from the three wrong entries before, this wait would be 8000.
    EXPECT_EQ(waits, QList<int>({1000}));
    // The doubling has an upper limit: 1000, 2000, 4000, 8000 and 16000 are used up by the fifth
    // wrong entry, and the ninth still waits 16000.
    EXPECT_EQ(PasscodeRetries().DelayAfter(9), 16000);
}

// --- Change Passcode -----------------------------------------------------------------------------

TEST_F(DialogTest, ALibraryPasscodeChangesAfterTheOldOneInAnyLetterCase)
{
    QString stored = data->Data.Scalar("SELECT password FROM librarys WHERE id_lib = 3").toString();
    // ChangePasscode writes the new passcode into the string it is given, so the old text is kept
    // for comparison.
    const QString before = stored;
    int result = 0;
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& c = dynamic_cast<TfrmChange&>(d);
            c.OCode->setText("abc12");
            // The handler is called by hand because setText emits textChanged but not textEdited;
            // this way the check of the old passcode runs in either case.
            c.OCodeChange(c.OCode);
            EXPECT_FALSE(c.stdOKBtn->isEnabled());
            // The new passcode can't be typed until the old one matches; "abc12" is one character
            // short of "ABC123".
            EXPECT_FALSE(c.NCode->isEnabled());
            c.OCode->setText("ABC123");
            c.OCodeChange(c.OCode);
            EXPECT_TRUE(c.NCode->isEnabled());
            c.stdOKBtn->click();  // nothing typed yet
            c.NCode->setText("NewOne");
            c.CCode->setText("newtwo");
            c.stdOKBtn->click();  // confirmation differs
            // The confirmation is compared without regard to letter case, so "NEWONE" confirms
            // "NewOne" where "newtwo" did not.
            c.CCode->setText("NEWONE");
            c.stdOKBtn->click();
        });
        return result;
    });
    EXPECT_TRUE(data->ChangePasscode(stored));
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"All fields must be filled!", "Passcode confirmation failed."}));
    EXPECT_NE(stored, before);
    // What comes back is a hash and not the typed text, so it can only be tested with
    // PasscodeMatches, which ignores letter case too.
    EXPECT_TRUE(IsPasscodeHash(stored));
    EXPECT_TRUE(PasscodeMatches(stored, "newone"));

    // The close box changes nothing.
    QString untouched = stored;
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& c = dynamic_cast<TfrmChange&>(d);
            c.OCode->setText("newone");
            c.OCodeChange(c.OCode);
            c.NCode->setText("zzz999");
            c.CCode->setText("zzz999");
            // All fields are valid at this point, so only the way of closing decides that nothing
            // changes.
            c.close();
        });
        return result;
    });
    EXPECT_FALSE(data->ChangePasscode(untouched));
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(untouched, stored);
}

TEST_F(DialogTest, AnEntryPasscodeChangeRefusesAnotherLevelsPasscodeAndWritesNothingForTheSame)
{
    // Another level's passcode: the whole entry is to be made again.
    int result = 0;
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& c = dynamic_cast<TfrmChange&>(d);
            c.OCode->setText("222222");
            c.OCodeChange(c.OCode);
            c.NCode->setText("111111");
            c.CCode->setText("111111");
            c.stdOKBtn->click();
            // The refusal empties even the old passcode, so the user has to prove it again before
            // another try.
            EXPECT_TRUE(c.OCode->text().isEmpty());
            c.stdCancelBtn->click();
        });
        return result;
    });
    EXPECT_FALSE(data->ChangeEntryPasscode());
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Illegal entry! Please enter another code."}));
    // FindEntryPasscode gives the number of the record that matches, here still 2, so the refused
    // change left the old passcode in force.
    EXPECT_EQ(FindEntryPasscode(data->Data, "222222"), 2);

    // The same passcode again closes with OK and leaves the record as it is.
    const QVariant stored = data->Data.Scalar("SELECT passcode FROM Log WHERE Id_item = 2");
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& c = dynamic_cast<TfrmChange&>(d);
            c.OCode->setText("222222");
            c.OCodeChange(c.OCode);
            c.NCode->setText("222222");
            c.CCode->setText("222222");
            c.stdOKBtn->click();
        });
    });
    // True although nothing was written: the result tells that the dialog ended with OK, not that
    // the record changed.
    EXPECT_TRUE(data->ChangeEntryPasscode());
    EXPECT_EQ(data->Data.Scalar("SELECT passcode FROM Log WHERE Id_item = 2"), stored);

    // A new one is stored in the user's own record.
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& c = dynamic_cast<TfrmChange&>(d);
            c.OCode->setText("222222");
            c.OCodeChange(c.OCode);
            c.NCode->setText("Tech77");
            c.CCode->setText("tech77");
            c.stdOKBtn->click();
        });
    });
    EXPECT_TRUE(data->ChangeEntryPasscode());
    EXPECT_EQ(FindEntryPasscode(data->Data, "TECH77"), 2);
    // Zero means that no record matches, so the old passcode is gone and not kept beside the new
    // one.
    EXPECT_EQ(FindEntryPasscode(data->Data, "222222"), 0);
}

TEST_F(DialogTest, LeavingTheNewPasscodeWithAWrongLengthIsToldExceptTowardsCancel)
{
    // Meant for the key filter's message; the one about the length gets its answer further down,
    // just before it is due.
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& c = dynamic_cast<TfrmChange&>(d);
            // Focus moves between fields only in an active window, and the rest of this test
            // depends on such moves.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&c));
            c.OCode->setText("111111");
            c.OCodeChange(c.OCode);
            c.NCode->setFocus();
            // Real key events are needed here, as setText would put the text in without passing
            // the key filter. Three of the four characters remain, which is also the wrong length
            // for the steps below.
            QTest::keyClicks(c.NCode, "ab!c");  // the key filter refuses "!" with a message
            EXPECT_EQ(c.NCode->text(), "abc");
            // Moving from the short passcode to Cancel must stay silent. The next two moves only
            // bring the focus back, so that the field can be left a second time in another
            // direction.
            c.stdCancelBtn->setFocus();
            c.CCode->setFocus();
            c.NCode->setFocus();
            prompter.AnswerMessage(mrOk);
            c.CCode->setFocus();
            // Lets pending events run first, so that a focus change still queued has taken effect;
            // the focus must be back in the field with the wrong length.
            QCoreApplication::processEvents();
            EXPECT_TRUE(c.NCode->hasFocus());
            c.stdCancelBtn->click();
        });
    });
    EXPECT_FALSE(data->ChangeEntryPasscode());
    // Exactly two messages also proves that the move to Cancel said nothing, and it guards the
    // indexing below.
    ASSERT_EQ(prompter.Messages().size(), 2);
    EXPECT_TRUE(prompter.Messages()[0].text.contains("[0-9],[a-z],[A-Z]")) << prompter.Messages()[0].text.toStdString();
    EXPECT_EQ(prompter.Messages()[1].text, "Only a 6-character passcode is acceptable.");
}

// --- Export Passcode -------------------------------------------------------------------------------

TEST_F(DialogTest, TheExportPasscodeIsTypedTwiceAndKeptAsTyped)
{
    // Starts with a recognisable text, so that both a missing write and an unwanted one would
    // show. The dialog gets a pointer to it, so it must outlive the dialog.
    QByteArray passcode = "old";
    // Creating and showing are separate steps, which leaves room to set the target before the
    // dialog runs.
    ASSERT_EQ(ShowDynForm("frmImpCode", dfCreate), 0);
    auto* dialog = DynFormAs<TfrmImpCode>("frmImpCode");
    ASSERT_NE(dialog, nullptr);
    dialog->TargetPasscode = &passcode;
    for (int i = 0; i < 3; ++i)
        prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& e = dynamic_cast<TfrmImpCode&>(d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
            e.NCode->setFocus();
            // Leaving the empty field brings the first message and the click on OK the second; the
            // third comes from the confirmation that differs in its last letter.
            e.stdOKBtn->setFocus();  // an empty passcode is complained about on leaving
            e.stdOKBtn->click();
            e.NCode->setText("Exp0rt");
            e.CCode->setText("EXP0RX");
            e.stdOKBtn->click();
            e.CCode->setText("exp0rt");
            e.stdOKBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmImpCode", dfShow), mrOk);
    // The confirmation was typed as "exp0rt", so the kept text is that of the first field with its
    // capital letter.
    EXPECT_EQ(passcode, "Exp0rt");
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"Enter a 6-character passcode for use when importing the file",
                                                    "All fields must be filled!", "Passcode confirmation failed."}));
    // The instance is gone once the dialog has been shown, so the next use has to create it and
    // set its target again.
    EXPECT_EQ(DynFormInstance("frmImpCode"), nullptr);

    // The close box returns No and leaves the caller's text alone.
    ShowDynForm("frmImpCode", dfCreate);
    DynFormAs<TfrmImpCode>("frmImpCode")->TargetPasscode = &passcode;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& e = dynamic_cast<TfrmImpCode&>(d);
            e.NCode->setText("123456");
            e.CCode->setText("123456");
            e.close();
        });
    });
    EXPECT_EQ(ShowDynForm("frmImpCode", dfShow), mrNo);
    EXPECT_EQ(passcode, "Exp0rt");
}

}  // namespace
