/*
 * Drives the dialogs that create, rename and delete libraries, as a user would, against a real
 * database. Each test queues its message answers and a script for the dialog first, because
 * ShowDynForm returns only when the dialog has closed. The script fills in fields and clicks
 * buttons while the dialog is open. Afterwards the test compares the messages in their order and
 * looks into the tables for what was stored or removed.
 */
#include "DialogFixture.h"

#include "customers/DelLib.h"
#include "customers/NewLib.h"
#include "customers/Rename.h"

#include <QLabel>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// The default condition 1 is true for every row, so a call without a condition counts all
// libraries.
int Libraries(TData1& data, const QString& where = "1")
{
    return data.Data.Scalar("SELECT count(*) FROM librarys WHERE " + where).toInt();
}

// --- New Library -------------------------------------------------------------------------------

TEST_F(DialogTest, ANewLibraryGetsATrimmedUniqueNameAndTheHashOfItsPasscode)
{
    // One OK for each of the four refusals that the script provokes before its last click
    // succeeds.
    for (int i = 0; i < 4; ++i)
        prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewLib&>(d);
            // Focus changes reach the fields only in an active window, and the passcode length is
            // checked when its field loses focus.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&n));
            n.Name->setText(" jones ");
            n.stdOKBtn->click();  // taken in another letter case
            EXPECT_EQ(n.Name->text(), "jones");
            n.Name->setText("Jonesville");
            n.stdOKBtn->click();  // no passcode
            n.NCode->setFocus();
            // Typed with key events into the focused field, as a user would do it, and then left
            // by moving the focus. Three characters are too few, which brings up the third
            // message.
            QTest::keyClicks(n.NCode, "Ab3");
            n.Name->setFocus();  // leaving with three characters
            QCoreApplication::processEvents();
            n.NCode->setText("Ab3De6");
            // Differs from the passcode in its last character, not just in letter case. The
            // confirmation set next, AB3DE6, differs in case alone and is accepted.
            n.CCode->setText("ab3de7");
            n.stdOKBtn->click();
            n.CCode->setText("AB3DE6");
            n.stdOKBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmNewLib", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"'jones' already exists. Enter a different name.", "All fields must be filled!",
                           "Only a 6-character passcode is acceptable.", "Passcode confirmation failed."}));
    const QVariant id = data->Data.Scalar("SELECT id_lib FROM librarys WHERE name_lib = 'Jonesville'");
    ASSERT_TRUE(id.isValid());
    const QString stored = data->Data.Scalar("SELECT password FROM librarys WHERE id_lib = ?", {id}).toString();
    // The column holds a hash and not the passcode as typed. The check after it shows that letter
    // case plays no part in the comparison.
    EXPECT_TRUE(IsPasscodeHash(stored));
    EXPECT_TRUE(CheckLibraryPasscode(data->Data, id.toInt(), "ab3de6"));

    // Cancel while the passcode holds three characters says nothing.
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewLib&>(d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&n));
            n.Name->setFocus();
            n.NCode->setFocus();
            QTest::keyClicks(n.NCode, "Ab3");
            // A mouse press moves the focus to the button, which click() would not do. The
            // passcode field is thus really left with three characters, and the message count must
            // still be 4 at the end.
            QTest::mouseClick(n.stdCancelBtn, Qt::LeftButton);
        });
    });
    EXPECT_EQ(ShowDynForm("frmNewLib", dfShow), mrCancel);
    EXPECT_EQ(prompter.Messages().size(), 4);
}

// --- Rename Library --------------------------------------------------------------------------------

TEST_F(DialogTest, ALibraryIsRenamedToANameNoOtherLibraryHas)
{
    // The dialog renames the library the cursor stands on, here number 3, Jones.
    ASSERT_TRUE(data->Librarys->Locate("id_lib", 3));
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& r = dynamic_cast<TfrmRenameLi&>(d);
            EXPECT_EQ(r.CurName->text(), "Jones");
            r.Name->setText("JONES");  // itself, in other letter case
            r.stdOKBtn->click();
            // Looking for a clash must not leave the cursor on the library that was found, or the
            // next OK would rename that one. It is checked again after the clash with Smith.
            EXPECT_EQ(data->Librarys->Value("id_lib").toInt(), 3);
            r.Name->setText("smith");
            r.stdOKBtn->click();
            EXPECT_EQ(data->Librarys->Value("id_lib").toInt(), 3);
            // The spaces at both ends are dropped, while those inside and the ampersand are stored
            // as typed.
            r.Name->setText(" Jones & Sons ");
            r.stdOKBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmRenameLi", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"'JONES' already exists. Enter a different name.",
                                                    "'smith' already exists. Enter a different name."}));
    EXPECT_EQ(data->Data.Scalar("SELECT name_lib FROM librarys WHERE id_lib = 3").toString(), "Jones & Sons");
}

