/*
 * Runs the New File, Save As, Move and Rename dialogs through their own widgets and checks what
 * they leave in the database. A test stores rows with Add, queues message answers and a dialog
 * callback on prompter, and then starts the dialog, which runs the callback. The callback casts
 * the dialog to its class and works the fields and buttons under Drive, whose value becomes the
 * dialog's result. Each answer must be queued before the click that asks for it, and in the order
 * of the questions. Outcomes are read from the stored rows and from the shared data object.
 */
#include "DialogFixture.h"

#include "customers/Move.h"
#include "customers/NewFile.h"
#include "customers/Rename.h"
#include "customers/SaveAs.h"
#include "foundation/DBCBox.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

using namespace pravel;
using namespace pravel::test;

namespace {

// Copies the item texts out in display order, so a test can use contains on the whole offer
// instead of searching the combo item by item.
QStringList ComboTexts(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// --- New Customer File -----------------------------------------------------------------------

TEST_F(DialogTest, NewFileCopiesTheChosenTemplateIntoTheChosenLibraryAfterItsPasscode)
{
    // The open file lies in library 2, which is why the dialog starts with "Smith" selected.
    const int shop = Add({2, "Shop", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    const QByteArray image = Pattern(500, 3);
    // The template carries a real image, so the comparison after the dialog can tell a copied
    // image from an empty one.
    Add({1, "Tarsel 8 Special", 2, image, Pattern(140, 5), QVariant(), "S2.10", true});

    int result = 0;
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewFile&>(d);
            EXPECT_EQ(n.LibSel->currentText(), "Smith");
            // The text is matched without regard to letter case: "tarsel 8" selects the family
            // "Tarsel 8".
            TfrmNewFile::SelectComboText(n.cbCPT, "tarsel 8");
            EXPECT_EQ(Captions(n.ListBox), QStringList({"Tarsel 8", "Tarsel 8 Special"}));
            n.ListBox->SelectItem(QVariant("Tarsel 8 Special"));
            n.LibSel->SelectItem("Jones", true);
            // The blanks around the name must be trimmed before storing, because the row is looked
            // up below as "Corner Shop".
            n.NewName->setText("  Corner Shop ");
            // Queued before the click, since the passcode of "Jones" is asked for while NewBtn is
            // being handled.
            AnswerPasscode("ABC123");
            n.NewBtn->click();
        });
        return result;
    });
    EXPECT_EQ(ShowDynForm("frmNewFile", dfShow), mrOk);
    // IdOf gives 0 when library 3 has no such name, so the assertion stops the test before Stored
    // reads a row that is not there.
    const int made = IdOf("Corner Shop", 3);
    ASSERT_NE(made, 0);
    EXPECT_EQ(Stored(made, "hexpar").toByteArray(), image);
    // The new row is an ordinary customer file: the Default mark must not come along with the
    // template's data.
    EXPECT_FALSE(Stored(made, "Default").toBool());
    // The new file also becomes the open one. The current id, the current library (now 3 instead
    // of 2) and the Customer record have to agree.
    EXPECT_EQ(data->CurCustId, made);
    EXPECT_EQ(data->CurLibId, 3);
    EXPECT_EQ(data->Customer->Value("id_cust").toInt(), made);
}

TEST_F(DialogTest, NewFileOffersTheModelsOfTheWirelessTypesWithTheirOwnTemplates)
{
    // Both templates have type 15 and differ in version. S4.01.00 is listed under "Sleddon" and
    // S4.10.08 under "Marvix", so the family depends on the version as well as the type.
    Add({1, "Sleddon A", 15, QVariant(), QVariant(), QVariant(), "S4.01.00", true});
    Add({1, "Sleddon B", 15, QVariant(), QVariant(), QVariant(), "S4.10.08", true});
    // Must be set before the dialog opens; with it the "Ondrel Pelmar Hybrid" family is left out
    // of the offer.
    HybridDefaultsExcluded = true;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewFile&>(d);
            const QStringList offered = ComboTexts(n.cbCPT);
            EXPECT_TRUE(offered.contains("Halvex") && offered.contains("Brimlo") && offered.contains("Marvix"));
            EXPECT_FALSE(offered.contains("Ondrel Pelmar Hybrid"));
            EXPECT_EQ(n.cbCPT->currentText(), "Ondrel");  // no supported types named: the first family
            TfrmNewFile::SelectComboText(n.cbCPT, "SLEDDON");
            EXPECT_EQ(Captions(n.ListBox), QStringList({"Sleddon", "Sleddon A"}));
            TfrmNewFile::SelectComboText(n.cbCPT, "Marvix");
            EXPECT_EQ(Captions(n.ListBox), QStringList({"Marvix", "Sleddon B"}));
            n.stdCancelBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmNewFile", dfShow), mrCancel);
}

TEST_F(DialogTest, NewFileOverAnExistingNameAsksAndNeverTakesADefaultFilesName)
{
    RestrictedMode = false;
    const int old = Add({2, "Shop", 2, Pattern(500, 9), QVariant(), QVariant(), "S2.10"});
    // Three answers in the order of the questions: OK for the missing name, Yes for the
    // replacement, and OK for the refusal, which comes up in the second dialog further down.
    for (int i = 0; i < 3; ++i)
        prompter.AnswerMessage(i == 1 ? mrYes : mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewFile&>(d);
            EXPECT_EQ(n.LibSel->currentText(), "Default Files");  // no file open: the first library
            n.LibSel->SelectItem("Smith", true);
            TfrmNewFile::SelectComboText(n.cbCPT, "Tarsel 8");
            n.ListBox->SelectItem(QVariant("Tarsel 8"));
            n.NewBtn->click();  // no name
            n.NewName->setText("SHOP");
            n.NewBtn->click();  // replaces the file of that name in any letter case
            EXPECT_FALSE(n.isVisible());
        });
    });
    EXPECT_EQ(ShowDynForm("frmNewFile", dfShow), mrOk);
    // Replacing removes the old row and makes a new one, so the old id is gone and the file has to
    // be found again by name.
    EXPECT_EQ(Count(QString("id_cust = %1").arg(old)), 0);
    const int made = IdOf("SHOP", 2);
    ASSERT_NE(made, 0);
    // The image holds 500 zero bytes, so nothing of the replaced file's Pattern(500, 9) has
    // survived.
    EXPECT_EQ(Stored(made, "hexpar").toByteArray(), QByteArray(500, '\0'));

    // A default file's name in the default library is refused.
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& n = dynamic_cast<TfrmNewFile&>(d);
            n.LibSel->SelectItem("Default Files", true);
            TfrmNewFile::SelectComboText(n.cbCPT, "Tarsel 8");
            n.ListBox->SelectItem(QVariant("Tarsel 8"));
            // Lower case on purpose: the name of a default file is taken in any letter case.
            n.NewName->setText("tarsel 8");
            n.NewBtn->click();
            // A refusal keeps the dialog open for another name, so the test has to cancel it, and
            // the result is mrCancel.
            EXPECT_TRUE(n.isVisible());
            n.stdCancelBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmNewFile", dfShow), mrCancel);
    // The prompter gathers the messages of both dialogs in one list, so the order here covers the
    // whole test.
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"All fields must be filled!", "Do you want to replace the existing file 'SHOP'?",
                           "The default file 'tarsel 8' already exists. Enter a different file name."}));
}

// --- Save As -----------------------------------------------------------------------------------