// --- Delete Library --------------------------------------------------------------------------------

TEST_F(DialogTest, DeletingALibraryLeavesAFileAnotherWorkstationHoldsAndItsLibrary)
{
    RestrictedMode = false;
    const int kept = Add({3, "Held", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    const int gone = Add({3, "Free", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    const int shop = Add({2, "Shop", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    // A second connection with its own lock object plays the other workstation within this
    // process.
    db::Database other;
    other.Open(data->Data.Path());
    db::RecordLocks theirs(other);
    ASSERT_TRUE(theirs.Lock("customer", kept));

    // Yes to deleting the files, Yes to being sure, and OK to the message that something was left
    // over.
    for (const int answer : {mrYes, mrYes, mrOk})
        prompter.AnswerMessage(answer);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& del = dynamic_cast<TfrmDelLib&>(d);
            EXPECT_EQ(Captions(del.ListBox), QStringList({"Jones", "Smith"}));  // never the default library
            // The list opens on the library of the file that is open, so the script has to select
            // Jones itself.
            EXPECT_EQ(del.ListBox->Caption(del.ListBox->FocusedRow()), "Smith");
            del.ListBox->SelectItem(QVariant("Jones"));
            del.DelBtn->click();
            EXPECT_TRUE(del.isVisible());
            del.stdCancelBtn->click();
        });
    });
    // The result is mrOk although the dialog was closed with Cancel, because a deletion had been
    // carried out by then.
    EXPECT_EQ(ShowDynForm("frmDelLib", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"All customer files in library 'Jones' will be deleted. Do you want to continue?",
                           "Are you sure?",
                           "All files were deleted except those opened by other users on the network.\r"
                           "Unable to delete library!"}));
    EXPECT_EQ(Count(QString("id_cust = %1").arg(kept)), 1);
    EXPECT_EQ(Count(QString("id_cust = %1").arg(gone)), 0);
    EXPECT_EQ(Libraries(*data, "id_lib = 3"), 1);
    // The open file belongs to another library, so it stays open with its panel type.
    EXPECT_EQ(data->CurCustId, shop);
    EXPECT_EQ(data->CPType, 2);
    EXPECT_EQ(data->LibTQ->Filter(), "id_lib<>2");
}

TEST_F(DialogTest, DeletingTheLastLibrariesEmptiesTheListAndClosesTheDialog)
{
    RestrictedMode = false;
    const int shop = Add({2, "Shop", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    // Jones is empty and takes one Yes; Smith has a file and takes two.
    for (const int answer : {mrYes, mrYes, mrYes})
        prompter.AnswerMessage(answer);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& del = dynamic_cast<TfrmDelLib&>(d);
            del.ListBox->SelectItem(QVariant("Jones"));
            del.DelBtn->click();  // empty: only "Are you sure?"
            EXPECT_EQ(Captions(del.ListBox), QStringList({"Smith"}));
            del.ListBox->SelectItem(QVariant("Smith"));
            // This leaves no library to list, so the dialog closes by itself and the script needs
            // no Cancel.
            del.DelBtn->click();  // the open file's library
        });
    });
    EXPECT_EQ(ShowDynForm("frmDelLib", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"Are you sure?", "All customer files in library 'Smith' will be deleted. Do you want to continue?",
                           "Are you sure?"}));
    // Only the default library is left. The open file went with its library, so the current
    // customer id is back at 0.
    EXPECT_EQ(Libraries(*data), 1);
    EXPECT_EQ(Count("id_lib <> 1"), 0);
    EXPECT_EQ(data->CurCustId, 0);
}

}  // namespace