TEST_F(DialogTest, SaveAsOverAnExistingNameReplacesItInOneStepAndAFailedStoreLeavesTheOldFile)
{
    RestrictedMode = false;
    const int shop = Add({2, "Shop", 2, Pattern(500, 1), QVariant(), QVariant(), "S2.10"});
    const int target = Add({3, "Target", 5, Pattern(500, 2), QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    data->ParData->Bytes()[7] = 0x77;  // an unsaved change
    data->ParData->SetModified(true);
    // Taken after the change to byte 7. The new file must hold this buffer, while the row of
    // "Shop" keeps its first image.
    const QByteArray changed = data->ParData->Buffer();
    // The trigger fails the insert of the row named 'target'. If the old "Target" were deleted in
    // a step of its own, it would be lost at this point; the test proves that both steps succeed
    // or fail together.
    data->Data.Exec("CREATE TRIGGER refuse BEFORE INSERT ON customer WHEN NEW.name_cust = 'target' "
                    "BEGIN SELECT RAISE(ABORT, 'disk full'); END");

    // Yes to the replacement, OK to the error message, and Yes again, because the second click
    // repeats the question.
    prompter.AnswerMessage(mrYes);
    prompter.AnswerMessage(mrOk);
    prompter.AnswerMessage(mrYes);
    int result = 0;
    prompter.AnswerDialog([&](QDialog& d) {
        result = Drive(d, [&] {
            auto& s = dynamic_cast<TfrmSaveAs&>(d);
            s.LibSel->SelectItem("Jones", true);
            EXPECT_EQ(Captions(s.ListBox), QStringList({"Target"}));
            s.NewName->setText("target");
            s.SaveBtn->click();  // the store fails: the old file stays, the dialog too
            EXPECT_TRUE(s.isVisible());
            EXPECT_EQ(Count(QString("id_cust = %1").arg(target)), 1);
            // With the trigger gone the same dialog, still holding the name and library, can save
            // at the second click.
            data->Data.Exec("DROP TRIGGER refuse");
            s.SaveBtn->click();
        });
        return result;
    });
    EXPECT_EQ(ShowDynForm("frmSaveAs", dfShow), mrOk);
    // A fatal check, because the next lines index into the list.
    ASSERT_EQ(prompter.Messages().size(), 3);
    EXPECT_EQ(prompter.Messages()[0].text, "Do you want to replace the existing file 'target'?");
    // The text raised by the database has to reach the user inside the message.
    EXPECT_TRUE(prompter.Messages()[1].text.contains("disk full")) << prompter.Messages()[1].text.toStdString();
    EXPECT_EQ(Count(QString("id_cust = %1").arg(target)), 0);
    const int made = IdOf("target", 3);
    ASSERT_NE(made, 0);
    EXPECT_EQ(Stored(made, "hexpar").toByteArray(), changed);
    // The type comes from the open file (2) and not from the replaced one (5).
    EXPECT_EQ(Stored(made, "id_s_type").toInt(), 2);
    EXPECT_EQ(Stored(shop, "hexpar").toByteArray(), Pattern(500, 1));  // the old file as it was stored
    EXPECT_EQ(data->CurCustId, made);
    EXPECT_EQ(data->CurLibId, 3);
    // The unsaved change is now stored in the new file, so nothing counts as modified any more.
    EXPECT_FALSE(data->IsModified());
    // The library filter follows the current library: after saving into library 3, that is the one
    // it leaves out.
    EXPECT_EQ(data->LibTQ->Filter(), "id_lib<>3");
}

TEST_F(DialogTest, SaveAsRefusesADefaultFilesShownNameAndClosingPutsTheUnsavedStateBack)
{
    RestrictedMode = false;
    const int shop = Add({2, "Shop", 2, Pattern(500, 1), QVariant(), QVariant(), "S2.10"});
    // With this version the default file stored as 'Sleddon' is listed as "Marvix". The name check
    // therefore has to compare the shown name, as name_cust alone would let "MARVIX" through.
    data->Data.Exec("UPDATE customer SET Version = 'S4.10.08' WHERE id_lib = 1 AND name_cust = 'Sleddon'");
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    // Two kinds of unsaved state are set up, an edited field of the record and a changed byte in
    // the parameter buffer. Both must be there again after the dialog.
    data->Customer->Edit();
    data->Customer->FieldByName("phone").SetAsString("5550199");
    data->ParData->Bytes()[3] = 0x33;
    data->ParData->SetModified(true);
    const QByteArray changed = data->ParData->Buffer();

    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& s = dynamic_cast<TfrmSaveAs&>(d);
            s.LibSel->SelectItem("Default Files", true);
            EXPECT_TRUE(Captions(s.ListBox).contains("Marvix"));
            s.NewName->setText("MARVIX");
            s.SaveBtn->click();
            // Closing the window gives mrNo, the same result as the Cancel button further down.
            s.close();
        });
    });
    EXPECT_EQ(ShowDynForm("frmSaveAs", dfShow), mrNo);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"The default file 'MARVIX' already exists. Enter a different file name."}));
    // Value checks alone would not do: the record must be back in Edit state on the same id, or
    // the pending phone number could no longer be posted.
    EXPECT_EQ(data->Customer->State(), db::DataSetState::Edit);
    EXPECT_EQ(data->Customer->Value("id_cust").toInt(), shop);
    EXPECT_EQ(data->Customer->Value("phone").toString(), "5550199");
    EXPECT_TRUE(data->ParData->Modified());
    EXPECT_EQ(data->ParData->Buffer(), changed);
    // The stored phone is still empty, so the edit was put back in memory without being written.
    EXPECT_TRUE(Stored(shop, "phone").toString().isEmpty());

    // An untitled file gets back its own new record, and no stored file is written.
    data->Customer->Cancel();
    // An untitled file is a record in Insert state with CurCustId 0. It has no stored row to be
    // read again from, so its field values must be carried across the dialog.
    data->Customer->Append();
    data->Customer->FieldByName("id_lib").SetAsInteger(2);
    data->Customer->FieldByName("id_s_type").SetAsInteger(2);
    data->Customer->FieldByName("phone").SetAsString("5550123");
    data->CurCustId = 0;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] { dynamic_cast<TfrmSaveAs&>(d).stdCancelBtn->click(); });
    });
    EXPECT_EQ(ShowDynForm("frmSaveAs", dfShow), mrNo);
    EXPECT_EQ(data->Customer->State(), db::DataSetState::Insert);
    EXPECT_EQ(data->Customer->Value("phone").toString(), "5550123");
    EXPECT_EQ(Count("phone = '5550123'"), 0);
}

// --- Move Customer File ---------------------------------------------------------------------------

TEST_F(DialogTest, MoveFromOpenMovesTheSelectedFilesAndSkipsOneNamedLikeADefaultFile)
{
    RestrictedMode = false;
    const int a = Add({2, "Alpha", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    const int b = Add({2, "Beta", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    // This name is also that of a default file, so the row may not enter the default library.
    const int same = Add({2, "Tarsel 8", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    // Alpha is open while it is moved, so the test also covers a move of the current file.
    ASSERT_TRUE(data->OpenCustomerFile(a));
    prompter.AnswerMessage(mrOk);
    int moveResult = 0;
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            SelectRows(open->ColLView, {"Alpha", "Beta", "Tarsel 8"});
            // A failed assertion here leaves just this inner lambda; the test body goes on after
            // Drive returns.
            ASSERT_EQ(open->ColLView->SelCount(), 3);
            // The Move dialog opens inside the key press below, so its callback is queued from
            // within the callback of the Open dialog.
            prompter.AnswerDialog([&](QDialog& m) {
                moveResult = Drive(m, [&] {
                    auto& move = dynamic_cast<TfrmMove&>(m);
                    EXPECT_TRUE(move.Code->isHidden());
                    move.LibSel->SelectItem("Default Files", true);
                    move.MoveBtn->click();
                });
                return moveResult;
            });
            open->ColLView->setFocus();
            QTest::keyClick(open->ColLView, Qt::Key_M, Qt::ControlModifier);
            // The list is refreshed after the move: Alpha and Beta have left it, and the refused
            // file remains.
            EXPECT_EQ(Captions(open->ColLView), QStringList({"Tarsel 8"}));
            open->stdCancelBtn->click();
        });
    });
    CurrentPrompter().ExecDialog(*open);
    // One skipped file does not turn the move into a failure; the result is still mrOk.
    EXPECT_EQ(moveResult, mrOk);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"The default file 'Tarsel 8' already exists. Enter a different file name."}));
    EXPECT_EQ(Stored(a, "id_lib").toInt(), 1);
    EXPECT_EQ(Stored(b, "id_lib").toInt(), 1);
    EXPECT_EQ(Stored(same, "id_lib").toInt(), 2);
    // The open record is still Alpha, now in library 1.
    EXPECT_EQ(data->Customer->Value("id_cust").toInt(), a);
}

TEST_F(DialogTest, MovingTheOpenFileOverASameNamedOneReplacesItInOneStepAfterThePasscode)
{
    const int shop = Add({2, "Shop", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    const int there = Add({3, "shop", 5, QVariant(), QVariant(), QVariant(), "S2.10"});
    ASSERT_TRUE(data->OpenCustomerFile(shop));
    data->LibTQ->SetFilter("id_lib<>2");
    // A second connection to the same database file plays another user, whose record lock on the
    // target row stands in the way of the replacement.
    db::Database other;
    other.Open(data->Data.Path());
    db::RecordLocks theirs(other);
    ASSERT_TRUE(theirs.Lock("customer", there));

    // In order: OK to the wrong passcode, Yes to replace, OK to the locked file, Yes to replace
    // again, and OK to the closing report.
    for (const int answer : {mrOk, mrYes, mrOk, mrYes, mrOk})
        prompter.AnswerMessage(answer);
    prompter.AnswerDialog([&](QDialog& m) {
        return Drive(m, [&] {
            auto& move = dynamic_cast<TfrmMove&>(m);
            move.LibSel->SelectItem("Jones", true);
            ASSERT_FALSE(move.Code->isHidden());
            move.Code->setText("abc12x");
            move.MoveBtn->click();
            EXPECT_EQ(move.Code->text(), "abc12x");  // kept for another try
            // The passcode is accepted in either letter case: "ABC123" here and "abc123" at the
            // last try.
            move.Code->setText("ABC123");
            move.MoveBtn->click();  // the file there is held elsewhere: nothing moves
            EXPECT_TRUE(move.isVisible());
            EXPECT_EQ(Stored(shop, "id_lib").toInt(), 2);
            EXPECT_EQ(Count(QString("id_cust = %1").arg(there)), 1);
            // Releasing the lock is the one thing that changes in the database between the refused
            // move and the successful one.
            theirs.UnlockAll();
            move.Code->setText("abc123");
            move.MoveBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmMove", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(),
              QStringList({"Incorrect Passcode.", "Do you want to replace the existing file 'Jones/Shop'?",
                           "File has been opened by another user. Access denied.",
                           "Do you want to replace the existing file 'Jones/Shop'?",
                           "The file,'Shop', has been moved to 'Jones'."}));
    // One wait of 1000 is recorded for the three clicks together.
    EXPECT_EQ(waits, QList<int>({1000}));
    // A moved file keeps its row and id and just changes library, unlike New File and Save As,
    // which make a new row.
    EXPECT_EQ(Stored(shop, "id_lib").toInt(), 3);
    EXPECT_EQ(Count(QString("id_cust = %1").arg(there)), 0);
    EXPECT_EQ(data->MoveTargetLib, 3);
}

// --- Rename Customer File ----------------------------------------------------------------------------

TEST_F(DialogTest, RenamingStoresAnUntitledFileInTheCurrentLibraryAndRefusesATakenName)
{
    Add({2, "Shop", 2, QVariant(), QVariant(), QVariant(), "S2.10"});
    // No file has been opened, so the current library and the list filter are set by hand. The new
    // record gets no id_lib of its own; the dialog has to supply library 2.
    data->CurLibId = 2;
    data->CustQ->SetFilter("id_lib=2");
    data->Customer->Append();
    data->Customer->FieldByName("id_s_type").SetAsInteger(2);
    data->CurCustId = 0;
    prompter.AnswerMessage(mrOk);
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& r = dynamic_cast<TfrmRename&>(d);
            EXPECT_EQ(r.CurName->text(), "Untitled");
            // The name is trimmed and then compared without regard to case, so " SHOP " collides
            // with "Shop" and the message quotes 'SHOP'.
            r.Name->setText(" SHOP ");
            r.stdOKBtn->click();
            // The refusal left the dialog open, so a second name can be tried in the same run.
            r.Name->setText("  Garage ");
            r.stdOKBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmRename", dfShow), mrOk);
    EXPECT_EQ(prompter.MessageTexts(), QStringList({"'SHOP' already exists. Enter a different name."}));
    const int garage = IdOf("Garage", 2);
    ASSERT_NE(garage, 0);
    // Storing gives the untitled file an id, which must replace the 0 in CurCustId.
    EXPECT_EQ(data->CurCustId, garage);

    // Cancel leaves the record alone.
    prompter.AnswerDialog([&](QDialog& d) {
        return Drive(d, [&] {
            auto& r = dynamic_cast<TfrmRename&>(d);
            // The edit field starts with the stored name, here the trimmed "Garage" from the first
            // run.
            EXPECT_EQ(r.Name->text(), "Garage");
            r.Name->setText("Other");
            r.stdCancelBtn->click();
        });
    });
    EXPECT_EQ(ShowDynForm("frmRename", dfShow), mrCancel);
    EXPECT_EQ(Stored(garage, "name_cust").toString(), "Garage");
}

}  // namespace
